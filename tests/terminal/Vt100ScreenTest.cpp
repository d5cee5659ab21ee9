// The console view against a VT100: sequences go through the real view
// (shown offscreen inside a window, at an offset as in the program) and the
// result is checked by cells and by the pixels the window shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "TermTestText.h"
#include "TermTestWait.h"
#include "terminal/TComTerminal.h"
#include "terminal/TTermPalette.h"

namespace vorlix {
namespace {

using test::ToUtf8;

using test::WaitFor;

class Vt100Screen : public testing::Test {
 protected:
  static constexpr QPoint kOffset{17, 81};  // where the program's window has the view

  void SetUp() override {
    window_.resize(700, 450);
    term_ = new TComTerminal(&window_);
    term_->setGeometry(QRect(kOffset, QSize(560, 296)));
    window_.show();
    ASSERT_TRUE(WaitFor([&] { return window_.windowHandle()->isExposed(); }));
  }

  // Received and displayed at once (no timer involved).
  void Receive(const std::string& bytes) {
    term_->ReceiveChunk(bytes);
    term_->FlushDisplay();
  }

  // The view's text area as the window shows it, painted now.
  QImage Shown() {
    term_->viewport()->repaint();
    const QImage all = window_.screen()
                           ->grabWindow(window_.winId())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
    const QPoint at = term_->viewport()->mapTo(&window_, QPoint(0, 0));
    return all.copy(QRect(at, term_->viewport()->size()));
  }

  QRect Cell(int row, int col) const {
    const QSize cell = term_->CellSize();
    return {col * cell.width(), row * cell.height(), cell.width(), cell.height()};
  }

  std::string Row(int row) const { return ToUtf8(term_->Model().RowText(row)); }

