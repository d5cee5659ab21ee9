#include "ui/frmcomportbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "console/ConsoleCommands.h"
#include "console/ImageDownload.h"
#include "report/WindowsVersion.h"
#include "serial/TComComboBox.h"
#include "serial/TComPort.h"
#include "serial/TComPortWatcher.h"
#include "terminal/TComTerminal.h"
#include "ui/SystemClipboard.h"
#include "ui/FormComportDesign.h"
#include "ui/TBevel.h"
#include "ui/TEnterPressesButton.h"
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

// The window's side of a transfer: progress in `pb`, event passes, and the
// stop request of a closing window.
class TFormComport::TDownloadHostImpl final : public TDownloadHost {
 public:
  explicit TDownloadHostImpl(TFormComport& form) : form_(form) {}
  void ProcessEvents() override { QCoreApplication::processEvents(); }
  void ProgressStart(std::uint64_t size) override {
    form_.pb->BeginTransfer(static_cast<std::int64_t>(size));  // position 0, step 1, max size
  }
  void ProgressStep() override { form_.pb->StepIt(); }
  bool StopRequested() override { return form_.transfer_.StopRequested(); }

 private:
  TFormComport& form_;
};

TFormComport::TFormComport(THandlerRunner runner, QWidget* parent)
    : QWidget(parent), ComPort(std::make_unique<TComPort>()), runner_(std::move(runner)) {
  SetUpWindow();
  CreateControls();
  SetUpPort();
  WireButtons();
  WireTerminal();
}

TFormComport::~TFormComport() {
  ComPort->OnRxChunk = nullptr;
  ComPort->SetWaitHandler(nullptr);
  ComPort->Close();
}

void TFormComport::SetUpWindow() {
  setObjectName("FormComport");
  setWindowTitle(Text(design::kCaption));
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(design::kClientWidth, design::kClientHeight);
  move(PlaceOnScreen());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  SubstituteWhereMissing(Text(design::kFontName),
                         {Text(design::kFontStandIn), Text(design::kFontSuccessor)});
  QFont font(Text(design::kFontName));
  font.setPixelSize(design::kFontPixelHeight);
  setFont(font);
}

// The design position where the window fits on the screen there,
// otherwise just far enough moved to be wholly on it.
QPoint TFormComport::PlaceOnScreen() const {
  const QPoint design(design::kLeft, design::kTop);
  const QScreen* screen = QGuiApplication::screenAt(design);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return design;
  return FitOnScreen(design, size(), screen->availableGeometry());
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
  // The design's tab order among the window's controls.
  QWidget* const tabOrder[] = {Beenden,      ComTerminal1, ButtonClipboard, Button1,
                               Button2,      Button3,      Button4,         pb,
                               ComComboBox1, Button5,      Button6,         ComComboBox2};
  for (size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
  Beenden->setFocus();  // the chain starts where the design's does
  TEnterPressesButton::Install(this);
}

void TFormComport::SetUpPort() {
  watcher_ = std::make_unique<TComPortWatcher>(*ComPort);
  connect(watcher_.get(), &TComPortWatcher::DataWaiting, this,
          [this] { RunHandler(runner_, [this] { ComPort->PumpReceived(); }); });
  ComComboBox1->SetComPort(ComPort.get(), runner_);
  ComComboBox2->SetComPort(ComPort.get(), runner_);
  ComComboBox1->AllowApply = [this] { return !RefusedDuringTransfer(); };
  ComComboBox2->AllowApply = [this] { return !RefusedDuringTransfer(); };
  ComPort->SetWaitHandler([this] { return WhilePortWaits(); });
}

// A write that waits for the line keeps the window alive, as the transfer
// does between its bytes; closing the window gives the write up.
bool TFormComport::WhilePortWaits() {
  if (!transfer_.Busy()) return true;
  QCoreApplication::processEvents();
  return !transfer_.StopRequested();
}

// Runs a port operation of a handler as the window's one operation: see
// TTransferState for what is refused meanwhile and how closing waits for it.
void TFormComport::RunOnPort(const std::function<void()>& operation) {
  transfer_.Run(operation,
                [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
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
}

void TFormComport::SendTyped(const std::string& bytes) {
  if (RefusedDuringTransfer() || !ComPort->Connected()) return;
  RunOnPort([&] { ComPort->WriteStr(bytes); });
}

bool TFormComport::RefusedDuringTransfer() {
  if (!transfer_.Refuses()) return false;
  QApplication::beep();
  return true;
}

void TFormComport::AddProtokollString(const std::string& str) { Protokoll += str; }

void TFormComport::ComTerminal1StrRecieved(QObject*, const std::string& str) {
  AddProtokollString(str);  // the log keeps its own copy; the view's text stays untouched
}

void TFormComport::RunCommand(const TConsoleCommand& command) {
  if (!RefusedDuringTransfer()) RunOnPort([&] { RunConsoleCommand(*ComPort, command); });
}

void TFormComport::Button1Click(QObject*) { RunCommand(kBaud115Command); }

void TFormComport::Button3Click(QObject*) { RunCommand(kBaud9600Command); }

void TFormComport::Button4Click(QObject*) { RunCommand(kChorusCommand); }

void TFormComport::Button2Click(QObject*) {
  if (RefusedDuringTransfer() || !OpenDialog->Execute()) return;
  TDownloadHostImpl host(*this);
  const std::string fileName = OpenDialog->FileName().toStdString();
  // The bar says how the transfer ended, whichever way it ends.
  struct TBarEnd {
    TProgressBar* bar;
    ~TBarEnd() { bar->EndTransfer(); }
  } barEnd{pb};
  RunOnPort([&] { DownloadImage(*ComPort, fileName, host); });
}

void TFormComport::Button5Click(QObject*) { ComPort->Open(); }

void TFormComport::Button6Click(QObject*) { ComPort->Close(); }

void TFormComport::ButtonClipboardClick(QObject*) {
  PutReportOnClipboard(*this, Protokoll, GetWindowsVersionText(), GetWindowsVersionTextCoding());
}

void TFormComport::BeendenClick(QObject*) { close(); }

// A transfer or a write in progress is stopped first; the window closes
// once it has let go of the port and the file.
void TFormComport::closeEvent(QCloseEvent* event) {
  if (transfer_.MayClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace vorlix
