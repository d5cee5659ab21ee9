// TFormComport: the main window. It owns every component for the whole run
// (the serial port, the terminal view bound to it, the pickers, the buttons,
// the progress bar, the file-open dialog and the receive log) and holds the
// design values and one handler per handled event. Every handler runs
// through the application's guard (THandlerRunner): an error ends that
// handler and is shown in the error box, and the window goes on.
//
// While the transfer engine streams (an image, or typed and pasted bytes, or
// the view's answers to the box's queries) it is the line's one writer:
// actions that would put other bytes into the stream or move it to another
// rate or port are refused with a beep and a note at the refused control
// ("schließen" still ends it, with the error of a closed port); the view's
// answers are dropped quietly instead (the user did nothing),
// and closing the window stops it before the window goes (one shutdown of the engine, bounded).
// The engine reports on its own thread; the window looks at its status in its own event passes.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "serial/ComBackend.h"
#include "serial/LineClock.h"
#include "serial/THandlerRunner.h"

class QLabel;
class QPushButton;
class QFrame;

namespace vorlix {

class TComPort;
class TComPortWatcher;
class TTransferEngine;
struct TTransferStatus;
class TComComboBox;
class TComTerminal;
class TBevel;
class TProgressBar;
class TOpenDialog;
struct TConsoleCommand;

class TFormComport : public QWidget {
  Q_OBJECT

 public:
  // `lineClock` paces the transfer engine and `backend` is the port's
  // platform side (tests drive the line through them).
  explicit TFormComport(THandlerRunner runner, QWidget* parent = nullptr,
                        TLineClock& lineClock = SystemLineClock(),
                        std::unique_ptr<TComBackend> backend = CreatePlatformComBackend());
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

  // True while the engine streams (an image, or typed bytes).
  bool Transferring() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetUpWindow();
  void CreateControls();
  void SetUpPort(TLineClock& lineClock);
  void WireButtons();
  void WireTerminal();
  void OnClick(QPushButton* button, void (TFormComport::*handler)(QObject*));
  void SendTyped(const std::string& bytes);
  void SendAnswer(const std::string& bytes);
  bool RefusedDuringTransfer(QWidget* at);
  void RunCommand(const TConsoleCommand& command, QWidget* at);
  void EngineChanged();
  void ShowEnding(const TTransferStatus& ending);
  void FollowOnBar(const TTransferStatus& status);

  THandlerRunner runner_;
  // Declared after ComPort, so they go before the port they use.
  std::unique_ptr<TComPortWatcher> watcher_;
  std::unique_ptr<TTransferEngine> engine_;
  enum class TBarFollows { kNothing, kCopy, kImage };
  TBarFollows bar_ = TBarFollows::kNothing;  // what of the image job the bar shows
};

}  // namespace vorlix
