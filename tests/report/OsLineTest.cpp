// The operating-system line where no Windows version record exists: the
// os-release and joining pieces over tables, then the line of this machine
// against what uname and os-release report here.
#include <gtest/gtest.h>

#include <string>

#include "report/OsLine.h"
#include "report/WindowsVersion.h"

#ifndef _WIN32
#include <sys/utsname.h>

#include <fstream>
#include <sstream>
#endif

namespace vorlix {
namespace {

// PRETTY_NAME stands beside NAME, whose key is also the tail of the longer one. The expected value
// keeps the slash, blanks and parentheses and loses just the quotes.
constexpr char kDebianOsRelease[] =
    "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
    "NAME=\"Debian GNU/Linux\"\n"
    "VERSION_ID=\"12\"\n"
    "ID=debian\n"
    "HOME_URL=\"https://www.debian.org/\"\n";

struct TPrettyNameRow {
  const char* name;
  std::string osRelease;
  std::string expected;
};

// In Escapes the file text holds a backslash before a quote, a backslash, a dollar sign and a
// backtick, and each of those pairs shrinks to its second character. The backslash before n is not
// such a pair, so both characters stay. A missing key, a commented one, a longer key and an empty
// value all give "", so a caller cannot tell them apart.
const TPrettyNameRow kPrettyNameRows[] = {
    {"Debian", kDebianOsRelease, "Debian GNU/Linux 12 (bookworm)"},
    {"BareWord", "ID=alpine\nPRETTY_NAME=Alpine\n", "Alpine"},
    {"SingleQuotes", "PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
    {"Escapes", "PRETTY_NAME=\"My \\\"Best\\\" OS \\\\ \\$HOME \\`x\\` \\n\"\n",
     "My \"Best\" OS \\ $HOME `x` \\n"},
    {"NoTrailingNewline", "NAME=x\nPRETTY_NAME=\"Fedora Linux 40\"", "Fedora Linux 40"},
    {"CrLfLines", "PRETTY_NAME=\"Ubuntu 24.04 LTS\"\r\nNAME=Ubuntu\r\n", "Ubuntu 24.04 LTS"},
    {"LastAssignmentWins", "PRETTY_NAME=\"First\"\nPRETTY_NAME=\"Second\"\n", "Second"},
    {"Missing", "NAME=\"Debian GNU/Linux\"\nID=debian\n", ""},
    {"CommentedOut", "# PRETTY_NAME=\"Hidden\"\n#PRETTY_NAME=Hidden\n", ""},
    {"LongerKey", "XPRETTY_NAME=\"Other\"\nPRETTY_NAME_X=\"Other\"\n", ""},
    {"EmptyValue", "PRETTY_NAME=\n", ""},
    {"EmptyText", "", ""},
};

// GoogleTest finds this overload through the row's namespace and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const TPrettyNameRow& row, std::ostream* os) { *os << row.name; }

class PrettyNameTable : public ::testing::TestWithParam<TPrettyNameRow> {};

TEST_P(PrettyNameTable, TakesTheUnquotedValue) {
  EXPECT_EQ(OsReleasePrettyName(GetParam().osRelease), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, PrettyNameTable, ::testing::ValuesIn(kPrettyNameRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct TOsLineRow {
  const char* name;
  std::string distribution;
  TKernelInfo kernel;
  std::string expected;
};

const TKernelInfo kKernel{"Linux", "6.1.0-18-amd64", "x86_64"};

// The comma belongs between distribution and kernel alone, and an empty piece takes its separator
// with it: with no release, "Alpine" gives "Alpine, Linux aarch64" with one blank. A distribution
// of blanks counts as none. With nothing to join, the line is the failure text that the version
// rules also give.
const TOsLineRow kOsLineRows[] = {
    {"AllPieces", "Debian GNU/Linux 12 (bookworm)", kKernel,
     "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 x86_64"},
    {"NoDistribution", "", kKernel, "Linux 6.1.0-18-amd64 x86_64"},
    {"BlankDistribution", "  ", kKernel, "Linux 6.1.0-18-amd64 x86_64"},
    {"NoKernel", "Debian GNU/Linux 12 (bookworm)", TKernelInfo{}, "Debian GNU/Linux 12 (bookworm)"},
    {"NoRelease", "Alpine", TKernelInfo{"Linux", "", "aarch64"}, "Alpine, Linux aarch64"},
    {"MachineOnly", "", TKernelInfo{"", "", "x86_64"}, "x86_64"},
    {"Nothing", "", TKernelInfo{}, "Fehler bei der Ermittlung der Windows-Version"},
};

void PrintTo(const TOsLineRow& row, std::ostream* os) { *os << row.name; }

class OsLineTable : public ::testing::TestWithParam<TOsLineRow> {};

TEST_P(OsLineTable, JoinsThePiecesThatExist) {
  EXPECT_EQ(ComposeOsLine(GetParam().distribution, GetParam().kernel), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, OsLineTable, ::testing::ValuesIn(kOsLineRows),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A file that cannot be opened yields "", which the parser answers with an empty name, so a
// missing file needs no check of its own.
std::string FileText(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST(OsLineOfThisMachine, NamesDistributionKernelAndMachine) {
  struct utsname names {};
  ASSERT_EQ(uname(&names), 0);
  std::string distribution = OsReleasePrettyName(FileText("/etc/os-release"));
  // The second path is read also when the first file exists but names no PRETTY_NAME.
  if (distribution.empty()) distribution = OsReleasePrettyName(FileText("/usr/lib/os-release"));
  ASSERT_FALSE(distribution.empty()) << "this machine has no PRETTY_NAME to compare with";
  // The expected name comes from the same parser as the table above, so this checks which sources
  // are read and how they are joined, not the unquoting.
  EXPECT_EQ(GetWindowsVersionText(),
            distribution + ", " + names.sysname + " " + names.release + " " + names.machine);
}
#endif

}  // namespace
}  // namespace vorlix
