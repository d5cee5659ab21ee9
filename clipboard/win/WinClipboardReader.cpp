// The reader on Windows: ReadClipboardText on a worker thread
// (TDetachedRead), whose result is posted back to the user-interface
// thread; at the deadline that thread stops waiting, answers "no answer"
// and abandons the worker, which then touches nothing of the reader's.
// Windows has no primary selection.
#include <QTimer>

#include "clipboard/DetachedRead.h"
#include "clipboard/TClipboardReader.h"
#include "clipboard/win/WinClipboardRead.h"

namespace vorlix {

namespace {

class TWinClipboardReader final : public TClipboardReader {
 public:
  explicit TWinClipboardReader(int deadlineMs) {
    deadline_.setSingleShot(true);
    deadline_.setInterval(deadlineMs);
    connect(&deadline_, &QTimer::timeout, this, [this] {
      Finish({TClipboardOutcome::kNoAnswer, {}});
    });
  }

  void Read(TClipboardSource source) override {
    Cancel();
    const unsigned read = reads_;
    if (source == TClipboardSource::kPrimary) {
      QMetaObject::invokeMethod(
          this, [this, read] { Deliver(read, {}); }, Qt::QueuedConnection);
      return;
    }
    worker_ = std::make_unique<TDetachedRead>(
        [] { return win::ReadClipboardText(kClipboardCapBytes); },
        [this, read](TClipboardRead result) {  // on the worker: post it, no more
          QMetaObject::invokeMethod(
              this, [this, read, result = std::move(result)] { Deliver(read, result); },
              Qt::QueuedConnection);
        });
    deadline_.start();
  }

  void Cancel() override {
    worker_.reset();  // abandons it
    deadline_.stop();
    ++reads_;
  }

  bool HasPrimary() const override { return false; }

 private:
  // The worker's result, if it is still the pending read's.
  void Deliver(unsigned read, const TClipboardRead& result) {
    if (read != reads_) return;
    const auto size = static_cast<qsizetype>(result.text.size());
    Finish({result.outcome, QString::fromUtf16(result.text.data(), size)});
  }

  void Finish(TClipboardAnswer answer) {
    Cancel();
    emit Answered(answer);
  }

  QTimer deadline_;
  std::unique_ptr<TDetachedRead> worker_;
  unsigned reads_ = 0;  // counts reads ended, so a late result knows it is stale
};

}  // namespace

std::unique_ptr<TClipboardReader> MakeClipboardReader(int deadlineMs) {
  return std::make_unique<TWinClipboardReader>(deadlineMs);
}

}  // namespace vorlix
