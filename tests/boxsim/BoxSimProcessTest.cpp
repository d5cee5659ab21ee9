// The built boxsim executable against a pty, driven the way the program
// under test drives it: open the slave raw, set the rate, type commands
// 10 ms apart, switch rates with a close and reopen, stream an image.
#include <asm/termbits.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "BoxSimProcess.h"
#include "SlavePort.h"
#include "boxsim/BoxConsole.h"
#include "boxsim/Crc32.h"

namespace vorlix::boxsim::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Starts the built simulator as a child process and plays the PC at the slave end of its pty. A
// test passes options to TBoxSimProcess, opens SlavePath() through TSlavePort, reads the banner up
// to the prompt and then compares the replies with expected text. Some tests check the traffic
// again from the box's side: ParseLog reads the log file and Runs folds it into a short string of
// bytes, rates and garbled marks. The pacing tests take the time before they open the port or use
// the figures the box prints, and their bounds leave room for a slow machine.
const std::string kP(kPrompt);
const std::string kBanner = BannerText(kDefaultDsid);

// One byte the box took from the wire. The rate is the box's own at that moment, not the port's:
// with the box at 9600 and the port at 19200 the entry says 9600 and is garbled.
struct TLogEntry {
  long long micros = 0;
  int rate = 0;
  int byte = 0;
  bool garbled = false;
};

// Reads lines of time, rate, two hex digits and an optional " g": "1500 9600 71 g" gives 1500,
// 9600, 0x71 and garbled. A line of another form fails the test but does not stop it; the entry is
// left out.
std::vector<TLogEntry> ParseLog(const std::string& text) {
  static const std::regex kLine(R"(^(\d+) (\d+) ([0-9a-f]{2})( g)?$)");
  std::vector<TLogEntry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, kLine)) {
      ADD_FAILURE() << "malformed log line: " << line;
      continue;
    }
    // The byte is hexadecimal, hence base 16. The fourth group takes part in the match only when "
    // g" is there, so its matched flag is the garbled flag.
    entries.push_back(
        {std::stoll(m[1]), std::stoi(m[2]), std::stoi(m[3], nullptr, 16), m[4].matched});
  }
  return entries;
}

// The log as "<bytes>@<rate>[g]" runs, e.g. "help\r@9600 \r@115200g".
std::string Runs(const std::vector<TLogEntry>& entries) {
  std::string runs;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    runs += static_cast<char>(entries[i].byte);
    const bool last = i + 1 == entries.size();
    // A run ends where the next entry has another rate or garbled state. Testing `last` first
    // keeps entries[i + 1] inside the vector. Each run leaves a trailing space, which the expected
    // strings carry too.
    if (last || entries[i + 1].rate != entries[i].rate ||
        entries[i + 1].garbled != entries[i].garbled) {
      runs += "@" + std::to_string(entries[i].rate) + (entries[i].garbled ? "g" : "") + " ";
    }
  }
  return runs;
}

// Waits until the log holds `count` lines (the simulator flushes per batch).
bool LogReaches(const std::string& path, std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const std::string text = ReadFile(path);
    // Counting newlines leaves out a last line that is only partly written. The count comes before
    // the deadline check, so the file is read at least once even with a zero timeout.
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= count) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

// Counts the places where both strings hold the same byte, up to the end of the shorter one. Zero
// means that no byte arrived unchanged at its place.
std::size_t EqualPositions(std::string_view a, std::string_view b) {
  std::size_t equal = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) equal += a[i] == b[i];
  return equal;
}

std::string TestImage(std::size_t size) {
  std::string image(size, '\0');
  // 7919 is odd, so each block of 256 bytes holds every byte value once, control characters
  // included. Adding i / 256 shifts each block by one (image[0] is 0, image[256] is 1), so a lost
  // or repeated block shows up in a comparison.
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<char>((i * 7919 + i / 256) & 0xFF);
  return image;
}

