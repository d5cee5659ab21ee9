// What a new user meets at the first flash: a refused click tells why at
// the control, a copy says how much it copied, a new "dl" clears the
// last transfer's "fertig", the focus frame shows from the start, the
// window offers no maximise, its frame fits on the screen, and the file
// dialog keeps its settings off the disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "FormFixture.h"
#include "clipboard/EClipboardException.h"
#include "clipboard/TClipboardWriter.h"
#include "serial/TComComboBox.h"
#include "terminal/TComTerminal.h"
#include "tests/support/LineRecorder.h"
#include "ui/DialogSettings.h"
#include "ui/FormNotes.h"
#include "ui/TNote.h"
#include "ui/TOpenDialog.h"
#include "ui/TProgressBar.h"
#include "ui/WindowPlacement.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::FormTest;

QString Refused() { return QString::fromUtf8(kRefusedDuringTransferText); }

// Searches the form's children and gives null when there is no TNote among them, so callers assert
// on the pointer before they read it. NoteOf, by contrast, hands back a reference.
TNote* NoteOfForm(QWidget& form) { return form.findChild<TNote*>(); }

// ---- the note

TEST(Note, ShowsItsTextBelowTheWidgetThenAboveWhereTheScreenEnds) {
  QWidget window;
  // The window's own area covers rows 100 to 799 and so runs past the last screen row, 767. That
  // puts one button high on the screen and one close to its lower edge.
  window.setGeometry(100, 100, 400, 700);  // on the 1024 x 768 test screen
  auto* top = new QPushButton("oben", &window);
  top->setGeometry(10, 10, 80, 25);
  auto* bottom = new QPushButton("unten", &window);
  bottom->setGeometry(10, 650, 80, 25);  // 750..775 on the screen: no room below
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  TNote& note = NoteOf(&window);
  EXPECT_EQ(&NoteOf(&window), &note) << "one note per window";

  note.ShowAt(top, "Hinweis");
  EXPECT_TRUE(note.isVisible());
  EXPECT_EQ(note.text(), "Hinweis");
  EXPECT_EQ(note.ShownAt(), top);
  const QRect topOnScreen(top->mapToGlobal(QPoint(0, 0)), top->size());
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. With the button on rows
  // 110 to 134, the note starts at row 135 plus kGap.
  EXPECT_EQ(note.pos(), QPoint(topOnScreen.left(), topOnScreen.bottom() + 1 + TNote::kGap));
  EXPECT_GT(note.RemainingMs(), 0);

  // The note is still up from the first call. A second ShowAt has to replace both text and target
  // on the same object, with no hiding in between.
  note.ShowAt(bottom, "Noch ein Hinweis");
  EXPECT_EQ(note.ShownAt(), bottom);
  EXPECT_EQ(note.text(), "Noch ein Hinweis");
  const QRect bottomOnScreen(bottom->mapToGlobal(QPoint(0, 0)), bottom->size());
  // Both edges are inclusive. With the button's top at row 750, the note's last row is 749 minus
  // kGap, which leaves exactly kGap free rows between them.
  EXPECT_EQ(note.geometry().bottom(), bottomOnScreen.top() - 1 - TNote::kGap);
  EXPECT_EQ(note.x(), bottomOnScreen.left());
}

// Processes events until `done` holds or `ms` passed.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  // Tests built on FormTest find the fixture's static PumpUntil first, with its default of 2000
  // ms. This free function serves the tests that have no fixture.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // Asks once more after the loop, so a condition met by the last event pass counts even if the
  // time ran out during that pass.
  return done();
}

TEST(Note, GoesAfterItsTime) {
  QWidget window;
  auto* button = new QPushButton("x", &window);
  window.show();
  TNote& note = NoteOf(&window);
  note.ShowAt(button, "kurz");
  ASSERT_TRUE(note.isVisible());
  // The limit is five times the showing time, so a late timer on a busy machine does not fail the
  // test. The wait ends as soon as the note is hidden.
  EXPECT_TRUE(PumpUntil([&] { return !note.isVisible(); }, TNote::kShowMs * 5));
  // Hiding also has to drop the target. Other tests take a non-null ShownAt() as proof that a note
  // stands at that control.
  EXPECT_EQ(note.ShownAt(), nullptr);
  EXPECT_EQ(note.RemainingMs(), 0);
}

