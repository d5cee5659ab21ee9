// RaiseStreamPriority on Linux: the timer slack (how late the kernel may
// end a sleep to merge wake-ups, 50 us by default) goes to the least, then
// the lowest real-time round-robin priority is asked for, which the kernel
// grants to root and to users with a real-time limit (RLIMIT_RTPRIO).
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include "console/StreamPriority.h"

namespace vorlix {

bool RaiseStreamPriority() {
  prctl(PR_SET_TIMERSLACK, 1UL);  // best effort: it only trims a sleep's end
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_RR);
  return pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
}

std::chrono::microseconds StreamWakeLateness() { return std::chrono::microseconds(0); }

TStreamTimerResolution::TStreamTimerResolution() = default;
TStreamTimerResolution::~TStreamTimerResolution() = default;

}  // namespace vorlix
