// clipboard_tool: the other program on the Windows clipboard, for the
// checks of the clipboard report under Wine.
//
//   clipboard_tool put HEX        replaces the clipboard with the text whose
//                                 UTF-8 bytes HEX spells (as CF_UNICODETEXT)
//   clipboard_tool hold FLAGFILE  opens the clipboard and keeps it open until
//                                 FLAGFILE exists; prints "held" once open
//   clipboard_tool dump           prints the clipboard's CF_TEXT bytes in hex,
//                                 its CF_LOCALE, and its CF_UNICODETEXT's
//                                 UTF-8 bytes in hex, one per line:
//                                   text <hex>
//                                   locale <hex>
//                                   unicode <hex>
// Texts cross as hex: a program's command line and output would otherwise
// pass through the code pages of Wine and of the Unix locale.
// Exit status 0 on success, 1 when the clipboard cannot be opened or a
// format is missing.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool Open() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(20);
  }
  std::fprintf(stderr, "clipboard_tool: cannot open the clipboard\n");
  return false;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  }
  return bytes;
}

void PrintHex(const char* name, const unsigned char* bytes) {
  std::printf("%s ", name);
  for (; *bytes != 0; ++bytes) std::printf("%02x", *bytes);
  std::printf("\n");
}

std::wstring Wide(const char* utf8) {
  const int count = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), count);
  return text;  // with its terminating zero
}

int Put(const char* utf8) {
  const std::wstring text = Wide(utf8);
  if (!Open()) return 1;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() * sizeof(wchar_t));
  std::memcpy(GlobalLock(memory), text.data(), text.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  return set ? 0 : 1;
}

int Hold(const char* flagFile) {
  if (!OpenClipboard(nullptr)) return 1;
  std::printf("held\n");
  std::fflush(stdout);
  while (GetFileAttributesA(flagFile) == INVALID_FILE_ATTRIBUTES) Sleep(20);
  CloseClipboard();
  return 0;
}

int Dump() {
  if (!Open()) return 1;
  int status = 0;
  if (HANDLE text = GetClipboardData(CF_TEXT)) {
    PrintHex("text", static_cast<const unsigned char*>(GlobalLock(text)));
    GlobalUnlock(text);
  } else {
    status = 1;
  }
  if (HANDLE locale = GetClipboardData(CF_LOCALE)) {
    std::printf("locale %lx\n", *static_cast<const unsigned long*>(GlobalLock(locale)));
    GlobalUnlock(locale);
  } else {
    status = 1;
  }
  if (HANDLE unicode = GetClipboardData(CF_UNICODETEXT)) {
    const auto* wide = static_cast<const wchar_t*>(GlobalLock(unicode));
    const int count = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), count, nullptr, nullptr);
    GlobalUnlock(unicode);
    PrintHex("unicode", reinterpret_cast<const unsigned char*>(utf8.c_str()));
  } else {
    status = 1;
  }
  CloseClipboard();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "put" && argc == 3) return Put(FromHex(argv[2]).c_str());
  if (command == "hold" && argc == 3) return Hold(argv[2]);
  if (command == "dump" && argc == 2) return Dump();
  std::fprintf(stderr, "usage: clipboard_tool put HEX | hold FLAGFILE | dump\n");
  return 2;
}
