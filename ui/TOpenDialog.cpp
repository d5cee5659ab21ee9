#include "ui/TOpenDialog.h"

#include <QFileDialog>

namespace vorlix {

bool TOpenDialog::Execute() {
  const std::optional<QString> chosen =
      Answer ? Answer() : std::optional<QString>(QFileDialog::getOpenFileName(owner_));
  if (!chosen || chosen->isEmpty()) return false;
  fileName_ = *chosen;
  return true;
}

}  // namespace vorlix
