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

// The frame counts: a title bar of 20 and borders of 1 make the window
// 595 x 498 on the screen.
TEST(WindowPlacement, TheWholeFrameFitsNotOnlyTheClientArea) {
  struct Row {
    const char* what;
    QMargins frame;
    QRect available;
    QPoint expected;  // the frame's top-left corner
  };
  const QPoint design(349, 201);
  const QSize client(593, 477);
  const QMargins usual(1, 20, 1, 1);
  const Row rows[] = {
      {"no frame (yet): as the client area", {}, {0, 0, 1024, 600}, {349, 123}},
      {"1024 x 600: the frame's bottom on the screen's last row",
       usual,
       {0, 0, 1024, 600},
       {349, 102}},
      {"1024 x 768: the design position, frame and all", usual, {0, 0, 1024, 768}, {349, 201}},
      {"exactly fits with the frame", usual, {0, 0, 944, 699}, {349, 201}},
      {"one row short", usual, {0, 0, 944, 698}, {349, 200}},
      {"a panel at the top of 1024 x 600", usual, {0, 32, 1024, 568}, {349, 102}},
      {"narrower than the frame", usual, {0, 0, 594, 800}, {0, 201}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FitFrameOnScreen(design, client, row.frame, row.available), row.expected) << row.what;
  }
}

}  // namespace
}  // namespace vorlix
