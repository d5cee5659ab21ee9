// The terminal model's rows as lines: which rows continue the row above
// (text wrapped onto them), on the screen and in the scrollback, and the
// alternate screen that full-screen programs draw on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "TermTestText.h"
#include "terminal/TTermModel.h"

namespace vorlix {
namespace {

using test::ToUtf8;

std::vector<int> ContinuationRows(const TTermModel& model) {
  std::vector<int> rows;
  for (int row = -model.ScrollbackSize(); row < model.Rows(); ++row) {
    if (model.IsContinuation(row)) rows.push_back(row);
  }
  return rows;
}

struct TWrapCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<int> continuations;  // rows (scrollback rows negative)
};

void PrintTo(const TWrapCase& c, std::ostream* os) { *os << c.name; }

const std::string kRow(80, 'x');
const std::string k85 = kRow + "yyyyy";  // wraps from row 0 onto row 1

const TWrapCase kWrapCases[] = {
    {"ShortLines", {"abc\r\ndef\r\n"}, {}},
    {"Wrap", {k85}, {1}},
    {"FullRowThenCrLf", {kRow + "\r\nnext"}, {}},
    {"FullRowThenCharacter", {kRow, "y"}, {1}},
    {"TwoWraps", {kRow + kRow + "z"}, {1, 2}},
    {"WrapSplitAcrossChunks", {std::string(79, 'x'), "xy", "z"}, {1}},
    {"WrapOfEightBitText", {std::string(79, '\xe4') + "\x80\xfc"}, {1}},
    {"WrapOnTheLastRowScrolls", {"\x1b[21;1H" + k85}, {20}},
    {"WrappedRowsScrollIntoTheScrollback", {k85 + "\r\n" + std::string(20, '\n')}, {-1}},
    {"WrapInScrollRegion", {"\x1b[5;10r\x1b[10;1H" + k85}, {9}},
    {"ScrollRegionMovesMarks", {"\x1b[5;10r\x1b[5;1H" + k85 + "\x1b[10;1H\n"}, {4}},
    {"LastRowBelowRegionOverwritesItself", {"\x1b[1;10r\x1b[21;1H" + k85}, {}},
    {"WrapOff", {"\x1b[?7l" + k85}, {}},
    {"DoubleWidthRowWrapsAtForty", {"\x1b#6" + std::string(45, 'd')}, {1}},
    {"CursorMovesKeepMarks", {k85 + "\x1b[H\x1b[5;5H"}, {1}},
    {"OverwritingKeepsMarks", {k85 + "\x1b[1;1Habc"}, {1}},
    {"EraseToLineEndBreaks", {k85 + "\x1b[1;50H\x1b[K"}, {}},
    {"EraseOfLineStartKeeps", {k85 + "\x1b[1;50H\x1b[1K"}, {1}},
    {"EraseOfLastCellBreaks", {k85 + "\x1b[1;80H\x1b[X"}, {}},
    {"EraseOfCharactersBeforeTheEndKeeps", {k85 + "\x1b[1;10H\x1b[5X"}, {1}},
    {"EraseOfWholeNextRowBreaks", {k85 + "\x1b[2;1H\x1b[2K"}, {}},
    {"EraseBelowBreaks", {k85 + "\x1b[1;10H\x1b[J"}, {}},
    {"EraseAboveBreaks", {k85 + "\x1b[2;2H\x1b[1J"}, {}},
    {"EraseDisplayBreaks", {k85 + "\x1b[2J"}, {}},
    {"DeleteCharactersBreaks", {k85 + "\x1b[1;5H\x1b[P"}, {}},
    {"FullResetBreaks",
     {k85 + "\x1b"
            "c"},
     {}},
    {"InsertLineMovesMarks", {k85 + "\x1b[1;1H\x1b[L"}, {2}},
    {"DeleteLineMovesMarks", {"\x1b[3;1H" + k85 + "\x1b[1;1H\x1b[M"}, {2}},
    {"ScrollUpMovesMarksIntoScrollback", {k85 + "\x1b[S"}, {0}},
    {"ScrollingMoreThanTheRegionBreaks", {k85 + "\x1b[30T"}, {}},
    {"ReverseVideoKeepsMarks", {k85 + "\x1b[?5h\x1b[?5l"}, {1}},
    {"ReverseVideoThenEraseBreaks", {k85 + "\x1b[?5h\x1b[2J\x1b[?5l"}, {}},
    {"EraseThenReverseVideoBreaks", {k85 + "\x1b[2J\x1b[?5h"}, {}},
};

class TermWrapTest : public testing::TestWithParam<TWrapCase> {};

TEST_P(TermWrapTest, KnowsWhichRowsContinueTheRowAbove) {
  const TWrapCase& c = GetParam();
  TTermModel model;
  for (const std::string& chunk : c.chunks) model.Feed(chunk);
  EXPECT_EQ(ContinuationRows(model), c.continuations);
}

INSTANTIATE_TEST_SUITE_P(Streams, TermWrapTest, testing::ValuesIn(kWrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same marks whatever the chunking (every wrap is seen, also one whose
// character comes in a chunk of its own).
TEST(TermWrapTest, EveryChunkingGivesTheSameMarks) {
  std::string stream;
  for (int i = 0; i < 30; ++i) {
    stream +=
        "line " + std::to_string(i) + ": " + std::string(static_cast<std::size_t>(i * 7), 'w');
    stream += i % 3 == 0 ? "\x1b[K\r\n" : "\r\n";
  }
  TTermModel whole;
  whole.Feed(stream);
  ASSERT_FALSE(ContinuationRows(whole).empty());
  for (std::size_t size : {1u, 3u, 79u, 80u, 81u}) {
    TTermModel split;
    for (std::size_t pos = 0; pos < stream.size(); pos += size)
      split.Feed(stream.substr(pos, size));
    EXPECT_EQ(ContinuationRows(split), ContinuationRows(whole)) << "chunk size " << size;
  }
}

// The oldest scrollback lines are dropped with their marks; the slots they
// leave take the marks of the new lines.
TEST(TermWrapTest, RecycledScrollbackLinesTakeTheirNewMarks) {
  TTermModel model(2, 4, 3);
  model.Feed("abcdefgh\r\n1\r\n2\r\n3\r\n");  // abcd, efgh (continues), 1, 2 scroll off
  EXPECT_EQ(model.ScrollbackDropped(), 1u);
  EXPECT_EQ(ToUtf8(model.RowText(-3)), "efgh");
  EXPECT_EQ(ContinuationRows(model), (std::vector<int>{-3}));
  model.Feed("\r\nwxyz!\r\n\r\n");  // 3, wxyz, ! scroll off; efgh's slot is reused
  EXPECT_EQ(ToUtf8(model.RowText(-2)), "wxyz");
  EXPECT_EQ(ContinuationRows(model), (std::vector<int>{-1}));
}

// ---- the alternate screen ------------------------------------------------

std::vector<std::string> ScreenRows(const TTermModel& model) {
  std::vector<std::string> rows;
  for (int row = 0; row < model.Rows(); ++row) rows.push_back(ToUtf8(model.RowText(row)));
  return rows;
}

struct TScreenSwitchCase {
  const char* name;
  std::string enter;
  std::string leave;
  bool cursorRestored;  // ?1049 saves and restores the cursor; ?47, ?1047 do not
};

void PrintTo(const TScreenSwitchCase& c, std::ostream* os) { *os << c.name; }

const TScreenSwitchCase kScreenSwitchCases[] = {
    {"Mode1049", "\x1b[?1049h", "\x1b[?1049l", true},
    {"Mode1047", "\x1b[?1047h", "\x1b[?1047l", false},
    {"Mode47", "\x1b[?47h", "\x1b[?47l", false},
};

class TermAlternateScreenTest : public testing::TestWithParam<TScreenSwitchCase> {};

// A shell's screen, then a program drawing on the alternate screen (and
// scrolling it), then the shell's screen again as it was.
TEST_P(TermAlternateScreenTest, TheNormalScreenReturnsAsItWas) {
  const TScreenSwitchCase& c = GetParam();
  TTermModel model;
  model.Feed("$ vi file\r\n" + k85 + "\r\n$ ");
  const std::vector<std::string> shell = ScreenRows(model);
  const TTermPos cursor = model.Cursor();
  model.Feed(c.enter);
  EXPECT_TRUE(model.AlternateScreen());
  EXPECT_EQ(ScreenRows(model), std::vector<std::string>(21, ""));  // blank when entered
  EXPECT_EQ(ContinuationRows(model), std::vector<int>{});
  model.Feed("\x1b[H~\r\n~\x1b[21;1H" + k85 + "\r\n\r\n\r\n");  // scrolls the alternate screen
  EXPECT_EQ(model.ScrollbackSize(), 0);                         // which keeps no lines
  EXPECT_EQ(ContinuationRows(model), (std::vector<int>{17}));
  model.Feed("\x1b[5;5H" + c.leave);
  EXPECT_FALSE(model.AlternateScreen());
  EXPECT_EQ(ScreenRows(model), shell);
  EXPECT_EQ(ContinuationRows(model), (std::vector<int>{2}));
  EXPECT_EQ(model.Cursor(), c.cursorRestored ? cursor : (TTermPos{4, 4}));
  model.Feed(c.enter);  // blank again, whatever was drawn there last time
  EXPECT_EQ(ScreenRows(model), std::vector<std::string>(21, ""));
}

INSTANTIATE_TEST_SUITE_P(Modes, TermAlternateScreenTest, testing::ValuesIn(kScreenSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TermAlternateScreenTest, LinesScrolledOnTheNormalScreenReachTheScrollbackAgain) {
  TTermModel model;
  model.Feed("\x1b[?1049h" + std::string(30, '\n') + "\x1b[?1049l");
  EXPECT_EQ(model.ScrollbackSize(), 0);
  model.Feed("\x1b[21;1Hlast\r\n");
  EXPECT_EQ(model.ScrollbackSize(), 1);
}

// ?1049 saves the character sets with the cursor, as ESC 7 does.
TEST(TermAlternateScreenTest, Mode1049RestoresTheCharacterSets) {
  TTermModel model;
  model.Feed("\x1b(0\x1b[?1049h\x1b(Bq\x1b[?1049lq");
  EXPECT_EQ(model.RowText(0), U"─");  // DEC special graphics again after leaving
}

// A full reset on the alternate screen ends it, as xterm's does: the
// normal screen shows, blank, and takes scrollback lines again.
TEST(TermAlternateScreenTest, FullResetReturnsToABlankNormalScreen) {
  TTermModel model;
  model.Feed(
      "shell\x1b[?1049hprogram\x1b"
      "c");
  EXPECT_FALSE(model.AlternateScreen());
  EXPECT_EQ(ScreenRows(model), std::vector<std::string>(21, ""));
  model.Feed(std::string(21, '\n'));
  EXPECT_EQ(model.ScrollbackSize(), 1);
  model.Feed("\x1b[?1049l");
  EXPECT_EQ(ScreenRows(model), std::vector<std::string>(21, ""));
}

}  // namespace
}  // namespace vorlix
