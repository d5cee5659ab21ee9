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

#include <chrono>

namespace vorlix {

// Asks for the calling thread's streaming priority; true when granted.
bool RaiseStreamPriority();

// How late the system may end a streaming thread's sleep while a
// TStreamTimerResolution is held: on Windows about two periods of the 1 ms
// timer; on Linux the timer slack RaiseStreamPriority trims (none to speak
// of). The engine keeps at least this much line queued when it sleeps.
std::chrono::microseconds StreamWakeLateness();

// While held, the system's timer runs at its finest period. On Windows a
// sleep otherwise lasts up to a whole tick (15.6 ms by default) where the
// line's output queue holds 5 ms of line at 256000 baud: timeBeginPeriod(1)
// on construction, timeEndPeriod(1) on destruction (the multimedia timer,
// available on every Windows the program runs on; a high-resolution
// waitable timer needs Windows 10 1803). On Linux the timer slack does the
// same and this holds nothing.
class TStreamTimerResolution {
 public:
  TStreamTimerResolution();
  ~TStreamTimerResolution();
  TStreamTimerResolution(const TStreamTimerResolution&) = delete;
  TStreamTimerResolution& operator=(const TStreamTimerResolution&) = delete;

 private:
  bool raised_ = false;
};

}  // namespace vorlix
