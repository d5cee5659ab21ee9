// TTransferState: what the window knows about a long port operation that
// runs on its thread while that thread keeps processing events: the image
// transfer, and any write that waits for a line that does not take its
// bytes. Without widgets, so it is tested on its own; the window's handlers
// ask it instead of keeping flags of their own.
//
// Rules:
//  - One operation at a time. While one runs, everything that would put
//    other bytes into the line, move it to another port or rate, or start
//    another operation is refused (Refuses(); the window beeps).
//  - Closing the window while one runs does not close it at once: the
//    operation is asked to stop (StopRequested(), which the transfer loop
//    and the port's waits look at) and the window closes once it has ended,
//    however it ended (done, failed or stopped).
#pragma once

#include <functional>

namespace vorlix {

class TTransferState {
 public:
  // True while an operation runs.
  bool Busy() const { return busy_; }
  // True when an action that touches the line must be refused now.
  bool Refuses() const { return busy_; }
  // True once the running operation has been asked to stop.
  bool StopRequested() const { return stopRequested_; }

  // Runs `operation` as the one operation (it must not be busy already).
  // Errors pass through. When closing was asked for meanwhile, `close` is
  // called once the operation has ended, after the state is idle again.
  void Run(const std::function<void()>& operation, const std::function<void()>& close);

  // The window wants to close. True when it may close now; otherwise the
  // running operation is asked to stop and the window is closed when it
  // ends.
  bool MayClose();

 private:
  bool busy_ = false;
  bool stopRequested_ = false;
  bool closeWhenDone_ = false;
};

}  // namespace vorlix
