// "dl" in the window: the engine streams the image on its own thread,
// exactly as stored, while the bar follows what has left the PC; actions
// that would corrupt the stream are refused while it runs; "schließen" and
// closing the window stop it cleanly. The line runs at 256000 baud so the
// image takes a few hundred milliseconds of line time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "FormFixture.h"
#include "serial/ComBackend.h"
#include "serial/TComComboBox.h"
#include "terminal/TComTerminal.h"
#include "tests/support/LineRecorder.h"
#include "ui/TOpenDialog.h"
#include "ui/TProgressBar.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::FormTest;

class TransferTest : public FormTest {
 protected:
  TransferTest() {
    std::mt19937 random(11);
    image.resize(kImageSize);
    for (auto& b : image) b = static_cast<char>(random());
    std::ofstream(fileName, std::ios::binary) << image;
    form.OpenDialog->Answer = [this] {
      return std::optional<QString>(QString::fromStdString(fileName));
    };
    form.ComPort->SetBaudRate(TBaudRate::br256000);
  }
  ~TransferTest() override { std::remove(fileName.c_str()); }

  // Runs `action` from the event loop once the bar has passed a quarter.
  void AtQuarter(std::function<void()> action) {
    OnceBarReaches(kImageSize / 4, std::move(action));
  }

  // Waits until the engine has ended and the window has taken its news.
  bool WaitForTheEngine() { return test::FormTest::WaitForTheEngine(form); }

  bool FileIsFree() const {
    const int fd = open(fileName.c_str(), O_RDWR);
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
  }

  static constexpr std::int64_t kImageSize = 16'000;
  std::string image;
  std::string fileName = ::testing::TempDir() + "vorlix_ui_image_" + std::to_string(getpid());
};

TEST_F(TransferTest, TheImageFollowsTheCommandByteForByteAndTheBarEndsFull) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_TRUE(WaitForTheEngine());
  recorder.WaitFor(10 + image.size(), 5s);
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r" + image);
  EXPECT_EQ(form.pb->Caption(), "fertig");
  EXPECT_EQ(form.pb->Max(), kImageSize);
  EXPECT_EQ(form.pb->Position(), kImageSize);
  EXPECT_EQ(form.pb->value(), form.pb->maximum());
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(FileIsFree());
}

TEST_F(TransferTest, CancellingTheDialogSendsNothing) {
  form.OpenDialog->Answer = [] { return std::optional<QString>(); };
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_FALSE(form.Transferring());
  EXPECT_EQ(pty.Receive(1, 50ms), "");
  EXPECT_EQ(form.pb->Position(), 0);
  EXPECT_EQ(form.pb->Max(), 100);
}

TEST_F(TransferTest, ActionsThatWouldCorruptTheStreamAreRefusedWhileItRuns) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  bool tried = false;
  AtQuarter([&] {
    tried = true;
    for (auto* button : {form.Button1, form.Button2, form.Button3, form.Button4}) {
      QTest::mouseClick(button, Qt::LeftButton);
    }
    QTest::keyClicks(form.ComTerminal1, "x");
    const int index = form.ComComboBox2->findText("115200");
    form.ComComboBox2->setCurrentIndex(index);
    emit form.ComComboBox2->activated(index);
  });
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_TRUE(WaitForTheEngine());
  recorder.WaitFor(10 + image.size(), 3s);
  recorder.WaitFor(10 + image.size() + 1, 200ms);  // nothing more may follow
  EXPECT_TRUE(tried);
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r" + image);
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 256000);
  EXPECT_EQ(form.ComComboBox2->currentText(), "9600");  // the picker returned to its entry
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(form.Transferring());
}

TEST_F(TransferTest, SchliessenStopsTheTransferWithTheErrorAndTheBarWhereItGot) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  AtQuarter([&] { QTest::mouseClick(form.Button6, Qt::LeftButton); });
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_TRUE(WaitForTheEngine());
  ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "TransmitCommChar function failed (win error code: 9)");
  const auto sent = static_cast<size_t>(form.pb->Position());
  EXPECT_GE(sent, static_cast<size_t>(kImageSize / 4));
  EXPECT_LT(sent, image.size());
  EXPECT_EQ(form.pb->Caption(), QStringLiteral("gestoppt nach %1 Bytes")
                                    .arg(QLocale(QLocale::German).toString(qlonglong(sent))));
  // The bar counts what left the PC: the box has that much, give or take
  // the driver's queue.
  recorder.WaitFor(10 + sent + kOutputQueueSize + 1, 200ms);
  const std::string got = recorder.Bytes();
  EXPECT_LE(got.size(), 10 + sent + kOutputQueueSize);
  EXPECT_GE(got.size() + kOutputQueueSize, 10 + sent);
  EXPECT_EQ(got, ("dl 800000\r" + image).substr(0, got.size()));
  EXPECT_TRUE(FileIsFree());
  EXPECT_FALSE(form.ComPort->Connected());
}

TEST_F(TransferTest, ClosingTheWindowStopsTheTransferThenCloses) {
  form.show();
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  AtQuarter([&] { QTest::mouseClick(form.Beenden, Qt::LeftButton); });
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_TRUE(PumpUntil([&] { return !form.isVisible(); }, 20'000));
  EXPECT_FALSE(form.Transferring());
  EXPECT_LT(form.pb->Position(), kImageSize);
  EXPECT_TRUE(FileIsFree());
  EXPECT_TRUE(errors.empty());
  recorder.WaitFor(image.size(), 200ms);
  const std::string got = recorder.Bytes();
  EXPECT_EQ(got, "dl 800000\r" + image.substr(0, got.size() - 10));  // a clean prefix
}

}  // namespace
}  // namespace vorlix
