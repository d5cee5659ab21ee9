// Received bytes on their way into the model (TTermIntake): a chunk within
// the budget is interpreted at once; beyond it one budget's worth a pass,
// in order, behind what still waits; what is interpreted is not kept; and
// beyond the backlog's bound the view skips to the newest output behind a
// note, however long a flood lasts. The clock is the test's: each reading
// is a given number of milliseconds after the one before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "TermTestText.h"
#include "terminal/TTermIntake.h"

namespace vorlix {
namespace {

using test::ToUtf8;

class IntakeTest : public ::testing::Test {
 protected:
  // The row the cursor is on.
  std::string CursorRow() const { return ToUtf8(model_.RowText(model_.Cursor().row)); }

  TTermModel model_;
  std::int64_t now_ = 0;
  std::int64_t step_ = 0;  // every reading of the clock is this much after the one before
  TTermIntake intake_{model_, [this] { return now_ += step_; }};
};

TEST_F(IntakeTest, AChunkWithinTheBudgetIsInterpretedAtOnce) {
  step_ = 1;  // 10 slices fit the budget
  const std::string chunk = std::string(10 * TTermIntake::kSliceBytes - 3, 'x') + "\rok";
  EXPECT_FALSE(intake_.Take(chunk));
  EXPECT_FALSE(intake_.Pending());
  EXPECT_EQ(CursorRow().substr(0, 2), "ok");
}

TEST_F(IntakeTest, BeyondTheBudgetOneBudgetsWorthAPassInOrder) {
  step_ = TTermIntake::kBudgetMs;  // the budget is spent after each slice
  const std::size_t slice = TTermIntake::kSliceBytes;
  EXPECT_TRUE(intake_.Take(std::string(3 * slice, 'a')));
  EXPECT_EQ(intake_.Waiting(), 2 * slice);
  EXPECT_TRUE(intake_.Take("\rlater"));  // behind what waits, nothing interpreted now
  EXPECT_EQ(intake_.Waiting(), 2 * slice + 6);
  EXPECT_TRUE(intake_.Continue());
  EXPECT_EQ(intake_.Waiting(), slice + 6);
  EXPECT_TRUE(intake_.Continue());
  EXPECT_EQ(intake_.Waiting(), 6u);
  EXPECT_FALSE(intake_.Continue()) << "a last piece within one slice";
  EXPECT_FALSE(intake_.Pending());
  EXPECT_EQ(intake_.Held(), 0u);
  EXPECT_EQ(CursorRow(), "later" + std::string(3 * TTermIntake::kSliceBytes % 80 - 5, 'a'));
}

TEST_F(IntakeTest, ABacklogWithinTheBoundKeepsWhatWaitsAndLittleOfWhatIsDone) {
  step_ = TTermIntake::kBudgetMs;
  const std::size_t flood = TTermIntake::kBacklogBytes + TTermIntake::kSliceBytes;
  ASSERT_TRUE(intake_.Take(std::string(flood, 'z')));
  std::size_t passes = 0;
  while (intake_.Continue()) {
    ++passes;
    ASSERT_LE(intake_.Held() - intake_.Waiting(), TTermIntake::kCompactBytes);
  }
  EXPECT_EQ(passes + 2, flood / TTermIntake::kSliceBytes) << "one slice a pass";
  EXPECT_EQ(intake_.Held(), 0u);
  EXPECT_EQ(intake_.Skipped(), 0u);
}

TEST_F(IntakeTest, FlushInterpretsEverythingThatWaits) {
  step_ = TTermIntake::kBudgetMs;
  ASSERT_TRUE(intake_.Take(std::string(5 * TTermIntake::kSliceBytes, 'q') + "\rend"));
  intake_.Flush();
  EXPECT_FALSE(intake_.Pending());
  EXPECT_EQ(intake_.Held(), 0u);
  EXPECT_EQ(CursorRow().substr(0, 3), "end");
}

// ---- the bound ----------------------------------------------------------

constexpr std::size_t kSlice = TTermIntake::kSliceBytes;
constexpr std::size_t kBound = TTermIntake::kBacklogBytes;
constexpr std::size_t kResume = TTermIntake::kResumeBytes;

TEST(IntakeNote, SaysHowManyBytesWereSkippedInGermanDigitGroups) {
  const std::string plain = "\r\n\x0f\x1b(B\x1b[0m[";
  const std::string rest =
      " Bytes \xFC"
      "bersprungen: die Anzeige kam nicht nach]\r\n";
  EXPECT_EQ(TTermIntake::SkipNote(7), plain + "7" + rest);
  EXPECT_EQ(TTermIntake::SkipNote(999), plain + "999" + rest);
  EXPECT_EQ(TTermIntake::SkipNote(1000), plain + "1.000" + rest);
  EXPECT_EQ(TTermIntake::SkipNote(1234567), plain + "1.234.567" + rest);
}

// Chunks taken one after another, each followed by `passes` event passes
// of one slice each: what waits and what was skipped afterwards.
struct TBoundCase {
  const char* name;
  std::vector<std::string> chunks;
  int passes;
  std::uint64_t skipped;
  std::size_t waiting;  // counting the note's bytes
};

void PrintTo(const TBoundCase& c, std::ostream* os) { *os << c.name; }

std::string Filler(std::size_t size) { return std::string(size, 'x'); }

// A chunk of `size` bytes whose only line end is `at` bytes before its end.
std::string LineEndBeforeTheEnd(std::size_t size, std::size_t at) {
  std::string chunk = Filler(size);
  chunk[size - at] = '\n';
  return chunk;
}

std::size_t NoteSize(std::uint64_t skipped) { return TTermIntake::SkipNote(skipped).size(); }

const TBoundCase kBoundCases[] = {
    {"AtTheBoundNothingIsSkipped", {Filler(kSlice + kBound)}, 0, 0, kBound},
    {"OneByteBeyondSkipsToTheNewest",
     {Filler(kSlice + kBound + 1)},
     0,
     kBound + 1 - kResume,
     NoteSize(kBound + 1 - kResume) + kResume},
    {"TheNewestResumeAtTheirFirstLineStart",
     {LineEndBeforeTheEnd(kSlice + kBound + 1, kResume - 100)},
     0,
     kBound + 1 - kResume + 101,
     NoteSize(kBound + 1 - kResume + 101) + kResume - 101},
    {"ALineEndAsTheLastByteIsNoLineStart",
     {LineEndBeforeTheEnd(kSlice + kBound + 1, 1)},
     0,
     kBound + 1 - kResume,
     NoteSize(kBound + 1 - kResume) + kResume},
    {"ChunksQueuedBehindABacklogUpToTheBound",
     {Filler(65536), Filler(65536), Filler(65536), Filler(65536)},
     0,
     0,
     4 * 65536 - kSlice},
    {"TheChunkThatPassesTheBoundSkips",
     {Filler(65536), Filler(65536), Filler(65536), Filler(65536), Filler(kSlice + 1)},
     0,
     kBound + 1 - kResume,
     NoteSize(kBound + 1 - kResume) + kResume},
    {"WhatWasShownMeanwhileIsNotCountedAsSkipped",  // 1 + 4 x 2 slices shown before
     {Filler(65536), Filler(65536), Filler(65536), Filler(65536), Filler(9 * kSlice + 1)},
     2,
     kBound + 1 - kResume,
     NoteSize(kBound + 1 - kResume) + kResume - 2 * kSlice},
};

class IntakeBound : public IntakeTest, public testing::WithParamInterface<TBoundCase> {};

TEST_P(IntakeBound, SkipsOnlyBeyondTheBoundAndKeepsTheNewest) {
  const TBoundCase& c = GetParam();
  step_ = TTermIntake::kBudgetMs;  // one slice a pass
  for (const std::string& chunk : c.chunks) {
    EXPECT_TRUE(intake_.Take(chunk));
    for (int pass = 0; pass < c.passes; ++pass) intake_.Continue();
  }
  EXPECT_EQ(intake_.Skipped(), c.skipped);
  EXPECT_EQ(intake_.Waiting(), c.waiting);
  EXPECT_LE(intake_.Waiting(), kBound);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntakeBound, testing::ValuesIn(kBoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The model's lines, scrollback and screen, oldest first, as UTF-8.
std::vector<std::string> AllRows(const TTermModel& model) {
  std::vector<std::string> rows;
  for (int row = -model.ScrollbackSize(); row < model.Rows(); ++row)
    rows.push_back(ToUtf8(model.RowText(row)));
  return rows;
}

std::string NumberedLine(int n) {
  char line[32];
  std::snprintf(line, sizeof line, "line %07d\r\n", n);
  return line;
}

// The note's line as the view shows it.
std::string NoteLine(std::uint64_t skipped) {
  std::string digits = std::to_string(skipped);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ".");
  return "[" + digits + " Bytes übersprungen: die Anzeige kam nicht nach]";
}

TEST_F(IntakeTest, AfterASkipTheViewShowsTheNoteAndThenTheNewestLines) {
  step_ = TTermIntake::kBudgetMs;
  std::string flood;
  for (int n = 0; flood.size() < 2 * kBound; ++n) flood += NumberedLine(n);
  const std::size_t lineSize = NumberedLine(0).size();
  const int lines = static_cast<int>(flood.size() / lineSize);
  ASSERT_TRUE(intake_.Take(flood));
  intake_.Flush();
  // Kept: the newest kResume bytes from their first line start, whole lines.
  const int firstKept = lines - static_cast<int>(kResume / lineSize);
  const std::uint64_t skipped = flood.size() - kSlice - (lines - firstKept) * lineSize;
  EXPECT_EQ(intake_.Skipped(), skipped);
  const std::vector<std::string> rows = AllRows(model_);
  const auto note = std::find(rows.begin(), rows.end(), NoteLine(skipped));
  ASSERT_NE(note, rows.end()) << NoteLine(skipped);
  // Before it, what the first slice showed, up to where the slice ended.
  ASSERT_GE(note - rows.begin(), 2);
  const std::size_t shownLines = kSlice / lineSize;
  EXPECT_EQ(*(note - 1), flood.substr(shownLines * lineSize, kSlice % lineSize));
  EXPECT_EQ(*(note - 2), flood.substr((shownLines - 1) * lineSize, lineSize - 2));
  // After it, every kept line in order, and the empty line the last one ends on.
  ASSERT_EQ(rows.end() - note - 1, lines - firstKept + 1);
  for (int n = firstKept; n < lines; ++n) {
    EXPECT_EQ(*(note + 1 + (n - firstKept)), NumberedLine(n).substr(0, lineSize - 2)) << n;
  }
  EXPECT_EQ(rows.back(), "");
}

// Whatever state the dropped bytes left the emulation in, the note shows
// as plain text on a line of its own.
struct TStateCase {
  const char* name;
  std::string prefix;  // interpreted before the skip: the first slice ends with it
};

void PrintTo(const TStateCase& c, std::ostream* os) { *os << c.name; }

const TStateCase kStateCases[] = {
    {"AControlSequenceLeftOpen", "\x1b[1;"},
    {"AnOscStringLeftOpen", "\x1b]0;title "},
    {"TheGraphicsSet", "\x1b(0"},
    {"ShiftedToTheGraphicsSet", "\x1b)0\x0e"},
    {"BoldReverseUnderlinedColours", "\x1b[1;4;7;31;42m"},
};

class IntakeNoteShows : public IntakeTest, public testing::WithParamInterface<TStateCase> {};

TEST_P(IntakeNoteShows, AsPlainTextOnALineOfItsOwn) {
  step_ = TTermIntake::kBudgetMs;
  const std::string& prefix = GetParam().prefix;
  ASSERT_TRUE(intake_.Take(Filler(kSlice - prefix.size()) + prefix + Filler(kBound + 1)));
  intake_.Flush();
  ASSERT_EQ(intake_.Skipped(), kBound + 1 - kResume);
  const std::string note = "[245.761 Bytes übersprungen: die Anzeige kam nicht nach]";
  // The note's row: the kept filler fills 16384 / 80 rows and a part below it.
  int noteRow = model_.Cursor().row - static_cast<int>((kResume + 79) / 80) - 1;
  while (noteRow < model_.Rows() - 1 && ToUtf8(model_.RowText(noteRow)) != note) ++noteRow;
  ASSERT_EQ(ToUtf8(model_.RowText(noteRow)), note);
  TTermCell cells[80];
  model_.CopyRow(noteRow, cells);
  for (int col = 0; col < static_cast<int>(note.size()) - 1; ++col) {
    EXPECT_EQ(cells[col].attrs, 0u) << col;
    EXPECT_EQ(cells[col].fg, TTermCell::kDefaultForeground) << col;
    EXPECT_EQ(cells[col].bg, TTermCell::kDefaultBackground) << col;
  }
  EXPECT_EQ(ToUtf8(model_.RowText(noteRow + 1)), std::string(80, 'x')) << "the newest, after it";
}

INSTANTIATE_TEST_SUITE_P(States, IntakeNoteShows, testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A flood of any length, faster than the model interprets it (one slice a
// pass, a chunk of 64 KiB each): what waits never passes the bound, what
// is held never passes it by more than the interpreted bytes not yet
// dropped, and the last bytes of the flood are the last shown.
TEST_F(IntakeTest, AFloodOfAnyLengthStaysWithinTheBound) {
  step_ = TTermIntake::kBudgetMs;
  std::string chunk;
  while (chunk.size() < 65536) chunk += "flooding\r\n";
  chunk.resize(65536);
  constexpr int kChunks = 1000;  // 64 MiB
  for (int n = 0; n < kChunks; ++n) {
    intake_.Take(chunk);
    ASSERT_LE(intake_.Waiting(), kBound) << n;
    ASSERT_LE(intake_.Held(), kBound + TTermIntake::kCompactBytes) << n;
    intake_.Continue();
  }
  EXPECT_GT(intake_.Skipped(), (kChunks - 10) * std::uint64_t{65536});
  intake_.Take("\x1b[0m\x1b[2J\x1b[Hthe end");
  intake_.Flush();
  EXPECT_EQ(CursorRow(), "the end");
  EXPECT_EQ(intake_.Held(), 0u);
}

}  // namespace
}  // namespace vorlix
