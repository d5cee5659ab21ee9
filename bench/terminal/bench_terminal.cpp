// bench_terminal: how fast the console view takes in a realistic boot log,
// as a multiple of the fastest line rate (256000 baud = 25,600 bytes/s),
// side by side with bare libvterm fed the same stream; and how much memory
// a full scrollback takes.
//
// Columns, for each chunk size:
//   libvterm  bare libvterm (UTF-8 input prepared beforehand), screen layer
//             with damage flushed per chunk: the baseline
//   model     TTermModel::Feed (Windows-1252 filter + libvterm + scrollback)
//   view/20ms TComTerminal::ReceiveChunk, plus a full offscreen render
//             (QWidget::render into a QImage) every 20 ms of wall time, as
//             the view's repaint timer does
//   view/512B the same, but a render after every 512 bytes of input: one
//             repaint per 20 ms of line time at 25,600 bytes/s, far more
//             often than the view paints when it takes data faster than
//             the line can bring it
//   text area/512B  as view/512B, rendering only the text area (the
//             viewport, what the repaint timer repaints) without the
//             scroll bars, whose look is the platform style's
// Then the view as the program runs it, its repaint batch applied at each
// render (the damage taken, the scroll bars set, what changed told to
// assistive technology), with Qt's accessibility off and on side by side:
// on, an update handler stands in for the screen reader's bridge and does
// what the bridge and a reader following the output do with each event
// (copies the event's texts into a message, asks for the caret and reads
// the caret's line).
// Then, for a flood of costly sequences (scroll up 20 lines and fill the
// screen with E, 4 chunks of 64 KiB, as closing the port may deliver them),
// the longest the window is blocked: one model Feed of a whole chunk
// (what ReceiveChunk did at once before the display was sliced), the
// longest ReceiveChunk call and the longest event pass while the rest is
// shown.
// Last, the painter's colour pairs: 400 screens whose every cell names a
// 24-bit foreground and background never seen before, next to the same
// number of bytes in four pairs (the baseline), each screen painted once:
// the growth of the resident memory and of the heap in use, and the rate.
// Run a Release build; figures vary with the machine and its load.
// "bench_terminal accessibility" prints the accessibility table alone.
#include <malloc.h>
#include <unistd.h>
#include <vterm.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "terminal/TComTerminal.h"
#include "terminal/TTermModel.h"
#include "tests/support/AccessibilityOn.h"
#include "text/Cp1252.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kLineRate = 25600.0;  // bytes/s at 256000 baud
constexpr std::size_t kLogBytes = 2u << 20;
constexpr std::size_t kChunkSizes[] = {1, 16, 256, 4096};
constexpr auto kPaintInterval = std::chrono::milliseconds(20);
constexpr std::size_t kBytesPerLinePaint = 512;  // 20 ms at 25,600 bytes/s

// A dbox2-like boot: boot loader banner, kernel messages, coloured status
// words, progress lines redrawn with CR, erase-line sequences, German text
// in Windows-1252 and the odd NUL.
std::string BootLog(std::size_t size) {
  std::mt19937 rng(1234);
  const char* messages[] = {"Calibrating delay loop... 65.94 BogoMIPS",
                            "Memory: 30012k available (1104k kernel code, 384k data, 52k init)",
                            "eth0: ENET driver, MAC 00:50:9c:2a:1b:3c",
                            "mtdblock: MTD device 'flash' (8 MiB), erase size 128 KiB",
                            "VFS: Mounted root (cramfs filesystem) readonly.",
                            "avia: loading microcode ... Ger\xe4t bereit",
                            "Starte Dienste f\xfcr dbox2 \x84Neutrino\x93 \x80 0.1",
                            "cdk: fp_init: Frontprozessor gefunden, Version 0x81"};
  std::string log = "ppcboot 1.1.6 (Dec 14 2003)\r\nCPU: XPC823ZTnnB2 at 67 MHz\r\n";
  unsigned tick = 0;
  while (log.size() < size) {
    const unsigned pick = static_cast<unsigned>(rng() % 16);
    const char* message = messages[rng() % 8];
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "<%u>[%6u.%03u] ", static_cast<unsigned>(rng() % 8),
                  tick / 1000, tick % 1000);
    tick += static_cast<unsigned>(rng() % 50);
    if (pick < 10) {
      log += stamp;
      log += message;
    } else if (pick < 13) {
      log += "Starting ";
      log += message;
      log += "\x1b[60G[\x1b[1;32m  OK  \x1b[0m]";
    } else if (pick < 15) {
      for (int percent = 0; percent <= 100; percent += 10) {
        log += "Loading image: ";
        log += std::to_string(percent);
        log += "%\x1b[K\r";
      }
    } else {
      log += "\x1b[1;31mWarnung:\x1b[0m ";
      log += message;
      log += '\0';
    }
    log += "\r\n";
  }
  log.resize(size);
  return log;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Feeds `log` in chunks of `chunk` bytes to `feed`; calls `paint` as told
