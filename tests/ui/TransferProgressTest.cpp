// How the progress bar tells a transfer: the texts from the figures, the
// bar following on its timer (not on every step), and "fertig" or where it
// stopped at the end, in the window's own "dl".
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

TEST(TransferProgress, StepsMoveTheBarTheTextsFollowOnTheTimer) {
  TProgressBar bar;
  EXPECT_EQ(bar.Caption(), "");  // nothing said before a transfer
  bar.BeginTransfer(10);
  EXPECT_EQ(bar.Caption(), "0 %");
  EXPECT_TRUE(bar.toolTip().startsWith("0 von 10 Bytes gesendet\n"));
  for (int i = 0; i < 5; ++i) bar.StepIt();
  EXPECT_EQ(bar.Position(), 5);
  EXPECT_EQ(bar.value(), 5);
  EXPECT_EQ(bar.Caption(), "0 %");  // a step alone does not touch the texts
  QElapsedTimer waited;
  waited.start();
  while (bar.Caption() == "0 %" && waited.elapsed() < 5000) QTest::qWait(20);
  EXPECT_EQ(bar.Caption(), "50 %");
  EXPECT_TRUE(bar.toolTip().startsWith("5 von 10 Bytes gesendet\nRate: "))
      << bar.toolTip().toStdString();
  bar.EndTransfer();
  EXPECT_EQ(bar.Caption(), "gestoppt nach 5 Bytes");
  EXPECT_TRUE(bar.toolTip().startsWith("gestoppt nach 5 von 10 Bytes ("));
  bar.EndTransfer();  // no transfer: nothing changes
  EXPECT_EQ(bar.Caption(), "gestoppt nach 5 Bytes");
}

// A transfer loop that keeps the event queue busy gets its timers late; the
// steps themselves look at the clock every few steps.
TEST(TransferProgress, StepsRefreshTheTextsWhenDueWithoutAnEventPass) {
  TProgressBar bar;
  bar.BeginTransfer(100);
  QThread::msleep(TProgressBar::kRefreshMs + 50);
  for (int i = 0; i < TProgressBar::kStepsPerClockCheck - 1; ++i) bar.StepIt();
  EXPECT_EQ(bar.Caption(), "0 %");  // the clock is not read on every step
  bar.StepIt();
  EXPECT_EQ(bar.Caption(), QStringLiteral("%1 %").arg(TProgressBar::kStepsPerClockCheck));
  for (int i = 0; i < TProgressBar::kStepsPerClockCheck; ++i) bar.StepIt();
  EXPECT_EQ(bar.Caption(), QStringLiteral("%1 %").arg(TProgressBar::kStepsPerClockCheck))
      << "refreshed again before kRefreshMs passed";
}

class TransferProgressFormTest : public test::FormTest {
 protected:
  TransferProgressFormTest() {
    std::mt19937 random(5);
    image.resize(20'000);
    for (auto& b : image) b = static_cast<char>(random());
    std::ofstream(fileName, std::ios::binary) << image;
    form.OpenDialog->Answer = [this] {
      return std::optional<QString>(QString::fromStdString(fileName));
    };
  }
  ~TransferProgressFormTest() override { std::remove(fileName.c_str()); }

  std::string image;
  std::string fileName = ::testing::TempDir() + "vorlix_progress_" + std::to_string(getpid());
};

TEST_F(TransferProgressFormTest, ACompleteTransferEndsWithFertigAndPastingIsRefusedMeanwhile) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  bool pasted = false;
  QObject::connect(form.pb, &QProgressBar::valueChanged, &form, [&](int) {
    if (form.pb->Position() != 5'000) return;
    QTimer::singleShot(0, &form, [&] {
      QGuiApplication::clipboard()->setText("pasted\n");
      QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
      QCoreApplication::sendEvent(form.ComTerminal1, &paste);
      pasted = true;
    });
  });
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_TRUE(pasted);
  recorder.WaitFor(10 + image.size() + 1, 1s);  // nothing may follow the image
  EXPECT_TRUE(recorder.Bytes() == "dl 800000\r" + image) << recorder.Bytes().size();
  EXPECT_EQ(form.pb->Caption(), "fertig");
  EXPECT_TRUE(form.pb->toolTip().startsWith("fertig: 20.000 Bytes in "));
  EXPECT_EQ(form.pb->geometry(), QRect(384, 432, 198, 25));
}

TEST_F(TransferProgressFormTest, AStoppedTransferSaysAfterHowManyBytes) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  QObject::connect(form.pb, &QProgressBar::valueChanged, &form, [this](int) {
    if (form.pb->Position() != 5'000) return;
    QTimer::singleShot(0, &form, [this] { QTest::mouseClick(form.Button6, Qt::LeftButton); });
  });
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  const std::int64_t sent = form.pb->Position();
  ASSERT_EQ(errors.size(), 1u);  // the transfer stopped at the closed port
  EXPECT_EQ(form.pb->Caption(), QStringLiteral("gestoppt nach %1 Bytes")
                                    .arg(QLocale(QLocale::German).toString(qlonglong(sent))));
  recorder.WaitFor(10 + static_cast<size_t>(sent) + 1, 200ms);
  // What reached the box is the start of what was handed to the driver (the
  // close discards what was still in flight).
  const std::string received = recorder.Bytes();
  const std::string handed = "dl 800000\r" + image.substr(0, static_cast<size_t>(sent));
  ASSERT_LE(received.size(), handed.size());
  EXPECT_TRUE(received == handed.substr(0, received.size()));
}

}  // namespace
}  // namespace vorlix
