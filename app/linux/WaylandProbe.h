// Asks a Wayland compositor which interfaces it offers (its registry's
// globals), with libwayland-client: connect, get the registry, one round
// trip, disconnect. The wait for the answer is bounded: the connection's
// socket is polled against a deadline, so a compositor that accepts the
// connection and never answers cannot hold the caller up.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vorlix {

// The interface names `display` offers (a socket name as in
// WAYLAND_DISPLAY, or a path; nullptr: the session's, as Qt connects),
// in the order announced; nothing when there is no such compositor, the
// connection broke, or the answer did not come within `deadline`.
std::optional<std::vector<std::string>> WaylandGlobals(const char* display,
                                                       std::chrono::milliseconds deadline);

}  // namespace vorlix