// by `paintDue` (given the bytes fed since the last paint and the time of
// the last paint). Returns bytes per second.
double Measure(const std::string& log, std::size_t chunk,
               const std::function<void(const char*, std::size_t)>& feed,
               const std::function<void()>& paint = {}, std::size_t paintEveryBytes = 0) {
  const Clock::time_point start = Clock::now();
  Clock::time_point lastPaint = start;
  std::size_t sincePaint = 0;
  for (std::size_t pos = 0; pos < log.size(); pos += chunk) {
    const std::size_t size = std::min(chunk, log.size() - pos);
    feed(log.data() + pos, size);
    if (!paint) continue;
    sincePaint += size;
    const bool due = paintEveryBytes > 0 ? sincePaint >= paintEveryBytes
                                         : Clock::now() - lastPaint >= kPaintInterval;
    if (due) {
      paint();
      sincePaint = 0;
      lastPaint = Clock::now();
    }
  }
  if (paint) paint();
  return static_cast<double>(log.size()) / Seconds(Clock::now() - start);
}

double BareLibvterm(const std::string& utf8, std::size_t chunk) {
  VTerm* vt = vterm_new(21, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  static const VTermScreenCallbacks callbacks = {
      .damage = [](VTermRect, void*) { return 1; },
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = nullptr,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = [](int, const VTermScreenCell*, void*) { return 1; },
      .sb_popline = nullptr};
  vterm_screen_set_callbacks(screen, &callbacks, nullptr);
  vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_ROW);
  vterm_screen_reset(screen, 1);
  // The UTF-8 stream is longer than the 8-bit one; scale the chunk so both
  // take the same number of calls.
  const std::size_t scaled = std::max<std::size_t>(1, chunk * utf8.size() / kLogBytes);
  const double rate = Measure(utf8, scaled, [&](const char* data, std::size_t size) {
    vterm_input_write(vt, data, size);
    vterm_screen_flush_damage(screen);
  });
  vterm_free(vt);
  return rate * kLogBytes / static_cast<double>(utf8.size());  // in 8-bit bytes
}

double ModelRate(const std::string& log, std::size_t chunk) {
  vorlix::TTermModel model;
  return Measure(log, chunk, [&](const char* data, std::size_t size) { model.Feed(data, size); });
}

double ViewRate(const std::string& log, std::size_t chunk, std::size_t paintEveryBytes,
                bool textAreaOnly = false) {
  vorlix::TComTerminal term;
  term.resize(560, 296);
  term.show();
  QWidget& target = textAreaOnly ? *term.viewport() : term;
  QImage image(target.size(), QImage::Format_RGB32);
  std::string piece;
  return Measure(
      log, chunk,
      [&](const char* data, std::size_t size) {
        piece.assign(data, size);
        term.ReceiveChunk(piece);
      },
      [&] {
        // What the view's zero timer would have interpreted by now.
        if (term.DisplayPending()) term.FlushDisplay();
        target.render(&image);
      },
      paintEveryBytes);
}

std::size_t bridgeBytes = 0;  // what the stand-in bridge handled
std::size_t bridgeEvents = 0;

