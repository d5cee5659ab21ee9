// The window's answers to the box's status queries: they reach the box as
// typed bytes would while the line is free, leave the receive log alone,
// and are dropped without a word (no note, no beep, no error box) while
// the port is closed, while an image streams, and beyond what the line
// carries: a flood of queries gets no more answers than the line takes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPushButton>
#include <QtTest/QTest>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "FormFixture.h"
#include "console/TTransferEngine.h"
#include "serial/ComBackend.h"
#include "terminal/TComTerminal.h"
#include "tests/support/LineRecorder.h"
#include "ui/TNote.h"
#include "ui/TOpenDialog.h"
#include "ui/TProgressBar.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::FormTest;
using test::ManualLineFormTest;

// No note stands at any control: nothing was refused.
bool NoNote(const TFormComport& form) {
  const TNote* note = form.findChild<TNote*>();
  return note == nullptr || note->ShownAt() == nullptr;
}

// 100,000 queries (cursor position, device attributes, status in turn).
std::string QueryFlood() {
  std::string flood;
  for (int i = 0; i < 100'000; ++i)
    flood += i % 3 == 0 ? "\x1b[6n" : i % 3 == 1 ? "\x1b[c" : "\x1b[5n";
  return flood;
}

TEST_F(FormTest, TheBoxsQueriesAreAnsweredAndTheLogKeepsOnlyWhatItSent) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  const std::string asked = "dbox2> \x1b[3;7H\x1b[6n\x1b[c";
  pty.Send(asked);
  ASSERT_TRUE(PumpUntil([&] { return form.Protokoll.size() == asked.size(); }, 5000));
  const std::string answers = "\x1b[3;7R\x1b[?1;2c";
  std::string got;
  ASSERT_TRUE(PumpUntil(
      [&] {
        got += pty.Receive(answers.size() - got.size(), 10ms);
        return got.size() >= answers.size();
      },
      5000));
  EXPECT_EQ(got, answers);
  EXPECT_EQ(form.Protokoll, asked);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(NoNote(form));
}

TEST_F(FormTest, NothingGoesOutWhileThePortIsClosed) {
  form.ComTerminal1->ReceiveChunk("\x1b[6n\x1b[c\x1b[5n");
  form.ComTerminal1->FlushDisplay();
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.Transferring());
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  EXPECT_EQ(pty.ReceiveUntilQuiet(100ms), "");  // nothing kept for later either
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(NoNote(form));
}

class AnswersOnAManualLineTest : public test::ImageFormTest {
 protected:
  AnswersOnAManualLineTest() : ImageFormTest(27, "vorlix_ui_answers") {}
};

// The box asks while the image streams (a quarter in): the window answers
// nothing and says nothing; the box gets the command and the image, byte
// for byte, and nothing after them. Asked again afterwards, it answers.
TEST_F(AnswersOnAManualLineTest, NoAnswerWhileAnImageStreamsAndNoNote) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  test::LineRecorder recorder(pty);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  ASSERT_TRUE(RunLineUntilBarReaches(kImageSize / 4));
  std::string queries;
  for (int i = 0; i < 50; ++i) queries += "\x1b[6n\x1b[c\x1b[5n";
  pty.Send(queries);
  ASSERT_TRUE(RunLineUntil([&] { return form.Protokoll.size() == queries.size(); }));
  form.ComTerminal1->FlushDisplay();
  EXPECT_TRUE(NoNote(form));
  FinishLine();
  EXPECT_TRUE(errors.empty());
  const std::string expected = "dl 800000\r" + image;
  recorder.WaitFor(expected.size(), 5s);
  EXPECT_TRUE(recorder.Bytes() == expected);
  pty.Send("\x1b[5n");
  ASSERT_TRUE(RunLineUntil([&] { return form.Protokoll.size() == queries.size() + 4; }));
  form.ComTerminal1->FlushDisplay();
  FinishLine();
  recorder.WaitFor(expected.size() + 4, 5s);
  EXPECT_TRUE(recorder.Bytes() == expected + "\x1b[0n");
  EXPECT_TRUE(NoNote(form));
}

// 100,000 queries while the line stands still: the driver takes no more
// than the line's output queue and the answers' backlog, where answering
// every query would take some 570 KB; the rest is dropped, quietly.
TEST_F(AnswersOnAManualLineTest, AFloodGetsNoMoreAnswersThanTheLineCarries) {
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  const std::string flood = QueryFlood();
  for (std::size_t at = 0; at < flood.size(); at += 4096) {
    form.ComTerminal1->ReceiveChunk(flood.substr(at, 4096));
    form.ComTerminal1->FlushDisplay();
  }
  FinishLine();
  EXPECT_FALSE(form.Transferring());
  EXPECT_LE(written.load(), static_cast<std::size_t>(kOutputQueueSize) + kAnswerBacklogBytes);
  EXPECT_GT(written.load(), 0u);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(NoNote(form));
}

// The same flood while the box has stopped reading: the answers that wait
// for the line are given up at the write time-out without an error box,
// and "Beenden" closes the window.
TEST_F(AnswersOnAManualLineTest, AFloodTheBoxDoesNotReadEndsQuietly) {
  form.show();
  pty.StallSlave();  // before the port is ours: its exclusive mode refuses other opens
  QTest::mouseClick(form.Button5, Qt::LeftButton);
  const std::string flood = QueryFlood();
  for (std::size_t at = 0; at < flood.size(); at += 4096) {
    form.ComTerminal1->ReceiveChunk(flood.substr(at, 4096));
    form.ComTerminal1->FlushDisplay();
  }
  FinishLine();
  EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
  EXPECT_FALSE(form.Transferring());
  EXPECT_TRUE(NoNote(form));
  lineClock.SetMode(test::TManualLineClock::TMode::kRealTime);
  QTest::mouseClick(form.Beenden, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace vorlix
