// TProgressBar: a smooth progress bar with 64-bit position, step and
// maximum. Qt's bar counts in int, so a maximum beyond its range is shown
// scaled; position and maximum as set are kept and reported unscaled. A
// maximum of 0 shows an empty bar (not Qt's busy indicator).
#pragma once

#include <QProgressBar>
#include <cstdint>

namespace vorlix {

class TProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit TProgressBar(QWidget* parent = nullptr);

  std::int64_t Position() const { return position_; }
  std::int64_t Max() const { return max_; }
  std::int64_t Step() const { return step_; }
  void SetPosition(std::int64_t position);
  void SetMax(std::int64_t max);
  void SetStep(std::int64_t step) { step_ = step; }
  // Advances the position by one step.
  void StepIt() { SetPosition(position_ + step_); }

 private:
  void Show();

  std::int64_t position_ = 0;
  std::int64_t max_ = 100;
  std::int64_t step_ = 10;
  std::int64_t divisor_ = 1;  // logical units per shown unit
};

}  // namespace vorlix
