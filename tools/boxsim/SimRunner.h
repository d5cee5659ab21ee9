// RunBoxSim: the simulator's event loop around a TPtyLine.
//
// Start-up: creates the pty (raw slave at --rate), makes the --link symlink,
// prints "PTY <slave path>" as the first line of `out` and flushes.
//
// Box mode: plays the console (TBoxSession). The receive direction is paced
// at the PC's rate (the slave's termios, read on every pass: 10 bit times a
// byte), the transmit direction at the box's rate (except the escape flood
// and the query burst, which go out as fast as the pty takes them while the
// slave is held); a TLinePacer per direction
// decides how many bytes may move, so the pty's buffer pushes back on a faster writer. The banner
// goes out --banner-delay-ms after the PC first opens the slave (the master stops reporting a
// hang-up); with --banner-now it is put into the pty at once, unpaced, to wait there. The
// --query-burst follows the banner; once all its queries are in the pty, "QUERIES N sent" is
// printed. Output
// produced while no one holds the slave is dropped at line pace (nobody listens on the wire). A
// finished download is written to --image-out before its answer line goes
// out. With --hangup-after N the master is closed after the N-th received
// byte, "HANGUP after N bytes" is printed and the loop ends. With
// --stop-reading-after N nothing more is read after the N-th received byte
// (the pty's buffer fills and the PC's writes have to wait); the box still
// sends.
//
// Sink mode: reads at the slave's rate and discards; ends --idle-ms after
// the last byte (once one came) and prints
// "received N bytes in S.SSS seconds" (S from the first read to the last).
//
// In both modes --received-out gets every byte read from the wire (as the PC
// put it there, also while garbled), appended and flushed per read: what
// the box kept, byte for byte, at any moment.
//
// Both modes end on SIGTERM/SIGINT or end of file on standard input (when
// it is a pipe, socket or terminal), flush the log and remove the link.
// The loop sleeps in ppoll between passes; it wakes at most about once per
// millisecond of line time while bytes move, every 20 ms while no one holds
// the slave, and at least every 100 ms otherwise.
#pragma once

#include <ostream>

#include "boxsim/SimOptions.h"

namespace vorlix::boxsim {

// Returns the process exit code. Throws std::system_error / std::runtime_error
// when the pty, the link or a file cannot be had.
int RunBoxSim(const TSimOptions& options, std::ostream& out);

}  // namespace vorlix::boxsim
