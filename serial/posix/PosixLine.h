// Line settings of an open POSIX tty through the kernel's termios2
// interface, so every rate of the list (including 14400, 56000, 128000 and
// 256000, which have no classic Bxxx constant) is applied for real.
#pragma once

namespace vorlix::posix {

// Puts the line into raw 8N1 mode with no flow control, no NUL stripping,
// no character translation and reads that return at once, at
// `bitsPerSecond`. Returns 0 or the errno of the refused setting.
int ConfigureLine(int fd, int bitsPerSecond);

// The output rate the line runs at, or -1 when it cannot be read.
int LineBitsPerSecond(int fd);

}  // namespace vorlix::posix
