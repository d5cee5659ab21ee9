// The reader where the build has no platform reader of its own: Qt's.
#include "clipboard/qt/QtClipboardReader.h"

namespace vorlix {

std::unique_ptr<TClipboardReader> MakeClipboardReader(int) {
  return std::make_unique<TQtClipboardReader>();
}

}  // namespace vorlix
