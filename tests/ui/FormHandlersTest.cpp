// The window's handlers end to end against a pseudo-terminal: open and
// close, the fixed commands, the pickers, receiving into the log, typing,
// the clipboard report, errors in the error box, and ending the program.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QtTest/QTest>
#include <random>

#include "FormFixture.h"
#include "report/WindowsVersion.h"
#include "serial/TComComboBox.h"
#include "terminal/TComTerminal.h"
#include "tests/support/LineRecorder.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::FormTest;

// Drives the window through button clicks, picker choices and key events, then reads what came of
// them: the bytes at the far end of `pty`, the state of the port and widgets, and the messages
// gathered in `errors`. These come from the fixture, which gtest builds anew for every test, so no
// port state or log carries over. Commands and typing need the port open, so tests that expect
// bytes click Button5 first. Received data arrives through the event loop, so `PumpUntil` must run
// before `Protokoll` is compared.
void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// What the user does in a picker: choose the entry with `text`.
void Pick(TComComboBox* picker, const QString& text) {
  // findText gives -1 for a missing entry. The ASSERT below then leaves only this function: the
  // calling test is marked as failed but runs on.
  const int index = picker->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  picker->setCurrentIndex(index);
  // QComboBox emits `activated` only for a user's action, not for setCurrentIndex, so the signal
  // is sent by hand; without it no handler would see the choice.
  emit picker->activated(index);
}

TEST_F(FormTest, OpenAndCloseButtonsFollowThePortState) {
  Click(form.Button5);
  EXPECT_TRUE(form.ComPort->Connected());
  Click(form.Button5);  // already open: nothing happens
  EXPECT_TRUE(form.ComPort->Connected());
  Click(form.Button6);
  Click(form.Button6);  // already closed: nothing happens
  EXPECT_FALSE(form.ComPort->Connected());
  EXPECT_TRUE(errors.empty());
}

TEST_F(FormTest, AFailingHandlerShowsTheErrorBoxAndTheWindowGoesOn) {
  Click(form.Button1);  // port closed
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "TransmitCommChar function failed (win error code: 9)");
  EXPECT_EQ(errorTitles[0], "test_ui");
  // The rate is still 9600 although the button asks for 115200: a command that could not be sent
  // must not leave the PC at a rate the box never heard of.
  EXPECT_EQ(form.ComPort->BaudRate(), TBaudRate::br9600);
  EXPECT_EQ(pty.Receive(1, 20ms), "");

  Click(form.Button5);
  Click(form.Button4);  // the window goes on as before
  // 14 bytes: 13 for "chorus 800000" and one for the carriage return.
  EXPECT_EQ(pty.Receive(14, 1s), "chorus 800000\r");
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FormTest, Baud115SwitchesTheLineButThePickerKeepsTheUsersRate) {
  Click(form.Button5);
  test::LineRecorder recorder(pty);
  Click(form.Button1);
  recorder.WaitFor(13, 1s);
  EXPECT_EQ(recorder.Bytes(), "baud 115200\r\r");
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 115200);
  EXPECT_EQ(form.ComComboBox2->currentText(), "9600");
  Click(form.Button3);
  // The recorder keeps everything since it was made, so the count is a running total: 13 bytes of
  // the first command plus 11 of "baud 9600" with its two carriage returns.
  recorder.WaitFor(24, 1s);
  EXPECT_EQ(recorder.Bytes(), "baud 115200\r\rbaud 9600\r\r");
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 9600);
}

TEST_F(FormTest, PickersApplyTheUsersChoiceAtOnce) {
  Pick(form.ComComboBox2, "57600");  // closed: only stored
  EXPECT_FALSE(form.ComPort->Connected());
  Click(form.Button5);
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 57600);
  Pick(form.ComComboBox2, "256000");  // open: the line changes without closing
  EXPECT_TRUE(form.ComPort->Connected());
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 256000);
  Pick(form.ComComboBox2, "Custom");
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 9600);

  test::PtyPair other;
  // The second pseudo-terminal is not in the picker's list, and `Pick` can choose only an entry
  // that is there.
  form.ComComboBox1->addItem(QString::fromStdString(other.PortName()));
  Pick(form.ComComboBox1, QString::fromStdString(other.PortName()));
  EXPECT_TRUE(form.ComPort->Connected());
  Click(form.Button4);
  // The command coming out of `other` proves that the open port really moved; Connected() alone
  // would also hold if it had stayed on `pty`.
  EXPECT_EQ(other.Receive(14, 1s), "chorus 800000\r");
  EXPECT_TRUE(errors.empty());
}

TEST_F(FormTest, PortListIsReadAgainWhenItDropsDownKeepingTheEntry) {
  auto* picker = form.ComComboBox1;
  const QString before = picker->currentText();
  picker->addItem("ttyGONE0");  // an adapter that has been unplugged since
  picker->showPopup();
  picker->hidePopup();
  EXPECT_EQ(picker->findText("ttyGONE0"), -1);
  EXPECT_EQ(picker->currentText(), before);
  EXPECT_EQ(form.ComPort->Port(), pty.PortName());  // dropping down applies nothing

  // An empty QComboBox selects the first item it is given by itself, so a refilled list must be
  // set back to -1, or a port nobody chose would appear as the current one.
  picker->setCurrentIndex(-1);  // no entry (the default port is missing)
  picker->showPopup();
  picker->hidePopup();
  EXPECT_EQ(picker->currentIndex(), -1);
}

