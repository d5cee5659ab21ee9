// The command line: each option lands in its field; malformed lines throw.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "boxsim/SimOptions.h"

namespace vorlix::boxsim {
namespace {

using namespace std::chrono_literals;

// Hands argument lists to ParseOptions and checks the TSimOptions it returns or the
// std::invalid_argument it throws. Valid command lines are rows with a predicate for the fields
// they should set; malformed ones are bare argument lists. ArgsName builds the test names of both
// tables from the arguments, so a new row needs arguments that give a name not yet used in its
// table.
TEST(SimOptions, DefaultsWithoutArguments) {
  const TSimOptions o = ParseOptions({});
  EXPECT_EQ(o.rate, 9600);
  EXPECT_EQ(o.dsid, kDefaultDsid);
  EXPECT_EQ(o.idle, 300ms);
  EXPECT_EQ(o.bannerDelay, 100ms);
  EXPECT_EQ(o.downloadWait, 3000ms);
  EXPECT_EQ(o.imageSize, std::nullopt);
  EXPECT_FALSE(o.bannerNow || o.noise || o.sink || o.help);
  // Not given is an empty optional, which differs from a given 0; the table below has a row with
  // --hangup-after 0.
  EXPECT_FALSE(o.hangupAfter.has_value());
  EXPECT_FALSE(o.stopReadingAfter.has_value());
  EXPECT_FALSE(o.queryFlood || o.escapeFlood);
  EXPECT_TRUE(o.link.empty() && o.log.empty() && o.imageOut.empty() && o.receivedOut.empty());
}

// A test name from a command line: its words capitalised, all but letters
// and digits dropped ("--rate 9600x" gives "Rate9600x"); a value's minus
// sign reads "Minus", an empty word "Empty", a first word without its
// dashes "Bare".
std::string ArgsName(const std::vector<std::string>& args) {
  std::string name;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty()) name += "Empty";
    // Keeps "rate 9600" apart from "--rate 9600": the first gives "BareRate9600", the second
    // "Rate9600".
    if (i == 0 && arg.rfind("--", 0) != 0) name += "Bare";
    // A single dash marks a negative value, so "--rate -9600" gives "RateMinus9600". Without the
    // mark the dash would be dropped like other punctuation.
    if (arg.rfind("-", 0) == 0 && arg.rfind("--", 0) != 0) name += "Minus";
    bool wordStart = true;
    for (const char c : arg) {
      // The cast matters for characters above 0x7F: std::isalnum is undefined for a negative value
      // other than EOF.
      if (!std::isalnum(static_cast<unsigned char>(c))) {
        wordStart = true;
        continue;
      }
      // Only the first character after a break is raised: "--idle-ms" gives "IdleMs" and "i.bin"
      // gives "IBin". In "9600x" the digit is the word's start, so the x stays small.
      name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      wordStart = false;
    }
  }
  return name;
}

// `holds` gets the parsed options and may look at more than one field. Several rows also check
// that a similar option, such as queryFlood beside escapeFlood, stayed off.
struct TOptionRow {
  std::vector<std::string> args;
  std::function<bool(const TSimOptions&)> holds;
};

class ValidOptions : public testing::TestWithParam<TOptionRow> {};

TEST_P(ValidOptions, SetTheirField) {
  EXPECT_TRUE(GetParam().holds(ParseOptions(GetParam().args)));
}

