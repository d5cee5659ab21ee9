#include "tests/support/LineRecorder.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <future>

namespace vorlix::test {

LineRecorder::LineRecorder(PtyPair& pty) : pty_(pty) {
  std::promise<void> running;
  std::future<void> started = running.get_future();
  thread_ = std::thread([this, &running] {
    RaisePriority();
    running.set_value();
    Run();
  });
  started.wait();
}

// Where the system allows it (root, or a real-time limit), the reading thread
// runs at the lowest real-time priority, so a busy machine delays its
// wake-ups less and the stamps stay close to the arrivals. Elsewhere it reads
// at normal priority, which the pacing judge allows for.
void LineRecorder::RaisePriority() {
  sched_param param{};
  param.sched_priority = 1;
  static_cast<void>(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param));
}

LineRecorder::~LineRecorder() {
  stop_ = true;
  thread_.join();
}

void LineRecorder::Run() {
  char buf[4096];
  while (!stop_) {
    pollfd pfd{pty_.MasterFd(), POLLIN, 0};
    if (poll(&pfd, 1, 5) <= 0) continue;
    const ssize_t n = read(pty_.MasterFd(), buf, sizeof buf);
    if (n <= 0) {  // the program's side is closed for a moment (reopen)
      usleep(500);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    const int rate = pty_.SlaveBitsPerSecond();
    std::lock_guard lock(mutex_);
    for (ssize_t i = 0; i < n; ++i) arrivals_.push_back({now, buf[i], rate});
  }
}

std::vector<TArrival> LineRecorder::WaitFor(size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (arrivals_.size() >= count || std::chrono::steady_clock::now() >= deadline)
        return arrivals_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string LineRecorder::Bytes() {
  std::lock_guard lock(mutex_);
  std::string bytes;
  for (const auto& arrival : arrivals_) bytes += arrival.byte;
  return bytes;
}

}  // namespace vorlix::test
