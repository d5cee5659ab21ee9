// vorlix_test_selection_owner: an X11 selection owner for the clipboard
// reader's tests, on the display in $DISPLAY.
//
//   vorlix_test_selection_owner SELECTION FILE [--incr CHUNK] [--announce N]
//                               [--string-only] [--mute] [--tell-first]
//                               [--stall]
//
// Takes SELECTION (CLIPBOARD or PRIMARY), prints "OWNER" once it holds it,
// and serves FILE's bytes to every request for UTF8_STRING or STRING
// (with --string-only it refuses UTF8_STRING, as old owners do), and lists
// them for TARGETS. The text goes whole into the requestor's property, or
// with --incr as an INCR transfer in CHUNK-byte chunks, announcing its
// size (or N, a lie, with --announce). For each transfer
// it prints "SENT <bytes>" when the requestor has taken all of it, or
// "STOPPED <bytes>" when the requestor's window went away in the middle
// (the bytes handed out so far). With --mute it answers no request at all
// (a hung owner). With --tell-first it prints "CHUNK" once an INCR
// transfer's first chunk is out; with --stall it sends no chunk after the
// first. It runs until killed.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

xcb_connection_t* connection;

xcb_atom_t Atom(const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

struct TIncr {  // the INCR transfer under way (one at a time)
  xcb_window_t requestor = 0;
  xcb_atom_t property = 0;
  xcb_atom_t type = 0;
  std::size_t sent = 0;
  bool ended = false;  // the empty last chunk went out
};

std::string text;
std::size_t chunk = 0;  // 0: whole
long announce = -1;     // -1: the true size
bool stringOnly = false;
bool mute = false;
bool tellFirst = false;
bool stall = false;
xcb_atom_t utf8, targets, incrAtom;
TIncr incr;

void Reply(const xcb_selection_request_event_t& request, xcb_atom_t property) {
  xcb_selection_notify_event_t notify = {};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&notify));
}

xcb_atom_t Serve(const xcb_selection_request_event_t& request) {
  const xcb_atom_t property = request.property ? request.property : request.target;
  if (request.target == targets) {
    const xcb_atom_t list[] = {targets, XCB_ATOM_STRING, utf8};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                        XCB_ATOM_ATOM, 32, stringOnly ? 2 : 3, list);
    return property;
  }
  const bool served = request.target == XCB_ATOM_STRING || (request.target == utf8 && !stringOnly);
  if (!served) return XCB_ATOM_NONE;
  if (chunk == 0) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                        request.target, 8, static_cast<std::uint32_t>(text.size()), text.data());
    std::printf("SENT %zu\n", text.size());
    return property;
  }
  incr = {request.requestor, property, request.target, 0, false};
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &mask);
  const auto size = static_cast<std::uint32_t>(announce >= 0 ? announce : text.size());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, incrAtom, 32,
                      1, &size);
  return property;
}

// The requestor deleted the property: the next chunk, or the empty end.
void NextChunk(const xcb_property_notify_event_t& event) {
  if (event.window != incr.requestor || event.atom != incr.property ||
      event.state != XCB_PROPERTY_DELETE || incr.requestor == 0)
    return;
  if (incr.ended) {
    std::printf("SENT %zu\n", incr.sent);
    incr = {};
    return;
  }
  if (stall && incr.sent > 0) return;
  const std::size_t size = std::min(chunk, text.size() - incr.sent);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, incr.requestor, incr.property, incr.type,
                      8, static_cast<std::uint32_t>(size), text.data() + incr.sent);
  if (tellFirst && incr.sent == 0) std::printf("CHUNK\n");
  incr.sent += size;
  incr.ended = size == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s SELECTION FILE [--incr CHUNK] [--announce N] [--string-only] [--mute] "
                 "[--tell-first] [--stall]\n",
                 argv[0]);
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--incr") == 0 && i + 1 < argc) chunk = std::stoul(argv[++i]);
    if (std::strcmp(argv[i], "--announce") == 0 && i + 1 < argc) announce = std::stol(argv[++i]);
    if (std::strcmp(argv[i], "--string-only") == 0) stringOnly = true;
    if (std::strcmp(argv[i], "--mute") == 0) mute = true;
    if (std::strcmp(argv[i], "--tell-first") == 0) tellFirst = true;
    if (std::strcmp(argv[i], "--stall") == 0) stall = true;
  }
  std::ifstream file(argv[2], std::ios::binary);
  text.assign(std::istreambuf_iterator<char>(file), {});
  int screen = 0;
  connection = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "vorlix_test_selection_owner: cannot open the display\n");
    return 1;
  }
  utf8 = Atom("UTF8_STRING");
  targets = Atom("TARGETS");
  incrAtom = Atom("INCR");
  const xcb_atom_t selection =
      std::strcmp(argv[1], "PRIMARY") == 0 ? xcb_atom_t{XCB_ATOM_PRIMARY} : Atom(argv[1]);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, selection), nullptr);
  if (owner == nullptr || owner->owner != window) {
    std::fprintf(stderr, "vorlix_test_selection_owner: the selection was not taken\n");
    return 1;
  }
  std::free(owner);
  std::printf("OWNER\n");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    const int type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_REQUEST && !mute) {
      const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
      Reply(request, Serve(request));
    } else if (type == XCB_PROPERTY_NOTIFY) {
      NextChunk(*reinterpret_cast<xcb_property_notify_event_t*>(event));
    } else if (type == XCB_DESTROY_NOTIFY && incr.requestor != 0 &&
               reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == incr.requestor) {
      std::printf("STOPPED %zu\n", incr.sent);
      incr = {};
    } else if (type == 0 && incr.requestor != 0) {  // an error: the requestor's window is gone
      std::printf("STOPPED %zu\n", incr.sent);
      incr = {};
    }
    std::free(event);
    xcb_flush(connection);
    std::fflush(stdout);
  }
  return 0;
}
