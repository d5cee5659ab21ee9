// Fuzz target: random byte streams in random chunkings through the terminal
// model, mixed with key presses, damage collection and reads of every row.
// Invariants: no crash or hang, the scrollback never exceeds its capacity,
// the cursor stays on the screen, the input filter never hands libvterm
// a C1 control code point, and every answer the model gives is one of the
// three a VT100 gives (a cursor position on the screen, "ready", its
// device attributes).
//
// Input layout: a sequence of steps. Each step starts with an op byte;
// ops below 0xF0 feed the next (op % 97) + 1 bytes as one chunk.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "terminal/TTermInputFilter.h"
#include "terminal/TTermModel.h"

namespace {

using vorlix::TTermCell;
using vorlix::TTermInputFilter;
using vorlix::TTermKey;
using vorlix::TTermModel;

constexpr int kRows = 21;
constexpr int kColumns = 80;
constexpr int kScrollback = 50;  // small, so the ring wraps often

void Check(bool condition) {
  if (!condition) std::abort();
}

bool HasC1CodePoint(const std::string& utf8) {
  for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
    const auto next = static_cast<unsigned char>(utf8[i + 1]);
    if (static_cast<unsigned char>(utf8[i]) == 0xC2 && next >= 0x80 && next < 0xA0) return true;
  }
  return false;
}

void CheckAllRows(const TTermModel& model) {
  std::vector<TTermCell> row(kColumns);
  for (int r = -model.ScrollbackSize(); r < model.Rows(); ++r) {
    model.CopyRow(r, row);
    Check(model.RowText(r).size() <= static_cast<std::size_t>(kColumns));
    static_cast<void>(model.IsContinuation(r));
  }
}

// Reads one answer at `pos` and moves past it; false when none is there.
bool TakeAnswer(const std::string& bytes, std::size_t& pos) {
  for (const std::string fixed : {TTermModel::kStatusAnswer, TTermModel::kDeviceAttributesAnswer}) {
    if (bytes.compare(pos, fixed.size(), fixed) == 0) {
      pos += fixed.size();
      return true;
    }
  }
  int row = 0;
  int col = 0;
  int length = 0;
  const std::string rest = bytes.substr(pos, 16);
  if (std::sscanf(rest.c_str(), "\x1b[%d;%dR%n", &row, &col, &length) != 2 || length == 0) {
    return false;
  }
  pos += static_cast<std::size_t>(length);
  return row >= 1 && row <= kRows && col >= 1 && col <= kColumns;
}

void CheckAnswers(const std::string& bytes) {
  Check(!bytes.empty());
  for (std::size_t pos = 0; pos < bytes.size();) Check(TakeAnswer(bytes, pos));
}

void RunOp(TTermModel& model, std::uint8_t op, std::uint8_t arg) {
  switch (op) {
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF3:
    case 0xF4:
      model.SendKey(static_cast<TTermKey>(arg % (static_cast<int>(TTermKey::kF12) + 1)),
                    (arg & 0x80) != 0);
      break;
    case 0xF5:
    case 0xF6:
      Check(model.TakeDamage().rows.size() == static_cast<std::size_t>(kRows));
      break;
    case 0xF7:
    case 0xF8:
      CheckAllRows(model);
      break;
    default:
      model.SendChar(static_cast<char32_t>(arg) | (op == 0xF9 ? 0x2000 : 0));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TTermModel model(kRows, kColumns, kScrollback);
  TTermInputFilter filter;
  std::string output;
  model.OnOutput = [&](const std::string& bytes) { output += bytes; };
  model.OnAnswer = &CheckAnswers;
  std::size_t pos = 0;
  while (pos < size) {
    const std::uint8_t op = data[pos++];
    if (op < 0xF0) {
      const std::size_t length = std::min<std::size_t>(op % 97 + 1, size - pos);
      const char* chunk = reinterpret_cast<const char*>(data + pos);
      model.Feed(chunk, length);
      std::string converted;
      filter.Convert(chunk, length, converted);
      Check(!HasC1CodePoint(converted));
      pos += length;
    } else {
      RunOp(model, op, pos < size ? data[pos++] : 0);
    }
    Check(model.ScrollbackSize() <= kScrollback);
    const vorlix::TTermPos cursor = model.Cursor();
    Check(cursor.row >= 0 && cursor.row < kRows && cursor.col >= 0 && cursor.col < kColumns);
  }
  CheckAllRows(model);
  return 0;
}
