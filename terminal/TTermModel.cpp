#include "terminal/TTermModel.h"

#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <string_view>

#include "terminal/TTermPalette.h"
#include "text/Cp1252.h"

namespace vorlix {

namespace {

TTermRgb ToRgb(const VTermScreen* screen, VTermColor color) {
  vterm_screen_convert_color_to_rgb(screen, &color);
  return {color.rgb.red, color.rgb.green, color.rgb.blue};
}

TTermCell ToCell(const VTermScreen* screen, const VTermScreenCell& in) {
  TTermCell out;
  const std::uint32_t ch = in.chars[0];
  // An empty cell has no character; the right half of a wide character
  // carries (uint32_t)-1.
  out.ch = (ch == 0 || ch > 0x10FFFF) ? U' ' : static_cast<char32_t>(ch);
  out.fg = ToRgb(screen, in.fg);
  out.bg = ToRgb(screen, in.bg);
  if (in.attrs.bold) out.attrs |= kTermBold;
  if (in.attrs.underline != VTERM_UNDERLINE_OFF) out.attrs |= kTermUnderline;
  if (in.attrs.reverse) out.attrs |= kTermReverse;
  if (in.attrs.blink) out.attrs |= kTermBlink;
  return out;
}

VTermKey ToVTermKey(TTermKey key) {
  switch (key) {
    case TTermKey::kUp:
      return VTERM_KEY_UP;
    case TTermKey::kDown:
      return VTERM_KEY_DOWN;
    case TTermKey::kRight:
      return VTERM_KEY_RIGHT;
    case TTermKey::kLeft:
      return VTERM_KEY_LEFT;
    case TTermKey::kHome:
      return VTERM_KEY_HOME;
    case TTermKey::kEnd:
      return VTERM_KEY_END;
    case TTermKey::kInsert:
      return VTERM_KEY_INS;
    case TTermKey::kDelete:
      return VTERM_KEY_DEL;
    case TTermKey::kPageUp:
      return VTERM_KEY_PAGEUP;
    case TTermKey::kPageDown:
      return VTERM_KEY_PAGEDOWN;
    case TTermKey::kBackTab:
      return VTERM_KEY_TAB;  // with Shift
    default:
      break;
  }
  return static_cast<VTermKey>(
      VTERM_KEY_FUNCTION(1 + static_cast<int>(key) - static_cast<int>(TTermKey::kF1)));
}

VTermModifier ModifierOf(TTermKey key, bool alt) {
  if (key == TTermKey::kBackTab) return VTERM_MOD_SHIFT;
  return alt ? VTERM_MOD_ALT : VTERM_MOD_NONE;
}

// libvterm writes C1 controls as single bytes (0x80-0x9F) once the far side
// has asked for 8-bit controls; the terminal sends their 7-bit form, ESC and
// the byte 0x40 above, always.
std::string SevenBitControls(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b < 0xA0) {
      out += '\x1b';
      out += static_cast<char>(b - 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

// The decimal numbers in `text`, in order.
std::vector<int> NumbersIn(std::string_view text) {
  std::vector<int> numbers;
  bool inNumber = false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
      inNumber = false;
      continue;
    }
    if (!inNumber) numbers.push_back(0);
    inNumber = true;
    numbers.back() = numbers.back() * 10 + (c - '0');
  }
  return numbers;
}

// The end of the UTF-8 character that starts at `pos`, at most `end`.
std::size_t NextCharacter(const std::string& text, std::size_t pos, std::size_t end) {
  ++pos;
  while (pos < end && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

// What the model asks libvterm, in its own terms (its answers name the
// state it uses for the cursor): origin mode (DECRQM: ESC[?6;1$y when set),
// the scroll region's rows and columns (DECRQSS: DCS 1$r top;bottom r ST and
// DCS 1$r left;right s ST).
constexpr std::string_view kAskOriginMode = "\x1b[?6$p";
constexpr std::string_view kAskRegionRows = "\x1bP$qr\x1b\\";
constexpr std::string_view kAskRegionColumns = "\x1bP$qs\x1b\\";
constexpr int kModeSet = 1;  // DECRQM's answer for a mode that is set

}  // namespace

bool TTermDamage::Any() const {
  return scrolledLines > 0 || std::find(rows.begin(), rows.end(), true) != rows.end();
}

// libvterm calls these with the model as `user`. Return value 1 tells
// libvterm the event was handled.
struct TTermModel::TVTermHooks {
  static TTermModel& Model(void* user) { return *static_cast<TTermModel*>(user); }

  // libvterm's output reaches the model only when it asked (a key's
  // sequence, an answer about libvterm's state); the answers libvterm makes
  // up itself while it reads received bytes are dropped.
  static void Output(const char* bytes, std::size_t size, void* user) {
    TTermModel& model = Model(user);
    if (model.capturing_) model.captured_.append(bytes, size);
  }

  // Damage while no text is written is an erase, a scroll's blank rows or
  // a change of line size: it may end a wrapped row's continuation. Damage
  // of the whole screen is also what switching screens or reverse video
  // reports, before their property: it is taken for an erase only once
  // libvterm goes on with something else (ResolveScreenDamage).
  static int Damage(VTermRect rect, void* user) {
    TTermModel& model = Model(user);
    model.ResolveScreenDamage();
    for (int row = rect.start_row; row < rect.end_row; ++row) model.MarkRowDamaged(row);
    if (model.writingText_) return 1;
    if (rect.start_row == 0 && rect.end_row == model.rows_ && rect.start_col == 0 &&
        rect.end_col == model.columns_) {
      model.screenDamagePending_ = true;
    } else {
      model.BreakContinuations(rect.start_row, rect.end_row, rect.start_col, rect.end_col);
    }
    return 1;
  }

  // Whole rows moved by a scroll take their continuation marks along; a
  // move within rows is left to libvterm, which reports it as damage.
  static int MoveRect(VTermRect dest, VTermRect src, void* user) {
    TTermModel& model = Model(user);
    model.ResolveScreenDamage();
    if (src.start_col != 0 || src.end_col != model.columns_ || dest.start_row == src.start_row) {
      return 0;
    }
    model.MoveContinuations(dest.start_row, src.start_row, src.end_row - src.start_row);
    for (int row = dest.start_row; row < dest.end_row; ++row) model.MarkRowDamaged(row);
    return 1;
  }

  static int MoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
    TTermModel& model = Model(user);
    model.MarkRowDamaged(model.caretRow_);
    model.MarkRowDamaged(pos.row);
    model.caretRow_ = pos.row;
    model.cursorVisible_ = visible != 0;
    return 1;
  }

  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    TTermModel& model = Model(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      model.cursorVisible_ = value->boolean != 0;
      model.MarkRowDamaged(model.caretRow_);
    } else if (prop == VTERM_PROP_ALTSCREEN) {
      model.screenDamagePending_ = false;
      model.SwitchScreen(value->boolean != 0);
    } else if (prop == VTERM_PROP_REVERSE) {
      model.screenDamagePending_ = false;
    }
    return 1;
  }

