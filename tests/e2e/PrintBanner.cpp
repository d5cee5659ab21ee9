// vorlix_e2e_banner DSID: writes the simulated box's boot banner for DSID to
// standard output, byte for byte (it holds ESC sequences and one NUL). The
// end-to-end run builds the expected start of the clipboard report from it,
// doing the masking itself, so the expectation does not come from the
// program under test.
#include <iostream>

#include "boxsim/BoxConsole.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vorlix_e2e_banner DSID\n";
    return 2;
  }
  const std::string banner = vorlix::boxsim::BannerText(argv[1]);
  std::cout.write(banner.data(), static_cast<std::streamsize>(banner.size()));
  return std::cout.good() ? 0 : 1;
}
