// The Linux termios flags of the pseudo-terminal that plays the box, as the
// port contract tests read them on either platform (on Windows through the
// harness, for the pseudo-terminal that Wine maps as the COM port). The
// values are those of x86 and arm Linux (<asm-generic/termbits.h>); the
// Windows headers have no such names, so the tests spell them here, and the
// Linux side checks them against the kernel's header.
#pragma once

namespace vorlix::test::linux_termios {

// c_cflag
inline constexpr unsigned kCsize = 0000060;
inline constexpr unsigned kCs8 = 0000060;
inline constexpr unsigned kCstopb = 0000100;
inline constexpr unsigned kCread = 0000200;
inline constexpr unsigned kParenb = 0000400;
inline constexpr unsigned kClocal = 0004000;
inline constexpr unsigned kCrtscts = 020000000000;
// c_iflag
inline constexpr unsigned kInpck = 0000020;
inline constexpr unsigned kIstrip = 0000040;
inline constexpr unsigned kInlcr = 0000100;
inline constexpr unsigned kIgncr = 0000200;
inline constexpr unsigned kIcrnl = 0000400;
inline constexpr unsigned kIxon = 0002000;
inline constexpr unsigned kIxoff = 0010000;
// c_oflag
inline constexpr unsigned kOpost = 0000001;
// c_lflag
inline constexpr unsigned kIsig = 0000001;
inline constexpr unsigned kIcanon = 0000002;
inline constexpr unsigned kEcho = 0000010;

}  // namespace vorlix::test::linux_termios
