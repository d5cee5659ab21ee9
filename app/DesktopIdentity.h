// How the desktop knows the program: the name of its desktop entry and its
// icon. With both set on the application object, the task bar groups the
// window with the menu entry and the title bar shows the icon.
#pragma once

#include <QIcon>

namespace vorlix {

// The desktop entry's name without ".desktop" (the installed file is
// share/applications/example.vorlix.vorlix.desktop): the program's id in
// reverse-domain form under the maker's web address, www.vorlix.example.
inline constexpr char kDesktopFileName[] = "example.vorlix.vorlix";

// The side lengths, in pixels, of the icon's drawings: the same PNG files
// that are installed into the hicolor icon theme, built into the program.
inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// The program's icon: a set-top box with a download arrow, one drawing per
// size in kIconSizes.
QIcon ProgramIcon();

}  // namespace vorlix
