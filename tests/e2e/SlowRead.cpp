// vorlix_e2e_slowread: loaded into the program with LD_PRELOAD, it makes
// the reads of one file slow or stalled, as on a slow or hung network file
// system, without privileges. Settings (environment):
//   VORLIX_E2E_SLOW_FILE      the file (any name that leads to it); unset:
//                             every read passes unchanged
//   VORLIX_E2E_READ_DELAY_MS  the delay before each read of that file (0)
//   VORLIX_E2E_STALL_AFTER    after this many bytes of that file have been
//                             read, every further read of it never returns
//                             (0: from the first read); unset: no stall
//   VORLIX_E2E_STALL_MARK     a file made when the first read stalls, so a
//                             run knows the program is stuck in it now
// Reads of other files, pipes and sockets pass straight through. A read is
// told apart by the file its descriptor leads to (/proc/self/fd), so it
// counts however the file was opened.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace {

struct TSettings {
  std::string file;  // as given; empty: nothing is slowed
  long delayMs = 0;
  long long stallAfter = -1;  // -1: never
  std::string mark;           // made when a read stalls; empty: none
};

const TSettings& Settings() {
  static const TSettings settings = [] {
    TSettings s;
    if (const char* file = getenv("VORLIX_E2E_SLOW_FILE")) s.file = file;
    if (const char* delay = getenv("VORLIX_E2E_READ_DELAY_MS")) s.delayMs = atol(delay);
    if (const char* stall = getenv("VORLIX_E2E_STALL_AFTER")) s.stallAfter = atoll(stall);
    if (const char* mark = getenv("VORLIX_E2E_STALL_MARK")) s.mark = mark;
    return s;
  }();
  return settings;
}

std::atomic<long long> gBytesRead{0};

// The file may not exist yet when the program starts: its real path is
// looked up at each read.
bool IsSlowFile(int fd) {
  const TSettings& s = Settings();
  char real[PATH_MAX];
  if (s.file.empty() || realpath(s.file.c_str(), real) == nullptr) return false;
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  return n > 0 && std::string(target, static_cast<size_t>(n)) == real;
}

// The delay, or the stall, before a read of the slow file.
void Hold() {
  const TSettings& s = Settings();
  if (s.stallAfter >= 0 && gBytesRead.load() >= s.stallAfter) {
    if (!s.mark.empty()) close(open(s.mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (s.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

ssize_t Counted(ssize_t n) {
  if (n > 0) gBytesRead += n;
  return n;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (!IsSlowFile(fd)) return next(fd, buffer, count);
  Hold();
  return Counted(next(fd, buffer, count));
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  if (!IsSlowFile(fd)) return next(fd, buffer, count, offset);
  Hold();
  return Counted(next(fd, buffer, count, offset));
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  return pread64(fd, buffer, count, offset);
}

extern "C" ssize_t __read_chk(int fd, void* buffer, size_t count, size_t) {
  return read(fd, buffer, count);
}