// Two rows fix rules beyond a single field: --noise and --sink may be given together, and of a
// repeated option the last value counts, so --rate 300 --rate 9600 gives 9600.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidOptions,
    testing::Values(
        TOptionRow{{"--rate", "115200"}, [](const TSimOptions& o) { return o.rate == 115200; }},
        TOptionRow{{"--link", "/tmp/x"}, [](const TSimOptions& o) { return o.link == "/tmp/x"; }},
        TOptionRow{{"--dsid", "a b"}, [](const TSimOptions& o) { return o.dsid == "a b"; }},
        TOptionRow{{"--banner-now"}, [](const TSimOptions& o) { return o.bannerNow; }},
        TOptionRow{{"--banner-delay-ms", "0"},
                   [](const TSimOptions& o) { return o.bannerDelay == 0ms; }},
        TOptionRow{{"--idle-ms", "50"}, [](const TSimOptions& o) { return o.idle == 50ms; }},
        TOptionRow{{"--dl-wait-ms", "10"},
                   [](const TSimOptions& o) { return o.downloadWait == 10ms; }},
        TOptionRow{{"--image-size", "131072"},
                   [](const TSimOptions& o) { return o.imageSize == 131072u; }},
        TOptionRow{{"--image-out", "i.bin"},
                   [](const TSimOptions& o) { return o.imageOut == "i.bin"; }},
        TOptionRow{{"--log", "l.txt"}, [](const TSimOptions& o) { return o.log == "l.txt"; }},
        TOptionRow{{"--hangup-after", "0"},
                   [](const TSimOptions& o) { return o.hangupAfter == 0u; }},
        TOptionRow{{"--noise", "--sink"}, [](const TSimOptions& o) { return o.noise && o.sink; }},
        TOptionRow{
            {"--stop-reading-after", "12"},
            [](const TSimOptions& o) { return o.stopReadingAfter == 12u && !o.hangupAfter; }},
        TOptionRow{{"--query-flood"},
                   [](const TSimOptions& o) { return o.queryFlood && !o.noise; }},
        TOptionRow{
            {"--dl-query-flood", "16384"},
            [](const TSimOptions& o) { return o.downloadQueryFlood == 16384u && !o.queryFlood; }},
        TOptionRow{{"--query-burst", "100000"},
                   [](const TSimOptions& o) { return o.queryBurst == 100000u && !o.queryFlood; }},
        TOptionRow{{"--answer-wait-ms", "20000"},
                   [](const TSimOptions& o) { return o.answerWait == 20000ms; }},
        TOptionRow{{"--escape-flood"},
                   [](const TSimOptions& o) { return o.escapeFlood && !o.queryFlood; }},
        TOptionRow{{"--received-out", "r.bin"},
                   [](const TSimOptions& o) { return o.receivedOut == "r.bin"; }},
        TOptionRow{{"--help"}, [](const TSimOptions& o) { return o.help; }},
        TOptionRow{{"--rate", "300", "--rate", "9600"},
                   [](const TSimOptions& o) { return o.rate == 9600; }}),
    [](const auto& info) { return ArgsName(info.param.args); });

class InvalidOptions : public testing::TestWithParam<std::vector<std::string>> {};

// The type is part of the check: std::out_of_range, which std::stoi throws for a number too large,
// is not a std::invalid_argument and would fail here.
TEST_P(InvalidOptions, Throw) { EXPECT_THROW(ParseOptions(GetParam()), std::invalid_argument); }

// "9600x" and "1e3" begin with digits, so a parser that stops at the first other character would
// accept them as 9600 and 1; the whole word has to be a number. 49 and 4000001 are well-formed and
// must be refused for their size.
INSTANTIATE_TEST_SUITE_P(Table, InvalidOptions,
                         testing::Values(std::vector<std::string>{"--bogus"},
                                         std::vector<std::string>{"--rate"},
                                         std::vector<std::string>{"--rate", "fast"},
                                         std::vector<std::string>{"--rate", "9600x"},
                                         std::vector<std::string>{"--rate", "-9600"},
                                         std::vector<std::string>{"--rate", "49"},
                                         std::vector<std::string>{"--rate", "4000001"},
                                         std::vector<std::string>{"--idle-ms", ""},
                                         std::vector<std::string>{"--hangup-after", "1e3"},
                                         std::vector<std::string>{"rate", "9600"}),
                         [](const auto& info) { return ArgsName(info.param); });

}  // namespace
}  // namespace vorlix::boxsim
