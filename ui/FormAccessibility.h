// What the main window tells assistive technology about its controls,
// beside what Qt reads from them (a button's text, a picker's choice): the
// label each control is tied to (QLabel::setBuddy; the design's labels
// have no mnemonic, so the tie changes nothing that is seen), an
// accessible name for the controls that show no text of their own, and a
// description where the control's purpose is not plain from its text. The
// texts live here, one row per control.
#pragma once

#include <array>
#include <string_view>

class QWidget;

namespace vorlix {

struct TAccessibleDesign {
  std::string_view control;  // the control's name in the window's design
  std::string_view label;    // the label tied to it, or ""
  std::string_view name;     // its accessible name, or "" (then Qt's)
  std::string_view description;
};

inline constexpr std::array<TAccessibleDesign, 10> kAccessibleControls{{
    {"ComComboBox1", "Label1", "Comport", "Die serielle Schnittstelle, an der die dbox hängt"},
    {"ComComboBox2", "Label2", "Baudrate", "Die Übertragungsrate der Schnittstelle"},
    {"ComTerminal1", "LabelComport", "Comportausgabe der dbox",
     "Was die dbox schreibt; getippte Zeichen gehen an die dbox. Strg+Tab wechselt zum "
     "nächsten Element, Strg+Umschalt+Tab zum vorigen"},
    {"pb", "", "Übertragung", ""},
    {"Button1", "", "", "Schaltet die dbox und den PC auf 115200 Baud"},
    {"Button2", "", "", "Sendet eine Image-Datei, die Sie wählen, an die dbox"},
    {"Button3", "", "", "Schaltet die dbox und den PC auf 9600 Baud"},
    {"Button4", "", "", "Sendet der dbox den Befehl chorus 800000"},
    {"ButtonClipboard", "", "",
     "Kopiert alles, was die dbox geschickt hat, als Bericht in die Zwischenablage"},
    {"Button5", "", "", "Öffnet die gewählte Schnittstelle"},
}};

// Ties the labels and sets the names and descriptions of the controls of
// `window` (found by their object names) as the rows say.
void SetUpAccessibility(QWidget* window);

// Makes Qt read the main window as a window (QAccessible::Window: a frame
// to AT-SPI, whose activation screen readers announce with its title)
// rather than as a plain widget (a nameless filler). Qt makes a window's
// interface when its title is first set, so this comes before.
void InstallWindowAccessibility();

}  // namespace vorlix
