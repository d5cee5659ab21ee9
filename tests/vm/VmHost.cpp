// vm_host: runs the guest in QEMU and plays the box at the far ends of its
// two serial lines, a 16550 UART (guest /dev/ttyS1) and an emulated FTDI
// USB adapter (guest /dev/ttyUSB0), both unix sockets here.
//
// The guest's console is QEMU's standard input and output. Once the guest
// says "@@ready", the host tells it which tests to run on which line
// ("run ttyS1 FILTER"), one line after the other; the guest's tests ask
// the host for what only the box's side can do, one request a line
// ("@@box DEVICE OP ARGS"), and get one line back:
//   send HEX            the box sends these bytes              -> ok
//   recv N MS           what the box received, up to N bytes,
//                       waiting at most MS ms                  -> HEX ("-" when none)
//   take N MS           the same, as a count and a hash        -> COUNT FNV64
//   flush MS            drops what arrives until MS ms quiet   -> COUNT
//   rate                the rate and framing the emulated chip
//                       runs at (QEMU's trace)                  -> BAUD PARITY DATA STOP
//   modem               DTR and RTS as the chip has them, how
//                       many other settings reached the chip
//                       while they were last up, and how often
//                       they went up                            -> DTR RTS BETWEEN RAISES
//   unplug-after N      pulls the adapter once N more bytes
//                       have arrived from it                    -> ok
//   unplug, replug      pulls / plugs the adapter (QMP)         -> ok
// The guest's console output goes to console.log in the work folder;
// the host prints the failures and each run's summary, and its exit
// status is 0 only when every run passed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/vm/HexLink.h"

namespace {

using vorlix::vm::Hex;
using vorlix::vm::Unhex;

using Clock = std::chrono::steady_clock;

struct TOptions {
  std::string qemu = "qemu-system-x86_64";
  std::string kernel, initrd, work, bios = "/usr/share/qemu/qboot.rom";
  std::vector<std::string> runs;  // "DEVICE FILTER"
  int bootTimeoutS = 90, runTimeoutS = 240;
};

// One far end: the socket and what has arrived from the guest.
struct TFarEnd {
  int fd = -1;
  std::string rx;
  std::uint64_t total = 0;
  // The chip's settings from the trace.
  std::string rate = "none";
  int dtr = -1, rts = -1;
  int settingsWhileUp = 0;  // settings that reached the chip since DTR or RTS went up
  int raises = 0;           // times DTR or RTS went up from both down
};

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::uint64_t Fnv64(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

int ConnectUnix(const std::string& path, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      return fd;
    }
    ::close(fd);
    ::usleep(20'000);
  }
  return -1;
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd pfd{fd, POLLOUT, 0};
      ::poll(&pfd, 1, 100);
    } else {
      return;
    }
  }
}

// Reads what waits on `fd` into `out`; false at end of file or error.
bool ReadInto(int fd, std::string& out) {
  char buf[65536];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) out.append(buf, static_cast<size_t>(n));
  return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

class TVmHost {
 public:
  explicit TVmHost(TOptions options) : o_(std::move(options)) {}

