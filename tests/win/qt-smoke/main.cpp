// The Windows dependencies' smoke test: a Qt Widgets window and libvterm,
// both linked statically into one .exe. It shows a button, writes a line
// into a libvterm screen and reads it back, prints one line per check and
// quits by itself. Exit code 0 only when every check held.
#include <vterm.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <string>

namespace {

constexpr int kShowMs = 2000;  // long enough for a look at the window
constexpr char kVtermInput[] = "\x1b[1mVORLIX\x1b[0m smoke";
constexpr char kVtermExpected[] = "VORLIX smoke";

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("qt-smoke: %s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

// Feeds an escape sequence to a 24x80 libvterm screen and returns the
// text of its first row up to the cursor.
std::string VtermFirstRow() {
  VTerm* vt = vterm_new(24, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, kVtermInput, sizeof kVtermInput - 1);
  char text[81] = {};
  const VTermRect row{0, 1, 0, 80};
  const size_t length = vterm_screen_get_text(screen, text, sizeof text - 1, row);
  vterm_free(vt);
  std::string result(text, length);
  return result.substr(0, result.find_last_not_of(' ') + 1);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  Check(QGuiApplication::platformName() == QLatin1String("windows"),
        "platform plugin: " + QGuiApplication::platformName().toStdString());

  const std::string row = VtermFirstRow();
  Check(row == kVtermExpected, "libvterm screen row: '" + row + "'");

  QPushButton button(QStringLiteral("VORLIX Qt smoke"));
  button.setWindowTitle(QStringLiteral("VORLIX Qt smoke"));
  button.resize(240, 80);
  button.show();

  QTimer::singleShot(kShowMs, &app, [&] {
    Check(button.isVisible(), "button visible");
    Check(button.windowHandle() != nullptr && button.windowHandle()->isExposed(), "window exposed");
    app.exit(failures == 0 ? 0 : 1);
  });
  const int code = app.exec();
  std::printf("qt-smoke: exit %d\n", code);
  return code;
}
