// The main window as designed: its properties and one row per control.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "FormFixture.h"
#include "serial/TComComboBox.h"
#include "terminal/TComTerminal.h"
#include "ui/TProgressBar.h"

namespace vorlix {
namespace {

using test::FormTest;

// Compares the freshly built window with the values it was designed with: the controls against a
// table, and the tab order, window properties, fonts and pickers in tests of their own. The table
// test looks up each row's widget by object name and checks class, parent, place and text, with
// `TextOf` hiding which kind of widget holds the text. To add or move a control, change its row in
// `kDesign`, and the list in the tab order test if it takes the focus.
struct ControlRow {
  const char* name;
  // The full name from the meta-object, namespace included, so a plain QComboBox in place of
  // vorlix::TComComboBox fails.
  const char* className;
  const char* parent;
  QRect geometry;
  // UTF-8; null means the text is not checked, as for ComComboBox1, whose entry depends on the
  // machine's ports.
  const char* text;
};

// Left, top, width, height in the client area (the terminal: within Panel1).
const ControlRow kDesign[] = {
    {"Label1", "QLabel", "FormComport", {16, 16, 42, 13}, "Comport:"},
    {"Label2", "QLabel", "FormComport", {96, 16, 46, 13}, "Baudrate:"},
    {"ComComboBox1", "vorlix::TComComboBox", "FormComport", {16, 32, 73, 21}, nullptr},
    {"ComComboBox2", "vorlix::TComComboBox", "FormComport", {96, 32, 81, 21}, "9600"},
    {"Button5", "QPushButton", "FormComport", {192, 24, 75, 25}, "öffnen"},
    {"Button6", "QPushButton", "FormComport", {272, 24, 75, 25}, "schließen"},
    {"LabelComport", "QLabel", "FormComport", {16, 64, 127, 13}, "Comportausgabe der dbox:"},
    {"Panel1", "QFrame", "FormComport", {16, 80, 562, 298}, nullptr},
    {"ComTerminal1", "vorlix::TComTerminal", "Panel1", {1, 1, 560, 296}, nullptr},
    {"Bevel1", "vorlix::TBevel", "FormComport", {16, 376, 563, 9}, nullptr},
    {"ButtonClipboard",
     "QPushButton",
     "FormComport",
     {16, 392, 169, 25},
     "Log in Zwischenablage kopieren"},
    {"Beenden", "QPushButton", "FormComport", {504, 392, 75, 25}, "Beenden"},
    {"Button1", "QPushButton", "FormComport", {16, 432, 75, 25}, "baud 115"},
    {"Button2", "QPushButton", "FormComport", {104, 432, 75, 25}, "dl"},
    {"Button3", "QPushButton", "FormComport", {192, 432, 75, 25}, "baud 9600"},
    {"Button4", "QPushButton", "FormComport", {280, 432, 75, 25}, "chorus"},
    {"pb", "vorlix::TProgressBar", "FormComport", {384, 432, 198, 25}, nullptr},
};

// The casts also accept derived classes, so the QComboBox branch serves the pickers. Any other
// widget gives an empty string.
QString TextOf(QWidget* widget) {
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  return {};
}

TEST_F(FormTest, EveryControlStandsWhereTheDesignPutsIt) {
  for (const auto& row : kDesign) {
    // findChild searches all levels, so ComTerminal1 is found from the form although it sits in
    // Panel1; the parent check below tells the levels apart.
    auto* widget = form.findChild<QWidget*>(row.name);
    ASSERT_NE(widget, nullptr) << row.name;
    EXPECT_STREQ(widget->metaObject()->className(), row.className) << row.name;
    EXPECT_EQ(widget->parentWidget()->objectName(), row.parent) << row.name;
    // The position and height must match exactly, while the width is only a lower bound: Label1
    // may be wider than 42 if the font in use needs it, and must be at least its size hint so that
    // no text is cut off.
    if (qobject_cast<QLabel*>(widget) != nullptr) {  // labels grow to fit their text
      EXPECT_EQ(widget->pos(), row.geometry.topLeft()) << row.name;
      EXPECT_EQ(widget->height(), row.geometry.height()) << row.name;
      EXPECT_GE(widget->width(), row.geometry.width()) << row.name;
      EXPECT_GE(widget->width(), widget->sizeHint().width()) << row.name;
    } else {
      EXPECT_EQ(widget->geometry(), row.geometry) << row.name;
    }
    if (row.text != nullptr) {
      EXPECT_EQ(TextOf(widget), QString::fromUtf8(row.text)) << row.name;
    }
    EXPECT_TRUE(widget->isEnabled()) << row.name;
  }
}

TEST_F(FormTest, TabOrderFollowsTheDesign) {
  const char* const order[] = {"Beenden", "ComTerminal1", "ButtonClipboard", "Button1",
                               "Button2", "Button3",      "Button4",         "ComComboBox1",
                               "Button5", "Button6",      "ComComboBox2"};
  QStringList chain;
  // The focus chain is a ring without a beginning, so the walk starts at the control the design
  // puts first.
  QWidget* widget = form.findChild<QWidget*>("Beenden");
  for (size_t i = 0; i < std::size(order); ++i) {
    chain << widget->objectName();
    // The ring also holds widgets that Tab does not stop at or the design does not name: labels
    // and panels without focus, Qt's own "qt_" children, unnamed ones, and the window itself,
    // which has no parent. They are stepped over until the next named stop.
    do {
      widget = widget->nextInFocusChain();
    } while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty() ||
             widget->parentWidget() == nullptr || widget->objectName().startsWith("qt_"));
  }
  QStringList expected;
  for (const char* name : order) expected << name;
  EXPECT_EQ(chain, expected);
}

TEST_F(FormTest, WindowHasTheDesignedPropertiesAndCannotBeResized) {
  EXPECT_EQ(form.windowTitle(), "dbox2 Image flashen...");
  EXPECT_EQ(form.size(), QSize(593, 477));
  // Equal minimum and maximum sizes are what fix the window; Qt then clamps the resize to 800 x
  // 600 below back to 593 x 477.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(form.pos(), QPoint(349, 201));
  const auto flags = form.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  // QFont reports the family asked for, not the one drawn, so this holds even where the font is
  // not installed.
  EXPECT_EQ(form.font().family(), "MS Sans Serif");
  // pixelSize() is -1 for a font sized in points, so this also checks that the size is set in
  // pixels and does not change with the screen's resolution.
  EXPECT_EQ(form.font().pixelSize(), 11);
  EXPECT_EQ(form.backgroundRole(), QPalette::Button);
  form.resize(800, 600);
  EXPECT_EQ(form.size(), QSize(593, 477));
}

// This system has no "MS Sans Serif" (Linux): the window asks for its
// metric twin, and draws it where the system has it (Liberation Sans 1 or
// 2); where the system lacks that too, what it draws is fontconfig's choice.
TEST_F(FormTest, DesignFontMissingHereIsDrawnInItsStandIn) {
  // The rest of the test means something only where the design's font is absent, so a system that
  // has it stops here.
  ASSERT_FALSE(QFontDatabase::families().contains("MS Sans Serif", Qt::CaseInsensitive));
  EXPECT_TRUE(QFont::substitutes("MS Sans Serif").contains("Liberation Sans", Qt::CaseInsensitive));
  if (QFontDatabase::families().contains("Liberation Sans")) {
    // QFontInfo, unlike QFont, tells which font was really matched. The button is checked too, as
    // a child could have been given a font of its own.
    EXPECT_EQ(QFontInfo(form.font()).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(form.Button1->font()).family(), "Liberation Sans");
  }
}

TEST_F(FormTest, PickersStartAtThePortsValuesWithoutApplyingAnything) {
  const auto* baud = form.ComComboBox2;
  EXPECT_EQ(baud->count(), 16);
  EXPECT_EQ(baud->itemText(0), "Custom");
  EXPECT_EQ(baud->itemText(15), "256000");
  EXPECT_EQ(baud->currentText(), "9600");
  const auto* ports = form.ComComboBox1;
  const int ttyS0 = ports->findText("ttyS0");
  // One comparison covers both cases: without ttyS0 in the list findText returns -1, which is also
  // the index of a picker with nothing chosen.
  EXPECT_EQ(ports->currentIndex(), ttyS0);  // the design's COM1, or nothing when absent
  EXPECT_FALSE(form.ComPort->Connected());
  // Asks for a single byte and waits 20 ms for it; an empty result means that building the window
  // wrote nothing to the line.
  EXPECT_EQ(pty.Receive(1, std::chrono::milliseconds(20)), "");  // nothing sent at start
}

}  // namespace
}  // namespace vorlix
