// The cost of the image snapshot: for an 8 MiB image (a typical firmware),
// a 64 MiB one (the largest copied to memory) and a 70 MiB one (copied to a
// temporary file), the time to construct a TImageFile (copy, second reading
// and comparison) and to hand out every byte in blocks of 64 KiB, next to
// the baseline of this machine: one plain read of the same file in blocks of
// 1 MiB. The files are read once before, so all runs come from the page
// cache; the figures are the median of five runs.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/ImageFile.h"

using namespace std::chrono;
using Ms = duration<double, std::milli>;

namespace {

std::string MakeFile(const std::filesystem::path& dir, std::uint64_t size) {
  const std::string path = (dir / ("image-" + std::to_string(size >> 20) + "MiB.bin")).string();
  std::mt19937_64 random(size);
  std::vector<std::uint64_t> block(1 << 17);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::uint64_t written = 0; written < size; written += block.size() * 8) {
    for (auto& word : block) word = random();
    out.write(
        reinterpret_cast<const char*>(block.data()),
        static_cast<std::streamsize>(std::min<std::uint64_t>(block.size() * 8, size - written)));
  }
  return path;
}

double PlainRead(const std::string& path) {
  const auto start = steady_clock::now();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<char> buffer(1 << 20);
  while (read(fd, buffer.data(), buffer.size()) > 0) {
  }
  close(fd);
  return Ms(steady_clock::now() - start).count();
}

struct TSnapshotTimes {
  double construct;
  double handOut;
};

TSnapshotTimes Snapshot(const std::string& path) {
  const auto start = steady_clock::now();
  vorlix::TImageFile file(path);
  const auto copied = steady_clock::now();
  std::vector<char> block(64 * 1024);
  while (file.Read(block.data(), block.size()) > 0) {
  }
  return {Ms(copied - start).count(), Ms(steady_clock::now() - copied).count()};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vorlix_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::printf("%-8s %-8s %14s %14s %14s\n", "size", "copy to", "plain read ms", "construct ms",
              "hand out ms");
  for (const std::uint64_t mib : {8, 64, 70}) {
    const std::uint64_t size = mib << 20;
    const std::string path = MakeFile(dir, size);
    PlainRead(path);
    std::vector<double> plain, construct, handOut;
    for (int run = 0; run < 5; ++run) {
      plain.push_back(PlainRead(path));
      const TSnapshotTimes times = Snapshot(path);
      construct.push_back(times.construct);
      handOut.push_back(times.handOut);
    }
    std::printf("%3llu MiB  %-8s %14.1f %14.1f %14.1f\n", static_cast<unsigned long long>(mib),
                size <= vorlix::TImageFile::kMemoryLimit ? "memory" : "tempfile", Median(plain),
                Median(construct), Median(handOut));
    std::filesystem::remove(path);
  }
  std::filesystem::remove_all(dir);
}
