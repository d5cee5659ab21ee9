// Copy and paste in the console view: a drag selects (reverse video), the
// selected text is what the cells hold, Ctrl+Shift+C copies it; pasting
// sends the text as typed Windows-1252 bytes with CR line ends, in one
// piece. Selecting sends nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clipboard/EClipboardException.h"
#include "terminal/TComTerminal.h"

namespace vorlix {
namespace {

// A clipboard that another program keeps locked, as the Windows writer
// meets it: every write to it is refused; the primary selection takes
// what it gets. Records each write and the widget that owns it.
class TLockedClipboard final : public TClipboardWriter {
 public:
  struct TWrite {
    TClipboardSource target;
    QString text;
    const QWidget* owner;
    bool operator==(const TWrite&) const = default;
  };
  explicit TLockedClipboard(std::vector<TWrite>& writes) : writes_(writes) {}

  void Write(TClipboardSource target, const QString& text, QWidget& owner) override {
    writes_.push_back({target, text, &owner});
    if (target == TClipboardSource::kClipboard) throw EClipboardException();
  }

 private:
  std::vector<TWrite>& writes_;
};

class TerminalClipboardTest : public ::testing::Test {
 protected:
  TerminalClipboardTest() {
    term_.resize(560, 296);
    term_.show();
    term_.OnSendBytes = [this](const std::string& bytes) { sent_.push_back(bytes); };
  }

  QPoint CellCentre(int row, int col) const {
    const QSize cell = term_.CellSize();
    return {col * cell.width() + cell.width() / 2, row * cell.height() + cell.height() / 2};
  }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, term_.viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(term_.viewport(), &event);
  }

  // A drag with the left button from one cell to another.
  void Drag(int row1, int col1, int row2, int col2) {
    Mouse(QEvent::MouseButtonPress, CellCentre(row1, col1), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, CellCentre(row2, col2), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, CellCentre(row2, col2), Qt::LeftButton, Qt::NoButton);
  }

  // A press (or double click) with an explicit event time, so that telling
  // a triple click does not depend on the clock.
  void Click(QEvent::Type type, int row, int col, std::uint64_t timestamp) {
    const QPoint at = CellCentre(row, col);
    QMouseEvent event(type, at, term_.viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(term_.viewport(), &event);
  }

  // What Qt delivers for a double click at `timestamp`.
  void DoubleClick(int row, int col, std::uint64_t timestamp) {
    Click(QEvent::MouseButtonPress, row, col, timestamp);
    Click(QEvent::MouseButtonRelease, row, col, timestamp + 1);
    Click(QEvent::MouseButtonDblClick, row, col, timestamp + 2);
    Click(QEvent::MouseButtonRelease, row, col, timestamp + 3);
  }

  // A key, and the clipboard's answer to a paste it asked for (Qt's reader
  // answers at the next event pass).
  void Key(int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&term_, &press);
    QCoreApplication::processEvents();
  }

  QImage Render() {
    QImage image(term_.size(), QImage::Format_RGB32);
    term_.render(&image);
    return image;
  }

