/*
 * A blocking client for a line-based text protocol over TCP. Constructing the link connects to the
 * address in an environment variable and waits for the greeting; after that every request goes
 * through Command, which sends one line and insists on an answer starting with OK. Some answers
 * carry further lines, which must be read before the next command, or they would be taken for its
 * answer. Bytes received beyond the current line wait in pending_, shared by all reads.
 */
#include "BoxLink.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace vorlix::wintest {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(std::string(name) + " is not set: run this through wine_box_harness");
  }
  return value;
}

std::string ToHex(const std::string& bytes) {
  std::string hex;
  char pair[3];
  for (const char c : bytes) {
    // Without the cast a negative char would widen to eight digits, such as ffffff80, instead of
    // 80.
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    hex += pair;
  }
  return hex;
}

SOCKET Connect(const std::string& hostAndPort) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
  const auto colon = hostAndPort.rfind(':');
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::stoi(hostAndPort.substr(colon + 1))));
  inet_pton(AF_INET, hostAndPort.substr(0, colon).c_str(), &address.sin_addr);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET ||
      connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot reach the harness at " + hostAndPort);
  }
  return s;
}

}  // namespace

std::string BoxPortName() { return Environment("VORLIX_BOX_PORT"); }

std::string BytesOf(const std::vector<TArrival>& arrivals) {
  std::string bytes;
  for (const TArrival& a : arrivals) bytes.push_back(a.byte);
  return bytes;
}

TBoxLink::TBoxLink() : socket_(Connect(Environment("VORLIX_BOX_LINK"))) {
  if (ReadLine() != "OK ready") throw std::runtime_error("the harness did not greet");
}

TBoxLink::~TBoxLink() {
  closesocket(static_cast<SOCKET>(socket_));
  WSACleanup();
}

void TBoxLink::Send(const std::string& bytes) { Command("SEND " + ToHex(bytes)); }

std::vector<TArrival> TBoxLink::Take(std::size_t count, int timeoutMs) {
  return ReadArrivals(Command("TAKE " + std::to_string(count) + " " + std::to_string(timeoutMs)));
}

std::vector<TArrival> TBoxLink::TakeUntilQuiet(int quietMs) {
  return ReadArrivals(Command("QUIET " + std::to_string(quietMs)));
}

void TBoxLink::Clear() { Command("CLEAR"); }

void TBoxLink::Hold(int ms) { Command("HOLD " + std::to_string(ms)); }

TLineState TBoxLink::Line() {
  // The answer's leading OK is read into a word of its own, so the numbers start at the second
  // field.
  std::istringstream in(Command("LINE"));
  std::string ok;
  TLineState s{};
  in >> ok >> s.outputBitsPerSecond >> s.inputBitsPerSecond >> s.cflag >> s.iflag >> s.oflag >>
      s.lflag;
  return s;
}

std::string TBoxLink::Command(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  // send may accept only part of the text, so the loop goes on from the first unsent byte.
  while (done < text.size()) {
    const int n = send(static_cast<SOCKET>(socket_), text.data() + done,
                       static_cast<int>(text.size() - done), 0);
    if (n <= 0) throw std::runtime_error("the harness went away");
    done += static_cast<std::size_t>(n);
  }
  std::string answer = ReadLine();
  if (answer.rfind("OK", 0) != 0) throw std::runtime_error("harness: " + answer);
  return answer;
}

// Looks in pending_ before calling recv, since one recv may bring several lines or half of one. If
// "OK 1\n41 15" arrives, "OK 1" is returned and "41 15" stays until its newline comes.
std::string TBoxLink::ReadLine() {
  for (;;) {
    const auto end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char buffer[4096];
    const int n = recv(static_cast<SOCKET>(socket_), buffer, sizeof buffer, 0);
    if (n <= 0) throw std::runtime_error("the harness went away");
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::vector<TArrival> TBoxLink::ReadArrivals(const std::string& head) {
  // Skips the three characters "OK ", so "OK 2" means two rows follow.
  const std::size_t count = std::stoul(head.substr(3));
  std::vector<TArrival> arrivals;
  for (std::size_t i = 0; i < count; ++i) {
    std::istringstream row(ReadLine());
    unsigned int byte = 0;
    long long timeUs = 0;
    int rate = 0;
    // Only the byte is hexadecimal: "41 1500 9600" becomes 'A', 1.5 after the division by 1000,
    // and 9600.
    row >> std::hex >> byte >> std::dec >> timeUs >> rate;
    arrivals.push_back(TArrival{static_cast<char>(byte), timeUs / 1000.0, rate});
  }
  return arrivals;
}

}  // namespace vorlix::wintest
