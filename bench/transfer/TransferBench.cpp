// The image transfer against a far side that reads at the line's pace
// (bytes/s = rate/10, the box simulator's pacer), side by side in one run
// with three baselines into the same paced reader:
//  - "cat": a plain `cat image > pty`, as far ahead of the line as the
//    pseudo-terminal lets it be;
//  - "floor": the cheapest writer that keeps the engine's bound (never more
//    than the line's output queue, kOutputQueueSize bytes, ahead of the
//    line): it sleeps to the engine's refill mark, writes what fits and
//    sleeps again, with no status, no lock and nothing else; on its own
//    thread, with the streaming priority the engine's thread asks for. Its
//    CPU time per MiB is what any writer with this bound pays on the
//    machine (one wake-up per refill);
//  - "before": the earlier way of sending, on the window's thread: one
//    byte handed to the port (TransmitChar), one progress step and one
//    event pass a byte, on a driver whose output queue holds
//    kOutputQueueSize bytes and drains at the line's rate, as a serial
//    port's does (see TUartQueue).
// Prints, per rate, the time from the first to the last image byte as a
// ratio to the line's own time (bytes x 10 / rate; the goal is <= 1.01),
// and the CPU time per MiB while streaming: the floor's, the earlier way's
// and the engine's (the program's, less the paced reader's; the goal is
// <= 400 ms at both rates), of it the window thread's share and the
// engine's thread alone as a ratio to the floor.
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
#include <algorithm>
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
#include "console/TTransferEngine.h"
#include "serial/ComBackend.h"
#include "serial/TComPort.h"
#include "tests/support/PtyPair.h"
#include "ui/TOpenDialog.h"
#include "ui/TProgressBar.h"
#include "ui/frmcomportbox.h"

namespace {

using Clock = std::chrono::steady_clock;
using vorlix::test::PtyPair;
using namespace std::chrono_literals;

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
  // Ends the reading now (the writer failed).
  void Stop() { stop_ = true; }