  // libvterm pushes the rows a scroll moves off the top one by one, from
  // the top, before the scroll's MoveRect.
  static int PushLine(int cols, const VTermScreenCell* cells, void* user) {
    TTermModel& model = Model(user);
    model.ResolveScreenDamage();
    const int row = model.pushedSinceMove_++;
    const std::span<TTermCell> line = model.scrollback_.NewLine(
        row < model.rows_ && model.continuation_[static_cast<std::size_t>(row)]);
    const int used = std::min(cols, static_cast<int>(line.size()));
    for (int col = 0; col < used; ++col) line[col] = ToCell(model.screen_, cells[col]);
    std::fill(line.begin() + used, line.end(), TTermCell{});
    ++model.scrolledLines_;
    return 1;
  }

  // The screen never grows, so no line comes back from the scrollback.
  static int PopLine(int, VTermScreenCell*, void*) { return 0; }

  static const VTermScreenCallbacks& ScreenCallbacks() {
    static const VTermScreenCallbacks callbacks = {
        .damage = &Damage,
        .moverect = &MoveRect,
        .movecursor = &MoveCursor,
        .settermprop = &SetTermProp,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = &PushLine,
        .sb_popline = &PopLine,
    };
    return callbacks;
  }
};

TTermModel::TTermModel(int rows, int columns, int scrollbackLines)
    : rows_(rows),
      columns_(columns),
      scrollback_(scrollbackLines, columns),
      continuation_(static_cast<std::size_t>(rows), false),
      damagedRows_(static_cast<std::size_t>(rows), false) {
  vt_ = vterm_new(rows, columns);
  if (vt_ == nullptr) throw std::bad_alloc();
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &TVTermHooks::Output, this);
  state_ = vterm_obtain_state(vt_);
  screen_ = vterm_obtain_screen(vt_);
  VTermColor fg;
  VTermColor bg;
  vterm_color_rgb(&fg, TTermCell::kDefaultForeground.r, TTermCell::kDefaultForeground.g,
                  TTermCell::kDefaultForeground.b);
  vterm_color_rgb(&bg, TTermCell::kDefaultBackground.r, TTermCell::kDefaultBackground.g,
                  TTermCell::kDefaultBackground.b);
  vterm_state_set_default_colors(state_, &fg, &bg);
  SetPalette();
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &TVTermHooks::ScreenCallbacks(), this);
  // Damage as it happens, cell by cell, so an erase is told from text.
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
  vterm_screen_reset(screen_, 1);
  PrimeRepeat();
}

