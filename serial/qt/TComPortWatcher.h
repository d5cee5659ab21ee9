// TComPortWatcher: hands received data of a TComPort to the UI thread. It
// watches the port's descriptor with a QSocketNotifier (POSIX), or takes the
// signal of the backend's own watcher thread (Windows), so data is delivered
// exactly when the UI thread processes events (event loop, modal dialogs,
// explicit event passes) and never while that thread is blocked. It follows
// the port through open, close and hang-up; after a hang-up nothing is
// watched, so a vanished device cannot keep the loop busy.
#pragma once

#include <QObject>

#include "THandlerRunner.h"

class QSocketNotifier;

namespace vorlix {

class TComPort;

class TComPortWatcher : public QObject {
  Q_OBJECT

 public:
  // Takes over `port.OnConnectionChanged`; pumps through `runner`.
  TComPortWatcher(TComPort& port, THandlerRunner runner, QObject* parent = nullptr);
  ~TComPortWatcher() override;

 private:
  void Rewatch();
  void Pump();
  void DropNotifier();

  TComPort& port_;
  THandlerRunner runner_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vorlix
