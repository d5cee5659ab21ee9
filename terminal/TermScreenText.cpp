/*
 * Turns the model's cell grid into one UTF-16 string with caret and row offsets, and compares two
 * such strings. ScreenText reads the rows first and joins them in a second pass, because the last
 * row to keep is known only after the whole grid is read. ScreenEdits keeps no state, so its
 * caller supplies both readings.
 */
#include "terminal/TermScreenText.h"

#include <algorithm>
#include <string>

#include "terminal/TTermCell.h"
#include "terminal/TTermModel.h"

namespace vorlix {

namespace {

QString Utf16(const std::u32string& text) {
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// The end of the first `lines` lines of `text`, their "\n" included (the
// whole text when it has no more lines).
qsizetype EndOfLines(const QString& text, int lines) {
  // For "a\nb\nc" and 2 lines this gives 4, the offset of "c"; a count of 0 or less gives 0.
  qsizetype end = 0;
  for (int line = 0; line < lines; ++line) {
    const qsizetype newline = text.indexOf(QLatin1Char('\n'), end);
    if (newline < 0) return text.size();
    end = newline + 1;
  }
  return end;
}

}  // namespace

TTermScreenText ScreenText(const TTermModel& model) {
  TTermScreenText screen;
  const TTermPos cursor = model.Cursor();
  // The upper bound is Columns() itself, so a caret just past the last cell is kept.
  const int caretCol = std::clamp(cursor.col, 0, model.Columns());
  std::vector<TTermCell> cells(static_cast<std::size_t>(model.Columns()));
  std::vector<std::u32string> rows(static_cast<std::size_t>(model.Rows()));
  int lastRow = cursor.row;
  for (int row = 0; row < model.Rows(); ++row) {
    model.CopyRow(row, cells);
    std::u32string& line = rows[static_cast<std::size_t>(row)];
    for (const TTermCell& cell : cells) line += cell.ch;
    // On an all-blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole
    // row is erased.
    line.erase(line.find_last_not_of(U' ') + 1);
    if (row > cursor.row && !line.empty()) lastRow = row;
  }
  for (int row = 0; row <= lastRow; ++row) {
    std::u32string& line = rows[static_cast<std::size_t>(row)];
    if (row > 0) screen.text += QLatin1Char('\n');
    screen.rowStarts.push_back(static_cast<int>(screen.text.size()));
    if (row == cursor.row) {
      // "ab" with the caret at column 4 becomes "ab  "; unpadded, the caret offset would fall 2
      // short. It is measured on the converted prefix because a character beyond U+FFFF takes two
      // UTF-16 units.
      if (line.size() < static_cast<std::size_t>(caretCol)) line.resize(caretCol, U' ');
      screen.caret = static_cast<int>(screen.text.size() + Utf16(line.substr(0, caretCol)).size());
    }
    screen.text += Utf16(line);
  }
  return screen;
}

std::vector<TTermTextEdit> ScreenEdits(const QString& before, const QString& after,
                                       int scrolledLines) {
  std::vector<TTermTextEdit> edits;
  QString rest = before;
  if (scrolledLines > 0) {
    const qsizetype cut = EndOfLines(rest, scrolledLines);
    if (cut > 0) edits.push_back({0, rest.left(cut), QString()});
    rest.remove(0, cut);
  }
  const qsizetype shorter = std::min(rest.size(), after.size());
  qsizetype prefix = 0;
  while (prefix < shorter && rest[prefix] == after[prefix]) ++prefix;
  qsizetype suffix = 0;
  // The bound keeps the suffix from overlapping the prefix: "aa" to "aaa" has prefix 2 and suffix
  // 0, giving one insertion of "a" at 2.
  while (suffix < shorter - prefix &&
         rest[rest.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  TTermTextEdit change{static_cast<int>(prefix), rest.mid(prefix, rest.size() - prefix - suffix),
                       after.mid(prefix, after.size() - prefix - suffix)};
  if (!change.removed.isEmpty() || !change.inserted.isEmpty()) edits.push_back(change);
  return edits;
}

}  // namespace vorlix