  int Run() {
    log_.open(o_.work + "/console.log");
    start_ = Clock::now();
    if (!StartQemu()) return 2;
    far_["uart"].fd = ConnectUnix(o_.work + "/uart.sock", 10'000);
    far_["usb"].fd = ConnectUnix(o_.work + "/usb.sock", 10'000);
    monitor_ = ConnectUnix(o_.work + "/monitor.sock", 10'000);
    if (far_["uart"].fd < 0 || far_["usb"].fd < 0 || monitor_ < 0) {
      std::cerr << "vm: cannot reach QEMU's sockets\n";
      return Finish(2);
    }
    Loop();
    return Finish(failed_ || runsPassed_ != static_cast<int>(o_.runs.size()) ? 1 : 0);
  }

 private:
  bool StartQemu() {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return false;
    const std::vector<std::string> args = QemuArgs();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    console_ = in[1];
    consoleOut_ = out[0];
    trace_ = err[0];
    ::fcntl(consoleOut_, F_SETFL, O_NONBLOCK);
    ::fcntl(trace_, F_SETFL, O_NONBLOCK);
    return pid_ > 0;
  }

  std::vector<std::string> QemuArgs() const {
    const std::string w = o_.work;
    return {o_.qemu,
            "-machine",
            "q35",
            "-accel",
            "tcg",
            "-m",
            "256",
            "-smp",
            "1",
            "-bios",
            o_.bios,
            "-kernel",
            o_.kernel,
            "-initrd",
            o_.initrd,
            "-append",
            "console=ttyS0,115200 quiet loglevel=3 tsc=unstable panic=-1",
            "-display",
            "none",
            "-no-reboot",
            "-serial",
            "stdio",
            "-chardev",
            "socket,id=uart,path=" + w + "/uart.sock,server=on,wait=off",
            "-device",
            "isa-serial,chardev=uart",
            "-device",
            "qemu-xhci",
            "-chardev",
            "socket,id=usb,path=" + w + "/usb.sock,server=on,wait=off",
            "-device",
            "usb-serial,chardev=usb,id=adapter",
            "-qmp",
            "unix:" + w + "/monitor.sock,server=on,wait=off",
            "-trace",
            "serial_update_parameters",
            "-trace",
            "serial_write",
            "-trace",
            "usb_serial_set_baud",
            "-trace",
            "usb_serial_set_data",
            "-trace",
            "usb_serial_handle_control"};
  }

  void Loop() {
    while (!qemuGone_) {
      std::vector<pollfd> fds = {{consoleOut_, POLLIN, 0},
                                 {trace_, POLLIN, 0},
                                 {far_["uart"].fd, POLLIN, 0},
                                 {far_["usb"].fd, POLLIN, 0},
                                 {monitor_, POLLIN, 0}};
      ::poll(fds.data(), fds.size(), 20);
      if (fds[1].revents) ReadTrace();
      if (fds[2].revents) ReadFar("uart");
      if (fds[3].revents) ReadFar("usb");
      if (fds[4].revents) ReadMonitor();
      if (fds[0].revents && !ReadConsole()) qemuGone_ = true;
      ServePending();
      CheckUnplug();
      CheckTimeouts();
    }
  }

  bool ReadConsole() {
    if (!ReadInto(consoleOut_, console_buf_)) return false;
    size_t nl;
    while ((nl = console_buf_.find('\n')) != std::string::npos) {
      std::string line = console_buf_.substr(0, nl);
      console_buf_.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      OnConsoleLine(line);
    }
    return true;
  }

  void OnConsoleLine(const std::string& line) {
    if (line.rfind("@@box ", 0) != 0) log_ << line << '\n';
    if (line == "@@ready") {
      std::cout << "vm: guest booted in " << Fixed(Seconds(start_)) << " s\n" << std::flush;
      ready_ = true;
      NextRun();
    } else if (line.rfind("@@done ", 0) == 0) {
      const int status = std::stoi(line.substr(7));
      std::cout << "vm: " << o_.runs[run_ - 1].substr(0, o_.runs[run_ - 1].find(' '))
                << (status == 0 ? " passed" : " FAILED") << " in " << Fixed(Seconds(runStart_))
                << " s\n"
                << std::flush;
      if (status == 0) ++runsPassed_;
      NextRun();
    } else if (line.rfind("@@box ", 0) == 0) {
      std::istringstream in(line.substr(6));
      pending_ = TRequest{};
      in >> pending_->device >> pending_->op;
      std::getline(in >> std::ws, pending_->args);
      pending_->since = Clock::now();
    } else {
      EchoTestOutput(line);
    }
  }

  // Prints a failed test's lines and each run's summary.
  void EchoTestOutput(const std::string& line) {
    if (line.rfind("[ RUN      ]", 0) == 0) {
      testLines_.clear();
    } else if (line.rfind("[  FAILED  ]", 0) == 0 && !testLines_.empty()) {
      for (const auto& l : testLines_) std::cout << "  guest: " << l << '\n';
      testLines_.clear();
      std::cout << "  guest: " << line << '\n' << std::flush;
      return;
    } else if (line.rfind("[       OK ]", 0) == 0) {
      testLines_.clear();
      return;
    }
    if (line.rfind("[==========]", 0) == 0 && line.find("ran") != std::string::npos)
      std::cout << "  guest: " << line << '\n' << std::flush;
    if (line.rfind("[  PASSED  ]", 0) == 0) std::cout << "  guest: " << line << '\n' << std::flush;
    if (line.rfind("@@exit", 0) == 0 || line.find("Kernel panic") != std::string::npos)
      std::cout << "vm: " << line << '\n' << std::flush;
    testLines_.push_back(line);
  }

  void NextRun() {
    if (run_ < o_.runs.size()) {
      runStart_ = Clock::now();
      std::cout << "vm: running the tests on " << o_.runs[run_].substr(0, o_.runs[run_].find(' '))
                << '\n'
                << std::flush;
      Say("run " + o_.runs[run_++]);
    } else {
      Say("quit");
    }
  }

  void Say(const std::string& line) { WriteAll(console_, line + "\n"); }

  struct TRequest {
    std::string device, op, args;
    Clock::time_point since;
  };

  TFarEnd& FarOf(const std::string& device) {
    return far_[device.rfind("ttyUSB", 0) == 0 ? "usb" : "uart"];
  }

  // Serves the guest's request once it can be answered (a receive waits
  // for its bytes or its time, a replug for the adapter to be gone).
  void ServePending() {
    if (!pending_) return;
    using Serve = std::optional<std::string> (TVmHost::*)(TRequest&, TFarEnd&, std::istream&);
    static const std::map<std::string, Serve> serves = {
        {"send", &TVmHost::ServeSend},     {"recv", &TVmHost::ServeReceive},
        {"take", &TVmHost::ServeReceive},  {"flush", &TVmHost::ServeFlush},
        {"rate", &TVmHost::ServeRate},     {"modem", &TVmHost::ServeModem},
        {"unplug", &TVmHost::ServeUnplug}, {"unplug-after", &TVmHost::ServeUnplugAfter},
        {"replug", &TVmHost::ServeReplug}};
    TRequest& r = *pending_;
    const auto serve = serves.find(r.op);
    if (serve == serves.end()) return Answer("unknown");
    std::istringstream in(r.args);
    if (const auto answer = (this->*serve->second)(r, FarOf(r.device), in)) Answer(*answer);
  }

  std::optional<std::string> ServeSend(TRequest&, TFarEnd& far, std::istream& in) {
    std::string hex;
    in >> hex;
    WriteAll(far.fd, Unhex(hex));
    return "ok";
  }

  std::optional<std::string> ServeReceive(TRequest& r, TFarEnd& far, std::istream& in) {
    size_t n = 0;
    int ms = 0;
    in >> n >> ms;
    if (far.rx.size() < n && Seconds(r.since) * 1000 < ms) return std::nullopt;
    const std::string got = far.rx.substr(0, n);
    far.rx.erase(0, got.size());
    if (r.op == "recv") return Hex(got);
    return std::to_string(got.size()) + " " + HexNumber(Fnv64(got));
  }

  std::optional<std::string> ServeFlush(TRequest& r, TFarEnd& far, std::istream& in) {
    int ms = 0;
    in >> ms;
    if (!far.rx.empty()) {
      flushed_ += far.rx.size();
      far.rx.clear();
      r.since = Clock::now();  // quiet counts from the last byte
      return std::nullopt;
    }
    if (Seconds(r.since) * 1000 < ms) return std::nullopt;
    const size_t flushed = std::exchange(flushed_, 0);
    return std::to_string(flushed);
  }

  // The trace reaches the host before the guest's next console line does
  // (QEMU writes it while the chip's register is written), so draining the
  // trace first gives the chip's state after the guest's last step.
  std::optional<std::string> ServeRate(TRequest&, TFarEnd& far, std::istream&) {
    DrainTrace();
    return far.rate;
  }

  std::optional<std::string> ServeModem(TRequest&, TFarEnd& far, std::istream&) {
    DrainTrace();
    return std::to_string(far.dtr) + " " + std::to_string(far.rts) + " " +
           std::to_string(far.settingsWhileUp) + " " + std::to_string(far.raises);
  }

  std::optional<std::string> ServeUnplug(TRequest&, TFarEnd&, std::istream&) {
    Unplug();
    return "ok";
  }

  std::optional<std::string> ServeUnplugAfter(TRequest&, TFarEnd& far, std::istream& in) {
    std::uint64_t bytes = 0;
    in >> bytes;
    unplugArmed_ = far.total + bytes;
    return "ok";
  }

  // QEMU frees the adapter's line only once the device is gone
  // (DEVICE_DELETED); plugging before that fails.
  std::optional<std::string> ServeReplug(TRequest& r, TFarEnd&, std::istream&) {
    if (!adapterDeleted_ && Seconds(r.since) < 10) return std::nullopt;
    const bool deleted = std::exchange(adapterDeleted_, false);
    Monitor(
        R"({"execute":"device_add","arguments":{"driver":"usb-serial","chardev":"usb","id":"adapter"}})");
    return deleted ? "ok" : "error: the adapter was not removed";
  }

  void Answer(const std::string& text) {
    pending_.reset();
    Say(text);
  }

  void CheckUnplug() {
    if (unplugArmed_ && far_["usb"].total >= unplugArmed_) {
      unplugArmed_ = 0;
      Unplug();
    }
  }

  void Unplug() {
    adapterDeleted_ = false;
    Monitor(R"({"execute":"device_del","arguments":{"id":"adapter"}})");
  }

  // QEMU's machine protocol (QMP): one JSON object a line each way.
  void Monitor(const std::string& command) {
    log_ << "@@monitor " << command << '\n';
    WriteAll(monitor_, command + "\n");
  }

  void ReadMonitor() {
    if (!ReadInto(monitor_, monitorBuf_)) return;
    size_t nl;
    while ((nl = monitorBuf_.find('\n')) != std::string::npos) {
      const std::string line = monitorBuf_.substr(0, nl);
      monitorBuf_.erase(0, nl + 1);
      log_ << "@@monitor said " << line << '\n';
      if (line.find("\"QMP\"") != std::string::npos) Monitor(R"({"execute":"qmp_capabilities"})");
      if (line.find("DEVICE_DELETED") != std::string::npos &&
          line.find("\"adapter\"") != std::string::npos)
        adapterDeleted_ = true;
    }
  }

  void CheckTimeouts() {
    const double limit = ready_ ? o_.runTimeoutS : o_.bootTimeoutS;
    const double since = Seconds(ready_ ? runStart_ : start_);
    if (since > limit && !killed_) {
      std::cout << "vm: no end after " << limit << " s; stopping QEMU\n";
      failed_ = true;
      killed_ = true;
      ::kill(pid_, SIGKILL);
    }
  }

  void ReadFar(const std::string& name) {
    TFarEnd& far = far_[name];
    const size_t before = far.rx.size();
    if (!ReadInto(far.fd, far.rx)) {
      ::close(far.fd);
      far.fd = -1;
    }
    far.total += far.rx.size() - before;
  }

  void DrainTrace() {
    while (true) {
      pollfd pfd{trace_, POLLIN, 0};
      if (::poll(&pfd, 1, 0) <= 0) return;
      ReadTrace();
    }
  }

  void ReadTrace() {
    if (!ReadInto(trace_, traceBuf_)) return;
    size_t nl;
    while ((nl = traceBuf_.find('\n')) != std::string::npos) {
      OnTraceLine(traceBuf_.substr(0, nl));
      traceBuf_.erase(0, nl + 1);
    }
  }

  // The trace lines of the chips; the first UART (the console) is set up
  // before "@@ready" and never changed after it, so every UART line after
  // that is the second UART's.
  void OnTraceLine(const std::string& line) {
    const bool thrByte = line.find("serial_write") != std::string::npos &&
                         line.find("addr 0x00") != std::string::npos;
    if (!thrByte) traceLog_.push_back(line);  // trace.log, without every byte sent
    if (!ready_) return;
    if (line.rfind("serial_", 0) == 0) OnUartTrace(line, far_["uart"]);
    if (line.rfind("usb_serial_", 0) == 0) OnUsbTrace(line, far_["usb"]);
  }

  // The 16550: its rate and framing, and its modem control register (offset
  // 4: DTR bit 0, RTS bit 1).
  void OnUartTrace(const std::string& line, TFarEnd& uart) {
    static const std::regex rate(
        R"(serial_update_parameters baudrate=(\d+) parity='?(\w)'? data=(\d+) stop=(\d+))");
    static const std::regex modemControl(R"(serial_write write addr 0x0*4 val 0x([0-9a-f]+))");
    std::smatch m;
    if (std::regex_search(line, m, rate)) {
      uart.rate = m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str();
      CountSetting(uart);
    } else if (std::regex_search(line, m, modemControl)) {
      SetModem(uart, std::stoi(m[1].str(), nullptr, 16));
    }
  }

  // The FTDI: rate and framing, and its vendor requests (SET_MODEM_CTRL: DTR
  // bit 0 and RTS bit 1, each changed only where its mask, bits 8 and 9, is
  // set; reset and the modem status poll are no settings).
  void OnUsbTrace(const std::string& line, TFarEnd& usb) {
    static const std::regex baud(R"(usb_serial_set_baud dev \d+:\d+ baud rate (\d+))");
    static const std::regex data(
        R"(usb_serial_set_data dev \d+:\d+ parity (\w+), data bits (\d+), stop bits (\d+))");
    static const std::regex control(
        R"(usb_serial_handle_control dev \d+:\d+ got control 0x([0-9a-f]+), value 0x([0-9a-f]+))");
    constexpr int kReset = 0, kSetModemCtrl = 1, kGetModemStatus = 5;
    std::smatch m;
    if (std::regex_search(line, m, baud)) {
      usbBaud_ = m[1].str();
    } else if (std::regex_search(line, m, data)) {
      usbFraming_ = m[1].str().substr(0, 1) + " " + m[2].str() + " " + m[3].str();
    } else if (std::regex_search(line, m, control)) {
      const int request = std::stoi(m[1].str(), nullptr, 16) & 0xff;
      const int value = std::stoi(m[2].str(), nullptr, 16);
      if (request == kSetModemCtrl) {
        const int mask = (value >> 8) & 3;
        const int lines = (usb.dtr > 0 ? 1 : 0) | (usb.rts > 0 ? 2 : 0);
        SetModem(usb, (lines & ~mask) | (value & mask));
      } else if (request != kReset && request != kGetModemStatus) {
        CountSetting(usb);
      }
      return;
    } else {
      return;
    }
    usb.rate = usbBaud_ + " " + usbFraming_;
  }

  // A setting that reached the chip counts while DTR or RTS is up.
  static void CountSetting(TFarEnd& far) {
    if (far.dtr > 0 || far.rts > 0) ++far.settingsWhileUp;
  }

  // DTR is bit 0 and RTS bit 1 of `bits`.
  static void SetModem(TFarEnd& far, int bits) {
    const int dtr = bits & 1, rts = (bits >> 1) & 1;
    const bool wasUp = far.dtr > 0 || far.rts > 0;
    if ((dtr || rts) && !wasUp) {
      far.settingsWhileUp = 0;
      ++far.raises;
    }
    far.dtr = dtr;
    far.rts = rts;
  }

  int Finish(int status) {
    if (!qemuGone_ && pid_ > 0) ::kill(pid_, SIGKILL);
    int ws = 0;
    if (pid_ > 0) ::waitpid(pid_, &ws, 0);
    DrainTraceRest();
    std::ofstream trace(o_.work + "/trace.log");
    for (const auto& l : traceLog_) trace << l << '\n';
    std::cout << "vm: QEMU ran " << Fixed(Seconds(start_)) << " s; console in " << o_.work
              << "/console.log\n";
    return status;
  }

  void DrainTraceRest() {
    std::string rest;
    while (ReadInto(trace_, rest) && !rest.empty()) {
      traceBuf_ += rest;
      rest.clear();
      pollfd pfd{trace_, POLLIN, 0};
      if (::poll(&pfd, 1, 0) <= 0) break;
    }
  }

  static std::string Fixed(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", s);
    return b;
  }
  static std::string HexNumber(std::uint64_t v) {
    char b[32];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
  }

  TOptions o_;
  std::ofstream log_;
  Clock::time_point start_, runStart_;
  pid_t pid_ = -1;
  int console_ = -1, consoleOut_ = -1, trace_ = -1, monitor_ = -1;
  std::string console_buf_, traceBuf_, monitorBuf_;
  bool adapterDeleted_ = false;
  std::vector<std::string> traceLog_, testLines_;
  std::map<std::string, TFarEnd> far_;
  std::string usbBaud_ = "0", usbFraming_ = "N 8 1";
  std::optional<TRequest> pending_;
  size_t flushed_ = 0;
  std::uint64_t unplugArmed_ = 0;
  size_t run_ = 0;
  int runsPassed_ = 0;
  bool ready_ = false, qemuGone_ = false, failed_ = false, killed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--qemu")
      o.qemu = value;
    else if (key == "--kernel")
      o.kernel = value;
    else if (key == "--initrd")
      o.initrd = value;
    else if (key == "--work")
      o.work = value;
    else if (key == "--bios")
      o.bios = value;
    else if (key == "--run")
      o.runs.push_back(value);
    else {
      std::cerr << "usage: vm_host --kernel K --initrd I --work DIR --run 'DEVICE FILTER'...\n";
      return 2;
    }
  }
  if (o.kernel.empty() || o.initrd.empty() || o.work.empty() || o.runs.empty()) {
    std::cerr << "usage: vm_host --kernel K --initrd I --work DIR --run 'DEVICE FILTER'...\n";
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  return TVmHost(o).Run();
}
