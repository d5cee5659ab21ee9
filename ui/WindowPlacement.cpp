#include "ui/WindowPlacement.h"

#include <algorithm>

namespace vorlix {

namespace {

// One axis: keep `start` where [start, start + length) fits in
// [first, first + room); otherwise move it just enough, the start winning
// where it cannot fit at all.
int FitAxis(int start, int length, int first, int room) {
  const int last = first + room;  // one past the end
  if (start + length > last) start = last - length;
  return std::max(start, first);
}

}  // namespace

QPoint FitOnScreen(QPoint design, QSize size, const QRect& available) {
  return {FitAxis(design.x(), size.width(), available.left(), available.width()),
          FitAxis(design.y(), size.height(), available.top(), available.height())};
}

}  // namespace vorlix
