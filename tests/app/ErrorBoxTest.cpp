// The standard error box: its title and full-stop rule, and the guard that
// ends a failing handler and lets the program go on.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>
#include <stdexcept>

#include "app/ErrorBoxText.h"
#include "app/TApplication.h"

namespace vorlix {
namespace {

// The rows also fix the folder and case rules: both slash and backslash end a folder, the first
// letter keeps its case and the rest become lower case, so DBox2.Flash.exe gives "Dbox2". A name
// that starts with a full stop gives an empty title.
TEST(ErrorBoxText, TitleIsTheFileNameUpToItsFirstFullStop) {
  struct Row {
    const char* file;
    const char* title;
  };
  const Row rows[] = {{"VORLIX.EXE", "Vorlix"},
                      {"/usr/bin/vorlix", "vorlix"},
                      {"C:\\Tools\\DBox2.Flash.exe", "Dbox2"},
                      {"build/vorlix", "vorlix"},
                      {"Ab.cD", "Ab"},
                      {".hidden", ""}};
  for (const auto& row : rows) EXPECT_EQ(ProgramTitle(row.file), row.title) << row.file;
}

// "Above" means a higher character code than the full stop's: ")" and "!" lie below it and get
// none, while digits and letters get one. The row ending in "ä" covers text beyond ASCII, whose
// last UTF-8 byte is negative as a signed char.
TEST(ErrorBoxText, FullStopOnlyAfterTextsEndingAboveIt) {
  struct Row {
    std::string error;
    std::string text;
  };
  const Row rows[] = {
      {"Unable to open com port (win error code: 2)",
       "Unable to open com port (win error code: 2)"},
      {"Stream-Lesefehler", "Stream-Lesefehler."},
      {"Fehler 42", "Fehler 42."},
      {"Schon ein Punkt.", "Schon ein Punkt."},
      {"Ausruf!", "Ausruf!"},
      {"Datei /tmp/x kann nicht geöffnet werden. Keine Berechtigung: ä",
       "Datei /tmp/x kann nicht geöffnet werden. Keine Berechtigung: ä."},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(ErrorBoxText(row.error), row.text) << row.error;
}

class GuardTest : public ::testing::Test {
 protected:
  // The cast is unchecked; it holds because main creates a TApplication before any test runs.
  static TApplication& App() { return *static_cast<TApplication*>(QCoreApplication::instance()); }
};

TEST_F(GuardTest, AFailingHandlerStopsAtTheErrorAndTheBoxShowsIt) {
  std::vector<std::pair<QString, QString>> shown;
  // The override stands in for the modal box, which would otherwise wait for a click.
  App().ErrorBoxOverride = [&](const QString& title, const QString& text) {
    shown.emplace_back(title, text);
  };
  int stepsDone = 0;
  App().Guard([&] {
    ++stepsDone;
    throw std::runtime_error("SetCommState function failed (win error code: 22)");
    ++stepsDone;  // never reached
  });
  App().Guard([&] { ++stepsDone; });  // the program goes on
  // The application outlives this test and the lambda refers to the local `shown`, so the hook
  // must be cleared before returning.
  App().ErrorBoxOverride = nullptr;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "test_app");
  EXPECT_EQ(shown[0].second, "SetCommState function failed (win error code: 22)");
  // One step ran before the throw and one in the second Guard call.
  EXPECT_EQ(stepsDone, 2);
}

TEST_F(GuardTest, TheRealBoxIsModalCriticalWithOneOkButton) {
  QMessageBox* seen = nullptr;
  QString title, text;
  QMessageBox::Icon icon{};
  QMessageBox::StandardButtons buttons{};
  bool modal = false;
  // Queued before Guard because the box blocks there: the timer fires inside the box's own event
  // loop, reads its properties while it is open, and accept() then lets Guard return.
  QTimer::singleShot(0, [&] {
    seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (seen == nullptr) return;
    title = seen->windowTitle();
    text = seen->text();
    icon = seen->icon();
    buttons = seen->standardButtons();
    modal = seen->isModal();
    seen->accept();
  });
  App().Guard([] { throw std::runtime_error("Registry error (win error code: 13)"); });
  // The pointer is only compared with null here, since the box may be gone once Guard has
  // returned.
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(title, "test_app");
  EXPECT_EQ(text, "Registry error (win error code: 13)");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QMessageBox::Ok);
  EXPECT_TRUE(modal);
}

TEST_F(GuardTest, TheBoxShowsTheErrorsDetailBelowItsText) {
  QString text, detail;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    text = box->text();
    detail = box->informativeText();
    box->accept();
  });
  // The hook's result is expected as UTF-8: the two escaped bytes are one "ü", which would show as
  // two characters if read as Latin-1.
  App().ErrorDetail = [](const std::exception& error) {
    return std::string("/dev/ttyUSB0: ") + error.what() + " \xC3\xBC";
  };
  App().Guard([] { throw std::runtime_error("Permission denied"); });
  App().ErrorDetail = nullptr;
  EXPECT_EQ(text, "Permission denied.");  // the error's own text stays as it was
  EXPECT_EQ(detail, QString::fromUtf8("/dev/ttyUSB0: Permission denied \xC3\xBC"));
}

// Qt's own texts (file dialog, buttons) follow the user's language.
TEST_F(GuardTest, QtsTextsComeInTheLocalesLanguage) {
  // The order matters: the failed load must leave the English source texts in place, which can be
  // checked only before German is loaded into the shared application.
  EXPECT_FALSE(App().LoadQtTranslations(QLocale(QLocale::Esperanto)));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), "Open");
  ASSERT_TRUE(App().LoadQtTranslations(QLocale(QLocale::German, QLocale::Germany)));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QString::fromUtf8("Öffnen"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

}  // namespace
}  // namespace vorlix

int main(int argc, char** argv) {
  // Must come before the application is constructed, since Qt picks its platform plugin there;
  // offscreen lets the boxes open without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  vorlix::TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
