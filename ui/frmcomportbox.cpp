#include "ui/frmcomportbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "clipboard/TClipboardWriter.h"
#include "console/ConsoleCommands.h"
#include "console/TTransferEngine.h"
#include "report/WindowsVersion.h"
#include "serial/TComComboBox.h"
#include "serial/TComPort.h"
#include "serial/TComPortWatcher.h"
#include "terminal/TComTerminal.h"
#include "ui/ClipboardText.h"
#include "ui/DesignTabOrder.h"
#include "ui/FixedSizeWindow.h"
#include "ui/FormAccessibility.h"
#include "ui/FormComportDesign.h"
#include "ui/FormNotes.h"
#include "ui/TBevel.h"
#include "ui/TEnterPressesButton.h"
#include "ui/TFocusFrameShown.h"
#include "ui/TOpenDialog.h"
#include "ui/TProgressBar.h"
#include "ui/WindowPlacement.h"

namespace vorlix {

namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename T>
T* Place(T* widget, std::string_view name) {
  const auto& row = design::Control(name);
  widget->setObjectName(Text(row.name));
  widget->setGeometry(row.left, row.top, row.width, row.height);
  return widget;
}

template <typename T>
T* PlaceWithText(T* widget, std::string_view name) {
  Place(widget, name)->setText(Text(design::Control(name).text));
  return widget;
}

// A font the system has is used as it is; for one it lacks, the first of
// the stand-ins it has is used instead.
void SubstituteWhereMissing(const QString& family, const QStringList& standIns) {
  if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
    QFont::insertSubstitutions(family, standIns);
  }
}

// Labels size themselves to their text, as the design's labels do: where
// the stand-in font runs wider than the design's, the text is not clipped.
QLabel* PlaceLabel(QLabel* label, std::string_view name) {
  PlaceWithText(label, name);
  label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
  return label;
}

}  // namespace

TFormComport::TFormComport(THandlerRunner runner, QWidget* parent, TLineClock& lineClock,
                           std::unique_ptr<TComBackend> backend)
    : QWidget(parent),
      ComPort(std::make_unique<TComPort>(std::move(backend))),
      runner_(std::move(runner)) {
  SetUpWindow();
  CreateControls();
  SetUpPort(lineClock);
  WireButtons();
  WireTerminal();
}

// A window closed by the user has shut the engine down already; one
// destroyed without closing does it here.
TFormComport::~TFormComport() {
  engine_->Shutdown();
  ComPort->OnRxChunk = nullptr;
  ComPort->Close();
}

void TFormComport::SetUpWindow() {
  InstallWindowAccessibility();  // before the title: read as a window, not a plain widget
  setObjectName("FormComport");
  setWindowTitle(Text(design::kCaption));
  TNoMaximize::Install(this, QSize(design::kClientWidth, design::kClientHeight));
  TWindowPlacer::Install(this, QPoint(design::kLeft, design::kTop));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  SubstituteWhereMissing(Text(design::kFontName),
                         {Text(design::kFontStandIn), Text(design::kFontSuccessor)});
  QFont font(Text(design::kFontName));
  font.setPixelSize(design::kFontPixelHeight);
  setFont(font);
}

