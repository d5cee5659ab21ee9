/*
 * Builds one icon from the PNG resources, adding a drawing for each listed size.
 */
#include "app/DesktopIdentity.h"

#include <QString>

namespace vorlix {

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : kIconSizes) {
    icon.addFile(QStringLiteral(":/vorlix/icons/vorlix-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace vorlix
