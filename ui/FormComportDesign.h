// The design values of the main window: its properties and one row per
// control (position and size in pixels of the client area, text, tab order).
// The window places its controls and sets its focus chain from these rows
// (the kind of each control is in the code that makes it).
#pragma once

#include <array>
#include <string_view>

namespace vorlix::design {

inline constexpr std::string_view kCaption = "dbox2 Image flashen...";
inline constexpr int kClientWidth = 593;
inline constexpr int kClientHeight = 477;
inline constexpr int kLeft = 349;
inline constexpr int kTop = 201;
inline constexpr std::string_view kFontName = "MS Sans Serif";
// Where the design's font is missing (Linux, Wine), its metric twin stands
// in; where that is missing too (a Windows without the bitmap font), the
// font Windows made its TrueType successor.
inline constexpr std::string_view kFontStandIn = "Liberation Sans";
inline constexpr std::string_view kFontSuccessor = "Microsoft Sans Serif";
inline constexpr int kFontPixelHeight = 11;

inline constexpr int kNoTab = -1;

struct TControlDesign {
  std::string_view name;
  int left, top, width, height;  // the terminal's position is within Panel1
  std::string_view text;
  int tabOrder;  // among its siblings; kNoTab for controls outside the chain
};

inline constexpr std::array<TControlDesign, 17> kControls{{
    {"Label1", 16, 16, 42, 13, "Comport:", kNoTab},
    {"Label2", 96, 16, 46, 13, "Baudrate:", kNoTab},
    {"ComComboBox1", 16, 32, 73, 21, "COM1", 8},
    {"ComComboBox2", 96, 32, 81, 21, "9600", 11},
    {"Button5", 192, 24, 75, 25, "öffnen", 9},
    {"Button6", 272, 24, 75, 25, "schließen", 10},
    {"LabelComport", 16, 64, 127, 13, "Comportausgabe der dbox:", kNoTab},
    {"Panel1", 16, 80, 562, 298, "", 1},
    {"ComTerminal1", 1, 1, 560, 296, "", 0},
    {"Bevel1", 16, 376, 563, 9, "", kNoTab},
    {"ButtonClipboard", 16, 392, 169, 25, "Log in Zwischenablage kopieren", 2},
    {"Beenden", 504, 392, 75, 25, "Beenden", 0},
    {"Button1", 16, 432, 75, 25, "baud 115", 3},
    {"Button2", 104, 432, 75, 25, "dl", 4},
    {"Button3", 192, 432, 75, 25, "baud 9600", 5},
    {"Button4", 280, 432, 75, 25, "chorus", 6},
    {"pb", 384, 432, 198, 25, "", 7},
}};

// The row of the control named `name` (it exists: names come from the table).
constexpr const TControlDesign& Control(std::string_view name) {
  for (const auto& row : kControls) {
    if (row.name == name) return row;
  }
  return kControls[0];
}

}  // namespace vorlix::design
