// The image download as the box sees it, with a host that records progress
// and event passes the way the window provides them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

#include "console/ImageDownload.h"
#include "console/ImageFile.h"
#include "serial/EComPort.h"
#include "serial/TComPort.h"
#include "tests/support/LineRecorder.h"
#include "tests/support/PtyPair.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::LineRecorder;
using test::PtyPair;

// Stands in for the window and keeps what DownloadImage reports, for the tests to compare
// afterwards. The onEvents hook lets a test act in the middle of a transfer: it runs inside an
// event pass and usually looks at position first, so a hang-up or file change lands at a chosen
// byte rather than at a chosen moment.
class RecordingHost : public TDownloadHost {
 public:
  void ProcessEvents() override {
    ++eventPasses;
    if (onEvents) onEvents();
  }
  void ProgressStart(std::uint64_t size) override {
    started = true;
    max = size;
    position = 0;
  }
  void ProgressStep() override { ++position; }
  bool StopRequested() override { return stop; }

  std::function<void()> onEvents;
  // Tells a transfer of an empty file from one that never got as far as the bar: max is 0 in both.
  bool started = false;
  bool stop = false;
  std::uint64_t max = 0;
  std::uint64_t position = 0;
  int eventPasses = 0;
};

// The fixed seed gives the same bytes on every run; the cast keeps the low eight bits of each
// number, so control characters occur as well.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() {
    port.SetPort(pty.PortName());
    port.Open();
  }
  // Also runs for tests that never wrote the image; the failed remove is then ignored.
  ~DownloadTest() override { std::remove(fileName.c_str()); }

  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next call. Writing again truncates the same file instead of making a new one.
  void WriteImage(const std::string& bytes) { std::ofstream(fileName, std::ios::binary) << bytes; }

  // Declared before the port and so destroyed after it: the port goes while its line still exists.
  PtyPair pty;
  TComPort port;
  RecordingHost host;
  // The process id keeps test programs running side by side off each other's image.
  std::string fileName = ::testing::TempDir() + "vorlix_image_" + std::to_string(getpid());
};