// The ANSI colours of a light-background palette instead of libvterm's
// (made for black, where its yellow on white is barely legible).
void TTermModel::SetPalette() {
  for (int index = 0; index < static_cast<int>(kTermPalette.size()); ++index) {
    const TTermRgb rgb = kTermPalette[static_cast<std::size_t>(index)];
    VTermColor color;
    vterm_color_rgb(&color, rgb.r, rgb.g, rgb.b);
    vterm_state_set_palette_color(state_, index, &color);
  }
}

// libvterm 0.1.4 loops forever on REP (CSI n b) while no character has been
// printed yet. One blank printed (and the cursor taken back) gives REP a
// character to repeat; the screen looks as before.
void TTermModel::PrimeRepeat() {
  static constexpr char kBlankAndBack[] = " \r";
  vterm_input_write(vt_, kBlankAndBack, sizeof kBlankAndBack - 1);
  vterm_screen_flush_damage(screen_);
  TakeDamage();
}

TTermModel::~TTermModel() { vterm_free(vt_); }

void TTermModel::Feed(const std::string& chunk) { Feed(chunk.data(), chunk.size()); }

// The filter's output goes to libvterm piece by piece: text runs through
// WriteText, and at each query mark the answer is made, the cursor being
// where the bytes before the query left it.
void TTermModel::Feed(const char* data, std::size_t size) {
  converted_.clear();
  marks_.clear();
  filter_.Convert(data, size, converted_, &marks_);
  std::size_t done = 0;
  for (const TTermMark& mark : marks_) {
    Write(done, mark.begin);
    if (mark.kind == TTermMarkKind::kText) {
      WriteText(mark.begin, mark.end);
    } else {
      Answer(mark.kind);
    }
    done = mark.end;
  }
  Write(done, converted_.size());
  vterm_screen_flush_damage(screen_);
  FlushAnswers();
}

void TTermModel::Write(std::size_t begin, std::size_t end) {
  if (end > begin) vterm_input_write(vt_, converted_.data() + begin, end - begin);
  ResolveScreenDamage();
}

// A run of text goes in one piece as far as it cannot wrap (up to the last
// column), then character by character, so every wrap is seen. Two
// characters in a row that stay at the last column mean wrapping is off:
// the rest goes in one piece.
void TTermModel::WriteText(std::size_t begin, std::size_t end) {
  writingText_ = true;
  int stayed = 0;  // characters in a row written at the last column that stayed there
  while (begin < end) {
    const std::size_t upTo = WriteUpToLastColumn(begin, end);
    if (upTo != begin) {
      begin = upTo;
      stayed = 0;
      continue;
    }
    if (stayed == 2) {
      Write(begin, end);
      break;
    }
    const TTermPos before = Cursor();
    const std::uint64_t moves = rowMoves_;
    const std::size_t next = NextCharacter(converted_, begin, end);
    Write(begin, next);
    if (Cursor().col >= before.col) {
      ++stayed;
    } else {
      stayed = 0;
      NoteWrap(before, moves);
    }
    begin = next;
  }
  writingText_ = false;
}

