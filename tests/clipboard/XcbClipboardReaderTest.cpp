// The X11 clipboard reader against real selection owners on a virtual
// display (the test runs under Xvfb): our owner program serving a text
// whole or by INCR, in UTF-8 or only as STRING, one that lies about an
// INCR transfer's size, xclip with 50 MiB (its own INCR), an owner that
// answers nothing, and no owner at all. Each read is judged by its answer
// and, where the cap matters, by how much the owner handed out before the
// reader stopped it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <optional>
#include <string>
#include <vector>

#include "clipboard/xcb/XcbClipboardReader.h"

namespace vorlix {
namespace {

// Long enough that no loaded machine makes a live owner miss it.
constexpr int kPatientDeadlineMs = 30000;
constexpr int kShortDeadlineMs = 300;

bool WaitFor(const std::function<bool()>& done, int boundMs = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

class XcbClipboardReaderTest : public ::testing::Test {
 protected:
  ~XcbClipboardReaderTest() override {
    for (QProcess* owner : owners_) {
      owner->kill();
      owner->waitForFinished();
      delete owner;
    }
  }

  // Starts `program` with `arguments` and waits until it owns the selection
  // (it prints `ready`).
  QProcess& StartOwner(const QString& program, const QStringList& arguments,
                       const char* ready = "OWNER") {
    auto* owner = new QProcess;
    owners_.push_back(owner);
    owner->start(program, arguments);
    EXPECT_TRUE(
        WaitFor([&] { return owner->canReadLine() || owner->state() == QProcess::NotRunning; }));
    EXPECT_EQ(owner->readLine().trimmed().toStdString(), ready)
        << "exit " << owner->exitCode() << ": " << owner->readAllStandardError().toStdString();
    return *owner;
  }

  QProcess& Serve(const std::string& text, const QStringList& options,
                  const QString& selection = "CLIPBOARD") {
    const QString path = dir_.filePath(QString::number(owners_.size()));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    return StartOwner(VORLIX_TEST_OWNER, QStringList{selection, path} + options);
  }

  // One read through a reader of its own, which stays (it may still drain
  // a transfer it gave up, as the view's reader does); the answer.
  TClipboardAnswer ReadOnce(TClipboardSource source, int deadlineMs = kPatientDeadlineMs) {
    readers_.push_back(TXcbClipboardReader::Connect(nullptr, deadlineMs));
    TXcbClipboardReader* reader = readers_.back().get();
    EXPECT_NE(reader, nullptr);
    std::vector<TClipboardAnswer> answers;
    const QMetaObject::Connection connection =
        QObject::connect(reader, &TClipboardReader::Answered, reader,
                         [&](const TClipboardAnswer& answer) { answers.push_back(answer); });
    reader->Read(source);
    EXPECT_TRUE(answers.empty());  // never from inside Read
    EXPECT_TRUE(WaitFor([&] { return !answers.empty(); }));
    QObject::disconnect(connection);
    return answers.empty() ? TClipboardAnswer{} : answers.front();
  }

  // The owner's report of the transfer: "SENT n" or "STOPPED n".
  static std::string Report(QProcess& owner) {
    WaitFor([&] { return owner.canReadLine(); }, 30000);
    return owner.readLine().trimmed().toStdString();
  }

  QTemporaryDir dir_;
  std::vector<QProcess*> owners_;
  std::vector<std::unique_ptr<TXcbClipboardReader>> readers_;
};

struct TServed {
  const char* name;
  std::string text;  // what the owner serves
  QStringList options;
  TClipboardOutcome outcome;
  const char* expected;  // UTF-8, for kText
};

TEST_F(XcbClipboardReaderTest, ATextWithinTheCapArrivesWholeOrByIncr) {
  const std::string atCap(kClipboardCapBytes, 'a');
  const std::string utf8Text = "Grüße\nvom Bootloader € 😀";
  const TServed rows[] = {
      {"whole", utf8Text, {}, TClipboardOutcome::kText, utf8Text.c_str()},
      {"incr in small chunks",
       utf8Text,
       {"--incr", "3"},
       TClipboardOutcome::kText,
       utf8Text.c_str()},
      {"latin-1 from an owner without UTF8_STRING",
       "Gr\xFC\xDF"
       "e",
       {"--string-only"},
       TClipboardOutcome::kText,
       "Grüße"},
      {"exactly the cap, whole", atCap, {}, TClipboardOutcome::kText, atCap.c_str()},
      {"exactly the cap, by incr",
       atCap,
       {"--incr", "10000"},
       TClipboardOutcome::kText,
       atCap.c_str()},
      {"empty", "", {}, TClipboardOutcome::kEmpty, ""},
  };
  for (const TServed& row : rows) {
    SCOPED_TRACE(row.name);
    QProcess& owner = Serve(row.text, row.options);
    const TClipboardAnswer answer = ReadOnce(TClipboardSource::kClipboard);
    EXPECT_EQ(answer.outcome, row.outcome);
    EXPECT_EQ(answer.text.toStdString(), row.expected);
    EXPECT_EQ(Report(owner), "SENT " + std::to_string(row.text.size()));
    owner.kill();
    owner.waitForFinished();
  }
}

TEST_F(XcbClipboardReaderTest, APrimarySelectionIsReadFromPrimary) {
  Serve("from primary", {}, "PRIMARY");
  Serve("from the clipboard", {}, "CLIPBOARD");
  EXPECT_EQ(ReadOnce(TClipboardSource::kPrimary).text, "from primary");
  EXPECT_EQ(ReadOnce(TClipboardSource::kClipboard).text, "from the clipboard");
}

TEST_F(XcbClipboardReaderTest, ATextBeyondTheCapIsRefusedWithoutTakingItAll) {
  const std::string overCap(kClipboardCapBytes + 1, 'b');
  {
    SCOPED_TRACE("whole: bytes left on the server");
    Serve(overCap, {});
    EXPECT_EQ(ReadOnce(TClipboardSource::kClipboard).outcome, TClipboardOutcome::kTooLong);
  }
  // An INCR transfer refused is drained (its chunks deleted unread), so the
  // owner finishes it and serves the next request.
  {
    SCOPED_TRACE("incr announcing its size: refused before any chunk is read");
    QProcess& owner = Serve(overCap, {"--incr", "4096"});
    EXPECT_EQ(ReadOnce(TClipboardSource::kClipboard).outcome, TClipboardOutcome::kTooLong);
    EXPECT_EQ(Report(owner), "SENT " + std::to_string(overCap.size()));
    EXPECT_TRUE(WaitFor([&] { return !readers_.back()->Draining(); }));
    EXPECT_EQ(ReadOnce(TClipboardSource::kClipboard).outcome, TClipboardOutcome::kTooLong);
    EXPECT_EQ(Report(owner), "SENT " + std::to_string(overCap.size()));
    owner.kill();
    owner.waitForFinished();
  }
  {
    SCOPED_TRACE("incr lying about its size: refused as soon as the cap is passed");
    const std::string huge(4 * kClipboardCapBytes, 'c');
    QProcess& owner = Serve(huge, {"--incr", "10000", "--announce", "10"});
    EXPECT_EQ(ReadOnce(TClipboardSource::kClipboard).outcome, TClipboardOutcome::kTooLong);
    EXPECT_EQ(Report(owner), "SENT " + std::to_string(huge.size()));
  }
}

TEST_F(XcbClipboardReaderTest, AnIncrTransferGivenUpIsDrainedOrEndsAtTheDrainLimit) {
  struct Row {
    const char* name;
    QStringList options;
    const char* report;  // the owner's, once the drain is over
  };
  const std::string huge(4 * kClipboardCapBytes, 'd');
  const std::string sent = "SENT " + std::to_string(huge.size());
  const Row rows[] = {
      {"an owner that goes on", {"--incr", "1000", "--tell-first"}, sent.c_str()},
      {"an owner that stalls after its first chunk",
       {"--incr", "1000", "--tell-first", "--stall"},
       "STOPPED 1000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QProcess& owner = Serve(huge, row.options);
    auto reader = TXcbClipboardReader::Connect(nullptr, kPatientDeadlineMs);
    ASSERT_NE(reader, nullptr);
    reader->Read(TClipboardSource::kClipboard);
    WaitFor([&] { return owner.canReadLine(); }, 30000);  // "CHUNK": the transfer is under way
    EXPECT_EQ(owner.readLine().trimmed().toStdString(), "CHUNK");
    reader->Cancel();
    EXPECT_EQ(Report(owner), row.report);  // within kDrainLimitMs, whatever the owner does
    owner.kill();
    owner.waitForFinished();
  }
}

TEST_F(XcbClipboardReaderTest, FiftyMebibytesFromXclipAreRefused) {
  const QString path = dir_.filePath("huge");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.resize(50 << 20));
  file.close();
  auto* xclip = new QProcess;
  owners_.push_back(xclip);
  xclip->setProcessChannelMode(QProcess::MergedChannels);
  xclip->start("xclip", {"-selection", "clipboard", "-i", "-quiet", path});
  ASSERT_TRUE(WaitFor([&] { return xclip->canReadLine(); }));  // "Waiting for selection requests"
  EXPECT_EQ(ReadOnce(TClipboardSource::kClipboard).outcome, TClipboardOutcome::kTooLong);
  // xclip serves nobody while a transfer it began is open (it drops their
  // requests): once the refused one is drained, it answers again.
  EXPECT_TRUE(WaitFor([&] { return !readers_.back()->Draining(); }));
  EXPECT_EQ(ReadOnce(TClipboardSource::kClipboard).outcome, TClipboardOutcome::kTooLong);
}

TEST_F(XcbClipboardReaderTest, AnOwnerThatNeverAnswersGivesNoAnswerAtTheDeadline) {
  Serve("never", {"--mute"}, "CLIPBOARD");
  Serve("never", {"--mute"}, "PRIMARY");
  EXPECT_EQ(ReadOnce(TClipboardSource::kClipboard, kShortDeadlineMs).outcome,
            TClipboardOutcome::kNoAnswer);
  EXPECT_EQ(ReadOnce(TClipboardSource::kPrimary, kShortDeadlineMs).outcome,
            TClipboardOutcome::kNoAnswer);
}

TEST_F(XcbClipboardReaderTest, ASelectionWithoutOwnerIsEmpty) {
  const TClipboardAnswer answer = ReadOnce(TClipboardSource::kPrimary);
  EXPECT_EQ(answer.outcome, TClipboardOutcome::kEmpty);
  EXPECT_EQ(answer.text, QString());
}

TEST_F(XcbClipboardReaderTest, AReadGivenUpOrReplacedIsNeverAnswered) {
  Serve("never", {"--mute"}, "CLIPBOARD");
  Serve("never", {"--mute"}, "PRIMARY");
  auto reader = TXcbClipboardReader::Connect(nullptr, kShortDeadlineMs);
  ASSERT_NE(reader, nullptr);
  std::vector<TClipboardOutcome> answers;
  QObject::connect(reader.get(), &TClipboardReader::Answered,
                   [&](const TClipboardAnswer& answer) { answers.push_back(answer.outcome); });
  reader->Read(TClipboardSource::kClipboard);
  reader->Cancel();
  QElapsedTimer timer;
  timer.start();
  WaitFor([&] { return timer.elapsed() > 3 * kShortDeadlineMs; });
  EXPECT_TRUE(answers.empty());
  reader->Read(TClipboardSource::kClipboard);
  reader->Read(TClipboardSource::kPrimary);  // replaces the first
  ASSERT_TRUE(WaitFor([&] { return !answers.empty(); }));
  timer.restart();
  WaitFor([&] { return timer.elapsed() > 3 * kShortDeadlineMs; });
  EXPECT_EQ(answers, std::vector<TClipboardOutcome>{TClipboardOutcome::kNoAnswer});
}

}  // namespace
}  // namespace vorlix

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
