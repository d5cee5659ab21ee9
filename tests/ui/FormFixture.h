// A main window as the program builds it, with the error box recorded
// instead of shown and its port moved to a pseudo-terminal playing the box.
// ManualLineFormTest runs its transfer engine on a clock the test steps;
// ImageFormTest adds an image file for "dl" to choose.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ManualLineClock.h"
#include "app/TApplication.h"
#include "serial/ComBackend.h"
#include "serial/TComPort.h"
#include "tests/support/PtyPair.h"
#include "ui/TOpenDialog.h"
#include "ui/TProgressBar.h"
#include "ui/frmcomportbox.h"

namespace vorlix::test {

class FormTest : public ::testing::Test {
 protected:
  explicit FormTest(TLineClock& lineClock = SystemLineClock(),
                    std::unique_ptr<TComBackend> backend = CreatePlatformComBackend())
      : form(Runner(), nullptr, lineClock, std::move(backend)) {
    App().ErrorBoxOverride = [this](const QString& title, const QString& text) {
      errorTitles.push_back(title);
      errors.push_back(text);
    };
    form.ComPort->SetPort(pty.PortName());
  }
  ~FormTest() override { App().ErrorBoxOverride = nullptr; }

  static TApplication& App() { return *static_cast<TApplication*>(QCoreApplication::instance()); }
  static THandlerRunner Runner() {
    return [](const std::function<void()>& handler) { App().Guard(handler); };
  }

  // Processes events until `done` holds or `ms` passed.
  static bool PumpUntil(const std::function<bool()>& done, int ms = 2000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
  }

  // Processes events until the window's transfer engine has ended, and
  // once more, so the window has taken the engine's last news (posted
  // before the engine says it is idle).
  static bool WaitForTheEngine(TFormComport& window, int ms = 20'000) {
    const bool ended = PumpUntil([&] { return !window.Transferring(); }, ms);
    QCoreApplication::processEvents();
    return ended;
  }

  PtyPair pty;
  TFormComport form;
  std::vector<QString> errors;
  std::vector<QString> errorTitles;
};

// The platform's backend, counting the bytes its driver took.
class TCountingBackend final : public TComBackend {
 public:
  explicit TCountingBackend(std::atomic<std::size_t>& written)
      : real_(CreatePlatformComBackend()), written_(written) {}
  void Open(const std::string& port, int bits) override { real_->Open(port, bits); }
  void Close() override { real_->Close(); }
  bool IsOpen() const override { return real_->IsOpen(); }
  void SetBitsPerSecond(int bits) override { real_->SetBitsPerSecond(bits); }
  size_t TryTransmit(const char* data, size_t size, const char* situation) override {
    const size_t taken = real_->TryTransmit(data, size, situation);
    written_ += taken;
    return taken;
  }
  int OutputQueued() const override { return real_->OutputQueued(); }
  std::string ReadAvailable(bool& hungUp) override { return real_->ReadAvailable(hungUp); }
  int PollHandle() const override { return real_->PollHandle(); }
  void SetDataWaitingHandler(std::function<void()> handler) override {
    real_->SetDataWaitingHandler(std::move(handler));
  }

 private:
  std::unique_ptr<TComBackend> real_;
  std::atomic<std::size_t>& written_;
};

// The clock and the count of bytes the driver took, made before the window
// that uses them and gone after it.
struct TManualLineHolder {
  TManualLineClock lineClock;
  std::atomic<std::size_t> written{0};
};

// A window whose transfer engine runs on a TManualLineClock: the line moves
// only when the test steps it, and the window's events are processed after
// every step, so what the window shows at a point of the transfer is
// checked at that point, however busy the machine is. The line runs ahead
// of the real reader at the box's end (whose unread bytes a close
// discards), so what left the PC is judged by what the driver took
// (`written`, counted at the port's backend).
class ManualLineFormTest : protected TManualLineHolder, public FormTest {
 protected:
  ManualLineFormTest() : FormTest(lineClock, std::make_unique<TCountingBackend>(written)) {}
  // The window's end stops the engine: its waits run in real time again.
  ~ManualLineFormTest() override { lineClock.SetMode(TManualLineClock::TMode::kRealTime); }

  // Steps the line until `done` holds (true), or until the engine has
  // ended and `done` still does not hold (false).
  bool RunLineUntil(const std::function<bool()>& done) {
    const auto idle = [this] { return !form.Transferring(); };
    for (;;) {
      QCoreApplication::processEvents();
      if (done()) return true;
      if (idle()) return false;
      lineClock.Step(idle);
    }
  }

  // Steps the line until the bar shows `position` or more.
  bool RunLineUntilBarReaches(std::int64_t position) {
    return RunLineUntil([this, position] { return form.pb->Position() >= position; });
  }

  // Steps the line until the engine has ended and the window has taken
  // its news.
  void FinishLine() {
    RunLineUntil([] { return false; });
    QCoreApplication::processEvents();
  }
};

// A ManualLineFormTest whose file dialog chooses `chosen` (a test may
// change it), at first an image of `size` random bytes from `seed` in a
// file of its own, and whose port runs at 256000 baud (the image takes a
// fraction of a second of line).
class ImageFormTest : public ManualLineFormTest {
 protected:
  static constexpr std::int64_t kImageSize = 16'000;

  ImageFormTest(unsigned seed, const std::string& name, std::int64_t size = kImageSize)
      : fileName(::testing::TempDir() + name + "_" + std::to_string(getpid())),
        chosen(QString::fromStdString(fileName)) {
    std::mt19937 random(seed);
    image.resize(static_cast<std::size_t>(size));
    for (auto& b : image) b = static_cast<char>(random());
    std::ofstream(fileName, std::ios::binary) << image;
    form.OpenDialog->Answer = [this] { return std::optional<QString>(chosen); };
    form.ComPort->SetBaudRate(TBaudRate::br256000);
  }
  ~ImageFormTest() override { std::remove(fileName.c_str()); }

  std::string image;
  std::string fileName;
  QString chosen;
};

}  // namespace vorlix::test
