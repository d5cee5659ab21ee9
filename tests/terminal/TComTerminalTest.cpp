// The console view: the received-string event, keys -> bytes, answers apart
// from them, scrolling and what is painted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "TermTestText.h"
#include "TermTestWait.h"
#include "terminal/TComTerminal.h"

namespace vorlix {
namespace {

using test::ToUtf8;
using namespace std::string_literals;

using test::WaitFor;

// Each line ends in CRLF, so the cursor finishes on an empty row below the text. NumberedLines(0,
// 100) gives "n0" to "n99" and takes up 101 rows; the scrollback counts expected further down rest
// on that extra row.
std::string NumberedLines(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += "n" + std::to_string(i) + "\r\n";
  return text;
}

TEST(TComTerminalTest, DesignValues) {
  TComTerminal term;
  EXPECT_EQ(term.frameShape(), QFrame::NoFrame);
  EXPECT_EQ(term.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // The vertical bar is overlaid while in use, the text takes the width.
  EXPECT_EQ(term.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(term.OverlayScrollBar()->orientation(), Qt::Vertical);
  // font() gives back the family that was asked for, whatever is installed. QFontInfo below looks
  // at the font really used, which is why the fixed pitch is checked through it.
  EXPECT_EQ(term.font().family(), "Courier New");
  EXPECT_EQ(term.font().pixelSize(), 11);
  EXPECT_TRUE(QFontInfo(term.font()).fixedPitch());
  EXPECT_EQ(term.Model().Columns(), 80);
  EXPECT_EQ(term.Model().Rows(), 21);
  EXPECT_EQ(term.focusPolicy(), Qt::StrongFocus);
}

// This system has no "Courier New" (Linux): the view asks for its metric
// twin, and draws it where the system has it (Liberation Mono 1 or 2);
// where the system lacks that too, what it draws is fontconfig's choice.
TEST(TComTerminalTest, DesignFontMissingHereIsDrawnInItsStandIn) {
  TComTerminal term;
  // A precondition of the test: on a system that has the font no substitution takes place, and the
  // check stops the test there.
  ASSERT_FALSE(QFontDatabase::families().contains("Courier New", Qt::CaseInsensitive));
  // The substitution list is Qt's own table and can be read even where neither font is installed,
  // so this check stands outside the condition below.
  EXPECT_TRUE(QFont::substitutes("Courier New").contains("Liberation Mono", Qt::CaseInsensitive));
  if (QFontDatabase::families().contains("Liberation Mono")) {
    EXPECT_EQ(QFontInfo(term.font()).family(), "Liberation Mono");
  }
}

// ---- received chunks --------------------------------------------------------

TEST(TComTerminalTest, OnStrRecievedSeesTheChunkUnchangedBeforeItIsShown) {
  TComTerminal term;
  std::vector<std::string> chunks;
  std::vector<std::string> screenSeen;
  std::vector<TComTerminal*> senders;
  // The handler reads the screen while the chunk is being delivered. On the first call row 0 is
  // still empty, on the second it holds just "ab", which shows that the event runs before the
  // model is fed.
  term.OnStrRecieved = [&](TComTerminal* sender, const std::string& str) {
    senders.push_back(sender);
    chunks.push_back(str);
    screenSeen.push_back(ToUtf8(sender->Model().RowText(0)));
  };
  term.ReceiveChunk("ab");
  // The s suffix keeps the NUL, where a plain literal would end after "c". The nine bytes are c,
  // NUL, ESC, [, 1, m, d, 0xE4 and 0x90. On the screen the NUL and the bold sequence leave no
  // character, 0xE4 becomes "ä", and 0x90, which has no character here, becomes U+FFFD.
  term.ReceiveChunk("c\0\x1b[1md\xe4\x90"s);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1], "c\0\x1b[1md\xe4\x90"s);
  EXPECT_EQ(chunks[1].size(), 9u);  // NUL kept
  EXPECT_EQ(screenSeen, (std::vector<std::string>{"", "ab"}));
  EXPECT_EQ(senders, (std::vector<TComTerminal*>{&term, &term}));
  EXPECT_EQ(ToUtf8(term.Model().RowText(0)), "abcdä\uFFFD");
}

TEST(TComTerminalTest, ReceivingWithoutHandlerStillShows) {
  TComTerminal term;
  term.ReceiveChunk("x\r\ny");
  EXPECT_EQ(ToUtf8(term.Model().RowText(1)), "y");
}

// The box's queries: the three a VT100 answers come back through OnAnswer,
// never through OnSendBytes (which MaySend guards for typed keys).
struct TQueryCase {
  std::string chunk;
  // An empty string means that the query must stay unanswered.
  std::string answer;
};

// In the last case 85 characters on 80 columns leave five on the second row, so the cursor is
// reported at row 2, column 6. A report taken before the wrap was worked out would give another
// position.
const TQueryCase kQueryChunks[] = {
    {"\x1b[c", "\x1b[?1;2c"},
    {"\x1b[>c", ""},
    {"\x1b[5n", "\x1b[0n"},
    {"\x1b[3;7H\x1b[6n", "\x1b[3;7R"},
    {std::string(85, 'w') + "\x1b[6n", "\x1b[2;6R"},
};

class TComTerminalQueryTest : public testing::TestWithParam<TQueryCase> {};

TEST_P(TComTerminalQueryTest, AnswersGoOutThroughOnAnswerOnly) {
  TComTerminal term;
  std::string sent;
  std::string answered;
  int asked = 0;
  term.OnSendBytes = [&](const std::string& bytes) { sent += bytes; };
  term.OnAnswer = [&](const std::string& bytes) { answered += bytes; };
  // The gate would allow sending and merely counts the questions. A count of zero therefore shows
  // that answers go round it, not that they were refused.
  term.MaySend = [&] {
    ++asked;
    return true;
  };
  term.ReceiveChunk(GetParam().chunk);
  // Pushes through whatever may still be waiting, so that the answer has been produced before the
  // checks.
  term.FlushDisplay();
  EXPECT_EQ(sent, "");
  EXPECT_EQ(answered, GetParam().answer);
  EXPECT_EQ(asked, 0);
}

INSTANTIATE_TEST_SUITE_P(Queries, TComTerminalQueryTest, testing::ValuesIn(kQueryChunks),
                         [](const auto& info) {  // the query, and the bytes before it
                           const std::string& chunk = info.param.chunk;
                           // The query is the last escape sequence in the chunk; what comes before
                           // it just moves the cursor. In the case with ESC[3;7H it starts at
                           // offset 6.
                           const std::size_t at = chunk.rfind('\x1b');
                           const std::string query = chunk.substr(at);
                           const std::string name = query == "\x1b[c"    ? "DeviceAttributes"
                                                    : query == "\x1b[>c" ? "SecondaryAttributes"
                                                    : query == "\x1b[5n" ? "DeviceStatus"
                                                                         : "CursorPosition";
                           // The offset keeps the names of the two cursor queries apart, since
                           // gtest needs unique ones: CursorPositionAfter6Bytes and
                           // CursorPositionAfter85Bytes.
                           return at == 0 ? name : name + "After" + std::to_string(at) + "Bytes";
                         });

// ---- keys -------------------------------------------------------------------

struct TKeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  // The text the key event carries. It can be empty, as for the cursor keys, and the bytes then
  // have to come from the key code.
  QString text;
  // When set, the test switches the mode on with ESC[?1h before it presses the key.
  bool applicationCursorKeys;
  // Bytes in Windows-1252, not UTF-8. Empty means that OnSendBytes must not be called at all.
  std::string expected;
};

// gtest finds this by argument-dependent lookup and prints the case's name in failure messages;
// without it the struct would be dumped as raw bytes.
void PrintTo(const TKeyCase& c, std::ostream* os) { *os << c.name; }

const Qt::KeyboardModifiers kNone = Qt::NoModifier;

// Some keys must not follow their event text: Delete carries 0x7F but sends ESC[3~, Return sends
// CR even with no text, and Backtab sends ESC[Z with or without a tab. Text is filtered character
// by character, so "ałb" gives "ab". Alt puts ESC before a letter, while on a cursor key it
// becomes the modifier parameter 3, as in ESC[1;3A.
const TKeyCase kKeyCases[] = {
    {"Letter", Qt::Key_A, kNone, "a", false, "a"},
    {"ShiftLetter", Qt::Key_A, Qt::ShiftModifier, "A", false, "A"},
    {"Digit", Qt::Key_1, kNone, "1", false, "1"},
    {"Space", Qt::Key_Space, kNone, " ", false, " "},
    {"UmlautA", Qt::Key_Adiaeresis, kNone, QString::fromUtf8("ä"), false, "\xe4"},
    {"SharpS", Qt::Key_ssharp, kNone, QString::fromUtf8("ß"), false, "\xdf"},
    {"Euro", Qt::Key_unknown, kNone, QString::fromUtf8("€"), false, "\x80"},
    {"Section", Qt::Key_section, kNone, QString::fromUtf8("§"), false, "\xa7"},
    {"UnmappableNotSent", Qt::Key_unknown, kNone, QString::fromUtf8("ł"), false, ""},
    {"MixedTextSendsMappableOnly", Qt::Key_unknown, kNone, QString::fromUtf8("ałb"), false, "ab"},
    {"Enter", Qt::Key_Return, kNone, "\r", false, "\r"},
    {"EnterWithoutText", Qt::Key_Return, kNone, "", false, "\r"},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, "\r", false, "\r"},
    {"Backspace", Qt::Key_Backspace, kNone, "\b", false, "\x08"},
    {"Tab", Qt::Key_Tab, kNone, "\t", false, "\t"},
    {"ShiftTabIsBackTab", Qt::Key_Backtab, Qt::ShiftModifier, "", false, "\x1b[Z"},
    {"ShiftTabWithTextIsBackTab", Qt::Key_Backtab, Qt::ShiftModifier, "\t", false, "\x1b[Z"},
    {"Escape", Qt::Key_Escape, kNone, "\x1b", false, "\x1b"},
    {"CtrlC", Qt::Key_C, Qt::ControlModifier, "\x03", false, "\x03"},
    {"AltLetterSendsEscapeFirst", Qt::Key_X, Qt::AltModifier, "x", false, "\x1bx"},
    {"AltUmlaut", Qt::Key_Adiaeresis, Qt::AltModifier, QString::fromUtf8("ä"), false, "\x1b\xe4"},
    {"AltF4LeftToTheSystem", Qt::Key_F4, Qt::AltModifier, "", false, ""},
    {"AltUp", Qt::Key_Up, Qt::AltModifier, "", false, "\x1b[1;3A"},
    {"ShiftPageUpOnlyScrolls", Qt::Key_PageUp, Qt::ShiftModifier, "", false, ""},
    {"PageUp", Qt::Key_PageUp, kNone, "", false, "\x1b[5~"},
    {"PageDown", Qt::Key_PageDown, kNone, "", false, "\x1b[6~"},
    {"Insert", Qt::Key_Insert, kNone, "", false, "\x1b[2~"},
    {"Delete", Qt::Key_Delete, kNone, "\x7f", false, "\x1b[3~"},
    {"End", Qt::Key_End, kNone, "", false, "\x1b[F"},
    {"EndApplication", Qt::Key_End, kNone, "", true, "\x1bOF"},
    {"F1", Qt::Key_F1, kNone, "", false, "\x1bOP"},
    {"F4", Qt::Key_F4, kNone, "", false, "\x1bOS"},
    {"F5", Qt::Key_F5, kNone, "", false, "\x1b[15~"},
    {"F12", Qt::Key_F12, kNone, "", false, "\x1b[24~"},
    {"Up", Qt::Key_Up, kNone, "", false, "\x1b[A"},
    {"Down", Qt::Key_Down, kNone, "", false, "\x1b[B"},
    {"Right", Qt::Key_Right, kNone, "", false, "\x1b[C"},
    {"Left", Qt::Key_Left, kNone, "", false, "\x1b[D"},
    {"Home", Qt::Key_Home, kNone, "", false, "\x1b[H"},
    {"UpApplication", Qt::Key_Up, kNone, "", true, "\x1bOA"},
    {"DownApplication", Qt::Key_Down, kNone, "", true, "\x1bOB"},
    {"RightApplication", Qt::Key_Right, kNone, "", true, "\x1bOC"},
    {"LeftApplication", Qt::Key_Left, kNone, "", true, "\x1bOD"},
    {"HomeApplication", Qt::Key_Home, kNone, "", true, "\x1bOH"},
    {"LetterInApplicationMode", Qt::Key_Q, kNone, "q", true, "q"},
};