void TFormComport::CreateControls() {
  Label1 = PlaceLabel(new QLabel(this), "Label1");
  Label2 = PlaceLabel(new QLabel(this), "Label2");
  ComComboBox1 = Place(new TComComboBox(TComProperty::cpPort, this), "ComComboBox1");
  ComComboBox2 = Place(new TComComboBox(TComProperty::cpBaudRate, this), "ComComboBox2");
  Button5 = PlaceWithText(new QPushButton(this), "Button5");
  Button6 = PlaceWithText(new QPushButton(this), "Button6");
  LabelComport = PlaceLabel(new QLabel(this), "LabelComport");
  Panel1 = Place(new QFrame(this), "Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  ComTerminal1 = Place(new TComTerminal(Panel1), "ComTerminal1");
  Bevel1 = Place(new TBevel(this), "Bevel1");
  ButtonClipboard = PlaceWithText(new QPushButton(this), "ButtonClipboard");
  Beenden = PlaceWithText(new QPushButton(this), "Beenden");
  Button1 = PlaceWithText(new QPushButton(this), "Button1");
  Button2 = PlaceWithText(new QPushButton(this), "Button2");
  Button3 = PlaceWithText(new QPushButton(this), "Button3");
  Button4 = PlaceWithText(new QPushButton(this), "Button4");
  pb = Place(new TProgressBar(this), "pb");
  OpenDialog = std::make_unique<TOpenDialog>(this);
  SetDesignTabOrder(this);
  SetUpAccessibility(this);  // labels tied to their controls, names, descriptions
  // The chain starts where the design's does, and the focus frame shows
  // from the start (not only after the first Tab), so Enter's target is seen.
  Beenden->setFocus();
  TFocusFrameShown::Install(this);
  TEnterPressesButton::Install(this);
}

void TFormComport::SetUpPort(TLineClock& lineClock) {
  watcher_ = std::make_unique<TComPortWatcher>(*ComPort);
  connect(watcher_.get(), &TComPortWatcher::DataWaiting, this,
          [this] { RunHandler(runner_, [this] { ComPort->PumpReceived(); }); });
  ComComboBox1->SetComPort(ComPort.get(), runner_);
  ComComboBox2->SetComPort(ComPort.get(), runner_);
  ComComboBox1->AllowApply = [this] { return !RefusedDuringTransfer(ComComboBox1); };
  ComComboBox2->AllowApply = [this] { return !RefusedDuringTransfer(ComComboBox2); };
  engine_ = std::make_unique<TTransferEngine>(*ComPort, lineClock);
  // Called on the engine's thread: only ask this thread to look.
  engine_->SetOnChanged([this](const TTransferStatus&) {
    QMetaObject::invokeMethod(this, &TFormComport::EngineChanged, Qt::QueuedConnection);
  });
}

bool TFormComport::Transferring() const { return engine_->Busy(); }

// The bar follows one image job: the file's copying, then (from the moment
// the image's bytes go out) what has left the PC, then how it ended.
void TFormComport::FollowOnBar(const TTransferStatus& status) {
  if (bar_ == TBarFollows::kCopy && status.phase == TJobPhase::kCopying) {
    pb->ShowCopying(static_cast<std::int64_t>(status.copied),
                    static_cast<std::int64_t>(status.total));
  }
  if (bar_ == TBarFollows::kCopy && status.end != TJobEnd::kNone && !status.streaming) {
    pb->ClearTexts();  // the file was never sent: the bar is left as it was
    bar_ = TBarFollows::kNothing;
    return;
  }
  if (bar_ == TBarFollows::kCopy && status.streaming) {
    pb->BeginTransfer(static_cast<std::int64_t>(status.total));  // position 0, step 1, max size
    bar_ = TBarFollows::kImage;
  }
  if (bar_ != TBarFollows::kImage) return;
  pb->ShowSent(static_cast<std::int64_t>(status.onWire), status.streamSeconds);
  if (status.end == TJobEnd::kNone) return;
  pb->EndTransfer();
  bar_ = TBarFollows::kNothing;
}

// The engine's news: every job's ending, oldest first, then the running
// image job's progress on the bar.
void TFormComport::EngineChanged() {
  while (const auto ending = engine_->TakeEnding()) ShowEnding(*ending);
  const TTransferStatus status = engine_->Status();
  if (status.kind == TJobKind::kImage && status.end == TJobEnd::kNone) FollowOnBar(status);
}

// An image job's ending ends the bar; a job that failed shows its error in
// the error box, once.
void TFormComport::ShowEnding(const TTransferStatus& ending) {
  if (ending.kind == TJobKind::kImage) FollowOnBar(ending);
  if (ending.error) RunHandler(runner_, [&] { ending.error.Raise(); });
}

void TFormComport::OnClick(QPushButton* button, void (TFormComport::*handler)(QObject*)) {
  connect(button, &QPushButton::clicked, this,
          [this, button, handler] { RunHandler(runner_, [&] { (this->*handler)(button); }); });
}

void TFormComport::WireButtons() {
  OnClick(Button1, &TFormComport::Button1Click);
  OnClick(Button2, &TFormComport::Button2Click);
  OnClick(Button3, &TFormComport::Button3Click);
  OnClick(Button4, &TFormComport::Button4Click);
  OnClick(Button5, &TFormComport::Button5Click);
  OnClick(Button6, &TFormComport::Button6Click);
  OnClick(ButtonClipboard, &TFormComport::ButtonClipboardClick);
  OnClick(Beenden, &TFormComport::BeendenClick);
}

// Received chunks go port → view; the view raises its string-received
// event (logged here) before it shows the chunk. Typed keys go view → port.
void TFormComport::WireTerminal() {
  ComPort->OnRxChunk = [this](const std::string& chunk) { ComTerminal1->ReceiveChunk(chunk); };
  ComTerminal1->OnStrRecieved = [this](TComTerminal* sender, const std::string& str) {
    ComTerminal1StrRecieved(sender, str);
  };
  ComTerminal1->OnSendBytes = [this](const std::string& bytes) {
    RunHandler(runner_, [&] { SendTyped(bytes); });
  };
  // The box asked (its status queries): the answers go the typed bytes'
  // way, or nowhere, without a note (the user did nothing).
  ComTerminal1->OnAnswer = [this](const std::string& bytes) {
    RunHandler(runner_, [&] { SendAnswer(bytes); });
  };
  // Asked before a key or a paste does any work: while an image streams
  // nothing is read from the clipboard and nothing is sent.
  ComTerminal1->MaySend = [this] {
    return !(engine_->StreamsImage() && RefusedDuringTransfer(ComTerminal1));
  };
  // A paste refused for its size or a clipboard that gave no answer: a
  // note at the view, no dialog, so the window stays as it was.
  ComTerminal1->OnPasteRefused = [this](const QString& message) {
    NotePasteRefused(ComTerminal1, message);
  };
  // The view's copy found the clipboard locked by another program: the
  // same note, and the clipboard keeps what it held.
  ComTerminal1->OnCopyRefused = [this](const QString& message) {
    NoteCopyRefused(ComTerminal1, message);
  };
}

// Typed and pasted bytes queue behind each other in the engine; they are
// refused only while an image streams.
void TFormComport::SendTyped(const std::string& bytes) {
  if (engine_->StreamsImage() && RefusedDuringTransfer(ComTerminal1)) return;  // started meanwhile
  if (!ComPort->Connected()) return;
  engine_->SendTyped(bytes);
}

// Nothing while the port is closed; the engine drops what an image or a
// line that lags behind leaves no room for (TTransferEngine.h).
void TFormComport::SendAnswer(const std::string& bytes) {
  if (ComPort->Connected()) engine_->SendAnswer(bytes);
}

// A refusal beeps and tells why at the refused control.
bool TFormComport::RefusedDuringTransfer(QWidget* at) {
  if (!engine_->Busy()) return false;
  NoteRefused(at);
  return true;
}

void TFormComport::AddProtokollString(const std::string& str) { Protokoll += str; }

void TFormComport::ComTerminal1StrRecieved(QObject*, const std::string& str) {
  AddProtokollString(str);  // the log keeps its own copy; the view's text stays untouched
}

void TFormComport::RunCommand(const TConsoleCommand& command, QWidget* at) {
  if (!RefusedDuringTransfer(at)) RunConsoleCommand(*ComPort, command);
}

void TFormComport::Button1Click(QObject*) { RunCommand(kBaud115Command, Button1); }

void TFormComport::Button3Click(QObject*) { RunCommand(kBaud9600Command, Button3); }

void TFormComport::Button4Click(QObject*) { RunCommand(kChorusCommand, Button4); }

// The engine sends "dl 800000", waits, reads the file and streams it; the
// bar follows what it reports (EngineChanged). The dialog's own event loop
// may have started a job meanwhile (a paste's answer): that refuses "dl"
// too. The last job's ending is shown before the bar starts anew.
void TFormComport::Button2Click(QObject*) {
  if (RefusedDuringTransfer(Button2) || !OpenDialog->Execute()) return;
  if (RefusedDuringTransfer(Button2)) return;
  EngineChanged();
  pb->ClearTexts();
  bar_ = TBarFollows::kCopy;
  engine_->StartImage(OpenDialog->FileName().toStdString());
}

void TFormComport::Button5Click(QObject*) { ComPort->Open(); }

void TFormComport::Button6Click(QObject*) { ComPort->Close(); }

// The report replaces the clipboard's contents, owned by the window; a
// clipboard that another program keeps locked raises the design's error
// (the application object shows it). Each of the report's characters
// stands for one of its 8-bit bytes, which the note counts.
void TFormComport::ButtonClipboardClick(QObject*) {
  const QString report =
      ClipboardReportText(Protokoll, GetWindowsVersionText(), GetWindowsVersionTextCoding());
  MakeClipboardWriter()->Write(TClipboardSource::kClipboard, report, *this);
  NoteCopied(ButtonClipboard, report.size());
}

void TFormComport::BeendenClick(QObject*) { close(); }

// A transfer in progress is stopped first (within one wait slice; a copy
// stalled in the file system is let go after the engine's shutdown limit);
// the window then closes and lets go of the port.
void TFormComport::closeEvent(QCloseEvent* event) {
  engine_->Shutdown();
  event->accept();
}

}  // namespace vorlix
