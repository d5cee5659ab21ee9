// TBoxConsole: the command interpreter of the simulated dbox2 console, as
// the box perceives its line: bytes in (already garbled when the rates
// differ), bytes out (not yet paced or garbled), and the box's own rate.
//
// Command mode echoes every byte, edits with BS/DEL, ignores LF and runs
// the line on CR:
//   "baud R"    R one of 9600 19200 38400 57600 115200: answers
//               "## Switch baudrate to R bps and press ENTER ...", switches
//               its rate once the answer is out and kRateSwitchDelay has
//               passed since the CR, then swallows everything until a CR
//               arrives (at the new rate, ungarbled) and prints the prompt.
//   "dl A"      A hexadecimal: answers "dl: loading image to 0xA", then takes
//               raw bytes (no echo) until the line is idle (TImageReceiver),
//               answers "dl: received N bytes, crc32 0xXXXXXXXX", prompt.
//   "chorus A"  three lines about the last downloaded image, prompt.
//   "tty"       asks the terminal its size and device attributes as
//               `resize` does (TTerminalProbe), takes the bytes that arrive
//               as the answers (no echo) until they are complete, wrong or
//               late (answerWait), prints what it learnt, prompt.
//   "help"      the command list, prompt.
//   empty       the prompt again.
//   other       "unknown command: WORD", prompt.
// Every answer line ends in CR LF.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "boxsim/ImageReceiver.h"
#include "boxsim/LinePacer.h"
#include "boxsim/TerminalProbe.h"

namespace vorlix::boxsim {

inline constexpr std::string_view kPrompt = "dbox2> ";
inline constexpr std::string_view kDefaultDsid = "12:34:56:78:9a:bc:de:f0";
inline constexpr std::chrono::milliseconds kRateSwitchDelay{50};
inline constexpr std::size_t kMaxLineLength = 128;

// The boot banner, ending in the prompt: ANSI colour and cursor sequences,
// exactly one NUL byte, and three "dsID" markers each followed by one
// separator character and `dsid`.
std::string BannerText(std::string_view dsid);

enum class TConsoleMode { Command, SwitchingRate, AwaitEnter, Download, AwaitAnswers };

struct TConsoleSettings {
  int rate = 9600;
  std::chrono::milliseconds idle{300};           // end of a download
  std::chrono::milliseconds downloadWait{3000};  // no first image byte: give up
  std::chrono::milliseconds answerWait{3000};    // "tty": the terminal's answers
  std::string dsid{kDefaultDsid};
  std::optional<std::size_t> imageSize;  // known image size (see TImageReceiver)
};

class TBoxConsole {
 public:
  explicit TBoxConsole(TConsoleSettings settings);

  void QueueBanner();
  // Bytes the box's UART delivered at `now`.
  void Receive(std::string_view bytes, SimClock::time_point now);
  // Runs due timers: the rate switch (only once `outputDrained`: the box
  // waits for its answer to leave), the end of a download and the end of
  // the wait for a terminal's answers.
  void Tick(SimClock::time_point now, bool outputDrained);
  // The rate switch alone, when due (as in Tick). A runner that was held
  // up calls it before it reads what waited meanwhile: those bytes came
  // after the switch a box on time would have made.
  void SwitchRateIfDue(SimClock::time_point now, bool outputDrained);
  // The earliest instant at which Tick has something to do.
  std::optional<SimClock::time_point> NextDeadline() const;

  // Up to `max` bytes of pending output, in order.
  std::string TakeOutput(std::size_t max);
  bool HasOutput() const { return !output_.empty(); }

  int Rate() const { return rate_; }
  // Bytes of the download under way received so far.
  std::size_t DownloadSize() const { return receiver_.Size(); }
  TConsoleMode Mode() const { return mode_; }
  // The image of the download that ended last, handed out once.
  std::optional<std::string> TakeImage();

 private:
  void CommandByte(char c, SimClock::time_point now);
  void Execute(std::string_view line, SimClock::time_point now);
  void Baud(std::string_view arg, SimClock::time_point now);
  void Download(std::string_view arg, SimClock::time_point now);
  void Chorus(std::string_view arg);
  void Tty(SimClock::time_point now);
  void ReportTty();
  void Answer(std::string_view line) { output_.append(line).append("\r\n"); }
  void Prompt() { output_.append(kPrompt); }

  TConsoleSettings settings_;
  int rate_;
  TConsoleMode mode_ = TConsoleMode::Command;
  std::string line_;
  std::string output_;
  int pendingRate_ = 0;
  SimClock::time_point switchAt_{};
  TImageReceiver receiver_;
  TTerminalProbe probe_;
  std::optional<std::string> finishedImage_;
  std::optional<std::pair<std::size_t, std::uint32_t>> lastImage_;  // size, crc
};

}  // namespace vorlix::boxsim
