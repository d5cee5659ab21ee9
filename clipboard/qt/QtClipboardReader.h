// TQtClipboardReader: the clipboard as Qt reads it, for the platforms
// without a reader of our own (Wayland natively, the offscreen platform).
// The read runs at the next event pass and takes as long as Qt's platform
// code takes; the whole text comes into memory, and a text over
// kMaxPasteChars characters is then answered "too long".
#pragma once

#include "clipboard/TClipboardReader.h"

namespace vorlix {

class TQtClipboardReader final : public TClipboardReader {
  Q_OBJECT

 public:
  using TClipboardReader::TClipboardReader;

  void Read(TClipboardSource source) override;
  void Cancel() override { ++generation_; }
  bool HasPrimary() const override;

 private:
  void ReadNow(TClipboardSource source, unsigned generation);

  unsigned generation_ = 0;  // a read answers only if it is still the newest
};

}  // namespace vorlix
