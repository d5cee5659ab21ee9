#include <QSettings>

#include "ui/DialogSettings.h"

namespace vorlix {

// Every user-scope settings file of the process goes to the read-only
// place; the program has none of its own.
void KeepDialogSettingsOffDisk() {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromLatin1(kNoSettingsPath));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromLatin1(kNoSettingsPath));
}

// Nothing reaches a file, so there is nothing to put back.
struct TDialogSettingsKeeper::TNoted {};

TDialogSettingsKeeper::TDialogSettingsKeeper() = default;
TDialogSettingsKeeper::~TDialogSettingsKeeper() = default;

}  // namespace vorlix
