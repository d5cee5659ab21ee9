// The pty line: raw slave settings from the start, the hang-up state that
// tells whether the PC holds its port, the slave's rate however it was set,
// bytes passing unaltered, and the pulled plug.
#include "boxsim/PtyLine.h"

// The kernel's termios2; not mixed with <termios.h> in this file.
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <thread>

#include "SlavePort.h"

namespace vorlix::boxsim {
namespace {

struct TTermiosRow {
  unsigned cflag;
  unsigned ospeed;
  int rate;
};

class TermiosRates : public testing::TestWithParam<TTermiosRow> {};

TEST_P(TermiosRates, ReadTheCodeOrTheArbitraryRate) {
  EXPECT_EQ(LineRateFromTermios(GetParam().cflag, GetParam().ospeed), GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TermiosRates,
    testing::Values(TTermiosRow{B9600, 0, 9600}, TTermiosRow{B115200 | CS8 | CREAD, 9600, 115200},
                    TTermiosRow{B300, 300, 300}, TTermiosRow{B4000000, 0, 4000000},
                    TTermiosRow{BOTHER | CS8, 12345, 12345}, TTermiosRow{BOTHER, 115200, 115200},
                    TTermiosRow{B0, 0, 0}),
    [](const auto& info) {  // the rate, read from a rate code or from the arbitrary speed
      return std::string((info.param.cflag & CBAUD) == BOTHER ? "Other" : "Code") +
             std::to_string(info.param.rate);
    });

std::string ReadAll(int fd, std::size_t count) {
  std::string out;
  for (int tries = 0; tries < 200 && out.size() < count; ++tries) {
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
      out.append(buffer, static_cast<std::size_t>(n));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return out;
}

// The pty hands bytes over through a kernel work queue: give it a moment.
bool BecomesReadable(const TPtyLine& line) {
  for (int tries = 0; tries < 200; ++tries) {
    if (line.Probe().readable) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(PtyLine, TheSlaveIsRawAtTheInitialRateBeforeAnyoneSetsIt) {
  TPtyLine line(19200);
  const int slave = open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  struct termios2 tio {};
  ASSERT_EQ(ioctl(slave, TCGETS2, &tio), 0);
  close(slave);
  EXPECT_EQ(tio.c_iflag, 0u);
  EXPECT_EQ(tio.c_oflag, 0u);
  EXPECT_EQ(tio.c_lflag, 0u);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<unsigned>(CS8));
  EXPECT_EQ(tio.c_ospeed, 19200u);
  EXPECT_EQ(line.SlaveRate(0), 19200);
}

TEST(PtyLine, ReportsWhetherThePcHoldsItsPort) {
  TPtyLine line(9600);
  EXPECT_TRUE(line.Probe().peerClosed);
  {
    test::TSlavePort pc(line.SlavePath(), 9600);
    EXPECT_FALSE(line.Probe().peerClosed);
    EXPECT_FALSE(line.Probe().readable);
    pc.Write("x");
    EXPECT_TRUE(BecomesReadable(line));
  }
  EXPECT_TRUE(line.Probe().peerClosed);
  EXPECT_TRUE(line.Probe().readable);  // the byte is still on its way
  char c = 0;
  EXPECT_EQ(line.Read(&c, 1), 1u);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(line.Read(&c, 1), 0u);
  test::TSlavePort again(line.SlavePath(), 9600);
  EXPECT_FALSE(line.Probe().peerClosed);
}

TEST(PtyLine, FollowsTheSlaveRateSetEitherWay) {
  TPtyLine line(9600);
  test::TSlavePort pc(line.SlavePath(), 250000);
  EXPECT_EQ(line.SlaveRate(0), 250000);
  pc.SetStandardRate(B57600);
  EXPECT_EQ(line.SlaveRate(0), 57600);
  pc.SetStandardRate(B115200);
  EXPECT_EQ(line.SlaveRate(0), 115200);
}

TEST(PtyLine, PassesEveryByteValueUnalteredBothWays) {
  TPtyLine line(9600);
  test::TSlavePort pc(line.SlavePath(), 9600);
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(line.Write(all), all.size());
  EXPECT_EQ(pc.ReadCount(all.size(), std::chrono::seconds(2)), all);
  pc.Write(all);
  EXPECT_EQ(ReadAll(line.MasterFd(), all.size()), all);
}

TEST(PtyLine, HangUpIsSeenByThePc) {
  TPtyLine line(9600);
  test::TSlavePort pc(line.SlavePath(), 9600);
  line.HangUp();
  EXPECT_FALSE(line.IsOpen());
  EXPECT_TRUE(pc.SeesHangUp(std::chrono::seconds(1)));
  char c;
  EXPECT_EQ(line.Read(&c, 1), 0u);
  EXPECT_EQ(line.Write("x"), 0u);
}

}  // namespace
}  // namespace vorlix::boxsim
