#include "serial/TComPortWatcher.h"

#include <QSocketNotifier>

#include "serial/TComPort.h"

namespace vorlix {

TComPortWatcher::TComPortWatcher(TComPort& port, QObject* parent) : QObject(parent), port_(port) {
  port_.OnConnectionChanged = [this] { Rewatch(); };
  // Backends that watch on a thread of their own call this on that thread;
  // the signal then goes out on the UI thread when it processes events.
  port_.SetDataWaitingHandler([this] {
    QMetaObject::invokeMethod(
        this, [this] { emit DataWaiting(); }, Qt::QueuedConnection);
  });
  Rewatch();
}

TComPortWatcher::~TComPortWatcher() {
  port_.SetDataWaitingHandler(nullptr);
  port_.OnConnectionChanged = nullptr;
}

void TComPortWatcher::Rewatch() {
  DropNotifier();
  const int fd = port_.PollHandle();
  if (fd < 0) return;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TComPortWatcher::DataWaiting);
}

// The notifier may be the one whose signal is running (a hang-up found
// while pumping), so it is switched off now and deleted later.
void TComPortWatcher::DropNotifier() {
  if (notifier_ == nullptr) return;
  notifier_->setEnabled(false);
  notifier_->deleteLater();
  notifier_ = nullptr;
}

}  // namespace vorlix