TEST(FormNotes, CopiedTextGroupsTheDigitsTheGermanWay) {
  // The rows cover zero, the largest number without a dot (999), one dot, and two dots, so
  // grouping has to repeat every three digits.
  const std::pair<qint64, const char*> rows[] = {
      {0, "0 Bytes kopiert"},
      {999, "999 Bytes kopiert"},
      {12'345, "12.345 Bytes kopiert"},
      {1'234'567, "1.234.567 Bytes kopiert"},
  };
  for (const auto& [bytes, text] : rows) EXPECT_EQ(CopiedText(bytes), text);
}

// ---- the window

TEST_F(FormTest, TheClipboardButtonSaysHowManyBytesItCopied) {
  form.show();
  form.AddProtokollString("dbox2> hallo\r\n");
  QTest::mouseClick(form.ButtonClipboard, Qt::LeftButton);
  const QString copied = QGuiApplication::clipboard()->text();
  ASSERT_FALSE(copied.isEmpty());
  TNote* note = NoteOfForm(form);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->ShownAt(), form.ButtonClipboard);
  // The expected number comes from the clipboard text itself. It therefore covers the whole
  // report, not just the 14 bytes of log added above.
  EXPECT_EQ(note->text(), CopiedText(copied.size()));
  EXPECT_EQ(form.ButtonClipboard->geometry(), QRect(16, 392, 169, 25)) << "nothing moved";
}

TEST_F(FormTest, ARefusedPasteTellsWhyAtTheViewWithoutADialog) {
  form.show();
  // One character over the limit is the shortest text that must be refused.
  QGuiApplication::clipboard()->setText(QString(TComTerminal::kMaxPasteChars + 1, u'x'));
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
  QCoreApplication::sendEvent(form.ComTerminal1, &paste);
  // The paste may still be pending when sendEvent returns, so events are run until it is settled.
  // Only then is the note looked up.
  EXPECT_TRUE(PumpUntil([this] { return !form.ComTerminal1->PastePending(); }));
  TNote* note = NoteOfForm(form);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->ShownAt(), form.ComTerminal1);
  EXPECT_EQ(note->text(), QString::fromUtf8(TComTerminal::kPasteTooLongText));
  EXPECT_TRUE(errors.empty());
}

// The clipboard as Windows shows it while another program keeps it open:
// it refuses every write; the primary selection takes what it gets.
class TLockedClipboard final : public TClipboardWriter {
 public:
  void Write(TClipboardSource target, const QString&, QWidget&) override {
    // Only a write to the clipboard proper throws. Any other target returns normally and the text
    // is dropped, so selecting text in the view raises no error.
    if (target == TClipboardSource::kClipboard) throw EClipboardException();
  }
};

TEST_F(FormTest, ACopyFromTheViewIntoALockedClipboardTellsSoAtTheView) {
  form.show();
  form.ComTerminal1->SetClipboardWriter(std::make_unique<TLockedClipboard>());
  // Set through Qt directly, past the locked writer. If the text is still there at the end, the
  // failed copy changed nothing.
  QGuiApplication::clipboard()->setText("held");
  form.ComTerminal1->ReceiveChunk("dbox2 login: root");
  // The received text has to be in the view before the double click, because the click selects by
  // screen position.
  form.ComTerminal1->FlushDisplay();
  const QSize cell = form.ComTerminal1->CellSize();
  // Aims at the middle of the top left cell, so the double click takes the first word, "dbox2",
  // and stops at the blank after it.
  QTest::mouseDClick(form.ComTerminal1->viewport(), Qt::LeftButton, Qt::NoModifier,
                     QPoint(cell.width() / 2, cell.height() / 2));
  ASSERT_EQ(form.ComTerminal1->SelectedText(), "dbox2");
  QTest::keyClick(form.ComTerminal1, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  TNote* note = NoteOfForm(form);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->ShownAt(), form.ComTerminal1);
  EXPECT_EQ(note->text(), QString::fromUtf8("Zwischenablage kann nicht geöffnet werden"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "held");
  EXPECT_TRUE(errors.empty()) << "a note, no error box";
}

TEST_F(FormTest, TheFocusFrameShowsFromTheStart) {
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  ASSERT_EQ(QApplication::focusWidget(), form.Beenden);
  EXPECT_TRUE(form.testAttribute(Qt::WA_KeyboardFocusChange));
  const QImage shown = form.Beenden->grab().toImage();
  // The same button is drawn twice with only this attribute changed, so a difference between the
  // two images comes from the focus frame.
  form.setAttribute(Qt::WA_KeyboardFocusChange, false);  // as before: no frame until a Tab
  const QImage hidden = form.Beenden->grab().toImage();
  EXPECT_NE(shown, hidden) << "the focused button is drawn with its focus frame";
}

TEST_F(FormTest, TheWindowOffersNoMaximiseAndStaysItsSize) {
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "Qt passes exactly the buttons asked for";
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Setting the state directly does not go through the title bar's buttons, so the missing
  // maximise hint cannot stop it. The form has to take the state back itself, possibly only after
  // some events, hence the wait.
  form.setWindowState(Qt::WindowMaximized);  // what Qt's own title bar does on Wayland
  EXPECT_TRUE(PumpUntil([this] { return !form.windowState().testFlag(Qt::WindowMaximized); }));
  EXPECT_EQ(form.size(), QSize(593, 477));
  // Whatever undoes the maximised state must leave the minimised one alone.
  form.setWindowState(Qt::WindowMinimized);  // minimising still works
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.windowState().testFlag(Qt::WindowMinimized));
}

