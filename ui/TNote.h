// TNote: a short text shown next to a widget for a few seconds, in the
// colours of a tooltip, over whatever lies there: it tells the user why a
// click did nothing, or that it worked, without a dialog and without moving
// or adding controls. It is a window of its own (a tooltip window), so it
// may reach beyond the main window's edge; it takes no focus and no input.
//
// One note per owner: showing it again moves it to the new widget with the
// new text and starts its time anew. It goes after kShowMs, or at once by
// Hide(). It opens below the widget where the screen has room there,
// otherwise above it, and is kept on the widget's screen sideways.
//
// Each note is also announced to screen readers (TAnnouncer) with its text:
// Qt tells them nothing of a tooltip window that shows.
#pragma once

#include <QLabel>
#include <QTimer>

#include "ui/TAnnouncer.h"

namespace vorlix {

class TNote : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kShowMs = 4000;
  static constexpr int kGap = 2;  // pixels between the widget and the note

  // `owner` is the window the note belongs to (it goes with it).
  explicit TNote(QWidget* owner);

  // Shows `text` next to `at` for kShowMs.
  void ShowAt(QWidget* at, const QString& text);
  // The widget the note was last shown at while it is shown, else nullptr.
  QWidget* ShownAt() const;
  // How long the note still stays (ms); 0 when hidden.
  int RemainingMs() const;
  // The notes' announcements.
  const TAnnouncer& Announcer() const { return announcer_; }

 private:
  QPoint PlaceFor(const QWidget* at) const;

  QTimer expiry_;
  QWidget* at_ = nullptr;
  TAnnouncer announcer_{this};
};

}  // namespace vorlix
