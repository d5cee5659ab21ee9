/*
 * Run's scope guard resets the flags even when the operation throws, then carries out a close that
 * MayClose() put off.
 */
#include "console/TTransferState.h"

namespace vorlix {

void TTransferState::Run(const std::function<void()>& operation,
                         const std::function<void()>& close) {
  busy_ = true;
  stopRequested_ = false;
  struct TEnd {
    TTransferState& state;
    const std::function<void()>& close;
    ~TEnd() {
      state.busy_ = false;
      state.stopRequested_ = false;
      // Copied before the reset, and close() comes last, so a MayClose() call from there returns
      // true.
      const bool closeNow = state.closeWhenDone_;
      state.closeWhenDone_ = false;
      if (closeNow && close) close();
    }
  } end{*this, close};
  operation();
}

bool TTransferState::MayClose() {
  if (!busy_) return true;
  stopRequested_ = true;
  closeWhenDone_ = true;
  return false;
}

}  // namespace vorlix
