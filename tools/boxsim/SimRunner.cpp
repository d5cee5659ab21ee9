#include "boxsim/SimRunner.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "boxsim/BoxSession.h"
#include "boxsim/LinePacer.h"
#include "boxsim/PtyLine.h"

namespace vorlix::boxsim {

namespace {

using namespace std::chrono_literals;

constexpr auto kPeerCheck = 20ms;  // how often a closed slave is looked at
constexpr auto kLongestSleep = 100ms;
constexpr auto kShortestTimer = 1ms;  // a due timer that waits for output
constexpr std::size_t kChunk = 4096;

volatile std::sig_atomic_t gStop = 0;

void OnStopSignal(int) { gStop = 1; }

// SIGTERM and SIGINT stay blocked except inside ppoll, so a signal either
// interrupts the wait or is seen before the next one: none is missed.
class TStopSignals {
 public:
  TStopSignals() {
    gStop = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTTIN, SIG_IGN);  // a background run may not read the terminal
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_BLOCK, &stops, &waitMask_);
    sigdelset(&waitMask_, SIGTERM);
    sigdelset(&waitMask_, SIGINT);
  }
  const sigset_t& WaitMask() const { return waitMask_; }

 private:
  sigset_t waitMask_{};
};

// PATH -> slave for the run. An existing symlink at PATH is replaced; any
// other file there is an error.
class TSymlink {
 public:
  TSymlink(const std::string& path, const std::string& target) : path_(path) {
    if (path_.empty()) return;
    struct stat info {};
    if (lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) unlink(path_.c_str());
    if (symlink(target.c_str(), path_.c_str()) != 0) {
      throw std::system_error(errno, std::generic_category(), "symlink " + path_);
    }
  }
  ~TSymlink() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TSymlink(const TSymlink&) = delete;
  TSymlink& operator=(const TSymlink&) = delete;

 private:
  std::string path_;
};

bool StdinWatchable() {
  struct stat info {};
  if (fstat(STDIN_FILENO, &info) != 0) return false;
  return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || isatty(STDIN_FILENO);
}

// One sleep of the loop: the master (when `events` is non-zero), standard
// input (when watched), until `until` or a stop signal.
class TWaiter {
 public:
  explicit TWaiter(const TStopSignals& signals)
      : signals_(signals), watchStdin_(StdinWatchable()) {}

  // Returns false when standard input has ended.
  bool Wait(int master, short events, SimClock::time_point until) {
    std::array<pollfd, 2> fds{
        {{events != 0 ? master : -1, events, 0}, {watchStdin_ ? STDIN_FILENO : -1, POLLIN, 0}}};
    const auto left = std::max(SimClock::duration::zero(), until - SimClock::now());
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(nanos / 1'000'000'000),
                           static_cast<long>(nanos % 1'000'000'000)};
    if (ppoll(fds.data(), fds.size(), &timeout, &signals_.WaitMask()) <= 0) return true;
    return !watchStdin_ || fds[1].revents == 0 || StdinStillOpen();
  }

 private:
  bool StdinStillOpen() {
    char discard[256];
    const ssize_t n = read(STDIN_FILENO, discard, sizeof discard);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) watchStdin_ = false;
    return n != 0;
  }

  const TStopSignals& signals_;
  bool watchStdin_;
};

std::unique_ptr<std::ofstream> OpenOutput(const std::string& path) {
  if (path.empty()) return nullptr;
  auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
  if (!*file) throw std::runtime_error("cannot write " + path);
  return file;
}

void WriteImage(const std::string& path, const std::string& image) {
  const auto file = OpenOutput(path);
  file->write(image.data(), static_cast<std::streamsize>(image.size()));
  if (!*file) throw std::runtime_error("cannot write " + path);
}

// Appends received bytes to --received-out (when given), flushed at once so
// a test can compare the file with what it sent while the simulator runs.
void KeepReceived(std::ofstream* file, std::string_view bytes) {
  if (file == nullptr) return;
  file->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file->flush();
  if (!*file) throw std::runtime_error("cannot write the received bytes");
}

// Box mode: the state of one run and one pass of its loop.
class TBoxLoop {
 public:
  TBoxLoop(const TSimOptions& options, TPtyLine& line, std::ostream& out)
      : options_(options),
        line_(line),
        out_(out),
        start_(SimClock::now()),
        logFile_(OpenOutput(options.log)),
        receivedFile_(OpenOutput(options.receivedOut)),
        session_(Settings(options), TByteLog(logFile_.get(), start_)),
        inbound_(options.rate, start_),
        outbound_(options.rate, start_) {
    if (options.bannerNow) {
      line_.Write(BannerText(options.dsid));
      bannerDone_ = true;
    }
  }

  int Run(TWaiter& waiter) {
    while (!gStop) {
      const auto now = SimClock::now();
      Pass(now);
      if (session_.HangupDue()) return HangUp();
      if (!waiter.Wait(line_.MasterFd(), events_, wakeAt_)) break;
    }
    return 0;
  }