TEST_F(FormTest, OnTheTestScreenTheFrameOpensAtTheDesignPosition) {
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The frame's margins can be known only once the platform has framed the window. Until they are
  // non-zero, the positions below would say nothing about the frame.
  EXPECT_TRUE(PumpUntil([this] { return FrameOf(&form) != QMargins(); }))
      << "the offscreen platform frames its windows too";
  QCoreApplication::processEvents();
  EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(349, 201));
  // frameGeometry() includes the frame and geometry() does not. The design position belongs to the
  // frame's corner, so margins of 4 left and 30 top, say, would put the inner area at (353, 231).
  EXPECT_EQ(form.geometry().topLeft(),
            QPoint(349, 201) + QPoint(FrameOf(&form).left(), FrameOf(&form).top()));
}

TEST_F(FormTest, TheFileDialogFindsNoPlaceToWriteItsSettings) {
  // Nothing in this test redirects the settings, so the path has to be in force already when the
  // object is made.
  const QSettings settings(QSettings::UserScope, "QtProject");
  EXPECT_TRUE(settings.fileName().startsWith(kNoSettingsPath)) << settings.fileName().toStdString();
  {
    QSettings writer(QSettings::UserScope, "QtProject");
    writer.setValue("FileDialog/probe", 1);
    // QSettings may put off writing. sync() forces the attempt, so that status() can report its
    // failure.
    writer.sync();
    EXPECT_NE(writer.status(), QSettings::NoError) << "nowhere to write to";
  }
}

// The next dialog of the run opens as the last one was left: its folder,
// its history and the view the user chose, as Qt's settings would have
// kept them.
TEST(OpenDialog, TheNextDialogStartsWhereTheLastWasLeft) {
  // The process id keeps test runs at the same time out of each other's folder.
  const std::string folder = ::testing::TempDir() + "vorlix-dialog-" + std::to_string(getpid());
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  const QString file = QString::fromStdString(folder + "/image.bin");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the dialog selects it.
  std::ofstream(file.toStdString()) << "x";
  QWidget owner;
  TOpenDialog open(&owner);
  QString shownIn;
  QStringList history;
  QFileDialog::ViewMode view = QFileDialog::Detail;
  const auto answer = [&](bool choose) {
    // Execute() blocks until the dialog closes, so the answer is queued first and runs inside the
    // dialog's own event loop. `choose` is captured by copy because the parameter is gone by then;
    // the rest refers to locals of the test.
    QTimer::singleShot(0, [&, choose] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // Folder, history and view are read before anything is changed, so on the second run they
      // show what the dialog was opened with.
      shownIn = dialog->directory().absolutePath();
      history = dialog->history();
      view = dialog->viewMode();
      if (choose) {
        dialog->setViewMode(QFileDialog::List);  // the user's choice of view
        dialog->selectFile(file);
        // QFileDialog declares accept() protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
      } else {
        dialog->reject();
      }
    });
  };
  answer(true);
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(view, QFileDialog::Detail) << "the first dialog shows Qt's default view";
  EXPECT_EQ(open.FileName(), file);
  EXPECT_FALSE(open.State().isEmpty());
  answer(false);
  EXPECT_FALSE(open.Execute()) << "cancelled";
  EXPECT_EQ(shownIn, QFileInfo(file).absolutePath());
  EXPECT_EQ(view, QFileDialog::List) << "the view the user chose";
  EXPECT_TRUE(history.contains(QFileInfo(file).absolutePath())) << history.join(", ").toStdString();
  std::remove(file.toStdString().c_str());
  // rmdir removes only an empty folder, so the file has to go first.
  QDir().rmdir(QString::fromStdString(folder));
}

