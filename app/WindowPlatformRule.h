// The rule that picks Qt's platform plugin on Linux (see
// app/WindowPlatform.h), as a pure function of the environment and of what
// the Wayland compositor answered:
// - QT_QPA_PLATFORM set: the user chose; Qt's choice stands;
// - WAYLAND_SOCKET set: the session hands over a connection that only one
//   client may take, so it is left to Qt, unprobed;
// - no Wayland session (neither WAYLAND_DISPLAY nor
//   XDG_SESSION_TYPE=wayland): Qt's choice (X11);
// - the compositor offers server-side decorations: native Wayland;
// - it offers none (or did not answer in time) and an X server is
//   reachable (DISPLAY, XWayland): X11, framed by the compositor's X11
//   window manager, which honours the fixed size;
// - neither: native Wayland with Qt's own title bar.
// A chosen platform names the other as Qt's fallback, so a missing plugin
// or an X server that does not take the connection never stops the start.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace vorlix {

// How long the start waits for the compositor's answer at most.
inline constexpr std::chrono::milliseconds kWaylandProbeDeadline{500};

// The interface a compositor offers when it draws windows' frames itself.
inline constexpr char kServerDecorationInterface[] = "zxdg_decoration_manager_v1";

// The environment variables the rule reads ("" when unset).
struct TPlatformEnvironment {
  std::string qtQpaPlatform;   // QT_QPA_PLATFORM
  std::string waylandSocket;   // WAYLAND_SOCKET
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string sessionType;     // XDG_SESSION_TYPE
  std::string x11Display;      // DISPLAY
};

// What the compositor answered.
enum class TServerDecorations { Offered, NotOffered, NoAnswer };

enum class TWindowPlatformChoice { QtsOwn, Wayland, Xcb };

// The choice for `environment`; `probe` asks the compositor and is called
// only when the choice depends on its answer.
TWindowPlatformChoice ChooseWindowPlatform(const TPlatformEnvironment& environment,
                                           const std::function<TServerDecorations()>& probe);

// Qt's -platform option for `choice`, the fallback after a ';'; "" for
// Qt's own.
std::string PlatformArgument(TWindowPlatformChoice choice);

}  // namespace vorlix
