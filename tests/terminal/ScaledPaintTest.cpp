// The console view painted at a fractional scale (QT_SCALE_FACTOR 1.5, and
// 2 in a second run): what the view repaints bit by bit as output arrives
// and the caret moves must equal a full repaint of the same state, so the
// caret leaves no stray lines behind where cell edges fall between device
// pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <string>

#include "terminal/TComTerminal.h"

namespace vorlix {
namespace {

void Settle() {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 4 * TComTerminal::kRepaintIntervalMs) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
}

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
  ASSERT_NE(qgetenv("QT_SCALE_FACTOR"), "");
  TComTerminal term;
  term.resize(560, 296);
  term.show();
  term.activateWindow();
  term.setFocus();
  Settle();
  ASSERT_GT(term.devicePixelRatioF(), 1.0);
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
    if (!focused) term.clearFocus();          // (a focus change repaints all)
    Settle();
    for (const auto& step : steps) {
      term.ReceiveChunk(step);
      Settle();
      const QImage bitByBit = Shown(term);
      term.viewport()->repaint();
      Settle();
      const QImage full = Shown(term);
      EXPECT_EQ(DifferentPixels(bitByBit, full), 0)
          << "after " << testing::PrintToString(step) << (focused ? " (focused)" : "");
    }
  }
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
