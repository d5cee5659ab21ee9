/*
 * Tracks a selection as two inclusive ends, the anchor where it began and the extent where it
 * reaches, in either order. Press, DragTo and Release follow the mouse, while SelectWord and
 * SelectLine set both ends at once and end a drag. Range, Mark and Text sort the ends before use.
 */
#include "terminal/TTermSelection.h"

#include <algorithm>
#include <vector>

namespace vorlix {

bool TTermSelection::IsWordChar(char32_t c) {
  if (c == U' ') return false;
  for (const char32_t* d = kWordDelimiters; *d != 0; ++d)
    if (*d == c) return false;
  return true;
}

bool TTermSelection::Press(TTermSelectionPos at) {
  const bool had = selected_;
  selected_ = false;
  anchor_ = extent_ = at;
  dragging_ = true;
  return had;
}

// Nothing is selected until the drag leaves the anchor. After that, coming back keeps one cell:
// press at column 5, drag to 6 and back, and column 5 stays selected. Returns true when the
// selection changed.
bool TTermSelection::DragTo(TTermSelectionPos at) {
  if (!dragging_ || (at == extent_ && selected_)) return false;
  extent_ = at;
  selected_ = selected_ || at != anchor_;
  return selected_;
}

bool TTermSelection::Release() {
  if (!dragging_) return false;
  dragging_ = false;
  return selected_;
}

bool TTermSelection::SelectWord(TTermSelectionPos at, const TTermLineSource& lines) {
  dragging_ = false;
  std::vector<TTermCell> cells(static_cast<std::size_t>(lines.Columns()));
  lines.CopyLine(at.line, cells);
  auto wordAt = [&](int col) { return IsWordChar(cells[static_cast<std::size_t>(col)].ch); };
  // On a delimiter an earlier selection is left as it was. In "ls foo", column 4 selects columns 3
  // to 5.
  if (!wordAt(at.col)) return false;
  int first = at.col;
  int last = at.col;
  while (first > 0 && wordAt(first - 1)) --first;
  while (last + 1 < lines.Columns() && wordAt(last + 1)) ++last;
  Select({at.line, first}, {at.line, last});
  return true;
}

void TTermSelection::SelectLine(std::int64_t line, int columns) {
  dragging_ = false;
  Select({line, 0}, {line, columns - 1});
}

void TTermSelection::Select(TTermSelectionPos first, TTermSelectionPos last) {
  anchor_ = first;
  extent_ = last;
  selected_ = true;
}

std::optional<std::pair<TTermSelectionPos, TTermSelectionPos>> TTermSelection::Range() const {
  if (!selected_) return std::nullopt;
  return std::minmax(anchor_, extent_);
}

void TTermSelection::Mark(std::int64_t line, std::span<TTermCell> cells) const {
  if (!selected_) return;
  const auto [first, last] = std::minmax(anchor_, extent_);
  if (line < first.line || line > last.line) return;
  const int from = line == first.line ? first.col : 0;
  const int to = line == last.line ? last.col : static_cast<int>(cells.size()) - 1;
  // Toggling makes cells already in reverse video stand out too, but marking the same cells twice
  // would undo it.
  for (int col = from; col <= to; ++col) cells[static_cast<std::size_t>(col)].attrs ^= kTermReverse;
}

std::u32string TTermSelection::Text(const TTermLineSource& lines) const {
  if (!selected_) return {};
  const auto [first, last] = std::minmax(anchor_, extent_);
  const std::int64_t from = std::max(first.line, lines.FirstLine());
  std::vector<TTermCell> cells(static_cast<std::size_t>(lines.Columns()));
  std::u32string text;
  for (std::int64_t line = from; line <= last.line; ++line) {
    lines.CopyLine(line, cells);
    const int begin = line == first.line ? first.col : 0;
    const int end = line == last.line ? last.col : lines.Columns() - 1;
    const bool wrapsOn = line < last.line && lines.IsContinuation(line + 1);
    std::u32string part;
    for (int col = begin; col <= end; ++col) part += cells[static_cast<std::size_t>(col)].ch;
    // A wrapped line keeps its trailing spaces, as they are part of the running text. On a blank
    // line npos + 1 is 0, so everything is erased.
    if (!wrapsOn) part.erase(part.find_last_not_of(U' ') + 1);
    text += part;
    if (line < last.line && !wrapsOn) text += U'\n';
  }
  return text;
}

}  // namespace vorlix