  TComTerminal term_;
  std::vector<std::string> sent_;
};

TEST_F(TerminalClipboardTest, ADragSelectsTheCellsBetweenItsEnds) {
  term_.ReceiveChunk(
      "dbox2 login: \r\nGr\xFC\xDF"
      "e vom Bootloader   \r\nthird line");
  struct Row {
    int row1, col1, row2, col2;
    const char* text;  // UTF-8
  };
  const Row rows[] = {
      {0, 0, 0, 4, "dbox2"},
      {0, 4, 0, 0, "dbox2"},  // backwards
      {0, 6, 1, 4, "login:\nGrüße"},
      {1, 0, 1, 79, "Grüße vom Bootloader"},  // trailing blanks cut
      {0, 0, 2, 4, "dbox2 login:\nGrüße vom Bootloader\nthird"},
  };
  for (const auto& row : rows) {
    Drag(row.row1, row.col1, row.row2, row.col2);
    EXPECT_EQ(term_.SelectedText().toStdString(), row.text);
  }
  Drag(1, 3, 1, 3);  // a click without moving selects nothing
  EXPECT_EQ(term_.SelectedText(), QString());
  EXPECT_TRUE(sent_.empty());
}

// A line the box wrote longer than the view's 80 columns wraps; copied, it
// is one line again, also when its first row has scrolled into the
// scrollback and its rest is on the screen. Lines the box ended stay lines.
TEST_F(TerminalClipboardTest, AWrappedLineIsCopiedAsOneLine) {
  const std::string wide(100, 'w');
  std::string below;
  for (int i = 0; i < 20; ++i) below += "\r\nline " + std::to_string(i);
  term_.ReceiveChunk("$ echo\r\n" + wide + below);
  term_.FlushDisplay();
  ASSERT_EQ(term_.Model().RowText(-1), std::u32string(80, U'w'));  // in the scrollback
  ASSERT_EQ(term_.Model().RowText(0), std::u32string(20, U'w'));   // on the screen
  term_.verticalScrollBar()->setValue(term_.verticalScrollBar()->value() - 2);
  Drag(0, 0, 3, 5);  // "$ echo", the wrapped line's two rows, "line 0"
  EXPECT_EQ(term_.SelectedText().toStdString(), "$ echo\n" + wide + "\nline 0");
  Drag(1, 40, 2, 19);
  EXPECT_EQ(term_.SelectedText().toStdString(), std::string(60, 'w'));
}

TEST_F(TerminalClipboardTest, TheSelectionShowsInReverseVideoAndSelectingChangesNothing) {
  term_.ReceiveChunk("abcdef");
  const QImage before = Render();
  Drag(0, 1, 0, 3);
  const QImage selected = Render();
  const QSize cell = term_.CellSize();
  auto dark = [&](const QImage& image, int col) {
    int count = 0;
    for (int y = 0; y < cell.height(); ++y)
      for (int x = col * cell.width(); x < (col + 1) * cell.width(); ++x)
        count += qGray(image.pixel(x, y)) < 128;
    return count;
  };
  EXPECT_GT(dark(selected, 2), dark(before, 2) + cell.width() * cell.height() / 3);
  EXPECT_EQ(dark(selected, 0), dark(before, 0));
  EXPECT_EQ(dark(selected, 4), dark(before, 4));
  EXPECT_EQ(term_.Model().RowText(0), U"abcdef");
  EXPECT_TRUE(sent_.empty());
}

TEST_F(TerminalClipboardTest, CtrlShiftCCopiesTheSelection) {
  term_.ReceiveChunk("copy me please");
  QGuiApplication::clipboard()->setText("old");
  Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "\x03");  // nothing selected yet
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "old");
  Drag(0, 0, 0, 6);
  Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "\x03");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "copy me");
  EXPECT_TRUE(sent_.empty());  // not a Ctrl+C for the box
}

TEST_F(TerminalClipboardTest, ACopyTheClipboardRefusesIsToldWithTheClipboardsText) {
  std::vector<TLockedClipboard::TWrite> writes;
  term_.SetClipboardWriter(std::make_unique<TLockedClipboard>(writes));
  std::vector<QString> refusals;
  term_.OnCopyRefused = [&](const QString& message) { refusals.push_back(message); };
  term_.ReceiveChunk("copy me please");
  Drag(0, 0, 0, 6);
  Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "\x03");
  using W = TLockedClipboard::TWrite;
  EXPECT_EQ(writes, (std::vector<W>{{TClipboardSource::kPrimary, "copy me", &term_},
                                    {TClipboardSource::kClipboard, "copy me", &term_}}));
  EXPECT_EQ(refusals,
            std::vector<QString>{QString::fromUtf8("Zwischenablage kann nicht geöffnet werden")});
  EXPECT_EQ(term_.SelectedText(), "copy me") << "the selection stays for another try";
  EXPECT_TRUE(sent_.empty());
}

