// MessageBoxProbe: an observer that the end-to-end run loads into the
// program under test with LD_PRELOAD, because Qt on Linux offers no way to
// read a message box's text from outside (its Ctrl+C copy exists on Windows
// only). It changes nothing in the program: when a QMessageBox is shown, it
// appends one line to the file named by VORLIX_E2E_PROBE_OUT,
//   <icon>\t<title>\t<text>\n
// with the icon as QMessageBox::Icon's value (3: Critical) and the texts in
// UTF-8 (tabs and line breaks in them written as \t and \n). Without that
// variable it does nothing.
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr char kOutputVariable[] = "VORLIX_E2E_PROBE_OUT";

std::string Escaped(const QString& text) {
  std::string out;
  for (const char c : text.toStdString()) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

class TMessageBoxProbe : public QObject {
 public:
  TMessageBoxProbe(std::string path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (const auto* box = qobject_cast<const QMessageBox*>(watched)) Record(*box);
    }
    return false;
  }

 private:
  void Record(const QMessageBox& box) const {
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    out << static_cast<int>(box.icon()) << '\t' << Escaped(box.windowTitle()) << '\t'
        << Escaped(box.text()) << '\n';
  }

  std::string path_;
};

void InstallProbe() {
  const char* path = std::getenv(kOutputVariable);
  if (path == nullptr || *path == '\0') return;
  QCoreApplication::instance()->installEventFilter(
      new TMessageBoxProbe(path, QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
