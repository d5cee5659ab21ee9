// TDetachedRead: one clipboard read on a thread of its own, which the
// owner may stop waiting for at any time. Where reading the clipboard can
// block in the system for as long as another program likes (Windows sends
// the owner a message and waits for its answer), the read runs here, and
// the user-interface thread gives up at its deadline without waiting.
//
// The work runs on a detached thread; its result goes to `deliver` on that
// thread, unless Abandon() (or the destructor) came first. `deliver` runs
// under the read's lock and must do no more than post the result to its
// owner's thread; once Abandon() returns, `deliver` is not running and is
// never called again, so the owner may go. An abandoned thread finishes
// its work on its own, touching nothing but what it owns, and ends; at the
// program's exit it is simply cut off with the process.
#pragma once

#include <functional>
#include <memory>

#include "clipboard/ClipboardRead.h"

namespace vorlix {

class TDetachedRead {
 public:
  using TWork = std::function<TClipboardRead()>;
  using TDeliver = std::function<void(TClipboardRead result)>;

  TDetachedRead(TWork work, TDeliver deliver);
  ~TDetachedRead() { Abandon(); }
  TDetachedRead(const TDetachedRead&) = delete;
  TDetachedRead& operator=(const TDetachedRead&) = delete;

  void Abandon();

 private:
  struct TShared;
  std::shared_ptr<TShared> shared_;
};

}  // namespace vorlix
