// The selection without the widget (TTermSelection): what a drag, a double
// and a triple click select, the text that covers, which cells show
// reversed, and lines that leave the scrollback meanwhile. Lines are given
// as text, numbered from the first line ever received.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "TermTestText.h"
#include "terminal/TTermSelection.h"

namespace vorlix {
namespace {

using test::ToUtf8;

constexpr int kColumns = 40;

// Lines kept from `first` on, each padded with blanks to kColumns cells;
// the lines in `continuations` continue the line before them.
class TTextLines final : public TTermLineSource {
 public:
  TTextLines(std::vector<std::u32string> lines, std::int64_t first = 0,
             std::vector<std::int64_t> continuations = {})
      : lines_(std::move(lines)), first_(first), continuations_(std::move(continuations)) {}

  std::int64_t FirstLine() const override { return first_; }
  int Columns() const override { return kColumns; }
  void CopyLine(std::int64_t line, std::span<TTermCell> out) const override {
    const std::u32string& text = lines_.at(static_cast<std::size_t>(line - first_));
    for (int col = 0; col < kColumns; ++col) {
      out[static_cast<std::size_t>(col)] = TTermCell{
          col < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(col)] : U' '};
    }
  }
  bool IsContinuation(std::int64_t line) const override {
    return std::find(continuations_.begin(), continuations_.end(), line) != continuations_.end();
  }
  // Drops the oldest line, as the scrollback does when it is full.
  void DropOldest() {
    lines_.erase(lines_.begin());
    ++first_;
  }

