// Which of Qt's platform plugins shows the window. The window's size is
// fixed, so its frame should offer no maximise; where that frame comes from
// depends on the platform:
// - on Windows and under X11 the window system draws it and honours the
//   window's fixed size;
// - on Wayland a compositor that offers server-side decorations (the
//   zxdg_decoration_manager_v1 interface: KWin, the wlroots compositors)
//   draws it, and Qt asks for that; one that does not (GNOME's mutter,
//   weston) leaves Qt to draw its own title bar, which has a maximise
//   button whatever the window asks. There the program starts on X11
//   through the compositor's X server (XWayland) when one is reachable.
// The platform file is chosen in CMake: Linux asks the compositor
// (app/linux), Windows leaves Qt's choice.
#pragma once

#include <string>

namespace vorlix {

// The platform to give Qt as its -platform option ("" for Qt's own
// choice). Bounded in time: a compositor that does not answer delays the
// start by at most kWaylandProbeDeadline (app/WindowPlatformRule.h).
std::string WindowPlatform();

}  // namespace vorlix
