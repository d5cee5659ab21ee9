// LineRecorder: reads the box's side of a PtyPair on a thread of its own and
// records every byte with its arrival time and the line rate in force then,
// so tests can check pacing and rate switches as the box would see them.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PtyPair.h"

namespace vorlix::test {

struct TArrival {
  std::chrono::steady_clock::time_point time;
  char byte;
  int bitsPerSecond;
};

class LineRecorder {
 public:
  // Returns when the reading thread is running: a byte sent from then on is
  // stamped when it arrives, not when the thread got round to starting.
  explicit LineRecorder(PtyPair& pty);
  ~LineRecorder();  // stops reading

  // Waits until `count` bytes arrived or `timeout` passed; returns all so far.
  std::vector<TArrival> WaitFor(size_t count, std::chrono::milliseconds timeout);
  std::string Bytes();

 private:
  static void RaisePriority();
  void Run();

  PtyPair& pty_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<TArrival> arrivals_;
  std::thread thread_;
};

}  // namespace vorlix::test
