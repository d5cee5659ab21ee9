#include "clipboard/xcb/XcbClipboardReader.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vorlix {

namespace {

template <typename T>
using TReply = std::unique_ptr<T, void (*)(void*)>;

std::string_view ValueOf(const xcb_get_property_reply_t& reply) {
  return {static_cast<const char*>(xcb_get_property_value(&reply)),
          static_cast<std::size_t>(xcb_get_property_value_length(&reply))};
}

xcb_screen_t* ScreenOf(xcb_connection_t* connection, int number) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < number && screens.rem > 1; ++i) xcb_screen_next(&screens);
  return screens.data;
}

}  // namespace

std::unique_ptr<TXcbClipboardReader> TXcbClipboardReader::Connect(const char* display,
                                                                  int deadlineMs) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(display, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  const char* names[] = {"CLIPBOARD", "UTF8_STRING", "INCR", "VORLIX_PASTE"};
  xcb_intern_atom_cookie_t cookies[4];
  for (int i = 0; i < 4; ++i)
    cookies[i] =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  xcb_atom_t atoms[4] = {};
  for (int i = 0; i < 4; ++i) {
    TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr),
                                          std::free);
    atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  xcb_screen_t* screen = ScreenOf(connection, screenNumber);
  if (screen == nullptr || atoms[0] == XCB_ATOM_NONE || atoms[3] == XCB_ATOM_NONE) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<TXcbClipboardReader>(new TXcbClipboardReader(
      connection, screen->root, {atoms[0], atoms[1], atoms[2], atoms[3]}, deadlineMs));
}

TXcbClipboardReader::TXcbClipboardReader(xcb_connection_t* connection, xcb_window_t root,
                                         TAtoms atoms, int deadlineMs)
    : connection_(connection),
      root_(root),
      atoms_(atoms),
      notifier_(std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                  QSocketNotifier::Read)) {
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { TakeEvents(); });
  deadline_.setSingleShot(true);
  deadline_.setInterval(deadlineMs);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    Finish({TClipboardOutcome::kNoAnswer, {}});
  });
  drainLimit_.setSingleShot(true);
  drainLimit_.setInterval(kDrainLimitMs);
  connect(&drainLimit_, &QTimer::timeout, this, [this] { EndDrain(); });
}

TXcbClipboardReader::~TXcbClipboardReader() {
  EndTransfer();
  EndDrain();
  notifier_.reset();  // before its socket goes
  xcb_disconnect(connection_);
}

void TXcbClipboardReader::Read(TClipboardSource source) {
  EndTransfer();
  if (xcb_connection_has_error(connection_)) {
    AnswerLater(TClipboardOutcome::kNoAnswer);
    return;
  }
  selection_ =
      source == TClipboardSource::kPrimary ? xcb_atom_t{XCB_ATOM_PRIMARY} : atoms_.clipboard;
  window_ = xcb_generate_id(connection_);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  Request(atoms_.utf8 != XCB_ATOM_NONE ? atoms_.utf8 : xcb_atom_t{XCB_ATOM_STRING});
  deadline_.start();
}

// Asks the owner to put the selection as `target` into our property.
void TXcbClipboardReader::Request(xcb_atom_t target) {
  state_ = TState::kAwaitNotify;
  target_ = target;
  xcb_convert_selection(connection_, window_, selection_, target, atoms_.property,
                        XCB_CURRENT_TIME);
  xcb_flush(connection_);
}

// Everything xcb has read, also what it queued while waiting for a reply.
void TXcbClipboardReader::TakeEvents() {
  while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
    const TReply<xcb_generic_event_t> event(raw, std::free);
    HandleEvent(*event);
  }
  if (xcb_connection_has_error(connection_)) {
    notifier_->setEnabled(false);  // a broken connection stays readable
    if (state_ != TState::kIdle) Finish({TClipboardOutcome::kNoAnswer, {}});
  }
}

void TXcbClipboardReader::HandleEvent(const xcb_generic_event_t& event) {
  switch (event.response_type & 0x7f) {
    case XCB_SELECTION_NOTIFY:
      OnSelectionNotify(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
      break;
    case XCB_PROPERTY_NOTIFY:
      OnPropertyNotify(reinterpret_cast<const xcb_property_notify_event_t&>(event));
      break;
    default:  // errors about the window of a read given up, and the like
      break;
  }
}

void TXcbClipboardReader::OnSelectionNotify(const xcb_selection_notify_event_t& event) {
  if (state_ != TState::kAwaitNotify || event.requestor != window_) return;
  if (event.property != XCB_ATOM_NONE) {
    TakeValue();
  } else if (target_ != XCB_ATOM_STRING) {
    Request(XCB_ATOM_STRING);  // the owner refused UTF8_STRING
  } else {
    Finish({});
  }
}

void TXcbClipboardReader::OnPropertyNotify(const xcb_property_notify_event_t& event) {
  if (event.atom != atoms_.property || event.state != XCB_PROPERTY_NEW_VALUE) return;
  if (state_ == TState::kIncr && event.window == window_) {
    TakeChunk();
  } else if (drainWindow_ != 0 && event.window == drainWindow_) {
    DrainChunk();
  }
}

// Fetches our property within the cap; with `remove`, deletes it as well
// when it was fetched whole.
TXcbClipboardReader::TPropertyReply TXcbClipboardReader::FetchProperty(bool remove) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection_, remove ? 1 : 0, window_, atoms_.property,
                       XCB_GET_PROPERTY_TYPE_ANY, 0, text_.PropertyUnits());
  return {xcb_get_property_reply(connection_, cookie, nullptr), std::free};
}

