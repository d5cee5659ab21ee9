// The window opens at its design position where it fits, otherwise just
// far enough moved to be on the screen.
#include <gtest/gtest.h>

#include "ui/WindowPlacement.h"

namespace vorlix {
namespace {

TEST(WindowPlacement, DesignPositionWhereItFitsOtherwiseMovedJustEnough) {
  struct Row {
    const char* what;
    QRect available;
    QPoint expected;
  };
  const QPoint design(349, 201);
  const QSize window(593, 477);
  const Row rows[] = {
      {"a usual screen", {0, 0, 1920, 1080}, {349, 201}},
      {"exactly fits", {0, 0, 942, 678}, {349, 201}},
      {"1024 x 768: fits", {0, 0, 1024, 768}, {349, 201}},
      {"800 x 600: moved left and up just enough", {0, 0, 800, 600}, {207, 123}},
      {"a panel at the top", {0, 30, 1024, 738}, {349, 201}},
      {"a panel at the bottom takes room", {0, 0, 942, 640}, {349, 163}},
      {"scale factor 2 on 1024 x 768: larger than the screen", {0, 0, 512, 384}, {0, 0}},
      {"a second screen to the right", {1920, 0, 1280, 1024}, {1920, 201}},
      {"only too narrow", {0, 0, 500, 1080}, {0, 201}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FitOnScreen(design, window, row.available), row.expected) << row.what;
  }
}

}  // namespace
}  // namespace vorlix
