#include "ui/DialogSettings.h"
#include "ui/win/WinRegistryKeeper.h"

namespace vorlix {

namespace {

// Where QSettings(QSettings::UserScope, "QtProject") keeps the dialog's
// group: the organisation's key, as the settings name no application.
constexpr wchar_t kFileDialogKey[] = L"Software\\QtProject\\OrganizationDefaults\\FileDialog";

}  // namespace

// The registry cannot be redirected; each dialog is kept instead.
void KeepDialogSettingsOffDisk() {}

struct TDialogSettingsKeeper::TNoted {
  win::TRegistryKeeper key{HKEY_CURRENT_USER, kFileDialogKey};
};

TDialogSettingsKeeper::TDialogSettingsKeeper() : noted_(std::make_unique<TNoted>()) {}

// A key that cannot be put back stays as the dialog left it: there is no
// one to tell in the middle of a handler, and the dialog's own settings are
// harmless to the program.
TDialogSettingsKeeper::~TDialogSettingsKeeper() { noted_->key.Restore(); }

}  // namespace vorlix
