/*
 * Turns one command line into one call on the box's line and the result into answer text.
 * AnswerCommand reads the verb, then its arguments, and blocks for as long as the line call does,
 * so the next command waits for it.
 */
#include "LinkSession.h"

#include <cstdio>
#include <sstream>

namespace vorlix::winharness {

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Takes whole pairs only: "0d0a" gives two bytes, while the last digit of "0d0" is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string ArrivalsAnswer(const std::deque<TArrival>& arrivals) {
  std::string answer = "OK " + std::to_string(arrivals.size()) + "\n";
  // The longest row needs 2 + 20 + 11 characters, two blanks, a line break and the final zero: 37
  // in all.
  char row[64];
  for (const TArrival& a : arrivals) {
    std::snprintf(row, sizeof row, "%02x %lld %d\n", a.byte, static_cast<long long>(a.timeUs),
                  a.bitsPerSecond);
    answer += row;
  }
  return answer;
}

std::string LineAnswer(const TLineState& s) {
  std::ostringstream out;
  out << "OK " << s.outputBitsPerSecond << ' ' << s.inputBitsPerSecond << ' ' << s.cflag << ' '
      << s.iflag << ' ' << s.oflag << ' ' << s.lflag << '\n';
  return out.str();
}

}  // namespace

std::string AnswerCommand(TBoxLine& line, const std::string& command) {
  std::istringstream in(command);
  std::string verb;
  in >> verb;
  if (verb == "SEND") {
    std::string hex;
    in >> hex;
    line.Send(FromHex(hex));
    return "OK 0\n";
  }
  if (verb == "TAKE") {
    // A missing number stays 0, so a bare TAKE waits out a hold and answers "OK 0".
    std::size_t count = 0;
    int timeoutMs = 0;
    in >> count >> timeoutMs;
    return ArrivalsAnswer(line.Take(count, timeoutMs));
  }
  if (verb == "QUIET") {
    int quietMs = 0;
    in >> quietMs;
    return ArrivalsAnswer(line.TakeUntilQuiet(quietMs));
  }
  if (verb == "HOLD") {
    int ms = 0;
    in >> ms;
    line.HoldFor(ms);
    return "OK 0\n";
  }
  if (verb == "CLEAR") {
    line.Clear();
    return "OK 0\n";
  }
  if (verb == "LINE") return LineAnswer(line.Line());
  return "ERR unknown command\n";
}

}  // namespace vorlix::winharness
