// How the progress bar tells a transfer: the texts from the figures, the
// bar following on its timer (not on every step), and "fertig" or where it
// stopped at the end, in the window's own "dl" (on a line the test steps,
// so acting "after 5000 bytes" is a point of the transfer, not a race).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <fstream>
#include <random>

#include "FormFixture.h"
#include "serial/ComBackend.h"
#include "terminal/TComTerminal.h"
#include "tests/support/LineRecorder.h"
#include "ui/TOpenDialog.h"
#include "ui/TProgressBar.h"
#include "ui/TransferTexts.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;

TEST(TransferTexts, FromTheFigures) {
  struct Row {
    TTransferFigures figures;
    const char* caption;
    const char* tip;
    const char* endCaption;
    const char* endTip;
  };
  const Row rows[] = {
      {{0, 8'388'608, 0.0},
       "0 %",
       "0 von 8.388.608 Bytes gesendet\nRate: 0 Bytes/s\nRestzeit: unbekannt",
       "gestoppt nach 0 Bytes",
       "gestoppt nach 0 von 8.388.608 Bytes (0:00:00, 0 Bytes/s)"},
      {{9'600, 8'388'608, 10.0},
       "0 %",
       "9.600 von 8.388.608 Bytes gesendet\nRate: 960 Bytes/s\nRestzeit: 2:25:28",
       "gestoppt nach 9.600 Bytes",
       "gestoppt nach 9.600 von 8.388.608 Bytes (0:00:10, 960 Bytes/s)"},
      {{4'194'304, 8'388'608, 364.1},
       "50 %",
       "4.194.304 von 8.388.608 Bytes gesendet\nRate: 11.520 Bytes/s\nRestzeit: 0:06:04",
       "gestoppt nach 4.194.304 Bytes",
       "gestoppt nach 4.194.304 von 8.388.608 Bytes (0:06:04, 11.520 Bytes/s)"},
      {{100, 100, 2.0},
       "100 %",
       "100 von 100 Bytes gesendet\nRate: 50 Bytes/s\nRestzeit: 0:00:00",
       "fertig",
       "fertig: 100 Bytes in 0:00:02 (50 Bytes/s)"},
      {{0, 0, 0.0},
       "100 %",
       "0 von 0 Bytes gesendet\nRate: 0 Bytes/s\nRestzeit: unbekannt",
       "fertig",
       "fertig: 0 Bytes in 0:00:00 (0 Bytes/s)"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(TransferCaption(row.figures).toStdString(), row.caption);
    EXPECT_EQ(TransferTip(row.figures).toStdString(), row.tip);
    EXPECT_EQ(TransferEndCaption(row.figures).toStdString(), row.endCaption);
    EXPECT_EQ(TransferEndTip(row.figures).toStdString(), row.endTip);
  }
}

TEST(TransferProgress, ReportedFiguresMoveTheBarAndItsTexts) {
  TProgressBar bar;
  EXPECT_EQ(bar.Caption(), "");  // nothing said before a transfer
  bar.ShowCopying(25, 100);
  EXPECT_EQ(bar.Caption(), "Datei lesen: 25 %");
  bar.BeginTransfer(10);
  EXPECT_EQ(bar.Caption(), "0 %");
  EXPECT_TRUE(bar.toolTip().startsWith("0 von 10 Bytes gesendet\n"));
  bar.ShowSent(5);
  EXPECT_EQ(bar.Position(), 5);
  EXPECT_EQ(bar.value(), 5);
  EXPECT_EQ(bar.Caption(), "50 %");  // at once; the tooltip on its timer
  QElapsedTimer waited;
  waited.start();
  while (!bar.toolTip().startsWith("5 von") && waited.elapsed() < 5000) QTest::qWait(20);
  EXPECT_TRUE(bar.toolTip().startsWith("5 von 10 Bytes gesendet\nRate: "))
      << bar.toolTip().toStdString();
  bar.EndTransfer();
  EXPECT_EQ(bar.Caption(), "gestoppt nach 5 Bytes");
  EXPECT_TRUE(bar.toolTip().startsWith("gestoppt nach 5 von 10 Bytes ("));
  bar.EndTransfer();  // no transfer: nothing changes
  EXPECT_EQ(bar.Caption(), "gestoppt nach 5 Bytes");
}

class TransferProgressFormTest : public test::ImageFormTest {
 protected:
  TransferProgressFormTest() : ImageFormTest(5, "vorlix_progress", 20'000) {}
};

TEST_F(TransferProgressFormTest, ACompleteTransferEndsWithFertigAndPastingIsRefusedMeanwhile) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_TRUE(RunLineUntilBarReaches(5'000));
  QGuiApplication::clipboard()->setText("pasted\n");
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
  QCoreApplication::sendEvent(form.ComTerminal1, &paste);
  FinishLine();
  ASSERT_FALSE(form.Transferring());
  recorder.WaitFor(10 + image.size() + 1, 1s);  // nothing may follow the image
  EXPECT_TRUE(recorder.Bytes() == "dl 800000\r" + image) << recorder.Bytes().size();
  EXPECT_EQ(form.pb->Caption(), "fertig");
  EXPECT_TRUE(form.pb->toolTip().startsWith("fertig: 20.000 Bytes in "));
  EXPECT_EQ(form.pb->geometry(), QRect(384, 432, 198, 25));
}

TEST_F(TransferProgressFormTest, AStoppedTransferSaysAfterHowManyBytes) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_TRUE(RunLineUntilBarReaches(5'000));
  QTest::mouseClick(form.Button6, Qt::LeftButton);
  FinishLine();
  ASSERT_FALSE(form.Transferring());
  const std::int64_t sent = form.pb->Position();
  ASSERT_EQ(errors.size(), 1u);  // the transfer stopped at the closed port
  EXPECT_EQ(form.pb->Caption(), QStringLiteral("gestoppt nach %1 Bytes")
                                    .arg(QLocale(QLocale::German).toString(qlonglong(sent))));
  // The count is what left the PC: what the driver took, less its queue at
  // most; what reached the box is a clean start of the image.
  const auto taken = static_cast<std::int64_t>(written) - 10;
  EXPECT_LE(sent, taken);
  EXPECT_GE(sent + kOutputQueueSize, taken);
  recorder.WaitFor(static_cast<size_t>(10 + taken + 1), 200ms);
  const std::string received = recorder.Bytes();
  EXPECT_LE(received.size(), static_cast<size_t>(10 + taken));
  const std::string whole = "dl 800000\r" + image;
  EXPECT_TRUE(received == whole.substr(0, received.size()));
}

}  // namespace
}  // namespace vorlix
