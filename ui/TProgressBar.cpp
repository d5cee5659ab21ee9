#include "ui/TProgressBar.h"

#include <QAccessibleWidget>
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

// The bar to assistive technology: Qt's value, and what the bar says as
// its description.
class TProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TProgressBarAccessible(TProgressBar* bar)
      : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

  TProgressBar* Bar() const { return static_cast<TProgressBar*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Description) return Bar()->SpokenText();
    return QAccessibleWidget::text(type);
  }

  QVariant currentValue() const override { return Bar()->value(); }
  void setCurrentValue(const QVariant&) override {}  // the transfer moves it, nobody else
  QVariant maximumValue() const override { return Bar()->maximum(); }
  QVariant minimumValue() const override { return Bar()->minimum(); }
  // A hundredth of the range: screen readers take their digits from it.
  QVariant minimumStepSize() const override {
    return (Bar()->maximum() - Bar()->minimum()) / 100.0;
  }
};

QAccessibleInterface* ProgressBarFactory(const QString& key, QObject* object) {
  if (key != QLatin1String(TProgressBar::staticMetaObject.className())) return nullptr;
  auto* bar = qobject_cast<TProgressBar*>(object);
  return bar != nullptr ? new TProgressBarAccessible(bar) : nullptr;
}

}  // namespace

// Qt's own text stays off: with it on, every setValue would format the
// text anew to decide whether to repaint. The caption is kept in format()
// and drawn by paintEvent; assistive technology reads what the bar says
// through the bar's own interface (above).
TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(&ProgressBarFactory);
    return true;
  }();
  (void)installed;
  setTextVisible(false);
  setFormat(QString());
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, &TProgressBar::RefreshWhenDue);
  Show();
}

void TProgressBar::SetPosition(std::int64_t position) {
  position_ = std::clamp<std::int64_t>(position, 0, max_);
  ShowValue(static_cast<int>(position_ / divisor_));
}

// Qt's rule for repainting a bar without text: the value reached an end,
// or the filled part grows by more than a chunk of the groove.
void TProgressBar::ShowValue(int shown) {
  const qint64 steps = qint64{maximum()} - minimum();
  if (shown != minimum() && shown != maximum() && steps > 0) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const int groove = style()->subElementRect(QStyle::SE_ProgressBarGroove, &option, this).width();
    const int chunk = style()->pixelMetric(QStyle::PM_ProgressBarChunkWidth, &option, this);
    if (qAbs(qint64{shown} - value()) * groove <= qint64{chunk} * steps) return;
  }
  setValue(shown);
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
  announcer_.Say(TransferEndTip(figures));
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

QString TProgressBar::SpokenText() const {
  if (transferring_) return TransferTip({position_, max_, ElapsedSeconds()});
  return toolTip().isEmpty() ? Caption() : toolTip();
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
