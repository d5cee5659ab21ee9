/*
 * Interprets the bytes a simulated box receives and queues its replies in one output buffer. The
 * current mode decides who gets an incoming byte: the line editor, the image receiver, the
 * terminal probe or nobody. A finished line is split into a command word and an argument, and the
 * command either ends with a new prompt at once or changes the mode. Time ends a download, a rate
 * switch or a late probe, so the caller has to keep calling Tick and draining the output.
 */
#include "boxsim/BoxConsole.h"

#include <array>
#include <cstdio>
#include <utility>

namespace vorlix::boxsim {

namespace {

constexpr std::array kSupportedRates = {9600, 19200, 38400, 57600, 115200};
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kBackspace = '\b';
constexpr char kDelete = '\x7f';

// Splits "word rest" at the first run of blanks; both parts trimmed.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view line) {
  const auto Trim = [](std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string_view();
    // A non-blank was found, so the second search finds one too: "  ab " has its first at 2 and
    // its last at 3, which gives length 2.
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
  };
  line = Trim(line);
  const auto blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  // For "dl  1000" the blank is at 2, so the word is "dl" and the rest, trimmed of both blanks, is
  // "1000".
  return {line.substr(0, blank), Trim(line.substr(blank))};
}

bool IsHexAddress(std::string_view text) {
  // Eight digits cover a 32-bit address. A "0x" prefix is refused, since x is no hex digit.
  if (text.empty() || text.size() > 8) return false;
  return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::string SizeAndCrc(std::string_view prefix, std::size_t size, std::uint32_t crc) {
  char text[64];
  // A 64-bit size has at most 20 digits, so the text needs 44 characters and the NUL and fits the
  // buffer.
  std::snprintf(text, sizeof text, "%zu bytes, crc32 0x%08x", size, crc);
  return std::string(prefix) + text;
}

}  // namespace

std::string BannerText(std::string_view dsid) {
  std::string banner;
  banner += "\x1b[2J\x1b[H";
  banner += "\x1b[1;34mdbox2 boot loader (boxsim)\x1b[0m\r\n\r\n";
  banner += "CPU:   MPC823 @ 66 MHz\r\n";
  banner += "DRAM:  32 MB\r\n";
  banner += "FLASH: 8 MB\r\n";
  banner.append("Box:   dsID=").append(dsid).append("\r\n");
  banner.append("Tuner: dsID:").append(dsid).append("\r\n");
  banner.append("Boot:  dsID ").append(dsid).append(" checked\r\n");
  banner += "\x1b[33mwarning:\x1b[0m no image in flash";
  // Appended as a character, because a string literal added with += would end at its first NUL.
  banner.push_back('\0');
  banner += "\x1b[K\r\n";
  banner.append(kPrompt);
  return banner;
}

TBoxConsole::TBoxConsole(TConsoleSettings settings)
    : settings_(std::move(settings)),
      rate_(settings_.rate),
      receiver_(settings_.idle, settings_.downloadWait, settings_.imageSize),
      probe_(settings_.answerWait) {}

void TBoxConsole::QueueBanner() { output_ += BannerText(settings_.dsid); }

void TBoxConsole::Receive(std::string_view bytes, SimClock::time_point now) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    switch (mode_) {
      case TConsoleMode::Download:
        // The whole rest of the batch is image data, even when the CR that ended the "dl" line
        // came in the same call.
        receiver_.Feed(bytes.substr(i), now);
        return;
      case TConsoleMode::SwitchingRate:
        break;  // busy switching: what comes now is lost
      case TConsoleMode::AwaitEnter:
        if (bytes[i] == kCarriageReturn) {
          mode_ = TConsoleMode::Command;
          Prompt();
        }
        break;
      case TConsoleMode::Command:
        CommandByte(bytes[i], now);
        break;
      case TConsoleMode::AwaitAnswers: {
        const std::size_t used = probe_.Take(bytes.substr(i), now);  // at least one byte
        // The report puts the console back in command mode, so bytes left in this batch are read
        // as typed input.
        if (!probe_.Active()) ReportTty();
        i += used - 1;  // the loop steps past the last byte used
        break;
      }
    }
  }
}

void TBoxConsole::CommandByte(char c, SimClock::time_point now) {
  if (c == kCarriageReturn) {
    output_ += "\r\n";
    // line_ is emptied before the command runs. The old text lives in a temporary until Execute
    // returns, which keeps the views of word and argument valid.
    Execute(std::exchange(line_, std::string()), now);
  } else if (c == kLineFeed) {
    // a terminal's CR LF: the CR ran the line already
  } else if (c == kBackspace || c == kDelete) {
    // Without this return the echo below would rub out the end of the prompt.
    if (line_.empty()) return;
    line_.pop_back();
    output_ += "\b \b";
  } else if (line_.size() >= kMaxLineLength) {
    // A full line drops the byte and rings the bell; CR and the delete keys are tested earlier and
    // still work.
    output_ += '\a';
  } else {
    line_ += c;
    output_ += c;
  }
}

