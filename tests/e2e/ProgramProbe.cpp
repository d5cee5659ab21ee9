// ProgramProbe: an observer the end-to-end runs load into the program with
// LD_PRELOAD, as Qt on Linux offers no way to read a message box's texts or
// a tooltip from outside (a message box's Ctrl+C copy exists on Windows
// only). It changes nothing in the program.
//  - When a QMessageBox is shown, it appends to the file named by
//    VORLIX_E2E_BOXES one line <icon>\t<title>\t<text>\t<informative text>,
//    the icon as QMessageBox::Icon's value (3: Critical).
//  - When a progress bar's tooltip changes, it appends to the file named by
//    VORLIX_E2E_BAR one line <ms since the probe started>\t<bar text>\t<tooltip>,
//    the bar text being what the bar shows on it (its format).
//  - When the window's note (a label named "TNote") is shown, it appends to
//    the file named by VORLIX_E2E_NOTES one line
//    <text>\t<left>\t<top>\t<width>\t<height>, its place on the screen.
//  - From the moment the main window ("FormComport") gets its close event
//    until the process exits, it measures the program's own shutdown: at
//    exit it writes to the file named by VORLIX_E2E_SHUTDOWN one line
//    <ms from the close event to exit>\t<ms of it the main thread waited
//    for a processor> (from the kernel's scheduler statistics), so a run
//    can tell time the program spent waiting for itself from time a busy
//    machine kept it waiting.
// Texts are UTF-8 with tabs and line breaks written as \t and \n. A file
// whose variable is unset is not written.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// How long the calling thread has waited on a run queue so far (the second
// figure of its schedstat), in nanoseconds; 0 where the kernel keeps none.
long long RunQueueWaitNs() {
  std::ifstream in("/proc/thread-self/schedstat");
  long long onCpu = 0;
  long long waited = 0;
  in >> onCpu >> waited;
  return waited;
}

// The shutdown's measure: begun at the main window's close event, written
// when the process exits (this object is destroyed after main returns).
class TShutdownRecord {
 public:
  ~TShutdownRecord() {
    if (file_.empty() || !begun_) return;
    const auto took = std::chrono::steady_clock::now() - closedAt_;
    std::ofstream out(file_, std::ios::app);
    out << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << '\t'
        << (RunQueueWaitNs() - waitedAtClose_) / 1'000'000 << '\n';
  }
  void Begin(std::string file) {
    if (begun_) return;
    file_ = std::move(file);
    begun_ = true;
    closedAt_ = std::chrono::steady_clock::now();
    waitedAtClose_ = RunQueueWaitNs();
  }

 private:
  std::string file_;
  bool begun_ = false;
  std::chrono::steady_clock::time_point closedAt_;
  long long waitedAtClose_ = 0;
};

TShutdownRecord shutdownRecord;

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

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

class TProgramProbe : public QObject {
 public:
  explicit TProgramProbe(QObject* parent)
      : QObject(parent),
        boxes_(Variable("VORLIX_E2E_BOXES")),
        bar_(Variable("VORLIX_E2E_BAR")),
        notes_(Variable("VORLIX_E2E_NOTES")),
        shutdown_(Variable("VORLIX_E2E_SHUTDOWN")) {
    clock_.start();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && !shutdown_.empty() && watched->isWidgetType() &&
        watched->objectName() == "FormComport") {
      shutdownRecord.Begin(shutdown_);
    }
    if (event->type() == QEvent::Show && !boxes_.empty()) {
      if (const auto* box = qobject_cast<const QMessageBox*>(watched)) RecordBox(*box);
    }
    if (event->type() == QEvent::Show && !notes_.empty()) {
      const auto* note = qobject_cast<const QLabel*>(watched);
      if (note != nullptr && note->objectName() == "TNote") RecordNote(*note);
    } else if (event->type() == QEvent::ToolTipChange && !bar_.empty()) {
      if (const auto* bar = qobject_cast<const QProgressBar*>(watched)) RecordBar(*bar);
    }
    return false;
  }

 private:
  void RecordBox(const QMessageBox& box) const {
    std::ofstream out(boxes_, std::ios::app | std::ios::binary);
    out << static_cast<int>(box.icon()) << '\t' << Escaped(box.windowTitle()) << '\t'
        << Escaped(box.text()) << '\t' << Escaped(box.informativeText()) << '\n';
  }

  void RecordBar(const QProgressBar& bar) const {
    std::ofstream out(bar_, std::ios::app | std::ios::binary);
    out << clock_.elapsed() << '\t' << Escaped(bar.format()) << '\t' << Escaped(bar.toolTip())
        << '\n';
  }

  void RecordNote(const QLabel& note) const {
    std::ofstream out(notes_, std::ios::app | std::ios::binary);
    const QRect place = note.frameGeometry();
    out << Escaped(note.text()) << '\t' << place.left() << '\t' << place.top() << '\t'
        << place.width() << '\t' << place.height() << '\n';
  }

  std::string boxes_;
  std::string bar_;
  std::string notes_;
  std::string shutdown_;
  QElapsedTimer clock_;
};

void InstallProbe() {
  QCoreApplication::instance()->installEventFilter(new TProgramProbe(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
