// TSimOptions: the simulator's command line. Parsing is strict: an unknown
// option, a missing value or a malformed number throws
// std::invalid_argument with a one-line reason.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boxsim/BoxConsole.h"

namespace vorlix::boxsim {

struct TSimOptions {
  int rate = 9600;                                // --rate N: box and slave start here
  std::string link;                               // --link PATH: symlink to the slave
  std::string dsid{kDefaultDsid};                 // --dsid TEXT
  bool bannerNow = false;                         // --banner-now
  std::chrono::milliseconds bannerDelay{100};     // --banner-delay-ms N
  std::chrono::milliseconds idle{300};            // --idle-ms N
  std::chrono::milliseconds downloadWait{3000};   // --dl-wait-ms N
  std::chrono::milliseconds answerWait{3000};     // --answer-wait-ms N
  std::optional<std::size_t> imageSize;           // --image-size N
  std::string imageOut;                           // --image-out FILE
  std::string log;                                // --log FILE
  std::optional<std::uint64_t> hangupAfter;       // --hangup-after N
  std::optional<std::uint64_t> stopReadingAfter;  // --stop-reading-after N
  bool queryFlood = false;                        // --query-flood
  std::uint64_t downloadQueryFlood = 0;           // --dl-query-flood N
  std::uint64_t queryBurst = 0;                   // --query-burst N
  bool escapeFlood = false;                       // --escape-flood
  std::string receivedOut;                        // --received-out FILE
  bool noise = false;                             // --noise
  bool sink = false;                              // --sink
  bool help = false;                              // --help
};

extern const std::string_view kUsage;

TSimOptions ParseOptions(const std::vector<std::string>& args);

}  // namespace vorlix::boxsim
