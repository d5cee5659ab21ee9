// The Linux port list over fake /sys/class/tty trees: which ttys are listed
// (a device behind them; for ttyS a UART the kernel found) and in what order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial/EComPort.h"
#include "serial/posix/PosixComPorts.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// One tty entry of a fake tree: with a "device" link or not, and the
// content of its "type" file (nullptr: no such file).
struct FakeTty {
  const char* name;
  bool device;
  // Written to the file as it stands, so a row decides whether the number ends in a newline.
  const char* type;
};

struct TreeRow {
  const char* what;
  std::vector<FakeTty> ttys;
  // Compared element by element, so the order counts as well as the names.
  std::vector<std::string> listed;
};

class FakeTree {
 public:
  explicit FakeTree(const std::vector<FakeTty>& ttys) {
    // A writable array, because `mkdtemp` replaces the X characters in place and returns the same
    // buffer.
    char pattern[] = "/tmp/vorlix-tty-class-XXXXXX";
    root_ = ::mkdtemp(pattern);
    // One target serves every "device" link; the rows vary only in whether the link is there.
    fs::create_directories(root_ / "devices" / "serial8250");
    for (const auto& tty : ttys) Add(tty);
  }
  // Links are removed without being followed, so the shared target goes only as part of the tree
  // itself.
  ~FakeTree() { fs::remove_all(root_); }
  std::string ClassDir() const { return (root_ / "class").string(); }

 private:
  void Add(const FakeTty& tty) {
    const fs::path dir = root_ / "class" / tty.name;
    // Also creates the "class" folder on the first entry, so a row needs at least one tty for that
    // folder to exist.
    fs::create_directories(dir);
    if (tty.device) fs::create_directory_symlink(root_ / "devices" / "serial8250", dir / "device");
    if (tty.type != nullptr) std::ofstream(dir / "type") << tty.type;
  }
  fs::path root_;
};

// A name such as ttyS0 needs both a device and a type that reads as a nonzero number: "4\n" and
// "16" pass, while "0\n", "garbage" and no file do not. Other names need the device alone, so
// ttyAMA0 is listed despite its "0", and ttySAC0 without any type.
const TreeRow kTrees[] = {
    {"a PC with one real UART of 32 registered",
     {{"ttyS0", true, "4\n"},
      {"ttyS1", true, "0\n"},
      {"ttyS2", true, "0\n"},
      {"ttyS31", true, "0\n"},
      {"tty0", false, nullptr},
      {"console", false, nullptr}},
     {"ttyS0"}},
    {"USB and ACM adapters are listed without a type",
     {{"ttyUSB0", true, nullptr}, {"ttyACM0", true, nullptr}, {"ttyS0", true, "0\n"}},
     {"ttyACM0", "ttyUSB0"}},
    {"no UART at all: nothing, not even ttyS0",
     {{"ttyS0", true, "0\n"}, {"ttyS1", true, "0\n"}, {"tty1", false, nullptr}},
     {}},
    {"a ttyS whose type cannot be read counts as unknown",
     {{"ttyS0", true, nullptr}, {"ttyS1", true, "garbage"}, {"ttyS2", true, "16"}},
     {"ttyS2"}},
    {"a ttyS without a device is not listed whatever its type", {{"ttyS0", false, "4"}}, {}},
    {"other drivers' ports with names beginning ttyS are listed as any backed tty",
     {{"ttySAC0", true, nullptr}, {"ttyAMA0", true, "0"}},
     {"ttyAMA0", "ttySAC0"}},
    {"sorted as text ignoring case",
     {{"ttyS10", true, "4"},
      {"ttyS2", true, "4"},
      {"ttyusb1", true, nullptr},
      {"ttyUSB0", true, nullptr}},
     {"ttyS10", "ttyS2", "ttyUSB0", "ttyusb1"}},
};

TEST(PortList, ListsBackedTtysAndOnlyTheUartsTheKernelFound) {
  for (const auto& row : kTrees) {
    // A fresh tree for each row, removed at the end of the pass, so no tty leaks into the next
    // row.
    FakeTree tree(row.ttys);
    EXPECT_EQ(posix::EnumComPortsIn(tree.ClassDir()), row.listed) << row.what;
  }
}

// A folder that cannot be read must raise an error, since an empty list already means that no port
// was found. Code 2 is ENOENT.
TEST(PortList, AMissingClassFolderIsTheRegistryError) {
  try {
    posix::EnumComPortsIn("/nonexistent/vorlix/class/tty");
    FAIL() << "no error";
  } catch (const EComPort& error) {
    EXPECT_STREQ(error.what(), "Registry error (win error code: 2)");
  }
}

}  // namespace
}  // namespace vorlix
