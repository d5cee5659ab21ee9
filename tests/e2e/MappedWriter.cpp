// vorlix_e2e_mapped_writer: writes through a shared mapping, as an editor or
// a database might. Usage: vorlix_e2e_mapped_writer FILE OFFSET TEXT [FIRST]
//
// It maps FILE shared and writable and writes FIRST (default: TEXT) at
// OFFSET, prints
// "FIRST", waits for SIGUSR1 (or SIGTERM/SIGINT, which end it without a
// second write), writes TEXT again at the same place and prints "SECOND".
// The first write to a page of a mapping changes the file's modification and
// change times; the second lands on a page already dirty and changes
// neither, so a reader that trusts the times cannot see it. The mapping
// stays until the program ends, which it does after the second write.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "vorlix_e2e_mapped_writer: %s: %s\n", what, std::strerror(errno));
  return 1;
}

// Blocks until SIGUSR1 (true) or SIGTERM/SIGINT (false).
bool AwaitGo() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  int received = 0;
  sigwait(&signals, &received);
  return received == SIGUSR1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: vorlix_e2e_mapped_writer FILE OFFSET TEXT [FIRST]\n");
    return 2;
  }
  // Blocked before anything else, so a signal sent once "FIRST" is out waits.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const std::string text = argv[3];
  const std::string first = argc == 5 ? argv[4] : text;
  const off_t offset = std::strtoll(argv[2], nullptr, 10);
  const int fd = open(argv[1], O_RDWR);
  if (fd < 0) return Fail("open");
  struct stat info {};
  if (fstat(fd, &info) != 0) return Fail("fstat");
  const off_t longest = static_cast<off_t>(std::max(text.size(), first.size()));
  if (offset < 0 || offset + longest > info.st_size) {
    std::fprintf(stderr, "vorlix_e2e_mapped_writer: OFFSET and the texts must lie inside FILE\n");
    return 2;
  }
  void* map =
      mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return Fail("mmap");
  char* at = static_cast<char*>(map) + offset;
  std::memcpy(at, first.data(), first.size());
  std::printf("FIRST\n");
  std::fflush(stdout);
  if (!AwaitGo()) return 0;
  std::memcpy(at, text.data(), text.size());
  std::printf("SECOND\n");
  std::fflush(stdout);
  return 0;
}