  QWidget window_;
  TComTerminal* term_ = nullptr;
};

// Pixels of `rect` that differ from `background`.
int Ink(const QImage& image, const QRect& rect, QRgb background) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      count += (image.pixel(x, y) & 0xFFFFFFu) != (background & 0xFFFFFFu);
  return count;
}

int Ink(const QImage& image, const QRect& rect) { return Ink(image, rect, qRgb(255, 255, 255)); }

// ---- screens: sequences and the cells they leave ----------------------------

struct TScreenCase {
  const char* name;
  std::string input;
  std::vector<std::string> rows;  // the top rows, UTF-8; all others empty
  TTermPos cursor;
};

void PrintTo(const TScreenCase& c, std::ostream* os) { *os << c.name; }

const TScreenCase kScreenCases[] = {
    {"RestoreCursorKeepsTheGraphicsSet",
     "\x1b(0qqqqq\x1b"
     "7\x1b(Bab\x1b"
     "8qqqqq",
     {"──────────"},
     {0, 10}},
    {"RestoreCursorKeepsTheAsciiSet",
     "ab\x1b"
     "7\x1b(0\x1b"
     "8qq",
     {"abqq"},
     {0, 4}},
    {"RestoreCursorKeepsTheShiftedSet",
     "\x1b)0\x0eqq\x1b"
     "7\x0fqq\x1b"
     "8qq",
     {"────"},
     {0, 4}},
    {"RestoreCursorKeepsOriginMode",
     "\x1b[3;5r\x1b[?6h\x1b[2;2H\x1b"
     "7\x1b[?6l\x1b[1;1H\x1b"
     "8X\x1b[1;1HY",
     {"", "", "Y", " X"},
     {2, 1}},
    {"ZeroPaddedParametersPosition",
     "\x1b[0000000007;0000000001HX",
     {"", "", "", "", "", "", "X"},
     {6, 1}},
    {"OverlongParameterSaturates",
     "\x1b[2;00000000000000000000000000099999999999HZ",
     {"", std::string(79, ' ') + "Z"},
     {1, 79}},
    {"ColumnSwitchOnClearsAndHomes", "abc\r\ndef\x1b[?3hX", {"X"}, {0, 1}},
    {"ColumnSwitchOffClearsAndHomes", "abc\r\ndef\x1b[?3lX", {"X"}, {0, 1}},
    {"ColumnSwitchResetsTheScrollRegion",
     "\x1b[2;3r\x1b[?3hA\nB\nC\nD",
     {"A", " B", "  C", "   D"},
     {3, 4}},
    {"GraphicsSetUnderscoreIsBlank", "\x1b(0x_x\x1b(B_", {"│ │_"}, {0, 4}},
    {"GraphicsSetLines", "\x1b(0lqwqk\r\ntqnqu\r\nmqvqj", {"┌─┬─┐", "├─┼─┤", "└─┴─┘"}, {2, 5}},
    {"GraphicsSetScanLinesAndPictures", "\x1b(0opqrs`abcdehi", {"⎺⎻─⎼⎽◆▒␉␌␍␊␤␋"}, {0, 13}},
    {"DoubleWidthRowHoldsFortyColumns",
     "\x1b#6" + std::string(50, 'M'),
     {std::string(40, 'M'), std::string(10, 'M')},
     {1, 10}},
};

class Vt100ScreenCases : public Vt100Screen, public testing::WithParamInterface<TScreenCase> {};

TEST_P(Vt100ScreenCases, LeavesTheScreenAsAVt100Does) {
  const TScreenCase& c = GetParam();
  Receive(c.input);
  for (int row = 0; row < term_->Model().Rows(); ++row) {
    const std::string expected =
        row < static_cast<int>(c.rows.size()) ? c.rows[static_cast<std::size_t>(row)] : "";
    EXPECT_EQ(Row(row), expected) << "row " << row;
  }
  EXPECT_EQ(term_->Model().Cursor(), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(Sequences, Vt100ScreenCases, testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- underline --------------------------------------------------------------

struct TUnderlineCase {
  const char* name;
  std::string input;  // on row 0
  std::set<int> underlined;
};

void PrintTo(const TUnderlineCase& c, std::ostream* os) { *os << c.name; }

const TUnderlineCase kUnderlineCases[] = {
    {"Plain", "ab\x1b[4mcd\x1b[0mef", {2, 3}},
    {"Bold", "\x1b[1;4mbold\x1b[0m x", {0, 1, 2, 3}},
    {"Blanks", "x\x1b[4m   \x1b[0mx", {1, 2, 3}},
    {"FallbackFont", "\x1b[4m\x90\x1b[0m\x90", {0}},
    {"Coloured", "\x1b[4;44;33mab\x1b[0m", {0, 1}},
    {"Reverse", "x\x1b[4;7my\x1b[0mz", {1}},
    {"LineGlyph", "\x1b(0\x1b[4mq\x1b[0mx\x1b(B", {0}},
};

// A row of the cell below its middle drawn in one colour other than the
// background from edge to edge (a glyph's edges are shades).
bool HasUnderline(const QImage& image, const QRect& cell) {
  const QRgb background = image.pixel(cell.topLeft()) & 0xFFFFFFu;
  for (int y = cell.top() + cell.height() / 2 + 1; y <= cell.bottom(); ++y) {
    const QRgb ink = image.pixel(cell.left(), y) & 0xFFFFFFu;
    bool full = ink != background;
    for (int x = cell.left(); x <= cell.right() && full; ++x)
      full = (image.pixel(x, y) & 0xFFFFFFu) == ink;
    if (full) return true;
  }
  return false;
}

class Vt100Underline : public Vt100Screen, public testing::WithParamInterface<TUnderlineCase> {};

TEST_P(Vt100Underline, LiesInTheBottomRowsOfExactlyTheUnderlinedCells) {
  Receive(GetParam().input);
  Receive("\x1b[?25l");  // no caret in the way
  const QImage shown = Shown();
  for (int col = 0; col < 12; ++col) {
    EXPECT_EQ(HasUnderline(shown, Cell(0, col)), GetParam().underlined.count(col) == 1)
        << "column " << col;
  }
  // Nothing of it anywhere else: the rows below are untouched.
  EXPECT_EQ(Ink(shown, QRect(0, Cell(1, 0).top(), shown.width(), 10 * Cell(1, 0).height())), 0);
}

INSTANTIATE_TEST_SUITE_P(Sequences, Vt100Underline, testing::ValuesIn(kUnderlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- colour on colour -------------------------------------------------------

double Luminance(QRgb rgb) {
  auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Highest contrast of any pixel of the cell against its background (the
// glyph's fully covered pixels are the text colour itself).
double TextContrast(const QImage& image, const QRect& cell) {
  const QRgb background = image.pixel(cell.topLeft());
  double best = 1;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      best = std::max(best, Contrast(image.pixel(x, y), background));
  return best;
}

std::string SgrColour(int index, int normalBase, int brightBase) {
  return std::to_string(index < 8 ? normalBase + index : brightBase + index - 8);
}

TEST_F(Vt100Screen, EveryColourPairReadsOnScreenNormalAndBold) {
  constexpr int kPerRow = 39;  // every second cell, all visible
  std::string input = "\x1b[?25l";
  for (int index = 0; index < 512; ++index) {
    const int bold = index / 256;
    const int fg = index / 16 % 16;
    const int bg = index % 16;
    input += "\x1b[" + std::to_string(index / kPerRow + 1) + ";" +
             std::to_string(index % kPerRow * 2 + 1) + "H\x1b[0;" + (bold ? "1;" : "") +
             SgrColour(fg, 30, 90) + ";" + SgrColour(bg, 40, 100) + "mH";
  }
  Receive(input + "\x1b[0m");
  const QImage shown = Shown();
  for (int index = 0; index < 512; ++index) {
    const QRect cell = Cell(index / kPerRow, index % kPerRow * 2);
    const int bg = index % 16;
    const TTermRgb want = kTermPalette[static_cast<std::size_t>(bg)];
    ASSERT_EQ(shown.pixel(cell.topLeft()) & 0xFFFFFFu,
              static_cast<unsigned>(want.r << 16 | want.g << 8 | want.b))
        << "background " << bg;
    EXPECT_GE(TextContrast(shown, cell), 4.5)
        << (index / 256 ? "bold " : "") << "fg " << index / 16 % 16 << " on bg " << bg;
  }
}

TEST_F(Vt100Screen, BlackOnWhiteStaysExactlyBlackOnWhite) {
  Receive("\x1b[?25lH\x1b[30;107mH\x1b[0mH");
  const QImage shown = Shown();
  for (const int col : {0, 2}) {
    std::set<unsigned> colours;
    for (int y = Cell(0, col).top(); y <= Cell(0, col).bottom(); ++y)
      for (int x = Cell(0, col).left(); x <= Cell(0, col).right(); ++x)
        colours.insert(shown.pixel(x, y) & 0xFFFFFFu);
    EXPECT_TRUE(colours.count(0x000000u)) << col;
    EXPECT_TRUE(colours.count(0xFFFFFFu)) << col;
  }
}

// ---- blink -----------------------------------------------------------------

TEST_F(Vt100Screen, BlinkShowsSteadilyAndDistinctly) {
  Receive("\x1b[?25l\x1b[5mblink\x1b[0m\r\nblink");
  EXPECT_TRUE(term_->Model().Cell(0, 0).attrs & kTermBlink);
  EXPECT_FALSE(term_->Model().Cell(1, 0).attrs & kTermBlink);
  const QImage first = Shown();
  const QSize cell = term_->CellSize();
  const QRect blinking(0, 0, 5 * cell.width(), cell.height());
  const QImage blink = first.copy(blinking);
  const QImage plain = first.copy(blinking.translated(0, cell.height()));
  EXPECT_GT(Ink(blink, blink.rect()), 10);
  EXPECT_NE(blink, plain);
  QThread::msleep(600);  // longer than any blink phase
  QApplication::processEvents();
  EXPECT_EQ(Shown(), first);
}

// ---- double width and double height ------------------------------------------

// Columns (in cells) of `row` that hold ink, of those the view shows whole.
std::set<int> InkedCells(const QImage& image, int row, QSize cell) {
  std::set<int> cols;
  for (int col = 0; (col + 1) * cell.width() <= image.width(); ++col) {
    if (Ink(image, QRect(col * cell.width(), row * cell.height(), cell.width(), cell.height())) > 0)
      cols.insert(col);
  }
  return cols;
}

TEST_F(Vt100Screen, DoubleWidthRowIsPaintedAtTwiceTheWidth) {
  Receive("\x1b[?25l\x1b#6MMMM\r\nMMMM\r\n\x1b#6" + std::string(40, 'M'));
  const QImage shown = Shown();
  const QSize cell = term_->CellSize();
  EXPECT_EQ(InkedCells(shown, 0, cell), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(InkedCells(shown, 1, cell), (std::set<int>{0, 1, 2, 3}));
  // Forty characters fill the row (as far as the view shows it).
  EXPECT_EQ(InkedCells(shown, 2, cell).size(),
            static_cast<std::size_t>(shown.width() / cell.width()));
}

TEST_F(Vt100Screen, DoubleHeightRowsShowTopAndBottomHalves) {
  Receive("\x1b[?25l\x1b#3MM\r\n\x1b#4MM\r\nMM");
  const QImage shown = Shown();
  const QSize cell = term_->CellSize();
  EXPECT_EQ(InkedCells(shown, 0, cell), (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(InkedCells(shown, 1, cell), (std::set<int>{0, 1, 2, 3}));
  // The M's stems run through the edge between the halves...
  const int edge = 2 * cell.height();
  const QRect aboveEdge(0, edge - cell.height() - 1, 4 * cell.width(), 1);
  const QRect belowEdge(0, edge - cell.height(), 4 * cell.width(), 1);
  EXPECT_GT(Ink(shown, aboveEdge), 2);
  EXPECT_GT(Ink(shown, belowEdge), 2);
  // ...and the glyph is twice as tall as a normal one.
  auto inkRows = [&](int firstRow, int rows) {
    int count = 0;
    for (int y = firstRow * cell.height(); y < (firstRow + rows) * cell.height(); ++y)
      count += Ink(shown, QRect(0, y, 4 * cell.width(), 1)) > 0;
    return count;
  };
  EXPECT_GE(inkRows(0, 2), 2 * inkRows(2, 1) - 1);
}

// ---- line drawing --------------------------------------------------------------

TEST_F(Vt100Screen, ControlPicturesShowTwoLettersAndScanLinesStepDown) {
  Receive("\x1b[?25l\x1b(0bcdehi\r\nopqrs\x1b(B");
  const QImage shown = Shown();
  for (int col = 0; col < 6; ++col) {
    const QRect cell = Cell(0, col);
    const QRect upperLeft(cell.topLeft(), cell.size() / 2);
    const QRect lowerRight(cell.center(), cell.bottomRight());
    EXPECT_GT(Ink(shown, upperLeft), 1) << col;
    EXPECT_GT(Ink(shown, lowerRight), 1) << col;
  }
  int previous = -1;
  for (int col = 0; col < 5; ++col) {
    const QRect cell = Cell(1, col);
    int top = -1;
    for (int y = cell.top(); y <= cell.bottom() && top < 0; ++y)
      if (Ink(shown, QRect(cell.left(), y, cell.width(), 1)) == cell.width()) top = y;
    ASSERT_GE(top, 0) << col;
    EXPECT_GT(top, previous) << col;
    previous = top;
  }
}

}  // namespace
}  // namespace vorlix
