// TTermModelLines: the model's rows as lines counted from the first line
// ever received, the numbering a selection keeps (TTermSelection.h): the
// scrollback's oldest kept line is ScrollbackDropped(), the screen's last
// row is LastLine(). A line keeps its number while it scrolls into the
// scrollback and until it is dropped from it.
#pragma once

#include "terminal/TTermModel.h"
#include "terminal/TTermSelection.h"

namespace vorlix {

class TTermModelLines final : public TTermLineSource {
 public:
  explicit TTermModelLines(const TTermModel& model) : model_(model) {}

  std::int64_t FirstLine() const override {
    return static_cast<std::int64_t>(model_.ScrollbackDropped());
  }
  std::int64_t LastLine() const { return ScreenStart() + model_.Rows() - 1; }
  int Columns() const override { return model_.Columns(); }
  // The model's row number (TTermModel.h) of `line`.
  int RowOf(std::int64_t line) const { return static_cast<int>(line - ScreenStart()); }
  void CopyLine(std::int64_t line, std::span<TTermCell> out) const override {
    model_.CopyRow(RowOf(line), out);
  }
  bool IsContinuation(std::int64_t line) const override {
    return model_.IsContinuation(RowOf(line));
  }

 private:
  // The line of the screen's first row.
  std::int64_t ScreenStart() const { return FirstLine() + model_.ScrollbackSize(); }

  const TTermModel& model_;
};

}  // namespace vorlix
