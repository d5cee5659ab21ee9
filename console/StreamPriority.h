// The scheduling a streaming thread asks for. The transfer engine keeps the
// line busy only if it wakes within a few milliseconds of when it asked to
// (the line's output queue holds 5 ms of line at 256000 baud); on a busy
// PC an ordinary thread's wake-up can come 10 ms and more late. So the
// engine's thread asks for what the system grants to threads that stream
// (sound servers do the same): on Linux the lowest real-time round-robin
// priority where the user may have it (root, or a real-time limit such as
// an audio group's) and the finest timer slack; on Windows the highest
// thread priority of the normal class. Where nothing is granted the thread
// goes on as it was, quietly: the engine streams as before, only less
// promptly on a busy PC. The engine's waits are short and bounded and it
// never spins, so a raised thread cannot starve the rest of the system.
#pragma once

namespace vorlix {

// Asks for the calling thread's streaming priority; true when granted.
bool RaiseStreamPriority();

}  // namespace vorlix
