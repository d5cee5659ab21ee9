#include "app/linux/WaylandProbe.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <memory>

namespace vorlix {

namespace {

using TClock = std::chrono::steady_clock;

// What the round trip collects: the globals, and whether the compositor's
// answer to the sync request (sent after get_registry, so after every
// global) has come.
struct TRoundTrip {
  std::vector<std::string> globals;
  bool done = false;
};

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  static_cast<TRoundTrip*>(data)->globals.emplace_back(interface);
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnDone(void* data, wl_callback*, uint32_t) { static_cast<TRoundTrip*>(data)->done = true; }
constexpr wl_callback_listener kSyncListener = {OnDone};

struct TDisconnect {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
using TDisplay = std::unique_ptr<wl_display, TDisconnect>;

// Waits until the display's socket has data or `until` passes; false on a
// timeout or a broken socket.
bool WaitReadable(wl_display* display, TClock::time_point until) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TClock::now());
    if (left.count() <= 0) return false;
    pollfd socket{wl_display_get_fd(display), POLLIN, 0};
    const int ready = poll(&socket, 1, static_cast<int>(left.count()));
    if (ready > 0) return (socket.revents & POLLIN) != 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Reads and dispatches events until the round trip is done; false when
// `until` passes first or the connection fails. Follows libwayland's
// prepare/read protocol, so no call blocks.
bool RunUntilDone(wl_display* display, const TRoundTrip& trip, TClock::time_point until) {
  while (!trip.done) {
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return false;
      if (trip.done) return true;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return false;
    }
    if (!WaitReadable(display, until)) {
      wl_display_cancel_read(display);
      return false;
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> WaylandGlobals(const char* display,
                                                       std::chrono::milliseconds deadline) {
  const auto until = TClock::now() + deadline;
  const TDisplay connection(wl_display_connect(display));
  if (!connection) return std::nullopt;
  TRoundTrip trip;
  wl_registry* registry = wl_display_get_registry(connection.get());
  wl_registry_add_listener(registry, &kRegistryListener, &trip);
  wl_callback* sync = wl_display_sync(connection.get());
  wl_callback_add_listener(sync, &kSyncListener, &trip);
  const bool answered = RunUntilDone(connection.get(), trip, until);
  wl_callback_destroy(sync);
  wl_registry_destroy(registry);
  if (!answered) return std::nullopt;
  return std::move(trip.globals);
}

}  // namespace vorlix
