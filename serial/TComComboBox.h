// TComComboBox: a drop-down list picking one setting of a TComPort, the
// port name or the rate. Filling it and selecting the port's current value
// applies nothing; a choice the user makes is applied at once, when it
// differs from the entry the picker showed (picking that again applies
// nothing). It is never
// updated from the port afterwards. The port list is read again each time
// the list drops down (adapters get plugged in while the program runs),
// keeping the current entry.
#pragma once

#include <QComboBox>
#include <functional>

#include "serial/THandlerRunner.h"

namespace vorlix {

class TComPort;

enum class TComProperty { cpPort, cpBaudRate };

class TComComboBox : public QComboBox {
  Q_OBJECT

 public:
  TComComboBox(TComProperty property, QWidget* parent = nullptr);

  // Binds the picker to `port`, fills it and selects the port's current
  // value (nothing when the list lacks it). Port names are read and choices
  // applied through `runner`, so "Registry error" and the port's errors
  // reach the error box and the picker goes on.
  void SetComPort(TComPort* port, THandlerRunner runner);

  // Asked before a user's choice is applied; returning false refuses it and
  // the picker returns to its previous entry.
  std::function<bool()> AllowApply;

  // Drops the list down; the port picker reads the port list again first.
  void showPopup() override;

 private:
  void Fill();
  void SelectText(const QString& text);
  void ApplyPicked(int index);
  QString PortValueText() const;

  TComProperty property_;
  TComPort* port_ = nullptr;
  THandlerRunner runner_;
  int appliedIndex_ = -1;
};

}  // namespace vorlix
