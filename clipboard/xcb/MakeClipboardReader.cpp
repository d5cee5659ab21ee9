// The reader on a Linux build: our own X11 reader when the application
// runs on Qt's X11 platform and the display answers; Qt's otherwise
// (Wayland natively, the offscreen platform).
#include <QGuiApplication>

#include "clipboard/qt/QtClipboardReader.h"
#include "clipboard/xcb/XcbClipboardReader.h"

namespace vorlix {

std::unique_ptr<TClipboardReader> MakeClipboardReader(int deadlineMs) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (auto reader = TXcbClipboardReader::Connect(nullptr, deadlineMs)) return reader;
  }
  return std::make_unique<TQtClipboardReader>();
}

}  // namespace vorlix
