// The writer outside Windows: Qt's clipboard, which hands the text to the
// display server; that cannot refuse it.
#include <QClipboard>
#include <QGuiApplication>

#include "clipboard/TClipboardWriter.h"

namespace vorlix {

namespace {

class TQtClipboardWriter final : public TClipboardWriter {
 public:
  void Write(TClipboardSource target, const QString& text, QWidget&) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (target == TClipboardSource::kClipboard) {
      clipboard->setText(text);
    } else if (clipboard->supportsSelection()) {
      clipboard->setText(text, QClipboard::Selection);
    }
  }
};

}  // namespace

std::unique_ptr<TClipboardWriter> MakeClipboardWriter() {
  return std::make_unique<TQtClipboardWriter>();
}

}  // namespace vorlix
