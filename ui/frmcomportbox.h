// TFormComport: the main window. It owns every component for the whole run
// (the serial port, the terminal view bound to it, the pickers, the buttons,
// the progress bar, the file-open dialog and the receive log) and holds the
// design values and one handler per handled event. Every handler runs
// through the application's guard (THandlerRunner): an error ends that
// handler and is shown in the error box, and the window goes on.
//
// While an image is being sent, or another handler's write waits for the
// line (TTransferState), actions that would put foreign bytes into the
// stream or move it to another rate or port are refused with a beep and a
// note at the refused control ("schließen" still stops it), and closing the window stops it before
// the window goes. Waiting writes keep processing events, so "Beenden" and the close box work while
// a box does not read.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "console/TTransferState.h"
#include "serial/THandlerRunner.h"

class QLabel;
class QPushButton;
class QFrame;

namespace vorlix {

class TComPort;
class TComPortWatcher;
class TComComboBox;
class TComTerminal;
class TBevel;
class TProgressBar;
class TOpenDialog;
struct TConsoleCommand;

class TFormComport : public QWidget {
  Q_OBJECT

 public:
  explicit TFormComport(THandlerRunner runner, QWidget* parent = nullptr);
  ~TFormComport() override;

  // Appends `str` to the receive log.
  void AddProtokollString(const std::string& str);

  // Components (owned by the window).
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  TComComboBox* ComComboBox1 = nullptr;
  TComComboBox* ComComboBox2 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QLabel* LabelComport = nullptr;
  QFrame* Panel1 = nullptr;
  TComTerminal* ComTerminal1 = nullptr;
  TBevel* Bevel1 = nullptr;
  QPushButton* ButtonClipboard = nullptr;
  QPushButton* Beenden = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  TProgressBar* pb = nullptr;
  std::unique_ptr<TComPort> ComPort;
  std::unique_ptr<TOpenDialog> OpenDialog;
  // The receive log: every byte received since the start, in arrival order.
  std::string Protokoll;

  // Handlers.
  void Button1Click(QObject* sender);
  void Button2Click(QObject* sender);
  void Button3Click(QObject* sender);
  void Button4Click(QObject* sender);
  void Button5Click(QObject* sender);
  void Button6Click(QObject* sender);
  void ButtonClipboardClick(QObject* sender);
  void BeendenClick(QObject* sender);
  void ComTerminal1StrRecieved(QObject* sender, const std::string& str);

  // True while an image is being sent (or another port operation runs).
  bool Transferring() const { return transfer_.Busy(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class TDownloadHostImpl;

  void SetUpWindow();
  void CreateControls();
  void SetUpPort();
  void WireButtons();
  void WireTerminal();
  void OnClick(QPushButton* button, void (TFormComport::*handler)(QObject*));
  void SendTyped(const std::string& bytes);
  bool RefusedDuringTransfer(QWidget* at);
  bool WhilePortWaits();
  void RunOnPort(const std::function<void()>& operation);
  void RunCommand(const TConsoleCommand& command, QWidget* at);

  THandlerRunner runner_;
  // Declared after ComPort, so it goes before the port it watches.
  std::unique_ptr<TComPortWatcher> watcher_;
  TTransferState transfer_;
};

}  // namespace vorlix
