// TComPortWatcher: tells the UI thread when received data of a TComPort
// waits. It watches the port's descriptor with a QSocketNotifier (POSIX), or
// takes the signal of the backend's own watcher thread (Windows), and emits
// DataWaiting, on which the owner calls the port's PumpReceived(). So data is
// delivered exactly when the UI thread processes events (event loop, modal
// dialogs, explicit event passes) and never while that thread is blocked. It follows
// the port through open, close and hang-up; after a hang-up nothing is
// watched, so a vanished device cannot keep the loop busy.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vorlix {

class TComPort;

class TComPortWatcher : public QObject {
  Q_OBJECT

 public:
  // Takes over `port.OnConnectionChanged`. The port must outlive the watcher.
  explicit TComPortWatcher(TComPort& port, QObject* parent = nullptr);
  ~TComPortWatcher() override;

 signals:
  // Received data (or a hang-up) waits: call the port's PumpReceived().
  void DataWaiting();

 private:
  void Rewatch();
  void DropNotifier();

  TComPort& port_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vorlix