// The work a bridge and a reader do with one event (see the header).
void BridgeWork(QAccessibleEvent* event) {
  ++bridgeEvents;
  switch (event->type()) {
    case QAccessible::TextInserted:
      bridgeBytes +=
          static_cast<QAccessibleTextInsertEvent*>(event)->textInserted().toUtf8().size();
      break;
    case QAccessible::TextRemoved:
      bridgeBytes += static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved().toUtf8().size();
      break;
    case QAccessible::TextUpdated: {
      const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
      bridgeBytes += update->textRemoved().toUtf8().size() + update->textInserted().toUtf8().size();
      break;
    }
    default:
      break;
  }
  QAccessibleInterface* accessible = event->accessibleInterface();
  QAccessibleTextInterface* text = accessible != nullptr ? accessible->textInterface() : nullptr;
  if (text == nullptr) return;
  int start = 0;
  int end = 0;
  bridgeBytes += text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end)
                     .toUtf8()
                     .size();
}

// The view with its repaint batch applied before each render; with
// `accessible`, Qt's accessibility is on and BridgeWork takes the events.
double BatchedViewRate(const std::string& log, std::size_t chunk, std::size_t paintEveryBytes,
                       bool accessible) {
  vorlix::TComTerminal term;
  term.resize(560, 296);
  term.show();
  QImage image(term.viewport()->size(), QImage::Format_RGB32);
  std::optional<vorlix::test::TAccessibilityOn> on;
  if (accessible) on.emplace(&BridgeWork);
  if (accessible && !vorlix::test::TAccessibilityOn::Active()) {
    std::fprintf(stderr, "bench_terminal: Qt's accessibility did not turn on\n");
    std::exit(1);
  }
  std::string piece;
  return Measure(
      log, chunk,
      [&](const char* data, std::size_t size) {
        piece.assign(data, size);
        term.ReceiveChunk(piece);
      },
      [&] {
        term.FlushDisplay();  // what the zero timer and the repaint timer would have done
        term.viewport()->render(&image);
      },
      paintEveryBytes);
}

void ReportAccessibility(const std::string& log) {
  std::printf("\nThe text area with its repaint batches applied, accessibility off and on\n");
  std::printf("%7s %20s %20s %20s %20s %12s\n", "chunk", "20ms off (baseline)", "20ms on",
              "512B off", "512B on", "events/MiB");
  for (const std::size_t chunk : kChunkSizes) {
    bridgeEvents = 0;
    const double rates[] = {BatchedViewRate(log, chunk, 0, false),
                            BatchedViewRate(log, chunk, 0, true),
                            BatchedViewRate(log, chunk, kBytesPerLinePaint, false),
                            BatchedViewRate(log, chunk, kBytesPerLinePaint, true)};
    std::printf("%7zu", chunk);
    for (const double rate : rates) std::printf(" %9.2f (%6.0fx)", rate / 1e6, rate / kLineRate);
    std::printf(" %12.0f\n", bridgeEvents / (2.0 * static_cast<double>(log.size()) / 1048576.0));
  }
  std::printf("  (events/MiB: events the bridge took per MiB of input, both \"on\" runs)\n");
}

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

double RenderMilliseconds(bool textAreaOnly) {
  vorlix::TComTerminal term;
  term.resize(560, 296);
  term.show();
  term.ReceiveChunk(BootLog(8192));
  term.FlushDisplay();
  QWidget& target = textAreaOnly ? *term.viewport() : term;
  QImage image(target.size(), QImage::Format_RGB32);
  constexpr int kRenders = 200;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kRenders; ++i) target.render(&image);
  return Seconds(Clock::now() - start) * 1000.0 / kRenders;
}

std::string ScrollbackFill() {
  std::string lines;
  const int count = vorlix::TTermModel::kScrollbackLines + vorlix::TTermModel::kRows;
  for (int i = 0; i < count; ++i) {
    lines += std::to_string(i);
    lines.append(70, 'x');
    lines += "\r\n";
  }
  return lines;
}

