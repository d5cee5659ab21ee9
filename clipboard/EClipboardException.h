// The clipboard stayed locked by another program: "Zwischenablage kann
// nicht geöffnet werden". Raised by a write (TClipboardWriter.h) that
// could not open the clipboard; the clipboard keeps what it held.
#pragma once

#include <stdexcept>

namespace vorlix {

class EClipboardException : public std::runtime_error {
 public:
  EClipboardException();
};

}  // namespace vorlix
