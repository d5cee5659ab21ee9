// The rule that picks Qt's platform on Linux (app/WindowPlatformRule): one
// row per situation, from the environment and the compositor's answer to
// the choice, the -platform option it gives Qt, and whether the compositor
// was asked at all.
#include <gtest/gtest.h>

#include "app/WindowPlatformRule.h"

namespace vorlix {
namespace {

using enum TServerDecorations;
using TChoice = TWindowPlatformChoice;

struct TRuleRow {
  const char* name;
  TPlatformEnvironment environment;  // QT_QPA_PLATFORM, WAYLAND_SOCKET, WAYLAND_DISPLAY,
                                     // XDG_SESSION_TYPE, DISPLAY
  TServerDecorations answer;
  TChoice choice;
  const char* argument;
  bool probed;
};

const TRuleRow kRows[] = {
    // The user's choice stands, whatever the session.
    {"UserChoseXcb",
     {"xcb", "", "wayland-0", "wayland", ":0"},
     NotOffered,
     TChoice::QtsOwn,
     "",
     false},
    {"UserChoseWayland",
     {"wayland", "", "wayland-0", "wayland", ":0"},
     NotOffered,
     TChoice::QtsOwn,
     "",
     false},
    {"UserChoseOffscreen", {"offscreen", "", "", "", ""}, NoAnswer, TChoice::QtsOwn, "", false},
    // A connection handed over is for Qt alone.
    {"HandedOverSocket", {"", "5", "", "wayland", ":0"}, NotOffered, TChoice::QtsOwn, "", false},
    // No Wayland session: X11 or whatever Qt finds.
    {"X11Session", {"", "", "", "x11", ":0"}, NotOffered, TChoice::QtsOwn, "", false},
    {"NoSessionType", {"", "", "", "", ":1"}, NotOffered, TChoice::QtsOwn, "", false},
    {"NothingAtAll", {"", "", "", "", ""}, NotOffered, TChoice::QtsOwn, "", false},
    {"TtySession", {"", "", "", "tty", ""}, NotOffered, TChoice::QtsOwn, "", false},
    // A compositor that draws the frame: native Wayland.
    {"KWinWithXWayland",
     {"", "", "wayland-0", "wayland", ":1"},
     Offered,
     TChoice::Wayland,
     "wayland;xcb",
     true},
    {"SwayWithoutX", {"", "", "wayland-1", "", ""}, Offered, TChoice::Wayland, "wayland;xcb", true},
    {"SessionTypeAlone",
     {"", "", "", "wayland", ":0"},
     Offered,
     TChoice::Wayland,
     "wayland;xcb",
     true},
    // One that leaves the frame to Qt, with an X server: X11.
    {"MutterWithXWayland",
     {"", "", "wayland-0", "wayland", ":0"},
     NotOffered,
     TChoice::Xcb,
     "xcb;wayland",
     true},
    {"WestonWithXWayland",
     {"", "", "wayland-1", "", ":1"},
     NotOffered,
     TChoice::Xcb,
     "xcb;wayland",
     true},
    {"SilentCompositorWithX",
     {"", "", "wayland-0", "wayland", ":0"},
     NoAnswer,
     TChoice::Xcb,
     "xcb;wayland",
     true},
    // ... without one: Wayland with Qt's own title bar.
    {"MutterWithoutX",
     {"", "", "wayland-0", "wayland", ""},
     NotOffered,
     TChoice::Wayland,
     "wayland;xcb",
     true},
    {"SilentCompositorWithoutX",
     {"", "", "wayland-0", "", ""},
     NoAnswer,
     TChoice::Wayland,
     "wayland;xcb",
     true},
};

class WindowPlatformRule : public testing::TestWithParam<TRuleRow> {};

TEST_P(WindowPlatformRule, ChoosesThePlatform) {
  const TRuleRow& row = GetParam();
  bool probed = false;
  const TChoice choice = ChooseWindowPlatform(row.environment, [&] {
    probed = true;
    return row.answer;
  });
  EXPECT_EQ(choice, row.choice);
  EXPECT_EQ(PlatformArgument(choice), row.argument);
  EXPECT_EQ(probed, row.probed) << "the compositor is asked only when its answer decides";
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowPlatformRule, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlix
