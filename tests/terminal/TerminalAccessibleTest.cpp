// The console view to assistive technology: the screen's text, its edits
// between two readings, and what Qt's accessibility API shows of the view
// (role, name, label, text, caret, selection, events as the box writes).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <string>

#include "terminal/TComTerminal.h"
#include "terminal/TComTerminalAccessible.h"
#include "terminal/TTermModel.h"
#include "terminal/TermScreenText.h"
#include "tests/support/AccessibleEventLog.h"

namespace vorlix {
namespace {

using test::TAccessibleEventLog;
using test::TAccessibleEventRecord;

QString Apply(QString text, const TTermTextEdit& edit) {
  EXPECT_EQ(text.mid(edit.position, edit.removed.size()), edit.removed);
  return text.replace(edit.position, edit.removed.size(), edit.inserted);
}

struct EditRow {
  const char* before;
  const char* after;
  int scrolledLines;
  std::vector<TTermTextEdit> edits;
};

TEST(TermScreenText, EditsTurnOneReadingIntoTheNext) {
  const EditRow rows[] = {
      {"dbox2> ", "dbox2> ", 0, {}},
      {"dbox2> ", "dbox2> help", 0, {{7, "", "help"}}},
      {"Loading 10%", "Loading 20%", 0, {{8, "1", "2"}}},
      {"abc\ndef", "abc", 0, {{3, "\ndef", ""}}},
      {"", "U-Boot\ndbox2> ", 0, {{0, "", "U-Boot\ndbox2> "}}},
      // lines leave at the top, new ones come at the bottom
      {"A\nB\nC", "B\nC\nD", 1, {{0, "A\n", ""}, {3, "", "\nD"}}},
      {"A\nB\nC", "C\nD\nE", 2, {{0, "A\nB\n", ""}, {1, "", "\nD\nE"}}},
      // the whole screen scrolled away
      {"A\nB\nC", "D\nE\nF", 5, {{0, "A\nB\nC", ""}, {0, "", "D\nE\nF"}}},
      // a scroll not reported is one replacement
      {"A\nB\nC", "B\nC\nD", 0, {{0, "A\nB\nC", "B\nC\nD"}}},
      // a scroll reported in vain still ends at the right text
      {"A\nB", "A\nB", 1, {{0, "A\n", ""}, {0, "", "A\n"}}},
  };
  for (const EditRow& row : rows) {
    const std::vector<TTermTextEdit> edits = ScreenEdits(row.before, row.after, row.scrolledLines);
    EXPECT_EQ(edits, row.edits) << row.before << " -> " << row.after;
    QString text = row.before;
    for (const TTermTextEdit& edit : edits) text = Apply(text, edit);
    EXPECT_EQ(text, QString(row.after)) << row.before << " -> " << row.after;
  }
}

struct ScreenRow {
  std::string bytes;
  int rows;         // rows in the text
  int row;          // a row to look at
  QString rowText;  // its text
  int caretRow;
  int caretColumn;  // the caret's offset within its row
};

TEST(TermScreenText, RowsWithoutTrailingBlanksDownToTheCaretOrTheLastText) {
  const ScreenRow rows[] = {
      {"", 1, 0, "", 0, 0},
      {"dbox2> ", 1, 0, "dbox2> ", 0, 7},  // the blank before the caret stays
      {"ab   \r\ncd", 2, 0, "ab", 1, 2},
      {"ab\r\n", 2, 1, "", 1, 0},                // a line ended: the caret at the next row's start
      {"x\x1b[5;10H", 5, 4, "         ", 4, 9},  // blanks up to the caret
      {"\x1b[3;1Hbelow\x1b[1;1H", 3, 2, "below", 0, 0},  // text below the caret
      {"Ger\xe4t \x80", 1, 0, QString::fromUtf8("Gerät €"), 0, 7},
  };
  for (const ScreenRow& row : rows) {
    TTermModel model;
    model.Feed(row.bytes);
    const TTermScreenText screen = ScreenText(model);
    ASSERT_EQ(screen.rowStarts.size(), static_cast<std::size_t>(row.rows)) << row.bytes;
    EXPECT_EQ(screen.text.count('\n'), row.rows - 1) << row.bytes;
    const int start = screen.rowStarts[static_cast<std::size_t>(row.row)];
    const qsizetype end = screen.text.indexOf('\n', start);
    EXPECT_EQ(screen.text.mid(start, end < 0 ? -1 : end - start), row.rowText) << row.bytes;
    EXPECT_EQ(screen.caret,
              screen.rowStarts[static_cast<std::size_t>(row.caretRow)] + row.caretColumn)
        << row.bytes;
  }
}

// A window as the program lays it out: the label beside the panel that
// holds the view.
class TerminalAccessibleTest : public ::testing::Test {
 protected:
  TerminalAccessibleTest() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(label);
    layout->addWidget(panel);
    (new QVBoxLayout(panel))->addWidget(view);
    view->setFixedSize(view->sizeHint());  // the whole screen in sight, as in the window
    label->setBuddy(view);
    window.show();
    accessible = QAccessible::queryAccessibleInterface(view);
  }

