// TImageFile on Windows: the bytes exactly as stored (copied to memory or to a
// private temporary file that vanishes with the object; stopping the copy),
// others may read but not write the file while it is open and may write it
// again once it is released, UTF-8 names with letters beyond ASCII, and the
// file error's text with the system's reason.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "WinTestHelpers.h"
#include "console/ImageFile.h"

namespace vorlix {
namespace {

using wintest::ErrorTextOf;
using wintest::TScratch;

constexpr char kOpenErrorStart[] = "Datei ";
constexpr char kOpenErrorMiddle[] = " kann nicht geöffnet werden. ";

std::string ReadAll(TImageFile& file) {
  std::string bytes;
  while (!file.AtEnd()) bytes.push_back(file.ReadByte());
  return bytes;
}

// Whether another program could open `path` with `access` right now (it
// would let everyone else read and write).
DWORD OpenErrorFor(const std::string& path, DWORD access) {
  const HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(h);
  return ERROR_SUCCESS;
}

// The system's reason for `code` as the file error carries it: UTF-8, with
// no trailing line break, blank or full stop.
std::string ReasonFor(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  char utf8[1024] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8, sizeof utf8 - 1, nullptr,
                      nullptr);
  LocalFree(text);
  std::string reason = utf8;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

TEST(WinImageFile, HandsOutEveryByteAcrossRefills) {
  TScratch scratch;
  std::string image;
  for (int i = 0; i < 200 * 1024 + 17; ++i)
    image.push_back(static_cast<char>((i * 31 + i / 977) & 0xff));
  TImageFile file(scratch.Write("big.img", image));
  EXPECT_EQ(file.Size(), image.size());
  EXPECT_EQ(ReadAll(file), image);
  EXPECT_EQ(file.Done(), image.size());
  EXPECT_TRUE(file.AtEnd());
}

std::string BlockImage() {
  std::string image;
  for (int i = 0; i < 5 * 4096 + 7; ++i) image.push_back(static_cast<char>((i * 13) & 0xff));
  return image;
}

// The names of the files in `dir`.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// Points the system's temp folder (TMP) elsewhere for one test.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& dir) {
    char old[MAX_PATH] = {};
    had_ = GetEnvironmentVariableA("TMP", old, MAX_PATH) != 0;
    old_ = old;
    CreateDirectoryA(dir.c_str(), nullptr);
    SetEnvironmentVariableA("TMP", dir.c_str());
    dir_ = dir;
  }
  ~TTempFolder() {
    SetEnvironmentVariableA("TMP", had_ ? old_.c_str() : nullptr);
    RemoveDirectoryA(dir_.c_str());
  }

 private:
  bool had_ = false;
  std::string old_;
  std::string dir_;
};

// A file over the memory limit goes through a temporary file in the temp
// folder that nobody else can open and that is gone with the object.
TEST(WinImageFile, ALargeFileGoesThroughAPrivateTemporaryFile) {
  TScratch scratch;
  const std::string image = BlockImage();
  const std::string temp = scratch.PathOf("tmp");
  TTempFolder folder(temp);
  std::vector<std::string> seen;
  DWORD othersOpen = ERROR_SUCCESS;
  TImageCopyHooks hooks;
  hooks.progress = [&](std::uint64_t, std::uint64_t) {
    if (!seen.empty()) return;
    seen = FilesIn(temp);
    if (seen.size() == 1) othersOpen = OpenErrorFor(temp + "\\" + seen[0], GENERIC_READ);
  };
  {
    TImageFile file(scratch.Write("blocks.img", image), hooks, 0, 4096);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(othersOpen, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadAll(file), image);
  }
  EXPECT_TRUE(FilesIn(temp).empty());
}

// Stopping ends the copy and releases the file and the temporary copy.
TEST(WinImageFile, StopsWhenAskedAndReleasesEverything) {
  TScratch scratch;
  const std::string temp = scratch.PathOf("tmp");
  TTempFolder folder(temp);
  const std::string path = scratch.Write("stopped.img", BlockImage());
  int asked = 0;
  TImageCopyHooks hooks;
  hooks.stop = [&] { return ++asked == 3; };
  EXPECT_THROW(TImageFile(path, hooks, 0, 4096), EImageCopyStopped);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(OpenErrorFor(path, GENERIC_WRITE), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(FilesIn(temp).empty());
}

TEST(WinImageFile, OthersMayReadButNotWriteUntilReleased) {
  TScratch scratch;
  const std::string path = scratch.Write("held.img", "abc");
  {
    TImageFile file(path);
    EXPECT_EQ(OpenErrorFor(path, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(OpenErrorFor(path, GENERIC_READ), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(ReadAll(file), "abc");
  }
  EXPECT_EQ(OpenErrorFor(path, GENERIC_WRITE), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(WinImageFile, FileHeldForWritingCannotBeOpened) {
  TScratch scratch;
  const std::string path = scratch.Write("busy.img", "abc");
  const HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ErrorTextOf<EFOpenError>([&] { TImageFile file(path); }),
            kOpenErrorStart + path + kOpenErrorMiddle + ReasonFor(ERROR_SHARING_VIOLATION));
  CloseHandle(writer);
}

TEST(WinImageFile, Utf8NameBeyondAsciiOpens) {
  TScratch scratch;
  const std::wstring wideName = std::wstring(L"Bild_\u00e4\u00df") + L".img";
  const std::string dir = scratch.PathOf("");
  std::wstring widePath(dir.begin(), dir.end());  // the scratch folder's name is ASCII
  widePath += wideName;
  const HANDLE h = CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, "\x00\x01z", 3, &written, nullptr);
  CloseHandle(h);
  {
    TImageFile file(dir + "Bild_\xc3\xa4\xc3\x9f.img");
    EXPECT_EQ(ReadAll(file), std::string("\x00\x01z", 3));
  }
  DeleteFileW(widePath.c_str());
}

// A device or a pipe opens without waiting, but is no image.
TEST(WinImageFile, DevicesAndPipesAreRefusedAsNoRegularFile) {
  const std::string pipeName = "\\\\.\\pipe\\vorlix_image_test";
  const HANDLE server = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1,
                                         4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  for (const std::string& name : {std::string("NUL"), pipeName}) {
    EXPECT_EQ(ErrorTextOf<EFOpenError>([&] { TImageFile file(name); }),
              kOpenErrorStart + name + kOpenErrorMiddle + "Keine reguläre Datei")
        << name;
  }
  CloseHandle(server);
}

struct OpenFailureRow {
  const char* name;
  const char* fileName;  // in the scratch folder
  DWORD expectedCode;
};

void PrintTo(const OpenFailureRow& row, std::ostream* out) { *out << row.name; }

class WinImageFileOpenFailure : public ::testing::TestWithParam<OpenFailureRow> {};

TEST_P(WinImageFileOpenFailure, TextNamesTheFileAndTheSystemReason) {
  TScratch scratch;
  const std::string path = scratch.PathOf(GetParam().fileName);
  const std::string reason = ReasonFor(GetParam().expectedCode);
  ASSERT_FALSE(reason.empty());
  EXPECT_EQ(ErrorTextOf<EFOpenError>([&] { TImageFile file(path); }),
            kOpenErrorStart + path + kOpenErrorMiddle + reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WinImageFileOpenFailure,
    ::testing::Values(OpenFailureRow{"MissingFile", "missing.img", ERROR_FILE_NOT_FOUND},
                      OpenFailureRow{"MissingFolder", "nofolder\\x.img", ERROR_PATH_NOT_FOUND},
                      OpenFailureRow{"Folder", "", ERROR_ACCESS_DENIED}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlix
