// RaiseStreamPriority on Windows: the highest priority of the normal
// priority class, which every program may give its own threads.
#include <windows.h>

#include "console/StreamPriority.h"

namespace vorlix {

bool RaiseStreamPriority() {
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
}

}  // namespace vorlix
