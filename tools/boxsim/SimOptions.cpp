/*
 * Turns the argument list into a TSimOptions by looking each name up in two tables: switches,
 * which set a bool, and options that take the next argument as their value. ParseOptions walks the
 * list once from left to right and starts from the struct's defaults, so a repeated option keeps
 * its last value. The value setters check numbers through one shared helper, and the first bad
 * argument ends parsing with an exception, so no half-filled result reaches the caller.
 */
#include "boxsim/SimOptions.h"

#include <charconv>
#include <functional>
#include <map>
#include <stdexcept>

namespace vorlix::boxsim {

// The defaults in parentheses repeat the member initialisers of TSimOptions as plain text, so a
// change to one needs the same change here. The extern declaration in the header gives this
// constant external linkage, which a namespace-scope const would otherwise lack.
const std::string_view kUsage =
    "usage: boxsim [options]\n"
    "  --rate N            initial line rate in bits/s (default 9600)\n"
    "  --link PATH         make PATH a symlink to the pty slave (removed at exit)\n"
    "  --dsid TEXT         the value printed after each dsID marker\n"
    "  --banner-now        put the banner into the pty at once\n"
    "  --banner-delay-ms N banner this long after the port is first opened (100)\n"
    "  --idle-ms N         idle time that ends a download or the sink (300)\n"
    "  --dl-wait-ms N      how long dl waits for the first image byte (3000)\n"
    "  --answer-wait-ms N  how long tty waits for the terminal's answers (3000)\n"
    "  --image-size N      images have N bytes: before N arrived, only a gap of\n"
    "                      --dl-wait-ms ends one (a late sender does not cut it)\n"
    "  --image-out FILE    write each downloaded image to FILE\n"
    "  --log FILE          log every received byte: <us> <rate> <hex>[ g]\n"
    "  --received-out FILE append every received byte, raw, to FILE as it arrives\n"
    "  --hangup-after N    close the line after N received bytes\n"
    "  --stop-reading-after N  read nothing more after N received bytes\n"
    "  --noise             flood the console with rubbish at line pace\n"
    "  --query-flood       flood the console with terminal queries at line pace\n"
    "  --dl-query-flood N  the same, but only during the first N bytes of a download\n"
    "  --query-burst N     once the port is opened, send N queries the terminal\n"
    "                      answers (ESC[6n ESC[c ESC[5n in turn) as fast as the pty\n"
    "                      takes them, then print \"QUERIES N sent\"\n"
    "  --escape-flood      flood the console with costly escape sequences (scroll,\n"
    "                      fill, erase) as fast as the pty takes them\n"
    "  --sink              only read at line pace; print the byte count and time\n"
    "Prints \"PTY <slave path>\" first. Ends on SIGTERM, SIGINT, or end of file on\n"
    "standard input when that is a pipe, socket or terminal.\n";

namespace {

// Accepts plain decimal digits only: from_chars takes no leading space, plus sign or 0x prefix,
// and a minus sign fails for an unsigned type.
std::uint64_t Number(const std::string& option, const std::string& text, std::uint64_t max) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Three separate failures: no digits or a value beyond 64 bits sets the error, trailing text
  // leaves the end pointer short ("300ms" stops at the "m"), and a value above the option's own
  // limit is refused. Empty text fails as having no digits.
  if (error != std::errc() || end != text.data() + text.size() || value > max) {
    throw std::invalid_argument(option + ": not a number in range: " + text);
  }
  return value;
}

std::chrono::milliseconds Millis(const std::string& option, const std::string& text) {
  // The limit is one hour: 3600000 passes, 3600001 throws.
  return std::chrono::milliseconds(Number(option, text, 3'600'000));
}

using Setter = std::function<void(TSimOptions&, const std::string&)>;

// Built on the first call and shared afterwards. An option that takes a value needs its entry
// here, and its name must not also be in Switches, which is searched first.
const std::map<std::string, Setter, std::less<>>& ValueOptions() {
  static const std::map<std::string, Setter, std::less<>> options = {
      {"--rate",
       [](TSimOptions& o, const std::string& v) {
         // The upper limit is checked before the cast, so the value fits an int. The lower one
         // needs its own test because Number has only a maximum: 49 and 0 throw, 50 passes.
         o.rate = static_cast<int>(Number("--rate", v, 4'000'000));
         if (o.rate < 50) throw std::invalid_argument("--rate: below 50: " + v);
       }},
      {"--link", [](TSimOptions& o, const std::string& v) { o.link = v; }},
      {"--dsid", [](TSimOptions& o, const std::string& v) { o.dsid = v; }},
      {"--banner-delay-ms",
       [](TSimOptions& o, const std::string& v) {
         o.bannerDelay = Millis("--banner-delay-ms", v);
       }},
      {"--idle-ms", [](TSimOptions& o, const std::string& v) { o.idle = Millis("--idle-ms", v); }},
      {"--dl-wait-ms",
       [](TSimOptions& o, const std::string& v) { o.downloadWait = Millis("--dl-wait-ms", v); }},
      {"--answer-wait-ms",
       [](TSimOptions& o, const std::string& v) { o.answerWait = Millis("--answer-wait-ms", v); }},
      {"--dl-query-flood",
       [](TSimOptions& o, const std::string& v) {
         // The maximum is the type's own, so only overflow is refused. 0 equals the default and
         // leaves this flood off.
         o.downloadQueryFlood = Number("--dl-query-flood", v, UINT64_MAX);
       }},
      {"--query-burst",
       [](TSimOptions& o, const std::string& v) {
         o.queryBurst = Number("--query-burst", v, UINT64_MAX);
       }},
      {"--image-size",
       [](TSimOptions& o, const std::string& v) {
         // Giving 0 still fills the optional, which differs from leaving the option out. The
         // 32-bit limit keeps the cast lossless even where size_t has 32 bits.
         o.imageSize = static_cast<std::size_t>(Number("--image-size", v, UINT32_MAX));
       }},
      {"--image-out", [](TSimOptions& o, const std::string& v) { o.imageOut = v; }},
      {"--log", [](TSimOptions& o, const std::string& v) { o.log = v; }},
      {"--received-out", [](TSimOptions& o, const std::string& v) { o.receivedOut = v; }},
      {"--hangup-after",
       [](TSimOptions& o, const std::string& v) {
         o.hangupAfter = Number("--hangup-after", v, UINT64_MAX);
       }},
      {"--stop-reading-after",
       [](TSimOptions& o, const std::string& v) {
         o.stopReadingAfter = Number("--stop-reading-after", v, UINT64_MAX);
       }},
  };
  return options;
}

// Maps names to pointers to members, so one assignment in ParseOptions serves them without a
// setter for each.
const std::map<std::string, bool TSimOptions::*, std::less<>>& Switches() {
  static const std::map<std::string, bool TSimOptions::*, std::less<>> switches = {
      {"--banner-now", &TSimOptions::bannerNow},
      {"--noise", &TSimOptions::noise},
      {"--query-flood", &TSimOptions::queryFlood},
      {"--escape-flood", &TSimOptions::escapeFlood},
      {"--sink", &TSimOptions::sink},
      {"--help", &TSimOptions::help},
  };
  return switches;
}

}  // namespace

TSimOptions ParseOptions(const std::vector<std::string>& args) {
  TSimOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (const auto sw = Switches().find(name); sw != Switches().end()) {
      options.*(sw->second) = true;
    } else if (const auto opt = ValueOptions().find(name); opt != ValueOptions().end()) {
      if (i + 1 >= args.size()) throw std::invalid_argument(name + ": missing value");
      // Takes the next argument as the value whatever it looks like and steps past it: "--link",
      // "--sink" sets the link to "--sink" and leaves sink mode off.
      opt->second(options, args[++i]);
    } else {
      // Names must match exactly, so "--rate=9600" ends here; the value has to be an argument of
      // its own.
      throw std::invalid_argument("unknown option: " + name);
    }
  }
  return options;
}

}  // namespace vorlix::boxsim
