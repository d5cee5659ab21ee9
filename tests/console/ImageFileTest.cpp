// TImageFile on POSIX: which files are images at all (a table of kinds,
// each refused or taken without waiting on it), and that the bytes handed
// out are those of the version opened, or the read stops with an error when
// the file changes underneath (a table of changes between two blocks).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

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

// ---- the version opened, or an error ---------------------------------------

constexpr std::uint64_t kBlock = 4096;
constexpr size_t kSize = 5 * kBlock + 123;

struct TChangeCase {
  const char* name;
  // Changes the file at `path` (its first block has been handed out).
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

void OverwriteLaterBlock(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, "XXXX", 4, 3 * kBlock), 4);
  close(fd);
}

void Replace(const std::string& path) {
  WriteFile(path + ".new", RandomBytes(kSize, 98));
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

const TChangeCase kChangeCases[] = {
    {"RewrittenInPlace", RewriteInPlace},
    {"LaterBlockOverwritten", OverwriteLaterBlock},
    {"TruncatedToTwoBlocks",
     [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 2 * kBlock), 0); }},
    {"TruncatedToNothing", [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
    {"Appended", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }},
    {"ReplacedByRename", Replace},
    {"Removed", [](const std::string& p) { ASSERT_EQ(std::remove(p.c_str()), 0); }},
};

class ImageChangeTest : public testing::TestWithParam<TChangeCase> {
 protected:
  ImageChangeTest() : image(RandomBytes(kSize, 7)), path(scratch.Path("image.bin")) {
    WriteFile(path, image);
    MakeOld(path);
  }
  Scratch scratch;
  std::string image;
  std::string path;
};

// A file larger than the whole-file limit, read block by block: after a
// change, not one byte of the next block goes out.
TEST_P(ImageChangeTest, ABlockReadFileStopsBeforeAByteOfAnotherVersion) {
  TImageFile file(path, 0, kBlock);
  std::string got;
  for (std::uint64_t i = 0; i < kBlock; ++i) got.push_back(file.ReadByte());
  GetParam().change(path);
  EXPECT_THROW(file.ReadByte(), EImageChanged);
  EXPECT_EQ(got, image.substr(0, kBlock));
}

// A file within the limit is read whole at open: the change does not reach
// the transfer, which sends exactly the version opened.
TEST_P(ImageChangeTest, AWholeReadFileHandsOutTheVersionOpened) {
  TImageFile file(path);
  GetParam().change(path);
  EXPECT_EQ(ReadAll(file), image);
}

INSTANTIATE_TEST_SUITE_P(Changes, ImageChangeTest, testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageFileTest, AnUnchangedBlockReadFileHandsOutEveryByte) {
  Scratch scratch;
  const std::string image = RandomBytes(kSize, 8);
  WriteFile(scratch.Path("image.bin"), image);
  TImageFile file(scratch.Path("image.bin"), 0, kBlock);
  EXPECT_EQ(ReadAll(file), image);
  EXPECT_EQ(file.Done(), kSize);
}

TEST(ImageFileTest, TheChangeErrorNamesTheFile) {
  EXPECT_STREQ(EImageChanged("/x/image.bin").what(),
               "Datei /x/image.bin wurde während der Übertragung verändert");
  EXPECT_STREQ(EReadError().what(), "Stream-Lesefehler");
}

}  // namespace
}  // namespace vorlix
