// The edge between received 8-bit bytes and libvterm's UTF-8 input: exact
// bytes out for each case.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "terminal/TTermInputFilter.h"

namespace vorlix {
namespace {

using namespace std::string_literals;

// Feeds byte chunks through a TTermInputFilter and compares the collected output, byte for byte,
// with a table. One filter and one output string serve all chunks of a case, so a cut inside a
// sequence also tests the state kept between Convert calls. A second table passes a mark vector
// along and checks which output ranges count as text and where the answered queries end. A last
// test sends all 256 byte values in one call and looks for encoded C1 code points.
struct TFilterCase {
  // Becomes the suffix of the gtest name, so it must be unique within the table and hold only
  // ASCII letters and digits.
  const char* name;
  // Each string is one Convert call; {"\x1b", "\xe4"} checks that the open escape is remembered
  // into the second call.
  std::vector<std::string> chunks;
  std::string expected;  // all chunks' output together
};

void PrintTo(const TFilterCase& c, std::ostream* os) { *os << c.name; }

// Digits are held until their parameter ends: 1;1234 followed by 567890H makes a ten-digit number
// and comes out as 1;999999999H, and a CR between 1 and 2 comes out before 12. A sequence's
// parameters may have 15 separators: after 1:2, fourteen of the fifteen semicolons pass and CAN
// (\x18) precedes the last. Literals are split after \x1b where a hex digit follows, because a C++
// hex escape takes in every hex digit after it. The s suffix keeps the leading NUL, at which a
// const char* conversion would stop.
const TFilterCase kFilterCases[] = {
    {"AsciiUnchanged", {"abc\r\n\t\x1b[1mZ"}, "abc\r\n\t\x1b[1mZ"},
    {"ControlsAndNulPass", {"\0\x07\x08\x7f"s}, "\0\x07\x08\x7f"s},
    {"Latin1ToUtf8", {"\xe4\xff\xa0"}, "\xc3\xa4\xc3\xbf\xc2\xa0"},
    {"EuroToUtf8", {"\x80"}, "\xe2\x82\xac"},
    {"UndefinedBytesToReplacementChar",
     {"\x81\x8d\x8f\x90\x9d"},
     "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"DefinedC1RangeNeverC2", {"\x9b\x85"}, "\xe2\x80\xba\xe2\x80\xa6"},
    {"HighByteCancelsEscape", {"\x1b", "\xe4"}, "\x1b\x18\xc3\xa4"},
    {"HighByteCancelsIntermediate", {"\x1b(\xe4"}, "\x1b(\x18\xc3\xa4"},
    {"HighByteCancelsControlSequence", {"\x1b[12;\xe4"}, "\x1b[12;\x18\xc3\xa4"},
    {"HighByteAfterFinishedSequence", {"\x1b[1m\xe4"}, "\x1b[1m\xc3\xa4"},
    {"HighByteInsideOscStays", {"\x1b]0;\xe4\x07"}, "\x1b]0;\xc3\xa4\x07"},
    {"CrCancelsOpenOsc", {"\x1b]0;x", "\r"}, "\x1b]0;x\x18\r"},
    {"LfCancelsOpenDcs", {"\x1bPx\n"}, "\x1bPx\x18\n"},
    {"BelEndsOsc", {"\x1b]0;x\x07\r"}, "\x1b]0;x\x07\r"},
    {"StEndsOsc", {"\x1b]0;x\x1b", "\\\r"}, "\x1b]0;x\x1b\\\r"},
    {"CanEndsOsc", {"\x1b]x\x18\r"}, "\x1b]x\x18\r"},
    {"EscInsideOscStartsNewSequence", {"\x1b]x\x1b[y\r"}, "\x1b]x\x1b[y\r"},
    {"BelAfterEscInsideOscDoesNotEndIt", {"\x1b]x\x1b\x07\\\r"}, "\x1b]x\x1b\x07\\\r"},
    {"SeparatorsAfterEscInsideOscAreCounted",
     {"\x1b]x\x1b[" + std::string(16, ';')},
     "\x1b]x\x1b[" + std::string(15, ';') + "\x18;"},
    {"HighByteCancelsEscInsideOsc", {"\x1b]x\x1b\xe4"}, "\x1b]x\x1b\x18\xc3\xa4"},
    {"LeaderThenSeparatorsCounted",
     {"\x1b[?" + std::string(16, ';')},
     "\x1b[?" + std::string(15, ';') + "\x18;"},
    {"NineDigitsPass", {"\x1b[123456789;987654321H"}, "\x1b[123456789;987654321H"},
    {"TenthDigitSaturates", {"\x1b[1;1234", "567890H"}, "\x1b[1;999999999H"},
    {"LeadingZerosDoNotCount", {"\x1b[0000000007;0000", "000001HX"}, "\x1b[7;1HX"},
    {"ZerosAloneStayZero", {"\x1b[000;0m"}, "\x1b[0;0m"},
    {"EmptyParametersStayEmpty", {"\x1b[;5H"}, "\x1b[;5H"},
    {"CancelledSequenceDropsHeldDigits", {"\x1b[12\x18x"}, "\x1b[\x18x"},
    {"IntermediateEndsParameters",
     {"\x1b[1 " + std::string(16, ';')},
     "\x1b[1 " + std::string(16, ';')},
    {"CrInsideControlSequenceRuns", {"\x1b[1\r2J"}, "\x1b[\r12J"},
    {"UnderscoreIsBlankInGraphicsSet", {"_\x1b(0_q\x1b(B_"}, "_\x1b(0 q\x1b(B_"},
    {"UnderscoreIsBlankInShiftedGraphicsSet", {"\x1b)0\x0e_\x0f_"}, "\x1b)0\x0e \x0f_"},
    {"RestoreCursorRestoresCharsets",
     {"\x1b(0\x1b"
      "7\x1b(B\x1b"
      "8q"},
     "\x1b(0\x1b"
     "7\x1b(B\x1b"
     "8\x1b[?6l\x1b"
     "8\x1b(0\x1b)B\x0fq"},
    {"RestoreCursorRestoresOriginModeAndShift",
     {"\x1b[?6h\x1b)0\x0e\x1b"
      "7\x1b[?6l\x0f\x1b"
      "8"},
     "\x1b[?6h\x1b)0\x0e\x1b"
     "7\x1b[?6l\x0f\x1b"
     "8\x1b[?6h\x1b"
     "8\x1b(B\x1b)0\x0e"},
    {"FullResetForgetsSavedCharsets",
     {"\x1b(0\x1b"
      "7\x1b"
      "c\x1b"
      "8"},
     "\x1b(0\x1b"
     "7\x1b"
     "c\x1b[?1047l\x1b"
     "c\x1b"
     "8\x1b[?6l\x1b"
     "8\x1b(B\x1b)B\x0f"},
    {"OldAlternateScreenModeAddsItsNewerForm",
     {"\x1b[?47h\x1b[?25;47l"},
     "\x1b[?47h\x1b[?1047h\x1b[?25;47l\x1b[?1047l"},
    {"AlternateScreenSavesAndRestoresCharsets",
     {"\x1b(0\x1b[?1049h\x1b(B\x1b[?1049l"},
     "\x1b(0\x1b[?1049h\x1b(B\x1b[?1049l\x1b[?6l\x1b"
     "8\x1b(0\x1b)B\x0f"},
    {"SavedCursorModeRestoresCharsets",
     {"\x0e\x1b[?1048h\x0f\x1b[?1048l"},
     "\x0e\x1b[?1048h\x0f\x1b[?1048l\x1b[?6l\x1b"
     "8\x1b(B\x1b)B\x0e"},
    {"ColumnSwitchClearsAndHomes",
     {"\x1b[?3h\x1b[?1;3l"},
     "\x1b[?3h\x1b[r\x1b[2J\x1b[H\x1b[?1;3l\x1b[r\x1b[2J\x1b[H"},
    {"OtherPrivateModesAddNothing", {"\x1b[?25l\x1b[3h"}, "\x1b[?25l\x1b[3h"},
    {"FifteenSeparatorsPass",
     {"\x1b[" + std::string(15, ';') + "m"},
     "\x1b[" + std::string(15, ';') + "m"},
    {"SixteenthSeparatorCancels",
     {"\x1b[1:2", std::string(15, ';') + "m"},
     "\x1b[1:2" + std::string(14, ';') + "\x18;m"},
    {"SeparatorCountStartsAnewPerSequence",
     {"\x1b[" + std::string(10, ';') + "m\x1b[" + std::string(10, ';') + "m"},
     "\x1b[" + std::string(10, ';') + "m\x1b[" + std::string(10, ';') + "m"},
    {"EscNotFollowedByBracketIsNoString",
     {"\x1b"
      "7\r"},
     "\x1b"
     "7\r"},
};

class TermInputFilterTest : public testing::TestWithParam<TFilterCase> {};

TEST_P(TermInputFilterTest, ConvertsExactly) {
  const TFilterCase& c = GetParam();
  TTermInputFilter filter;
  std::string out;
  // Convert has to append to out, since expected is the joined output of all calls.
  for (const std::string& chunk : c.chunks) filter.Convert(chunk.data(), chunk.size(), out);
  EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Bytes, TermInputFilterTest, testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- marks: text runs and the queries the terminal answers ----------------

struct TMarkCase {
  const char* name;
  std::vector<std::string> chunks;
  // Each mark: "text:" and its bytes in the output, or the query's name and
  // the output's length at its mark.
  std::vector<std::string> marks;
};

void PrintTo(const TMarkCase& c, std::ostream* os) { *os << c.name; }

// Offsets count output bytes: in a\x1b[6nb the a and the four-byte query make cursor@5, and
// \x1b[006n gives cursor@4 because its leading zeros are dropped. The last row holds near misses,
// such as a private leader or an extra parameter, that must give no mark.
const TMarkCase kMarkCases[] = {
    {"TextRunsBetweenControls", {"ab\r\ncd\tx"}, {"text:ab", "text:cd", "text:x"}},
    {"SequencesSplitRuns", {"\x1b[1mab\x1b[0mc"}, {"text:ab", "text:c"}},
    {"ParametersAreNoText", {"\x1b[12;34Hx\x1b[?25l"}, {"text:x"}},
    {"HighBytesAreText", {"a\xe4\x80"}, {"text:a\xc3\xa4\xe2\x82\xac"}},
    {"RunsGoOnAcrossChunks", {"ab", "cd"}, {"text:abcd"}},
    {"StringCommandsAreNoText", {"\x1b]0;title\x07x\x1bPdcs\x1b\\y"}, {"text:x", "text:y"}},
    {"TextAfterACancelledSequence", {"\x1b[1\xe4z"}, {"text:\xc3\xa4z"}},
    {"GraphicsBlankIsText", {"\x1b(0_"}, {"text: "}},
    {"CursorReport", {"a\x1b[6nb"}, {"text:a", "cursor@5", "text:b"}},
    {"StatusReport", {"\x1b[5n"}, {"status@4"}},
    {"DeviceAttributes", {"\x1b[c\x1b[0c"}, {"attributes@3", "attributes@7"}},
    {"QuerySplitAcrossChunks", {"\x1b[", "6", "n"}, {"cursor@4"}},
    {"LeadingZerosAreTheSameQuery", {"\x1b[006n"}, {"cursor@4"}},
    {"OtherQueriesAreNotMarked",
     {"\x1b[>c\x1b[?6n\x1b[1c\x1b[6;1n\x1b[?5n\x1b[6 n\x1b[?1$p\x1bP$qm\x1b\\\x1bZ"},
     {}},
};

// Turns marks into strings, so that one vector comparison checks kind, order and position and a
// mismatch prints readably. For queries only begin is compared, not end.
std::vector<std::string> Describe(const std::string& out, const std::vector<TTermMark>& marks) {
  std::vector<std::string> described;
  for (const TTermMark& mark : marks) {
    const std::string at = "@" + std::to_string(mark.begin);
    switch (mark.kind) {
      case TTermMarkKind::kText:
        // The range is half-open and lies in the output: for a\xe4\x80 it covers six bytes (1 + 2
        // + 3), not the three received.
        described.push_back("text:" + out.substr(mark.begin, mark.end - mark.begin));
        break;
      case TTermMarkKind::kCursorReport:
        described.push_back("cursor" + at);
        break;
      case TTermMarkKind::kStatusReport:
        described.push_back("status" + at);
        break;
      case TTermMarkKind::kDeviceAttributes:
        described.push_back("attributes" + at);
        break;
    }
  }
  return described;
}

class TermFilterMarkTest : public testing::TestWithParam<TMarkCase> {};

TEST_P(TermFilterMarkTest, MarksTextAndTheAnsweredQueries) {
  const TMarkCase& c = GetParam();
  TTermInputFilter filter;
  std::string out;
  std::vector<TTermMark> marks;
  // Every call gets the same marks vector, because a text run may grow across chunks: ab and then
  // cd must end as the single mark text:abcd.
  for (const std::string& chunk : c.chunks) filter.Convert(chunk.data(), chunk.size(), out, &marks);
  EXPECT_EQ(Describe(out, marks), c.marks);
  // Marks change nothing in the output.
  TTermInputFilter plain;
  std::string plainOut;
  // This run needs a filter of its own, as the first one has already taken in the chunks and may
  // hold an unfinished sequence.
  for (const std::string& chunk : c.chunks) plain.Convert(chunk.data(), chunk.size(), plainOut);
  EXPECT_EQ(out, plainOut);
}

INSTANTIATE_TEST_SUITE_P(Bytes, TermFilterMarkTest, testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Plain TEST can share the suite name with the TEST_P above, which is registered as
// Bytes/TermInputFilterTest. U+0080 to U+009F are encoded as C2 80 to C2 9F, so the scan looks for
// that pair.
TEST(TermInputFilterTest, NoByteBecomesAC1CodePoint) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  TTermInputFilter filter;
  std::string out;
  filter.Convert(all.data(), all.size(), out);
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    // Plain char may be signed, in which case the byte C2 would read as -62 and not equal 0xC2.
    const auto lead = static_cast<unsigned char>(out[i]);
    const auto next = static_cast<unsigned char>(out[i + 1]);
    // The upper bound is exclusive because byte A0 rightly becomes C2 A0, the no-break space.
    EXPECT_FALSE(lead == 0xC2 && next >= 0x80 && next < 0xA0) << "at " << i;
  }
}

}  // namespace
}  // namespace vorlix
