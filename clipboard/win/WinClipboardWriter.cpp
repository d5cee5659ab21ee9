// The writer on Windows (WinClipboard.h does the system calls): the
// writing widget's window owns the contents, and a clipboard that stays
// locked raises the design's error. There is no primary selection.
#include <windows.h>

#include <QWidget>

#include "clipboard/EClipboardException.h"
#include "clipboard/TClipboardWriter.h"
#include "clipboard/win/WinClipboard.h"

namespace vorlix {

namespace {

class TWinClipboardWriter final : public TClipboardWriter {
 public:
  void Write(TClipboardSource target, const QString& text, QWidget& owner) override {
    if (target != TClipboardSource::kClipboard) return;
    const win::TClipboardTexts texts = win::ClipboardTextsOf(text.toStdU16String());
    if (!win::SetClipboardTexts(reinterpret_cast<HWND>(owner.window()->winId()), texts)) {
      throw EClipboardException();
    }
  }
};

}  // namespace

std::unique_ptr<TClipboardWriter> MakeClipboardWriter() {
  return std::make_unique<TWinClipboardWriter>();
}

}  // namespace vorlix
