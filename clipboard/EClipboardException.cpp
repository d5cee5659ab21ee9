/*
 * Supplies the exception's one fixed message as UTF-8 bytes.
 */
#include "clipboard/EClipboardException.h"

namespace vorlix {

// The literal is split so that \xB6 does not swallow "ff" as hex digits.
EClipboardException::EClipboardException()
    : std::runtime_error(
          "Zwischenablage kann nicht ge\xC3\xB6"
          "ffnet werden") {}

}  // namespace vorlix