// The rate switch as the program does it: the command 10 ms a character,
// 200 ms, close, reopen at the new rate, one carriage return.
std::unique_ptr<TSlavePort> SwitchRate(std::unique_ptr<TSlavePort> port, const std::string& path,
                                       int rate, std::string& received) {
  port->WriteSpaced("baud " + std::to_string(rate) + "\r", 10ms);
  // The echo and the box's notice still come at the old rate, so they must be read before the port
  // closes. They are appended to `received`, which the caller clears between switches.
  received += port->ReadFor(200ms);
  port.reset();
  auto reopened = std::make_unique<TSlavePort>(path, rate);
  // This is the ENTER the notice asks for. The prompt that answers it is not read here; the caller
  // finds it on the returned port.
  reopened->Write("\r");
  return reopened;
}

TEST(BoxSimProcess, FirstLineNamesTheSlaveAndTheLinkPointsToIt) {
  TTempDir dir;
  const std::string link = dir.File("dbox");
  TBoxSimProcess sim({"--link", link});
  EXPECT_TRUE(std::regex_match(sim.FirstLine(), std::regex(R"(PTY /dev/pts/\d+)")))
      << sim.FirstLine();
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.SlavePath());
  sim.Signal(SIGTERM);
  // WaitExit gives nullopt for a process ended by a signal, so 0 shows that the simulator handled
  // SIGTERM and left by itself. Waiting here also makes sure it is gone before the link is looked
  // for.
  EXPECT_EQ(sim.WaitExit(3s), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

TEST(BoxSimProcess, BannerArrivesWhenThePortIsFirstOpened) {
  const std::string dsid = "01:23:45:67:89:ab:cd:ef";
  TBoxSimProcess sim({"--dsid", dsid});
  std::this_thread::sleep_for(300ms);  // nothing is lost while nobody listens
  TSlavePort pc(sim.SlavePath(), 9600);
  EXPECT_EQ(pc.ReadUntil(kP, 3s), BannerText(dsid));
}

TEST(BoxSimProcess, BannerNowWaitsInThePty) {
  // With a delay of a minute, a banner read within the next half second can only come from
  // --banner-now.
  TBoxSimProcess sim({"--banner-now", "--banner-delay-ms", "60000"});
  std::this_thread::sleep_for(200ms);
  TSlavePort pc(sim.SlavePath(), 9600);
  EXPECT_EQ(pc.ReadFor(300ms), kBanner);
}

TEST(BoxSimProcess, EchoesAnswersAndEndsWithItsInput) {
  TBoxSimProcess sim({});
  TSlavePort pc(sim.SlavePath(), 9600);
  // Takes the banner off the port, so that the next read begins with the echo of the command.
  pc.ReadUntil(kP, 3s);
  pc.WriteSpaced("xyz\r", 10ms);
  EXPECT_EQ(pc.ReadUntil(kP, 2s), "xyz\r\nunknown command: xyz\r\n" + kP);
  pc.WriteSpaced("chorus 800000\r", 10ms);
  // The address is typed without a prefix and reported as hexadecimal. No dl came before, so the
  // command must say that no image is loaded and still finish.
  EXPECT_EQ(pc.ReadUntil(kP, 2s),
            "chorus 800000\r\nchorus: image at 0x800000\r\nchorus: no image loaded\r\n"
            "chorus: done\r\n" +
                kP);
  sim.CloseStdin();
  EXPECT_EQ(sim.WaitExit(2s), 0);
}

TEST(BoxSimProcess, RateSwitchesBothWaysAsTheProgramDoesThem) {
  TTempDir dir;
  TBoxSimProcess sim({"--log", dir.File("log")});
  auto pc = std::make_unique<TSlavePort>(sim.SlavePath(), 9600);
  pc->ReadUntil(kP, 3s);
  std::string received;
  pc = SwitchRate(std::move(pc), sim.SlavePath(), 115200, received);
  received += pc->ReadUntil(kP, 1s);
  EXPECT_EQ(received,
            "baud 115200\r\n## Switch baudrate to 115200 bps and press ENTER ...\r\n" + kP);

  received.clear();
  pc = SwitchRate(std::move(pc), sim.SlavePath(), 9600, received);
  pc->WriteSpaced("help\r", 10ms);
  // The prompt that answers the carriage return comes before the echo of "help". Waiting for kP
  // alone would stop there, so the read waits for the whole text from the first prompt to the
  // second.
  received += pc->ReadUntil(
      kP + "help\r\ncommands: baud RATE, dl ADDRESS, chorus ADDRESS, tty, help\r\n" + kP, 2s);
  EXPECT_EQ(received, "baud 9600\r\n## Switch baudrate to 9600 bps and press ENTER ...\r\n" + kP +
                          "help\r\ncommands: baud RATE, dl ADDRESS, chorus ADDRESS, tty, help\r\n" +
                          kP);
  // The box must change its rate between the command's own carriage return and the ENTER that
  // follows: the first is logged at the old rate, the second at the new one, and neither is
  // garbled.
  EXPECT_EQ(Runs(ParseLog(ReadFile(dir.File("log")))),
            "baud 115200\r@9600 \rbaud 9600\r@115200 \rhelp\r@9600 ");
}

TEST(BoxSimProcess, BytesAtTheWrongRateAreGarbledBothWaysAndLogged) {
  TTempDir dir;
  TBoxSimProcess sim({"--log", dir.File("log")});
  TSlavePort pc(sim.SlavePath(), 19200);
  // Garbled text holds no prompt to wait for, so the read goes by the banner's length.
  const std::string banner = pc.ReadCount(kBanner.size(), 3s);
  EXPECT_EQ(banner.size(), kBanner.size());
  EXPECT_EQ(EqualPositions(banner, kBanner), 0u);
  pc.Write("help");
  // The four bytes must have been taken at the wrong rate before the port changes to 9600. Without
  // this wait, some could still be under way and be judged by the new rate.
  ASSERT_TRUE(LogReaches(dir.File("log"), 4, 2s));
  pc.SetRate(9600);
  // The first carriage return ends the line that the garbled bytes began, so "help" starts on an
  // empty one. What the box says to the garbled line is not fixed, hence ends_with below.
  pc.WriteSpaced("\rhelp\r", 10ms);
  const std::string answer =
      "help\r\ncommands: baud RATE, dl ADDRESS, chorus ADDRESS, tty, help\r\n" + kP;
  EXPECT_TRUE(pc.ReadUntil(answer, 2s).ends_with(answer));
  EXPECT_EQ(Runs(ParseLog(ReadFile(dir.File("log")))), "help@9600g \rhelp\r@9600 ");
}

TEST(BoxSimProcess, DownloadRoundTripIsByteExactAtLinePace) {
  TTempDir dir;
  TBoxSimProcess sim(
      {"--rate", "115200", "--image-out", dir.File("image"), "--log", dir.File("log")});
  TSlavePort pc(sim.SlavePath(), 115200);
  pc.ReadUntil(kP, 3s);
  pc.WriteSpaced("dl 800000\r", 10ms);
  // The echo shows the address without "0x", so this read cannot stop at the echo and ends with
  // the loading message.
  EXPECT_EQ(pc.ReadUntil("0x800000\r\n", 1s), "dl 800000\r\ndl: loading image to 0x800000\r\n");
  std::this_thread::sleep_for(500ms);
  const std::string image = TestImage(16384);
  pc.Write(image);
  char line[80];
  std::snprintf(line, sizeof line, "dl: received 16384 bytes, crc32 0x%08x\r\n", Crc32(image));
  EXPECT_EQ(pc.ReadUntil(kP, 6s), line + kP);
  // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would print both images.
  EXPECT_TRUE(ReadFile(dir.File("image")) == image);

  const auto log = ParseLog(ReadFile(dir.File("log")));
  // The first ten entries are the characters of "dl 800000\r", so log[10] is the first image byte.
  // The assertion also guards the indexing below.
  ASSERT_EQ(log.size(), 10 + image.size());
  const double seconds = (log.back().micros - log[10].micros) / 1e6;
  // From the first byte to the last there are size - 1 byte times of ten bits each: 16383 * 10 /
  // 115200 is about 1.42 s, of which the box must take at least 90 percent.
  const double nominal = (image.size() - 1) * 10.0 / 115200;
  std::cout << "[ figures  ] box read 16384 bytes at 115200 in " << seconds << " s (line time "
            << nominal << " s)\n";
  EXPECT_GE(seconds, 0.9 * nominal);
}

// What the box kept is in --received-out at once, byte for byte, also the
// part of an image that was sent before the port was closed mid-transfer.
TEST(BoxSimProcess, ReceivedOutHoldsEveryByteTakenFromTheWire) {
  TTempDir dir;
  TBoxSimProcess sim({"--rate", "115200", "--received-out", dir.File("received")});
  const std::string image = TestImage(3000);
  {
    TSlavePort pc(sim.SlavePath(), 115200);
    pc.ReadUntil(kP, 3s);
    pc.WriteSpaced("dl 800000\r", 10ms);
    pc.ReadUntil("0x800000\r\n", 1s);
    // The port closes at the end of this scope, right after the write. 3000 bytes need about 0.26
    // s at this rate, so the box has to go on reading after the PC has gone.
    pc.Write(image);
  }
  const std::string expected = "dl 800000\r" + image;
  const auto deadline = Clock::now() + 5s;
  // Polls by size only. If bytes are missing, the loop ends at the deadline and the comparison
  // below fails.
  while (ReadFile(dir.File("received")).size() < expected.size() && Clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(ReadFile(dir.File("received")) == expected);
}

// Sixteen times what the line carries arrives in the same time: the flood
// does not wait for the line's pace.
TEST(BoxSimProcess, EscapeFloodArrivesFasterThanTheLine) {
  const int rate = 9600;
  TBoxSimProcess sim({"--escape-flood", "--rate", std::to_string(rate)});
  // Taken before the port opens, so the line's share is counted from the earliest moment. In 0.5 s
  // at 9600 the line carries 480 bytes, so more than 7680 must arrive.
  const auto opened = Clock::now();
  TSlavePort pc(sim.SlavePath(), rate);
  const std::string flood = pc.ReadFor(500ms);
  const double seconds = std::chrono::duration<double>(Clock::now() - opened).count();
  const double lineBytes = seconds * rate / 10;
  std::cout << "[ figures  ] escape flood: " << flood.size() << " bytes in " << seconds
            << " s, the line carries " << lineBytes << "\n";
  EXPECT_GT(flood.size(), 16 * lineBytes);
  EXPECT_NE(flood.find("\x1b[20S\x1b#8\x1b[20T\x1b[2J"), std::string::npos);
}

// "tty" against a terminal at the other end (the test answers as one
// would): the queries arrive whole, the answers are read, their delay told.
TEST(BoxSimProcess, TtyAsksTheTerminalAndReportsItsAnswers) {
  TBoxSimProcess sim({"--rate", "115200"});
  TSlavePort pc(sim.SlavePath(), 115200);
  pc.ReadUntil(kP, 3s);
  pc.WriteSpaced("tty\r", 10ms);
  const std::string queries(TTerminalProbe::kQueries);
  // The queries come straight after the echo, with nothing between or inside them.
  EXPECT_EQ(pc.ReadUntil(queries, 2s), "tty\r\n" + queries);
  std::this_thread::sleep_for(50ms);
  // A cursor position report (row 21, column 80) and a device attributes reply, in the order the
  // report must name them.
  pc.Write("\x1b[21;80R\x1b[?1;2c");
  const std::string report = pc.ReadUntil(kP, 2s);
  static const std::regex kReport(
      "tty: ESC\\[21;80R after (\\d+) ms: 21 rows, 80 columns\r\n"
      "tty: ESC\\[\\?1;2c after (\\d+) ms\r\n" +
      kP);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(report, m, kReport)) << report;
  EXPECT_GE(std::stoi(m[1]), 50);  // the answers came 50 ms after the queries at the earliest
  EXPECT_GE(std::stoi(m[2]), std::stoi(m[1]));
}

TEST(BoxSimProcess, TtyGivesUpOnASilentTerminal) {
  TBoxSimProcess sim({"--rate", "115200", "--answer-wait-ms", "200"});
  TSlavePort pc(sim.SlavePath(), 115200);
  pc.ReadUntil(kP, 3s);
  pc.WriteSpaced("tty\r", 10ms);
  // Reads the queries and leaves them unanswered, so that the next read holds only the box's
  // message and the prompt.
  pc.ReadUntil(std::string(TTerminalProbe::kQueries), 2s);
  EXPECT_EQ(pc.ReadUntil(kP, 3s), "tty: no answer within 200 ms\r\n" + kP);
}

// The burst: all its queries, whole, far faster than the line carries them,
// then the report on standard output.
TEST(BoxSimProcess, QueryBurstSendsItsQueriesAtOnce) {
  const int rate = 9600;
  TBoxSimProcess sim({"--query-burst", "3000", "--rate", std::to_string(rate)});
  const auto opened = Clock::now();
  TSlavePort pc(sim.SlavePath(), rate);
  const std::string queries = "\x1b[6n\x1b[c\x1b[5n";
  std::string expected;
  // 3000 queries are 1000 rounds of three. A round is 4 + 3 + 4 = 11 bytes, so 11000 bytes in all,
  // about 11.5 s of line time at 9600.
  for (int i = 0; i < 1000; ++i) expected += queries;
  const std::string received = pc.ReadUntil(expected, 20s);
  const double seconds = std::chrono::duration<double>(Clock::now() - opened).count();
  std::cout << "[ figures  ] query burst: " << received.size() << " bytes in " << seconds
            << " s, the line carries " << seconds * rate / 10 << "\n";
  EXPECT_TRUE(received == kBanner + expected);  // the banner first
  EXPECT_EQ(sim.ReadLine(2s), "QUERIES 3000 sent");
  EXPECT_EQ(pc.ReadFor(200ms), "");  // and nothing after them
}

TEST(BoxSimProcess, HangupAfterClosesTheLineAfterExactlyThatManyBytes) {
  TTempDir dir;
  TBoxSimProcess sim({"--hangup-after", "5", "--log", dir.File("log")});
  TSlavePort pc(sim.SlavePath(), 9600);
  pc.ReadUntil(kP, 3s);
  // Ten bytes go out at once, so more are waiting than the box may take. Only "abcde" may reach
  // the log.
  pc.Write("abcdefghij");
  EXPECT_TRUE(pc.SeesHangUp(2s));
  EXPECT_EQ(sim.ReadLine(2s), "HANGUP after 5 bytes");
  EXPECT_EQ(sim.WaitExit(2s), 0);
  EXPECT_EQ(Runs(ParseLog(ReadFile(dir.File("log")))), "abcde@9600 ");
}

TEST(BoxSimProcess, SigtermExitsCleanlyWithTheLogFlushedAlready) {
  TTempDir dir;
  TBoxSimProcess sim({"--log", dir.File("log")});
  TSlavePort pc(sim.SlavePath(), 9600);
  pc.ReadUntil(kP, 3s);
  pc.Write("q");
  EXPECT_EQ(pc.ReadCount(1, 1s), "q");
  // Read without a wait and while the simulator still runs: once the echo has arrived, the line
  // must already be in the file. 71 is 'q' in hexadecimal.
  EXPECT_TRUE(std::regex_match(ReadFile(dir.File("log")), std::regex(R"(\d+ 9600 71\n)")));
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.WaitExit(3s), 0);
}

