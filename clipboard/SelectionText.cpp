/*
 * Checks sizes before copying, so the gathered bytes never exceed the cap; a refusal also frees
 * them.
 */
#include "clipboard/SelectionText.h"

namespace vorlix {

std::uint32_t TSelectionText::PropertyUnits() const {
  const std::size_t left = cap_ - bytes_.size();
  // With 6 bytes left, this gives 3 units, or 12 bytes.
  return static_cast<std::uint32_t>((left + 3) / 4 + 1);
}

bool TSelectionText::Refuse() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  return false;
}

bool TSelectionText::TakeWhole(std::string_view data, std::uint32_t bytesAfter) {
  if (bytesAfter > 0 || data.size() > cap_) return Refuse();
  bytes_.assign(data);
  done_ = true;
  return true;
}

bool TSelectionText::StartIncr(std::uint64_t announced) {
  bytes_.clear();
  return announced <= cap_ || Refuse();
}

bool TSelectionText::TakeChunk(std::string_view data, std::uint32_t bytesAfter) {
  // The subtraction cannot wrap, because bytes_ never exceeds cap_.
  if (bytesAfter > 0 || data.size() > cap_ - bytes_.size()) return Refuse();
  if (data.empty()) {
    done_ = true;
  } else {
    bytes_.append(data);
  }
  return true;
}

}  // namespace vorlix
