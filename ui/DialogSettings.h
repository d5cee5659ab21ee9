// Qt's file dialog keeps its history, last folder and view in the user's
// Qt settings ("QtProject", group "FileDialog"): it reads them when a
// dialog is made and writes them when it goes. The program writes nothing
// of its own, so those settings stay as they were. The platform file is
// chosen in CMake:
// - on Linux the user-scope settings files of this process are pointed at
//   a read-only place (KeepDialogSettingsOffDisk), where nothing is read
//   from and the dialog's write fails quietly;
// - on Windows Qt keeps them in the registry, in the key
//   HKEY_CURRENT_USER, Software\QtProject\OrganizationDefaults\FileDialog
//   (shared with the user's other Qt programs), where no path can be
//   redirected: TDialogSettingsKeeper notes that key before a dialog and
//   puts it back as it was after it, deleting what did not exist
//   (Software\QtProject itself when it did not exist before).
#pragma once

#include <memory>

namespace vorlix {

// A place in Qt's resource system: read-only, holds nothing.
inline constexpr char kNoSettingsPath[] = ":/vorlix/no-settings";

// Prepares the process before its first file dialog (Linux: the settings
// path; Windows: nothing). May be called again.
void KeepDialogSettingsOffDisk();

// Made before a file dialog and destroyed after the dialog is: the user's
// Qt settings are then as they were when it was made.
class TDialogSettingsKeeper {
 public:
  TDialogSettingsKeeper();
  ~TDialogSettingsKeeper();
  TDialogSettingsKeeper(const TDialogSettingsKeeper&) = delete;
  TDialogSettingsKeeper& operator=(const TDialogSettingsKeeper&) = delete;

 private:
  struct TNoted;
  std::unique_ptr<TNoted> noted_;
};

}  // namespace vorlix