// Writes the characters that fit before the cursor's row's last column;
// returns where the rest starts.
std::size_t TTermModel::WriteUpToLastColumn(std::size_t begin, std::size_t end) {
  const TTermPos cursor = Cursor();
  std::size_t pos = begin;
  for (int fits = RowWidth(cursor.row) - 1 - cursor.col; fits > 0 && pos < end; --fits) {
    pos = NextCharacter(converted_, pos, end);
  }
  Write(begin, pos);
  return pos;
}

// A character written at the last column went on at a row's start. It
// continues the row above when the cursor went down a row or the rows
// scrolled up under it; a cursor on the screen's last row below the scroll
// region stays and overwrites its own row.
void TTermModel::NoteWrap(TTermPos before, std::uint64_t movesBefore) {
  const TTermPos after = Cursor();
  if (after.row != before.row || rowMoves_ != movesBefore) {
    continuation_[static_cast<std::size_t>(after.row)] = true;
  }
}

void TTermModel::Answer(TTermMarkKind query) {
  switch (query) {
    case TTermMarkKind::kCursorReport:
      answers_ += CursorReport();
      break;
    case TTermMarkKind::kStatusReport:
      answers_ += kStatusAnswer;
      break;
    case TTermMarkKind::kDeviceAttributes:
      answers_ += kDeviceAttributesAnswer;
      break;
    case TTermMarkKind::kText:
      break;
  }
}

// ESC[row;colR, from 1; in origin mode from the scroll region's top-left
// corner, where libvterm keeps the cursor then.
std::string TTermModel::CursorReport() {
  TTermPos pos = Cursor();
  const std::vector<int> originMode = NumbersIn(AskEmulator(kAskOriginMode));
  if (originMode.size() >= 2 && originMode[1] == kModeSet) {
    const std::vector<int> rows = NumbersIn(AskEmulator(kAskRegionRows));        // 1, top, bottom
    const std::vector<int> columns = NumbersIn(AskEmulator(kAskRegionColumns));  // 1, left, right
    if (rows.size() >= 2) pos.row -= rows[1] - 1;
    if (columns.size() >= 2) pos.col -= columns[1] - 1;
  }
  return "\x1b[" + std::to_string(pos.row + 1) + ";" + std::to_string(pos.col + 1) + "R";
}

// Feeds `query` to libvterm and returns its answer. Only between two
// complete sequences (libvterm's parser in its ground state).
std::string TTermModel::AskEmulator(std::string_view query) {
  captured_.clear();
  capturing_ = true;
  vterm_input_write(vt_, query.data(), query.size());
  capturing_ = false;
  return captured_;
}

void TTermModel::SendKey(TTermKey key, bool alt) {
  captured_.clear();
  capturing_ = true;
  vterm_keyboard_key(vt_, ToVTermKey(key), ModifierOf(key, alt));
  capturing_ = false;
  pending_ += SevenBitControls(captured_);
  FlushOutput();
}

bool TTermModel::SendChar(char32_t c, bool alt) {
  const int byte = UnicodeToCp1252(c);
  if (byte < 0) return false;
  if (alt) pending_ += '\x1b';
  pending_ += static_cast<char>(byte);
  FlushOutput();
  return true;
}

TTermCell TTermModel::Cell(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return ToCell(screen_, cell);
}

void TTermModel::CopyRow(int row, std::span<TTermCell> out) const {
  if (row < 0) {
    const std::span<const TTermCell> line = scrollback_.Line(scrollback_.Size() + row);
    std::copy(line.begin(), line.end(), out.begin());
    return;
  }
  for (int col = 0; col < columns_; ++col) out[col] = Cell(row, col);
}

