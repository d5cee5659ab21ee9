// The clipboard report: a table of logs with the log part each must give,
// the block's exact text, repeatability, and a property check over random
// logs rich in markers, marker fragments and NUL bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ReportInvariants.h"
#include "report/ClipboardReport.h"

namespace vorlix {
namespace {

using namespace std::string_literals;

// Exactly 23 bytes, 18 of text and 5 blanks, the length of the stretch that is masked after a
// marker and its separator. The rows below count on that length, so dropping a trailing blank
// would break them. It must stay defined above kReportRows, whose initializers use it.
const std::string kMask = "www.vorlix.example     ";
const std::string kOs = "TestOS 1.0";

struct TReportRow {
  const char* name;
  // A std::string, not a char pointer, so that NUL bytes can be part of the log.
  std::string log;
  std::string logPart;  // what the report must start with
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// A marker is "dsID" in exactly this case, then one separator byte of any value, then up to 23
// bytes that are overwritten. The search goes on behind that stretch: in
// SecondMarkerInsideFirstStretch the mask covers "AAAAdsID=" (9 bytes) and 14 of the 30 B, so 16 B
// remain and the inner marker has no effect. A log that ends early gets only as much mask as it
// has bytes. Literals holding NUL need the s suffix, or they would end at the first one.
const TReportRow kReportRows[] = {
    {"EmptyLog", "", ""},
    {"NoMarker", "Hallo Box\r\nBoot...\r\n", "Hallo Box\r\nBoot...\r\n"},
    {"NulBecomesBlank", "a\0b\0\0c\0"s, "a b  c "},
    {"OnlyNul", "\0\0\0"s, "   "},
    {"EightBitBytesKept", "\xff\xe4\x80\x01", "\xff\xe4\x80\x01"},
    {"MarkerAndExactValue", "dsID=ABCDEFGHIJKLMNOPQRSTUVW", "dsID=" + kMask},
    {"ValueThenRestKept", "x dsID:ABCDEFGHIJKLMNOPQRSTUVWrest\r\n", "x dsID:" + kMask + "rest\r\n"},
    {"SeparatorByteKept", "dsIDQ" + Repeat('v', 23) + "!", "dsIDQ" + kMask + "!"},
    {"MarkerNearEnd", "boot dsID=ABC", "boot dsID=www"},
    {"ValueOneShort", "dsID=" + Repeat('v', 22), "dsID=" + kMask.substr(0, 22)},
    {"MarkerAndSeparatorAtEnd", "abc dsID=", "abc dsID="},
    {"MarkerAtEnd", "abc dsID", "abc dsID"},
    {"PartialMarkerAtEnd", "abc dsI", "abc dsI"},
    {"SecondMarkerInsideFirstStretch", "dsID=AAAAdsID=" + Repeat('B', 30),
     "dsID=" + kMask + Repeat('B', 16)},
    {"MarkerStraddlesStretchEnd", "dsID=" + Repeat('a', 21) + "dsID=XYZ",
     "dsID=" + kMask + "ID=XYZ"},
    {"MarkerRightAfterStretch", "dsID=" + Repeat('a', 23) + "dsID=" + Repeat('b', 23),
     "dsID=" + kMask + "dsID=" + kMask},
    {"TwoMarkersFarApart", "dsID 123\r\n" + Repeat('-', 40) + "dsID 456\r\n",
     "dsID " + kMask + Repeat('-', 22) + "dsID " + kMask.substr(0, 5)},
    {"SmallLettersNotMasked", "dsid=ABCDEFGHIJKLMNOPQRSTUVW", "dsid=ABCDEFGHIJKLMNOPQRSTUVW"},
    {"CapitalsNotMasked", "DSID=ABCDEFGHIJKLMNOPQRSTUVW", "DSID=ABCDEFGHIJKLMNOPQRSTUVW"},
    {"MixedCaseNotMasked", "DsId=ABC dSiD=DEF", "DsId=ABC dSiD=DEF"},
    {"RepeatedLeadLetter", "ddsID=ABC", "ddsID=www"},
    {"NulSeparatorBecomesBlank", "dsID\0ABC"s, "dsID www"},
    {"NulInsideMarkerBreaksIt", "ds\0ID=ABC"s, "ds ID=ABC"},
    {"NulInsideValueMasked", "dsID=\0\0\0"s + "tail" + Repeat('t', 20) + "\0"s,
     "dsID=" + kMask + "tttt "},
    {"NulBeforeMarker", "\0dsID=1"s, " dsID=w"},
};

// Found by GoogleTest through the argument's namespace, so a failure shows the row's name instead
// of a dump of its bytes.
void PrintTo(const TReportRow& row, std::ostream* os) { *os << row.name; }

class ReportTable : public ::testing::TestWithParam<TReportRow> {};

TEST_P(ReportTable, LogPartThenBlock) {
  const TReportRow& row = GetParam();
  const std::string report = BuildClipboardReport(row.log, kOs);
  EXPECT_EQ(report, row.logPart + test::ExpectedBlock(kOs));
  EXPECT_EQ(test::CheckReportInvariants(row.log, kOs, report), "");
}

// GoogleTest requires each row name to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Rows, ReportTable, ::testing::ValuesIn(kReportRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardReport, EmptyLogGivesTheBlockAlone) {
  // The block is spelled out here instead of taken from ExpectedBlock, so an error in that helper
  // would show.
  EXPECT_EQ(BuildClipboardReport("", "Debian GNU/Linux 12 (bookworm), Linux 6.1.0 x86_64"),
            "\r\n------ Zusatzinformationen ------"
            "\r\nBetriebssystem: Debian GNU/Linux 12 (bookworm), Linux 6.1.0 x86_64"
            "\r\nVORLIX Version: " VORLIX_VERSION
            "\r\n------ Powered by www.vorlix.example ------");
}

TEST(ClipboardReport, OsTextTakenAsBytes) {
  // Without the s suffix the text would end at "Win".
  const std::string os = "Win\0dows \xe4"s;
  const std::string report = BuildClipboardReport("x", os);
  EXPECT_EQ(report, "x" + test::ExpectedBlock(os));
}

TEST(ClipboardReport, TwiceGivesSameReportAndLeavesLogUnchanged) {
  const std::string log = "boot\0 dsID=0123456789abcdef0123456 dsid=x\r\n"s;
  const std::string copy = log;
  const std::string first = BuildClipboardReport(log, kOs);
  const std::string second = BuildClipboardReport(log, kOs);
  EXPECT_EQ(first, second);
  EXPECT_EQ(log, copy);
  // The NUL became a blank, so "boot", two blanks and "dsID=" make 11 bytes before the mask.
  EXPECT_EQ(first.substr(0, 11 + kMask.size()), "boot  dsID=" + kMask);
}

// A random log drawn from bytes that make markers, near-markers and NULs
// likely, with whole markers dropped in now and then.
std::string RandomLog(std::mt19937& random) {
  static const std::string kPieces[] = {"d", "s",   "I",    "D",    "i",     "S",  "=",  " ",
                                        "x", "\0"s, "\xff", "dsID", "dsID=", "ds", "sID"};
  // Counts pieces, not bytes: with pieces of up to 5 bytes a log can reach 600. Markers also arise
  // from neighbours such as "d" and "sID".
  std::uniform_int_distribution<int> lengthPick(0, 120);
  std::uniform_int_distribution<std::size_t> piecePick(0, std::size(kPieces) - 1);
  std::string log;
  for (int n = lengthPick(random); n > 0; --n) log += kPieces[piecePick(random)];
  return log;
}

TEST(ClipboardReport, PropertiesHoldOnRandomLogs) {
  // The fixed seed repeats the same logs on every run, so a reported log number can be reproduced.
  std::mt19937 random(20240915);
  int logsWithMarker = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string log = RandomLog(random);
    logsWithMarker += log.find("dsID") != std::string::npos;
    const std::string report = BuildClipboardReport(log, kOs);
    // An empty result means no rule was broken; ASSERT ends the test at the first bad log.
    ASSERT_EQ(test::CheckReportInvariants(log, kOs, report), "") << "log #" << i;
  }
  EXPECT_GT(logsWithMarker, 1000);  // the logs really exercised the masking
}

// Guards the checks above: a checker that accepted everything would let them pass unnoticed.
TEST(ClipboardReport, CheckerRejectsAnUnmaskedLog) {
  const std::string log = "dsID=ABCDEFGHIJKLMNOPQRSTUVW";
  EXPECT_NE(test::CheckReportInvariants(log, kOs, log + test::ExpectedBlock(kOs)), "");
}

TEST(MaskDsIdValues, KeepsLengthAndMasksInPlace) {
  // Only two value bytes follow the separator, so two mask bytes replace them and the text doesn't
  // grow.
  std::string text = "dsID=12";
  MaskDsIdValues(text);
  EXPECT_EQ(text, "dsID=ww");
}

}  // namespace
}  // namespace vorlix
