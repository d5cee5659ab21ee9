/*
 * Fills a picker with port names or rates and passes the user's choice on to the bound port.
 * Binding fills the list, then selects the port's value; a later pick goes through ApplyPicked,
 * which compares it with the last settled index, asks AllowApply and sets the port inside the
 * runner. That index is what a refused pick returns to.
 */
#include "serial/TComComboBox.h"

#include "serial/BaudRates.h"
#include "serial/ComBackend.h"
#include "serial/TComPort.h"

namespace vorlix {

TComComboBox::TComComboBox(TComProperty property, QWidget* parent)
    : QComboBox(parent), property_(property) {
  // Qt emits activated for user choices only, so the setCurrentIndex calls here never reach the
  // port.
  connect(this, &QComboBox::activated, this, &TComComboBox::ApplyPicked);
}

void TComComboBox::SetComPort(TComPort* port, THandlerRunner runner) {
  port_ = port;
  runner_ = std::move(runner);
  Fill();
  SelectText(PortValueText());
}

QString TComComboBox::PortValueText() const {
  if (port_ == nullptr) return {};
  if (property_ == TComProperty::cpPort) return QString::fromStdString(port_->Port());
  const auto text = BaudRateToText(port_->BaudRate());
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void TComComboBox::Fill() {
  clear();
  if (property_ == TComProperty::cpBaudRate) {
    for (const auto& entry : kBaudRates) {
      addItem(QString::fromLatin1(entry.text.data(), static_cast<qsizetype>(entry.text.size())));
    }
    return;
  }
  RunHandler(runner_, [this] {
    for (const auto& name : EnumComPorts()) addItem(QString::fromStdString(name));
  });
}

void TComComboBox::SelectText(const QString& text) {
  // A text not in the list gives -1, which leaves the picker without a selection.
  appliedIndex_ = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  setCurrentIndex(appliedIndex_);
}

void TComComboBox::showPopup() {
  if (property_ == TComProperty::cpPort) {
    // Kept as text because Fill clears the list and an entry's index may differ after the new
    // read.
    const QString current = currentIndex() >= 0 ? currentText() : QString();
    Fill();
    SelectText(current);  // an empty text selects nothing, as before
  }
  QComboBox::showPopup();
}

// Only a change is applied: picking the entry already shown would close
// and reopen the port (flushing both directions) for nothing.
void TComComboBox::ApplyPicked(int index) {
  if (index == appliedIndex_) return;
  if (AllowApply && !AllowApply()) {
    setCurrentIndex(appliedIndex_);
    return;
  }
  appliedIndex_ = index;
  if (port_ == nullptr || index < 0) return;
  const std::string text = itemText(index).toStdString();
  RunHandler(runner_, [this, text] {
    if (property_ == TComProperty::cpPort) {
      port_->SetPort(text);
    } else if (const auto rate = BaudRateFromText(text)) {
      port_->SetBaudRate(*rate);
    }
  });
}

}  // namespace vorlix
