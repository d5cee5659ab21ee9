// TProgressBar: a smooth progress bar with 64-bit position, step and
// maximum. Qt's bar counts in int, so a maximum beyond its range is shown
// scaled; position and maximum as set are kept and reported unscaled. A
// maximum of 0 shows an empty bar (not Qt's busy indicator).
//
// During a transfer (BeginTransfer .. EndTransfer) the bar also says how it
// goes: its caption, drawn on the bar, is the percentage on the wire; its
// tooltip the bytes sent of the total, the rate achieved since the start
// and the time left. The owner shows the figures the transfer reports
// (ShowSent, a few times a second); a timer keeps the rate and time left
// current while the line stalls. Before sending, ShowCopying tells how far
// the image file has been read. When the transfer ends the caption says
// "fertig" (all bytes on the wire) or after how many bytes it stopped, and
// stays until the next attempt (ClearTexts).
//
// To assistive technology the bar is a progress bar with its value, and
// its description is what it says: during a transfer what the tooltip
// says, as of the moment it is read; else the tooltip while there is one
// ("fertig: …", "gestoppt nach …"), or the caption ("Datei lesen: 42 %").
// It is read when asked, never announced while it changes. Qt tells a new value
// to screen readers each time the bar's value changes, so the bar hands Qt
// a new value only when it is to be repainted (its filled part moves a
// chunk, or reaches an end), as Qt's own repaint rule has it. The end of a
// transfer is announced (TAnnouncer) with the end's tooltip.
#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <cstdint>

#include "ui/TAnnouncer.h"

namespace vorlix {

class TProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 250;

  explicit TProgressBar(QWidget* parent = nullptr);

  std::int64_t Position() const { return position_; }
  std::int64_t Max() const { return max_; }
  std::int64_t Step() const { return step_; }
  void SetPosition(std::int64_t position);
  void SetMax(std::int64_t max);
  void SetStep(std::int64_t step) { step_ = step; }
  // Advances the position by one step.
  void StepIt() { SetPosition(position_ + step_); }

  // A transfer of `total` bytes starts now: position 0, step 1, maximum
  // `total`, and the caption and tooltip begin to follow it.
  void BeginTransfer(std::int64_t total);
  // The transfer has `sent` bytes on the wire, `seconds` after its first
  // byte went out by the sender's clock (negative: the bar's own clock), so
  // the rate shown is the sender's, never above the line's.
  void ShowSent(std::int64_t sent, double seconds = -1);
  // The image file is being read before the transfer: `copied` of `total`.
  void ShowCopying(std::int64_t copied, std::int64_t total);
  // The transfer is over (no-op when none runs): the caption and tooltip
  // say whether it completed or after how many bytes it stopped.
  void EndTransfer();
  // A new attempt begins: the caption and tooltip of the last transfer go,
  // so no "fertig" of an earlier image stands next to what happens now. The
  // position stays. A no-op while a transfer runs.
  void ClearTexts();
  // The text drawn on the bar ("" before the first transfer and after
  // ClearTexts).
  QString Caption() const { return format(); }
  // What the bar tells assistive technology it says (see above).
  QString SpokenText() const;
  // The bar's announcements.
  const TAnnouncer& Announcer() const { return announcer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Show();
  void ShowValue(int shown);
  void Refresh();
  void RefreshWhenDue();
  void ShowTexts(const QString& caption, const QString& tip);
  double ElapsedSeconds() const;

  std::int64_t position_ = 0;
  std::int64_t max_ = 100;
  std::int64_t step_ = 10;
  std::int64_t divisor_ = 1;  // logical units per shown unit
  QTimer refresh_;
  QElapsedTimer started_;
  QElapsedTimer sinceReport_;  // since the last ShowSent with the sender's time
  double reportedSeconds_ = 0;
  bool transferring_ = false;
  qint64 refreshedAtMs_ = 0;  // since the start
  TAnnouncer announcer_{this};
};

}  // namespace vorlix