  QAccessibleTextInterface& Text() const { return *accessible->textInterface(); }
  QString All() const { return Text().text(0, Text().characterCount()); }
  void Receive(const std::string& bytes) {
    view->ReceiveChunk(bytes);
    view->FlushDisplay();
  }

  QWidget window;
  QLabel* label = new QLabel("Comportausgabe der dbox:", &window);
  QFrame* panel = new QFrame(&window);
  TComTerminal* view = new TComTerminal(panel);
  QAccessibleInterface* accessible = nullptr;
};

TEST_F(TerminalAccessibleTest, IsATerminalNamedAndLabelledByItsLabel) {
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Terminal);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Comportausgabe der dbox:");
  view->setAccessibleName("Konsole");
  view->setAccessibleDescription("Was die dbox schreibt");
  EXPECT_EQ(accessible->text(QAccessible::Name), "Konsole");
  EXPECT_EQ(accessible->text(QAccessible::Description), "Was die dbox schreibt");
  const auto labels = accessible->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels.first().first->object(), label);
  const auto labelled =
      QAccessible::queryAccessibleInterface(label)->relations(QAccessible::Labelled);
  ASSERT_EQ(labelled.size(), 1);
  EXPECT_EQ(labelled.first().first->object(), view);
  EXPECT_TRUE(accessible->state().focusable);
  EXPECT_TRUE(accessible->state().multiLine);
}

TEST_F(TerminalAccessibleTest, TheScreensLinesAndCaretAfterBytesArrive) {
  Receive("U-Boot 1.1.6\r\n\x1b[1;32mOK\x1b[0m\r\ndbox2> ");
  EXPECT_EQ(All(), "U-Boot 1.1.6\nOK\ndbox2> ");
  EXPECT_EQ(Text().characterCount(), 12 + 1 + 2 + 1 + 7);
  EXPECT_EQ(Text().cursorPosition(), 23);  // after "dbox2> "
  int start = 0;
  int end = 0;
  const QString line = Text().textAtOffset(17, QAccessible::LineBoundary, &start, &end);
  EXPECT_EQ(start, 16);
  EXPECT_TRUE(line.startsWith("dbox2> ")) << line.toStdString();
  EXPECT_EQ(Text().text(13, 15), "OK");
}

TEST_F(TerminalAccessibleTest, CharacterPlacesMatchTheCellsShown) {
  Receive("U-Boot 1.1.6\r\ndbox2> ");
  const QSize cell = view->CellSize();
  const QRect second = Text().characterRect(14);  // "b" of "dbox2>"
  EXPECT_EQ(second.size(), cell);
  EXPECT_EQ(second.topLeft(), view->viewport()->mapToGlobal(QPoint(cell.width(), cell.height())));
  for (const int offset : {0, 5, 13, 19})
    EXPECT_EQ(Text().offsetAtPoint(Text().characterRect(offset).center()), offset);
}

TEST_F(TerminalAccessibleTest, TheSelectionIsTheOneDraggedWithTheMouse) {
  Receive("U-Boot 1.1.6\r\ndbox2> ");
  int start = -1;
  int end = -1;
  EXPECT_EQ(Text().selectionCount(), 0);
  const QSize cell = view->CellSize();
  const auto centre = [&](int row, int col) {
    return QPoint(col * cell.width() + cell.width() / 2, row * cell.height() + cell.height() / 2);
  };
  const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                         Qt::MouseButtons held) {
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
  };
  mouse(QEvent::MouseButtonPress, centre(0, 2), Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, centre(1, 4), Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, centre(1, 4), Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(view->SelectedText(), "Boot 1.1.6\ndbox2");
  EXPECT_EQ(Text().selectionCount(), 1);
  Text().selection(0, &start, &end);
  EXPECT_EQ(Text().text(start, end), "Boot 1.1.6\ndbox2");
}

