// Small helpers shared by the Windows tests: the text of a raised error, a
// UI thread stand-in that pumps received data when the port's watcher says
// it waits, and a scratch folder for files.
#pragma once

#include <windows.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "BoxLink.h"
#include "serial/TComPort.h"

namespace vorlix::wintest {

// Calls `action` and returns the text of the `TError` it raises ("" if none).
template <typename TError, typename F>
std::string ErrorTextOf(F&& action) {
  try {
    action();
  } catch (const TError& error) {
    return error.what();
  }
  return "";
}

// Collects what a port receives the way the window does: the watcher's
// data-waiting call sets an event, and the "UI thread" (the test) pumps when
// it is set.
class TReceiver {
 public:
  explicit TReceiver(TComPort& port)
      : port_(port), waiting_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    port_.OnRxChunk = [this](const std::string& chunk) {
      received += chunk;
      ++chunks;
    };
    port_.SetDataWaitingHandler([this] {
      ++notifications;
      SetEvent(waiting_);
    });
  }
  ~TReceiver() {
    port_.SetDataWaitingHandler(nullptr);
    port_.OnRxChunk = nullptr;
    CloseHandle(waiting_);
  }
  TReceiver(const TReceiver&) = delete;
  TReceiver& operator=(const TReceiver&) = delete;

  // Pumps each time the watcher reports data, until `count` bytes arrived in
  // all or `timeoutMs` passed without a report.
  void PumpUntil(std::size_t count, DWORD timeoutMs) {
    while (received.size() < count && WaitForSingleObject(waiting_, timeoutMs) == WAIT_OBJECT_0) {
      port_.PumpReceived();
    }
  }
  // Whether the watcher reports data within `timeoutMs`.
  bool WaitReported(DWORD timeoutMs) {
    return WaitForSingleObject(waiting_, timeoutMs) == WAIT_OBJECT_0;
  }

  std::string received;
  int chunks = 0;
  std::atomic<int> notifications{0};

 private:
  TComPort& port_;
  HANDLE waiting_;
};

// A scratch folder under the system's temporary folder, removed afterwards.
class TScratch {
 public:
  TScratch() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir_ = std::string(temp) + "vorlix-test-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
  }
  ~TScratch() {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    RemoveDirectoryA(dir_.c_str());
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "\\" + name;
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    files_.push_back(path);
    return path;
  }
  std::string PathOf(const std::string& name) const { return dir_ + "\\" + name; }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

}  // namespace vorlix::wintest
