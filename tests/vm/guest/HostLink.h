// The guest's link to the host over the console: the line under test, and
// requests to the box at its far end (see tests/vm/VmHost.cpp for the
// requests and their answers).
#pragma once

#include <cstdint>
#include <string>

namespace vorlix::vm {

// The device under test in this run, as TComPort names it ("ttyS1").
const std::string& LineUnderTest();
void SetLineUnderTest(const std::string& device);
// True when the line is the PC's UART (8250 driver), false for the adapter.
bool LineIsUart();

// Sends "@@box DEVICE REQUEST" and returns the host's one-line answer.
std::string AskBox(const std::string& request);

// The box's requests, typed.
void BoxSend(const std::string& bytes);
std::string BoxReceive(std::size_t count, int timeoutMs);
// Count and FNV-1a hash of up to `count` bytes the box received.
std::string BoxTake(std::size_t count, int timeoutMs);
// Drops what the box received until the line is quiet for `quietMs`.
void BoxFlush(int quietMs);

// The rate and framing the emulated chip runs at, from QEMU's trace.
struct TChipLine {
  int bitsPerSecond = 0;
  std::string parity;
  int dataBits = 0, stopBits = 0;
};
TChipLine BoxChipLine();

std::uint64_t Fnv64(const std::string& bytes);
// The host's "COUNT HASH" answer for `bytes`.
std::string TakeAnswerFor(const std::string& bytes);

}  // namespace vorlix::vm
