/*
 * Turns the environment and the compositor's answer into a platform choice, and that into Qt's
 * option text. The variables are tested first, so the probe, which may wait, runs only when they
 * leave the question open.
 */
#include "app/WindowPlatformRule.h"

namespace vorlix {

TWindowPlatformChoice ChooseWindowPlatform(const TPlatformEnvironment& environment,
                                           const std::function<TServerDecorations()>& probe) {
  if (!environment.qtQpaPlatform.empty() || !environment.waylandSocket.empty()) {
    return TWindowPlatformChoice::QtsOwn;
  }
  if (environment.waylandDisplay.empty() && environment.sessionType != "wayland") {
    return TWindowPlatformChoice::QtsOwn;
  }
  // NotOffered and NoAnswer both fall through: DISPLAY ":0" then gives "xcb;wayland", an empty one
  // "wayland;xcb".
  if (probe() == TServerDecorations::Offered) return TWindowPlatformChoice::Wayland;
  return environment.x11Display.empty() ? TWindowPlatformChoice::Wayland
                                        : TWindowPlatformChoice::Xcb;
}

std::string PlatformArgument(TWindowPlatformChoice choice) {
  switch (choice) {
    case TWindowPlatformChoice::Wayland:
      return "wayland;xcb";
    case TWindowPlatformChoice::Xcb:
      return "xcb;wayland";
    case TWindowPlatformChoice::QtsOwn:
      break;
  }
  return "";
}

}  // namespace vorlix
