/*
 * Defers each read to the event loop, tagged with a generation number. A newer read or a cancel
 * changes the number, so the older queued call returns unanswered.
 */
#include "clipboard/qt/QtClipboardReader.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vorlix {

void TQtClipboardReader::Read(TClipboardSource source) {
  const unsigned generation = ++generation_;
  // Queued even on the same thread, so no answer is emitted inside Read.
  QMetaObject::invokeMethod(
      this, [this, source, generation] { ReadNow(source, generation); }, Qt::QueuedConnection);
}

bool TQtClipboardReader::HasPrimary() const {
  return QGuiApplication::clipboard()->supportsSelection();
}

void TQtClipboardReader::ReadNow(TClipboardSource source, unsigned generation) {
  if (generation != generation_) return;  // given up or replaced meanwhile
  const QClipboard::Mode mode =
      source == TClipboardSource::kPrimary ? QClipboard::Selection : QClipboard::Clipboard;
  QString text = QGuiApplication::clipboard()->text(mode);
  TClipboardAnswer answer;
  // size() counts UTF-16 units: 65536 pass, 65537 do not. Empty text keeps the default kEmpty.
  if (text.size() > static_cast<qsizetype>(kMaxPasteChars)) {
    answer.outcome = TClipboardOutcome::kTooLong;
  } else if (!text.isEmpty()) {
    answer = {TClipboardOutcome::kText, std::move(text)};
  }
  emit Answered(answer);
}

}  // namespace vorlix
