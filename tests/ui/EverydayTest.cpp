// The window in everyday use: what the box says before a close reaches the
// log and the view, the focus starts on "Beenden", Enter presses a focused
// button, Ctrl+Tab leaves the console, the clipboard report reads the
// operating-system text in its own coding, and a port error's detail.
#include <gtest/gtest.h>
#include <poll.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QtTest/QTest>
#include <cerrno>
#include <cstring>

#include "FormFixture.h"
#include "report/WindowsVersion.h"
#include "serial/EComPort.h"
#include "terminal/TComTerminal.h"
#include "ui/ClipboardText.h"
#include "ui/ErrorDetail.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::FormTest;

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Waits until the port's side of the line has data (the kernel hands pty
// bytes over in a worker), within a bound lateness does not reach.
bool DataWaits(TComPort& port) {
  pollfd pfd{port.PollHandle(), POLLIN, 0};
  return ::poll(&pfd, 1, 5000) == 1;
}

// ---- 1: nothing the box says before a close is lost

struct CloseRow {
  const char* what;
  QPushButton* TFormComport::*button;
};

TEST_F(FormTest, WhatArrivedBeforeACloseReachesLogAndViewWithoutAnEventPass) {
  const CloseRow rows[] = {{"baud 115", &TFormComport::Button1},
                           {"baud 9600", &TFormComport::Button3},
                           {"schliessen", &TFormComport::Button6}};
  std::string expected;
  for (const auto& row : rows) {
    Click(form.Button5);
    const std::string answer = std::string("## answer before ") + row.what + "\r\n";
    pty.Send(answer);
    ASSERT_TRUE(DataWaits(*form.ComPort)) << row.what;
    Click(form.*row.button);  // no event is processed in between
    expected += answer;
    EXPECT_EQ(form.Protokoll, expected) << row.what;
    pty.ReceiveUntilQuiet(50ms);  // what the buttons sent
  }
  EXPECT_EQ(form.ComTerminal1->Model().RowText(2).substr(0, 27), U"## answer before schliessen");
  EXPECT_TRUE(errors.empty());
}

// ---- 2 and 3: focus and keys

TEST_F(FormTest, TheFocusStartsOnBeenden) {
  EXPECT_EQ(form.focusWidget(), form.Beenden);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(QApplication::focusWidget(), form.Beenden);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // the design's chain from there
  EXPECT_EQ(QApplication::focusWidget(), form.ComTerminal1);
}

TEST_F(FormTest, CtrlTabLeavesTheConsoleTabStaysInIt) {
  form.ComTerminal1->setFocus();
  QTest::keyClick(form.ComTerminal1, Qt::Key_Tab);
  EXPECT_EQ(form.focusWidget(), form.ComTerminal1);
  QTest::keyClick(form.ComTerminal1, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(form.focusWidget(), form.ButtonClipboard);
  form.ComTerminal1->setFocus();
  QTest::keyClick(form.ComTerminal1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(form.focusWidget(), form.Beenden);
}

TEST_F(FormTest, EnterAndKeypadEnterPressTheFocusedButton) {
  Click(form.Button5);
  form.Button4->setFocus();
  QTest::keyClick(form.Button4, Qt::Key_Return);
  EXPECT_EQ(pty.Receive(14, 1s), "chorus 800000\r");
  QTest::keyClick(form.Button4, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(pty.Receive(14, 1s), "chorus 800000\r");
  QTest::keyClick(form.Button4, Qt::Key_Return, Qt::ControlModifier);  // not a plain Enter
  EXPECT_EQ(pty.Receive(1, 50ms), "");
  EXPECT_TRUE(errors.empty());
}

// ---- 5: the operating-system text in its own coding

TEST(ClipboardText, EachPartIsReadInItsOwnCoding) {
  struct Row {
    std::string log;
    std::string os;
    TOsTextCoding coding;
    const char* expectedStart;  // UTF-8
    const char* expectedOs;     // UTF-8, after "Betriebssystem: "
  };
  const Row rows[] = {
      {"Gr\xFC\xDF"
       "e",
       "Fedora Linux 40 (\xC3\x9C"
       "bung \xE2\x80\x93 Edition)",
       TOsTextCoding::kUtf8, "Grüße\r\n", "Fedora Linux 40 (Übung – Edition)\r\n"},
      {"\xE4", "Microsoft Windows XP Professional Service Pack 2 (Build 2600) \xE4",
       TOsTextCoding::kCodePage, "ä\r\n",
       "Microsoft Windows XP Professional Service Pack 2 (Build 2600) ä\r\n"},
      {"", "", TOsTextCoding::kUtf8, "\r\n", "\r\nVORLIX Version: 1.5.9"},
  };
  for (const auto& row : rows) {
    const QString text = ClipboardReportText(row.log, row.os, row.coding);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(row.expectedStart))) << text.toStdString();
    const QString afterLabel = text.section(QStringLiteral("Betriebssystem: "), 1);
    EXPECT_TRUE(afterLabel.startsWith(QString::fromUtf8(row.expectedOs))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("------ Powered by www.vorlix.example ------")));
  }
}

TEST_F(FormTest, TheClipboardReportCarriesTheOsLineAsTheSystemWroteIt) {
  Click(form.ButtonClipboard);
  const std::string os = GetWindowsVersionText();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(
      QStringLiteral("Betriebssystem: ") + QString::fromUtf8(os.data(), os.size()) + "\r\n"));
}

// ---- 10: the error box's detail

// The system's words for an error number, in the locale the test runs in.
std::string Reason(int code) { return std::strerror(code); }

TEST(ErrorDetail, PortErrorsNameTheDeviceAndTheReason) {
  struct Row {
    EComPort error;
    std::string detail;
  };
  const std::string remedy =
      "\n\nDieser Benutzer darf den Port nicht öffnen. Abhilfe: den Benutzer in die Gruppe "
      "„dialout“ aufnehmen (sudo usermod -aG dialout BENUTZERNAME) und sich danach neu "
      "anmelden.";
  const Row rows[] = {
      {EComPort("Unable to open com port", EACCES, "/dev/ttyUSB0"),
       "/dev/ttyUSB0: " + Reason(EACCES) + remedy},
      {EComPort("Unable to open com port", EBUSY, "/dev/ttyS0"), "/dev/ttyS0: " + Reason(EBUSY)},
      {EComPort("Unable to open com port", ENOENT, "/dev/ttyS7"), "/dev/ttyS7: " + Reason(ENOENT)},
      {EComPort("TransmitCommChar function failed", EBADF), "Der Port ist nicht geöffnet."},
      {EComPort("TransmitCommChar function failed", EIO, "/dev/ttyACM0"),
       "/dev/ttyACM0: " + Reason(EIO)},
  };
  for (const auto& row : rows) EXPECT_EQ(ErrorDetailOf(row.error), row.detail) << row.error.what();
  EXPECT_EQ(ErrorDetailOf(std::runtime_error("Stream-Lesefehler")), "");
}

TEST_F(FormTest, OpeningAMissingPortCarriesItsDevice) {
  form.ComPort->SetPort("ttyVORLIXMISSING9");
  std::string detail;
  try {
    form.ComPort->Open();
  } catch (const std::exception& error) {
    detail = ErrorDetailOf(error);
  }
  EXPECT_EQ(detail, "/dev/ttyVORLIXMISSING9: " + Reason(ENOENT));
}

}  // namespace
}  // namespace vorlix