// RSS growth while a model, and then a view, fill their scrollback from
// chunks of 4 KiB, as a port delivers them. A view made and dropped first
// loads fonts and style, so they are not counted.
void ReportMemory() {
  const std::string lines = ScrollbackFill();
  {
    vorlix::TComTerminal warmUp;
    warmUp.ReceiveChunk(BootLog(4096));
  }
  long before = ResidentBytes();
  vorlix::TTermModel model;
  for (std::size_t pos = 0; pos < lines.size(); pos += 4096) model.Feed(lines.substr(pos, 4096));
  const long modelGrowth = ResidentBytes() - before;
  before = ResidentBytes();
  vorlix::TComTerminal term;
  term.resize(560, 296);
  term.show();
  for (std::size_t pos = 0; pos < lines.size(); pos += 4096)
    term.ReceiveChunk(lines.substr(pos, 4096));
  term.FlushDisplay();
  QImage image(term.size(), QImage::Format_RGB32);
  term.render(&image);
  const long viewGrowth = ResidentBytes() - before;
  const double cells = static_cast<double>(vorlix::TTermModel::kScrollbackLines) *
                       vorlix::TTermModel::kColumns * sizeof(vorlix::TTermCell);
  std::printf("\nMemory after %d scrollback lines (%d kept)\n",
              model.ScrollbackSize() + static_cast<int>(model.ScrollbackDropped()),
              model.ScrollbackSize());
  std::printf("  baseline, the cells alone (%d x %d x %zu B): %6.1f MiB\n",
              vorlix::TTermModel::kScrollbackLines, vorlix::TTermModel::kColumns,
              sizeof(vorlix::TTermCell), cells / 1048576.0);
  std::printf("  RSS growth, TTermModel:                    %6.1f MiB\n", modelGrowth / 1048576.0);
  std::printf("  RSS growth, TComTerminal (shown, painted): %6.1f MiB\n", viewGrowth / 1048576.0);
}

double Milliseconds(Clock::duration d) { return Seconds(d) * 1000.0; }

void ReportCostlyFlood() {
  std::string chunk;
  while (chunk.size() < 65536) chunk += "\x1b[20S\x1b#8";
  chunk.resize(65536);
  constexpr int kChunks = 4;
  double feed = 0;
  {
    vorlix::TTermModel model;
    for (int i = 0; i < kChunks; ++i) {
      const Clock::time_point start = Clock::now();
      model.Feed(chunk);
      feed = std::max(feed, Milliseconds(Clock::now() - start));
    }
  }
  vorlix::TComTerminal term;
  term.resize(560, 296);
  term.show();
  double receive = 0;
  double pass = 0;
  const Clock::time_point begin = Clock::now();
  for (int i = 0; i < kChunks; ++i) {
    const Clock::time_point start = Clock::now();
    term.ReceiveChunk(chunk);
    receive = std::max(receive, Milliseconds(Clock::now() - start));
  }
  while (term.DisplayPending()) {
    const Clock::time_point start = Clock::now();
    QApplication::processEvents();
    pass = std::max(pass, Milliseconds(Clock::now() - start));
  }
  std::printf("\nFlood of costly sequences, %d chunks of 64 KiB (all shown after %.0f ms)\n",
              kChunks, Milliseconds(Clock::now() - begin));
  std::printf("  baseline, one TTermModel::Feed of a chunk:  %7.1f ms\n", feed);
  std::printf("  longest ReceiveChunk:                       %7.1f ms\n", receive);
  std::printf("  longest event pass while it is shown:       %7.1f ms\n", pass);
}

// One screen of cells whose every cell sets its own 24-bit foreground and
// background (fixed-width parameters, so every screen has the same length);
// `pair(n)` gives the colours of the n-th cell overall.
std::string ColourScreen(int screen,
                         const std::function<std::pair<unsigned, unsigned>(long)>& pair) {
  std::string bytes = "\x1b[H";
  const long cells = static_cast<long>(vorlix::TTermModel::kRows) * vorlix::TTermModel::kColumns;
  char cell[64];
  for (long i = 0; i < cells; ++i) {
    const auto [fg, bg] = pair(screen * cells + i);
    std::snprintf(cell, sizeof cell, "\x1b[38;2;%03u;%03u;%03um\x1b[48;2;%03u;%03u;%03umx",
                  fg >> 16, (fg >> 8) & 0xFF, fg & 0xFF, bg >> 16, (bg >> 8) & 0xFF, bg & 0xFF);
    bytes += cell;
  }
  return bytes;
}

// Bytes the heap has handed out and not taken back (glibc).
long HeapInUse() { return static_cast<long>(mallinfo2().uordblks); }

struct TColourRun {
  long growth;      // bytes of resident memory
  long heapGrowth;  // bytes of the heap in use
  double rate;      // bytes per second, painting included
};

TColourRun FeedColourScreens(int screens,
                             const std::function<std::pair<unsigned, unsigned>(long)>& pair) {
  vorlix::TComTerminal term;
  term.resize(560, 296);
  term.show();
  QImage image(term.viewport()->size(), QImage::Format_RGB32);
  const long before = ResidentBytes();
  const long heapBefore = HeapInUse();
  std::size_t bytes = 0;
  Clock::duration spent{};
  for (int screen = 0; screen < screens; ++screen) {
    const std::string chunk = ColourScreen(screen, pair);
    const Clock::time_point start = Clock::now();
    term.ReceiveChunk(chunk);
    term.FlushDisplay();
    term.viewport()->render(&image);
    spent += Clock::now() - start;
    bytes += chunk.size();
  }
  return {ResidentBytes() - before, HeapInUse() - heapBefore,
          static_cast<double>(bytes) / Seconds(spent)};
}

void ReportColourPairs() {
  constexpr int kScreens = 400;
  const TColourRun four = FeedColourScreens(kScreens, [](long n) {
    static constexpr unsigned kPairs[4][2] = {
        {0x102030, 0xF0E0D0}, {0xC01010, 0x101010}, {0x20A040, 0xFFFFF0}, {0x8080FF, 0x303030}};
    return std::pair{kPairs[n % 4][0], kPairs[n % 4][1]};
  });
  const TColourRun fresh = FeedColourScreens(kScreens, [](long n) {
    const auto fg = static_cast<unsigned>(n) & 0xFFFFFFu;  // never repeats within the run
    return std::pair{fg, (fg * 7919u + 12345u) & 0xFFFFFFu};
  });
  std::printf("\n%d screens of 24-bit colour pairs, each painted once\n", kScreens);
  auto print = [](const char* name, const TColourRun& run) {
    std::printf("  %-27s RSS growth %6.1f MiB, heap in use %+7.1f MiB, %6.2f MB/s\n", name,
                run.growth / 1048576.0, run.heapGrowth / 1048576.0, run.rate / 1e6);
  };
  print("baseline, four pairs:", four);
  print("a new pair in every cell:", fresh);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 2 && std::string(argv[1]) == "accessibility") {  // that table alone
    ReportAccessibility(BootLog(kLogBytes));
    return 0;
  }
  ReportMemory();
  ReportCostlyFlood();
  const std::string log = BootLog(kLogBytes);
  const std::string utf8 = vorlix::Cp1252ToUtf8(log);
  std::printf("\nIngest of a %zu KiB synthetic boot log; rates in MB/s (multiple of 25,600 B/s)\n",
              log.size() / 1024);
  std::printf("  one offscreen render: whole view %.3f ms, text area alone %.3f ms\n",
              RenderMilliseconds(false), RenderMilliseconds(true));
  std::printf("%7s %20s %20s %20s %20s %20s\n", "chunk", "libvterm (baseline)", "model",
              "view/20ms", "view/512B", "text area/512B");
  for (const std::size_t chunk : kChunkSizes) {
    const double rates[] = {BareLibvterm(utf8, chunk), ModelRate(log, chunk),
                            ViewRate(log, chunk, 0), ViewRate(log, chunk, kBytesPerLinePaint),
                            ViewRate(log, chunk, kBytesPerLinePaint, true)};
    std::printf("%7zu", chunk);
    for (const double rate : rates) std::printf(" %9.2f (%6.0fx)", rate / 1e6, rate / kLineRate);
    std::printf("\n");
  }
  ReportAccessibility(log);
  ReportColourPairs();
  return 0;
}
