// com_write: the transfer reference of the Windows benchmark. Opens a COM
// port at a rate (8N1), sends "dl 800000\r", waits 200 ms as the program
// does before the image, and writes the image file with plain WriteFile
// calls of 4 KiB: the fastest a Windows program can keep the line busy.
//
//   com_write COMn RATE IMAGE
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool WriteAll(HANDLE port, const char* data, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(size < 4096 ? size : 4096);
    if (!WriteFile(port, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: com_write COMn RATE IMAGE\n");
    return 2;
  }
  std::ifstream file(argv[3], std::ios::binary);
  const std::vector<char> image{std::istreambuf_iterator<char>(file), {}};
  const std::string name = std::string("\\\\.\\") + argv[1];
  HANDLE port = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "com_write: cannot open %s (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  GetCommState(port, &dcb);
  dcb.BaudRate = static_cast<DWORD>(std::atol(argv[2]));
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (!SetCommState(port, &dcb)) {
    std::fprintf(stderr, "com_write: cannot set the rate (%lu)\n", GetLastError());
    return 1;
  }
  const char command[] = "dl 800000\r";
  const bool ok = WriteAll(port, command, sizeof command - 1) && (Sleep(200), true) &&
                  WriteAll(port, image.data(), image.size());
  FlushFileBuffers(port);
  CloseHandle(port);
  return ok ? 0 : 1;
}