TEST_F(FormTest, EveryReceivedByteReachesTheLogWhateverTheChunking) {
  Click(form.Button5);
  // A fixed seed gives the same chunks in every run, so a failure can be repeated. Lengths run
  // from 1 to 300 and the bytes take any value, zero included.
  std::mt19937 random(7);
  std::string sent;
  for (int i = 0; i < 40; ++i) {
    std::string chunk(1 + random() % 300, '\0');
    for (auto& b : chunk) b = static_cast<char>(random());
    pty.Send(chunk);
    sent += chunk;
    // Waiting only at i = 0, 7, 14, 21, 28 and 35 lets the chunks between pile up, so reads may
    // join or split them. A wait that fails here is caught by the final check.
    if (i % 7 == 0) PumpUntil([&] { return form.Protokoll.size() == sent.size(); });
  }
  // With >= a doubled byte ends the wait and shows up in the comparison below, instead of running
  // into the time-out.
  ASSERT_TRUE(PumpUntil([&] { return form.Protokoll.size() >= sent.size(); }));
  EXPECT_EQ(form.Protokoll, sent);
}

TEST_F(FormTest, LogAndViewSurviveCloseReopenAndRateSwitch) {
  Click(form.Button5);
  // The length is given because a plain literal would end at the zero byte: 5 + 1 + 4 + 2 = 12.
  // With the 6 of "second" the log reaches 18.
  pty.Send(std::string("first\0line\r\n", 12));
  ASSERT_TRUE(PumpUntil([&] { return form.Protokoll.size() == 12; }));
  Click(form.Button6);
  Click(form.Button5);
  Click(form.Button1);
  pty.Send("second");
  ASSERT_TRUE(PumpUntil([&] { return form.Protokoll.size() == 18; }));
  EXPECT_EQ(form.Protokoll, std::string("first\0line\r\nsecond", 18));
  // The zero byte stays in the log but takes no cell on the screen, so "first" and "line" stand
  // side by side.
  EXPECT_EQ(form.ComTerminal1->Model().RowText(0).substr(0, 9), U"firstline");
  EXPECT_EQ(form.ComTerminal1->Model().RowText(1).substr(0, 6), U"second");
}

TEST_F(FormTest, TypedKeysGoToTheBoxOnlyWhileThePortIsOpen) {
  form.ComTerminal1->setFocus();
  QTest::keyClicks(form.ComTerminal1, "ab");  // closed: nothing, no error
  EXPECT_EQ(pty.Receive(1, 20ms), "");
  Click(form.Button5);
  QTest::keyClicks(form.ComTerminal1, "ls");
  QTest::sendKeyEvent(QTest::Click, form.ComTerminal1, Qt::Key_Adiaeresis, QString::fromUtf8("ä"),
                      Qt::NoModifier);  // on a German keyboard
  QTest::keyClick(form.ComTerminal1, Qt::Key_Return);
  // Four keys make four bytes: "ä" leaves as the single byte E4, not as two bytes of UTF-8, and
  // Return sends a carriage return with no line feed.
  EXPECT_EQ(pty.Receive(4, 1s), "ls\xE4\r");
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(form.Protokoll.empty());  // typed bytes reach the log only as the box's echo
}

TEST_F(FormTest, ClipboardGetsTheMaskedReportAndTheLogStaysAsReceived) {
  const std::string log = std::string("boot\0", 5) + "dsID:00:11:22:33:44:55:66:77 ok\r\n\xE4";
  form.AddProtokollString(log);
  Click(form.ButtonClipboard);
  // The zero byte becomes a space and E4 becomes "ä". The 23 characters after "dsID:" give way to
  // 18 characters and five spaces, so the text behind them keeps its column.
  const QString expected =
      QString::fromUtf8(
          "boot dsID:www.vorlix.example      ok\r\nä\r\n------ Zusatzinformationen ------\r\n"
          "Betriebssystem: ") +
      QString::fromStdString(GetWindowsVersionText()) +
      "\r\nVORLIX Version: " VORLIX_VERSION "\r\n------ Powered by www.vorlix.example ------";
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected.toStdString());
  EXPECT_EQ(form.Protokoll, log);
  // Emptied first, so the second check cannot pass on the text left by the first click.
  QGuiApplication::clipboard()->clear();
  Click(form.ButtonClipboard);  // again: the same report
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected.toStdString());
}

TEST_F(FormTest, BeendenWithThePortOpenEndsTheProgramAndReleasesThePort) {
  // A window of its own, because the test has to destroy it, which it cannot do with the fixture's
  // `form`.
  auto window = std::make_unique<TFormComport>(Runner());
  window->ComPort->SetPort(pty.PortName());
  window->show();
  Click(window->Button5);
  ASSERT_TRUE(window->ComPort->Connected());
  Click(window->Beenden);
  EXPECT_FALSE(window->isVisible());
  window.reset();  // the program ends: the window destroys its components
  TComPort next;
  next.SetPort(pty.PortName());
  // An open port refuses a second open, so this succeeds only if destroying the window has let go
  // of it.
  EXPECT_NO_THROW(next.Open());
}

}  // namespace
}  // namespace vorlix
