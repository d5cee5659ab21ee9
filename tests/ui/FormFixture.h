// A main window as the program builds it, with the error box recorded
// instead of shown and its port moved to a pseudo-terminal playing the box.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/TApplication.h"
#include "serial/TComPort.h"
#include "tests/support/PtyPair.h"
#include "ui/TProgressBar.h"
#include "ui/frmcomportbox.h"

namespace vorlix::test {

class FormTest : public ::testing::Test {
 protected:
  FormTest() : form(Runner()) {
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

  // Runs `action` once from the event loop, when the bar has first shown
  // `position` or more.
  void OnceBarReaches(std::int64_t position, std::function<void()> action) {
    auto fired = std::make_shared<bool>(false);
    QObject::connect(form.pb, &QProgressBar::valueChanged, &form,
                     [this, position, action, fired](int) {
                       if (*fired || form.pb->Position() < position) return;
                       *fired = true;
                       QTimer::singleShot(0, &form, action);
                     });
  }

  PtyPair pty;
  TFormComport form;
  std::vector<QString> errors;
  std::vector<QString> errorTitles;
};

}  // namespace vorlix::test
