#include "terminal/TTermModel.h"

#include <vterm.h>

#include <algorithm>
#include <new>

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
    case TTermKey::kBackTab:
      return VTERM_KEY_TAB;  // with Shift
  }
  return VTERM_KEY_NONE;
}

}  // namespace

bool TTermDamage::Any() const {
  return scrolledLines > 0 || std::find(rows.begin(), rows.end(), true) != rows.end();
}

// libvterm calls these with the model as `user`. Return value 1 tells
// libvterm the event was handled.
struct TTermModel::TVTermHooks {
  static TTermModel& Model(void* user) { return *static_cast<TTermModel*>(user); }

  // Answers libvterm makes up while it reads received bytes (to device
  // attribute, status and cursor position queries) are dropped: the box
  // gets only what the user types.
  static void Output(const char* bytes, std::size_t size, void* user) {
    TTermModel& model = Model(user);
    if (!model.feeding_) model.pending_.append(bytes, size);
  }

  static int Damage(VTermRect rect, void* user) {
    for (int row = rect.start_row; row < rect.end_row; ++row) Model(user).MarkRowDamaged(row);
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
    }
    return 1;
  }

  static int PushLine(int cols, const VTermScreenCell* cells, void* user) {
    TTermModel& model = Model(user);
    const std::span<TTermCell> line = model.scrollback_.NewLine();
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
        .moverect = nullptr,  // scrolls are reported as damage of the moved rows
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
  vterm_screen_set_callbacks(screen_, &TVTermHooks::ScreenCallbacks(), this);
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_ROW);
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

void TTermModel::Feed(const char* data, std::size_t size) {
  converted_.clear();
  filter_.Convert(data, size, converted_);
  feeding_ = true;
  vterm_input_write(vt_, converted_.data(), converted_.size());
  feeding_ = false;
  vterm_screen_flush_damage(screen_);
}

void TTermModel::SendKey(TTermKey key) {
  vterm_keyboard_key(vt_, ToVTermKey(key),
                     key == TTermKey::kBackTab ? VTERM_MOD_SHIFT : VTERM_MOD_NONE);
  FlushOutput();
}

bool TTermModel::SendChar(char32_t c) {
  const int byte = UnicodeToCp1252(c);
  if (byte < 0) return false;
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

// Hands the collected output over in one piece; the buffer is emptied first
// so that a handler which feeds the model again starts from a clean state.
void TTermModel::FlushOutput() {
  if (pending_.empty()) return;
  std::string bytes;
  bytes.swap(pending_);
  if (OnOutput) OnOutput(bytes);
}

}  // namespace vorlix