void TBoxConsole::Execute(std::string_view line, SimClock::time_point now) {
  const auto [word, arg] = SplitWord(line);
  if (word == "baud") {
    Baud(arg, now);
  } else if (word == "dl") {
    Download(arg, now);
  } else if (word == "chorus") {
    Chorus(arg);
  } else if (word == "tty") {
    Tty(now);
  } else if (word == "help") {
    Answer("commands: baud RATE, dl ADDRESS, chorus ADDRESS, tty, help");
    Prompt();
  } else if (word.empty()) {
    Prompt();
  } else {
    Answer("unknown command: " + std::string(word));
    Prompt();
  }
}

void TBoxConsole::Baud(std::string_view arg, SimClock::time_point now) {
  int rate = 0;
  for (const int supported : kSupportedRates) {
    // Compared as text, so "09600" or "+9600" does not match and leaves rate at 0.
    if (arg == std::to_string(supported)) rate = supported;
  }
  if (rate == 0) {
    Answer(arg.empty() ? "baud: usage: baud RATE" : "baud: unsupported rate: " + std::string(arg));
    Prompt();
    return;
  }
  Answer("## Switch baudrate to " + std::to_string(rate) + " bps and press ENTER ...");
  mode_ = TConsoleMode::SwitchingRate;
  // rate_ stays as it is for now, because the answer just queued must still leave at the old rate.
  pendingRate_ = rate;
  switchAt_ = now + kRateSwitchDelay;
}

void TBoxConsole::Download(std::string_view arg, SimClock::time_point now) {
  if (!IsHexAddress(arg)) {
    Answer("dl: usage: dl ADDRESS");
    Prompt();
    return;
  }
  Answer("dl: loading image to 0x" + std::string(arg));
  mode_ = TConsoleMode::Download;
  receiver_.Start(now);
}

void TBoxConsole::Chorus(std::string_view arg) {
  if (!IsHexAddress(arg)) {
    Answer("chorus: usage: chorus ADDRESS");
    Prompt();
    return;
  }
  Answer("chorus: image at 0x" + std::string(arg));
  // The size and CRC are kept apart from the image, so they can still be reported after TakeImage
  // has handed it out.
  if (lastImage_) {
    Answer(SizeAndCrc("chorus: ", lastImage_->first, lastImage_->second));
  } else {
    Answer("chorus: no image loaded");
  }
  Answer("chorus: done");
  Prompt();
}

void TBoxConsole::Tty(SimClock::time_point now) {
  output_ += TTerminalProbe::kQueries;
  mode_ = TConsoleMode::AwaitAnswers;
  probe_.Start(now);
}

void TBoxConsole::ReportTty() {
  for (const std::string& line : probe_.TakeReport()) Answer(line);
  mode_ = TConsoleMode::Command;
  Prompt();
}

void TBoxConsole::SwitchRateIfDue(SimClock::time_point now, bool outputDrained) {
  // Time alone is not enough: with output still pending, the tail of the answer would leave at the
  // new rate.
  if (mode_ == TConsoleMode::SwitchingRate && now >= switchAt_ && outputDrained) {
    rate_ = pendingRate_;
    mode_ = TConsoleMode::AwaitEnter;
  }
}

void TBoxConsole::Tick(SimClock::time_point now, bool outputDrained) {
  if (mode_ == TConsoleMode::SwitchingRate) {
    SwitchRateIfDue(now, outputDrained);
  } else if (mode_ == TConsoleMode::Download && now >= receiver_.Deadline()) {
    // Size and CRC are read before Finish, which empties the receiver's image and would make the
    // size 0.
    lastImage_.emplace(receiver_.Size(), receiver_.Crc());
    finishedImage_ = receiver_.Finish();
    mode_ = TConsoleMode::Command;
    Answer(SizeAndCrc("dl: received ", lastImage_->first, lastImage_->second));
    Prompt();
  } else if (mode_ == TConsoleMode::AwaitAnswers && now >= probe_.Deadline()) {
    probe_.Expire();
    ReportTty();
  }
}

std::optional<SimClock::time_point> TBoxConsole::NextDeadline() const {
  // This instant may already have passed while the output is still draining, since the switch
  // waits for both.
  if (mode_ == TConsoleMode::SwitchingRate) return switchAt_;
  if (mode_ == TConsoleMode::Download) return receiver_.Deadline();
  if (mode_ == TConsoleMode::AwaitAnswers) return probe_.Deadline();
  return std::nullopt;
}

std::string TBoxConsole::TakeOutput(std::size_t max) {
  const std::size_t count = std::min(max, output_.size());
  std::string taken = output_.substr(0, count);
  output_.erase(0, count);
  return taken;
}

std::optional<std::string> TBoxConsole::TakeImage() { return std::exchange(finishedImage_, {}); }

}  // namespace vorlix::boxsim
