// The pickers apply only a change: picking the entry a picker already shows
// leaves the port alone (no close, no reopen, no flush).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/ComBackend.h"
#include "serial/TComComboBox.h"
#include "serial/TComPort.h"

namespace vorlix {
namespace {

// A backend that only records what is asked of it.
class RecordingBackend final : public TComBackend {
 public:
  explicit RecordingBackend(std::vector<std::string>& calls) : calls_(calls) {}
  void Open(const std::string& port, int bitsPerSecond) override {
    calls_.push_back("open " + port + " " + std::to_string(bitsPerSecond));
    open_ = true;
  }
  void Close() override {
    calls_.push_back("close");
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  void SetBitsPerSecond(int bitsPerSecond) override {
    calls_.push_back("rate " + std::to_string(bitsPerSecond));
  }
  size_t TryTransmit(const char*, size_t size, const char*) override { return size; }
  int OutputQueued() const override { return 0; }
  std::string ReadAvailable(bool& hungUp) override {
    hungUp = false;
    return {};
  }
  int PollHandle() const override { return -1; }

 private:
  std::vector<std::string>& calls_;
  bool open_ = false;
};

// What the user does: choose the entry at `index` from the list.
void Pick(TComComboBox& picker, int index) {
  picker.setCurrentIndex(index);
  emit picker.activated(index);
}

struct PickRow {
  const char* what;
  TComProperty property;
  const char* shown;               // the entry the picker shows before the picks
  std::vector<std::string> picks;  // entries picked one after another
  std::vector<std::string> calls;  // what reached the open port's backend
};

// The port picker's list is the system's; two names are added to it and the
// first is picked once, so the picker shows it as the user's choice.
const PickRow kPicks[] = {
    {"the shown rate again: nothing", TComProperty::cpBaudRate, "9600", {"9600"}, {}},
    {"another rate, then it again: applied once",
     TComProperty::cpBaudRate,
     "9600",
     {"57600", "57600"},
     {"rate 57600"}},
    {"back and forth: each change applied",
     TComProperty::cpBaudRate,
     "9600",
     {"57600", "9600"},
     {"rate 57600", "rate 9600"}},
    {"the shown port again: no close, no reopen", TComProperty::cpPort, "pts/90", {"pts/90"}, {}},
    {"another port: closed and opened there",
     TComProperty::cpPort,
     "pts/90",
     {"pts/91", "pts/91"},
     {"close", "open pts/91 9600"}},
};

TEST(Picker, AppliesOnlyAChange) {
  for (const auto& row : kPicks) {
    std::vector<std::string> calls;
    TComPort port(std::make_unique<RecordingBackend>(calls));
    TComComboBox picker(row.property);
    picker.SetComPort(&port, nullptr);
    if (row.property == TComProperty::cpPort) {
      picker.addItem("pts/90");
      picker.addItem("pts/91");
      Pick(picker, picker.findText(row.shown));
    }
    ASSERT_EQ(picker.currentText(), row.shown) << row.what;
    port.Open();
    calls.clear();
    for (const auto& pick : row.picks) Pick(picker, picker.findText(QString::fromStdString(pick)));
    EXPECT_EQ(calls, row.calls) << row.what;
  }
}

}  // namespace
}  // namespace vorlix