 private:
  static TSessionSettings Settings(const TSimOptions& o) {
    TSessionSettings settings;
    settings.console = {o.rate, o.idle, o.downloadWait, o.answerWait, o.dsid, o.imageSize};
    settings.hangupAfter = o.hangupAfter;
    settings.stopReadingAfter = o.stopReadingAfter;
    settings.noise = o.noise;
    settings.queryFlood = o.queryFlood;
    settings.downloadQueryFlood = o.downloadQueryFlood;
    settings.queryBurst = o.queryBurst;
    settings.escapeFlood = o.escapeFlood;
    return settings;
  }

  void Pass(SimClock::time_point now) {
    session_.Console().SwitchRateIfDue(now, OutputDrained());
    const int boxRate = session_.Console().Rate();
    pcRate_ = line_.SlaveRate(boxRate);
    inbound_.SetRate(pcRate_, now);
    outbound_.SetRate(boxRate, now);
    probe_ = line_.Probe();
    WatchOpen(now);
    Receive(now);
    session_.Console().Tick(now, OutputDrained());
    if (auto image = session_.Console().TakeImage(); image && !options_.imageOut.empty()) {
      WriteImage(options_.imageOut, *image);
    }
    Transmit(now);
    PlanWait(now);
  }

  // The box's answers have all left (its UART is idle).
  bool OutputDrained() const { return !session_.Console().HasOutput() && pending_.empty(); }

  // The banner goes out once the PC has opened the slave (after the delay),
  // the query burst after the banner.
  void WatchOpen(SimClock::time_point now) {
    if (probe_.peerClosed) return;
    if (!bannerDone_) {
      if (!bannerAt_) bannerAt_ = now + options_.bannerDelay;
      if (now < *bannerAt_) return;
      session_.Console().QueueBanner();
      bannerDone_ = true;
    }
    session_.StartBurst();
  }

  void Receive(SimClock::time_point now) {
    const std::size_t budget =
        std::min({inbound_.Budget(now), session_.ReceiveRoom(), buffer_.size()});
    if (budget == 0) return;
    const std::size_t count = probe_.readable ? line_.Read(buffer_.data(), budget) : 0;
    if (count > 0) {
      inbound_.Consume(count, now);
      session_.Receive(std::string_view(buffer_.data(), count), RateOfRead(), now);
      KeepReceived(receivedFile_.get(), std::string_view(buffer_.data(), count));
    }
    if (count < budget) inbound_.MarkIdle();
  }

  // The PC's rate for the bytes just read: the PC may have changed its rate
  // (and written at the new one) between the pass's look at its rate and
  // the read, so bytes are taken at the box's rate when the PC was there
  // just before or just after the read; garbled only when it was not.
  int RateOfRead() const {
    const int boxRate = session_.Console().Rate();
    if (pcRate_ == boxRate) return pcRate_;
    return line_.SlaveRate(pcRate_) == boxRate ? boxRate : pcRate_;
  }

  void Transmit(SimClock::time_point now) {
    if (pending_.empty()) {
      const std::size_t budget = Unpaced() ? kChunk : std::min(outbound_.Budget(now), kChunk);
      if (budget > 0) pending_ = session_.Transmit(budget, pcRate_);
      if (pending_.size() < budget) outbound_.MarkIdle();
    }
    if (pending_.empty()) {
      ReportBurst();
      return;
    }
    // Nobody holds the slave: the bytes leave the box and are lost.
    const std::size_t sent = probe_.peerClosed ? pending_.size() : line_.Write(pending_);
    if (!Unpaced()) outbound_.Consume(sent, now);
    pending_.erase(0, sent);
  }

  // The escape flood and the query burst go out as fast as the pty takes
  // them, while someone holds the slave (else at line pace, into the void).
  bool Unpaced() const {
    return (options_.escapeFlood || session_.Bursting()) && !probe_.peerClosed;
  }

  void ReportBurst() {
    if (burstReported_ || !session_.BurstDone()) return;
    burstReported_ = true;
    out_ << "QUERIES " << options_.queryBurst << " sent" << std::endl;
  }

  void PlanWait(SimClock::time_point now) {
    events_ = 0;
    wakeAt_ = now + kLongestSleep;
    const auto WakeBy = [&](SimClock::time_point at) { wakeAt_ = std::min(wakeAt_, at); };
    if (probe_.peerClosed) WakeBy(now + kPeerCheck);
    if (bannerAt_ && !bannerDone_) WakeBy(*bannerAt_);
    if (const auto timer = session_.Console().NextDeadline()) {
      WakeBy(std::max(*timer, now + kShortestTimer));
    }
    if (session_.ReceiveRoom() > 0) {
      if (inbound_.Budget(now) < inbound_.WakeChunk()) {
        WakeBy(inbound_.ReadyAt(inbound_.WakeChunk()));
      } else if (!probe_.peerClosed) {
        events_ |= POLLIN;
      }
    }
    if (!pending_.empty()) {
      if (!probe_.peerClosed) events_ |= POLLOUT;
    } else if (Unpaced()) {
      WakeBy(now);
    } else if (session_.Console().HasOutput() || options_.noise || options_.queryFlood ||
               options_.downloadQueryFlood > 0 || options_.escapeFlood) {
      WakeBy(outbound_.ReadyAt(outbound_.WakeChunk()));
    }
  }