 private:
  void Run() {
    vorlix::boxsim::TLinePacer pacer(rate_ > 0 ? rate_ : 1, Clock::now());
    char buf[4096];
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (got_ < expected_ && !stop_ && Clock::now() < deadline) {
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
  std::atomic<bool> stop_{false};
  double cpu_ = 0;  // the reader thread's own CPU time, once it has ended
  Clock::time_point first_{}, last_{};
  std::thread thread_;
};

// Holds the pty's slave open in raw mode at `rate`, as a serial port
// configured for the transfer would be, while a baseline writes into it.
int OpenRawSlave(const std::string& path, int rate) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  vorlix::boxsim::MakeLineRaw(fd, rate);
  return fd;
}

double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string ReadImage(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {(std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()};
}

double CatSeconds(const std::string& image, int rate) {
  PtyPair pty;
  const int slave = OpenRawSlave(pty.DevicePath(), rate);
  PacedReader reader(pty, rate, 0, kImageSize);
  const std::string command = "cat '" + image + "' > " + pty.DevicePath();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cat failed\n");
  const double seconds = reader.Seconds();
  close(slave);
  return seconds;
}

struct TRun {
  double lineSeconds = std::nan("");
  double cpuSeconds = std::nan("");     // the writer's CPU time while streaming
  double windowSeconds = std::nan("");  // of it, the window thread's (the program's runs)
};

// The floor's writer, on the calling thread: at most kOutputQueueSize bytes
// ahead of its model of the line, refilled at the engine's refill mark.
void WriteAtTheFloor(int fd, const std::string& bytes, int rate) {
  const auto frame = std::chrono::nanoseconds(1'000'000'000LL * vorlix::kBitsPerFrame / rate);
  const long refillAt = vorlix::kRefillAtQueued;
  Clock::time_point busyUntil{};
  for (size_t done = 0; done < bytes.size();) {
    const auto now = Clock::now();
    const long queued = busyUntil > now ? (busyUntil - now + frame - 1ns) / frame : 0;
    if (queued > refillAt) {
      std::this_thread::sleep_for(frame * (queued - refillAt));
      continue;
    }
    const size_t room = static_cast<size_t>(vorlix::kOutputQueueSize - queued);
    const ssize_t n = write(fd, bytes.data() + done, std::min(room, bytes.size() - done));
    if (n <= 0) {
      std::this_thread::sleep_for(100us);
      continue;
    }
    busyUntil = std::max(busyUntil, now) + frame * n;
    done += static_cast<size_t>(n);
    // Straight to the refill mark, without reading the clock again.
    if (done < bytes.size()) std::this_thread::sleep_for(frame * (queued + n - refillAt));
  }
}

TRun FloorRun(const std::string& image, int rate) {
  const std::string bytes = ReadImage(image);
  PtyPair pty;
  const int slave = OpenRawSlave(pty.DevicePath(), rate);
  PacedReader reader(pty, rate, 0, kImageSize);
  TRun run;
  std::thread([&] {
    vorlix::RaiseStreamPriority();
    const double before = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    WriteAtTheFloor(slave, bytes, rate);
    run.cpuSeconds = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
  }).join();
  run.lineSeconds = reader.Seconds();
  close(slave);
  return run;
}

// The platform's backend behind an output queue of kOutputQueueSize bytes
// that drains at the line's rate, as a serial port's driver has: it takes
// what fits and reports what is queued. A pseudo-terminal by itself takes
// some 64 KiB at once and then makes room only in bursts (its far side's
// line discipline buffer, 4 KiB, refills only once it is nearly read; a
// busy machine delays that further), so a writer of single bytes there
// waits for a burst, not for the line, and can run into the write
// time-out; on this queue it waits for the line, as it did on a serial port.
class TUartQueue final : public vorlix::TComBackend {
 public:
  TUartQueue() : real_(vorlix::CreatePlatformComBackend()) {}
  void Open(const std::string& port, int bits) override {
    real_->Open(port, bits);
    SetFrame(bits);
  }
  void Close() override { real_->Close(); }
  bool IsOpen() const override { return real_->IsOpen(); }
  void SetBitsPerSecond(int bits) override {
    real_->SetBitsPerSecond(bits);
    SetFrame(bits);
  }
  size_t TryTransmit(const char* data, size_t size, const char* situation) override {
    const auto now = Clock::now();
    const size_t room = static_cast<size_t>(vorlix::kOutputQueueSize - Queued(now));
    const size_t taken = real_->TryTransmit(data, std::min(size, room), situation);
    busyUntil_ = std::max(busyUntil_, now) + frame_ * static_cast<long>(taken);
    return taken;
  }
  int OutputQueued() const override { return Queued(Clock::now()); }
  std::string ReadAvailable(bool& hungUp) override { return real_->ReadAvailable(hungUp); }
  int PollHandle() const override { return real_->PollHandle(); }

 private:
  void SetFrame(int bits) {
    frame_ = std::chrono::nanoseconds(1'000'000'000LL * vorlix::kBitsPerFrame / bits);
  }
  int Queued(Clock::time_point now) const {
    return busyUntil_ > now ? static_cast<int>((busyUntil_ - now + frame_ - 1ns) / frame_) : 0;
  }

  std::unique_ptr<vorlix::TComBackend> real_;
  std::chrono::nanoseconds frame_{1};
  Clock::time_point busyUntil_{};
};

// The earlier way: the whole transfer inside the click, a byte, a progress
// step and an event pass at a time.
void PerByteInEventPasses(vorlix::TFormComport& form, const std::string& image) {
  vorlix::SendConsoleCommand(*form.ComPort, vorlix::kDownloadCommand.text);
  QCoreApplication::processEvents();
  vorlix::SystemLineClock().SleepFor(std::chrono::milliseconds(500));
  const std::string bytes = ReadImage(image);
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

TRun ProgramRun(const std::string& image, int rate, vorlix::TBaudRate baud, TWay way,
                std::unique_ptr<vorlix::TComBackend> backend) {
  PtyPair pty;
  vorlix::TFormComport form([](const std::function<void()>& handler) { handler(); }, nullptr,
                            vorlix::SystemLineClock(), std::move(backend));
  form.ComPort->SetPort(pty.PortName());
  form.ComPort->SetBaudRate(baud);
  form.ComPort->Open();
  form.OpenDialog->Answer = [&] { return std::optional<QString>(QString::fromStdString(image)); };
  PacedReader reader(pty, rate, kCommandBytes, kCommandBytes + kImageSize);
  const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double windowBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  try {
    way(form, image);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%d: %s\n", rate, error.what());
    reader.Stop();
    return {};
  }
  TRun run;
  run.lineSeconds = reader.Seconds();
  run.cpuSeconds = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore - reader.CpuSeconds();
  run.windowSeconds = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - windowBefore;
  if (reader.Received() != kCommandBytes + kImageSize) std::fprintf(stderr, "short transfer\n");
  return run;
}

std::string MakeImage() {
  std::mt19937 random(42);
  std::string bytes(kImageSize, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  const std::string path = "/tmp/vorlix_bench_image_" + std::to_string(getpid());
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

struct TRow {
  int rate;
  vorlix::TBaudRate baud;
  double lineTime;
  double cat;
  TRun floor, before, engine;
};

void PrintRows(const std::vector<TRow>& rows) {
  const double mib = kImageSize / (1024.0 * 1024.0);
  const auto ms = [mib](double seconds) { return seconds * 1000 / mib; };
  std::printf("\nline time ratio (goal <= 1.01)\n%-8s %-10s %9s %9s %9s %9s\n", "rate", "line time",
              "cat", "floor", "before", "engine");
  for (const TRow& r : rows) {
    std::printf("%-8d %7.3f s  %9.4f %9.4f %9.4f %9.4f\n", r.rate, r.lineTime, r.cat / r.lineTime,
                r.floor.lineSeconds / r.lineTime, r.before.lineSeconds / r.lineTime,
                r.engine.lineSeconds / r.lineTime);
  }
  std::printf("\nCPU ms per MiB while streaming (goal <= 400)\n%-8s %9s %9s %9s %9s %9s %13s\n",
              "rate", "floor", "before", "engine", "(window)", "(thread)", "thread/floor");
  for (const TRow& r : rows) {
    const double thread = r.engine.cpuSeconds - r.engine.windowSeconds;
    std::printf("%-8d %9.1f %9.1f %9.1f %9.1f %9.1f %13.2f\n", r.rate, ms(r.floor.cpuSeconds),
                ms(r.before.cpuSeconds), ms(r.engine.cpuSeconds), ms(r.engine.windowSeconds),
                ms(thread), thread / r.floor.cpuSeconds);
  }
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
      "the streaming priority is %s here\n",
      kImageSize, granted ? "granted" : "not granted");
  std::vector<TRow> rows;
  for (const auto& [rate, baud] : {std::pair{115200, vorlix::TBaudRate::br115200},
                                   std::pair{256000, vorlix::TBaudRate::br256000}}) {
    TRow row{rate, baud, (kImageSize - 1) * 10.0 / rate, std::nan(""), {}, {}, {}};
    if (!engineOnly) {
      row.cat = CatSeconds(image, rate);
      row.floor = FloorRun(image, rate);
      row.before =
          ProgramRun(image, rate, baud, PerByteInEventPasses, std::make_unique<TUartQueue>());
    }
    row.engine = ProgramRun(image, rate, baud, Engine, vorlix::CreatePlatformComBackend());
    rows.push_back(row);
  }
  PrintRows(rows);
  std::remove(image.c_str());
  return 0;
}
