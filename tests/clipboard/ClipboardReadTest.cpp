// The Qt-free core of reading the clipboard: the cap arithmetic of an X11
// transfer (whole and INCR), and the detached read that the Windows reader
// abandons at its deadline (this file also runs under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clipboard/DetachedRead.h"
#include "clipboard/SelectionText.h"

namespace vorlix {
namespace {

TEST(ClipboardReadLimits, TheCapHoldsTheLongestPasteInEveryEncoding) {
  EXPECT_EQ(kMaxPasteChars, 65536u);
  EXPECT_GE(kClipboardCapBytes, 4 * kMaxPasteChars);  // UTF-8 or UTF-16, 4 bytes a character
  EXPECT_EQ(kClipboardDeadlineMs, 1000);
}

TEST(SelectionText, GetPropertyAsksForTheRestOfTheCapAndOneUnitMore) {
  struct Row {
    std::size_t cap;
    std::size_t gathered;  // by INCR chunks before
    std::uint32_t units;
  };
  const Row rows[] = {{8, 0, 3},  {9, 0, 4},   {10, 0, 4}, {12, 0, 4},
                      {13, 0, 5}, {12, 12, 1}, {12, 5, 3}, {kClipboardCapBytes, 0, 65537}};
  for (const Row& row : rows) {
    TSelectionText text(row.cap);
    ASSERT_TRUE(text.StartIncr(0));
    ASSERT_TRUE(text.TakeChunk(std::string(row.gathered, 'x'), 0));
    EXPECT_EQ(text.PropertyUnits(), row.units) << row.cap << " " << row.gathered;
    // What the units fetch is always more than what the cap leaves.
    EXPECT_GT(4u * text.PropertyUnits(), row.cap - row.gathered);
  }
}

TEST(SelectionText, AWholeValueIsTakenUpToTheCapAndRefusedBeyond) {
  struct Row {
    std::size_t fetched;
    std::uint32_t bytesAfter;
    bool taken;
  };
  const Row rows[] = {{0, 0, true},   {10, 0, true},
                      {16, 0, true},  {17, 0, false},  // fetched more than the cap
                      {12, 4, false},                  // the server still holds some
                      {16, 1, false}};
  for (const Row& row : rows) {
    TSelectionText text(16);
    EXPECT_EQ(text.TakeWhole(std::string(row.fetched, 'w'), row.bytesAfter), row.taken)
        << row.fetched << " + " << row.bytesAfter;
    EXPECT_EQ(text.Done(), row.taken);
    EXPECT_EQ(text.Bytes(), row.taken ? std::string(row.fetched, 'w') : "");
  }
}

TEST(SelectionText, IncrGathersChunksAndStopsAsSoonAsTheCapIsPassed) {
  TSelectionText announcedTooMuch(16);
  EXPECT_FALSE(announcedTooMuch.StartIncr(17));

  TSelectionText text(16);
  ASSERT_TRUE(text.StartIncr(16));
  EXPECT_TRUE(text.TakeChunk("abcdef", 0));
  EXPECT_FALSE(text.Done());
  EXPECT_TRUE(text.TakeChunk("ghijklmnop", 0));  // exactly the cap
  EXPECT_TRUE(text.TakeChunk("", 0));            // the end
  EXPECT_TRUE(text.Done());
  EXPECT_EQ(text.Bytes(), "abcdefghijklmnop");

  struct Row {
    const char* name;
    std::vector<std::string> chunks;
    std::uint32_t lastBytesAfter;
  };
  const Row refused[] = {
      {"one byte over in the last chunk", {"abcdefgh", "ijklmnopq"}, 0},
      {"a chunk the server still holds more of", {"abcdefgh", "ijkl"}, 8},
      {"a first chunk beyond the cap", {std::string(20, 'z')}, 0},
  };
  for (const Row& row : refused) {
    TSelectionText lied(16);
    ASSERT_TRUE(lied.StartIncr(1));  // an owner that announces too little
    bool taken = true;
    for (std::size_t i = 0; i < row.chunks.size(); ++i)
      taken = lied.TakeChunk(row.chunks[i], i + 1 == row.chunks.size() ? row.lastBytesAfter : 0);
    EXPECT_FALSE(taken) << row.name;
    EXPECT_FALSE(lied.Done()) << row.name;
    EXPECT_EQ(lied.Bytes(), "") << row.name;
  }
}

// A gate the work waits at, so the test decides when it ends.
struct TGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  void Open() {
    const std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return open; });
  }
};

// What reached the owner's side, as a posting deliver would hand it over.
struct TMailbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TClipboardRead> results;
  void Put(TClipboardRead result) {
    const std::lock_guard<std::mutex> lock(mutex);
    results.push_back(std::move(result));
    changed.notify_all();
  }
  bool WaitForOne() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return !results.empty(); });
  }
};

// Waits until the worker's thread has let go of its work (and of `token`).
bool WaitUntilExpired(const std::weak_ptr<int>& token) {
  for (int i = 0; i < 30000 && !token.expired(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return token.expired();
}

TEST(DetachedRead, TheResultReachesTheOwner) {
  TMailbox mailbox;
  TDetachedRead read(
      [] {
        return TClipboardRead{TClipboardOutcome::kText, u"Grüße"};
      },
      [&](TClipboardRead result) { mailbox.Put(std::move(result)); });
  ASSERT_TRUE(mailbox.WaitForOne());
  EXPECT_EQ(mailbox.results[0].outcome, TClipboardOutcome::kText);
  EXPECT_EQ(mailbox.results[0].text, u"Grüße");
}

TEST(DetachedRead, AnAbandonedReadNeverDeliversAndOutlivesItsOwner) {
  auto gate = std::make_shared<TGate>();
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = token;
  std::atomic<int> delivered{0};
  {
    auto mailbox = std::make_unique<TMailbox>();
    TDetachedRead read(
        [gate, token = std::move(token)] {
          gate->Wait();  // a clipboard owner that takes its time
          return TClipboardRead{TClipboardOutcome::kText, u"late"};
        },
        [&delivered, box = mailbox.get()](TClipboardRead result) {
          ++delivered;
          box->Put(std::move(result));
        });
    read.Abandon();
    mailbox.reset();  // the owner goes while the work still runs
  }                   // and the read with it
  gate->Open();
  ASSERT_TRUE(WaitUntilExpired(watch));
  EXPECT_EQ(delivered, 0);
}

TEST(DetachedRead, AbandoningRacesTheDeliveryWithoutHarm) {
  for (int round = 0; round < 200; ++round) {
    TMailbox mailbox;
    auto token = std::make_shared<int>(round);
    const std::weak_ptr<int> watch = token;
    {
      TDetachedRead read(
          [token = std::move(token)] {
            return TClipboardRead{TClipboardOutcome::kTooLong, {}};
          },
          [&mailbox](TClipboardRead result) { mailbox.Put(std::move(result)); });
    }  // abandoned at once, maybe before, maybe after the work is done
    ASSERT_TRUE(WaitUntilExpired(watch));
    const std::lock_guard<std::mutex> lock(mailbox.mutex);
    EXPECT_LE(mailbox.results.size(), 1u);
  }
}

}  // namespace
}  // namespace vorlix
