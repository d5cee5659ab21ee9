// A paste waits for the clipboard's answer without blocking the view: the
// view asks its reader (here a fake the test answers), MaySend is asked
// before the read and again when the answer comes, each answer leads to
// what it says (text sent, a refusal with its text, nothing), a second
// paste while one waits does nothing, and a view that goes while a read
// is pending gives the read up without waiting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "terminal/TComTerminal.h"

namespace vorlix {
namespace {

// Records what the view asks for; the test answers when it likes.
class TFakeReader final : public TClipboardReader {
 public:
  struct TLog {
    std::vector<TClipboardSource> reads;
    int cancels = 0;
    bool destroyed = false;
  };
  TFakeReader(TLog& log, bool hasPrimary) : log_(log), hasPrimary_(hasPrimary) {}
  ~TFakeReader() override { log_.destroyed = true; }

  void Read(TClipboardSource source) override { log_.reads.push_back(source); }
  void Cancel() override { ++log_.cancels; }
  bool HasPrimary() const override { return hasPrimary_; }
  void Answer(TClipboardOutcome outcome, const QString& text = {}) {
    emit Answered({outcome, text});
  }

 private:
  TLog& log_;
  bool hasPrimary_;
};

class TerminalPasteReadTest : public ::testing::Test {
 protected:
  TerminalPasteReadTest() {
    auto reader = std::make_unique<TFakeReader>(log_, true);
    reader_ = reader.get();
    term_->SetClipboardReader(std::move(reader));
    term_->OnSendBytes = [this](const std::string& bytes) { sent_.push_back(bytes); };
    term_->OnPasteRefused = [this](const QString& message) {
      refusals_.push_back(message.toStdString());
    };
    term_->MaySend = [this] {
      ++asked_;
      return maySend_;
    };
  }

  void PasteKey() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
    QApplication::sendEvent(term_.get(), &press);
  }

  void MiddleClick() {
    const QPoint at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, term_->viewport()->mapToGlobal(at),
                      Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(term_->viewport(), &press);
  }

  TFakeReader::TLog log_;
  std::unique_ptr<TComTerminal> term_ = std::make_unique<TComTerminal>();
  TFakeReader* reader_ = nullptr;
  std::vector<std::string> sent_;
  std::vector<std::string> refusals_;
  int asked_ = 0;
  bool maySend_ = true;
};

TEST_F(TerminalPasteReadTest, EachAnswerLeadsToWhatItSays) {
  struct Row {
    const char* name;
    TClipboardOutcome outcome;
    const char* text;  // UTF-8
    std::vector<std::string> sent;
    std::vector<std::string> refusals;
  };
  const std::string tooLong(TComTerminal::kPasteTooLongText);
  const std::string noAnswer = "Die Zwischenablage antwortet nicht: nichts eingefügt";
  const Row rows[] = {
      {"text",
       TClipboardOutcome::kText,
       "ls\nGrüße",
       {"ls\rGr\xFC\xDF"
        "e"},
       {}},
      {"empty", TClipboardOutcome::kEmpty, "", {}, {}},
      {"too long by the reader's cap", TClipboardOutcome::kTooLong, "", {}, {tooLong}},
      {"no answer", TClipboardOutcome::kNoAnswer, "", {}, {noAnswer}},
  };
  for (const Row& row : rows) {
    sent_.clear();
    refusals_.clear();
    PasteKey();
    ASSERT_TRUE(term_->PastePending()) << row.name;
    EXPECT_TRUE(sent_.empty()) << row.name;  // nothing before the answer
    reader_->Answer(row.outcome, QString::fromUtf8(row.text));
    EXPECT_FALSE(term_->PastePending()) << row.name;
    EXPECT_EQ(sent_, row.sent) << row.name;
    EXPECT_EQ(refusals_, row.refusals) << row.name;
  }
  EXPECT_EQ(log_.reads.size(), 4u);
}

TEST_F(TerminalPasteReadTest, TheCharacterLimitIsCheckedOnTheAnswersText) {
  const QString atLimit(TComTerminal::kMaxPasteChars, u'a');
  PasteKey();
  reader_->Answer(TClipboardOutcome::kText, atLimit);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].size(), static_cast<std::size_t>(TComTerminal::kMaxPasteChars));
  PasteKey();
  reader_->Answer(TClipboardOutcome::kText, atLimit + "b");
  EXPECT_EQ(sent_.size(), 1u);
  EXPECT_EQ(refusals_, std::vector<std::string>{TComTerminal::kPasteTooLongText});
}

TEST_F(TerminalPasteReadTest, MaySendIsAskedBeforeTheReadAndAgainWhenTheAnswerComes) {
  maySend_ = false;
  PasteKey();
  EXPECT_EQ(asked_, 1);
  EXPECT_TRUE(log_.reads.empty());  // refused: the clipboard is not even asked
  EXPECT_FALSE(term_->PastePending());

  maySend_ = true;
  PasteKey();
  EXPECT_EQ(asked_, 2);
  ASSERT_EQ(log_.reads.size(), 1u);
  maySend_ = false;  // a transfer began while the clipboard was read
  for (const TClipboardOutcome outcome :
       {TClipboardOutcome::kText, TClipboardOutcome::kTooLong, TClipboardOutcome::kNoAnswer}) {
    if (outcome != TClipboardOutcome::kText) {
      maySend_ = true;
      PasteKey();
      maySend_ = false;
    }
    const int before = asked_;
    reader_->Answer(outcome, "text");
    EXPECT_EQ(asked_, before + 1);
    EXPECT_FALSE(term_->PastePending());
  }
  EXPECT_TRUE(sent_.empty());      // nothing sent
  EXPECT_TRUE(refusals_.empty());  // MaySend's owner told the user why
}

TEST_F(TerminalPasteReadTest, APasteWhileOneWaitsDoesNothing) {
  PasteKey();
  PasteKey();
  MiddleClick();
  EXPECT_EQ(log_.reads, std::vector<TClipboardSource>{TClipboardSource::kClipboard});
  reader_->Answer(TClipboardOutcome::kText, "one");
  EXPECT_EQ(sent_, std::vector<std::string>{"one"});
  MiddleClick();  // answered: the next paste reads again
  EXPECT_EQ(log_.reads, (std::vector<TClipboardSource>{TClipboardSource::kClipboard,
                                                       TClipboardSource::kPrimary}));
}

TEST_F(TerminalPasteReadTest, AMiddleClickReadsThePrimarySelectionWhereThereIsOne) {
  auto reader = std::make_unique<TFakeReader>(log_, false);
  term_->SetClipboardReader(std::move(reader));
  MiddleClick();
  EXPECT_TRUE(log_.reads.empty());
  EXPECT_FALSE(term_->PastePending());
  EXPECT_EQ(asked_, 0);
}

TEST_F(TerminalPasteReadTest, AViewThatGoesGivesItsPendingReadUp) {
  PasteKey();
  ASSERT_TRUE(term_->PastePending());
  term_.reset();
  EXPECT_TRUE(log_.destroyed);  // the reader goes with the view, no answer awaited
  EXPECT_TRUE(sent_.empty());
}

}  // namespace
}  // namespace vorlix
