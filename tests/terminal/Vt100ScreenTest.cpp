// The console view against a VT100: sequences go through the real view
// (shown offscreen inside a window, at an offset as in the program) and the
// result is checked by cells and by the pixels the window shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QImage>
#include <QRawFont>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TermTestText.h"
#include "TermTestWait.h"
#include "terminal/TComTerminal.h"
#include "terminal/TTermContrast.h"
#include "terminal/TTermPainter.h"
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
//
// Which colours a cell is painted in is the painter's choice, judged through
// it (CellColors) for every pair the box can ask for. The pixels then show
// that the view paints exactly those colours, whatever font "Courier New"
// resolves to on this machine (Liberation Mono 1 or 2, or fontconfig's
// fallback): fills (background, underline) are the chosen colours
// themselves, and every pixel of a glyph lies between its background and its
// text colour. How dark a glyph's darkest pixel gets depends on how fully
// the font's strokes cover a pixel; that figure is printed, not judged.

TTermRgb RgbAt(const QImage& image, int x, int y) {
  const QRgb pixel = image.pixel(x, y);
  return {static_cast<std::uint8_t>(qRed(pixel)), static_cast<std::uint8_t>(qGreen(pixel)),
          static_cast<std::uint8_t>(qBlue(pixel))};
}

std::string Hex(TTermRgb rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", rgb.r, rgb.g, rgb.b);
  return text;
}

// Each channel of `pixel` within [a, b] (either order), give or take one
// step of rounding: a blend of the two colours, by any coverage.
bool Between(TTermRgb pixel, TTermRgb a, TTermRgb b) {
  auto within = [](int v, int x, int y) {
    return v >= std::min(x, y) - 1 && v <= std::max(x, y) + 1;
  };
  return within(pixel.r, a.r, b.r) && within(pixel.g, a.g, b.g) && within(pixel.b, a.b, b.b);
}

std::string SgrColour(int index, int normalBase, int brightBase) {
  return std::to_string(index < 8 ? normalBase + index : brightBase + index - 8);
}

// Every foreground on every background, normal (0-255) and bold (256-511):
// an underlined 'H' in every second cell, 39 to a row, all visible.
struct TColourPairs {
  static constexpr int kCount = 512;
  static constexpr int kPerRow = 39;
  static int Fg(int index) { return index / 16 % 16; }
  static int Bg(int index) { return index % 16; }
  static bool Bold(int index) { return index >= 256; }
  static int Row(int index) { return index / kPerRow; }
  static int Column(int index) { return index % kPerRow * 2; }
  static std::string Label(int index) {
    return std::string(Bold(index) ? "bold " : "") + "fg " + std::to_string(Fg(index)) + " on bg " +
           std::to_string(Bg(index));
  }
  static std::string Input() {
    std::string input = "\x1b[?25l";
    for (int index = 0; index < kCount; ++index) {
      input += "\x1b[" + std::to_string(Row(index) + 1) + ";" + std::to_string(Column(index) + 1) +
               "H\x1b[0;4;" + (Bold(index) ? "1;" : "") + SgrColour(Fg(index), 30, 90) + ";" +
               SgrColour(Bg(index), 40, 100) + "mH";
    }
    return input + "\x1b[0m";
  }
};

TEST_F(Vt100Screen, EveryColourPairIsPaintedReadablyNormalAndBold) {
  Receive(TColourPairs::Input());
  for (int index = 0; index < TColourPairs::kCount; ++index) {
    SCOPED_TRACE(TColourPairs::Label(index));
    const TTermCell& cell =
        term_->Model().Cell(TColourPairs::Row(index), TColourPairs::Column(index));
    const auto [text, background] = term_->Painter().CellColors(cell);
    const TTermRgb asked = kTermPalette[static_cast<std::size_t>(TColourPairs::Fg(index))];
    EXPECT_EQ(background, kTermPalette[static_cast<std::size_t>(TColourPairs::Bg(index))]);
    EXPECT_GE(ContrastRatio(text, background), kMinTextContrast) << Hex(text);
    if (ContrastRatio(asked, background) >= kMinTextContrast) {
      EXPECT_EQ(text, asked) << "a readable pair stays as asked";
    }
    if (TColourPairs::Bold(index)) {  // bold changes the glyphs, not the colours
      const int normal = index - 256;
      EXPECT_EQ(text, term_->Painter()
                          .CellColors(term_->Model().Cell(TColourPairs::Row(normal),
                                                          TColourPairs::Column(normal)))
                          .first);
    }
  }
}

