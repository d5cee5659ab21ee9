// Reading the clipboard for a paste through the system's calls
// (clipboard/win/WinClipboardRead): the Unicode text up to the cap, a text
// beyond it refused without copying, an empty clipboard, one kept open by
// another thread; and an owner that never renders its delayed text, whose
// read the window abandons (TDetachedRead) without waiting for it.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "clipboard/DetachedRead.h"
#include "clipboard/win/WinClipboardRead.h"

namespace vorlix {
namespace {

HWND MessageWindow() {
  return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// Puts `text` (with its NUL) on the clipboard as CF_UNICODETEXT, owned by
// `owner`; an empty optional text empties the clipboard.
bool PutUnicode(HWND owner, const std::u16string* text) {
  if (!OpenClipboard(owner)) return false;
  bool done = EmptyClipboard();
  if (done && text != nullptr) {
    const std::size_t bytes = (text->size() + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text->c_str(), bytes);
    GlobalUnlock(memory);
    done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  }
  CloseClipboard();
  return done;
}

TEST(WinClipboardRead, TheTextUpToTheCapIsReadAndBeyondItRefused) {
  const HWND owner = MessageWindow();
  std::u16string surrogates;  // the longest paste in the widest form: 4 bytes a character
  for (std::size_t i = 0; i < kMaxPasteChars; ++i) surrogates += u"\U0001F600";
  const std::u16string beyond(kClipboardCapBytes / 2 + win::kBlockSlackBytes, u'x');
  struct Row {
    const char* name;
    const std::u16string* text;
    TClipboardOutcome outcome;
  };
  const std::u16string small = u"Grüße\r\nЖук 😀";
  const std::u16string empty;
  const Row rows[] = {
      {"a short text", &small, TClipboardOutcome::kText},
      {"65536 characters of 4 bytes", &surrogates, TClipboardOutcome::kText},
      {"beyond the cap", &beyond, TClipboardOutcome::kTooLong},
      {"an empty text", &empty, TClipboardOutcome::kEmpty},
      {"no text at all", nullptr, TClipboardOutcome::kEmpty},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(PutUnicode(owner, row.text)) << row.name;
    const TClipboardRead read = win::ReadClipboardText(kClipboardCapBytes);
    EXPECT_EQ(read.outcome, row.outcome) << row.name;
    const bool text = row.outcome == TClipboardOutcome::kText;
    EXPECT_TRUE(read.text == (text ? *row.text : std::u16string())) << row.name;
  }
  DestroyWindow(owner);
}

TEST(WinClipboardRead, AClipboardKeptOpenElsewhereGivesNoAnswer) {
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {  // another program's window keeps it open
    const HWND window = MessageWindow();
    const bool held = OpenClipboard(window);
    SetEvent(opened);
    WaitForSingleObject(release, INFINITE);
    if (held) CloseClipboard();
    DestroyWindow(window);
  });
  WaitForSingleObject(opened, INFINITE);
  EXPECT_EQ(win::ReadClipboardText(kClipboardCapBytes).outcome, TClipboardOutcome::kNoAnswer);
  SetEvent(release);
  holder.join();
  CloseHandle(opened);
  CloseHandle(release);
}

// An owner that promised its text (delayed rendering) and then hangs: its
// thread pumps no messages until released, so GetClipboardData waits.
TEST(WinClipboardRead, AReadStuckOnAHungOwnerIsAbandonedWithoutWaiting) {
  HANDLE owned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread hungOwner([&] {
    const HWND window = MessageWindow();
    OpenClipboard(window);
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, nullptr);  // rendered on request, which never comes
    CloseClipboard();
    SetEvent(owned);
    WaitForSingleObject(release, INFINITE);  // hung: no messages pumped
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    DestroyWindow(window);
  });
  WaitForSingleObject(owned, INFINITE);

  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = token;
  HANDLE delivered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto read = std::make_unique<TDetachedRead>(
      [token = std::move(token)] { return win::ReadClipboardText(kClipboardCapBytes); },
      [delivered](TClipboardRead) { SetEvent(delivered); });
  EXPECT_EQ(WaitForSingleObject(delivered, 500), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the owner hangs: no answer";
  const auto start = std::chrono::steady_clock::now();
  read.reset();  // the deadline: abandoned
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
      << "abandoning never waits for the owner";
  SetEvent(release);
  hungOwner.join();
  for (int i = 0; i < 30000 && !watch.expired(); ++i) Sleep(1);
  EXPECT_TRUE(watch.expired()) << "the worker ends once the owner is gone";
  EXPECT_EQ(WaitForSingleObject(delivered, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "an abandoned read delivers nothing";
  CloseHandle(owned);
  CloseHandle(release);
  CloseHandle(delivered);
}

}  // namespace
}  // namespace vorlix
