// The guest program: the tests of the port on the real Linux serial drivers,
// driven by the host over the console. The host sends one command a line:
//   run DEVICE FILTER   runs the tests (GoogleTest FILTER) on DEVICE in a
//                       child process and answers "@@done STATUS"
//   quit                ends the program
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "tests/vm/guest/HostLink.h"

namespace {

bool ReadCommand(std::string& line) {
  line.clear();
  char c;
  while (::read(0, &c, 1) == 1) {
    if (c == '\n') return true;
    if (c != '\r') line.push_back(c);
  }
  return false;
}

int RunOn(const std::string& device, const std::string& filter) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    vorlix::vm::SetLineUnderTest(device);
    GTEST_FLAG_SET(filter, filter);
    std::_Exit(RUN_ALL_TESTS());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(color, "no");  // the host reads the console as plain lines
  std::string line;
  while (ReadCommand(line)) {
    std::istringstream in(line);
    std::string command, device, filter;
    in >> command >> device >> filter;
    if (command == "quit") return 0;
    if (command != "run") continue;
    const int status = RunOn(device, filter.empty() ? "*" : filter);
    std::printf("@@done %d\n", status);
    std::fflush(stdout);
  }
  return 0;
}
