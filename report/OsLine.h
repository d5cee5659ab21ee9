// The operating-system line where there is no Windows version record: the
// distribution's name from os-release, then the kernel's name, release and
// machine as uname reports them, e.g.
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 x86_64".
// The pieces are pure so they can be checked against tables; the reading of
// the files and of uname lives in the platform file.
#pragma once

#include <string>
#include <string_view>

namespace vorlix {

// What uname reports; a field that could not be had is empty.
struct TKernelInfo {
  std::string sysName;  // e.g. "Linux"
  std::string release;  // e.g. "6.1.0-18-amd64"
  std::string machine;  // e.g. "x86_64"
};

// The value of PRETTY_NAME in an os-release text, its quotes removed and the
// shell escapes inside double quotes resolved; empty when there is none. The
// last assignment wins, as when the file is sourced by a shell.
std::string OsReleasePrettyName(std::string_view osRelease);

// The line from its pieces: the distribution, ", ", then the kernel fields
// joined by blanks. Empty pieces (a distribution of blanks counts as empty)
// are left out together with their separator;
// with no piece at all the text is "Fehler bei der Ermittlung der
// Windows-Version".
std::string ComposeOsLine(std::string_view distribution, const TKernelInfo& kernel);

}  // namespace vorlix
