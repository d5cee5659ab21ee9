// PtyPair: a pseudo-terminal whose master side plays the box in tests. The
// program under test opens the slave by its port name ("pts/N"); the test
// reads and writes the master and reads the line settings the program set.
#pragma once

#include <chrono>
#include <string>

namespace vorlix::test {

class PtyPair {
 public:
  PtyPair();   // throws std::system_error when no pty can be had
  ~PtyPair();  // closes the master (the far side hangs up)
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // The slave's port name as TComPort takes it, e.g. "pts/3".
  const std::string& PortName() const { return portName_; }
  // The slave's device path, e.g. "/dev/pts/3".
  std::string DevicePath() const { return "/dev/" + portName_; }
  int MasterFd() const { return master_; }

  // Writes bytes as the box would send them.
  void Send(const std::string& bytes);
  // Reads until `count` bytes arrived or `timeout` passed; returns what came.
  std::string Receive(size_t count, std::chrono::milliseconds timeout);
  // Reads whatever arrives until the line has been quiet for `quiet`.
  std::string ReceiveUntilQuiet(std::chrono::milliseconds quiet);
  // The slave's output and input rates in bits per second, as last set by
  // the program.
  int SlaveBitsPerSecond() const;
  int SlaveInputBitsPerSecond() const;
  // The slave's termios flags as last set by the program.
  struct TLineFlags {
    unsigned int iflag, oflag, cflag, lflag;
  };
  TLineFlags SlaveLineFlags() const;
  // Closes the master: the program's side sees a hang-up.
  void HangUp();
  // Plays a box that has stopped reading: writes into the slave side until
  // it takes nothing more, even after the kernel had time to move bytes
  // towards the master, so the program's next write has to wait.
  void StallSlave();

 private:
  int master_ = -1;
  std::string portName_;
};

}  // namespace vorlix::test