TEST_F(TerminalClipboardTest, PastedTextGoesOutAsTypedBytesInOnePiece) {
  struct Row {
    const char* clipboard;  // UTF-8
    std::string bytes;
  };
  const Row rows[] = {
      {"ls -l\n", "ls -l\r"},
      {"a\r\nb\rc\n\nd", "a\rb\rc\r\rd"},
      {"Grüße € ł",
       "Gr\xFC\xDF"
       "e \x80 "},  // ł has no byte in Windows-1252
      {"tab\there", "tab\there"},
  };
  for (const auto& row : rows) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(row.clipboard));
    sent_.clear();
    Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
    EXPECT_EQ(sent_, std::vector<std::string>{row.bytes}) << row.clipboard;
    sent_.clear();
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(sent_, std::vector<std::string>{row.bytes}) << row.clipboard;
  }
  QGuiApplication::clipboard()->setText("ł");
  sent_.clear();
  Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
  EXPECT_TRUE(sent_.empty());  // nothing to send, nothing sent
}

TEST_F(TerminalClipboardTest, ADoubleClickSelectsAWordATripleClickTheLine) {
  term_.ReceiveChunk("  root@dbox2:~# cat /proc/mtd (flash)  \r\nnext");
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  struct Row {
    int col;
    const char* word;
  };
  const Row rows[] = {
      {2, "root@dbox2:~#"},
      {14, "root@dbox2:~#"},
      {17, "cat"},
      {22, "/proc/mtd"},
      {31, "flash"},
      {30, ""},
      {0, ""},
  };
  std::uint64_t time = 1000;
  for (const auto& row : rows) {
    time += 10 * interval;
    DoubleClick(0, row.col, time);
    EXPECT_EQ(term_.SelectedText().toStdString(), row.word) << row.col;
  }
  time += 10 * interval;
  DoubleClick(0, 17, time);
  Click(QEvent::MouseButtonPress, 0, 17, time + interval);  // the third click
  Click(QEvent::MouseButtonRelease, 0, 17, time + interval + 1);
  EXPECT_EQ(term_.SelectedText().toStdString(), "  root@dbox2:~# cat /proc/mtd (flash)");
  time += 10 * interval;
  DoubleClick(0, 17, time);
  Click(QEvent::MouseButtonPress, 0, 17, time + 3 * interval);  // too late: a new click
  Click(QEvent::MouseButtonRelease, 0, 17, time + 3 * interval + 1);
  EXPECT_EQ(term_.SelectedText(), QString());
  EXPECT_TRUE(sent_.empty());
}

TEST_F(TerminalClipboardTest, ARefusedPasteNeverReadsTheClipboard) {
  QGuiApplication::clipboard()->setText(QString(TComTerminal::kMaxPasteChars + 1, u'x'));
  int refusals = 0;
  int asked = 0;
  term_.OnPasteRefused = [&](const QString&) { ++refusals; };
  term_.MaySend = [&] {
    ++asked;
    return false;
  };
  Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(refusals, 0);  // had it been read, its size would have been refused
  EXPECT_TRUE(sent_.empty());
  term_.MaySend = [&] {
    ++asked;
    return true;
  };
  Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
  EXPECT_EQ(refusals, 1);
}

TEST_F(TerminalClipboardTest, APasteBeyondTheLimitIsRefusedWholeWithItsText) {
  std::vector<QString> refusals;
  term_.OnPasteRefused = [&](const QString& message) { refusals.push_back(message); };
  const QString atLimit(TComTerminal::kMaxPasteChars, u'a');
  QGuiApplication::clipboard()->setText(atLimit);
  Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].size(), static_cast<std::size_t>(TComTerminal::kMaxPasteChars));
  EXPECT_TRUE(refusals.empty());
  sent_.clear();
  QGuiApplication::clipboard()->setText(atLimit + "b");
  Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(refusals, std::vector<QString>{QString::fromUtf8(
                          "Der Text in der Zwischenablage ist zu lang zum Einfügen: höchstens "
                          "65536 Zeichen")});
}

TEST_F(TerminalClipboardTest, OnADoubleWidthRowAClickHitsTheWideCell) {
  term_.ReceiveChunk("\x1b#6abc def\r\nabc def");
  DoubleClick(0, 9, 1000);  // the wide "e" of "def" spans cells 8 and 9
  EXPECT_EQ(term_.SelectedText().toStdString(), "def");
  DoubleClick(1, 9, 5000);  // the normal row below: cell 9 is blank
  EXPECT_EQ(term_.SelectedText(), QString());
}

}  // namespace
}  // namespace vorlix
