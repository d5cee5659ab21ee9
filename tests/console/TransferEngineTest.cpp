// The transfer engine against a fake line on a virtual clock: time moves
// only when the engine sleeps, so every figure below (how far the engine
// runs ahead of the wire, when "done" comes, how long the stream takes) is
// exact and independent of how busy the machine is. The fake line sends at
// the line rate whatever its driver reports, so a driver that hides its
// queue (pseudo-terminal, many USB adapters) and one that counts it (a
// UART) are both played. One test runs the engine on a real pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>

#include "console/ConsoleCommands.h"
#include "console/ImageFile.h"
#include "console/TTransferEngine.h"
#include "serial/BaudRates.h"
#include "serial/ComBackend.h"
#include "serial/EComPort.h"
#include "serial/TComPort.h"
#include "tests/support/LineRecorder.h"
#include "tests/support/PtyPair.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using TimePoint = TLineClock::TimePoint;

// Virtual time: SleepFor moves it on and runs the hooks that fall due, on
// the sleeping (engine's) thread, outside any lock of the engine or port.
class TVirtualClock final : public TLineClock {
 public:
  TimePoint Now() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  void SleepFor(std::chrono::nanoseconds duration) override {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      longest_ = std::max(longest_, duration);
      now_ += std::max(duration, std::chrono::nanoseconds(1));
      while (!hooks_.empty() && hooks_.front().first <= now_) {
        due.push_back(std::move(hooks_.front().second));
        hooks_.erase(hooks_.begin());
      }
    }
    for (auto& hook : due) hook();
  }
  // Runs `hook` at the first sleep that reaches `at`.
  void At(TimePoint at, std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hooks_.emplace_back(at, std::move(hook));
  }
  TimePoint Start() const { return TimePoint{}; }
  // The longest sleep asked for so far.
  std::chrono::nanoseconds Longest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return longest_;
  }

 private:
  std::mutex mutex_;
  TimePoint now_{};
  std::chrono::nanoseconds longest_{0};
  std::vector<std::pair<TimePoint, std::function<void()>>> hooks_;
};

// One byte as the line handled it: when the driver took it and when it
// had left the wire.
struct TWireByte {
  char value;
  TimePoint taken;
  TimePoint left;
};

// A line that sends at its rate in virtual time. `counts` says whether the
// driver reports its queue; `takesAtOnce` is what it buffers (a
// pseudo-terminal takes about 64 KiB).
class TFakeLine final : public TComBackend {
 public:
  TFakeLine(TVirtualClock& clock, bool counts) : clock_(clock), counts_(counts) {}

  int refuseAtByte = -1;  // the byte (counted from 0) the driver refuses, EIO
  size_t takesAtOnce = 64 * 1024;

