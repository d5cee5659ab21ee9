#include "clipboard/DetachedRead.h"

#include <mutex>
#include <thread>
#include <utility>

namespace vorlix {

// What the worker and the owner share: the way back, cut by Abandon().
struct TDetachedRead::TShared {
  std::mutex mutex;
  TDeliver deliver;
};

TDetachedRead::TDetachedRead(TWork work, TDeliver deliver) : shared_(std::make_shared<TShared>()) {
  shared_->deliver = std::move(deliver);
  std::thread([shared = shared_, work = std::move(work)] {
    TClipboardRead result = work();
    const std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->deliver) shared->deliver(std::move(result));
  }).detach();
}

void TDetachedRead::Abandon() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->deliver = nullptr;
}

}  // namespace vorlix
