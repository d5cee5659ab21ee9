/*
 * Reads the environment, lets the rule choose and returns Qt's option text. The probe is passed as
 * a function, so the compositor is contacted only if the rule calls it.
 */
#include <algorithm>
#include <cstdlib>

#include "app/WindowPlatform.h"
#include "app/WindowPlatformRule.h"
#include "app/linux/WaylandProbe.h"

namespace vorlix {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // A std::string must not be built from null, so an unset variable reads as empty.
  return value != nullptr ? value : "";
}

// The session's compositor, as Qt would connect to it.
TServerDecorations AskTheCompositor() {
  const auto globals = WaylandGlobals(nullptr, kWaylandProbeDeadline);
  if (!globals) return TServerDecorations::NoAnswer;
  return std::ranges::find(*globals, kServerDecorationInterface) != globals->end()
             ? TServerDecorations::Offered
             : TServerDecorations::NotOffered;
}

}  // namespace

std::string WindowPlatform() {
  // The values are matched to the fields by position; as all are strings, a swapped pair would
  // still compile.
  const TPlatformEnvironment environment{
      Environment("QT_QPA_PLATFORM"), Environment("WAYLAND_SOCKET"), Environment("WAYLAND_DISPLAY"),
      Environment("XDG_SESSION_TYPE"), Environment("DISPLAY")};
  return PlatformArgument(ChooseWindowPlatform(environment, AskTheCompositor));
}

}  // namespace vorlix
