// The console view painted at whole and fractional scales (QT_SCALE_FACTOR
// 1, 1.25, 1.5 and 2, one run each): what the view repaints bit by bit as
// output arrives and the caret moves must equal a full repaint of the same
// state, so the caret leaves no stray lines behind where cell edges fall
// between device pixels; and the line-drawing characters join across cells
// without gaps. No timer decides what is compared: received bytes are
// displayed through FlushDisplay, and a render is taken once the view has
// painted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cmath>
#include <functional>
#include <string>

#include "terminal/TComTerminal.h"
#include "tests/terminal/TermTestWait.h"

namespace vorlix {
namespace {

using test::WaitFor;

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count_;
    return false;
  }

 private:
  int count_ = 0;
};

// Displays what the view received and waits until it has painted the
// damage (however late the event loop gets to it).
bool PaintReceived(TComTerminal& term, const PaintCounter& paints) {
  const int before = paints.Count();
  term.FlushDisplay();
  return WaitFor([&] { return paints.Count() > before; });
}

double ScaleFactor() { return qgetenv("QT_SCALE_FACTOR").toDouble(); }

// What the window shows: the backing store's pixels (device pixels).
QImage Shown(TComTerminal& term) {
  return term.screen()
      ->grabWindow(term.window()->winId())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  return count;
}

TEST(ScaledPaint, BitByBitRepaintsEqualAFullRepaint) {
  TComTerminal term;
  const PaintCounter paints(term.viewport());
  term.resize(560, 296);
  term.show();
  term.activateWindow();
  term.setFocus();
  ASSERT_TRUE(WaitFor([&] { return term.hasFocus() && paints.Count() > 0; }));
  ASSERT_EQ(term.devicePixelRatioF(), ScaleFactor());
  const std::string steps[] = {
      "dbox2> ",               // caret moves along the row
      "b",                     //
      "\b",                    // and back
      "\r\n\r\nnext rows",     // down two rows
      "\x1b[1;1H",             // to the top
      "\x1b[4;20Hx\x1b[7;3H",  // jumps
      "\x1b[?25l",             // hidden
      "\x1b[?25h\x1b[21;80H",  // shown again in the last cell
  };
  for (const bool focused : {true, false}) {  // block caret, then outline
    if (!focused) {
      const int before = paints.Count();
      term.clearFocus();  // (a focus change repaints all)
      ASSERT_TRUE(WaitFor([&] { return paints.Count() > before; }));
    }
    for (const auto& step : steps) {
      term.ReceiveChunk(step);
      ASSERT_TRUE(PaintReceived(term, paints));
      const QImage bitByBit = Shown(term);
      term.viewport()->repaint();
      const QImage full = Shown(term);
      EXPECT_EQ(DifferentPixels(bitByBit, full), 0)
          << "after " << testing::PrintToString(step) << (focused ? " (focused)" : "");
    }
  }
}

// Ink: anything but the white background.
bool Inked(const QImage& image, int x, int y) {
  return (image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
}

TEST(ScaledPaint, LineDrawingJoinsWithoutGaps) {
  TComTerminal term;
  const PaintCounter paints(term.viewport());
  term.resize(560, 296);
  term.show();
  ASSERT_TRUE(WaitFor([&] { return paints.Count() > 0; }));
  // A box of 10 x 8 cells with a cross inside, drawn in the DEC set.
  std::string box = "\x1b[?25l\x1b(0\x1b[2;1Hlqqqqwqqqk";
  for (int row = 3; row <= 8; ++row)
    box += "\x1b[" + std::to_string(row) + ";1H" + (row == 5 ? "tqqqqnqqqu" : "x    x   x");
  box += "\x1b[9;1Hmqqqqvqqqj\x1b(B";
  term.ReceiveChunk(box);
  ASSERT_TRUE(PaintReceived(term, paints));
  const QImage shown = Shown(term);
  const double scale = ScaleFactor();
  const QSize cell = term.CellSize();
  // Device pixel span of cell column `col` (or row) in x (or y).
  auto span = [&](int index, int size) {
    return std::pair{static_cast<int>(std::floor(index * size * scale)),
                     static_cast<int>(std::ceil((index + 1) * size * scale)) - 1};
  };
  // Vertical lines in columns 0, 5 and 9, from the middle of row 1 to that of row 8.
  for (const int col : {0, 5, 9}) {
    const auto [left, right] = span(col, cell.width());
    const int top = static_cast<int>((1.5 * cell.height()) * scale);
    const int bottom = static_cast<int>((8.5 * cell.height()) * scale) - 1;
    for (int y = top; y <= bottom; ++y) {
      bool ink = false;
      for (int x = left; x <= right && !ink; ++x) ink = Inked(shown, x, y);
      ASSERT_TRUE(ink) << "gap in column " << col << " at device row " << y;
    }
  }
  // Horizontal lines in rows 1, 4 and 8, from the middle of column 0 to that of column 9.
  for (const int row : {1, 4, 8}) {
    const auto [top, bottom] = span(row, cell.height());
    const int left = static_cast<int>((0.5 * cell.width()) * scale);
    const int right = static_cast<int>((9.5 * cell.width()) * scale) - 1;
    for (int x = left; x <= right; ++x) {
      bool ink = false;
      for (int y = top; y <= bottom && !ink; ++y) ink = Inked(shown, x, y);
      ASSERT_TRUE(ink) << "gap in row " << row << " at device column " << x;
    }
  }
  // Inside the box's quarters nothing is drawn.
  const auto [innerTop, innerBottom] = span(2, cell.height());
  const auto [innerLeft, innerRight] = span(2, cell.width());
  for (int y = innerTop; y <= innerBottom; ++y)
    for (int x = innerLeft; x <= innerRight; ++x) EXPECT_FALSE(Inked(shown, x, y));
}

}  // namespace
}  // namespace vorlix

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "1.5");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
