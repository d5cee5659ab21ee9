// RaiseStreamPriority on Windows: the highest priority of the normal
// priority class, which every program may give its own threads; the timer
// at 1 ms while an image streams (winmm's timeBeginPeriod).
#include <windows.h>
// after windows.h, whose types it uses
#include <timeapi.h>

#include "console/StreamPriority.h"

namespace vorlix {

bool RaiseStreamPriority() {
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
}

// A sleep ends at the first timer interrupt after its time: with a 1 ms
// period up to 1 ms late, and the scheduler may add about one more.
std::chrono::microseconds StreamWakeLateness() { return std::chrono::microseconds(2000); }

TStreamTimerResolution::TStreamTimerResolution() : raised_(timeBeginPeriod(1) == TIMERR_NOERROR) {}

TStreamTimerResolution::~TStreamTimerResolution() {
  if (raised_) timeEndPeriod(1);
}

}  // namespace vorlix
