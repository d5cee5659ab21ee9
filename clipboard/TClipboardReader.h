// TClipboardReader: reads the clipboard or the primary selection without
// ever freezing the window. The view asks for the text (Read) and gets one
// answer later, on the user-interface thread, through Answered: the text,
// "too long" (more than kClipboardCapBytes, refused without reading it
// all), "no answer" (nothing within the deadline), or nothing (empty). An
// answer never comes from inside Read itself.
//
// One read at a time: Read while a read is pending gives the earlier one
// up (it is never answered). Cancel gives a pending read up; destroying
// the reader does the same and never waits for a clipboard owner.
//
// MakeClipboardReader picks the platform's reader at run time among those
// CMake built:
//  - X11 (Qt's "xcb" platform): TXcbClipboardReader, the selection
//    protocol on a connection of its own (clipboard/xcb/), bounded in time
//    and size;
//  - Windows: the system's clipboard calls on a worker thread the window
//    stops waiting for at the deadline (clipboard/win/), bounded in size;
//  - every other platform (Wayland natively, the offscreen platform of the
//    widget tests): Qt's clipboard, as Qt reads it (the platform's own
//    wait, the whole text in memory), the size checked after reading.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "clipboard/ClipboardRead.h"

namespace vorlix {

enum class TClipboardSource {
  kClipboard,  // what "copy" put there (Ctrl+Shift+V, Shift+Insert)
  kPrimary,    // the X primary selection (a middle click)
};

struct TClipboardAnswer {
  TClipboardOutcome outcome = TClipboardOutcome::kEmpty;
  QString text;  // kText only
};

class TClipboardReader : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Starts reading `source`; Answered follows once, later.
  virtual void Read(TClipboardSource source) = 0;
  // Gives a pending read up: it is never answered.
  virtual void Cancel() = 0;
  // True where the platform has a primary selection to read.
  virtual bool HasPrimary() const = 0;

 signals:
  void Answered(const vorlix::TClipboardAnswer& answer);
};

// The reader for the platform the application runs on (see above);
// `deadlineMs` bounds each read where the platform's reader can.
std::unique_ptr<TClipboardReader> MakeClipboardReader(int deadlineMs = kClipboardDeadlineMs);

}  // namespace vorlix
