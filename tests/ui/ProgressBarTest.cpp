// The progress bar counts in 64 bits; Qt's bar shows int, scaled when needed.
#include <gtest/gtest.h>

#include <limits>

#include "ui/TProgressBar.h"

namespace vorlix {
namespace {

struct BarRow {
  std::int64_t max;
  std::int64_t position;
  double shownFraction;  // value / maximum of the Qt bar
};

TEST(ProgressBar, ShowsTrueProgressForEverySize) {
  constexpr std::int64_t kBig = 5'000'000'000;  // beyond int
  const BarRow rows[] = {
      {100, 0, 0.0},
      {100, 50, 0.5},
      {100, 100, 1.0},
      {100, 250, 1.0},
      {0, 0, 0.0},
      {kBig, 0, 0.0},
      {kBig, kBig / 2, 0.5},
      {kBig, kBig, 1.0},
      {std::numeric_limits<int>::max() + std::int64_t{1}, 1, 0.0},
  };
  for (const auto& row : rows) {
    TProgressBar bar;
    bar.SetPosition(0);
    bar.SetStep(1);
    bar.SetMax(row.max);
    bar.SetPosition(row.position);
    EXPECT_EQ(bar.Max(), row.max);
    EXPECT_EQ(bar.Position(), std::min(row.position, row.max));
    EXPECT_GT(bar.maximum(), 0) << "never Qt's busy indicator";
    EXPECT_NEAR(static_cast<double>(bar.value()) / bar.maximum(), row.shownFraction, 1e-6)
        << row.max << " " << row.position;
  }
}

TEST(ProgressBar, StepItAdvancesByTheStepUpToTheMaximum) {
  TProgressBar bar;
  EXPECT_EQ(bar.Max(), 100);  // the component's defaults
  EXPECT_EQ(bar.Step(), 10);
  bar.SetMax(25);
  for (int i = 0; i < 3; ++i) bar.StepIt();
  EXPECT_EQ(bar.Position(), 25);
  EXPECT_EQ(bar.value(), bar.maximum());
}

}  // namespace
}  // namespace vorlix