TEST_F(Vt100Screen, BlackOnWhiteStaysExactlyBlackOnWhite) {
  Receive("H\x1b[30;49mH\x1b[7mH\x1b[0mH");
  const TTermRgb black{0, 0, 0};
  const TTermRgb white{255, 255, 255};
  using TPair = std::pair<TTermRgb, TTermRgb>;
  for (const int col : {0, 1, 3}) {  // default, black asked for on the default background
    EXPECT_EQ(term_->Painter().CellColors(term_->Model().Cell(0, col)), (TPair{black, white}))
        << col;
  }
  EXPECT_EQ(term_->Painter().CellColors(term_->Model().Cell(0, 2)), (TPair{white, black}));
}

// The font this view draws in: its family and the revision its 'head'
// table gives (Liberation Mono 1 and 2 share the family name).
std::string FontInUse(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray head = raw.fontTable("head");
  std::string revision = "?";
  if (head.size() >= 8) {
    const auto byte = [&](int i) {
      return static_cast<std::uint32_t>(static_cast<std::uint8_t>(head[i]));
    };
    const std::uint32_t fixed = byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", fixed / 65536.0);
    revision = text;
  }
  const QFontInfo info(font);
  return info.family().toStdString() + " " + info.styleName().toStdString() + ", revision " +
         revision + ", " + std::to_string(info.pixelSize()) + " px";
}

// The cell's rows that one colour other than the background fills from edge
// to edge: the underline.
std::set<int> FilledRows(const QImage& image, const QRect& cell, TTermRgb background) {
  std::set<int> rows;
  for (int y = cell.top(); y <= cell.bottom(); ++y) {
    const TTermRgb first = RgbAt(image, cell.left(), y);
    bool filled = first != background;
    for (int x = cell.left(); x <= cell.right() && filled; ++x)
      filled = RgbAt(image, x, y) == first;
    if (filled) rows.insert(y);
  }
  return rows;
}

// What is wrong with `cell`'s pixels for a cell painted in {text,
// background}, or "" when nothing is: the fills (the background at the
// cell's corner, the underline's rows) are those colours exactly, every
// other pixel a blend of the two.
std::string Mispainted(const QImage& image, const QRect& cell, TTermRgb text, TTermRgb background) {
  if (RgbAt(image, cell.left(), cell.top()) != background)
    return "the background is not " + Hex(background);
  const std::set<int> underline = FilledRows(image, cell, background);
  if (underline.empty()) return "no underline";
  for (int y = cell.top(); y <= cell.bottom(); ++y) {
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const TTermRgb pixel = RgbAt(image, x, y);
      const bool right = underline.count(y) ? pixel == text : Between(pixel, background, text);
      if (!right) {
        return Hex(pixel) + " at " + std::to_string(x) + "," + std::to_string(y) + " is not " +
               (underline.count(y) ? "the underline's " + Hex(text)
                                   : "a blend of " + Hex(background) + " and " + Hex(text));
      }
    }
  }
  return "";
}

// The contrast of the cell's darkest pixel above its underline against the
// background: how fully the font's strokes cover a pixel.
double DarkestGlyphPixel(const QImage& image, const QRect& cell, TTermRgb background) {
  const std::set<int> underline = FilledRows(image, cell, background);
  double darkest = 1;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right() && !underline.count(y); ++x)
      darkest = std::max(darkest, ContrastRatio(RgbAt(image, x, y), background));
  return darkest;
}

TEST_F(Vt100Screen, TheViewPaintsTheChosenColoursInTheFontItHas) {
  const std::string font = FontInUse(term_->font());
  SCOPED_TRACE(font);
  Receive(TColourPairs::Input());
  const QImage shown = Shown();
  double lowest = 21;
  std::string lowestPair;
  for (int index = 0; index < TColourPairs::kCount; ++index) {
    SCOPED_TRACE(TColourPairs::Label(index));
    const int row = TColourPairs::Row(index);
    const int col = TColourPairs::Column(index);
    const auto [text, background] = term_->Painter().CellColors(term_->Model().Cell(row, col));
    EXPECT_EQ(Mispainted(shown, Cell(row, col), text, background), "");
    const double darkest = DarkestGlyphPixel(shown, Cell(row, col), background);
    EXPECT_GT(darkest, 1.5) << "the glyph shows";
    if (darkest < lowest) {
      lowest = darkest;
      lowestPair = TColourPairs::Label(index);
    }
  }
  std::printf(
      "%s: the glyphs' darkest pixels reach %.2f:1 and more on their backgrounds (%s "
      "the least); fills the chosen %.1f:1 and more\n",
      font.c_str(), lowest, lowestPair.c_str(), kMinTextContrast);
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
