// The box between wire and console: garbling when the two rates differ and
// only then, the byte log, the hang-up count, the noise, and the garbler
// and log formatter underneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "boxsim/BoxSession.h"

namespace vorlix::boxsim {
namespace {

using namespace std::chrono_literals;

const SimClock::time_point kStart{std::chrono::seconds(1000)};

// The box's rate is set here because the tests pass 9600 as the rate of the other end; the two
// must match for bytes to come through unchanged.
TSessionSettings Settings() {
  TSessionSettings settings;
  settings.console.rate = 9600;
  return settings;
}

// Zero means that every compared byte was changed. Only the common length is compared, so callers
// check the sizes separately; otherwise an empty string would count as fully garbled.
std::size_t CountEqualPositions(std::string_view a, std::string_view b) {
  std::size_t equal = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) equal += a[i] == b[i];
  return equal;
}

TEST(BoxSession, MatchingRatesPassBytesUnchangedBothWays) {
  std::ostringstream log;
  TBoxSession session(Settings(), TByteLog(&log, kStart));
  // The five bytes arrive as one piece, so all five log lines carry the same time, 1500
  // microseconds after the log's start.
  session.Receive("help\r", 9600, kStart + 1500us);
  EXPECT_EQ(log.str(), "1500 9600 68\n1500 9600 65\n1500 9600 6c\n1500 9600 70\n1500 9600 0d\n");
  // The count is an upper limit: only what the console has queued comes back.
  EXPECT_EQ(session.Transmit(1000, 9600),
            "help\r\ncommands: baud RATE, dl ADDRESS, chorus ADDRESS, tty, help\r\n" +
                std::string(kPrompt));
}

TEST(BoxSession, DifferingRatesGarbleEveryReceivedByte) {
  std::ostringstream log;
  TBoxSession session(Settings(), TByteLog(&log, kStart));
  // A download is used because the console stores its bytes untouched, so TakeImage shows exactly
  // what came out of the garbler.
  session.Receive("dl 800000\r", 9600, kStart);
  session.Transmit(1000, 9600);
  const std::string sent(300, 'U');
  session.Receive(sent, 115200, kStart + 1ms);
  session.Console().Tick(kStart + 1s, true);
  const auto image = session.Console().TakeImage();
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->size(), sent.size());
  EXPECT_EQ(CountEqualPositions(*image, sent), 0u);
  const std::string logText = log.str();
  // Ten bytes of command and 300 of image. The answer sent in between adds no lines, so the log
  // holds received bytes only.
  EXPECT_EQ(std::count(logText.begin(), logText.end(), '\n'), 310);
  // The log shows the byte as it was sent (0x55 is U) and the box's own rate, 9600, not the
  // sender's; the g marks that the console got something else.
  EXPECT_NE(logText.find("1000 9600 55 g\n"), std::string::npos);
  EXPECT_EQ(logText.find("0 9600 0d g"), std::string::npos);  // the command was clean
}

TEST(BoxSession, DifferingRatesGarbleEverySentByte) {
  TBoxSession clean(Settings(), TByteLog(nullptr, kStart));
  TBoxSession garbled(Settings(), TByteLog(nullptr, kStart));
  clean.Console().QueueBanner();
  garbled.Console().QueueBanner();
  const std::string banner = BannerText(kDefaultDsid);
  EXPECT_EQ(clean.Transmit(10000, 9600), banner);
  const std::string received = garbled.Transmit(10000, 19200);
  // Garbling replaces bytes but neither drops nor adds any.
  EXPECT_EQ(received.size(), banner.size());
  EXPECT_EQ(CountEqualPositions(received, banner), 0u);
}

