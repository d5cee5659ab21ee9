// "dl" in the window: the engine streams the image on its own thread,
// exactly as stored, while the bar follows what has left the PC; actions
// that would corrupt the stream are refused while it runs; "schließen" and
// closing the window stop it cleanly; a paste answered while the file
// dialog is open refuses "dl" without the window waiting for it. The
// engine runs on a clock the test steps (ManualLineFormTest), so "at a
// quarter" is a byte count the bar has reached, not a race.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "FormFixture.h"
#include "clipboard/TClipboardReader.h"
#include "serial/ComBackend.h"
#include "serial/TComComboBox.h"
#include "terminal/TComTerminal.h"
#include "tests/support/LineRecorder.h"
#include "ui/FormNotes.h"
#include "ui/TNote.h"
#include "ui/TOpenDialog.h"
#include "ui/TProgressBar.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::ManualLineFormTest;
using test::TManualLineClock;

class TransferTest : public test::ImageFormTest {
 protected:
  TransferTest() : ImageFormTest(11, "vorlix_ui_image") {}

  // Steps the line until the bar has passed a quarter of the image.
  bool RunToQuarter() { return RunLineUntilBarReaches(kImageSize / 4); }

  bool FileIsFree() const {
    const int fd = open(fileName.c_str(), O_RDWR);
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
  }
};

TEST_F(TransferTest, TheImageFollowsTheCommandByteForByteAndTheBarEndsFull) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  FinishLine();
  ASSERT_FALSE(form.Transferring());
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
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_TRUE(RunToQuarter());
  for (auto* button : {form.Button1, form.Button2, form.Button3, form.Button4}) {
    QTest::mouseClick(button, Qt::LeftButton);
  }
  QTest::keyClicks(form.ComTerminal1, "x");
  const int index = form.ComComboBox2->findText("115200");
  form.ComComboBox2->setCurrentIndex(index);
  emit form.ComComboBox2->activated(index);
  EXPECT_LT(form.pb->Position(), kImageSize);  // all of it while the image streamed
  FinishLine();
  recorder.WaitFor(10 + image.size(), 3s);
  recorder.WaitFor(10 + image.size() + 1, 200ms);  // nothing more may follow
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r" + image);
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 256000);
  EXPECT_EQ(form.ComComboBox2->currentText(), "9600");  // the picker returned to its entry
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(form.Transferring());
}

TEST_F(TransferTest, SchliessenStopsTheTransferWithTheErrorAndTheBarWhereItGot) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_TRUE(RunToQuarter());
  QTest::mouseClick(form.Button6, Qt::LeftButton);
  FinishLine();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "TransmitCommChar function failed (win error code: 9)");
  const auto sent = static_cast<size_t>(form.pb->Position());
  EXPECT_GE(sent, static_cast<size_t>(kImageSize / 4));
  EXPECT_LT(sent, image.size());
  EXPECT_EQ(form.pb->Caption(), QStringLiteral("gestoppt nach %1 Bytes")
                                    .arg(QLocale(QLocale::German).toString(qlonglong(sent))));
  // The bar counts what left the PC: what the driver took, less its queue
  // at most; the box has a clean start of it.
  const size_t taken = written - 10;
  EXPECT_LE(sent, taken);
  EXPECT_GE(sent + kOutputQueueSize, taken);
  recorder.WaitFor(10 + taken + 1, 200ms);
  const std::string got = recorder.Bytes();
  EXPECT_LE(got.size(), 10 + taken);
  EXPECT_EQ(got, ("dl 800000\r" + image).substr(0, got.size()));
  EXPECT_TRUE(FileIsFree());
  EXPECT_FALSE(form.ComPort->Connected());
}

TEST_F(TransferTest, ClosingTheWindowStopsTheTransferThenCloses) {
  form.show();
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_TRUE(RunToQuarter());
  lineClock.SetMode(TManualLineClock::TMode::kRealTime);  // closing waits for the engine's stop
  QTest::mouseClick(form.Beenden, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.Transferring());
  EXPECT_LT(form.pb->Position(), kImageSize);
  EXPECT_TRUE(FileIsFree());
  EXPECT_TRUE(errors.empty());
  recorder.WaitFor(image.size(), 200ms);
  const std::string got = recorder.Bytes();
  EXPECT_EQ(got, "dl 800000\r" + image.substr(0, got.size() - 10));  // a clean prefix
}

// A clipboard whose answer comes when the test says.
class TLateClipboard final : public TClipboardReader {
 public:
  void Read(TClipboardSource) override { ++reads; }
  void Cancel() override {}
  bool HasPrimary() const override { return false; }
  void Answer(const QString& text) { emit Answered({TClipboardOutcome::kText, text}); }
  int reads = 0;
};

// Lets the line run free when the window has not come back from a click
// after a minute (real time), so a window that waits for the engine ends
// that wait and the test's checks fail instead of the test hanging.
class TUnblocker {
 public:
  explicit TUnblocker(TManualLineClock& clock)
      : thread_([this, &clock] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!changed_.wait_for(lock, std::chrono::minutes(1), [this] { return back_; })) {
            clock.SetMode(TManualLineClock::TMode::kFree);
          }
        }) {}
  ~TUnblocker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      back_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool back_ = false;
  std::thread thread_;
};

// A paste whose answer comes while the file dialog is open (the dialog's
// event loop delivers it) goes out as typed; "dl" is then refused with the
// note at its button, and the window does not wait for the paste (64 KiB,
// about 68 s of line at 9600 baud): the click returns with the paste still
// going out, and nothing of "dl" reaches the box.
TEST_F(TransferTest, APasteAnsweredWhileTheDialogIsOpenRefusesDlWithoutWaiting) {
  form.ComPort->SetBaudRate(TBaudRate::br9600);
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  auto reader = std::make_unique<TLateClipboard>();
  TLateClipboard* clipboard = reader.get();
  form.ComTerminal1->SetClipboardReader(std::move(reader));
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
  QCoreApplication::sendEvent(form.ComTerminal1, &paste);
  ASSERT_EQ(clipboard->reads, 1);
  const std::string pasted(static_cast<size_t>(TComTerminal::kMaxPasteChars), 'p');
  form.OpenDialog->Answer = [&] {
    clipboard->Answer(QString::fromStdString(pasted));
    return std::optional<QString>(QString::fromStdString(fileName));
  };
  {
    TUnblocker unblocker(lineClock);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
  }
  EXPECT_TRUE(form.Transferring());  // the paste still goes out
  const TNote* note = form.findChild<TNote*>();
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->ShownAt(), form.Button2);
  EXPECT_EQ(note->text(), QString::fromUtf8(kRefusedDuringTransferText));
  EXPECT_EQ(form.pb->Caption(), "");  // no copy of the file began
  lineClock.SetMode(TManualLineClock::TMode::kFree);
  ASSERT_TRUE(WaitForTheEngine(form));
  recorder.WaitFor(pasted.size() + 1, 2s);
  EXPECT_TRUE(recorder.Bytes() == pasted) << recorder.Bytes().size() << " bytes";
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace vorlix
