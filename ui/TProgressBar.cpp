#include "ui/TProgressBar.h"

#include <QCursor>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>
#include <limits>

#include "ui/TransferTexts.h"

namespace vorlix {

namespace {
constexpr std::int64_t kShownMax = std::numeric_limits<int>::max();
}

// Qt's own text stays off: with it on, every setValue would format the
// text anew to decide whether to repaint. The caption is kept in format()
// (where accessibility tools read a bar's text) and drawn by paintEvent.
TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setFormat(QString());
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, &TProgressBar::RefreshWhenDue);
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

void TProgressBar::BeginTransfer(std::int64_t total) {
  SetPosition(0);
  SetStep(1);
  SetMax(total);
  started_.start();
  sinceReport_.invalidate();
  transferring_ = true;
  Refresh();
  refresh_.start();
}

void TProgressBar::EndTransfer() {
  if (!transferring_) return;
  transferring_ = false;
  refresh_.stop();
  const TTransferFigures figures{position_, max_, ElapsedSeconds()};
  ShowTexts(TransferEndCaption(figures), TransferEndTip(figures));
}

// The caption follows at once; the tooltip at most every kRefreshMs.
void TProgressBar::ShowSent(std::int64_t sent, double seconds) {
  SetPosition(sent);
  if (seconds >= 0) {
    reportedSeconds_ = seconds;
    sinceReport_.start();
  }
  if (!transferring_) return;
  setFormat(TransferCaption({position_, max_, ElapsedSeconds()}));
  RefreshWhenDue();
}

void TProgressBar::ClearTexts() {
  if (!transferring_) ShowTexts(QString(), QString());
}

void TProgressBar::RefreshWhenDue() {
  if (started_.elapsed() - refreshedAtMs_ >= kRefreshMs) Refresh();
}

void TProgressBar::ShowCopying(std::int64_t copied, std::int64_t total) {
  ShowTexts(CopyCaption(copied, total), QString());
}

void TProgressBar::Refresh() {
  refreshedAtMs_ = started_.elapsed();
  const TTransferFigures figures{position_, max_, ElapsedSeconds()};
  ShowTexts(TransferCaption(figures), TransferTip(figures));
}

// The time the sender reported, and what has passed since it did; before
// any report, the bar's own clock.
double TProgressBar::ElapsedSeconds() const {
  if (!sinceReport_.isValid()) return started_.nsecsElapsed() / 1e9;
  return reportedSeconds_ + sinceReport_.nsecsElapsed() / 1e9;
}

// A tooltip on the screen is refreshed in place; an unchanged text costs
// nothing.
void TProgressBar::ShowTexts(const QString& caption, const QString& tip) {
  setFormat(caption);  // repaints only when it changed
  if (tip == toolTip()) return;
  setToolTip(tip);
  if (QToolTip::isVisible() && underMouse()) QToolTip::showText(QCursor::pos(), tip, this);
}

void TProgressBar::paintEvent(QPaintEvent* event) {
  QProgressBar::paintEvent(event);
  if (format().isEmpty()) return;
  QStylePainter painter(this);
  QStyleOptionProgressBar option;
  initStyleOption(&option);
  option.textVisible = true;
  option.text = format();
  option.textAlignment = Qt::AlignCenter;
  painter.drawControl(QStyle::CE_ProgressBarLabel, option);
}

}  // namespace vorlix