TEST(BoxSession, AfterTheSwitchTheOldRateIsGarbledAndTheNewOneClean) {
  std::ostringstream log;
  TBoxSession session(Settings(), TByteLog(&log, kStart));
  session.Receive("baud 115200\r", 9600, kStart);
  // Takes the answer off the queue before Tick is told that it has left.
  session.Transmit(1000, 9600);
  session.Console().Tick(kStart + kRateSwitchDelay, true);
  ASSERT_EQ(session.Console().Rate(), 115200);
  // The box already runs at 115200, so this Enter is garbled. The garbler never delivers the byte
  // sent, so it cannot reach the console as an Enter and the wait goes on.
  session.Receive("\r", 9600, kStart + 200ms);  // PC not switched yet
  EXPECT_EQ(session.Console().Mode(), TConsoleMode::AwaitEnter);
  session.Receive("\r", 115200, kStart + 300ms);
  EXPECT_EQ(session.Console().Mode(), TConsoleMode::Command);
  EXPECT_EQ(session.Transmit(1000, 115200), kPrompt);
  const std::string logText = log.str();
  EXPECT_TRUE(logText.ends_with("200000 115200 0d g\n300000 115200 0d\n")) << logText;
}

// ReceiveRoom tells the caller how many bytes it may still hand in, here 5, then 2, then 0. The
// hang-up is due only once the count is reached, not before.
TEST(BoxSession, HangsUpAfterTheSetCount) {
  TSessionSettings settings = Settings();
  settings.hangupAfter = 5;
  TBoxSession session(settings, TByteLog(nullptr, kStart));
  EXPECT_EQ(session.ReceiveRoom(), 5u);
  session.Receive("abc", 9600, kStart);
  EXPECT_EQ(session.ReceiveRoom(), 2u);
  EXPECT_FALSE(session.HangupDue());
  session.Receive("de", 9600, kStart);
  EXPECT_EQ(session.ReceiveRoom(), 0u);
  EXPECT_TRUE(session.HangupDue());
  EXPECT_EQ(session.Received(), 5u);
}

TEST(BoxSession, WithoutACountItNeverHangsUp) {
  TBoxSession session(Settings(), TByteLog(nullptr, kStart));
  session.Receive(std::string(100000, 'x'), 9600, kStart);
  EXPECT_FALSE(session.HangupDue());
  // SIZE_MAX stands for no limit; the 100000 bytes received do not reduce it.
  EXPECT_EQ(session.ReceiveRoom(), SIZE_MAX);
}

TEST(BoxSession, StopsReadingAfterTheSetCountButStaysOnTheLine) {
  TSessionSettings settings = Settings();
  settings.stopReadingAfter = 4;
  TBoxSession session(settings, TByteLog(nullptr, kStart));
  session.Receive("abc", 9600, kStart);
  EXPECT_EQ(session.ReceiveRoom(), 1u);
  session.Receive("d", 9600, kStart);
  EXPECT_EQ(session.ReceiveRoom(), 0u);
  EXPECT_FALSE(session.HangupDue());
  EXPECT_EQ(session.Transmit(100, 9600), "abcd");  // it still echoes what it got
}

TEST(BoxSession, QueryFloodFillsTheLineWithQueriesInTurn) {
  TSessionSettings settings = Settings();
  settings.queryFlood = true;
  TBoxSession session(settings, TByteLog(nullptr, kStart));
  const std::string queries = "\x1b[c\x1b[>c\x1b[5n\x1b[6n";
  std::string sent = session.Transmit(5, 9600);
  // The first 5 bytes end inside the second query. This call has to go on from there for the sum
  // to be three whole turns of 15 bytes, so the position is kept between calls.
  sent += session.Transmit(queries.size() * 3 - 5, 9600);
  EXPECT_EQ(sent, queries + queries + queries);
}

