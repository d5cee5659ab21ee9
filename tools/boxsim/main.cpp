// boxsim: a dbox2 set-top box at the far end of a serial line, for tests,
// benchmarks and demos of VORLIX without hardware.
//
// It creates a pseudo-terminal, plays the box's console on the master side
// and prints "PTY /dev/pts/N" as its first line; the program under test
// opens the slave as its serial port (--link PATH adds a stable name).
// Run `boxsim --help` for the options; SimRunner.h describes the loop,
// BoxConsole.h the commands and answers, ByteLog.h the log format.
//
// What it models:
//  - the line's speed: each direction moves at most rate/10 bytes per
//    second (8N1), received bytes at the PC's rate (read from the slave's
//    termios), sent bytes at the box's; a faster writer is held back by
//    the pty's buffer, as by a slow wire;
//  - a rate mismatch: while the PC's rate and the box's differ, every byte
//    in either direction arrives as a different, pseudo-random byte;
//  - the console: boot banner with colour and cursor sequences, one NUL and
//    "dsID" values, echo, line editing, "baud" with the switch and the wait
//    for ENTER at the new rate, "dl" taking a raw image until the line is
//    idle and answering with its size and CRC-32, "chorus", "tty" asking
//    the terminal's size and device attributes as `resize` does and
//    checking the answers' bytes and delay, error lines;
//  - the PC opening and closing its port (the master's hang-up state): the
//    banner waits for the first open, output sent while the port is closed
//    is lost;
//  - faults: a pulled adapter (--hangup-after), a console flooding rubbish
//    (--noise), a console flooding terminal queries (--query-flood, only
//    at a download's start --dl-query-flood, or a burst of them at pty speed
//    --query-burst), a
//    console flooding costly escape sequences at pty speed (--escape-flood), a box
//    that stops reading (--stop-reading-after), another box's identity
//    (--dsid).
//
// What it does not model:
//  - modem lines (DTR, RTS, CTS, DSR, DCD, RI), break, parity, character
//    sizes and stop bits other than 8N1 (they are neither checked nor
//    simulated), XON/XOFF;
//  - how a real UART loses, splits or merges bytes at the wrong rate, framing
//    and overrun errors (one byte in, one garbled byte out);
//  - flow control and buffer limits of a real driver: the pty's kernel
//    buffer (about 12 KiB) is the only push-back, so a writer can be that far
//    ahead of the paced reader;
//  - the box's real boot loader, flash, and what the image does.
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "boxsim/SimOptions.h"
#include "boxsim/SimRunner.h"

int main(int argc, char** argv) {
  using namespace vorlix::boxsim;
  TSimOptions options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "boxsim: " << e.what() << "\n" << kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  try {
    return RunBoxSim(options, std::cout);
  } catch (const std::exception& e) {
    std::cerr << "boxsim: " << e.what() << "\n";
    return 1;
  }
}
