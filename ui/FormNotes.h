// What the main window tells at a control with its note (TNote): why a
// click, a paste or a copy did nothing, and that a copy worked. The texts
// live here, or come with the refusal.
#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace vorlix {

class TNote;

inline constexpr char kRefusedDuringTransferText[] = "Während der Übertragung nicht möglich";

// The note of `window`, made on first use (a child of the window).
TNote& NoteOf(QWidget* window);

// `at` was refused because an image is being sent: a beep, and the note
// at `at` says why.
void NoteRefused(QWidget* at);

// A paste into `at` was refused for the reason `why` (the view's text: too
// long, or the clipboard gave no answer): a beep, and the note at `at`.
void NotePasteRefused(QWidget* at, const QString& why);

// A copy from `at` did not reach the clipboard for the reason `why` (the
// clipboard's error text): a beep, and the note at `at`.
void NoteCopyRefused(QWidget* at, const QString& why);

// "12.345 Bytes kopiert": `bytes` in German digit groups.
QString CopiedText(qint64 bytes);
// The note at `at` confirms that `bytes` bytes went to the clipboard.
void NoteCopied(QWidget* at, qint64 bytes);

}  // namespace vorlix
