// The window against a line that ends or stalls under it: "schließen" and
// "öffnen" handled in one event pass end a transfer with the closed port's
// error (the box's copy never goes on past the hole the close left), and
// closing the window while the engine waits for a box that stopped reading
// gives the stream up at once instead of waiting out its time-out. The
// engine runs on a line the test steps, so each action comes at a known
// point of the transfer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>
#include <fstream>
#include <random>

#include "FormFixture.h"
#include "terminal/TComTerminal.h"
#include "tests/support/LineRecorder.h"
#include "ui/TOpenDialog.h"
#include "ui/TProgressBar.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::ManualLineFormTest;
using test::TManualLineClock;

class IntegrityTest : public test::ImageFormTest {
 protected:
  IntegrityTest() : ImageFormTest(12, "vorlix_ui_integrity") {}
};

TEST_F(IntegrityTest, SchliessenThenOeffnenInOnePassEndsTheTransfer) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_TRUE(RunLineUntilBarReaches(kImageSize / 4));
  QTest::mouseClick(form.Button6, Qt::LeftButton);  // both while the engine waits
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  FinishLine();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "TransmitCommChar function failed (win error code: 9)");
  EXPECT_TRUE(form.ComPort->Connected());  // "öffnen" took
  const auto sent = static_cast<size_t>(form.pb->Position());
  EXPECT_LT(sent, image.size());
  recorder.WaitFor(image.size(), 300ms);
  const std::string got = recorder.Bytes();
  const std::string expected = "dl 800000\r" + image;
  EXPECT_LT(got.size(), expected.size());
  EXPECT_EQ(got, expected.substr(0, got.size()));  // no byte after the hole
}

// What the user starts while the box has stopped reading.
struct TStalledCase {
  const char* name;
  std::function<void(TFormComport& form)> start;
};

void PrintTo(const TStalledCase& c, std::ostream* os) { *os << c.name; }

const TStalledCase kStalledCases[] = {
    {"TypedKey", [](TFormComport& f) { QTest::keyClicks(f.ComTerminal1, "x"); }},
    {"Download", [](TFormComport& f) { QTest::mouseClick(f.Button2, Qt::LeftButton); }},
};

class StalledLineTest : public IntegrityTest, public testing::WithParamInterface<TStalledCase> {};

// The stream would time out after 1.1 s with "WriteFile function failed"
// or "TransmitCommChar function failed"; "Beenden", clicked after the
// write has waited 0.6 s of it, gives it up instead, with no error, and
// the window closes. (A fixed command waits on the window's thread, as
// designed, and ends by its time-out.)
TEST_P(StalledLineTest, BeendenWhileAWriteWaitsClosesTheWindowWithoutAnError) {
  form.show();
  pty.StallSlave();  // before the port is ours: its exclusive mode refuses other opens
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  GetParam().start(form);
  ASSERT_TRUE(RunLineUntil([&] { return lineClock.Now() >= TLineClock::TimePoint{} + 600ms; }));
  lineClock.SetMode(TManualLineClock::TMode::kRealTime);  // closing waits for the engine's stop
  QTest::mouseClick(form.Beenden, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
  EXPECT_FALSE(form.Transferring());
}

INSTANTIATE_TEST_SUITE_P(Writes, StalledLineTest, testing::ValuesIn(kStalledCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlix
