// The window to assistive technology, through Qt's accessibility API: the
// labels tied to their controls, names and descriptions, what the progress
// bar says at each phase of a transfer and when it ends, and the notes
// announced.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "FormFixture.h"
#include "serial/TComComboBox.h"
#include "terminal/TComTerminal.h"
#include "tests/support/AccessibleEventLog.h"
#include "ui/FormNotes.h"
#include "ui/TNote.h"
#include "ui/TProgressBar.h"

namespace vorlix {
namespace {

using test::FormTest;
using test::TAccessibleEventLog;

// Qt creates the interface on first request, caches it and keeps ownership, so callers must not
// delete it. The result is null for an object that Qt has no interface for.
QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// The objects a relation of `object` points to.
std::vector<QObject*> Related(QObject* object, QAccessible::Relation relation) {
  std::vector<QObject*> related;
  // Qt filters by the relation passed in, so the kind returned with each pair needs no second
  // look.
  for (const auto& [other, kind] : Accessible(object)->relations(relation))
    related.push_back(other->object());
  return related;
}

// The two object names are looked up in the form with findChild, so a row must match the
// objectName, not a member's name.
struct LabelRow {
  const char* label;
  const char* control;
  QAccessible::Role role;
  const char* name;  // the control's accessible name
};

TEST_F(FormTest, LabelsAreTiedToTheirControlsWhichAreNamed) {
  const LabelRow rows[] = {
      {"Label1", "ComComboBox1", QAccessible::ComboBox, "Comport"},
      {"Label2", "ComComboBox2", QAccessible::ComboBox, "Baudrate"},
      {"LabelComport", "ComTerminal1", QAccessible::Terminal, "Comportausgabe der dbox"},
  };
  for (const LabelRow& row : rows) {
    auto* label = form.findChild<QLabel*>(row.label);
    auto* control = form.findChild<QWidget*>(row.control);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(label->buddy(), control) << row.label;
    // The relation says what the other object is to the one asked: the control finds its Label,
    // the label finds what is Labelled by it. Comparing whole vectors also fails when a second
    // label is tied to the same control.
    EXPECT_EQ(Related(control, QAccessible::Label), std::vector<QObject*>{label}) << row.control;
    EXPECT_EQ(Related(label, QAccessible::Labelled), std::vector<QObject*>{control}) << row.label;
    EXPECT_EQ(Accessible(control)->role(), row.role) << row.control;
    // This reads the widget's own property, which is empty unless set. The interface's Name text
    // would fall back to other sources, such as the tied label, and hide a name that was never
    // set.
    EXPECT_EQ(control->accessibleName(), row.name) << row.control;
    // Qt falls back to the tool tip when no accessible description is set, so either one satisfies
    // this.
    EXPECT_FALSE(Accessible(control)->text(QAccessible::Description).isEmpty()) << row.control;
  }
  EXPECT_EQ(Accessible(&form)->role(), QAccessible::Window);
  EXPECT_EQ(Accessible(&form)->text(QAccessible::Name), "dbox2 Image flashen...");
  EXPECT_EQ(Accessible(form.pb)->role(), QAccessible::ProgressBar);
  EXPECT_EQ(Accessible(form.pb)->text(QAccessible::Name), "Übertragung");
  EXPECT_EQ(Accessible(form.Button2)->text(QAccessible::Name), "dl");
  EXPECT_FALSE(Accessible(form.Button2)->text(QAccessible::Description).isEmpty());
}

// The design's label texts have no '&': tied to a control, a label looks
// as it did (a mnemonic would underline a letter).
TEST_F(FormTest, TyingALabelChangesNothingSeen) {
  for (QLabel* label : {form.Label1, form.Label2, form.findChild<QLabel*>("LabelComport")}) {
    ASSERT_NE(label->buddy(), nullptr);
    QImage tied(label->size(), QImage::Format_RGB32);
    label->render(&tied);
    QWidget* buddy = label->buddy();
    // The same label is rendered twice with only the buddy changed, so font, palette and size
    // cannot account for a difference.
    label->setBuddy(nullptr);
    QImage untied(label->size(), QImage::Format_RGB32);
    label->render(&untied);
    // Tied again before the comparison, so the label is left as it was found even if the images
    // differ.
    label->setBuddy(buddy);
    EXPECT_EQ(tied, untied) << label->objectName().toStdString();
    EXPECT_FALSE(label->text().contains('&'));
  }
}

QString Described(TProgressBar& bar) { return Accessible(&bar)->text(QAccessible::Description); }

TEST(ProgressBarAccessibility, SaysWhatTheBarSaysAtEachPhase) {
  TProgressBar bar;
  EXPECT_EQ(Described(bar), "");
  bar.ShowCopying(25, 100);
  EXPECT_EQ(Described(bar), "Datei lesen: 25 %");
  bar.BeginTransfer(10'000);
  bar.ShowSent(2'500, 1.0);
  EXPECT_TRUE(Described(bar).startsWith("2.500 von 10.000 Bytes gesendet\nRate: "))
      << Described(bar).toStdString();
  // The description carries formatted text, the value interface the plain numbers: bytes sent as
  // the value, the total as the maximum.
  QAccessibleValueInterface* value = Accessible(&bar)->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), 2'500);
  EXPECT_EQ(value->maximumValue().toInt(), 10'000);
  bar.ShowSent(10'000, 4.0);
  bar.EndTransfer();
  // The prefix stops at the tens digit of the seconds, so any duration under ten seconds passes.
  EXPECT_TRUE(Described(bar).startsWith("fertig: 10.000 Bytes in 0:00:0"))
      << Described(bar).toStdString();
  bar.ClearTexts();
  bar.BeginTransfer(10'000);
  bar.ShowSent(3'523, 1.0);
  // The same call as above gives a different ending because of the bytes reported: 10,000 of
  // 10,000 is finished, 3,523 of 10,000 is stopped.
  bar.EndTransfer();
  EXPECT_TRUE(Described(bar).startsWith("gestoppt nach 3.523 von 10.000 Bytes ("))
      << Described(bar).toStdString();
  EXPECT_EQ(bar.Caption(), "gestoppt nach 3.523 Bytes");
}

// The end is announced; while the transfer runs, the changing texts are
// there to be read, not announced.
TEST(ProgressBarAccessibility, TheEndIsAnnouncedAndNothingWhileItRuns) {
  TProgressBar bar;
  TAccessibleEventLog log;
  bar.BeginTransfer(1'000);
  // Ten reports, the last one at the full 1,000 bytes: even reaching the total announces nothing
  // until EndTransfer.
  for (int sent = 100; sent <= 1'000; sent += 100) bar.ShowSent(sent, sent / 100.0);
  EXPECT_TRUE(log.Of(&bar, {QAccessible::DescriptionChanged, QAccessible::NameChanged}).empty());
  EXPECT_TRUE(log.Of(&bar.Announcer(), {QAccessible::ObjectShow}).empty());
  bar.EndTransfer();
  const QString end = bar.toolTip();
  ASSERT_TRUE(end.startsWith("fertig: 1.000 Bytes in ")) << end.toStdString();
  EXPECT_EQ(log.Of(&bar.Announcer(), {QAccessible::ObjectShow}).size(), 1u);
  const auto said = log.Of(&bar.Announcer(), {QAccessible::ValueChanged});
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].value.toString(), end);
  // Announcer() hands out a const reference while Qt's lookup takes a non-const object. The cast
  // serves the lookup only.
  QAccessibleInterface* announcer = Accessible(const_cast<TAnnouncer*>(&bar.Announcer()));
  ASSERT_NE(announcer, nullptr);
  EXPECT_EQ(announcer->role(), QAccessible::Notification);
  EXPECT_EQ(announcer->text(QAccessible::Name), end);
  EXPECT_EQ(announcer->parent()->object(), &bar);
}

// Counts the bar's paints.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False passes the event on to the bar; true would swallow the paint, and the bar would never
    // be drawn.
    return false;
  }
};

// Qt tells every new value of a shown bar; the bar moves only when it is
// repainted, so a screen reader hears no more changes than the eye sees.
TEST(ProgressBarAccessibility, ValueChangesNoMoreOftenThanTheBarRepaints) {
  TProgressBar bar;
  // Over 198 pixels, one pixel stands for about 5,050 of the million bytes, or some five reports
  // of 997.
  bar.resize(198, 25);
  bar.show();
  PaintCounter counter;
  bar.installEventFilter(&counter);
  TAccessibleEventLog log;
  constexpr int kTotal = 1'000'000;
  bar.BeginTransfer(kTotal);
  // Lets the first paints and the events from starting the transfer arrive before both counts are
  // cleared, so that both cover the same span.
  QApplication::processEvents();
  counter.paints = 0;
  log.Clear();
  for (int sent = 997; sent <= kTotal; sent += 997) {
    bar.ShowSent(sent, 1.0);
    // Delivers a pending repaint after each report. Without this, Qt would merge the update
    // requests into a few paints and the comparison would mean little.
    QApplication::processEvents();
  }
  // The loop makes 1,003 reports and ends at 999,991, so the total itself needs a report of its
  // own.
  bar.ShowSent(kTotal, 1.0);
  QApplication::processEvents();
  const auto values = log.Of(&bar, {QAccessible::ValueChanged});
  ASSERT_FALSE(values.empty());
  EXPECT_LE(static_cast<int>(values.size()), counter.paints);
  EXPECT_LT(values.size(), 1'000u / 4) << "a thousand reports, far fewer steps seen";
  // Holding back small steps must not lose the last one: the final value heard is the full total.
  EXPECT_EQ(values.back().value.toInt(), bar.maximum());
}

struct NoteRow {
  const char* what;
  std::function<void(QWidget*)> show;
  QString text;
};

TEST(NoteAccessibility, EveryNoteIsAnnouncedWithItsText) {
  QWidget window;
  // The window owns the button and deletes it.
  auto* button = new QPushButton("chorus", &window);
  window.show();
  const NoteRow rows[] = {
      {"refused", [](QWidget* at) { NoteRefused(at); }, "Während der Übertragung nicht möglich"},
      {"copied", [](QWidget* at) { NoteCopied(at, 12'345); }, "12.345 Bytes kopiert"},
      {"paste refused", [](QWidget* at) { NotePasteRefused(at, TComTerminal::kPasteNoAnswerText); },
       "Die Zwischenablage antwortet nicht: nichts eingefügt"},
  };
  TAccessibleEventLog log;
  for (const NoteRow& row : rows) {
    // Keeps the counts below to this row; events of an earlier note from the same announcer would
    // otherwise add to them.
    log.Clear();
    row.show(button);
    // The note is requested at the button but looked up through its window, so both must lead to
    // the same note.
    const TAnnouncer& announcer = NoteOf(&window).Announcer();
    EXPECT_EQ(log.Of(&announcer, {QAccessible::ObjectShow}).size(), 1u) << row.what;
    const auto said = log.Of(&announcer, {QAccessible::ValueChanged});
    // Stops the test here if nothing was said, since the next line reads the first entry.
    ASSERT_EQ(said.size(), 1u) << row.what;
    EXPECT_EQ(said[0].value.toString(), row.text) << row.what;
    QAccessibleInterface* notification = Accessible(const_cast<TAnnouncer*>(&announcer));
    EXPECT_EQ(notification->role(), QAccessible::Notification);
    EXPECT_EQ(notification->text(QAccessible::Name), row.text) << row.what;
  }
}

}  // namespace
}  // namespace vorlix
