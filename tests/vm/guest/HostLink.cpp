/*
 * Requests and answers share the console with the test output: a request leaves on descriptor 1 as
 * one tagged line, then the caller blocks until a line arrives on descriptor 0. Nothing numbers
 * them, so each answer must be read before the next request goes out. The typed calls build the
 * request text, and the device named in it comes from shared state that has to be set first.
 */
#include "tests/vm/guest/HostLink.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "tests/vm/HexLink.h"

namespace vorlix::vm {

namespace {

std::string& Line() {
  static std::string line = "ttyS1";
  return line;
}

// One line from the console, without its end.
std::string ReadConsoleLine() {
  std::string line;
  char c;
  // One byte at a time, so nothing past the newline is taken from later readers of descriptor 0.
  while (::read(0, &c, 1) == 1) {
    if (c == '\n') return line;
    if (c != '\r') line.push_back(c);
  }
  throw std::runtime_error("the console closed");
}

}  // namespace

const std::string& LineUnderTest() { return Line(); }
void SetLineUnderTest(const std::string& device) { Line() = device; }
bool LineIsUart() { return Line().rfind("ttyS", 0) == 0; }

std::string AskBox(const std::string& request) {
  // write() bypasses stdio, so text still buffered would otherwise come out after the request.
  std::fflush(stdout);
  const std::string line = "@@box " + Line() + " " + request + "\n";
  if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("cannot write to the console");
  return ReadConsoleLine();
}

void BoxSend(const std::string& bytes) { AskBox("send " + Hex(bytes)); }

std::string BoxReceive(std::size_t count, int timeoutMs) {
  return Unhex(AskBox("recv " + std::to_string(count) + " " + std::to_string(timeoutMs)));
}

std::string BoxTake(std::size_t count, int timeoutMs) {
  return AskBox("take " + std::to_string(count) + " " + std::to_string(timeoutMs));
}

void BoxFlush(int quietMs) { AskBox("flush " + std::to_string(quietMs)); }

TChipLine BoxChipLine() {
  std::istringstream in(AskBox("rate"));
  TChipLine line;
  in >> line.bitsPerSecond >> line.parity >> line.dataBits >> line.stopBits;
  return line;
}

std::uint64_t Fnv64(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  // The unsigned type matters: a signed 0x80 would sign-extend and change the upper bits of h.
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string TakeAnswerFor(const std::string& bytes) {
  char hash[32];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv64(bytes)));
  return std::to_string(bytes.size()) + " " + hash;
}

}  // namespace vorlix::vm
