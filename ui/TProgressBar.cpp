#include "ui/TProgressBar.h"

#include <algorithm>
#include <limits>

namespace vorlix {

namespace {
constexpr std::int64_t kShownMax = std::numeric_limits<int>::max();
}

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  Show();
}

void TProgressBar::SetPosition(std::int64_t position) {
  position_ = std::clamp<std::int64_t>(position, 0, max_);
  setValue(static_cast<int>(position_ / divisor_));
}

void TProgressBar::SetMax(std::int64_t max) {
  max_ = std::max<std::int64_t>(max, 0);
  divisor_ = max_ / kShownMax + 1;
  position_ = std::min(position_, max_);
  Show();
}

void TProgressBar::Show() {
  setRange(0, max_ == 0 ? 1 : static_cast<int>(max_ / divisor_));
  setValue(static_cast<int>(position_ / divisor_));
}

}  // namespace vorlix