TEST(BoxSession, EscapeFloodFillsTheLineWithCostlySequencesAfterTheConsoleOutput) {
  TSessionSettings settings = Settings();
  settings.escapeFlood = true;
  TBoxSession session(settings, TByteLog(nullptr, kStart));
  session.Receive("x", 9600, kStart);
  const std::string escapes = "\x1b[20S\x1b#8\x1b[20T\x1b[2J";
  std::string sent = session.Transmit(4, 9600);
  // The echoed x comes first. The first call takes it and 3 bytes of the first sequence; the 31
  // bytes here complete two turns of 17.
  sent += session.Transmit(1 + escapes.size() * 2 - 4, 9600);
  EXPECT_EQ(sent, "x" + escapes + escapes);
}

TEST(BoxSession, NoiseFillsTheLineAfterTheConsoleOutput) {
  TSessionSettings settings = Settings();
  settings.noise = true;
  TBoxSession session(settings, TByteLog(nullptr, kStart));
  session.Receive("help\r", 9600, kStart);
  const std::string sent = session.Transmit(5000, 9600);
  ASSERT_EQ(sent.size(), 5000u);
  EXPECT_TRUE(sent.starts_with("help\r\ncommands:"));
  // The echo and the help text take 66 bytes before the prompt. Cutting at 100 keeps the console's
  // own output out of the searches below.
  const std::string noise = sent.substr(100);
  EXPECT_NE(noise.find('\x1b'), std::string::npos);
  EXPECT_NE(noise.find("\x1b["), std::string::npos);
  // 0x80 to 0x9F are the eight-bit control characters, which the noise has to contain besides
  // plain escapes.
  EXPECT_TRUE(std::any_of(noise.begin(), noise.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F;
  }));
  EXPECT_EQ(session.Transmit(7, 9600).size(), 7u);
}

TEST(NoiseSource, IsDeterministicPerSeed) {
  EXPECT_EQ(TNoiseSource(7).Next(2000), TNoiseSource(7).Next(2000));
  EXPECT_NE(TNoiseSource(7).Next(2000), TNoiseSource(8).Next(2000));
}

// Runs each byte value 64 times through two garblers with the same seed. The result depends on the
// bytes garbled before, so both must be given the same sequence to stay in step.
TEST(Garbler, NeverDeliversTheByteSentAndRepeatsPerSeed) {
  TGarbler garbler(42);
  TGarbler twin(42);
  for (int round = 0; round < 64; ++round) {
    for (int value = 0; value < 256; ++value) {
      const char sent = static_cast<char>(value);
      const char received = garbler.Garble(sent);
      EXPECT_NE(received, sent);
      EXPECT_EQ(twin.Garble(sent), received);
    }
  }
}

// Changing each byte in one fixed way would pass the test above. Here 4096 copies of one byte have
// to give more than 200 of the 255 values other than itself.
TEST(Garbler, SpreadsOverManyByteValues) {
  TGarbler garbler(1);
  const std::string received = garbler.Garble(std::string(4096, 'A'));
  std::array<bool, 256> seen{};
  for (const char c : received) seen[static_cast<unsigned char>(c)] = true;
  EXPECT_GT(std::count(seen.begin(), seen.end(), true), 200);
}

struct TLogRow {
  std::int64_t micros;
  int rate;
  unsigned char byte;
  bool garbled;
  std::string line;
};

class LogLines : public testing::TestWithParam<TLogRow> {};

TEST_P(LogLines, AreMicrosRateHexAndGarbledMark) {
  const auto& row = GetParam();
  EXPECT_EQ(FormatLogLine(row.micros, row.rate, row.byte, row.garbled), row.line);
}

// The last row is 24 hours in microseconds, too large for 32 bits, and it also shows that the hex
// digits are lower case.
INSTANTIATE_TEST_SUITE_P(Format, LogLines,
                         testing::Values(TLogRow{0, 9600, 0x00, false, "0 9600 00\n"},
                                         TLogRow{1234567, 9600, 0x0d, false, "1234567 9600 0d\n"},
                                         TLogRow{5, 115200, 0xff, true, "5 115200 ff g\n"},
                                         TLogRow{86400000000, 300, 0xA0, true,
                                                 "86400000000 300 a0 g\n"}),
                         [](const auto& info) {  // rate, byte, whether garbled
                           const TLogRow& row = info.param;
                           // Two hex digits and the closing NUL. Rate, byte and mark together make
                           // the names distinct, as GoogleTest requires.
                           char byte[3];
                           std::snprintf(byte, sizeof byte, "%02x", row.byte);
                           return std::to_string(row.rate) + "_" + byte +
                                  (row.garbled ? "_Garbled" : "");
                         });

