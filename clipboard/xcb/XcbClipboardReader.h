// TXcbClipboardReader: reads CLIPBOARD or PRIMARY by the X11 selection
// protocol, on an xcb connection of its own (so it never waits inside, or
// disturbs, the connection Qt paints through), bounded in time and size.
//
// How it works: each read makes a small input-only window of its own and
// asks the selection's owner (ConvertSelection) for UTF8_STRING; an owner
// that refuses it is asked once more for STRING (Latin-1). The answer
// (SelectionNotify) and the chunks of an INCR transfer (PropertyNotify)
// are read without blocking: a QSocketNotifier on the connection's socket
// wakes the reader on the user-interface thread, and a single-shot timer
// ends the read at the deadline with "no answer". The property is fetched
// with GetProperty within the cap (TSelectionText): a text beyond it is
// answered "too long" as soon as that shows, without fetching the rest.
// A read ends, whatever its outcome, by destroying its window: that drops
// what the server still holds for it, and late events of it are ignored.
// An INCR transfer given up in the middle (beyond the cap, past the
// deadline, cancelled) is first drained: many owners (xclip among them)
// serve nobody else until a transfer they began is over, so the reader
// answers at once but keeps deleting each chunk the owner puts on the
// window, without fetching it (GetProperty of length 0 only tells the
// last, empty chunk), for at most kDrainLimitMs; then the window goes.
// The only waits are for the X server's own replies (atoms at connection,
// GetProperty), never for the owner.
#pragma once

#include <xcb/xcb.h>

#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "clipboard/SelectionText.h"
#include "clipboard/TClipboardReader.h"

namespace vorlix {

class TXcbClipboardReader final : public TClipboardReader {
  Q_OBJECT

 public:
  // Longest an INCR transfer given up is drained before its window goes.
  static constexpr int kDrainLimitMs = 5000;

  // A reader on its own connection to `display` (nullptr: $DISPLAY), each
  // read ending after `deadlineMs` at the latest; nullptr when the display
  // cannot be reached.
  static std::unique_ptr<TXcbClipboardReader> Connect(const char* display, int deadlineMs);
  ~TXcbClipboardReader() override;

  void Read(TClipboardSource source) override;
  void Cancel() override { EndTransfer(); }
  bool HasPrimary() const override { return true; }
  // True while an INCR transfer given up is drained.
  bool Draining() const { return drainWindow_ != 0; }

 private:
  struct TAtoms {
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t utf8 = XCB_ATOM_NONE;
    xcb_atom_t incr = XCB_ATOM_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;  // where owners put the text for us
  };
  enum class TState { kIdle, kAwaitNotify, kIncr };
  using TPropertyReply = std::unique_ptr<xcb_get_property_reply_t, void (*)(void*)>;

  TXcbClipboardReader(xcb_connection_t* connection, xcb_window_t root, TAtoms atoms,
                      int deadlineMs);
  void TakeEvents();
  void HandleEvent(const xcb_generic_event_t& event);
  void OnSelectionNotify(const xcb_selection_notify_event_t& event);
  void OnPropertyNotify(const xcb_property_notify_event_t& event);
  void Request(xcb_atom_t target);
  TPropertyReply FetchProperty(bool remove);
  void TakeValue();
  void TakeChunk();
  void FinishWithText();
  void Finish(TClipboardAnswer answer);
  void AnswerLater(TClipboardOutcome outcome);
  void EndTransfer();
  void StartDrain();
  void DrainChunk();
  void EndDrain();
  void DestroyWindow(xcb_window_t& window);

  xcb_connection_t* connection_;
  xcb_window_t root_;
  TAtoms atoms_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer deadline_;
  TState state_ = TState::kIdle;
  xcb_window_t window_ = 0;       // the pending read's window
  xcb_window_t drainWindow_ = 0;  // the window of an INCR transfer given up
  QTimer drainLimit_;
  xcb_atom_t selection_ = XCB_ATOM_NONE;
  xcb_atom_t target_ = XCB_ATOM_NONE;
  xcb_atom_t type_ = XCB_ATOM_NONE;  // the type the owner gave the text
  TSelectionText text_{kClipboardCapBytes};
  unsigned reads_ = 0;  // counts reads ended, so a late answer knows it is stale
};

}  // namespace vorlix