 private:
  std::vector<std::u32string> lines_;
  std::int64_t first_;
  std::vector<std::int64_t> continuations_;
};

const TTextLines kLogin({U"dbox2 login: ", U"Grüße vom Bootloader   ", U"third line"});

std::string TextOf(const TTermSelection& selection, const TTermLineSource& lines) {
  return ToUtf8(selection.Text(lines));
}

// ---- a drag

struct TDragCase {
  const char* name;
  TTermSelectionPos press;
  std::vector<TTermSelectionPos> moves;
  const char* text;  // UTF-8; "" selects nothing
};

void PrintTo(const TDragCase& c, std::ostream* os) { *os << c.name; }

class DragTest : public ::testing::TestWithParam<TDragCase> {};

TEST_P(DragTest, SelectsTheCellsBetweenItsEnds) {
  const TDragCase& c = GetParam();
  TTermSelection selection;
  selection.Press(c.press);
  for (const TTermSelectionPos at : c.moves) selection.DragTo(at);
  EXPECT_EQ(selection.Release(), *c.text != 0);
  EXPECT_EQ(TextOf(selection, kLogin), c.text);
  EXPECT_EQ(selection.Empty(), *c.text == 0);
  EXPECT_FALSE(selection.Dragging());
}

INSTANTIATE_TEST_SUITE_P(
    Selection, DragTest,
    ::testing::Values(
        TDragCase{"within a line", {0, 0}, {{0, 4}}, "dbox2"},
        TDragCase{"backwards", {0, 4}, {{0, 0}}, "dbox2"},
        TDragCase{"across lines", {0, 6}, {{1, 4}}, "login:\nGrüße"},
        TDragCase{"trailing blanks cut", {1, 0}, {{1, kColumns - 1}}, "Grüße vom Bootloader"},
        TDragCase{
            "middle lines whole", {0, 0}, {{2, 4}}, "dbox2 login:\nGrüße vom Bootloader\nthird"},
        TDragCase{"the last move counts", {0, 0}, {{2, 4}, {0, 2}}, "dbo"},
        TDragCase{"back to its first cell: that cell", {0, 1}, {{0, 3}, {0, 1}}, "b"},
        TDragCase{"a plain click selects nothing", {1, 3}, {}, ""},
        TDragCase{"a move within the first cell selects nothing", {1, 3}, {{1, 3}}, ""}));

TEST(Selection, ABlankDragIsASelectionWithoutText) {
  TTermSelection selection;
  selection.Press({1, 25});
  selection.DragTo({1, 30});
  EXPECT_TRUE(selection.Release());
  EXPECT_FALSE(selection.Empty());
  EXPECT_EQ(TextOf(selection, kLogin), "");
}

TEST(Selection, APressDropsWhatWasSelectedAndSaysSo) {
  TTermSelection selection;
  EXPECT_FALSE(selection.Press({0, 0}));
  EXPECT_TRUE(selection.DragTo({0, 4}));
  EXPECT_FALSE(selection.DragTo({0, 4})) << "the same cell again: nothing changed";
  EXPECT_TRUE(selection.Release());
  EXPECT_FALSE(selection.DragTo({0, 8})) << "no drag after the release";
  EXPECT_FALSE(selection.Release());
  EXPECT_EQ(TextOf(selection, kLogin), "dbox2");
  EXPECT_TRUE(selection.Press({2, 0}));
  EXPECT_TRUE(selection.Empty());
  EXPECT_EQ(TextOf(selection, kLogin), "");
}

// ---- lines the box wrote longer than a row

// A command of 96 characters wrapped at column 40 twice (a blank on the
// first row's last column), then a short line; the rows after it were
// ended by the box. Lines 1-3 are one line, line 0 and 4 lines of their own.
const std::u32string kLong1 = U"echo 1234567890 abcdefghij 1234567890 ";    // ends in a blank
const std::u32string kLong2 = U"klmnopqrstuvwxyz 1234567890 ABCDEFGHIJ X";  // full
const TTextLines kWrapped({U"$ ls", U"$ " + kLong1, kLong2, U"YZ end  ", U"next   "}, 0, {2, 3});

struct TWrapCase {
  const char* name;
  TTermSelectionPos from;
  TTermSelectionPos to;
  std::u32string text;
};

void PrintTo(const TWrapCase& c, std::ostream* os) { *os << c.name; }

class WrapTest : public ::testing::TestWithParam<TWrapCase> {};

TEST_P(WrapTest, AWrappedLineIsCopiedAsOneLine) {
  const TWrapCase& c = GetParam();
  TTermSelection selection;
  selection.Press(c.from);
  selection.DragTo(c.to);
  selection.Release();
  EXPECT_EQ(ToUtf8(selection.Text(kWrapped)), ToUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Selection, WrapTest,
    ::testing::Values(
        TWrapCase{"whole wrapped line", {1, 0}, {3, 5}, U"$ " + kLong1 + kLong2 + U"YZ end"},
        TWrapCase{"its blank at the wrap is kept",
                  {1, 30},
                  {2, 3},
                  kLong1.substr(28) + kLong2.substr(0, 4)},
        TWrapCase{
            "to the end of the next line: its blanks cut", {2, 38}, {3, kColumns - 1}, U" XYZ end"},
        TWrapCase{"the line before and after are lines",
                  {0, 0},
                  {4, kColumns - 1},
                  U"$ ls\n$ " + kLong1 + kLong2 + U"YZ end\nnext"},
        TWrapCase{"ending on the wrapped row's last cell",
                  {1, 2},
                  {1, kColumns - 1},
                  U"echo 1234567890 abcdefghij 1234567890"},
        TWrapCase{"from the middle of a continuation", {3, 0}, {4, 3}, U"YZ end\nnext"}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// A selection that starts on a line dropped from the scrollback since, its
// wrapped rest still there: the rest, without a break before it.
TEST(Selection, AWrappedLineWhoseStartWasDroppedKeepsItsRest) {
  TTextLines lines({U"first row wraps", U"and goes on", U"next"}, 7, {8});
  TTermSelection selection;
  selection.Press({7, 0});
  selection.DragTo({9, 3});
  selection.Release();
  lines.DropOldest();
  EXPECT_EQ(TextOf(selection, lines), "and goes on\nnext");
}

// ---- words and lines

struct TWordCase {
  int col;
  const char* word;  // "": nothing selected
};

void PrintTo(const TWordCase& c, std::ostream* os) { *os << "column " << c.col; }

const TTextLines kPrompt({U"  root@dbox2:~# cat /proc/mtd (flash)  ",
                          U"a(b)c[d]e{f}g<h>i'j\"k`l,m;n|o p"});

class WordTest : public ::testing::TestWithParam<TWordCase> {};

TEST_P(WordTest, ADoubleClickSelectsTheRunOfWordCharacters) {
  const TWordCase& c = GetParam();
  const std::int64_t line = c.col >= 100 ? 1 : 0;
  const TTermSelectionPos at{line, c.col % 100};
  TTermSelection selection;
  selection.Press(at);
  selection.Release();
  EXPECT_EQ(selection.SelectWord(at, kPrompt), *c.word != 0);
  EXPECT_EQ(TextOf(selection, kPrompt), c.word);
  EXPECT_FALSE(selection.Dragging());
}

// Columns from 100 on are those of the second line, every delimiter in turn.
INSTANTIATE_TEST_SUITE_P(
    Selection, WordTest,
    ::testing::Values(TWordCase{2, "root@dbox2:~#"}, TWordCase{14, "root@dbox2:~#"},
                      TWordCase{17, "cat"}, TWordCase{22, "/proc/mtd"}, TWordCase{31, "flash"},
                      TWordCase{30, ""}, TWordCase{36, ""}, TWordCase{0, ""}, TWordCase{39, ""},
                      TWordCase{100, "a"}, TWordCase{101, ""}, TWordCase{102, "b"},
                      TWordCase{103, ""}, TWordCase{105, ""}, TWordCase{107, ""},
                      TWordCase{109, ""}, TWordCase{111, ""}, TWordCase{113, ""},
                      TWordCase{115, ""}, TWordCase{117, ""}, TWordCase{119, ""},
                      TWordCase{121, ""}, TWordCase{123, ""}, TWordCase{125, ""},
                      TWordCase{127, ""}, TWordCase{128, "o"}, TWordCase{130, "p"}));

TEST(Selection, ADoubleClickOnABlankKeepsWhatWasSelected) {
  TTermSelection selection;
  ASSERT_TRUE(selection.SelectWord({0, 17}, kPrompt));
  EXPECT_FALSE(selection.SelectWord({0, 15}, kPrompt));
  EXPECT_EQ(TextOf(selection, kPrompt), "cat");
}

TEST(Selection, ATripleClickSelectsTheWholeLine) {
  TTermSelection selection;
  selection.SelectLine(0, kColumns);
  EXPECT_EQ(TextOf(selection, kPrompt), "  root@dbox2:~# cat /proc/mtd (flash)");
  selection.SelectLine(1, kColumns);
  EXPECT_EQ(TextOf(selection, kPrompt), "a(b)c[d]e{f}g<h>i'j\"k`l,m;n|o p");
}

// ---- what shows selected, and lines that go

TEST(Selection, MarksTheCoveredCellsInReverseVideoAndNoOthers) {
  TTermSelection selection;
  selection.Press({3, 30});
  selection.DragTo({1, 5});
  selection.Release();
  struct Row {
    std::int64_t line;
    int from, to;  // reversed columns; from > to: none
  };
  const Row rows[] = {{0, 1, 0}, {1, 5, kColumns - 1}, {2, 0, kColumns - 1}, {3, 0, 30}, {4, 1, 0}};
  for (const Row& row : rows) {
    std::vector<TTermCell> cells(kColumns);
    cells[7].attrs = kTermReverse;  // already reversed by the box: selecting swaps it back
    selection.Mark(row.line, cells);
    for (int col = 0; col < kColumns; ++col) {
      const bool marked = col >= row.from && col <= row.to;
      const bool reversed = (cells[static_cast<std::size_t>(col)].attrs & kTermReverse) != 0;
      EXPECT_EQ(reversed, marked != (col == 7)) << "line " << row.line << " column " << col;
    }
  }
}

TEST(Selection, NothingShowsSelectedWithoutASelection) {
  TTermSelection selection;
  selection.Press({0, 2});
  std::vector<TTermCell> cells(kColumns);
  selection.Mark(0, cells);
  for (const TTermCell& cell : cells) EXPECT_EQ(cell.attrs, 0);
}

TEST(Selection, LinesDroppedFromTheScrollbackLeaveTheText) {
  TTextLines lines({U"first", U"second", U"third"}, 100);
  TTermSelection selection;
  selection.Press({100, 1});
  selection.DragTo({102, 2});
  selection.Release();
  EXPECT_EQ(TextOf(selection, lines), "irst\nsecond\nthi");
  lines.DropOldest();
  EXPECT_EQ(TextOf(selection, lines), "second\nthi");
  lines.DropOldest();
  EXPECT_EQ(TextOf(selection, lines), "thi");
}

}  // namespace
}  // namespace vorlix
