#include "ui/frmcomportbox.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "console/ConsoleCommands.h"
#include "console/ImageDownload.h"
#include "report/ClipboardReport.h"
#include "report/WindowsVersion.h"
#include "serial/TComComboBox.h"
#include "serial/TComPort.h"
#include "serial/TComPortWatcher.h"
#include "terminal/TComTerminal.h"
#include "text/Cp1252.h"
#include "ui/FormComportDesign.h"
#include "ui/TBevel.h"
#include "ui/TOpenDialog.h"
#include "ui/TProgressBar.h"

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
    form_.pb->SetPosition(0);
    form_.pb->SetStep(1);
    form_.pb->SetMax(static_cast<std::int64_t>(size));
  }
  void ProgressStep() override { form_.pb->StepIt(); }
  bool StopRequested() override { return form_.stopTransfer_; }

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
  ComPort->Close();
}

void TFormComport::SetUpWindow() {
  setObjectName("FormComport");
  setWindowTitle(Text(design::kCaption));
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(design::kClientWidth, design::kClientHeight);
  move(design::kLeft, design::kTop);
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
  // The design's tab order among the window's controls.
  QWidget* const tabOrder[] = {Beenden,      ComTerminal1, ButtonClipboard, Button1,
                               Button2,      Button3,      Button4,         pb,
                               ComComboBox1, Button5,      Button6,         ComComboBox2};
  for (size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void TFormComport::SetUpPort() {
  watcher_ = std::make_unique<TComPortWatcher>(*ComPort);
  connect(watcher_.get(), &TComPortWatcher::DataWaiting, this,
          [this] { RunHandler(runner_, [this] { ComPort->PumpReceived(); }); });
  ComComboBox1->SetComPort(ComPort.get(), runner_);
  ComComboBox2->SetComPort(ComPort.get(), runner_);
  ComComboBox1->AllowApply = [this] { return !RefusedDuringTransfer(); };
  ComComboBox2->AllowApply = [this] { return !RefusedDuringTransfer(); };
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
  ComPort->WriteStr(bytes);
}

bool TFormComport::RefusedDuringTransfer() {
  if (!transferring_) return false;
  QApplication::beep();
  return true;
}

void TFormComport::AddProtokollString(const std::string& str) { Protokoll += str; }

void TFormComport::ComTerminal1StrRecieved(QObject*, const std::string& str) {
  AddProtokollString(str);  // the log keeps its own copy; the view's text stays untouched
}

void TFormComport::Button1Click(QObject*) {
  if (!RefusedDuringTransfer()) RunConsoleCommand(*ComPort, kBaud115Command);
}

void TFormComport::Button3Click(QObject*) {
  if (!RefusedDuringTransfer()) RunConsoleCommand(*ComPort, kBaud9600Command);
}

void TFormComport::Button4Click(QObject*) {
  if (!RefusedDuringTransfer()) RunConsoleCommand(*ComPort, kChorusCommand);
}

void TFormComport::Button2Click(QObject*) {
  if (RefusedDuringTransfer() || !OpenDialog->Execute()) return;
  TDownloadHostImpl host(*this);
  transferring_ = true;
  stopTransfer_ = false;
  struct TTransferEnd {
    TFormComport& form;
    ~TTransferEnd() {
      form.transferring_ = false;
      if (form.closeAfterTransfer_)
        QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
    }
  } end{*this};
  DownloadImage(*ComPort, OpenDialog->FileName().toStdString(), host);
}

void TFormComport::Button5Click(QObject*) { ComPort->Open(); }

void TFormComport::Button6Click(QObject*) { ComPort->Close(); }

void TFormComport::ButtonClipboardClick(QObject*) {
  const std::string report = BuildClipboardReport(Protokoll, GetWindowsVersionText());
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(Cp1252ToUtf16(report)));
}

void TFormComport::BeendenClick(QObject*) { close(); }

// A transfer in progress is stopped first; the window closes once its loop
// has let go of the port and the file.
void TFormComport::closeEvent(QCloseEvent* event) {
  if (transferring_) {
    stopTransfer_ = true;
    closeAfterTransfer_ = true;
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace vorlix
