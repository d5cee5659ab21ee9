// GetWindowsVersionText: the one-line description of the PC's operating
// system that follows "Betriebssystem: " in the clipboard report.
//
// On Windows the line is made by fixed rules from the version record and, for
// older systems, two registry entries. The rules take their input through
// TVersionSource, so they run on any platform over a table of values; the
// Windows source asks the system. On other platforms the line names the
// distribution, the kernel release and the machine instead (see OsLine.h).
// Never fails: problems are expressed in the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vorlix {

// The fields of the operating system's version record that the rules use.
struct TVersionRecord {
  std::uint32_t majorVersion = 0;
  std::uint32_t minorVersion = 0;
  std::uint32_t buildNumber = 0;  // only its low 16 bits are printed
  std::uint32_t platformId = 0;   // 0 Win32s, 1 Windows 95 family, 2 NT family
  std::string servicePack;        // the text up to its terminating zero
  std::uint16_t suiteMask = 0;    // extended record only
  std::uint8_t productType = 0;   // extended record only: 1 workstation, 3 server
};

// Where the rules get their input from. Each call asks the platform anew.
class TVersionSource {
 public:
  virtual ~TVersionSource() = default;
  // The extended record (size field 156 bytes), or nothing when refused.
  virtual std::optional<TVersionRecord> QueryExtended() = 0;
  // The basic record (size field 148 bytes; suiteMask and productType 0), or
  // nothing when refused.
  virtual std::optional<TVersionRecord> QueryBasic() = 0;
  // The ProductType value of the ProductOptions key read into a buffer of
  // `maxBytes` bytes: the bytes the registry stores (a terminating zero
  // included), or nothing when the key cannot be opened, the read fails or
  // the value needs more than `maxBytes` bytes. Closes the key it opened.
  virtual std::optional<std::string> ReadProductType(std::size_t maxBytes) = 0;
  // Whether the Q246009 hot-fix key can be opened; when it returns true the
  // key stays open until CloseHotfixKey().
  virtual bool OpenHotfixKey() = 0;
  virtual void CloseHotfixKey() = 0;
};

// The line by the Windows rules over `source`. Closes the hot-fix key again
// whenever it opened it.
std::string GetWindowsVersionText(TVersionSource& source);

// The line for the PC this runs on: the Windows rules over the system's own
// source on Windows, the distribution and kernel line elsewhere.
std::string GetWindowsVersionText();

// How the bytes of GetWindowsVersionText() are to be read: in the system's
// 8-bit code page on Windows (the service-pack text comes from it), as
// UTF-8 elsewhere (os-release is UTF-8).
enum class TOsTextCoding { kCodePage, kUtf8 };
TOsTextCoding GetWindowsVersionTextCoding();

}  // namespace vorlix