  int HangUp() {
    line_.HangUp();
    out_ << "HANGUP after " << session_.Received() << " bytes" << std::endl;
    return 0;
  }

  const TSimOptions& options_;
  TPtyLine& line_;
  std::ostream& out_;
  SimClock::time_point start_;
  std::unique_ptr<std::ofstream> logFile_;
  std::unique_ptr<std::ofstream> receivedFile_;
  TBoxSession session_;
  TLinePacer inbound_;
  TLinePacer outbound_;
  int pcRate_ = 0;
  TPtyLine::TProbe probe_;
  bool bannerDone_ = false;
  bool burstReported_ = false;
  std::optional<SimClock::time_point> bannerAt_;
  std::string pending_;  // bytes for the wire that the pty has not taken yet
  std::array<char, kChunk> buffer_{};
  short events_ = 0;
  SimClock::time_point wakeAt_{};
};

// Sink mode: a paced reader that counts.
class TSinkLoop {
 public:
  TSinkLoop(const TSimOptions& options, TPtyLine& line, std::ostream& out)
      : options_(options),
        line_(line),
        out_(out),
        start_(SimClock::now()),
        logFile_(OpenOutput(options.log)),
        receivedFile_(OpenOutput(options.receivedOut)),
        log_(logFile_.get(), start_),
        pacer_(options.rate, start_) {}

  int Run(TWaiter& waiter) {
    while (!gStop) {
      const auto now = SimClock::now();
      const int rate = line_.SlaveRate(options_.rate);
      pacer_.SetRate(rate, now);
      const auto probe = line_.Probe();
      const std::size_t budget = std::min(pacer_.Budget(now), buffer_.size());
      const std::size_t count = probe.readable ? line_.Read(buffer_.data(), budget) : 0;
      if (count > 0) Count(std::string_view(buffer_.data(), count), rate, now);
      if (count < budget) pacer_.MarkIdle();
      if (received_ > 0 && !probe.readable && now - lastAt_ >= options_.idle) break;
      if (!waiter.Wait(line_.MasterFd(), Events(probe, now), WakeAt(probe, now))) break;
    }
    Report();
    return 0;
  }

 private:
  void Count(std::string_view bytes, int rate, SimClock::time_point now) {
    pacer_.Consume(bytes.size(), now);
    if (received_ == 0) firstAt_ = now;
    lastAt_ = now;
    received_ += bytes.size();
    log_.Record(bytes, rate, false, now);
    KeepReceived(receivedFile_.get(), bytes);
    if (!options_.imageOut.empty()) image_.append(bytes);
  }

  short Events(const TPtyLine::TProbe& probe, SimClock::time_point now) const {
    const bool ready = pacer_.Budget(now) >= pacer_.WakeChunk();
    return ready && !probe.peerClosed ? POLLIN : 0;
  }

  SimClock::time_point WakeAt(const TPtyLine::TProbe& probe, SimClock::time_point now) const {
    auto at = now + kLongestSleep;
    if (received_ > 0) at = std::min(at, lastAt_ + options_.idle);
    if (probe.peerClosed) at = std::min(at, now + kPeerCheck);
    if (pacer_.Budget(now) < pacer_.WakeChunk()) {
      at = std::min(at, pacer_.ReadyAt(pacer_.WakeChunk()));
    }
    return at;
  }

  void Report() {
    if (!options_.imageOut.empty()) WriteImage(options_.imageOut, image_);
    const double seconds = std::chrono::duration<double>(lastAt_ - firstAt_).count();
    char line[96];
    std::snprintf(line, sizeof line, "received %llu bytes in %.3f seconds",
                  static_cast<unsigned long long>(received_), seconds);
    out_ << line << std::endl;
  }

  const TSimOptions& options_;
  TPtyLine& line_;
  std::ostream& out_;
  SimClock::time_point start_;
  std::unique_ptr<std::ofstream> logFile_;
  std::unique_ptr<std::ofstream> receivedFile_;
  TByteLog log_;
  TLinePacer pacer_;
  std::array<char, kChunk> buffer_{};
  std::uint64_t received_ = 0;
  SimClock::time_point firstAt_{};
  SimClock::time_point lastAt_{};
  std::string image_;
};

}  // namespace

int RunBoxSim(const TSimOptions& options, std::ostream& out) {
  const TStopSignals signals;
  TPtyLine line(options.rate);
  const TSymlink link(options.link, line.SlavePath());
  out << "PTY " << line.SlavePath() << std::endl;
  TWaiter waiter(signals);
  if (options.sink) return TSinkLoop(options, line, out).Run(waiter);
  return TBoxLoop(options, line, out).Run(waiter);
}

}  // namespace vorlix::boxsim
