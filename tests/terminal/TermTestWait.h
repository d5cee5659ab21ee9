// Waiting in the terminal's widget tests: events are processed until a
// condition holds, with a bound that only a hung view reaches.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace vorlix::test {

// Processes events until `done` holds; false after 5 s.
inline bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 5000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace vorlix::test
