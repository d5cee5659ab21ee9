// The image transfer against a far side that reads at the line's pace
// (bytes/s = rate/10, the box simulator's pacer), side by side in one run
// with a plain `cat image > pty` into the same paced reader and with the
// earlier way of sending (one byte handed to the driver, one progress step
// and one event pass a byte, on the window's thread). Prints, per rate, the
// time from the first to the last image byte as a ratio to the line's own
// time (bytes x 10 / rate; the goal is <= 1.01) and the program's CPU time
// per MiB while streaming (the goal is <= 400 ms at both rates), and of it
// the window thread's share (the rest is the engine's thread).
// `bench_transfer engine` runs the engine alone (for a profiler).
//
// "engine" is the window's own "dl" handler (offscreen platform): the
// transfer engine streams on its own thread while the window waits in its
// event loop.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "app/TApplication.h"
#include "boxsim/LinePacer.h"
#include "boxsim/PtyLine.h"
#include "console/ConsoleCommands.h"
#include "console/StreamPriority.h"
#include "serial/TComPort.h"
#include "tests/support/PtyPair.h"
#include "ui/TOpenDialog.h"
#include "ui/TProgressBar.h"
#include "ui/frmcomportbox.h"

namespace {

using Clock = std::chrono::steady_clock;
using vorlix::test::PtyPair;

constexpr size_t kImageSize = 256 * 1024;
constexpr size_t kCommandBytes = 10;  // "dl 800000\r"

// Reads the box's side at the line's pace (or as fast as it can when `rate`
// is 0) and notes when the first byte after `skip` and the last one came.
class PacedReader {
 public:
  PacedReader(PtyPair& pty, int rate, size_t skip, size_t expected)
      : pty_(pty), rate_(rate), skip_(skip), expected_(expected), thread_([this] { Run(); }) {}
  ~PacedReader() { thread_.join(); }

  double Seconds() {
    thread_.join();
    thread_ = std::thread([] {});
    return std::chrono::duration<double>(last_ - first_).count();
  }
  size_t Received() const { return got_; }
  double CpuSeconds() const { return cpu_; }

 private:
  void Run() {
    vorlix::boxsim::TLinePacer pacer(rate_ > 0 ? rate_ : 1, Clock::now());
    char buf[4096];
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (got_ < expected_ && Clock::now() < deadline) {
      size_t budget = rate_ > 0 ? pacer.Budget(Clock::now()) : sizeof buf;
      if (budget == 0) {
        std::this_thread::sleep_until(pacer.ReadyAt(pacer.WakeChunk()));
        continue;
      }
      const ssize_t n = read(pty_.MasterFd(), buf, std::min(budget, sizeof buf));
      if (n <= 0) {
        pacer.MarkIdle();
        pollfd pfd{pty_.MasterFd(), POLLIN, 0};
        poll(&pfd, 1, 1);
        continue;
      }
      const auto now = Clock::now();
      if (rate_ > 0) pacer.Consume(static_cast<size_t>(n), now);
      if (got_ <= skip_ && got_ + static_cast<size_t>(n) > skip_) first_ = now;
      got_ += static_cast<size_t>(n);
      last_ = now;
    }
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    cpu_ = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }

  PtyPair& pty_;
  int rate_;
  size_t skip_;
  size_t expected_;
  std::atomic<size_t> got_{0};
  double cpu_ = 0;  // the reader thread's own CPU time, once it has ended
  Clock::time_point first_{}, last_{};
  std::thread thread_;
};

// Holds the pty's slave open in raw mode at `rate`, as a serial port
// configured for the transfer would be, while `cat` writes into it.
int OpenRawSlave(const std::string& path, int rate) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  vorlix::boxsim::MakeLineRaw(fd, rate);
  return fd;
}

double CatSeconds(const std::string& image, int rate) {
  PtyPair pty;
  const int slave = OpenRawSlave(pty.DevicePath(), rate > 0 ? rate : 115200);
  PacedReader reader(pty, rate, 0, kImageSize);
  const std::string command = "cat '" + image + "' > " + pty.DevicePath();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cat failed\n");
  const double seconds = reader.Seconds();
  close(slave);
  return seconds;
}

double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct TOurRun {
  double lineSeconds;
  double cpuSeconds;     // the process's, less the paced reader's
  double windowSeconds;  // of it, the window thread's
};