TTermLineSize TTermModel::LineSize(int row) const {
  if (row < 0 || row >= rows_) return TTermLineSize::kNormal;
  const VTermLineInfo* info = vterm_state_get_lineinfo(state_, row);
  if (info->doubleheight == 1) return TTermLineSize::kDoubleTop;
  if (info->doubleheight == 2) return TTermLineSize::kDoubleBottom;
  return info->doublewidth ? TTermLineSize::kDoubleWidth : TTermLineSize::kNormal;
}

std::u32string TTermModel::RowText(int row) const {
  std::vector<TTermCell> cells(static_cast<std::size_t>(columns_));
  CopyRow(row, cells);
  std::u32string text;
  for (const TTermCell& cell : cells) text += cell.ch;
  text.erase(text.find_last_not_of(U' ') + 1);
  return text;
}

bool TTermModel::IsContinuation(int row) const {
  if (row < 0) return scrollback_.IsContinuation(scrollback_.Size() + row);
  return continuation_[static_cast<std::size_t>(row)];
}

int TTermModel::RowWidth(int row) const {
  return vterm_state_get_lineinfo(state_, row)->doublewidth ? columns_ / 2 : columns_;
}

// An erase of [startCol, endCol) on the rows [startRow, endRow) that reaches
// a row's end ends the next row's continuation; one of a whole row, the
// row's own.
void TTermModel::BreakContinuations(int startRow, int endRow, int startCol, int endCol) {
  for (int row = std::max(startRow, 0); row < std::min(endRow, rows_); ++row) {
    if (endCol < RowWidth(row)) continue;
    if (row + 1 < rows_) continuation_[static_cast<std::size_t>(row) + 1] = false;
    if (startCol == 0) continuation_[static_cast<std::size_t>(row)] = false;
  }
}

// Damage of the whole screen that no switch of screens or reverse video
// claimed was an erase of all rows.
void TTermModel::ResolveScreenDamage() {
  if (!screenDamagePending_) return;
  screenDamagePending_ = false;
  std::fill(continuation_.begin(), continuation_.end(), false);
}

// `rows` rows moved from `srcRow` to `destRow`: their marks go along, the
// rows they left are blank.
void TTermModel::MoveContinuations(int destRow, int srcRow, int rows) {
  const auto at = [this](int row) { return continuation_.begin() + row; };
  if (destRow < srcRow) {
    std::copy(at(srcRow), at(srcRow + rows), at(destRow));
    std::fill(at(std::max(destRow + rows, srcRow)), at(srcRow + rows), false);
  } else {
    std::copy_backward(at(srcRow), at(srcRow + rows), at(destRow + rows));
    std::fill(at(srcRow), at(std::min(srcRow + rows, destRow)), false);
  }
  pushedSinceMove_ = 0;
  ++rowMoves_;
}

// The alternate screen has marks of its own (it is blank when entered);
// the normal screen's come back with it.
void TTermModel::SwitchScreen(bool alternate) {
  if (alternate == alternateScreen_) return;
  alternateScreen_ = alternate;
  if (alternate) {
    normalContinuation_ = continuation_;
    std::fill(continuation_.begin(), continuation_.end(), false);
  } else {
    continuation_ = normalContinuation_;
  }
}

TTermPos TTermModel::Cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return {pos.row, pos.col};
}

TTermDamage TTermModel::TakeDamage() {
  TTermDamage damage{damagedRows_, scrolledLines_};
  std::fill(damagedRows_.begin(), damagedRows_.end(), false);
  scrolledLines_ = 0;
  return damage;
}

void TTermModel::MarkRowDamaged(int row) {
  if (row >= 0 && row < rows_) damagedRows_[static_cast<std::size_t>(row)] = true;
}

// Hand the collected output over in one piece; the buffer is emptied first
// so that a handler which feeds the model again starts from a clean state.
void TTermModel::FlushOutput() {
  if (pending_.empty()) return;
  std::string bytes;
  bytes.swap(pending_);
  if (OnOutput) OnOutput(bytes);
}

void TTermModel::FlushAnswers() {
  if (answers_.empty()) return;
  std::string bytes;
  bytes.swap(answers_);
  if (OnAnswer) OnAnswer(bytes);
}

}  // namespace vorlix
