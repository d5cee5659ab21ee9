// The refill mark on Windows, where a sleep at the 1 ms timer period can
// end up to StreamWakeLateness() late: the engine keeps that much line
// queued when it sleeps, and never less than kRefillAtQueued bytes.
#include <gtest/gtest.h>

#include "console/StreamPriority.h"
#include "console/TTransferEngine.h"

namespace vorlix {
namespace {

TEST(WinStreamTimer, TheRefillMarkHoldsTheWakeUpLatenessInLineTime) {
  ASSERT_EQ(StreamWakeLateness(), std::chrono::microseconds(2000));
  const struct {
    int rate;
    int mark;
  } rows[] = {{110, 32}, {9600, 32}, {115200, 32}, {160000, 32}, {256000, 52}, {1000000, 64}};
  for (const auto& row : rows) EXPECT_EQ(RefillMark(row.rate), row.mark) << row.rate;
}

}  // namespace
}  // namespace vorlix