class TComTerminalKeyTest : public testing::TestWithParam<TKeyCase> {};

TEST_P(TComTerminalKeyTest, KeySendsBytesWithoutEcho) {
  const TKeyCase& c = GetParam();
  TComTerminal term;
  // The mode arrives the way the far side would set it, through the received bytes, and must be in
  // force before the key is pressed.
  if (c.applicationCursorKeys) term.ReceiveChunk("\x1b[?1h");
  std::string sent;
  int calls = 0;
  // Calls are counted beside the bytes, because a call with an empty string would leave the
  // collected text unchanged and pass unseen.
  term.OnSendBytes = [&](const std::string& bytes) {
    sent += bytes;
    ++calls;
  };
  QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
  // sendEvent delivers the key directly and returns when it has been handled, so the test needs
  // neither focus nor a wait.
  QApplication::sendEvent(&term, &press);
  EXPECT_EQ(sent, c.expected);
  EXPECT_EQ(calls > 0, !c.expected.empty());
  EXPECT_EQ(ToUtf8(term.Model().RowText(0)), "");  // no local echo
  EXPECT_EQ(term.Model().Cursor(), (TTermPos{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Keys, TComTerminalKeyTest, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Input methods and dead keys deliver finished text as a commit string and not as key presses, so
// this is a second way in that needs the same conversion: "é" becomes 0xE9 and "â" 0xE2.
TEST(TComTerminalTest, ComposedInputIsSentAsWindows1252) {
  TComTerminal term;
  std::string sent;
  term.OnSendBytes = [&](const std::string& bytes) { sent += bytes; };
  QInputMethodEvent event;
  event.setCommitString(QString::fromUtf8("éâ"));
  QApplication::sendEvent(&term, &event);
  EXPECT_EQ(sent, "\xe9\xe2");
}

// ---- scrolling --------------------------------------------------------------

class TComTerminalScrollTest : public testing::Test {
 protected:
  void SetUp() override {
    term_.resize(560, 296);
    term_.show();
  }
  // The division drops a row that is cut off at the bottom edge, so just whole rows count.
  int VisibleRows() const { return term_.viewport()->height() / term_.CellSize().height(); }
  // The bar counts lines from the oldest one in the scrollback, and its maximum is the value that
  // puts the last screen row at the bottom. With 80 lines of scrollback, 21 screen rows and 21
  // visible ones it is 80; a view taller than the content gives 0.
  int ExpectedMaximum() const {
    return std::max(0, term_.Model().ScrollbackSize() + term_.Model().Rows() - VisibleRows());
  }
  QScrollBar& Bar() { return *term_.verticalScrollBar(); }
  // Both conditions are needed: bytes may still wait to be fed, and after that the bar's range is
  // brought up to date later, on the timer. This wait tells nothing once the scrollback is full,
  // since the maximum then stays the same.
  bool WaitForBarToCatchUp() {
    return WaitFor([&] { return !term_.DisplayPending() && Bar().maximum() == ExpectedMaximum(); });
  }
  // Text of the line at the top of the view.
  std::string TopText() const {
    // Model rows are negative in the scrollback and start at 0 on the screen. With the bar at 10
    // and 80 lines of scrollback the top line is row -70.
    const int row = term_.verticalScrollBar()->value() - term_.Model().ScrollbackSize();
    return ToUtf8(term_.Model().RowText(row));
  }

  TComTerminal term_;
};

TEST_F(TComTerminalScrollTest, ViewShowsTheDesignGrid) {
  EXPECT_GE(VisibleRows(), 21);
  EXPECT_GE(term_.viewport()->width(), 80 * term_.CellSize().width());  // every column
  EXPECT_EQ(term_.horizontalScrollBar()->maximum(), 0);  // nothing hidden to scroll to
  EXPECT_EQ(Bar().maximum(), ExpectedMaximum());
  EXPECT_EQ(Bar().value(), 0);
}

// At the design's size every column is painted: the last one's character
// is in the picture (the old always-shown scroll bar covered columns 79
// and 80). Nothing here is timed: the render follows FlushDisplay.
TEST_F(TComTerminalScrollTest, TheLastColumnIsInSight) {
  // Builds a new terminal for each picture, so that two pictures can differ by the last character
  // alone. The 79 dots put it in column index 79, and the crop keeps that one cell.
  const auto renderedWith = [this](char last) {
    TComTerminal term;
    term.resize(560, 296);
    term.show();
    term.ReceiveChunk(std::string(79, '.') + last);
    term.FlushDisplay();
    QImage image(term.size(), QImage::Format_RGB32);
    term.render(&image);
    return image.copy(79 * term.CellSize().width(), 0, term.CellSize().width(),
                      term.CellSize().height());
  };
  EXPECT_NE(renderedWith('W'), renderedWith(' '));
  // The blank shows that something is drawn there; a second letter shows that it is the character
  // itself and not a mark common to all text.
  EXPECT_NE(renderedWith('W'), renderedWith('I'));
}

// The vertical bar comes when the pointer reaches the text's right edge
// (no button held), covers the edge at the full height, scrolls the view
// when dragged, and goes when the pointer is back in the text or out of
// the view.
TEST_F(TComTerminalScrollTest, TheVerticalBarLiesOverTheEdgeWhileInUse) {
  term_.ReceiveChunk(NumberedLines(0, 100));
  ASSERT_TRUE(WaitForBarToCatchUp());
  QScrollBar* overlay = term_.OverlayScrollBar();
  QWidget* text = term_.viewport();
  EXPECT_FALSE(overlay->isVisible());
  // Sends the move straight to the viewport, so the real pointer plays no part. The height stays
  // at 100 and the horizontal position and the held buttons vary.
  const auto move = [&](int x, Qt::MouseButtons held = Qt::NoButton) {
    const QPoint at(x, 100);
    QMouseEvent event(QEvent::MouseMove, at, text->mapToGlobal(at), Qt::NoButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(text, &event);
  };
  move(text->width() - 3);
  ASSERT_TRUE(overlay->isVisible());
  EXPECT_EQ(overlay->geometry(),
            QRect(text->width() - overlay->width(), 0, overlay->width(), text->height()));
  // The view's own bar is hidden by its policy but still holds the range and the position; the
  // overlay has to mirror both.
  EXPECT_EQ(overlay->maximum(), Bar().maximum());
  EXPECT_EQ(overlay->value(), Bar().value());
  // Setting the overlay must reach the view's bar, and leaving the bottom this way must stop the
  // view from following output, just as scrolling by other means does.
  overlay->setValue(10);  // the user drags it up
  EXPECT_EQ(Bar().value(), 10);
  EXPECT_FALSE(term_.FollowsOutput());
  EXPECT_EQ(TopText(), "n10");
  move(200);
  EXPECT_FALSE(overlay->isVisible());
  move(text->width() - 3, Qt::LeftButton);  // a selection dragged to the edge: no bar
  EXPECT_FALSE(overlay->isVisible());
  move(text->width() - 3);
  EXPECT_TRUE(overlay->isVisible());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(text, &leave);
  EXPECT_FALSE(overlay->isVisible());
  // The overlay is hidden at this point and must still take over the value, or it would show an
  // old position when it next appears.
  Bar().setValue(Bar().maximum());  // keys and the wheel move the view's bar: it follows
  EXPECT_EQ(overlay->value(), Bar().maximum());
}

TEST_F(TComTerminalScrollTest, TheWheelScrollsWithTheBarAway) {
  term_.ReceiveChunk(NumberedLines(0, 100));
  ASSERT_TRUE(WaitForBarToCatchUp());
  const int bottom = Bar().value();
  const QPointF at(200, 100);
  // An angle of 120 is one notch of an ordinary wheel, turned up and away from the user. The event
  // goes to the viewport, where wheel events arrive.
  QWheelEvent wheel(at, term_.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(term_.viewport(), &wheel);
  EXPECT_LT(Bar().value(), bottom);
  EXPECT_FALSE(term_.FollowsOutput());
  EXPECT_FALSE(term_.OverlayScrollBar()->isVisible());
}

TEST_F(TComTerminalScrollTest, ScrollBarsCatchUpOnTheRepaintTimer) {
  const int before = Bar().maximum();
  term_.ReceiveChunk(NumberedLines(0, 100));
  EXPECT_EQ(Bar().maximum(), before);  // nothing happens before the timer
  ASSERT_TRUE(WaitForBarToCatchUp());
  // 100 lines and the empty cursor row make 101 rows, of which 21 are on the screen, leaving 80.
  EXPECT_EQ(term_.Model().ScrollbackSize(), 80);
  EXPECT_TRUE(term_.FollowsOutput());
  EXPECT_EQ(Bar().value(), Bar().maximum());
}

TEST_F(TComTerminalScrollTest, ScrolledUpViewStaysOnItsLines) {
  term_.ReceiveChunk(NumberedLines(0, 100));
  ASSERT_TRUE(WaitForBarToCatchUp());
  Bar().setValue(10);  // the user scrolls up
  EXPECT_FALSE(term_.FollowsOutput());
  EXPECT_EQ(TopText(), "n10");
  // New lines are added at the end while the bar counts from the oldest line, so as long as
  // nothing is dropped the same value keeps showing the same text.
  term_.ReceiveChunk(NumberedLines(100, 50));
  ASSERT_TRUE(WaitForBarToCatchUp());
  EXPECT_EQ(Bar().value(), 10);
  EXPECT_EQ(TopText(), "n10");
  Bar().setValue(Bar().maximum());  // back at the bottom: follows again
  EXPECT_TRUE(term_.FollowsOutput());
  term_.ReceiveChunk(NumberedLines(150, 5));
  ASSERT_TRUE(WaitForBarToCatchUp());
  EXPECT_EQ(Bar().value(), Bar().maximum());
}

TEST_F(TComTerminalScrollTest, ScrolledUpViewKeepsItsLinesWhenOldestAreDropped) {
  const int capacity = term_.Model().ScrollbackCapacity();
  // With the empty cursor row this makes capacity + 21 rows, which fills the scrollback exactly.
  // Nothing has been dropped yet, so value 1000 still shows "n1000".
  term_.ReceiveChunk(NumberedLines(0, capacity + 20));
  ASSERT_TRUE(WaitForBarToCatchUp());
  Bar().setValue(1000);
  const std::string top = TopText();
  EXPECT_EQ(top, "n1000");
  term_.ReceiveChunk(NumberedLines(capacity + 20, 300));  // drops the 300 oldest
  // The scrollback was full already, so the bar's maximum does not change and the usual wait could
  // end too early. The value itself is awaited: 1000 less the 300 dropped lines is 700.
  ASSERT_TRUE(WaitFor([&] { return Bar().value() == 700; }));
  EXPECT_EQ(TopText(), top);
  EXPECT_FALSE(term_.FollowsOutput());
}

TEST_F(TComTerminalScrollTest, TypingBringsTheViewBackToTheBottom) {
  term_.ReceiveChunk(NumberedLines(0, 100));
  ASSERT_TRUE(WaitForBarToCatchUp());
  Bar().setValue(3);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&term_, &press);
  EXPECT_TRUE(term_.FollowsOutput());
  EXPECT_EQ(Bar().value(), Bar().maximum());
}

TEST_F(TComTerminalScrollTest, ShiftPageUpScrollsThroughTheScrollback) {
  term_.ReceiveChunk(NumberedLines(0, 100));
  ASSERT_TRUE(WaitForBarToCatchUp());
  const int bottom = Bar().value();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_PageUp, Qt::ShiftModifier);
  QApplication::sendEvent(&term_, &press);
  // One page is the number of whole visible rows, so the step depends on the height of the view
  // and not on the model's 21 rows.
  EXPECT_EQ(Bar().value(), bottom - VisibleRows());
  EXPECT_FALSE(term_.FollowsOutput());
}

// ---- painting ---------------------------------------------------------------

class TComTerminalPaintTest : public testing::Test {
 protected:
  void SetUp() override {
    term_.resize(560, 296);
    term_.show();
  }
  QImage Render() {
    QImage image(term_.size(), QImage::Format_RGB32);
    // Magenta makes unpainted areas fail the checks: its qGray value is 127, which DarkPixels
    // counts as dark, and it is not white either.
    image.fill(Qt::magenta);
    term_.render(&image);
    return image;
  }
  // Rows count from the top of the view, not from the model's row 0; the two differ as soon as the
  // view is scrolled. The text has to start at the widget's top-left corner, which holds because
  // there is no frame.
  QRect CellRect(int row, int col) const {
    const QSize cell = term_.CellSize();
    return {col * cell.width(), row * cell.height(), cell.width(), cell.height()};
  }
  static int DarkPixels(const QImage& image, const QRect& rect) {
    int dark = 0;
    // QRect's bottom() and right() are the last pixels inside the rectangle, hence <=. A cell
    // painted dark all over gives width times height.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) {
        if (qGray(image.pixel(x, y)) < 128) ++dark;
      }
    }
    return dark;
  }
  // As 0xRRGGBB, readable in failure messages.
  static unsigned At(const QImage& image, QPoint p) { return image.pixel(p) & 0xFFFFFFu; }

  TComTerminal term_;
};

TEST_F(TComTerminalPaintTest, GridFitsTheDesignWidth) {
  // Together the two bounds allow a single cell width, 7 pixels: 80 columns of 6 make 480, of 7
  // make 560 and of 8 make 640.
  EXPECT_LE(80 * term_.CellSize().width(), 560);
  EXPECT_GE(80 * term_.CellSize().width(), 500);
}

TEST_F(TComTerminalPaintTest, TextIsBlackOnWhite) {
  // The line break moves the caret to the next row, so the dark pixels found in row 0 belong to
  // the text.
  term_.ReceiveChunk("X\r\n");
  const QImage image = Render();
  // A low threshold instead of an exact count, because the shape of the glyph depends on the
  // installed font.
  EXPECT_GT(DarkPixels(image, CellRect(0, 0)), 3);
  EXPECT_EQ(DarkPixels(image, CellRect(0, 5)), 0);
  EXPECT_EQ(At(image, CellRect(0, 5).center()), 0xFFFFFFu);
  EXPECT_EQ(At(image, CellRect(20, 70).center()), 0xFFFFFFu);
}

TEST_F(TComTerminalPaintTest, BackgroundColourAndReverseVideo) {
  // Spaces draw no glyph, so the centre pixel of a cell is its background: two red cells, one
  // plain, and one reversed from black on white to black.
  term_.ReceiveChunk("\x1b[41m  \x1b[0m \x1b[7m \x1b[0m\r\n");
  const QImage image = Render();
  EXPECT_EQ(At(image, CellRect(0, 0).center()), 0xB40000u);  // SGR 41: the palette's red
  EXPECT_EQ(At(image, CellRect(0, 1).center()), 0xB40000u);
  EXPECT_EQ(At(image, CellRect(0, 2).center()), 0xFFFFFFu);
  EXPECT_EQ(At(image, CellRect(0, 3).center()), 0x000000u);
}

TEST_F(TComTerminalPaintTest, UndefinedByteShowsAVisibleMarkInItsCell) {
  term_.ReceiveChunk("\x90\r\n");
  const QImage image = Render();
  EXPECT_GT(DarkPixels(image, CellRect(0, 0)), 3);
  EXPECT_EQ(DarkPixels(image, CellRect(0, 2)), 0);
}

TEST_F(TComTerminalPaintTest, CaretIsOutlinedWithoutFocusAndHiddenOnRequest) {
  term_.ReceiveChunk("ab");
  // After "ab" the caret stands in column index 2, where there is no text. A black corner with a
  // white centre tells an outline from a filled block.
  const QRect caret = CellRect(0, 2);
  QImage image = Render();
  EXPECT_EQ(At(image, caret.topLeft()), 0x000000u);
  EXPECT_EQ(At(image, caret.center()), 0xFFFFFFu);
  term_.ReceiveChunk("\x1b[?25l");
  image = Render();
  EXPECT_EQ(DarkPixels(image, caret), 0);
}

TEST_F(TComTerminalPaintTest, CaretIsABlockWithFocus) {
  term_.activateWindow();
  term_.setFocus();
  // The window system grants focus some time after the request. Without the wait the caret could
  // still be drawn as an outline.
  ASSERT_TRUE(WaitFor([&] { return term_.hasFocus(); }));
  term_.ReceiveChunk("ab");
  const QImage image = Render();
  const QRect caret = CellRect(0, 2);
  EXPECT_EQ(DarkPixels(image, caret), caret.width() * caret.height());
}

TEST_F(TComTerminalPaintTest, ScrolledUpViewPaintsTheScrollback) {
  term_.ReceiveChunk(NumberedLines(0, 100));
  // Until the range has grown the value is 0 already, and setting it to 0 would change nothing:
  // the view would go on following the output.
  ASSERT_TRUE(WaitFor([&] { return term_.verticalScrollBar()->maximum() > 0; }));
  term_.verticalScrollBar()->setValue(0);  // oldest line "n0" at the top
  const QImage image = Render();
  EXPECT_GT(DarkPixels(image, CellRect(0, 0)), 3);  // 'n'
  EXPECT_GT(DarkPixels(image, CellRect(0, 1)), 3);  // '0'
  // "n0" ends in column 1. The lines at the bottom have two-digit numbers, so an empty third cell
  // shows that it is the oldest line which was painted.
  EXPECT_EQ(DarkPixels(image, CellRect(0, 2)), 0);
}

// ---- the owner's gate ---------------------------------------------------------

TEST(TComTerminalTest, ARefusedKeySendsNothingAndAGrantedOneSends) {
  TComTerminal term;
  std::string sent;
  int asked = 0;
  bool allow = false;
  term.OnSendBytes = [&](const std::string& bytes) { sent += bytes; };
  term.MaySend = [&] {
    ++asked;
    return allow;
  };
  // Three kinds of key: one sent from its text, one from its code alone, and Return. Each has to
  // ask the gate exactly once.
  auto pressAll = [&] {
    for (const auto& [key, text] :
         {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_Up, ""}, std::pair{Qt::Key_Return, "\r"}}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
      QApplication::sendEvent(&term, &press);
    }
  };
  pressAll();
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(sent, "");
  allow = true;
  pressAll();
  EXPECT_EQ(asked, 6);
  // One set of bytes after two rounds: the refused keys were dropped and are not sent later, when
  // the gate opens.
  EXPECT_EQ(sent, "a\x1b[A\r");
  QKeyEvent shiftOnly(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QApplication::sendEvent(&term, &shiftOnly);
  EXPECT_EQ(asked, 6);  // a key that sends nothing asks nothing
  allow = false;
  QInputMethodEvent composed;
  composed.setCommitString("x");
  // Composed text passes the same gate as keys, so it raises the count to 7 and adds nothing to
  // what was sent.
  QApplication::sendEvent(&term, &composed);
  EXPECT_EQ(asked, 7);
  EXPECT_EQ(sent, "a\x1b[A\r");
}

// ---- received chunks: the log at once, the display in time-bounded slices ----

// A clock that moves on by more than the budget each time it is read: the
// view then feeds exactly one slice per event pass.
std::int64_t SlowClock() {
  // The count is shared by the tests and runs on from one to the next, so no test may rely on a
  // particular reading.
  static std::int64_t now = 0;
  return now += 1000;
}

std::string Lines(char letter, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += std::string(9, letter) + "\r\n";
  // Cuts to the exact size, which can fall inside a line. For 65536 bytes it removes just the last
  // CRLF: 5957 lines of 11 bytes make 65527, and nine letters remain.
  text.resize(bytes);
  return text;
}

TEST(TComTerminalSlicing, TheLogGetsEveryChunkAtOnceAndTheScreenCatchesUpInOrder) {
  TComTerminal term;
  term.WorkClock = &SlowClock;
  std::string log;
  term.OnStrRecieved = [&](TComTerminal*, const std::string& str) { log += str; };
  const std::size_t slice = TComTerminal::kDisplaySliceBytes;
  const std::string first = Lines('a', 4 * slice) + "\x1b[1;31m";
  // The bold red set at the end of the first chunk has to colour "end" here, so attributes must
  // outlast the slices as well as the chunk border. The s suffix keeps the NUL in the stream.
  const std::string second = "\x1b[5;5Hend\x1b[0m\0"s + Lines('b', slice);
  term.ReceiveChunk(first);
  EXPECT_EQ(log, first);
  EXPECT_TRUE(term.DisplayPending());
  EXPECT_EQ(ToUtf8(term.Model().RowText(0)), "aaaaaaaaa");
  // One slice shown: its 11-byte lines, all but the screen's in the scrollback.
  EXPECT_EQ(term.Model().ScrollbackSize(),
            static_cast<int>(slice / 11) - (term.Model().Rows() - 1));
  term.ReceiveChunk(second);
  EXPECT_EQ(log, first + second);  // logged before anything is shown
  ASSERT_TRUE(WaitFor([&] { return !term.DisplayPending(); }));
  // The same bytes fed in one piece give the expected result. Slice borders can fall anywhere,
  // even inside an escape sequence, and must leave no trace in the text, the cursor, the
  // scrollback or the colours.
  TTermModel reference;
  reference.Feed(first + second);
  for (int row = 0; row < reference.Rows(); ++row)
    EXPECT_EQ(term.Model().RowText(row), reference.RowText(row)) << row;
  EXPECT_EQ(term.Model().Cursor(), reference.Cursor());
  EXPECT_EQ(term.Model().ScrollbackSize(), reference.ScrollbackSize());
  EXPECT_EQ(term.Model().Cell(reference.Cursor().row, 0).fg,
            reference.Cell(reference.Cursor().row, 0).fg);
}

TEST(TComTerminalSlicing, ASmallChunkIsShownAtOnceWhateverTheClockSays) {
  TComTerminal term;
  term.WorkClock = &SlowClock;
  // The four bytes of CRLF and "ok" bring the chunk to exactly one slice, the largest size that
  // this test expects to be shown within the call.
  term.ReceiveChunk(std::string(TComTerminal::kDisplaySliceBytes - 4, 'x') + "\r\nok");
  EXPECT_FALSE(term.DisplayPending());
  EXPECT_EQ(ToUtf8(term.Model().RowText(term.Model().Cursor().row)), "ok");
}

TEST(TComTerminalSlicing, FlushDisplayShowsEverythingWaiting) {
  TComTerminal term;
  term.WorkClock = &SlowClock;
  // These 300 lines make 1690 bytes: 10 lines of 4, 90 of 5 and 200 of 6. That has to be more than
  // one slice, or nothing would wait and the next check would stop the test.
  term.ReceiveChunk(NumberedLines(0, 300));
  ASSERT_TRUE(term.DisplayPending());
  term.FlushDisplay();
  EXPECT_FALSE(term.DisplayPending());
  // The last row is the empty one holding the cursor, so the newest line stands one above it.
  EXPECT_EQ(ToUtf8(term.Model().RowText(term.Model().Rows() - 2)), "n299");
}

TEST(TComTerminalSlicing, BeyondTheBacklogTheScreenSkipsWhatTheLogKeeps) {
  TComTerminal term;
  term.WorkClock = &SlowClock;
  std::string log;
  term.OnStrRecieved = [&](TComTerminal*, const std::string& str) { log += str; };
  const std::size_t chunk = 65536;
  // Rounding down and adding one makes the total larger than the backlog, whatever its size is.
  const int chunks = static_cast<int>(TComTerminal::kDisplayBacklogBytes / chunk) + 1;
  // A letter of its own for each chunk lets the rows on the screen tell which chunk they came
  // from. The first chunk is begun at once, so the "b" chunk is the one expected to be skipped
  // whole.
  for (int n = 0; n < chunks; ++n) term.ReceiveChunk(Lines(static_cast<char>('a' + n), chunk));
  EXPECT_EQ(log.size(), chunks * chunk) << "the log has every byte";
  // The chunk before ends without a line break, so this one brings its own to put "newest" on a
  // row by itself.
  term.ReceiveChunk("\r\nnewest");
  ASSERT_TRUE(WaitFor([&] { return !term.DisplayPending(); }));
  const TTermModel& model = term.Model();
  EXPECT_EQ(ToUtf8(model.RowText(model.Cursor().row)), "newest");
  int notes = 0;
  // Goes from the oldest scrollback line, at a negative row, to the last screen row, so a note
  // that has scrolled off is found too.
  for (int row = -model.ScrollbackSize(); row < model.Rows(); ++row) {
    const std::string text = ToUtf8(model.RowText(row));
    notes += text.find(" Bytes übersprungen: die Anzeige kam nicht nach]") != std::string::npos;
    EXPECT_NE(text, "bbbbbbbbb") << "a chunk skipped whole is not shown, row " << row;
  }
  EXPECT_EQ(notes, 1);
}

TEST(TComTerminalSlicing, WaitingDisplayIsDroppedWithTheView) {
  // Declared outside the block because the handler refers to it and it is read after the view is
  // gone.
  std::string log;
  {
    TComTerminal term;
    term.WorkClock = &SlowClock;
    term.OnStrRecieved = [&](TComTerminal*, const std::string& str) { log += str; };
    term.ReceiveChunk(Lines('z', 8 * TComTerminal::kDisplaySliceBytes));
    ASSERT_TRUE(term.DisplayPending());
  }
  // Would run a display pass still queued by the view, which by now is destroyed with most of its
  // eight slices waiting.
  QApplication::processEvents();  // no pass runs for the gone view
  EXPECT_EQ(log.size(), 8 * TComTerminal::kDisplaySliceBytes);
}

}  // namespace
}  // namespace vorlix