// The earlier way: the whole transfer inside the click, a byte, a progress
// step and an event pass at a time.
void PerByteInEventPasses(vorlix::TFormComport& form, const std::string& image) {
  vorlix::SendConsoleCommand(*form.ComPort, vorlix::kDownloadCommand.text);
  QCoreApplication::processEvents();
  vorlix::SystemLineClock().SleepFor(std::chrono::milliseconds(500));
  std::ifstream file(image, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  form.pb->BeginTransfer(static_cast<std::int64_t>(bytes.size()));
  for (const char c : bytes) {
    form.ComPort->TransmitChar(c);
    form.pb->StepIt();
    QCoreApplication::processEvents();
  }
  form.pb->EndTransfer();
}

// The transfer engine, started by the window's "dl" handler; the window's
// thread waits in its event loop meanwhile.
void Engine(vorlix::TFormComport& form, const std::string&) {
  QTimer tick;  // wakes the wait below now and then, as a window's own timers would
  tick.start(100);
  form.Button2Click(form.Button2);
  while (form.Transferring()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

using TWay = void (*)(vorlix::TFormComport&, const std::string&);

TOurRun OurSeconds(const std::string& image, int rate, vorlix::TBaudRate baud, TWay way) {
  PtyPair pty;
  vorlix::TFormComport form([](const std::function<void()>& handler) { handler(); });
  form.ComPort->SetPort(pty.PortName());
  form.ComPort->SetBaudRate(baud);
  form.ComPort->Open();
  form.OpenDialog->Answer = [&] { return std::optional<QString>(QString::fromStdString(image)); };
  PacedReader reader(pty, rate, kCommandBytes, kCommandBytes + kImageSize);
  const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double windowBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  bool failed = false;
  try {
    way(form, image);
  } catch (const std::exception& error) {  // a write that timed out on a starved machine
    std::fprintf(stderr, "%s\n", error.what());
    failed = true;
  }
  if (failed) return {std::nan(""), std::nan(""), std::nan("")};
  const double seconds = reader.Seconds();
  const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore - reader.CpuSeconds();
  const double window = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - windowBefore;
  if (reader.Received() != kCommandBytes + kImageSize) std::fprintf(stderr, "short transfer\n");
  return {seconds, cpu, window};
}

std::string MakeImage() {
  std::mt19937 random(42);
  std::string bytes(kImageSize, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  const std::string path = "/tmp/vorlix_bench_image_" + std::to_string(getpid());
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool engineOnly = argc > 1 && std::string(argv[1]) == "engine";
  vorlix::TApplication app(argc, argv);
  const std::string image = MakeImage();
  bool granted = false;
  std::thread([&granted] { granted = vorlix::RaiseStreamPriority(); }).join();
  std::printf(
      "image %zu bytes; ratio = (last - first image byte) / (bytes x 10 / rate);\n"
      "CPU = the program's CPU time per MiB while streaming; the engine's streaming\n"
      "priority is %s here\n",
      kImageSize, granted ? "granted" : "not granted");
  std::printf("%-8s %-10s %-10s %-12s %-12s %-14s %-14s %s\n", "rate", "line time", "cat ratio",
              "before ratio", "engine ratio", "before CPU", "engine CPU", "(window thread)");
  struct Row {
    int rate;
    vorlix::TBaudRate baud;
  };
  const double mib = kImageSize / (1024.0 * 1024.0);
  for (const Row row :
       {Row{115200, vorlix::TBaudRate::br115200}, Row{256000, vorlix::TBaudRate::br256000}}) {
    const double lineTime = (kImageSize - 1) * 10.0 / row.rate;
    const double cat = engineOnly ? 0 : CatSeconds(image, row.rate);
    const TOurRun before =
        engineOnly ? TOurRun{0, 0, 0} : OurSeconds(image, row.rate, row.baud, PerByteInEventPasses);
    const TOurRun engine = OurSeconds(image, row.rate, row.baud, Engine);
    std::printf("%-8d %7.3f s  %9.4f  %12.4f  %12.4f  %9.1f ms/MiB  %9.1f ms/MiB  %7.1f ms/MiB\n",
                row.rate, lineTime, cat / lineTime, before.lineSeconds / lineTime,
                engine.lineSeconds / lineTime, before.cpuSeconds * 1000 / mib,
                engine.cpuSeconds * 1000 / mib, engine.windowSeconds * 1000 / mib);
  }
  std::remove(image.c_str());
  return 0;
}
