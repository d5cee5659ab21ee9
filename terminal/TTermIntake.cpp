#include "terminal/TTermIntake.h"

#include <algorithm>

namespace vorlix {

bool TTermIntake::Take(const std::string& chunk) {
  if (Pending()) {
    waiting_ += chunk;  // behind what still waits
    return true;
  }
  const std::size_t done = FeedWithinBudget(chunk.data(), chunk.size());
  if (done == chunk.size()) return false;
  waiting_.assign(chunk, done);
  done_ = 0;
  return true;
}

bool TTermIntake::Continue() {
  done_ += FeedWithinBudget(waiting_.data() + done_, waiting_.size() - done_);
  if (!Pending()) {
    waiting_.clear();
    done_ = 0;
    return false;
  }
  if (done_ >= kCompactBytes) {
    waiting_.erase(0, done_);
    done_ = 0;
  }
  return true;
}

void TTermIntake::Flush() {
  if (Pending()) model_.Feed(waiting_.data() + done_, waiting_.size() - done_);
  waiting_.clear();
  done_ = 0;
}

// Feeds whole slices until `size` bytes are fed or the budget is spent
// (at least one slice); returns the bytes fed.
std::size_t TTermIntake::FeedWithinBudget(const char* data, std::size_t size) {
  if (size <= kSliceBytes) {  // one slice: no need to ask the clock
    model_.Feed(data, size);
    return size;
  }
  const std::int64_t start = clock_();
  std::size_t done = 0;
  do {
    const std::size_t slice = std::min(kSliceBytes, size - done);
    model_.Feed(data + done, slice);
    done += slice;
  } while (done < size && clock_() - start < kBudgetMs);
  return done;
}

}  // namespace vorlix
