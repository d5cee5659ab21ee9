/*
 * Shows short messages at a control through one note per window, which the functions here look up
 * from the control's top-level window.
 */
#include "ui/FormNotes.h"

#include <QApplication>
#include <QLocale>

#include "ui/TNote.h"

namespace vorlix {

TNote& NoteOf(QWidget* window) {
  // The empty name matches a TNote of any object name; only direct children of the window count.
  if (auto* note = window->findChild<TNote*>(QString(), Qt::FindDirectChildrenOnly)) return *note;
  return *new TNote(window);
}

void NoteRefused(QWidget* at) {
  QApplication::beep();
  NoteOf(at->window()).ShowAt(at, QString::fromUtf8(kRefusedDuringTransferText));
}

void NotePasteRefused(QWidget* at, const QString& why) {
  QApplication::beep();
  NoteOf(at->window()).ShowAt(at, why);
}

void NoteCopyRefused(QWidget* at, const QString& why) { NotePasteRefused(at, why); }

QString CopiedText(qint64 bytes) {
  // The locale is fixed, so the user's settings do not change the digit grouping.
  return QLocale(QLocale::German, QLocale::Germany).toString(bytes) +
         QStringLiteral(" Bytes kopiert");
}

void NoteCopied(QWidget* at, qint64 bytes) { NoteOf(at->window()).ShowAt(at, CopiedText(bytes)); }

}  // namespace vorlix
