// The terminal model's answers to the box's status queries: exact bytes for
// each query, where the cursor was when the query was read, in every origin
// mode, after wraps; the queries left unanswered; answers kept apart from
// typed keys.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "terminal/TTermModel.h"

namespace vorlix {
namespace {

struct TAnswerCase {
  const char* name;
  std::vector<std::string> chunks;  // fed one after the other
  std::string answers;              // all answers, in order
};

void PrintTo(const TAnswerCase& c, std::ostream* os) { *os << c.name; }

const std::string kFullRow(80, 'x');

const TAnswerCase kAnswerCases[] = {
    // Where the cursor is.
    {"CursorAtHome", {"\x1b[6n"}, "\x1b[1;1R"},
    {"CursorAfterMove", {"\x1b[5;10H\x1b[6n"}, "\x1b[5;10R"},
    {"CursorAfterText", {"ab\r\nxyz\x1b[6n"}, "\x1b[2;4R"},
    {"ScreenSizeProbe", {"\x1b[999;999H\x1b[6n"}, "\x1b[21;80R"},
    {"CursorAfterPromptNotInColumnOne", {"abc$ \x1b[6n"}, "\x1b[1;6R"},
    // After wraps: a full row leaves the cursor on its last column until
    // the next character wraps.
    {"FullRowPendingWrap", {kFullRow + "\x1b[6n"}, "\x1b[1;80R"},
    {"AfterWrap", {kFullRow + "yz\x1b[6n"}, "\x1b[2;3R"},
    {"AfterTwoWraps", {kFullRow + kFullRow + "y\x1b[6n"}, "\x1b[3;2R"},
    {"AfterWrapOnTheLastRow", {"\x1b[21;1H" + kFullRow + "abcde\x1b[6n"}, "\x1b[21;6R"},
    {"AfterWrapInScrollRegion",
     {"\x1b[5;10r\x1b[10;75H" + std::string(10, 'q') + "\x1b[6n"},
     "\x1b[10;5R"},
    {"WrapOffStaysOnLastColumn", {"\x1b[?7l" + kFullRow + "yz\x1b[6n"}, "\x1b[1;80R"},
    {"DoubleWidthRowWrapsAtForty", {"\x1b#6" + std::string(41, 'd') + "\x1b[6n"}, "\x1b[2;2R"},
    // Origin mode: counted from the scroll region's top-left corner.
    {"OriginModeHomesToRegionTop", {"\x1b[5;15r\x1b[?6h\x1b[6n"}, "\x1b[1;1R"},
    {"OriginModeMove", {"\x1b[5;15r\x1b[?6h\x1b[3;7H\x1b[6n"}, "\x1b[3;7R"},
    {"OriginModeClampsToRegion", {"\x1b[5;15r\x1b[?6h\x1b[999;999H\x1b[6n"}, "\x1b[11;80R"},
    {"OriginModeWithoutRegion", {"\x1b[?6h\x1b[4;4H\x1b[6n"}, "\x1b[4;4R"},
    {"OriginModeWithMargins",
     {"\x1b[?69h\x1b[10;70s\x1b[5;15r\x1b[?6h\x1b[2;5H\x1b[6n"},
     "\x1b[2;5R"},
    {"OriginModeAfterWrapInRegion",
     {"\x1b[5;15r\x1b[?6h\x1b[11;78H" + std::string(5, 'o') + "\x1b[6n"},
     "\x1b[11;3R"},
    {"OriginModeOffAgain", {"\x1b[5;15r\x1b[?6h\x1b[3;7H\x1b[?6l\x1b[3;7H\x1b[6n"}, "\x1b[3;7R"},
    {"OriginModeRestoredWithCursor",
     {"\x1b[5;15r\x1b[?6h\x1b[2;3H\x1b"
      "7\x1b[?6l\x1b"
      "8\x1b[6n"},
     "\x1b[2;3R"},
    {"SoftResetEndsOriginMode", {"\x1b[5;15r\x1b[?6h\x1b[!p\x1b[3;3H\x1b[6n"}, "\x1b[3;3R"},
    {"OriginModeUnderEightBitControls", {"\x1b G\x1b[5;15r\x1b[?6h\x1b[2;2H\x1b[6n"}, "\x1b[2;2R"},
    {"OriginModeInAlternateScreen", {"\x1b[?1049h\x1b[3;9r\x1b[?6h\x1b[2;2H\x1b[6n"}, "\x1b[2;2R"},
    // The other two queries.
    {"Status", {"\x1b[5n"}, "\x1b[0n"},
    {"DeviceAttributes", {"\x1b[c"}, "\x1b[?1;2c"},
    {"DeviceAttributesZero", {"\x1b[0c"}, "\x1b[?1;2c"},
    // Several, in the order they came, each with the cursor of its moment.
    {"InOrder", {"a\x1b[cb\x1b[6nc\x1b[5nd\x1b[6n"}, "\x1b[?1;2c\x1b[1;3R\x1b[0n\x1b[1;5R"},
    {"SplitAcrossChunks", {"ab\x1b[", "6", "n"}, "\x1b[1;3R"},
    // 7-bit answers whatever the far side asked for.
    {"EightBitControlsAsked", {"\x1b G\x1b[6n\x1b[c\x1b[5n"}, "\x1b[1;1R\x1b[?1;2c\x1b[0n"},
    // Queries the terminal leaves unanswered.
    {"SecondaryDeviceAttributes", {"\x1b[>c"}, ""},
    {"DeviceAttributesWithParameter", {"\x1b[1c"}, ""},
    {"PrivateCursorReport", {"\x1b[?6n"}, ""},
    {"PrivateStatus", {"\x1b[?5n"}, ""},
    {"CursorReportWithTwoParameters", {"\x1b[6;6n"}, ""},
    {"ModeRequest", {"\x1b[?1$p\x1b[4$p"}, ""},
    {"SettingRequest", {"\x1bP$qm\x1b\\\x1bP$qr\x1b\\"}, ""},
    {"IdentifyEscape", {"\x1bZ"}, ""},
    {"QueryTextInsideOsc", {"\x1b]0;[6n\x07"}, ""},
    {"CancelledQuery", {"\x1b[6\x18n"}, ""},
    {"TextAlone", {"hello\r\n"}, ""},
};

class TermAnswerTest : public testing::TestWithParam<TAnswerCase> {};

TEST_P(TermAnswerTest, AnswersExactlyTheThreeQueries) {
  const TAnswerCase& c = GetParam();
  TTermModel model;
  std::string answers;
  std::string typed;
  model.OnAnswer = [&](const std::string& bytes) { answers += bytes; };
  model.OnOutput = [&](const std::string& bytes) { typed += bytes; };
  for (const std::string& chunk : c.chunks) model.Feed(chunk);
  EXPECT_EQ(answers, c.answers);
  EXPECT_EQ(typed, "");
}

INSTANTIATE_TEST_SUITE_P(Queries, TermAnswerTest, testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The model's own questions to libvterm leave its state as it was: a wrap
// pending at the last column still happens after a report in origin mode.
TEST(TermAnswerTest, ReportInOriginModeKeepsAPendingWrap) {
  TTermModel model;
  model.Feed("\x1b[5;15r\x1b[?6h\x1b[1;1H" + kFullRow + "\x1b[6n" + "z");
  EXPECT_EQ(model.Cursor(), (TTermPos{5, 1}));
  EXPECT_EQ(model.RowText(5), U"z");
}

TEST(TermAnswerTest, AnswersOfOneFeedComeInOneCallAfterIt) {
  TTermModel model;
  std::vector<std::string> calls;
  model.OnAnswer = [&](const std::string& bytes) {
    calls.push_back(bytes);
    EXPECT_EQ(model.Cursor(), (TTermPos{0, 3}));  // the whole chunk was read first
  };
  model.Feed("\x1b[5n\x1b[6nabc");
  model.Feed("no query");
  model.Feed("\x1b[2;2H");  // nothing to answer: no call
  EXPECT_EQ(calls, (std::vector<std::string>{"\x1b[0n\x1b[1;1R"}));
}

// Keys typed between two chunks go out at once, apart from the answers.
TEST(TermAnswerTest, TypedKeysAndAnswersKeepTheirOwnWays) {
  TTermModel model;
  std::vector<std::string> events;
  model.OnAnswer = [&](const std::string& bytes) { events.push_back("answer " + bytes); };
  model.OnOutput = [&](const std::string& bytes) { events.push_back("typed " + bytes); };
  model.Feed("\x1b[c");
  model.SendChar(U'x');
  model.SendKey(TTermKey::kUp);
  model.Feed("\x1b[5n");
  model.SendChar(U'\r');
  EXPECT_EQ(events, (std::vector<std::string>{"answer \x1b[?1;2c", "typed x", "typed \x1b[A",
                                              "answer \x1b[0n", "typed \r"}));
}

TEST(TermAnswerTest, AFloodIsAnsweredChunkByChunk) {
  TTermModel model;
  std::size_t calls = 0;
  std::size_t bytes = 0;
  model.OnAnswer = [&](const std::string& answer) {
    ++calls;
    bytes += answer.size();
  };
  const std::string chunk = "\x1b[6n\x1b[c\x1b[>c\x1b[5n";
  for (int i = 0; i < 1000; ++i) model.Feed(chunk);
  EXPECT_EQ(calls, 1000u);
  EXPECT_EQ(bytes, 1000u * (6 + 7 + 4));  // ESC[1;1R ESC[?1;2c ESC[0n
}

}  // namespace
}  // namespace vorlix
