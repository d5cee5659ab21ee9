// TImageFile on POSIX: which files are images at all (a table of kinds,
// each refused or taken without waiting on it), and that the bytes handed
// out are those of the version copied: a table of changes made after the
// copy (they do not reach the transfer) and during it (the copy fails), for
// a copy in memory and one in a temporary file; progress, stopping, and
// that the file and the temporary copy are released.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "console/ImageFile.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

std::string ReadAll(TImageFile& file) {
  std::string bytes;
  while (!file.AtEnd()) bytes.push_back(file.ReadByte());
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives the file the times of one written long ago, as an image usually
// is: a change a moment later then shows in its modification time even on
// file systems with coarse time stamps.
void MakeOld(const std::string& path) {
  const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A scratch folder of its own, removed with everything in it.
class Scratch {
 public:
  Scratch()
      : dir_(fs::path(::testing::TempDir()) / ("vorlix_imagefile_" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Scratch() { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

// ---- which files are images -------------------------------------------------

struct TKindCase {
  const char* name;
  // Makes the file in `scratch` and returns its path.
  std::function<std::string(const Scratch& scratch)> make;
  const char* reason;  // nullptr: it opens; else the reason of the open error
  std::string contents;
};

void PrintTo(const TKindCase& c, std::ostream* os) { *os << c.name; }

std::string Made(const Scratch& s, const std::string& name, const std::string& bytes) {
  WriteFile(s.Path(name), bytes);
  return s.Path(name);
}

std::string UnixSocket(const Scratch& s) {
  const std::string path = s.Path("socket");
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  close(fd);  // the node stays
  return path;
}

const TKindCase kKindCases[] = {
    {"Regular", [](const Scratch& s) { return Made(s, "image.bin", std::string("ab\0\r\n", 5)); },
     nullptr, std::string("ab\0\r\n", 5)},
    {"Empty", [](const Scratch& s) { return Made(s, "empty.bin", ""); }, nullptr, ""},
    {"LinkToRegular",
     [](const Scratch& s) {
       fs::create_symlink(Made(s, "target.bin", "xyz"), s.Path("link.bin"));
       return s.Path("link.bin");
     },
     nullptr, "xyz"},
    {"Directory", [](const Scratch& s) { return s.Path(""); }, kNotRegularFileReason, ""},
    {"FifoWithoutWriter",
     [](const Scratch& s) {
       mkfifo(s.Path("fifo").c_str(), 0600);
       return s.Path("fifo");
     },
     kNotRegularFileReason, ""},
    {"Socket", UnixSocket, kNotRegularFileReason, ""},
    {"DevNull", [](const Scratch&) { return std::string("/dev/null"); }, kNotRegularFileReason, ""},
    {"DevZero", [](const Scratch&) { return std::string("/dev/zero"); }, kNotRegularFileReason, ""},
    {"DevUrandom", [](const Scratch&) { return std::string("/dev/urandom"); },
     kNotRegularFileReason, ""},
    {"ProcFile", [](const Scratch&) { return std::string("/proc/self/status"); },
     kNotRegularFileReason, ""},
    {"SysFile", [](const Scratch&) { return std::string("/sys/kernel/uevent_seqnum"); },
     kNotRegularFileReason, ""},
    {"Missing", [](const Scratch& s) { return s.Path("missing.bin"); }, "No such file or directory",
     ""},
};

class ImageKindTest : public testing::TestWithParam<TKindCase> {};

TEST_P(ImageKindTest, OnlyARegularFileOnARealFileSystemOpens) {
  const TKindCase& c = GetParam();
  Scratch scratch;
  const std::string path = c.make(scratch);
  if (c.reason == nullptr) {
    TImageFile file(path);
    EXPECT_EQ(file.Size(), c.contents.size());
    EXPECT_EQ(ReadAll(file), c.contents);
    return;
  }
  try {
    TImageFile file(path);
    FAIL() << path << " opened";
  } catch (const EFOpenError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Datei " + path + " kann nicht geöffnet werden. " + c.reason);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageKindTest, testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageFileTest, AFifoWithAWriterIsRefusedAndNothingIsReadFromIt) {
  Scratch scratch;
  const std::string path = scratch.Path("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_EQ(write(writer, "data", 4), 4);
  EXPECT_THROW(TImageFile file(path), EFOpenError);
  char got[8];
  EXPECT_EQ(read(reader, got, sizeof got), 4);  // all still there
  close(writer);
  close(reader);
}

// ---- a private snapshot -----------------------------------------------------

constexpr std::uint64_t kChunk = 4096;
constexpr size_t kSize = 5 * kChunk + 123;

// Where the copy goes: memory, or (with a memory limit of 0) a temporary file.
enum class TStore { Memory, TempFile };

std::uint64_t LimitFor(TStore store) { return store == TStore::Memory ? kSize : 0; }

std::string StoreName(TStore store) { return store == TStore::Memory ? "Memory" : "TempFile"; }

void PrintTo(TStore store, std::ostream* os) { *os << StoreName(store); }

std::string ReadInBlocks(TImageFile& file, size_t max) {
  std::string bytes;
  std::string block(max, '\0');
  while (const size_t n = file.Read(block.data(), max)) bytes.append(block, 0, n);
  return bytes;
}

// A shared, writable mapping of a whole file. Only the first write to a
// page of it changes the file's modification and change times; later
// writes to that page (already dirty, already writable) change neither.
class TSharedMapping {
 public:
  explicit TSharedMapping(const std::string& path) : fd_(open(path.c_str(), O_RDWR)) {
    map_ = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    EXPECT_NE(map_, MAP_FAILED);
  }
  ~TSharedMapping() {
    munmap(map_, kSize);
    close(fd_);
  }
  void Write(off_t offset, const std::string& bytes) {
    std::memcpy(static_cast<char*>(map_) + offset, bytes.data(), bytes.size());
  }

 private:
  int fd_;
  void* map_;
};

// Writes `bytes` at `offset` through a shared mapping of the file, twice.
void WriteThroughMapping(const std::string& path, off_t offset, const std::string& bytes) {
  TSharedMapping mapping(path);
  mapping.Write(offset, bytes);
  mapping.Write(offset, bytes);
}

// True when the file cannot be locked exclusively: a TImageFile holds it.
bool Held(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

// The descriptors of this process that lead into `dir`.
std::vector<std::string> OpenIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (!error && target.rfind(dir + "/", 0) == 0) found.push_back(target);
  }
  return found;
}

// Points the system's temp folder ($TMPDIR) elsewhere for one test.
class TempFolder {
 public:
  explicit TempFolder(const std::string& dir) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TempFolder() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

struct TChangeCase {
  const char* name;
  // Changes the file at `path`.
  std::function<void(const std::string& path)> change;
};

void PrintTo(const TChangeCase& c, std::ostream* os) { *os << c.name; }

void RewriteInPlace(const std::string& path) {
  // As `cp other image` does: same name, same inode, new bytes.
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  const std::string other = RandomBytes(kSize, 99);
  ASSERT_EQ(write(fd, other.data(), other.size()), static_cast<ssize_t>(other.size()));
  close(fd);
}

void OverwriteLaterChunk(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, "XXXX", 4, 3 * kChunk), 4);
  close(fd);
}

void Replace(const std::string& path) {
  WriteFile(path + ".new", RandomBytes(kSize, 98));
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

const TChangeCase kChangeCases[] = {
    {"RewrittenInPlace", RewriteInPlace},
    {"LaterChunkOverwritten", OverwriteLaterChunk},
    {"TruncatedToTwoChunks",
     [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 2 * kChunk), 0); }},
    {"TruncatedToNothing", [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
    {"Appended", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }},
    {"ReplacedByRename", Replace},
    {"Removed", [](const std::string& p) { ASSERT_EQ(std::remove(p.c_str()), 0); }},
    {"WrittenThroughASharedMapping",
     [](const std::string& p) { WriteThroughMapping(p, 3 * kChunk + 5, "MAPPED"); }},
};

using TChangeParam = std::tuple<TChangeCase, TStore>;

class ImageChangeTest : public testing::TestWithParam<TChangeParam> {
 protected:
  ImageChangeTest() : image(RandomBytes(kSize, 7)), path(scratch.Path("image.bin")) {
    WriteFile(path, image);
    MakeOld(path);
  }
  const TChangeCase& Change() const { return std::get<0>(GetParam()); }
  std::uint64_t Limit() const { return LimitFor(std::get<1>(GetParam())); }

  Scratch scratch;
  std::string image;
  std::string path;
};

// Whatever happens to the file once it is copied, the transfer gets the
// bytes it held when copied.
TEST_P(ImageChangeTest, AChangeAfterTheCopyDoesNotReachTheTransfer) {
  TImageFile file(path, {}, Limit(), kChunk);
  EXPECT_EQ(file.ReadByte(), image[0]);
  Change().change(path);
  EXPECT_EQ(image.substr(0, 1) + ReadInBlocks(file, 1000), image);
  EXPECT_EQ(file.Done(), kSize);
}

// A change while the copy is made (here: after its first chunk) stops it.
TEST_P(ImageChangeTest, AChangeDuringTheCopyIsAChange) {
  bool changed = false;
  TImageCopyHooks hooks;
  hooks.progress = [&](std::uint64_t, std::uint64_t) {
    if (!std::exchange(changed, true)) Change().change(path);
  };
  EXPECT_THROW(TImageFile(path, hooks, Limit(), kChunk), EImageChanged);
  EXPECT_TRUE(changed);
}

INSTANTIATE_TEST_SUITE_P(Changes, ImageChangeTest,
                         testing::Combine(testing::ValuesIn(kChangeCases),
                                          testing::Values(TStore::Memory, TStore::TempFile)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  StoreName(std::get<1>(info.param));
                         });

class ImageStoreTest : public testing::TestWithParam<TStore> {
 protected:
  ImageStoreTest()
      : image(RandomBytes(kSize, 8)), path(scratch.Path("image.bin")), temp(scratch.Path("tmp")) {
    WriteFile(path, image);
    MakeOld(path);
    fs::create_directories(temp);
  }
  std::uint64_t Limit() const { return LimitFor(GetParam()); }

  Scratch scratch;
  std::string image;
  std::string path;
  std::string temp;
  TempFolder folder{temp};
};

// A write through a shared mapping to a page already dirty leaves the
// file's times alone; the copy would mix the page of before (already copied)
// with the page of after. The second reading sees the difference.
TEST_P(ImageStoreTest, AMixedCopyThroughASharedMappingIsAChange) {
  TSharedMapping mapping(path);
  mapping.Write(5, "first");
  mapping.Write(3 * kChunk, "first");
  int calls = 0;
  TImageCopyHooks hooks;
  hooks.progress = [&](std::uint64_t, std::uint64_t) {
    if (++calls != 1) return;
    mapping.Write(5, "again");
    mapping.Write(3 * kChunk, "again");
  };
  EXPECT_THROW(TImageFile(path, hooks, Limit(), kChunk), EImageChanged);
  EXPECT_FALSE(Held(path));
}

TEST_P(ImageStoreTest, HandsOutEveryByteWhateverTheBlockSize) {
  for (const size_t max : {size_t{1}, size_t{1000}, size_t{kChunk}, size_t{100'000}}) {
    TImageFile file(path, {}, Limit(), kChunk);
    EXPECT_EQ(ReadInBlocks(file, max), image) << max;
    EXPECT_TRUE(file.AtEnd());
    char rest;
    EXPECT_EQ(file.Read(&rest, 1), 0u);
  }
}

// Progress runs from the start to the size in steps of at most one chunk
// read, and the stop predicate is asked before each chunk: the copy and the
// second reading take six chunks each.
TEST_P(ImageStoreTest, ReportsProgressUpToTheSizeAndAsksBeforeEachChunk) {
  std::vector<std::uint64_t> done;
  int asked = 0;
  TImageCopyHooks hooks;
  hooks.progress = [&](std::uint64_t d, std::uint64_t size) {
    EXPECT_EQ(size, kSize);
    done.push_back(d);
  };
  hooks.stop = [&] { return ++asked < 0; };
  TImageFile file(path, hooks, Limit(), kChunk);
  EXPECT_EQ(asked, 12);
  ASSERT_EQ(done.size(), 12u);
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_LE(done.front(), kChunk);
  EXPECT_EQ(done.back(), kSize);
  EXPECT_LT(done[done.size() - 2], kSize);
}

// Stopping ends the copy at once and releases the file and the temporary copy.
TEST_P(ImageStoreTest, StopsWhenAskedAndReleasesEverything) {
  int asked = 0;
  TImageCopyHooks hooks;
  hooks.stop = [&] { return ++asked == 3; };
  hooks.progress = [&](std::uint64_t, std::uint64_t) { EXPECT_TRUE(Held(path)); };
  EXPECT_THROW(TImageFile(path, hooks, Limit(), kChunk), EImageCopyStopped);
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(Held(path));
  EXPECT_TRUE(OpenIn(temp).empty());
}

TEST_P(ImageStoreTest, HoldsTheFileUntilDestroyed) {
  {
    TImageFile file(path, {}, Limit(), kChunk);
    EXPECT_TRUE(Held(path));
  }
  EXPECT_FALSE(Held(path));
}

INSTANTIATE_TEST_SUITE_P(Stores, ImageStoreTest, testing::Values(TStore::Memory, TStore::TempFile),
                         [](const auto& info) { return StoreName(info.param); });

// A file over the memory limit is copied into a temporary file of the temp
// folder that has no name there: the folder stays empty throughout, and the
// copy is gone with the object.
TEST(ImageFileTest, ALargeFileGoesThroughANamelessTemporaryFile) {
  Scratch scratch;
  const std::string image = RandomBytes(kSize, 9);
  WriteFile(scratch.Path("image.bin"), image);
  const std::string temp = scratch.Path("tmp");
  fs::create_directories(temp);
  TempFolder folder(temp);
  std::vector<std::string> seen;
  TImageCopyHooks hooks;
  hooks.progress = [&](std::uint64_t, std::uint64_t) {
    if (seen.empty()) seen = OpenIn(temp);
    EXPECT_TRUE(fs::is_empty(temp));
  };
  {
    TImageFile file(scratch.Path("image.bin"), hooks, kSize - 1, kChunk);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("(deleted)"), std::string::npos) << seen[0];
    EXPECT_EQ(ReadAll(file), image);
  }
  EXPECT_TRUE(OpenIn(temp).empty());
  EXPECT_TRUE(fs::is_empty(temp));
}

// As the transfer uses it: constructed on a worker thread, told to stop by
// another one; the copy is held after its first chunk until the stop is
// asked for, so the stop lands in the middle of the copy.
TEST(ImageFileTest, AWorkerCopyStopsWhenAnotherThreadAsks) {
  Scratch scratch;
  const std::string path = scratch.Path("image.bin");
  WriteFile(path, RandomBytes(kSize, 11));
  std::atomic<bool> stop{false};
  std::promise<void> copying;
  std::promise<void> asked;
  std::shared_future<void> askedFuture = asked.get_future().share();
  bool stopped = false;
  std::thread worker([&] {
    TImageCopyHooks hooks;
    hooks.stop = [&] { return stop.load(); };
    hooks.progress = [&, first = true](std::uint64_t, std::uint64_t) mutable {
      if (!std::exchange(first, false)) return;
      copying.set_value();
      askedFuture.wait();
    };
    try {
      TImageFile file(path, hooks, 0, kChunk);
    } catch (const EImageCopyStopped&) {
      stopped = true;
    }
  });
  copying.get_future().wait();
  stop = true;
  asked.set_value();
  worker.join();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(Held(path));
}

TEST(ImageFileTest, NoTempFolderIsAnOpenErrorAndReleasesTheFile) {
  Scratch scratch;
  const std::string path = scratch.Path("image.bin");
  WriteFile(path, RandomBytes(kSize, 10));
  TempFolder folder(scratch.Path("missing"));
  try {
    TImageFile file(path, {}, 0, kChunk);
    FAIL() << "copied without a temp folder";
  } catch (const EFOpenError& error) {
    const std::string prefix = "Datei " + path + " kann nicht geöffnet werden. ";
    EXPECT_EQ(std::string(error.what()).rfind(prefix, 0), 0u) << error.what();
    EXPECT_GT(std::string(error.what()).size(), prefix.size());
  }
  EXPECT_FALSE(Held(path));
}

TEST(ImageFileTest, AnEmptyFileReportsItsEndAtOnce) {
  Scratch scratch;
  WriteFile(scratch.Path("empty.bin"), "");
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  TImageCopyHooks hooks;
  hooks.progress = [&](std::uint64_t d, std::uint64_t s) { reports.emplace_back(d, s); };
  TImageFile file(scratch.Path("empty.bin"), hooks);
  EXPECT_EQ(reports, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}}));
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_TRUE(file.AtEnd());
}

TEST(ImageFileTest, TheChangeErrorNamesTheFile) {
  EXPECT_STREQ(EImageChanged("/x/image.bin").what(),
               "Datei /x/image.bin wurde während der Übertragung verändert");
  EXPECT_STREQ(EReadError().what(), "Stream-Lesefehler");
}

}  // namespace
}  // namespace vorlix
