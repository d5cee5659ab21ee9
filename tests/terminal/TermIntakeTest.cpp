// Received bytes on their way into the model (TTermIntake): a chunk within
// the budget is interpreted at once; beyond it one budget's worth a pass,
// in order, behind what still waits; a long flood is not kept whole. The
// clock is the test's: each reading is a given number of milliseconds
// after the one before.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

TEST_F(IntakeTest, AFloodKeepsWhatWaitsAndLittleOfWhatIsDone) {
  step_ = TTermIntake::kBudgetMs;
  const std::size_t flood = 1 << 20;
  ASSERT_TRUE(intake_.Take(std::string(flood, 'z')));
  std::size_t passes = 0;
  while (intake_.Continue()) {
    ++passes;
    ASSERT_LE(intake_.Held() - intake_.Waiting(), TTermIntake::kCompactBytes);
  }
  EXPECT_EQ(passes + 2, flood / TTermIntake::kSliceBytes) << "one slice a pass";
  EXPECT_EQ(intake_.Held(), 0u);
}

TEST_F(IntakeTest, FlushInterpretsEverythingThatWaits) {
  step_ = TTermIntake::kBudgetMs;
  ASSERT_TRUE(intake_.Take(std::string(5 * TTermIntake::kSliceBytes, 'q') + "\rend"));
  intake_.Flush();
  EXPECT_FALSE(intake_.Pending());
  EXPECT_EQ(intake_.Held(), 0u);
  EXPECT_EQ(CursorRow().substr(0, 3), "end");
}

}  // namespace
}  // namespace vorlix
