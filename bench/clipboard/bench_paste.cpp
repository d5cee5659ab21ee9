// bench_paste: what a paste from a huge clipboard costs the program: our
// X11 reader (TXcbClipboardReader) next to Qt's own clipboard read, the
// baseline (what pastes did before). For clipboards of 64 KiB, 1, 10 and
// 50 MiB served by xclip (which hands out large ones by INCR), each row
// shows the answer, how much the read raised the process's peak resident
// memory (VmHWM, reset before each read through /proc/self/clear_refs) and
// how long the answer took.
// Needs an X display and xclip: run it as
//   xvfb-run -a build/bench/clipboard/bench_paste
// Figures vary with the machine and its load.
#include <unistd.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <fstream>
#include <string>

#include "clipboard/xcb/XcbClipboardReader.h"

namespace {

using vorlix::TClipboardAnswer;
using vorlix::TClipboardOutcome;

long StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

// The peak starts again from the current resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct TMeasure {
  const char* outcome;
  long peakKib;  // above the resident size before the read
  qint64 ms;
};

const char* Name(TClipboardOutcome outcome) {
  switch (outcome) {
    case TClipboardOutcome::kText:
      return "text";
    case TClipboardOutcome::kEmpty:
      return "empty";
    case TClipboardOutcome::kTooLong:
      return "too long";
    case TClipboardOutcome::kNoAnswer:
      return "no answer";
  }
  return "?";
}

template <typename F>
TMeasure Measure(F read) {
  ResetPeak();
  const long before = StatusKib("VmRSS:");
  QElapsedTimer timer;
  timer.start();
  const char* outcome = read();
  return {outcome, StatusKib("VmHWM:") - before, timer.elapsed()};
}

const char* OursRead() {
  auto reader = vorlix::TXcbClipboardReader::Connect(nullptr, 60000);
  if (!reader) return "no display";
  const char* outcome = nullptr;
  QObject::connect(reader.get(), &vorlix::TClipboardReader::Answered,
                   [&](const TClipboardAnswer& answer) { outcome = Name(answer.outcome); });
  reader->Read(vorlix::TClipboardSource::kClipboard);
  while (outcome == nullptr) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return outcome;
}

const char* QtRead() {
  const qsizetype size = QGuiApplication::clipboard()->text().size();
  return size > static_cast<qsizetype>(vorlix::kMaxPasteChars) ? "too long"
         : size > 0                                            ? "text"
                                                               : "empty";
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::fprintf(stderr, "bench_paste: needs an X display (xvfb-run -a %s)\n", argv[0]);
    return 1;
  }
  QTemporaryDir dir;
  std::printf("%-10s | %-9s %12s %8s | %-9s %12s %8s\n", "clipboard", "ours", "peak +KiB", "ms",
              "Qt (base)", "peak +KiB", "ms");
  for (const qint64 kib : {64, 1024, 10 * 1024, 50 * 1024}) {
    const QString path = dir.filePath(QString::number(kib));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(QByteArray(kib * 1024, 'x'));
    file.close();
    QProcess xclip;
    xclip.setProcessChannelMode(QProcess::MergedChannels);
    xclip.start("xclip", {"-selection", "clipboard", "-i", "-quiet", path});
    if (!xclip.waitForReadyRead(30000)) {
      std::fprintf(stderr, "bench_paste: xclip did not start\n");
      return 1;
    }
    QThread::msleep(200);
    const TMeasure qt = Measure(QtRead);
    const TMeasure ours = Measure(OursRead);
    std::printf("%7lld KiB | %-9s %12ld %8lld | %-9s %12ld %8lld\n", static_cast<long long>(kib),
                ours.outcome, ours.peakKib, static_cast<long long>(ours.ms), qt.outcome, qt.peakKib,
                static_cast<long long>(qt.ms));
    std::fflush(stdout);
    xclip.kill();
    xclip.waitForFinished();
  }
  return 0;
}
