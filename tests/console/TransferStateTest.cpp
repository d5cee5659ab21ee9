// TTransferState: one port operation at a time, what is refused meanwhile,
// and how closing the window waits for the operation, however it ends.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/TTransferState.h"

namespace vorlix {
namespace {

// Records what the state reports inside and after an operation.
struct Probe {
  TTransferState state;
  std::vector<std::string> events;
  void Close() { events.push_back(state.Busy() ? "close while busy" : "close"); }
  void Run(const std::function<void()>& operation) {
    state.Run(operation, [this] { Close(); });
  }
};

TEST(TransferStateTest, IdleRefusesNothingAndMayCloseAtOnce) {
  TTransferState state;
  EXPECT_FALSE(state.Busy());
  EXPECT_FALSE(state.Refuses());
  EXPECT_FALSE(state.StopRequested());
  EXPECT_TRUE(state.MayClose());
  EXPECT_FALSE(state.StopRequested());  // nothing to stop
}

TEST(TransferStateTest, WhileRunningItIsBusyAndRefuses) {
  Probe probe;
  bool busy = false;
  bool refuses = false;
  probe.Run([&] {
    busy = probe.state.Busy();
    refuses = probe.state.Refuses();
  });
  EXPECT_TRUE(busy);
  EXPECT_TRUE(refuses);
  EXPECT_FALSE(probe.state.Busy());
  EXPECT_FALSE(probe.state.Refuses());
  EXPECT_TRUE(probe.events.empty());  // nobody asked to close
}

// How the operation ends: it returns, it fails, or it stops when asked.
enum class TEnding { kReturns, kFails, kStopsWhenAsked };

struct TCloseCase {
  const char* name;
  TEnding ending;
};

void PrintTo(const TCloseCase& c, std::ostream* os) { *os << c.name; }

const TCloseCase kCloseCases[] = {
    {"OperationReturns", TEnding::kReturns},
    {"OperationFails", TEnding::kFails},
    {"OperationStopsWhenAsked", TEnding::kStopsWhenAsked},
};

class TransferStateCloseTest : public testing::TestWithParam<TCloseCase> {};

TEST_P(TransferStateCloseTest, CloseDuringAnOperationStopsItAndClosesOnceItEnded) {
  Probe probe;
  bool mayClose = true;
  bool stopSeen = false;
  const auto operation = [&] {
    mayClose = probe.state.MayClose();  // the user closes the window meanwhile
    stopSeen = probe.state.StopRequested();
    probe.events.push_back("operation ends");
    if (GetParam().ending == TEnding::kFails) throw std::runtime_error("port failed");
  };
  if (GetParam().ending == TEnding::kFails) {
    EXPECT_THROW(probe.Run(operation), std::runtime_error);
  } else {
    probe.Run(operation);
  }
  EXPECT_FALSE(mayClose);
  EXPECT_TRUE(stopSeen);
  EXPECT_EQ(probe.events, (std::vector<std::string>{"operation ends", "close"}));
  EXPECT_FALSE(probe.state.Busy());
  EXPECT_FALSE(probe.state.StopRequested());
  EXPECT_TRUE(probe.state.MayClose());  // the close that follows goes through
}

INSTANTIATE_TEST_SUITE_P(Endings, TransferStateCloseTest, testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransferStateTest, AStopRequestDoesNotCarryOverToTheNextOperation) {
  Probe probe;
  probe.Run([&] { probe.state.MayClose(); });
  bool stopSeen = true;
  probe.Run([&] { stopSeen = probe.state.StopRequested(); });
  EXPECT_FALSE(stopSeen);
  EXPECT_EQ(probe.events, std::vector<std::string>{"close"});  // only after the first
}

}  // namespace
}  // namespace vorlix