// ---- during and after a transfer

class FirstFlashTransferTest : public test::ImageFormTest {
 protected:
  // The fixed seed gives the same image bytes on every run.
  FirstFlashTransferTest() : ImageFormTest(7, "vorlix_first_flash") {}

  // "dl" and the transfer to its end (the line stepped by the test), the
  // window having taken the news.
  void Download() {
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    FinishLine();
    ASSERT_FALSE(form.Transferring());
  }
};

TEST_F(FirstFlashTransferTest, EveryRefusalTellsWhyAtTheRefusedControl) {
  form.show();
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  std::vector<std::pair<QString, QString>> seen;  // refused control, note shown there
  // Records a placeholder when the note is missing or stands at another control, so the comparison
  // at the end names the control that failed.
  const auto noteAt = [this, &seen](QWidget* refused) {
    TNote* note = NoteOfForm(form);
    seen.emplace_back(refused->objectName(), note != nullptr && note->ShownAt() == refused
                                                 ? note->text()
                                                 : QStringLiteral("(no note there)"));
  };
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  // Stops at 4000 of 16000 bytes. The line moves only when stepped, so every refused action below
  // falls within the transfer.
  ASSERT_TRUE(RunLineUntilBarReaches(kImageSize / 4));
  for (auto* button : {form.Button1, form.Button2, form.Button3, form.Button4}) {
    QTest::mouseClick(button, Qt::LeftButton);
    noteAt(button);
  }
  const int index = form.ComComboBox2->findText("115200");
  form.ComComboBox2->setCurrentIndex(index);
  // setCurrentIndex from code does not emit activated(), which Qt sends only for a user's choice,
  // so the test emits it.
  emit form.ComComboBox2->activated(index);
  noteAt(form.ComComboBox2);
  QTest::keyClicks(form.ComTerminal1, "x");
  noteAt(form.ComTerminal1);
  FinishLine();
  const std::vector<std::pair<QString, QString>> expected{
      {"Button1", Refused()}, {"Button2", Refused()},      {"Button3", Refused()},
      {"Button4", Refused()}, {"ComComboBox2", Refused()}, {"ComTerminal1", Refused()}};
  EXPECT_EQ(seen, expected);
  // All of it, however long a busy machine takes to read it; then a while
  // more in which nothing may follow.
  recorder.WaitFor(10 + image.size(), 10s);
  // The command "dl 800000\r" is 10 bytes, so command and image make 16010. Waiting for byte 16011
  // should run the full 200 ms.
  recorder.WaitFor(10 + image.size() + 1, 200ms);
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r" + image) << "the refused actions sent nothing";
  EXPECT_EQ(form.Button1->geometry(), QRect(16, 432, 75, 25)) << "nothing moved";
}

TEST_F(FirstFlashTransferTest, ANewDlClearsTheLastFertigAndCancellingKeepsIt) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  Download();
  ASSERT_EQ(form.pb->Caption(), "fertig");
  // An empty optional stands for a cancelled dialog.
  form.OpenDialog->Answer = [] { return std::optional<QString>(); };
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_EQ(form.pb->Caption(), "fertig") << "a cancelled dialog leaves the bar as it was";

  // The folder does not exist, so the choice goes through but the file cannot be opened.
  chosen = QString::fromStdString(::testing::TempDir() + "vorlix-no-such-folder/image.bin");
  form.OpenDialog->Answer = [this] { return std::optional<QString>(chosen); };
  Download();
  // Exactly one error in the whole test also shows that the first transfer and the cancelled
  // dialog raised none.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].startsWith("Datei ")) << errors[0].toStdString();
  EXPECT_EQ(form.pb->Caption(), "") << "no \"fertig\" of the image before";
  EXPECT_EQ(form.pb->toolTip(), "");
  // Still 16000 from the first transfer: only caption and tooltip are cleared.
  EXPECT_EQ(form.pb->Position(), kImageSize) << "the bar's position is left as it was";
}

}  // namespace
}  // namespace vorlix