  void Open(const std::string&, int bits) override {
    open_ = true;
    bits_ = bits;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  void SetBitsPerSecond(int bits) override { bits_ = bits; }
  size_t TryTransmit(const char* data, size_t size, const char* situation) override {
    if (!open_) RaiseComPortError(situation, NotOpenErrorCode());
    const TimePoint now = clock_.Now();
    const size_t room = takesAtOnce - std::min(takesAtOnce, Unsent(now));
    const size_t taken = std::min(room, size);
    for (size_t i = 0; i < taken; ++i) {
      if (static_cast<int>(wire.size()) == refuseAtByte) RaiseComPortError(situation, 5);
      const TimePoint start = std::max(now, wire.empty() ? now : wire.back().left);
      wire.push_back({data[i], now, start + Frame()});
    }
    takenCount += taken;
    return taken;
  }
  int OutputQueued() const override {
    return counts_ && open_ ? static_cast<int>(Unsent(clock_.Now())) : 0;
  }
  std::string ReadAvailable(bool& hungUp) override {
    hungUp = hangUpNext;
    if (hungUp) open_ = false;
    return {};
  }
  int PollHandle() const override { return -1; }

  std::chrono::nanoseconds Frame() const {
    return std::chrono::nanoseconds(1'000'000'000LL * kBitsPerFrame / bits_);
  }
  // Bytes taken but not yet off the wire at `at`.
  size_t Unsent(TimePoint at) const {  // the wire leaves in order: `left` only grows
    const auto firstUnsent = std::partition_point(wire.begin(), wire.end(),
                                                  [&](const TWireByte& b) { return b.left <= at; });
    return static_cast<size_t>(wire.end() - firstUnsent);
  }
  // Bytes off the wire by `at`.
  size_t LeftBy(TimePoint at) const { return wire.size() - Unsent(at); }
  std::string Bytes() const {
    std::string bytes;
    for (const auto& b : wire) bytes.push_back(b.value);
    return bytes;
  }

  std::vector<TWireByte> wire;
  std::atomic<size_t> takenCount{0};  // wire.size(), readable while the engine works
  bool hangUpNext = false;

 private:
  TVirtualClock& clock_;
  bool counts_;
  bool open_ = false;
  int bits_ = 9600;
};

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

const std::string kCommand = "dl 800000\r";

// An engine on a fake line at `bits` per second, with a file to send.
class EngineOnFakeLine : public ::testing::TestWithParam<bool> {
 protected:
  EngineOnFakeLine() {
    auto line = std::make_unique<TFakeLine>(clock, GetParam());
    fake = line.get();
    port = std::make_unique<TComPort>(std::move(line));
    port->SetBaudRate(TBaudRate::br115200);
    port->Open();
    engine = std::make_unique<TTransferEngine>(*port, clock);
    engine->SetOnChanged([this](const TTransferStatus& now) { Seen(now); });
  }
  ~EngineOnFakeLine() override {
    engine.reset();
    std::remove(fileName.c_str());
  }

  // Called from the engine's OnChanged, under the engine's lock: takes
  // only the test's own lock, never the engine's.
  void Seen(const TTransferStatus& now) {
    std::lock_guard<std::mutex> lock(mutex);
    if (now.end != TJobEnd::kNone) ended = true;
    changed.notify_all();
  }

  void WriteImage(const std::string& bytes) { std::ofstream(fileName, std::ios::binary) << bytes; }

  // Waits (in real time, generously) until the job has ended.
  TTransferStatus WaitForEnd() {
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait_for(lock, 60s, [this] { return ended; });
      ended = false;
    }
    EXPECT_FALSE(engine->Busy());
    return engine->TakeEnding().value_or(TTransferStatus{});
  }

  static std::string ErrorText(const TTransferStatus& status) { return status.error.text; }

  TVirtualClock clock;
  TFakeLine* fake = nullptr;
  std::unique_ptr<TComPort> port;
  std::unique_ptr<TTransferEngine> engine;
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;  // a job has ended since the last WaitForEnd
  std::string fileName = ::testing::TempDir() + "vorlix_engine_" + std::to_string(getpid());
};

INSTANTIATE_TEST_SUITE_P(Drivers, EngineOnFakeLine, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Counting" : "Silent"; });

TEST_P(EngineOnFakeLine, SendsCommandPauseThenTheImageAndIsDoneOnlyWhenTheWireIs) {
  const std::string image = RandomBytes(20'000, 1);
  WriteImage(image);
  TimePoint doneAt{};
  engine->SetOnChanged([&](const TTransferStatus& now) {
    if (now.end != TJobEnd::kNone) doneAt = clock.Now();
    Seen(now);
  });
  engine->StartImage(fileName);
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(status.end, TJobEnd::kDone) << ErrorText(status);
  ASSERT_EQ(fake->Bytes(), kCommand + image);
  // 10 ms between the command's characters, none after the CR, 500 ms
  // before the image.
  for (size_t i = 1; i < kCommand.size(); ++i) {
    EXPECT_GE(fake->wire[i].taken - fake->wire[i - 1].taken, 10ms) << i;
  }
  EXPECT_GE(fake->wire[kCommand.size()].taken - fake->wire[kCommand.size() - 1].taken, 500ms);
  EXPECT_LT(fake->wire[kCommand.size()].taken - fake->wire[kCommand.size() - 1].taken, 520ms);
  // Done means the last byte has left the wire.
  EXPECT_GE(doneAt, fake->wire.back().left);
  EXPECT_EQ(status.sent, image.size());
  EXPECT_EQ(status.onWire, image.size());
  EXPECT_EQ(status.total, image.size());
}

TEST_P(EngineOnFakeLine, NeverMoreThanTheOutputQueueAheadOfTheWireAndKeepsItBusy) {
  const std::string image = RandomBytes(50'000, 2);
  WriteImage(image);
  engine->StartImage(fileName);
  const TTransferStatus status = WaitForEnd();
  ASSERT_EQ(status.end, TJobEnd::kDone);
  // The rate the status gives never exceeds the line's (115200 bit/s).
  EXPECT_LE(static_cast<double>(status.onWire), status.streamSeconds * 11520 + 1);
  size_t ahead = 0;
  for (size_t i = 0; i < fake->wire.size(); ++i) {
    ahead = std::max(ahead, i + 1 - fake->LeftBy(fake->wire[i].taken));
  }
  EXPECT_LE(ahead, static_cast<size_t>(kOutputQueueSize));
  // The image streams at the line's pace: within 1 % of its line time.
  const auto first = fake->wire[kCommand.size()];
  const auto streamed = fake->wire.back().left - first.taken;
  const auto lineTime = fake->Frame() * static_cast<long>(image.size());
  EXPECT_LE(streamed.count(), lineTime.count() * 101 / 100);
}

TEST_P(EngineOnFakeLine, CloseMidStreamFailsAsAClosedPortAndCountsWhatLeft) {
  WriteImage(RandomBytes(30'000, 3));
  TimePoint closedAt{};
  clock.At(clock.Start() + 1s, [&] {
    closedAt = clock.Now();
    port->Close();
  });
  engine->StartImage(fileName);
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(status.end, TJobEnd::kFailed);
  EXPECT_EQ(ErrorText(status), "TransmitCommChar function failed (win error code: 9)");
  const size_t leftAtClose = fake->LeftBy(closedAt) - kCommand.size();
  EXPECT_LE(status.sent, leftAtClose + kOutputQueueSize);  // nothing sent after the close
  EXPECT_LE(status.onWire, leftAtClose + kOutputQueueSize);
  EXPECT_GE(status.onWire + kOutputQueueSize, leftAtClose);
}

TEST_P(EngineOnFakeLine, CloseWhileDrainingIsAFailureNotDone) {
  const std::string image = RandomBytes(2'000, 4);
  WriteImage(image);
  engine->SetOnChanged([&](const TTransferStatus& now) {
    if (now.phase == TJobPhase::kDraining) clock.At(clock.Now(), [&] { port->Close(); });
    Seen(now);
  });
  engine->StartImage(fileName);
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(status.end, TJobEnd::kFailed);
  EXPECT_EQ(ErrorText(status), "TransmitCommChar function failed (win error code: 9)");
}

// A close while the file is being copied ends the copy there and the job
// as on a closed port, before a byte of the image is sent.
TEST_P(EngineOnFakeLine, CloseWhileCopyingFailsAtOnce) {
  constexpr size_t kSize = 8 * TImageFile::kChunkSize;
  WriteImage(RandomBytes(kSize, 12));
  bool closed = false;
  engine->SetOnChanged([&](const TTransferStatus& now) {
    if (!closed && now.phase == TJobPhase::kCopying && now.copied > 0) {
      closed = true;
      port->Close();  // "schließen" (not a call of the engine)
    }
    Seen(now);
  });
  engine->StartImage(fileName);
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(ErrorText(status), "TransmitCommChar function failed (win error code: 9)");
  EXPECT_FALSE(status.streaming);
  EXPECT_LT(status.copied, kSize);
  EXPECT_EQ(fake->Bytes(), kCommand);
}

TEST_P(EngineOnFakeLine, HangUpSeenByTheReaderEndsTheLineAndAReopenDoesNotContinueIt) {
  WriteImage(RandomBytes(30'000, 5));
  const TimePoint hangUpAt = clock.Start() + 1s;
  clock.At(hangUpAt, [&] {
    fake->hangUpNext = true;
    port->PumpReceived();  // the reader sees the hang-up
    fake->hangUpNext = false;
    port->Open();  // and the user opens again at once
  });
  engine->StartImage(fileName);
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(status.end, TJobEnd::kFailed);
  EXPECT_EQ(ErrorText(status), "TransmitCommChar function failed (win error code: 9)");
  EXPECT_TRUE(port->Connected());
  EXPECT_LE(fake->wire.back().taken, hangUpAt + 1ms);  // not a byte on the new line
}

TEST_P(EngineOnFakeLine, RefusedByteStopsWithTheDriversErrorAfterTheBytesBefore) {
  const std::string image = RandomBytes(1'000, 6);
  WriteImage(image);
  fake->refuseAtByte = static_cast<int>(kCommand.size()) + 300;
  engine->StartImage(fileName);
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(ErrorText(status), "TransmitCommChar function failed (win error code: 5)");
  EXPECT_EQ(fake->Bytes(), kCommand + image.substr(0, 300));
}

TEST_P(EngineOnFakeLine, StopEndsQuietlyAndSendsNothingMore) {
  WriteImage(RandomBytes(30'000, 7));
  clock.At(clock.Start() + 1s, [&] { engine->RequestStop(); });
  engine->StartImage(fileName);
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(status.end, TJobEnd::kStopped);
  EXPECT_FALSE(status.error);
  EXPECT_LT(fake->wire.size(), 30'000u);
  EXPECT_LE(fake->wire.back().taken, clock.Start() + 1s + 1ms);
}

TEST_P(EngineOnFakeLine, MissingFileFailsAfterTheCommandWithNothingElseSent) {
  engine->StartImage(fileName + ".missing");
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(status.end, TJobEnd::kFailed);
  EXPECT_EQ(
      ErrorText(status).rfind("Datei " + fileName + ".missing kann nicht geöffnet werden. ", 0), 0u)
      << ErrorText(status);
  EXPECT_EQ(fake->Bytes(), kCommand);
  EXPECT_EQ(status.total, 0u);
}

TEST_P(EngineOnFakeLine, ClosedPortFailsOnTheCommandsFirstCharacter) {
  port->Close();
  WriteImage("abc");
  engine->StartImage(fileName);
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(ErrorText(status), "TransmitCommChar function failed (win error code: 9)");
  EXPECT_EQ(fake->Bytes(), "");
}

TEST_P(EngineOnFakeLine, TypedBytesGoOutInOrderAtTheLinesPace) {
  const std::string first = RandomBytes(3'000, 8);
  const std::string second = "after\r";
  clock.At(clock.Start() + 10ms, [&] { engine->SendTyped(second); });
  engine->SendTyped(first);
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(status.end, TJobEnd::kDone);
  EXPECT_EQ(fake->Bytes(), first + second);
  for (size_t i = 0; i < fake->wire.size(); ++i) {
    EXPECT_LE(i + 1 - fake->LeftBy(fake->wire[i].taken), static_cast<size_t>(kOutputQueueSize));
  }
}

TEST_P(EngineOnFakeLine, TypedBytesOnAClosedPortFailWithTheWriteError) {
  port->Close();
  engine->SendTyped("x");
  EXPECT_EQ(ErrorText(WaitForEnd()), "WriteFile function failed (win error code: 9)");
}

TEST_P(EngineOnFakeLine, ALineThatTakesNothingFailsAfterTheWriteTimeOut) {
  fake->takesAtOnce = 0;
  engine->SendTyped("x");
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(ErrorText(status), "WriteFile function failed (win error code: " +
                                   std::to_string(TimeoutErrorCode()) + ")");
  EXPECT_GE(clock.Now() - clock.Start(), 1100ms);
}

// Each key is queued just as the job has handed the one before to the line,
// so it races the job's taking of its last bytes and its end: each byte
// goes out, in order, and whenever the engine says it is idle every byte
// queued so far has been handed to the line (none waits for the next key).
// Also run under ThreadSanitizer.
TEST_P(EngineOnFakeLine, TypedBytesRacingTheJobsEndAllGoOutInOrder) {
  constexpr int kKeys = 10'000;
  std::string expected;
  for (int i = 0; i < kKeys; ++i) {
    const char key = static_cast<char>('a' + i % 26);
    expected.push_back(key);
    engine->SendTyped(std::string(1, key));
    while (fake->takenCount < expected.size() && engine->Busy()) std::this_thread::yield();
    if (!engine->Busy()) {
      ASSERT_EQ(fake->wire.size(), expected.size()) << "key " << i;
    }
  }
  for (int i = 0; i < 60'000 && engine->Busy(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(engine->Busy());
  EXPECT_EQ(fake->Bytes(), expected);
  while (const auto ending = engine->TakeEnding()) EXPECT_EQ(ending->end, TJobEnd::kDone);
}

// How a job ended stays until the owner takes it, even when the next job
// starts first.
TEST_P(EngineOnFakeLine, AnUnreadEndingSurvivesTheNextLaunch) {
  port->Close();
  engine->SendTyped("x");
  for (int i = 0; i < 60'000 && engine->Busy(); ++i) std::this_thread::sleep_for(1ms);
  port->Open();
  engine->SendTyped("y");
  for (int i = 0; i < 60'000 && engine->Busy(); ++i) std::this_thread::sleep_for(1ms);
  const auto first = engine->TakeEnding();
  const auto second = engine->TakeEnding();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->end, TJobEnd::kFailed);
  EXPECT_EQ(first->error.text, "WriteFile function failed (win error code: 9)");
  EXPECT_EQ(second->end, TJobEnd::kDone);
  EXPECT_FALSE(second->error);
  EXPECT_FALSE(engine->TakeEnding());
  EXPECT_EQ(fake->Bytes(), "y");
}

// "dl" while typed bytes still go out starts nothing and waits for nothing:
// the typed job is held in its first wait until the test lets it go.
TEST_P(EngineOnFakeLine, AnImageAskedForWhileAJobRunsStartsNothing) {
  WriteImage("image");
  std::mutex holdMutex;
  std::condition_variable holdChanged;
  bool held = false;
  bool released = false;
  clock.At(clock.Start(), [&] {
    std::unique_lock<std::mutex> lock(holdMutex);
    held = true;
    holdChanged.notify_all();
    holdChanged.wait(lock, [&] { return released; });
  });
  const std::string typed = RandomBytes(1'000, 10);
  engine->SendTyped(typed);
  {
    std::unique_lock<std::mutex> lock(holdMutex);
    holdChanged.wait(lock, [&] { return held; });
  }
  EXPECT_FALSE(engine->StartImage(fileName));
  EXPECT_TRUE(engine->Busy());
  EXPECT_FALSE(engine->StreamsImage());
  {
    std::lock_guard<std::mutex> lock(holdMutex);
    released = true;
    holdChanged.notify_all();
  }
  EXPECT_EQ(WaitForEnd().end, TJobEnd::kDone);
  EXPECT_EQ(fake->Bytes(), typed);
}

// ---- answers to the box's queries

// Holds the engine's thread in its first sleep (a line that took nothing)
// until Release(), so the test queues bytes while the job waits.
class THold {
 public:
  explicit THold(TVirtualClock& clock) {
    clock.At(clock.Start(), [this] {
      std::unique_lock<std::mutex> lock(mutex_);
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    });
  }
  ~THold() { Release(); }
  void WaitHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
};

TEST_P(EngineOnFakeLine, AnswersGoOutBehindWhatWasTypedBeforeThem) {
  fake->takesAtOnce = 0;
  THold hold(clock);
  engine->SendTyped("ls");
  hold.WaitHeld();
  EXPECT_TRUE(engine->SendAnswer("\x1b[5;9R"));
  engine->SendTyped("\r");
  EXPECT_TRUE(engine->SendAnswer("\x1b[0n"));
  fake->takesAtOnce = 64 * 1024;
  hold.Release();
  EXPECT_EQ(WaitForEnd().end, TJobEnd::kDone);
  EXPECT_EQ(fake->Bytes(), "ls\x1b[5;9R\r\x1b[0n");
}

// A line that takes nothing: the answers queued and the one the job has in
// hand fill the backlog, every further one is dropped at once; at the
// write time-out they go, quietly: no error, nothing sent.
TEST_P(EngineOnFakeLine, AnswersTheLineDoesNotTakeAreBoundedAndDroppedQuietly) {
  fake->takesAtOnce = 0;
  const std::string answer = "\x1b[21;80R";  // 9 bytes
  THold hold(clock);
  ASSERT_TRUE(engine->SendAnswer(answer));
  hold.WaitHeld();
  size_t accepted = 1;
  for (int i = 0; i < 100; ++i) accepted += engine->SendAnswer(answer) ? 1 : 0;
  EXPECT_EQ(accepted, kAnswerBacklogBytes / answer.size());
  hold.Release();
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(status.end, TJobEnd::kDone);
  EXPECT_FALSE(status.error);
  EXPECT_EQ(fake->Bytes(), "");
  EXPECT_GE(clock.Now() - clock.Start(), 1100ms);  // after the write time-out, not before
  fake->takesAtOnce = 64 * 1024;
  EXPECT_TRUE(engine->SendAnswer(answer));  // the line has room again
  EXPECT_EQ(WaitForEnd().end, TJobEnd::kDone);
  EXPECT_EQ(fake->Bytes(), answer);
}

TEST_P(EngineOnFakeLine, AnswersOnAClosedLineAreDroppedQuietly) {
  port->Close();
  EXPECT_TRUE(engine->SendAnswer("\x1b[0n"));
  const TTransferStatus status = WaitForEnd();
  EXPECT_EQ(status.end, TJobEnd::kDone);
  EXPECT_FALSE(status.error);
}

// While an image job runs (its command, its pause, its stream) an answer
// is dropped at once: the box gets the command and the image, nothing else.
TEST_P(EngineOnFakeLine, AnswersWhileAnImageStreamsAreDropped) {
  const std::string image = RandomBytes(5'000, 12);
  WriteImage(image);
  int dropped = 0;
  for (const auto at : {1ms, 200ms, 700ms, 800ms}) {  // the command, the pause, the stream
    clock.At(clock.Start() + at, [&] { dropped += engine->SendAnswer("\x1b[0n") ? 0 : 1; });
  }
  ASSERT_TRUE(engine->StartImage(fileName));
  EXPECT_EQ(WaitForEnd().end, TJobEnd::kDone);
  EXPECT_EQ(dropped, 4);
  EXPECT_EQ(fake->Bytes(), kCommand + image);
}

TEST_P(EngineOnFakeLine, NoAnswerAfterShutdown) {
  engine->Shutdown();
  EXPECT_FALSE(engine->SendAnswer("\x1b[0n"));
  EXPECT_EQ(fake->Bytes(), "");
}

// At every rate of the list, on both kinds of driver: no wait of the engine
// is longer than the wait slice (an image streamed whole, a line that takes
// nothing), and a stop asked for at any moment, or a close of the port,
// ends the job within one slice, with nothing handed over after a stop.
struct TRateRig {
  TRateRig(int bitsPerSecond, TBaudRate rate, bool counts) {
    auto line = std::make_unique<TFakeLine>(clock, counts);
    fake = line.get();
    port = std::make_unique<TComPort>(std::move(line));
    port->SetBaudRate(rate);
    port->Open();
    engine = std::make_unique<TTransferEngine>(*port, clock);
    engine->SetOnChanged([this](const TTransferStatus& now) {
      if (now.end != TJobEnd::kNone) endedAt = clock.Now();
    });
    imageBytes = std::max<size_t>(64, static_cast<size_t>(bitsPerSecond) / 10 * 4);
  }
  // Waits (in real time, generously) until the job has ended; how it ended.
  TTransferStatus WaitForEnd() {
    for (int i = 0; i < 60'000 && engine->Busy(); ++i) std::this_thread::sleep_for(1ms);
    return engine->TakeEnding().value_or(TTransferStatus{});
  }

  TVirtualClock clock;
  TFakeLine* fake = nullptr;
  std::unique_ptr<TComPort> port;
  std::unique_ptr<TTransferEngine> engine;
  TimePoint endedAt{};  // written under the engine's lock, read once it is idle
  size_t imageBytes;    // four seconds of line, 64 bytes at least
};

TEST(EngineAtEveryRate, NoWaitOutlastsTheSliceAndAStopIsSeenWithinIt) {
  const std::string fileName = ::testing::TempDir() + "vorlix_rates_" + std::to_string(getpid());
  for (const auto& entry : kBaudRates) {
    if (entry.bitsPerSecond == 0) continue;  // Custom
    for (const bool counts : {false, true}) {
      SCOPED_TRACE(std::string(entry.text) + (counts ? " counting" : " silent"));
      TRateRig whole(entry.bitsPerSecond, entry.rate, counts);
      const std::string image = RandomBytes(whole.imageBytes, 11);
      std::ofstream(fileName, std::ios::binary | std::ios::trunc) << image;
      whole.engine->StartImage(fileName);
      EXPECT_EQ(whole.WaitForEnd().end, TJobEnd::kDone);
      EXPECT_EQ(whole.fake->Bytes(), kCommand + image);
      EXPECT_LE(whole.clock.Longest(), std::chrono::milliseconds(kWaitSliceMs));

      TRateRig stopped(entry.bitsPerSecond, entry.rate, counts);
      const TimePoint stopAt = stopped.clock.Start() + 2500ms + 7ms;  // amid the image
      stopped.clock.At(stopAt, [&] { stopped.engine->RequestStop(); });
      stopped.engine->StartImage(fileName);
      EXPECT_EQ(stopped.WaitForEnd().end, TJobEnd::kStopped);
      EXPECT_LE(stopped.endedAt - stopAt, std::chrono::milliseconds(kWaitSliceMs));
      EXPECT_LE(stopped.fake->wire.back().taken, stopped.endedAt);
      EXPECT_LE(stopped.clock.Longest(), std::chrono::milliseconds(kWaitSliceMs));

      TRateRig closed(entry.bitsPerSecond, entry.rate, counts);
      closed.clock.At(stopAt, [&] { closed.port->Close(); });  // "schließen"
      closed.engine->StartImage(fileName);
      EXPECT_EQ(closed.WaitForEnd().error.text,
                "TransmitCommChar function failed (win error code: 9)");
      EXPECT_LE(closed.endedAt - stopAt, std::chrono::milliseconds(kWaitSliceMs));

      TRateRig deaf(entry.bitsPerSecond, entry.rate, counts);
      deaf.fake->takesAtOnce = 0;
      deaf.engine->SendTyped("x");
      EXPECT_EQ(deaf.WaitForEnd().error.text, "WriteFile function failed (win error code: " +
                                                  std::to_string(TimeoutErrorCode()) + ")");
      EXPECT_LE(deaf.clock.Longest(), std::chrono::milliseconds(kWaitSliceMs));
    }
  }
  std::remove(fileName.c_str());
}

// The engine on a real pseudo-terminal and the system's clock: the box gets
// exactly the command and the image.
TEST(EngineOnPty, TheBoxGetsExactlyTheCommandAndTheImage) {
  test::PtyPair pty;
  TComPort port;
  port.SetPort(pty.PortName());
  port.SetBaudRate(TBaudRate::br256000);
  port.Open();
  const std::string image = RandomBytes(40'000, 9) + std::string("\0\r\n\x1b", 4);
  const std::string fileName =
      ::testing::TempDir() + "vorlix_engine_pty_" + std::to_string(getpid());
  std::ofstream(fileName, std::ios::binary) << image;
  test::LineRecorder recorder(pty);
  TTransferEngine engine(port);
  engine.StartImage(fileName);
  recorder.WaitFor(kCommand.size() + image.size(), 30s);
  for (int i = 0; i < 3000 && engine.Busy(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(engine.TakeEnding().value_or(TTransferStatus{}).end, TJobEnd::kDone);
  EXPECT_EQ(recorder.Bytes(), kCommand + image);
  std::remove(fileName.c_str());
}

}  // namespace
}  // namespace vorlix