TEST(ByteLog, WritesOneLinePerByteWithTheTimeSinceStart) {
  std::ostringstream out;
  TByteLog log(&out, kStart);
  // The length keeps the NUL in the string; it gets a line like any other byte.
  log.Record(std::string("A\0", 2), 9600, false, kStart + 2ms);
  // An empty piece writes nothing, not even a line with the time.
  log.Record("", 9600, true, kStart + 3ms);
  log.Record("z", 115200, true, kStart + 1s);
  EXPECT_EQ(out.str(), "2000 9600 41\n2000 9600 00\n1000000 115200 7a g\n");
}

// Queries only during the first bytes of a download: none before, none
// once that many image bytes came.
TEST(BoxSession, DownloadQueryFloodAsksOnlyDuringTheImagesStart) {
  TSessionSettings settings = Settings();
  settings.downloadQueryFlood = 4;
  TBoxSession session(settings, TByteLog(nullptr, kStart));
  EXPECT_EQ(session.Transmit(100, 9600), "");
  session.Receive("dl 800000\r", 9600, kStart);
  const std::string answer = "dl 800000\r\ndl: loading image to 0x800000\r\n";
  std::string queries;
  while (queries.size() < 100) queries += "\x1b[c\x1b[>c\x1b[5n\x1b[6n";
  // The answer takes 42 of the 100 bytes, which leaves 58 for queries, so the last one is cut
  // short.
  EXPECT_EQ(session.Transmit(100, 9600), answer + queries.substr(0, 100 - answer.size()));
  session.Receive("abc", 9600, kStart + 1ms);
  EXPECT_EQ(session.Transmit(2, 9600).size(), 2u);  // three image bytes: still asking
  session.Receive("d", 9600, kStart + 2ms);
  EXPECT_EQ(session.Transmit(100, 9600), "");  // four: no more
  session.Console().Tick(kStart + 1s, true);
  EXPECT_EQ(session.Console().TakeImage(), "abcd");
  EXPECT_TRUE(session.Transmit(1000, 9600).ends_with(std::string(kPrompt)));
  // The end of the download does not start the queries again.
  EXPECT_EQ(session.Transmit(100, 9600), "");
}

// The burst begins when told, hands out whole queries (the three the
// terminal answers, in turn) after the console's output, and ends.
TEST(BoxSession, QueryBurstHandsOutWholeQueriesOnceStarted) {
  TSessionSettings settings = Settings();
  settings.queryBurst = 5;
  TBoxSession session(settings, TByteLog(nullptr, kStart));
  EXPECT_EQ(session.Transmit(1000, 9600), "");
  EXPECT_FALSE(session.Bursting());
  session.StartBurst();
  session.Receive("x", 9600, kStart);  // echoed before the queries
  EXPECT_TRUE(session.Bursting());
  // The echo and the first query make 5 bytes. The next query needs 3 and would end at 8, over the
  // limit of 7, so it is held back whole.
  EXPECT_EQ(session.Transmit(7, 9600), "x\x1b[6n");
  // The other four of the five queries; the turn goes on where the last call stopped.
  EXPECT_EQ(session.Transmit(1000, 9600), "\x1b[c\x1b[5n\x1b[6n\x1b[c");
  EXPECT_TRUE(session.BurstDone());
  EXPECT_FALSE(session.Bursting());
  session.StartBurst();  // once only
  EXPECT_EQ(session.Transmit(1000, 9600), "");
}

}  // namespace
}  // namespace vorlix::boxsim