// What a reader is told, applied to the text it had, gives the text it
// reads now.
QString Replay(QString text, const std::vector<TAccessibleEventRecord>& events) {
  for (const TAccessibleEventRecord& event : events) {
    if (event.type == QAccessible::TextCaretMoved) continue;
    text = Apply(text, {event.position, event.removed, event.inserted});
  }
  return text;
}

const std::initializer_list<QAccessible::Event> kTextEvents = {
    QAccessible::TextInserted, QAccessible::TextRemoved, QAccessible::TextUpdated,
    QAccessible::TextCaretMoved};

TEST_F(TerminalAccessibleTest, WhatTheBoxWritesIsToldOncePerRepaintBatch) {
  TAccessibleEventLog log;
  ASSERT_TRUE(log.Active());
  Receive("dbox2> ");
  auto events = log.Of(view, kTextEvents);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, QAccessible::TextInserted);
  EXPECT_EQ(events[0].position, 0);
  EXPECT_EQ(events[0].inserted, "dbox2> ");
  EXPECT_EQ(events[0].cursor, 7);
  EXPECT_EQ(events[1].type, QAccessible::TextCaretMoved);
  EXPECT_EQ(events[1].cursor, 7);
  // Three chunks before the view repaints: one insertion.
  log.Clear();
  const QString before = All();
  for (const char* chunk : {"h", "e", "lp "}) view->ReceiveChunk(chunk);
  EXPECT_TRUE(log.Of(view, kTextEvents).empty()) << "nothing before the repaint";
  view->FlushDisplay();
  events = log.Of(view, kTextEvents);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, QAccessible::TextInserted);
  EXPECT_EQ(events[0].position, 7);
  EXPECT_EQ(events[0].inserted, "help ");
  EXPECT_EQ(events[1].cursor, 12);
  EXPECT_EQ(Replay(before, events), All());
}

// A word cut by a repaint is told whole, once the box has written it; one
// the box stops in is told a little later. Each insertion ends at the caret.
TEST_F(TerminalAccessibleTest, AWordStillBeingWrittenIsToldWhole) {
  TAccessibleEventLog log;
  Receive("U-Boot b");
  EXPECT_TRUE(log.Of(view, kTextEvents).empty());
  Receive("oots\r\n");
  auto events = log.Of(view, {QAccessible::TextInserted});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].position, 0);
  EXPECT_EQ(events[0].inserted, "U-Boot boots\n");
  EXPECT_EQ(events[0].position + events[0].inserted.size(), Text().cursorPosition());
  log.Clear();
  Receive("dbox2> hel");
  EXPECT_TRUE(log.Of(view, kTextEvents).empty());
  QElapsedTimer waited;
  waited.start();
  while (log.Of(view, kTextEvents).empty() && waited.elapsed() < 10'000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  events = log.Of(view, {QAccessible::TextInserted});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].inserted, "dbox2> hel");
  EXPECT_EQ(events[0].position + events[0].inserted.size(), Text().cursorPosition());
}

TEST_F(TerminalAccessibleTest, LinesScrollingOffLeaveAtTheTopAsNewOnesArrive) {
  TAccessibleEventLog log;
  std::string lines;
  for (int i = 0; i <= 20; ++i) lines += "n" + std::to_string(i) + "\r\n";
  Receive(lines);
  log.Clear();
  const QString before = All();
  Receive("n21\r\nn22\r\n");
  const auto events =
      log.Of(view, {QAccessible::TextInserted, QAccessible::TextRemoved, QAccessible::TextUpdated});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, QAccessible::TextRemoved);
  EXPECT_EQ(events[0].position, 0);
  EXPECT_EQ(events[0].removed, "n1\nn2\n");
  EXPECT_EQ(events[1].type, QAccessible::TextInserted);
  EXPECT_EQ(events[1].inserted, "n21\nn22\n");
  EXPECT_EQ(Replay(before, events), All());
  EXPECT_TRUE(All().startsWith("n3\n"));
  EXPECT_TRUE(All().endsWith("n20\nn21\nn22\n"));
  EXPECT_EQ(Text().cursorPosition(), Text().characterCount());
}

// While no client is active nothing is followed; the next batch a client
// sees tells everything since as one change.
TEST_F(TerminalAccessibleTest, NothingIsFollowedWhileNoClientIsActive) {
  TAccessibleEventLog log;
  Receive("a ");
  test::TAccessibilityOn::SetActive(false);
  Receive("b ");
  test::TAccessibilityOn::SetActive(true);
  log.Clear();
  Receive("c ");
  const auto events = log.Of(view, {QAccessible::TextInserted});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].position, 2);
  EXPECT_EQ(events[0].inserted, "b c ");
}

}  // namespace
}  // namespace vorlix