struct TPaceRow {
  int rate;
  std::size_t bytes;
  bool standardCode;  // set the rate as B115200 instead of BOTHER
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the row in messages, so
// it has to stay in the namespace of TPaceRow.
void PrintTo(const TPaceRow& row, std::ostream* os) {
  *os << row.rate << " baud, " << row.bytes << " bytes"
      << (row.standardCode ? ", Bxxx" : ", BOTHER");
}

class SinkPacing : public testing::TestWithParam<TPaceRow> {};

TEST_P(SinkPacing, TakesAtLeastTheLineTime) {
  const auto& row = GetParam();
  TBoxSimProcess sim({"--sink", "--idle-ms", "200"});
  TSlavePort pc(sim.SlavePath(), row.rate);
  // Replaces the rate that the constructor has just set. The code is fixed, so a row with
  // standardCode must have the rate 115200.
  if (row.standardCode) pc.SetStandardRate(B115200);
  pc.Write(std::string(row.bytes, 'x'));
  const double nominal = row.bytes * 10.0 / row.rate;
  // Waits three times the line time plus 3 s, in milliseconds: 4096 bytes at 9600 take 4.27 s, so
  // the limit is 15.8 s.
  const auto line =
      sim.ReadLine(std::chrono::milliseconds(static_cast<int>(nominal * 3000) + 3000));
  ASSERT_TRUE(line.has_value());
  unsigned long long count = 0;
  double seconds = 0;
  ASSERT_EQ(std::sscanf(line->c_str(), "received %llu bytes in %lf seconds", &count, &seconds), 2)
      << *line;
  std::cout << "[ figures  ] sink " << row.rate << " bit/s: " << count << " bytes in " << seconds
            << " s, line time " << nominal << " s, rate " << count * 10 / seconds << " bit/s\n";
  EXPECT_EQ(count, row.bytes);
  EXPECT_GE(seconds, 0.9 * nominal);
  EXPECT_LE(seconds, 3 * nominal + 0.5);  // generous: only that it moved at all
  EXPECT_EQ(sim.WaitExit(2s), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, SinkPacing,
                         testing::Values(TPaceRow{9600, 960, false}, TPaceRow{9600, 4096, false},
                                         TPaceRow{115200, 11520, false},
                                         TPaceRow{115200, 11520, true}),
                         [](const auto& info) {
                           // Test names must differ within a suite; the last two rows do so only
                           // by their suffix.
                           const TPaceRow& row = info.param;
                           return std::to_string(row.rate) + "_" + std::to_string(row.bytes) +
                                  (row.standardCode ? "_Bxxx" : "_BOTHER");
                         });

class OutputPacing : public testing::TestWithParam<int> {};

TEST_P(OutputPacing, NoiseFloodsAtTheBoxRateAndNoFaster) {
  const int rate = GetParam();
  TBoxSimProcess sim({"--noise", "--rate", std::to_string(rate)});
  // Whatever the reader's timing, no more can have arrived than the line
  // carries from the moment the port was opened (plus one burst).
  const auto opened = Clock::now();
  TSlavePort pc(sim.SlavePath(), rate);
  const std::string noise = pc.ReadFor(1000ms);
  const double seconds = std::chrono::duration<double>(Clock::now() - opened).count();
  // Ten bits a byte: one second at 9600 carries 960 bytes, so at most 1024 may have arrived with
  // the burst of 64.
  const double lineBytes = seconds * rate / 10;
  std::cout << "[ figures  ] noise at " << rate << " bit/s: " << noise.size() << " bytes in "
            << seconds << " s after the open, the line carries " << lineBytes << "\n";
  EXPECT_LE(noise.size(), lineBytes + 64);
  EXPECT_GE(noise.size(), lineBytes / 4);  // generous: only that it flows
  EXPECT_NE(noise.find('\x1b'), std::string::npos);
  EXPECT_TRUE(std::any_of(noise.begin(), noise.end(), [](char c) {
    // Looks for the C1 control characters. Where char is signed these bytes are negative, so
    // without the cast the test against 0x80 would not find them.
    return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F;
  }));
}

INSTANTIATE_TEST_SUITE_P(Rates, OutputPacing, testing::Values(9600, 115200),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace vorlix::boxsim::test