TEST_F(DownloadTest, SendsTheCommandThenEveryByteInFileOrder) {
  // The explicit length 4 is needed because the literal starts with a NUL, which would otherwise
  // end it at once. The image is 70,004 bytes.
  const std::string image = RandomBytes(70'000, 1) + std::string("\0\r\n\x1b", 4);
  WriteImage(image);
  LineRecorder recorder(pty);
  EXPECT_EQ(DownloadImage(port, fileName, host), image.size());
  // The 10 is the command: nine characters of "dl 800000" and the carriage return.
  recorder.WaitFor(10 + image.size(), 5s);
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r" + image);
  EXPECT_EQ(host.max, image.size());
  EXPECT_EQ(host.position, image.size());
  EXPECT_GE(host.eventPasses,
            static_cast<int>(image.size()) + 2);  // two around the pause, one a byte
}

TEST_F(DownloadTest, EmptyFileSendsOnlyTheCommand) {
  WriteImage("");
  LineRecorder recorder(pty);
  EXPECT_EQ(DownloadImage(port, fileName, host), 0u);
  // Asks for one byte more than the command has, so a stray eleventh byte would be caught; when
  // none comes, the wait runs out.
  recorder.WaitFor(11, 300ms);
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r");
  EXPECT_TRUE(host.started);
  EXPECT_EQ(host.max, 0u);
}

TEST_F(DownloadTest, ClosedPortFailsBeforeTheFileIsOpened) {
  port.Close();
  // No such file either: the port's error comes first, so the file was never touched.
  try {
    DownloadImage(port, fileName + ".missing", host);
    FAIL();
  } catch (const EComPort& error) {
    EXPECT_STREQ(error.what(), "TransmitCommChar function failed (win error code: 9)");
  }
  EXPECT_FALSE(host.started);
}

TEST_F(DownloadTest, UnopenableFileFailsAfterTheCommandWithTheFileError) {
  LineRecorder recorder(pty);
  const std::string missing = fileName + ".missing";
  try {
    DownloadImage(port, missing, host);
    FAIL();
  } catch (const EFOpenError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Datei " + missing + " kann nicht geöffnet werden. No such file or directory");
  }
  recorder.WaitFor(11, 300ms);
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r");  // the box already has the command
  EXPECT_FALSE(host.started);                  // the bar is not touched
}

TEST_F(DownloadTest, HangUpMidTransferStopsWithTheErrorAndReleasesTheFile) {
  const std::string image = RandomBytes(50'000, 2);
  WriteImage(image);
  host.onEvents = [&] {
    if (host.position == 1000) pty.HangUp();
  };
  try {
    DownloadImage(port, fileName, host);
    FAIL();
  } catch (const EComPort& error) {
    // Code 5 is the lost line; a port closed on this side gives 9.
    EXPECT_STREQ(error.what(), "TransmitCommChar function failed (win error code: 5)");
  }
  EXPECT_EQ(host.position, 1000u);  // the bar shows how far it got
  const int fd = open(fileName.c_str(), O_RDWR);
  // An exclusive lock is granted only when no other open of the file holds one, so success shows
  // that the transfer let go.
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "file still held";
  close(fd);
}

TEST_F(DownloadTest, FileIsReadableButNotLockableForWritingDuringTheTransfer) {
  WriteImage(RandomBytes(2000, 3));
  LineRecorder recorder(pty);
  // Neither result of flock (0 or -1), so a hook that never reached byte 500 fails the check
  // below.
  int exclusiveDuring = -2;
  std::string readDuring;
  host.onEvents = [&] {
    if (host.position != 500) return;
    const int fd = open(fileName.c_str(), O_RDWR);
    // flock belongs to the open file, not the process, so this second open conflicts with the
    // transfer's lock even from within the same program.
    exclusiveDuring = flock(fd, LOCK_EX | LOCK_NB);
    char first[4] = {};
    readDuring.assign(first, static_cast<size_t>(read(fd, first, 4)));
    close(fd);
  };
  DownloadImage(port, fileName, host);
  EXPECT_EQ(exclusiveDuring, -1);
  EXPECT_EQ(readDuring.size(), 4u);
  const int fd = open(fileName.c_str(), O_RDWR);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

// The image is read whole when it is opened, so what happens to the file
// afterwards does not reach the box: it gets the version opened, all of it.
TEST_F(DownloadTest, AFileThatShrinksAfterItWasOpenedStillGoesOutAsOpened) {
  const std::string image = RandomBytes(200'000, 4);
  WriteImage(image);
  LineRecorder recorder(pty);
  host.onEvents = [&] {
    if (host.position == 10) {
      // The cut at 100,000 is far beyond the ten bytes sent, so a transfer still reading from the
      // file would run short.
      ASSERT_EQ(truncate(fileName.c_str(), 100'000), 0);
    }
  };
  EXPECT_EQ(DownloadImage(port, fileName, host), image.size());
  recorder.WaitFor(10 + image.size(), 5s);
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r" + image);
}

TEST_F(DownloadTest, AFileRewrittenAfterItWasOpenedStillGoesOutAsOpened) {
  const std::string image = RandomBytes(100'000, 6);
  WriteImage(image);
  LineRecorder recorder(pty);
  host.onEvents = [&] {
    // Same length but another seed: only comparing the bytes can show a mix of the two versions.
    if (host.position == 10) WriteImage(RandomBytes(100'000, 7));  // as `cp other image` does
  };
  EXPECT_EQ(DownloadImage(port, fileName, host), image.size());
  recorder.WaitFor(10 + image.size(), 5s);
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r" + image);
}

TEST_F(DownloadTest, ANonRegularFileIsRefusedAfterTheCommand) {
  LineRecorder recorder(pty);
  try {
    DownloadImage(port, "/dev/zero", host);
    FAIL();
  } catch (const EFOpenError& error) {
    EXPECT_STREQ(error.what(), "Datei /dev/zero kann nicht geöffnet werden. Keine reguläre Datei");
  }
  recorder.WaitFor(11, 300ms);
  EXPECT_EQ(recorder.Bytes(), "dl 800000\r");
  EXPECT_FALSE(host.started);
}

// Whatever ends the line under a transfer (the port is closed and opened
// again in one event pass, moved to another port, or set to another rate)
// ends the transfer with the closed port's error: the box's copy never
// goes on past a hole or at another rate.
struct TLineEndCase {
  // Becomes part of the test's name, so it must be unique and without spaces.
  const char* name;
  std::function<void(TComPort& port, test::PtyPair& other)> end;
};

void PrintTo(const TLineEndCase& c, std::ostream* os) { *os << c.name; }

const TLineEndCase kLineEndCases[] = {
    {"CloseThenOpen",
     [](TComPort& port, test::PtyPair&) {
       port.Close();
       // The port is open again when the pass returns, so asking only whether it is open would
       // miss the break.
       port.Open();
     }},
    {"ReopenOnTheSamePort", [](TComPort& port, test::PtyPair&) { port.SetPort(port.Port()); }},
    {"MoveToAnotherPort",
     [](TComPort& port, test::PtyPair& other) { port.SetPort(other.PortName()); }},
    {"RateChange", [](TComPort& port, test::PtyPair&) { port.SetBaudRate(TBaudRate::br115200); }},
};

// DownloadTest already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class DownloadLineEndTest : public DownloadTest,
                            public testing::WithParamInterface<TLineEndCase> {};

TEST_P(DownloadLineEndTest, EndsTheTransferWithTheClosedPortError) {
  const std::string image = RandomBytes(20'000, 9);
  WriteImage(image);
  PtyPair other;
  LineRecorder recorder(pty);
  LineRecorder otherRecorder(other);
  host.onEvents = [&] {
    if (host.position == 1000) GetParam().end(port, other);
  };
  try {
    DownloadImage(port, fileName, host);
    FAIL();
  } catch (const EComPort& error) {
    EXPECT_STREQ(error.what(), "TransmitCommChar function failed (win error code: 9)");
  }
  EXPECT_EQ(host.position, 1000u);
  // The full count is never reached on a correct run, so this gathers whatever arrives within 300
  // ms.
  const std::string got =
      recorder.WaitFor(10 + image.size(), 300ms).empty() ? "" : recorder.Bytes();
  const std::string expected = "dl 800000\r" + image.substr(0, 1000);
  // At most 1010 bytes: the command and the first 1000 of the image. Fewer are accepted, since
  // bytes still queued when the line ends may be lost.
  EXPECT_LE(got.size(), expected.size());
  EXPECT_EQ(got, expected.substr(0, got.size()));  // a clean prefix, nothing after the end
  EXPECT_EQ(otherRecorder.Bytes(), "");
}

INSTANTIATE_TEST_SUITE_P(Ends, DownloadLineEndTest, testing::ValuesIn(kLineEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, StopRequestEndsTheTransferQuietly) {
  WriteImage(RandomBytes(10'000, 5));
  LineRecorder recorder(pty);
  // True only while position is 300: a transfer that missed it in that pass would find it cleared
  // after the next byte and send all 10,000.
  host.onEvents = [&] { host.stop = host.position == 300; };
  // The result counts image bytes only; the line carries 310 with the command.
  EXPECT_EQ(DownloadImage(port, fileName, host), 300u);
  recorder.WaitFor(310, 1s);
  EXPECT_EQ(recorder.Bytes().size(), 310u);
}

}  // namespace
}  // namespace vorlix
