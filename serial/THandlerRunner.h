// How the code a control triggers runs: through a runner the program hands
// down (the application object's guard), so a failure ends that piece of
// code and is shown in the standard error box instead of unwinding through
// Qt. Without a runner the code is called directly. The window and the
// port's pickers share it; it lives here, in the lowest layer of both.
#pragma once

#include <functional>

namespace vorlix {

using THandlerRunner = std::function<void(const std::function<void()>&)>;

inline void RunHandler(const THandlerRunner& runner, const std::function<void()>& handler) {
  if (runner) {
    runner(handler);
  } else {
    handler();
  }
}

}  // namespace vorlix
