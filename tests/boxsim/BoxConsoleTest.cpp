// The console interpreter: what each command line answers, the rate switch
// with its wait for ENTER, the download until the line is idle, and the
// banner's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "boxsim/BoxConsole.h"
#include "boxsim/Crc32.h"

namespace vorlix::boxsim {
namespace {

using namespace std::chrono_literals;

// An arbitrary fixed instant. Times are handed to the console as offsets from it, so no test here
// sleeps or reads a real clock.
const SimClock::time_point kStart{std::chrono::seconds(1000)};

// Takes everything queued at once. A bare call whose result is dropped clears the echo and answer
// of an earlier step, so that the next expectation sees only what came after it.
std::string All(TBoxConsole& console) { return console.TakeOutput(SIZE_MAX); }

// Two clearly different waits: 300 ms of silence ends a download that has begun, 3000 ms one that
// never got a byte. The tests spell the resulting deadlines out as literals (299ms, 300ms, 2999ms,
// 3000ms), so a change here has to be carried through to them.
TConsoleSettings Settings() {
  TConsoleSettings settings;
  settings.idle = 300ms;
  settings.downloadWait = 3000ms;
  return settings;
}

struct TLineRow {
  const char* name;
  std::string typed;
  std::string answer;  // everything the console sends back
  TConsoleMode mode;
};

class ConsoleLines : public testing::TestWithParam<TLineRow> {};

TEST_P(ConsoleLines, AnswersAndEntersTheMode) {
  TBoxConsole console(Settings());
  // The typed bytes arrive in one piece at a single instant and no Tick follows, so the answer
  // comes from Receive alone.
  console.Receive(GetParam().typed, kStart);
  EXPECT_EQ(All(console), GetParam().answer);
  EXPECT_EQ(console.Mode(), GetParam().mode);
  EXPECT_EQ(console.Rate(), 9600);  // a switch waits for its delay
}

// A std::string, so that a literal can be joined to it with +. kTtyRows below copies it during
// static initialisation, which runs in order of definition within a file, so it has to stay above
// that table.
const std::string kP(kPrompt);
// The length is given because construction from the bare literal would stop at the NUL and leave
// just "a".
const std::string kNulWord("a\0b", 3);

// Each answer starts with the echo, in which Enter becomes "\r\n". For "ab\bc\r" the console
// echoes a and b, rubs out the b with "\b \b", echoes c and then runs "ac". Three deletes after
// "ab" send only two rub-outs, since the line is empty by then. A line feed is neither echoed nor
// taken as Enter. The accepted baud and dl rows end without a prompt because the console has left
// command mode.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleLines,
    testing::Values(
        TLineRow{"EmptyLine", "\r", "\r\n" + kP, TConsoleMode::Command},
        TLineRow{"BlankLine", "   \r", "   \r\n" + kP, TConsoleMode::Command},
        TLineRow{"UnknownCommand", "xyz\r", "xyz\r\nunknown command: xyz\r\n" + kP,
                 TConsoleMode::Command},
        TLineRow{"UnknownCommandAmidBlanks", " xyz  abc \r",
                 " xyz  abc \r\nunknown command: xyz\r\n" + kP, TConsoleMode::Command},
        TLineRow{"CommandsAreLowerCase", "HELP\r", "HELP\r\nunknown command: HELP\r\n" + kP,
                 TConsoleMode::Command},
        TLineRow{"Help", "help\r",
                 "help\r\ncommands: baud RATE, dl ADDRESS, chorus ADDRESS, tty, help\r\n" + kP,
                 TConsoleMode::Command},
        TLineRow{"NoEnterYet", "xyz", "xyz", TConsoleMode::Command},
        TLineRow{"LineFeedIsNoEnter", "xyz\n", "xyz", TConsoleMode::Command},
        TLineRow{"EnterThenLineFeed", "x\r\n", "x\r\nunknown command: x\r\n" + kP,
                 TConsoleMode::Command},
        TLineRow{"Backspace", "ab\bc\r", "ab\b \bc\r\nunknown command: ac\r\n" + kP,
                 TConsoleMode::Command},
        TLineRow{"DeleteBeyondTheLine", "ab\x7f\x7f\x7fz\r",
                 "ab\b \b\b \bz\r\nunknown command: z\r\n" + kP, TConsoleMode::Command},
        TLineRow{"BaudWithoutRate", "baud\r", "baud\r\nbaud: usage: baud RATE\r\n" + kP,
                 TConsoleMode::Command},
        TLineRow{"BaudUnsupportedRate", "baud 1234\r",
                 "baud 1234\r\nbaud: unsupported rate: 1234\r\n" + kP, TConsoleMode::Command},
        TLineRow{"Baud115200", "baud 115200\r",
                 "baud 115200\r\n## Switch baudrate to 115200 bps and press ENTER ...\r\n",
                 TConsoleMode::SwitchingRate},
        TLineRow{"Baud9600", "baud 9600\r",
                 "baud 9600\r\n## Switch baudrate to 9600 bps and press ENTER ...\r\n",
                 TConsoleMode::SwitchingRate},
        TLineRow{"Download", "dl 800000\r", "dl 800000\r\ndl: loading image to 0x800000\r\n",
                 TConsoleMode::Download},
        TLineRow{"DownloadWithoutAddress", "dl\r", "dl\r\ndl: usage: dl ADDRESS\r\n" + kP,
                 TConsoleMode::Command},
        TLineRow{"DownloadBadAddress", "dl 80000g\r", "dl 80000g\r\ndl: usage: dl ADDRESS\r\n" + kP,
                 TConsoleMode::Command},
        TLineRow{"ChorusWithoutImage", "chorus 800000\r",
                 "chorus 800000\r\nchorus: image at 0x800000\r\nchorus: no image loaded\r\n"
                 "chorus: done\r\n" +
                     kP,
                 TConsoleMode::Command},
        TLineRow{"ChorusWithoutAddress", "chorus\r",
                 "chorus\r\nchorus: usage: chorus ADDRESS\r\n" + kP, TConsoleMode::Command},
        TLineRow{"NulInAWord", kNulWord + "\r",
                 kNulWord + "\r\nunknown command: " + kNulWord + "\r\n" + kP,
                 TConsoleMode::Command}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxConsole, AnOverlongLineRingsTheBellAndKeepsItsStart) {
  TBoxConsole console(Settings());
  // Five characters too many: the first kMaxLineLength are echoed and kept, the other five get a
  // bell each and are dropped. Enter still runs the shortened line, as the unknown command in the
  // answer shows.
  const std::string typed(kMaxLineLength + 5, 'q');
  console.Receive(typed + "\r", kStart);
  EXPECT_EQ(All(console), std::string(kMaxLineLength, 'q') + std::string(5, '\a') + "\r\n" +
                              "unknown command: " + std::string(kMaxLineLength, 'q') + "\r\n" + kP);
}

TEST(BoxConsole, BackspaceOnAnEmptyLineSendsNothing) {
  TBoxConsole console(Settings());
  // With nothing left to rub out, a "\b \b" would move the terminal's cursor back over the prompt,
  // so both erase characters have to stay silent.
  console.Receive("\b\x7f", kStart);
  EXPECT_EQ(All(console), "");
}

class RateSwitch : public testing::TestWithParam<int> {};

// The switch needs two things at once: its delay has passed, and the second argument of Tick says
// that the answer has left the line. In the 9600 row the rate reads the same throughout, so there
// it is the mode and the deadline that show the switch took place.
TEST_P(RateSwitch, SwitchesOnceTheAnswerIsOutThenWaitsForEnter) {
  const int rate = GetParam();
  TBoxConsole console(Settings());
  console.Receive("baud " + std::to_string(rate) + "\r", kStart);
  // Emptying the queue does not count as the answer having left: the Tick below that passes false
  // still leaves the old rate in place.
  All(console);
  EXPECT_EQ(console.NextDeadline(), kStart + kRateSwitchDelay);
  console.Tick(kStart + kRateSwitchDelay - 1ms, true);
  EXPECT_EQ(console.Rate(), 9600);
  console.Tick(kStart + kRateSwitchDelay, false);  // answer still leaving
  EXPECT_EQ(console.Rate(), 9600);
  // Bytes that arrive while the switch is pending are thrown away: they show up neither in the
  // empty output below nor in the line after the prompt.
  console.Receive("lost", kStart + kRateSwitchDelay);
  console.Tick(kStart + kRateSwitchDelay + 5ms, true);
  EXPECT_EQ(console.Rate(), rate);
  EXPECT_EQ(console.Mode(), TConsoleMode::AwaitEnter);
  // No timer runs in this mode; the console waits for Enter however long it takes.
  EXPECT_EQ(console.NextDeadline(), std::nullopt);
  console.Receive("ignored", kStart + 100ms);
  EXPECT_EQ(All(console), "");
  // The Enter brings just the prompt, without an echoed line break, and the rest of the same piece
  // is already read as typing.
  console.Receive("\rhelp", kStart + 200ms);
  EXPECT_EQ(All(console), kP + "help");
  EXPECT_EQ(console.Mode(), TConsoleMode::Command);
}

// A box held up past its switch makes the switch before it reads the Enter
// that waited meanwhile; before the switch is due, or while its answer is
// still leaving, it stays at the old rate; other timers are left to Tick.
TEST(BoxConsole, AHeldUpBoxSwitchesBeforeItReadsWhatWaited) {
  TBoxConsole console(Settings());
  console.Receive("baud 115200\r", kStart);
  All(console);
  // Neither of these two calls may switch: the first comes 1 ms too early, the second in time but
  // with the answer still leaving.
  console.SwitchRateIfDue(kStart + kRateSwitchDelay - 1ms, true);
  console.SwitchRateIfDue(kStart + kRateSwitchDelay + 5ms, false);
  EXPECT_EQ(console.Rate(), 9600);
  console.SwitchRateIfDue(kStart + 180ms, true);
  EXPECT_EQ(console.Rate(), 115200);
  // Enter comes at the very instant of the switch. Had the console read it before switching, it
  // would have been dropped like other input during the wait, and the prompt would not appear.
  console.Receive("\r", kStart + 180ms);
  EXPECT_EQ(All(console), kP);
  EXPECT_EQ(console.Mode(), TConsoleMode::Command);

  console.Receive("dl 800000\r", kStart + 200ms);
  All(console);
  // Ten seconds exceed both download waits, yet the mode stays, because this call looks at the
  // rate switch only and ending a download is left to Tick.
  console.SwitchRateIfDue(kStart + 10s, true);
  EXPECT_EQ(console.Mode(), TConsoleMode::Download);
}

INSTANTIATE_TEST_SUITE_P(Supported, RateSwitch, testing::Values(9600, 19200, 38400, 57600, 115200),
                         [](const auto& info) { return std::to_string(info.param); });

// Repeatable test data that runs through control characters as well. The i / 7 term breaks the
// 256-byte period that i * 131 alone would have: bytes 7 and 263 would both be 149, but come out
// as 150 and 186. A lost or repeated piece therefore shows in the comparison.
std::string BinaryImage(std::size_t size) {
  std::string image(size, '\0');
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return image;
}

// The report and prompt that end a download. The checksum comes from the simulator's own Crc32, so
// the tests check which bytes it was taken over, not the algorithm. The longest text, with a
// 20-digit size, is 59 characters and fits the buffer.
std::string DlAnswer(const std::string& image) {
  char text[80];
  std::snprintf(text, sizeof text, "dl: received %zu bytes, crc32 0x%08x\r\n", image.size(),
                Crc32(image));
  return text + kP;
}

TEST(BoxConsole, DownloadKeepsEveryByteUntilTheLineIsIdle) {
  TBoxConsole console(Settings());
  // The image ends with Enters and a complete command line. These bytes must be stored like the
  // others, not run, which makes 70012 bytes in all.
  const std::string image = BinaryImage(70000) + "\r\rdl 800000\r";
  // The first ten image bytes share a piece with the command, so the console has to change from
  // typing to image data in the middle of one Receive.
  console.Receive("dl 800000\r" + image.substr(0, 10), kStart);
  All(console);
  auto at = kStart;
  // The remaining 70002 bytes take 71 pieces, 100 ms apart. That is 7.1 s in total, more than the
  // 3000 ms start wait, so the download survives only if each piece restarts the 300 ms idle time.
  for (std::size_t offset = 10; offset < image.size(); offset += 1000) {
    at += 100ms;
    console.Receive(std::string_view(image).substr(offset, 1000), at);
    console.Tick(at, true);
  }
  // Image bytes are not echoed.
  EXPECT_EQ(All(console), "");
  EXPECT_EQ(console.NextDeadline(), at + 300ms);
  console.Tick(at + 299ms, true);
  EXPECT_EQ(console.Mode(), TConsoleMode::Download);
  console.Tick(at + 300ms, true);
  EXPECT_EQ(console.Mode(), TConsoleMode::Command);
  EXPECT_EQ(All(console), DlAnswer(image));
  EXPECT_EQ(console.TakeImage(), image);
  // The image is handed out once; a second call finds nothing.
  EXPECT_EQ(console.TakeImage(), std::nullopt);

  // chorus still reports the size and checksum although the image itself has been taken.
  console.Receive("chorus 800000\r", at + 1s);
  char sizeLine[80];
  std::snprintf(sizeLine, sizeof sizeLine, "chorus: %zu bytes, crc32 0x%08x\r\n", image.size(),
                Crc32(image));
  EXPECT_EQ(All(console), "chorus 800000\r\nchorus: image at 0x800000\r\n" + std::string(sizeLine) +
                              "chorus: done\r\n" + kP);
}

TEST(BoxConsole, DownloadWithoutAnyByteEndsAfterTheStartWait) {
  TBoxConsole console(Settings());
  console.Receive("dl 800000\r", kStart);
  All(console);
  console.Tick(kStart + 2999ms, true);
  EXPECT_EQ(console.Mode(), TConsoleMode::Download);
  // Without a first byte the 3000 ms wait applies, not the 300 ms idle time. The result is an
  // empty image rather than none, so TakeImage returns an empty string and not nullopt.
  console.Tick(kStart + 3000ms, true);
  EXPECT_EQ(All(console), "dl: received 0 bytes, crc32 0x00000000\r\n" + kP);
  EXPECT_EQ(console.TakeImage(), std::string());
}

// With the image's size known, a gap before the last byte ends the image
// only once it lasts the start wait: a stalled sender's image stays whole,
// a short one still ends, and bytes past the size still join the image (an
// overlong image shows in the answer).
struct TSizedRow {
  const char* name;
  std::size_t sent;        // bytes sent before the gap
  std::size_t after;       // bytes sent after a 2 s gap
  SimClock::duration end;  // how long after the last byte the image ends
};

class SizedDownload : public testing::TestWithParam<TSizedRow> {};

// Both sides of the deadline are checked: 1 ms before it the download still runs, at the deadline
// it ends. The end is counted from the last byte, not from the command.
TEST_P(SizedDownload, EndsOnlyOnceTheSizeIsReachedOrTheStartWaitPassed) {
  TConsoleSettings settings = Settings();
  settings.imageSize = 5000;
  TBoxConsole console(settings);
  const std::string image = BinaryImage(GetParam().sent + GetParam().after);
  console.Receive("dl 800000\r", kStart);
  All(console);
  console.Receive(std::string_view(image).substr(0, GetParam().sent), kStart + 10ms);
  auto last = kStart + 10ms;
  if (GetParam().after > 0) {
    last += 2s;
    // A gap of 2 s is well past the 300 ms idle time and would end a download of unknown size.
    // With 2000 of 5000 bytes here, it has to go on.
    console.Tick(last, true);
    EXPECT_EQ(console.Mode(), TConsoleMode::Download);
    console.Receive(std::string_view(image).substr(GetParam().sent), last);
  }
  console.Tick(last + GetParam().end - 1ms, true);
  EXPECT_EQ(console.Mode(), TConsoleMode::Download);
  console.Tick(last + GetParam().end, true);
  EXPECT_EQ(All(console), DlAnswer(image));
  EXPECT_EQ(console.TakeImage(), image);
}

// Rows whose total reaches 5000 end after the idle time: "stalled" gets there with 2000 + 3000,
// "overlong" passes it with 4000 + 1010. The two short rows stop at 2000 bytes and need the full
// 3000 ms.
INSTANTIATE_TEST_SUITE_P(Table, SizedDownload,
                         testing::Values(TSizedRow{"whole", 5000, 0, 300ms},
                                         TSizedRow{"stalled", 2000, 3000, 300ms},
                                         TSizedRow{"short", 2000, 0, 3000ms},
                                         TSizedRow{"stalledShort", 1000, 1000, 3000ms},
                                         TSizedRow{"overlong", 4000, 1010, 300ms}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BoxConsole, TakeOutputHandsOutInOrderAndInPieces) {
  TBoxConsole console(Settings());
  console.Receive("help\r", kStart);
  EXPECT_TRUE(console.HasOutput());
  // What is returned also leaves the queue, so the second call goes on with the fourth byte, in
  // the middle of the echoed line.
  EXPECT_EQ(console.TakeOutput(3), "hel");
  EXPECT_EQ(console.TakeOutput(3), "p\r\n");
  All(console);
  EXPECT_FALSE(console.HasOutput());
}

// ---- "tty": the terminal's size and device attributes ---------------------

struct TTtyRow {
  const char* name;
  // Bytes the terminal sends back, each with its time after the command.
  std::vector<std::pair<std::string, std::chrono::milliseconds>> answers;
  std::string printed;  // after the queries, up to and with the prompt
  TConsoleMode mode;    // after the answers
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TTtyRow.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const TTtyRow& row, std::ostream* os) { *os << row.name; }

// An answer's time is that of the byte that completes it: the split size answer begins at 5 ms,
// but its R comes at 9 ms. The order is fixed, size first. Unexpected input ends the query at once
// and what follows is typing: of "ls\r" the l is reported and "s" runs as a command. "\x9b" stands
// in a literal of its own because a hex escape would swallow the digits after it.
const TTtyRow kTtyRows[] = {
    {"SizeAndAttributes",
     {{"\x1b[21;80R\x1b[?1;2c", 15ms}},
     "tty: ESC[21;80R after 15 ms: 21 rows, 80 columns\r\ntty: ESC[?1;2c after 15 ms\r\n" + kP,
     TConsoleMode::Command},
    {"SplitAnswersTakeTheTimeOfTheirLastByte",
     {{"\x1b[2", 5ms}, {"4;132R\x1b", 9ms}, {"[?6c", 40ms}},
     "tty: ESC[24;132R after 9 ms: 24 rows, 132 columns\r\ntty: ESC[?6c after 40 ms\r\n" + kP,
     TConsoleMode::Command},
    {"BytesAfterTheAnswersAreTyping",
     {{"\x1b[21;80R\x1b[?1;2cxy\r", 3ms}},
     "tty: ESC[21;80R after 3 ms: 21 rows, 80 columns\r\ntty: ESC[?1;2c after 3 ms\r\n" + kP +
         "xy\r\nunknown command: xy\r\n" + kP,
     TConsoleMode::Command},
    {"SizeOnlyWaitsForTheAttributes", {{"\x1b[21;80R", 1ms}}, "", TConsoleMode::AwaitAnswers},
    {"Nothing", {}, "", TConsoleMode::AwaitAnswers},
    {"TypedTextInsteadOfAnAnswer",
     {{"ls\r", 2ms}},
     "tty: unexpected answer: l\r\n" + kP + "s\r\nunknown command: s\r\n" + kP,
     TConsoleMode::Command},
    {"AttributesFirst",
     {{"\x1b[?1;2c", 2ms}},
     "tty: unexpected answer: ESC[?1;2c\r\n" + kP,
     TConsoleMode::Command},
    {"SizeWithoutColumns",
     {{"\x1b[21R", 2ms}},
     "tty: unexpected answer: ESC[21R\r\n" + kP,
     TConsoleMode::Command},
    {"AttributesWithoutParameters",
     {{"\x1b[21;80R\x1b[?c", 2ms}},
     "tty: ESC[21;80R after 2 ms: 21 rows, 80 columns\r\ntty: unexpected answer: ESC[?c\r\n" + kP,
     TConsoleMode::Command},
    {"EightBitIntroducer",
     {{"\x9b"
       "21;80R",
       2ms}},
     "tty: unexpected answer: <9b>\r\n" + kP + "21;80R",
     TConsoleMode::Command},
};

class ConsoleTty : public testing::TestWithParam<TTtyRow> {};

TEST_P(ConsoleTty, AsksThenReadsTheAnswers) {
  const TTtyRow& row = GetParam();
  TBoxConsole console(Settings());
  console.Receive("tty\r", kStart);
  // ESC 7 saves the cursor, the move to 999;999 stops at the bottom right corner, 6n asks for the
  // position reached, which is the terminal's size, ESC 8 restores the cursor, and the last
  // sequence asks for the device attributes. The literal is split so that 7 and 8 do not join the
  // hex escape before them.
  EXPECT_EQ(All(console),
            "tty\r\n\x1b"
            "7\x1b[999;999H\x1b[6n\x1b"
            "8\x1b[c");
  EXPECT_EQ(console.Mode(), TConsoleMode::AwaitAnswers);
  EXPECT_EQ(console.NextDeadline(), kStart + 3000ms);
  for (const auto& [bytes, after] : row.answers) console.Receive(bytes, kStart + after);
  EXPECT_EQ(All(console), row.printed);
  EXPECT_EQ(console.Mode(), row.mode);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleTty, testing::ValuesIn(kTtyRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleTty, GivesUpWhenTheAnswersAreLate) {
  TBoxConsole console(Settings());
  console.Receive("tty\r", kStart);
  All(console);
  console.Tick(kStart + 2999ms, true);
  EXPECT_EQ(console.Mode(), TConsoleMode::AwaitAnswers);
  console.Tick(kStart + 3000ms, true);
  EXPECT_EQ(All(console), "tty: no answer within 3000 ms\r\n" + kP);
  EXPECT_EQ(console.NextDeadline(), std::nullopt);
  console.Receive("tty\r", kStart + 4s);
  All(console);
  // The size answer comes 100 ms after the command but does not extend the wait: giving up at 7 s
  // is 3000 ms after the command. The message then names only the missing attributes.
  console.Receive("\x1b[21;80R", kStart + 4100ms);
  console.Tick(kStart + 7000ms, true);
  EXPECT_EQ(All(console),
            "tty: ESC[21;80R after 100 ms: 21 rows, 80 columns\r\n"
            "tty: no device attributes within 3000 ms\r\n" +
                kP);
  console.Receive("\x1b[?1;2c", kStart + 7100ms);  // too late: typing now
  EXPECT_EQ(All(console), "\x1b[?1;2c");
}

TEST(Banner, CarriesEscapesOneNulAndTheDsidValues) {
  const std::string dsid = "aa:bb:cc:dd:ee:ff:00:11";
  const std::string banner = BannerText(dsid);
  EXPECT_EQ(std::count(banner.begin(), banner.end(), '\0'), 1);
  EXPECT_NE(banner.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(banner.find("\x1b[H"), std::string::npos);
  EXPECT_NE(banner.find("\x1b[1;34m"), std::string::npos);
  EXPECT_TRUE(std::string_view(banner).ends_with("\r\n" + kP));
  std::size_t markers = 0;
  // The + 5 skips the four letters of the marker and the one character between it and the value.
  for (auto at = banner.find("dsID"); at != std::string::npos; at = banner.find("dsID", at + 1)) {
    ++markers;
    EXPECT_EQ(banner.substr(at + 5, dsid.size()), dsid) << "marker at " << at;
  }
  EXPECT_EQ(markers, 3u);
  EXPECT_EQ(dsid.size(), 23u);
}

TEST(Banner, QueueBannerUsesTheConfiguredDsid) {
  TConsoleSettings settings = Settings();
  settings.dsid = "short";
  TBoxConsole console(settings);
  console.QueueBanner();
  EXPECT_EQ(All(console), BannerText("short"));
  // A value of another length is followed directly by the line break, so the banner neither pads
  // it nor cuts it to 23 characters.
  EXPECT_NE(BannerText("short").find("dsID=short\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vorlix::boxsim
