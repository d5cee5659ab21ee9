// Text at the edge of the Windows API: the program's texts are UTF-8, the
// system's wide calls take and give UTF-16, and the system's message for an
// error number comes from FormatMessage in the user's language. For the
// Windows files of every layer (port, image file, clipboard), so the header
// sits among the folder's public ones; win/WinText.cpp, built on Windows
// only, defines it.
#pragma once

#include <string>

namespace vorlix::win {

std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const wchar_t* wide, int length);

// The system's message for error `code` (GetLastError's numbers) in UTF-8,
// without the line break and blanks it ends with; empty when the system has
// none.
std::string SystemErrorText(unsigned long code);

}  // namespace vorlix::win