// The owner's answer: the text, or the start of an INCR transfer. Only an
// INCR transfer within the cap is begun by deleting the property (which
// asks the owner for the first chunk); the window's end removes the rest.
void TXcbClipboardReader::TakeValue() {
  const TPropertyReply reply = FetchProperty(false);
  if (!reply || (reply->format != 8 && reply->type != atoms_.incr)) return Finish({});
  if (reply->type == atoms_.incr) {
    const std::string_view value = ValueOf(*reply);
    std::uint32_t announced = 0;
    if (value.size() >= sizeof announced) std::memcpy(&announced, value.data(), sizeof announced);
    state_ = TState::kIncr;  // also when refused: then the transfer is drained
    if (!text_.StartIncr(announced)) return Finish({TClipboardOutcome::kTooLong, {}});
    xcb_delete_property(connection_, window_, atoms_.property);
    xcb_flush(connection_);
    return;
  }
  type_ = reply->type;
  if (!text_.TakeWhole(ValueOf(*reply), reply->bytes_after))
    return Finish({TClipboardOutcome::kTooLong, {}});
  FinishWithText();
}

// Deleting a chunk fetched whole asks the owner for the next one.
void TXcbClipboardReader::TakeChunk() {
  const TPropertyReply reply = FetchProperty(true);
  if (!reply) return Finish({});
  if (reply->value_len > 0) type_ = reply->type;
  if (!text_.TakeChunk(ValueOf(*reply), reply->bytes_after))
    return Finish({TClipboardOutcome::kTooLong, {}});
  if (text_.Done()) FinishWithText();
}

// STRING is Latin-1; UTF8_STRING, and whatever else an owner sends, UTF-8.
void TXcbClipboardReader::FinishWithText() {
  const std::string& bytes = text_.Bytes();
  const auto size = static_cast<qsizetype>(bytes.size());
  QString text = type_ == XCB_ATOM_STRING ? QString::fromLatin1(bytes.data(), size)
                                          : QString::fromUtf8(bytes.data(), size);
  if (text.isEmpty()) return Finish({});
  Finish({TClipboardOutcome::kText, std::move(text)});
}

void TXcbClipboardReader::Finish(TClipboardAnswer answer) {
  EndTransfer();
  emit Answered(answer);
}

// An answer at the next event pass, unless the read is given up first.
void TXcbClipboardReader::AnswerLater(TClipboardOutcome outcome) {
  QMetaObject::invokeMethod(
      this,
      [this, outcome, read = reads_] {
        if (read == reads_) emit Answered({outcome, {}});
      },
      Qt::QueuedConnection);
}

// An INCR transfer not yet complete is drained; any other read's window
// goes at once.
void TXcbClipboardReader::EndTransfer() {
  ++reads_;
  deadline_.stop();
  if (window_ != 0 && state_ == TState::kIncr && !text_.Done()) {
    StartDrain();
  } else {
    DestroyWindow(window_);
  }
  state_ = TState::kIdle;
  text_ = TSelectionText(kClipboardCapBytes);
}

// The read's window becomes the drain's (an earlier drain ends); deleting
// the property asks the owner for its next chunk (or, when the transfer
// was refused on its announced size, for the first).
void TXcbClipboardReader::StartDrain() {
  EndDrain();
  drainWindow_ = window_;
  window_ = 0;
  xcb_delete_property(connection_, drainWindow_, atoms_.property);
  xcb_flush(connection_);
  drainLimit_.start();
}

// A chunk is deleted unread; the empty last one, deleted too (the owner
// waits for that), ends the drain.
void TXcbClipboardReader::DrainChunk() {
  const xcb_get_property_cookie_t cookie = xcb_get_property(
      connection_, 0, drainWindow_, atoms_.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
  const TPropertyReply reply(xcb_get_property_reply(connection_, cookie, nullptr), std::free);
  xcb_delete_property(connection_, drainWindow_, atoms_.property);
  xcb_flush(connection_);
  if (!reply || reply->bytes_after == 0) EndDrain();
}

void TXcbClipboardReader::EndDrain() {
  drainLimit_.stop();
  DestroyWindow(drainWindow_);
}

void TXcbClipboardReader::DestroyWindow(xcb_window_t& window) {
  if (window == 0) return;
  xcb_destroy_window(connection_, window);
  xcb_flush(connection_);
  window = 0;
}

}  // namespace vorlix
