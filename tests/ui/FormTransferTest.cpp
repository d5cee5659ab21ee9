// "dl" in the window: the image goes out exactly as stored while the bar
// follows; actions that would corrupt the stream are refused while it runs;
// "schließen" and closing the window stop it cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>
#include <fstream>
#include <random>

#include "FormFixture.h"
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
  }
  ~TransferTest() override { std::remove(fileName.c_str()); }

  // Runs `action` from the event loop once the bar has passed half the image.
  void AtHalfway(std::function<void()> action) {
    QObject::connect(form.pb, &QProgressBar::valueChanged, &form, [this, action](int) {
      if (form.pb->Position() != kImageSize / 2) return;
      QTimer::singleShot(0, &form, action);
    });
  }

  bool FileIsFree() const {
    const int fd = open(fileName.c_str(), O_RDWR);
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
  }

  static constexpr std::int64_t kImageSize = 100'000;
  std::string image;
  std::string fileName = ::testing::TempDir() + "vorlix_ui_image_" + std::to_string(getpid());
};

TEST_F(TransferTest, TheImageFollowsTheCommandByteForByteAndTheBarEndsFull) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  recorder.WaitFor(10 + image.size(), 5s);
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r" + image);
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
  EXPECT_EQ(pty.Receive(1, 50ms), "");
  EXPECT_EQ(form.pb->Position(), 0);
  EXPECT_EQ(form.pb->Max(), 100);
}

TEST_F(TransferTest, ActionsThatWouldCorruptTheStreamAreRefusedWhileItRuns) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  bool tried = false;
  AtHalfway([&] {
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
  recorder.WaitFor(10 + image.size(), 3s);
  recorder.WaitFor(10 + image.size() + 1, 200ms);  // nothing more may follow
  EXPECT_TRUE(tried);
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r" + image);
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 9600);
  EXPECT_EQ(form.ComComboBox2->currentText(), "9600");  // the picker returned to its entry
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(form.Transferring());
}

TEST_F(TransferTest, SchliessenStopsTheTransferWithTheErrorAndTheBarWhereItGot) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  AtHalfway([&] { QTest::mouseClick(form.Button6, Qt::LeftButton); });
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "TransmitCommChar function failed (win error code: 9)");
  const auto sent = static_cast<size_t>(form.pb->Position());
  EXPECT_GE(sent, static_cast<size_t>(kImageSize / 2));
  EXPECT_LT(sent, image.size());
  EXPECT_TRUE(FileIsFree());
  EXPECT_FALSE(form.ComPort->Connected());
}

TEST_F(TransferTest, ClosingTheWindowStopsTheTransferThenCloses) {
  form.show();
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  AtHalfway([&] { QTest::mouseClick(form.Beenden, Qt::LeftButton); });
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_TRUE(form.isVisible());  // still running the transfer's last step
  ASSERT_TRUE(PumpUntil([&] { return !form.isVisible(); }));
  EXPECT_LT(form.pb->Position(), kImageSize);
  EXPECT_TRUE(FileIsFree());
  EXPECT_TRUE(errors.empty());
  recorder.WaitFor(image.size(), 200ms);
  const std::string got = recorder.Bytes();
  EXPECT_EQ(got, "dl 800000\r" + image.substr(0, got.size() - 10));  // a clean prefix
}

}  // namespace
}  // namespace vorlix
