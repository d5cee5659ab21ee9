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

namespace vorlix {

class TComPort;

enum class TComProperty { cpPort, cpBaudRate };

// Runs a piece of the picker's code that may fail (reading the port list,
// applying a choice) so that the failure is shown and the picker goes on.
using TComGuard = std::function<void(const std::function<void()>&)>;

class TComComboBox : public QComboBox {
  Q_OBJECT

 public:
  TComComboBox(TComProperty property, QWidget* parent = nullptr);

  // Binds the picker to `port`, fills it and selects the port's current
  // value (nothing when the list lacks it). Port names are read and choices
  // applied through `guard`, so "Registry error" and the port's errors
  // reach the error box.
  void SetComPort(TComPort* port, TComGuard guard);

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
  void Guarded(const std::function<void()>& code);

  TComGuard guard_;
  int appliedIndex_ = -1;
};

}  // namespace vorlix
