// How the desktop knows the program: the application object names the
// installed desktop entry, and the built-in icon has one drawing per size,
// each the installed PNG of that size.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QSettings>

#include "app/DesktopIdentity.h"
#include "app/ErrorBoxText.h"
#include "app/TApplication.h"

namespace vorlix {
namespace {

const QString kPackaging = QStringLiteral(VORLIX_PACKAGING_DIR);

TApplication& App() { return *static_cast<TApplication*>(QCoreApplication::instance()); }

TEST(DesktopIdentity, TheApplicationNamesTheInstalledDesktopEntry) {
  EXPECT_EQ(App().desktopFileName().toStdString(), kDesktopFileName);
  const QString entry = kPackaging + '/' + App().desktopFileName() + ".desktop";
  ASSERT_TRUE(QFile::exists(entry)) << entry.toStdString();
  QSettings desktop(entry, QSettings::IniFormat);
  desktop.beginGroup("Desktop Entry");
  EXPECT_EQ(desktop.value("Icon").toString().toStdString(), "vorlix");
  EXPECT_EQ(desktop.value("Exec").toString().toStdString(), "vorlix");
  // X11 task bars match the window's class, which Qt takes from the
  // application's name: the title of the installed program file.
  EXPECT_EQ(desktop.value("StartupWMClass").toString().toStdString(),
            ProgramTitle("/usr/bin/vorlix"));
}

TEST(DesktopIdentity, TheIconHasEveryInstalledSizeAsItsOwnDrawing) {
  const QIcon icon = App().windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes().size(), std::size(kIconSizes));
  for (const int size : kIconSizes) {
    SCOPED_TRACE(size);
    const QImage shown =
        icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    // Loaded as a pixmap too, so both went through the same conversion.
    const QImage installed = QPixmap(kPackaging + QStringLiteral("/icons/vorlix-%1.png").arg(size))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(installed.size(), QSize(size, size));
    ASSERT_EQ(shown.size(), installed.size());
    int differing = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) differing += shown.pixel(x, y) != installed.pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

TEST(DesktopIdentity, TheSmallestDrawingIsNotBlank) {
  const QImage image = ProgramIcon().pixmap(QSize(16, 16)).toImage();
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  EXPECT_GE(colours.size(), 4);  // background, box, display, arrow at least
}

}  // namespace
}  // namespace vorlix
