#include "terminal/TTermIntake.h"

#include <algorithm>

namespace vorlix {

namespace {

// Before the note's text: a line of its own (a string command the dropped
// bytes left open ends at its CR, TTermInputFilter.h), SI and ESC ( B
// select ASCII (the ESC ends any other sequence left open), ESC [ 0 m
// plain attributes.
constexpr char kNoteStart[] = "\r\n\x0f\x1b(B\x1b[0m[";
constexpr char kNoteEnd[] =
    " Bytes \xFC"
    "bersprungen: die Anzeige kam nicht nach]\r\n";

// `n` in German digit groups: 1.234.567.
std::string GroupedDigits(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, '.');
  return digits;
}

}  // namespace

std::string TTermIntake::SkipNote(std::uint64_t skipped) {
  return kNoteStart + GroupedDigits(skipped) + kNoteEnd;
}

bool TTermIntake::Take(const std::string& chunk) {
  if (Pending()) {
    waiting_ += chunk;  // behind what still waits
  } else {
    const std::size_t done = FeedWithinBudget(chunk.data(), chunk.size());
    if (done == chunk.size()) return false;
    waiting_.assign(chunk, done);
    done_ = 0;
  }
  if (Waiting() > kBacklogBytes) SkipToNewest();
  return true;
}

// Drops every waiting byte but the newest kResumeBytes, from the first line
// start among them where there is one, and puts the note in their place.
void TTermIntake::SkipToNewest() {
  std::size_t resume = waiting_.size() - kResumeBytes;
  const std::size_t lineEnd = waiting_.find('\n', resume);
  if (lineEnd != std::string::npos && lineEnd + 1 < waiting_.size()) resume = lineEnd + 1;
  const std::size_t skipped = resume - done_;
  skipped_ += skipped;
  waiting_.replace(0, resume, SkipNote(skipped));
  done_ = 0;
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
