// A write that waits for a line that does not take its bytes (the box
// stopped reading, the pty's buffer is full) asks the port's wait handler
// while it waits: the handler may give the write up (EAbort), and when it
// closes the port, or closes and opens it again, the write fails as on a
// closed port instead of going on over another line. And the line's
// generation moves on with every close and rate change.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "serial/EComPort.h"
#include "serial/TComPort.h"
#include "tests/support/PtyPair.h"

namespace vorlix {
namespace {

using test::PtyPair;

class WaitHandlerTest : public ::testing::Test {
 protected:
  WaitHandlerTest() {
    port.SetPort(pty.PortName());
    port.Open();
  }

  // The box stops reading. The slave is filled while the port is closed:
  // its exclusive mode would refuse a second open by an ordinary user.
  void FillTheLine() {
    port.Close();
    pty.StallSlave();
    port.Open();
  }

  PtyPair pty;
  TComPort port;
};

// What the handler does when it is asked, and what the waiting write must
// end with ("" for EAbort).
struct TWaitCase {
  const char* name;
  std::function<bool(TComPort& port)> handler;
  std::string typedKeyError;   // WriteStr
  std::string immediateError;  // TransmitChar
};

void PrintTo(const TWaitCase& c, std::ostream* os) { *os << c.name; }

const TWaitCase kWaitCases[] = {
    {"GivesUp", [](TComPort&) { return false; }, "", ""},
    {"ClosesThePort",
     [](TComPort& port) {
       port.Close();
       return true;
     },
     "WriteFile function failed (win error code: 9)",
     "TransmitCommChar function failed (win error code: 9)"},
    {"ClosesAndOpensThePort",
     [](TComPort& port) {
       port.Close();
       port.Open();
       return true;
     },
     "WriteFile function failed (win error code: 9)",
     "TransmitCommChar function failed (win error code: 9)"},
};

class WaitCaseTest : public WaitHandlerTest, public ::testing::WithParamInterface<TWaitCase> {
 protected:
  // Runs `write` against the full line with the case's handler; returns
  // "" for EAbort, else the error's text.
  std::string EndOf(const std::function<void()>& write) {
    FillTheLine();
    calls = 0;
    port.SetWaitHandler([this] {
      ++calls;
      return GetParam().handler(port);
    });
    try {
      write();
    } catch (const EAbort&) {
      return "";
    } catch (const EComPort& error) {
      return error.what();
    }
    return "no error";
  }
  int calls = 0;
};

TEST_P(WaitCaseTest, AWaitingTypedKeyEndsAsTheHandlerSays) {
  EXPECT_EQ(EndOf([&] { port.WriteStr("k"); }), GetParam().typedKeyError);
  EXPECT_EQ(calls, 1);
}

TEST_P(WaitCaseTest, AWaitingImmediateCharacterEndsAsTheHandlerSays) {
  EXPECT_EQ(EndOf([&] { port.TransmitChar('c'); }), GetParam().immediateError);
  EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Handlers, WaitCaseTest, testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaitHandlerTest, AHandlerThatKeepsWaitingIsAskedUntilTheTimeOut) {
  FillTheLine();
  int calls = 0;
  port.SetWaitHandler([&] { return ++calls > 0; });
  try {
    port.WriteStr("k");
    FAIL();
  } catch (const EComPort& error) {
    EXPECT_STREQ(error.what(), "WriteFile function failed (win error code: 110)");
  }
  EXPECT_GE(calls, 2);  // asked again and again within the 1.1 s
}

TEST_F(WaitHandlerTest, AWriteThatNeedsNoWaitDoesNotAsk) {
  int calls = 0;
  port.SetWaitHandler([&] { return ++calls, false; });
  port.WriteStr("abc");
  port.TransmitChar('d');
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(pty.Receive(4, std::chrono::milliseconds(1000)), "abcd");
}

struct TGenerationCase {
  const char* name;
  std::function<void(TComPort& port)> action;
  bool ends;
};

void PrintTo(const TGenerationCase& c, std::ostream* os) { *os << c.name; }

const TGenerationCase kGenerationCases[] = {
    {"Close", [](TComPort& p) { p.Close(); }, true},
    {"CloseThenOpen",
     [](TComPort& p) {
       p.Close();
       p.Open();
     },
     true},
    {"SetPortWhileOpen", [](TComPort& p) { p.SetPort(p.Port()); }, true},
    {"RateChangeWhileOpen", [](TComPort& p) { p.SetBaudRate(TBaudRate::br115200); }, true},
    {"OpenWhileOpen", [](TComPort& p) { p.Open(); }, false},
    {"SendingBytes", [](TComPort& p) { p.TransmitChar('x'), p.WriteStr("y"); }, false},
};

class GenerationTest : public WaitHandlerTest,
                       public ::testing::WithParamInterface<TGenerationCase> {};

TEST_P(GenerationTest, TheLineEndsOnCloseAndRateChangeOnly) {
  const std::uint64_t line = port.LineGeneration();
  GetParam().action(port);
  EXPECT_EQ(port.LineGeneration() != line, GetParam().ends);
  std::string error;
  try {
    port.TransmitCharOnLine('z', line);
  } catch (const EComPort& e) {
    error = e.what();
  }
  EXPECT_EQ(error, GetParam().ends ? "TransmitCommChar function failed (win error code: 9)" : "");
}

INSTANTIATE_TEST_SUITE_P(Actions, GenerationTest, testing::ValuesIn(kGenerationCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlix
