// The Wayland compositor's probe (app/linux/WaylandProbe) against real
// peers on private sockets: Debian's weston (headless), which offers no
// server-side decorations; a small compositor of libwayland-server that
// offers them; and peers that never answer (a socket that only listens, one
// that hangs up, none at all), where the probe gives up by its deadline.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "app/WindowPlatformRule.h"
#include "app/linux/WaylandProbe.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Slack for a busy machine: how long a peer may take to come up, and how
// late the probe may return after its deadline before it counts as hung.
constexpr auto kStartup = 30s;
constexpr auto kLateness = 5s;

// A private runtime folder (mode 0700, as compositors demand) for one test.
class TRuntimeDir {
 public:
  TRuntimeDir() {
    std::string pattern = (fs::temp_directory_path() / "vorlix-wayland-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TRuntimeDir() {
    if (!path_.empty()) fs::remove_all(path_);
  }
  const std::string& Path() const { return path_; }
  std::string Socket(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A process started for a test, ended (SIGTERM, then reaped) when it goes.
class TChild {
 public:
  explicit TChild(const std::function<void()>& body) : pid_(fork()) {
    if (pid_ == 0) {
      body();
      _exit(0);
    }
  }
  ~TChild() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  for (const auto until = TClock::now() + limit; TClock::now() < until;) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

bool Offers(const std::vector<std::string>& globals, const std::string& interface) {
  return std::ranges::find(globals, interface) != globals.end();
}

std::string FileText(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

TEST(WaylandProbe, WestonAnswersAndOffersNoServerSideDecorations) {
  const TRuntimeDir runtime;
  ASSERT_FALSE(runtime.Path().empty());
  const std::string log = runtime.Path() + "/weston.log";
  const TChild weston([&] {
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("WAYLAND_SOCKET");
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    execlp("weston", "weston", "--backend=headless-backend.so", "--socket=probe-test",
           "--idle-time=0", static_cast<char*>(nullptr));
    _exit(127);
  });
  const std::string socket = runtime.Socket("probe-test");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(socket) || !weston.Running(); }, kStartup));
  ASSERT_TRUE(weston.Running()) << "weston (Debian package weston) did not start:\n"
                                << FileText(log);

  const auto globals = WaylandGlobals(socket.c_str(), kStartup);
  ASSERT_TRUE(globals.has_value()) << FileText(log);
  EXPECT_TRUE(Offers(*globals, "wl_compositor"));
  EXPECT_TRUE(Offers(*globals, "xdg_wm_base"));
  EXPECT_FALSE(Offers(*globals, kServerDecorationInterface))
      << "weston 10 leaves windows' frames to their clients";
}

// A compositor that offers server-side decorations: the globals alone, as
// the probe binds nothing.
const wl_interface kCompositorInterface = {"wl_compositor", 4, 0, nullptr, 0, nullptr};
const wl_interface kDecorationInterface = {"zxdg_decoration_manager_v1", 1, 0, nullptr, 0, nullptr};

void ServeGlobals(const std::string& runtime, int ready) {
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  wl_display* display = wl_display_create();
  if (display == nullptr || wl_display_add_socket(display, "deco-test") != 0) _exit(1);
  wl_global_create(display, &kCompositorInterface, 4, nullptr, nullptr);
  wl_global_create(display, &kDecorationInterface, 1, nullptr, nullptr);
  const char byte = 1;
  if (write(ready, &byte, 1) != 1) _exit(1);
  wl_display_run(display);
}

TEST(WaylandProbe, SeesACompositorThatDrawsFrames) {
  const TRuntimeDir runtime;
  ASSERT_FALSE(runtime.Path().empty());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const TChild compositor([&] { ServeGlobals(runtime.Path(), ready[1]); });
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the compositor did not start";
  close(ready[0]);

  const auto globals = WaylandGlobals(runtime.Socket("deco-test").c_str(), kStartup);
  ASSERT_TRUE(globals.has_value());
  EXPECT_EQ(*globals, (std::vector<std::string>{"wl_compositor", kServerDecorationInterface}));
}

// Peers that never answer, each on a socket named "silent".
enum class TPeer { Nothing, OnlyListens, HangsUp };

struct TSilentRow {
  const char* name;
  TPeer peer;
  bool waitsForTheDeadline;  // the connection stays open, unanswered
};

int ListenAt(const std::string& path) {
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4) != 0) {
    close(listener);
    return -1;
  }
  return listener;
}

class WaylandProbeSilent : public testing::TestWithParam<TSilentRow> {};

TEST_P(WaylandProbeSilent, GivesUpByItsDeadline) {
  constexpr auto kDeadline = 300ms;
  const TRuntimeDir runtime;
  ASSERT_FALSE(runtime.Path().empty());
  const std::string path = runtime.Socket("silent");
  const int listener = GetParam().peer == TPeer::Nothing ? -2 : ListenAt(path);
  ASSERT_NE(listener, -1);
  std::unique_ptr<TChild> hangingUp;
  if (GetParam().peer == TPeer::HangsUp) {
    hangingUp = std::make_unique<TChild>([listener] {
      for (;;) close(accept(listener, nullptr, nullptr));
    });
  }

  const auto start = TClock::now();
  const auto globals = WaylandGlobals(path.c_str(), kDeadline);
  const auto took = TClock::now() - start;
  EXPECT_FALSE(globals.has_value());
  EXPECT_LT(took, kDeadline + kLateness) << "the probe must not hang the start";
  if (GetParam().waitsForTheDeadline) {
    EXPECT_GE(took, kDeadline) << "a peer that is slow to answer gets the whole deadline";
  }
  if (listener >= 0) close(listener);
}

const TSilentRow kSilentRows[] = {
    {"NoSocket", TPeer::Nothing, false},
    {"ASocketThatOnlyListens", TPeer::OnlyListens, true},
    {"APeerThatHangsUp", TPeer::HangsUp, false},
};

INSTANTIATE_TEST_SUITE_P(Peers, WaylandProbeSilent, testing::ValuesIn(kSilentRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlix
