// The terminal model: received byte streams -> screen, attributes,
// scrollback, damage and the terminal's own output.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "TermTestText.h"
#include "terminal/TTermModel.h"

namespace vorlix {
namespace {

using test::ToUtf8;
using namespace std::string_literals;

// Reads rows 0 and up only, so the scrollback, which has negative row numbers, stays out of every
// comparison. RowText gives a row without its trailing blanks, so an untouched row becomes an
// empty string.
std::vector<std::string> ScreenRows(const TTermModel& model) {
  std::vector<std::string> rows;
  for (int row = 0; row < model.Rows(); ++row) rows.push_back(ToUtf8(model.RowText(row)));
  return rows;
}

// ---- byte streams -> screen rows and cursor --------------------------------

struct TScreenCase {
  // Also becomes the last part of the test's name, so within one table names must be unique and
  // made of letters and digits.
  const char* name;
  // A boundary between chunks may fall inside an escape sequence; the model then has to carry its
  // parser state from one Feed to the next.
  std::vector<std::string> chunks;  // fed one after the other
  std::vector<std::string> rows;    // expected top rows; the rest blank
  TTermPos cursor;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it, a failure would print the struct's raw bytes instead of the case name.
void PrintTo(const TScreenCase& c, std::ostream* os) { *os << c.name; }

// Builds the 32 bytes that ISO 8859 reserves for C1 controls and Windows-1252 mostly uses for
// characters. Five of them have no character there and are expected as U+FFFD, one cell each,
// which is why the cursor ends at column 32.
std::string AllHighC1Bytes() {
  std::string bytes;
  for (int b = 0x80; b < 0xA0; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Some literals are cut in two because a hex escape takes every hex digit after it: "\x9db" would
// be one escape, not a byte and a 'b'. The s suffix keeps embedded NULs, at which a plain literal
// would end. In BackspaceAndTab, X overwrites the c at column 2, the tab goes from column 3 to 8,
// Y lands there and the cursor ends at 9. In OverlongControlSequenceShowsAsText, 15 of the 20
// colons vanish with the sequence; the other five and "mZ" fill seven cells.
const TScreenCase kScreenCases[] = {
    {"PlainText", {"hello"}, {"hello"}, {0, 5}},
    {"CarriageReturnAddsNoLineFeed", {"abcdef\rXY"}, {"XYcdef"}, {0, 2}},
    {"LineFeedKeepsColumn", {"ab\ncd"}, {"ab", "  cd"}, {1, 4}},
    {"CrLf", {"ab\r\ncd"}, {"ab", "cd"}, {1, 2}},
    {"WrapAtColumn80", {std::string(80, 'x') + "yz"}, {std::string(80, 'x'), "yz"}, {1, 2}},
    {"FullLineThenCrLfGivesNoBlankLine",
     {std::string(80, 'a') + "\r\nb"},
     {std::string(80, 'a'), "b"},
     {1, 1}},
    {"EraseDisplayKeepsCursor", {"abc\r\ndef", "\x1b[2J"}, {}, {1, 3}},
    {"EraseDisplayThenHome", {"abc\r\ndef", "\x1b[2J\x1b[H", "X"}, {"X"}, {0, 1}},
    {"CursorPosition", {"\x1b[3;10Hq"}, {"", "", "         q"}, {2, 10}},
    {"EscapeSplitAcrossChunks", {"ab\x1b", "[2", "J\x1b[H", "Z"}, {"Z"}, {0, 1}},
    {"SgrSplitAcrossChunksIsNotShown", {"\x1b[3", "1mred\x1b", "[0m."}, {"red."}, {0, 4}},
    {"BackspaceAndTab", {"abc\bX\tY"}, {"abX     Y"}, {0, 9}},
    {"Windows1252Letters",
     {"\xe4\xf6\xfc\xdf\xc4\xd6\xdc \x80 \xa7\xb0\xff"},
     {"äöüßÄÖÜ € §°ÿ"},
     {0, 13}},
    {"Bytes80To9FAreCharacters",
     {AllHighC1Bytes()},
     {"€\uFFFD‚ƒ„…†‡ˆ‰Š‹Œ\uFFFDŽ\uFFFD\uFFFD‘’“”•–—˜™š›œ\uFFFDžŸ"},
     {0, 32}},
    {"Byte90DoesNotSwallowLaterText", {"a\x90", "bc\r\nnext"}, {"a\uFFFDbc", "next"}, {1, 4}},
    {"Byte9DDoesNotSwallowLaterText",
     {"a\x9d"
      "b\x07",
      "c"},
     {"a\uFFFDbc"},
     {0, 4}},
    {"Byte9BIsNoControlSequence",
     {"x\x9b"
      "2Jy"},
     {"x›2Jy"},
     {0, 5}},
    {"NulIsIgnored", {"a\0b"s, "\0\0c"s}, {"abc"}, {0, 3}},
    {"EscapeBeforeHighByteKeepsText",
     {"a\x1b\xe4"
      "bc"},
     {"aäbc"},
     {0, 4}},
    {"BrokenControlSequenceKeepsText", {"a\x1b[1\xe4z"}, {"aäz"}, {0, 3}},
    {"OverlongControlSequenceShowsAsText",
     {"\x1b[" + std::string(20, ':') + "mZ"},
     {std::string(5, ':') + "mZ"},
     {0, 7}},
    {"EscInsideOscStartsNewSequence", {"a\x1b]0;x\x1b[1mb"}, {"ab"}, {0, 2}},
    {"RepeatBeforeAnyTextDoesNotHang", {"\x1b[5bx"}, {"     x"}, {0, 6}},
    {"RepeatRepeatsLastCharacter", {"ab\x1b[3b"}, {"abbbb"}, {0, 5}},
    {"OscEndedByBelIsHidden",
     {"a\x1b]0;title\x07"
      "b"},
     {"ab"},
     {0, 2}},
    {"OscEndedBySplitStIsHidden", {"a\x1b]0;ti", "tle\x1b", "\\b"}, {"ab"}, {0, 2}},
    {"OpenOscEndsAtLineEnd", {"a\x1b]0;junk", "\r\nok"}, {"a", "ok"}, {1, 2}},
    {"OpenDcsEndsAtLineFeed", {"a\x1bPjunk\nok"}, {"a", " ok"}, {1, 3}},
};

class TermScreenTest : public testing::TestWithParam<TScreenCase> {};

// Runs each case on a fresh model of the default size and compares the whole screen, so stray text
// on a row the case doesn't list fails too.
TEST_P(TermScreenTest, ShowsRowsAndCursor) {
  const TScreenCase& c = GetParam();
  TTermModel model;
  for (const std::string& chunk : c.chunks) model.Feed(chunk);
  std::vector<std::string> expected = c.rows;
  // Vectors are equal only at equal length, so the listed rows are filled up with empty strings to
  // the full screen height. {"hello"} becomes "hello" and 20 empty rows.
  expected.resize(TTermModel::kRows);
  EXPECT_EQ(ScreenRows(model), expected);
  EXPECT_EQ(model.Cursor(), c.cursor);
}

// The lambda names each test after its case; without it they would be numbered, and inserting a
// case would renumber those after it.
INSTANTIATE_TEST_SUITE_P(Streams, TermScreenTest, testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TermModelTest, DesignGridIs80By21) {
  TTermModel model;
  EXPECT_EQ(model.Columns(), 80);
  EXPECT_EQ(model.Rows(), 21);
  EXPECT_EQ(model.Cursor(), (TTermPos{0, 0}));
  EXPECT_TRUE(model.CursorVisible());
}

// Uses the screen of a single Feed as the expected result instead of listing rows. The stream
// mixes colours, Windows-1252 bytes, a title sequence ended by BEL, a cursor move and a query, so
// the cuts fall inside many kinds of sequence.
TEST(TermModelTest, EveryChunkingGivesTheSameScreen) {
  const std::string stream =
      "U-Boot\r\n\x1b[1;32mOK\x1b[0m \xe4\x80\x90x\x1b]0;t\x07y\r\n\x1b[5;5Hz\x1b[6n";
  TTermModel whole;
  whole.Feed(stream);
  // Size 1 cuts between every two bytes, so each sequence is split at each possible place; the
  // larger sizes leave some sequences partly together.
  for (std::size_t size : {1u, 2u, 3u, 7u}) {
    TTermModel split;
    // substr shortens the last piece when the stream's length is no multiple of the size.
    for (std::size_t pos = 0; pos < stream.size(); pos += size)
      split.Feed(stream.substr(pos, size));
    EXPECT_EQ(ScreenRows(split), ScreenRows(whole)) << "chunk size " << size;
    EXPECT_EQ(split.Cursor(), whole.Cursor());
    // ScreenRows compares text only. These four cells of row 1 bring in colours and attributes: a
    // bold green "OK", a blank after the reset, and the first high byte.
    for (int col = 0; col < 4; ++col) EXPECT_EQ(split.Cell(1, col), whole.Cell(1, col));
  }
}

// Hides first because a new model shows its cursor; showing first would pass even if the sequence
// were ignored.
TEST(TermModelTest, CursorVisibilityFollowsDectcem) {
  TTermModel model;
  model.Feed("\x1b[?25l");
  EXPECT_FALSE(model.CursorVisible());
  model.Feed("\x1b[?25h");
  EXPECT_TRUE(model.CursorVisible());
}

// ---- SGR: attributes of a cell ---------------------------------------------

struct TAttrCase {
  const char* name;
  // Fed in one piece to a new model, so attributes start from their defaults.
  std::string input;
  int col;  // on row 0
  TTermCell expected;
};

void PrintTo(const TAttrCase& c, std::ostream* os) { *os << c.name; }

// Black and white are the colours of a cell that no SGR has touched, as the first case below pins
// down.
constexpr TTermRgb kBlack{0, 0, 0};
constexpr TTermRgb kWhite{255, 255, 255};
// SGR 31, 32 and 34 as the light-background palette has them.
constexpr TTermRgb kRed{0xB4, 0x00, 0x00};
constexpr TTermRgb kGreen{0x00, 0x78, 0x00};
constexpr TTermRgb kBlue{0x00, 0x00, 0xC8};

// The column picks the cell that proves the point. ResetEndsAttributes reads column 1, the N
// written after the reset, not the R before it. ErasedCellTakesBackground reads column 5, where
// nothing was written, so its green can come only from the erase. SixteenParameters puts the 31
// last, so a parser that dropped late parameters would lose the red. TrueColour gives its RGB
// value directly, past the palette.
const TAttrCase kAttrCases[] = {
    {"DefaultIsBlackOnWhite", "d", 0, {U'd', kBlack, kWhite, 0}},
    {"RedForeground", "\x1b[31mR", 0, {U'R', kRed, kWhite, 0}},
    {"GreenBackground", "\x1b[42mG", 0, {U'G', kBlack, kGreen, 0}},
    {"BlueOnGreen", "\x1b[34;42mB", 0, {U'B', kBlue, kGreen, 0}},
    {"Bold", "\x1b[1mb", 0, {U'b', kBlack, kWhite, kTermBold}},
    {"Underline", "\x1b[4mu", 0, {U'u', kBlack, kWhite, kTermUnderline}},
    {"Reverse", "\x1b[7mr", 0, {U'r', kBlack, kWhite, kTermReverse}},
    {"AllThree",
     "\x1b[1;4;7ma",
     0,
     {U'a', kBlack, kWhite, kTermBold | kTermUnderline | kTermReverse}},
    {"ResetEndsAttributes", "\x1b[1;31mR\x1b[0mN", 1, {U'N', kBlack, kWhite, 0}},
    {"BoldOffKeepsColour", "\x1b[1;31mR\x1b[22mN", 1, {U'N', kRed, kWhite, 0}},
    {"ErasedCellTakesBackground", "\x1b[42m\x1b[K", 5, {U' ', kBlack, kGreen, 0}},
    {"SixteenParameters", "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;31mR", 0, {U'R', kRed, kWhite, 0}},
    {"TrueColour", "\x1b[38;2;1;2;3mt", 0, {U't', {1, 2, 3}, kWhite, 0}},
};

class TermAttrTest : public testing::TestWithParam<TAttrCase> {};

// Compares the cell field by field, so a failure says which of character, colours or attributes is
// wrong.
TEST_P(TermAttrTest, CellCarriesAttributes) {
  const TAttrCase& c = GetParam();
  TTermModel model;
  model.Feed(c.input);
  const TTermCell cell = model.Cell(0, c.col);
  // Compared as integers, so a failure prints code points.
  EXPECT_EQ(static_cast<std::uint32_t>(cell.ch), static_cast<std::uint32_t>(c.expected.ch));
  EXPECT_EQ(cell.fg, c.expected.fg);
  EXPECT_EQ(cell.bg, c.expected.bg);
  EXPECT_EQ(cell.attrs, c.expected.attrs);
}

INSTANTIATE_TEST_SUITE_P(Sgr, TermAttrTest, testing::ValuesIn(kAttrCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the terminal's output: keys (answers: TermAnswerTest.cpp) ------------

// Queries leave the screen as the same bytes without them would, and put
// nothing among the typed bytes.
struct TQueryCase {
  const char* name;
  std::vector<std::string> chunks;
  std::string withoutQueries;  // what the screen must look like
};

void PrintTo(const TQueryCase& c, std::ostream* os) { *os << c.name; }

// Gives an empty string when times is zero or less.
std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// A case that moves the cursor or writes text repeats that part in withoutQueries, so only the
// query differs. In CursorPositionAtPendingWrap, 80 characters fill row 0 with the wrap still to
// come; a query that disturbed this state would put the z somewhere other than the start of row 1.
// FloodOfQueries passes 4000 queries in a single Feed.
const TQueryCase kQueryCases[] = {
    {"DeviceAttributes", {"\x1b[c"}, ""},
    {"DeviceAttributesZero", {"\x1b[0c"}, ""},
    {"SecondaryDeviceAttributes", {"\x1b[>c"}, ""},
    {"CursorPositionReport", {"\x1b[5;10H\x1b[6n"}, "\x1b[5;10H"},
    {"CursorPositionAfterText", {"ab\r\nxyz\x1b[6n"}, "ab\r\nxyz"},
    {"CursorPositionAtPendingWrap",
     {std::string(80, 'w') + "\x1b[6nz"},
     std::string(80, 'w') + "z"},
    {"PrivateCursorPositionReport", {"ab\x1b[?6n"}, "ab"},
    {"QuerySplitAcrossChunks", {"\x1b[", "6", "n"}, ""},
    {"StatusReport", {"\x1b[5n"}, ""},
    {"ModeRequest", {"\x1b[?1$p"}, ""},
    {"SettingRequest", {"x\x1bP$qm\x1b\\y"}, "xy"},
    {"QueriesBetweenText", {"a\x1b[cb\x1b[6nc\x1b[5nd"}, "abcd"},
    {"FloodOfQueries", {Repeated("\x1b[c\x1b[>c\x1b[5n\x1b[6n", 1000)}, ""},
    {"PlainTextSendsNothing", {"hello\r\n"}, "hello\r\n"},
};

class TermQueryTest : public testing::TestWithParam<TQueryCase> {};

// A second model fed the same bytes without the queries supplies the expected screen, so no rows
// need to be written out by hand.
TEST_P(TermQueryTest, QueriesLeaveTheScreenAsItWasAndTypeNothing) {
  const TQueryCase& c = GetParam();
  TTermModel model;
  std::string sent;
  // Set before the first Feed, so output from any chunk is caught. Answers to queries must not
  // arrive here, because this callback carries what the user types.
  model.OnOutput = [&](const std::string& bytes) { sent += bytes; };
  for (const std::string& chunk : c.chunks) model.Feed(chunk);
  EXPECT_EQ(sent, "");
  TTermModel plain;
  plain.Feed(c.withoutQueries);
  EXPECT_EQ(ScreenRows(model), ScreenRows(plain));
  EXPECT_EQ(model.Cursor(), plain.Cursor());
}

INSTANTIATE_TEST_SUITE_P(Queries, TermQueryTest, testing::ValuesIn(kQueryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A key's bytes, and those of the same key with Alt, as xterm sends them.
struct TKeyCase {
  const char* name;
  TTermKey key;
  std::string normal;       // cursor-key mode reset
  std::string application;  // after ESC [ ? 1 h
  std::string alt;          // with Alt, in either mode
};

void PrintTo(const TKeyCase& c, std::ostream* os) { *os << c.name; }

// Cursor-key mode changes only the four arrows, Home and End. Alt is xterm's modifier parameter 3:
// keys that end in a letter get "1;3" before it, and keys that end in a tilde get ";3" after their
// number, so PageUp goes from 5~ to 5;3~. BackTab is the one key that Alt leaves unchanged.
const TKeyCase kKeyCases[] = {
    {"Up", TTermKey::kUp, "\x1b[A", "\x1bOA", "\x1b[1;3A"},
    {"Down", TTermKey::kDown, "\x1b[B", "\x1bOB", "\x1b[1;3B"},
    {"Right", TTermKey::kRight, "\x1b[C", "\x1bOC", "\x1b[1;3C"},
    {"Left", TTermKey::kLeft, "\x1b[D", "\x1bOD", "\x1b[1;3D"},
    {"Home", TTermKey::kHome, "\x1b[H", "\x1bOH", "\x1b[1;3H"},
    {"End", TTermKey::kEnd, "\x1b[F", "\x1bOF", "\x1b[1;3F"},
    {"Insert", TTermKey::kInsert, "\x1b[2~", "\x1b[2~", "\x1b[2;3~"},
    {"Delete", TTermKey::kDelete, "\x1b[3~", "\x1b[3~", "\x1b[3;3~"},
    {"PageUp", TTermKey::kPageUp, "\x1b[5~", "\x1b[5~", "\x1b[5;3~"},
    {"PageDown", TTermKey::kPageDown, "\x1b[6~", "\x1b[6~", "\x1b[6;3~"},
    {"BackTab", TTermKey::kBackTab, "\x1b[Z", "\x1b[Z", "\x1b[Z"},
    {"F1", TTermKey::kF1, "\x1bOP", "\x1bOP", "\x1b[1;3P"},
    {"F2", TTermKey::kF2, "\x1bOQ", "\x1bOQ", "\x1b[1;3Q"},
    {"F3", TTermKey::kF3, "\x1bOR", "\x1bOR", "\x1b[1;3R"},
    {"F4", TTermKey::kF4, "\x1bOS", "\x1bOS", "\x1b[1;3S"},
    {"F5", TTermKey::kF5, "\x1b[15~", "\x1b[15~", "\x1b[15;3~"},
    {"F6", TTermKey::kF6, "\x1b[17~", "\x1b[17~", "\x1b[17;3~"},
    {"F7", TTermKey::kF7, "\x1b[18~", "\x1b[18~", "\x1b[18;3~"},
    {"F8", TTermKey::kF8, "\x1b[19~", "\x1b[19~", "\x1b[19;3~"},
    {"F9", TTermKey::kF9, "\x1b[20~", "\x1b[20~", "\x1b[20;3~"},
    {"F10", TTermKey::kF10, "\x1b[21~", "\x1b[21~", "\x1b[21;3~"},
    {"F11", TTermKey::kF11, "\x1b[23~", "\x1b[23~", "\x1b[23;3~"},
    {"F12", TTermKey::kF12, "\x1b[24~", "\x1b[24~", "\x1b[24;3~"},
};

class TermKeyTest : public testing::TestWithParam<TKeyCase> {};

// The mode goes from reset to set, back to reset and to set again on one model, so the test covers
// both switches and not just two starting states.
TEST_P(TermKeyTest, SendsXtermsSequenceInTheCursorKeyModeSet) {
  const TKeyCase& c = GetParam();
  TTermModel model;
  std::string sent;
  model.OnOutput = [&](const std::string& bytes) { sent += bytes; };
  // Clears the buffer before each press and returns a copy, so each result holds the bytes of that
  // press alone and the next call can't change it.
  const auto sends = [&](bool alt) {
    sent.clear();
    model.SendKey(c.key, alt);
    return sent;
  };
  EXPECT_EQ(sends(false), c.normal);
  EXPECT_EQ(sends(true), c.alt);
  model.Feed("\x1b[?1h");
  EXPECT_EQ(sends(false), c.application);
  EXPECT_EQ(sends(true), c.alt);
  // This reset also makes the later ESC [ ? 1 h a real change of mode again.
  model.Feed("\x1b[?1l");
  EXPECT_EQ(sends(false), c.normal);
  // The far side asking for 8-bit controls (S8C1T) changes nothing.
  model.Feed("\x1b G\x1b[?1h");
  // The sequence still starts with ESC and O as two bytes, not with the single C1 byte that stands
  // for them.
  EXPECT_EQ(sends(false), c.application);
}

INSTANTIATE_TEST_SUITE_P(Keys, TermKeyTest, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Alt sends ESC and then the character's Windows-1252 byte, for a control such as DEL as well.
TEST(TermModelTest, AltPutsAnEscapeBeforeACharacter) {
  TTermModel model;
  std::string sent;
  model.OnOutput = [&](const std::string& bytes) { sent += bytes; };
  EXPECT_TRUE(model.SendChar(U'b', true));
  EXPECT_TRUE(model.SendChar(U'ä', true));
  EXPECT_TRUE(model.SendChar(U'\x7f', true));
  // Windows-1252 has no such letter. The call must fail before the ESC goes out, or the far side
  // would join a lone ESC to the next key; the comparison below would show it.
  EXPECT_FALSE(model.SendChar(U'ł', true));
  EXPECT_EQ(sent,
            "\x1b"
            "b\x1b\xe4\x1b\x7f");
}

// A character the code page lacks makes SendChar return false and sends nothing, not even a
// substitute. The euro sign goes out as the single byte 0x80.
TEST(TermModelTest, SendCharSendsWindows1252ByteAndNoEcho) {
  TTermModel model;
  std::string sent;
  model.OnOutput = [&](const std::string& bytes) { sent += bytes; };
  EXPECT_TRUE(model.SendChar(U'a'));
  EXPECT_TRUE(model.SendChar(U'ä'));
  EXPECT_TRUE(model.SendChar(U'€'));
  EXPECT_TRUE(model.SendChar(U'\r'));
  EXPECT_FALSE(model.SendChar(U'ł'));
  EXPECT_FALSE(model.SendChar(U'\u4e2d'));
  EXPECT_EQ(sent, "a\xe4\x80\r");
  // Typed characters reach the screen only when the far side sends them back through Feed.
  EXPECT_EQ(ToUtf8(model.RowText(0)), "");
}

// ---- damage -----------------------------------------------------------------

std::vector<int> DamagedRows(const TTermDamage& damage) {
  std::vector<int> rows;
  for (std::size_t row = 0; row < damage.rows.size(); ++row) {
    // Turns the flag per row into row numbers in ascending order, so tests can compare against a
    // short list.
    if (damage.rows[row]) rows.push_back(static_cast<int>(row));
  }
  return rows;
}

TEST(TermDamageTest, ReportsChangedRowsAndCaretRowsOnce) {
  TTermModel model;
  // Takes away whatever damage a new model starts with, so only the next Feed counts.
  model.TakeDamage();
  model.Feed("\x1b[3;5Hxy");
  const TTermDamage damage = model.TakeDamage();
  EXPECT_EQ(DamagedRows(damage), (std::vector<int>{0, 2}));  // caret left row 0, text on row 2
  EXPECT_EQ(damage.scrolledLines, 0);
  // Taking the damage also clears it: with no Feed in between, the second call reports nothing.
  EXPECT_FALSE(model.TakeDamage().Any());
}

TEST(TermDamageTest, CountsLinesScrolledIntoScrollback) {
  TTermModel model;
  model.TakeDamage();
  // Separate calls without a TakeDamage between them, so the damage has to add up across Feeds.
  for (int i = 0; i < 25; ++i) model.Feed("line\r\n");
  const TTermDamage damage = model.TakeDamage();
  EXPECT_EQ(damage.scrolledLines, 5);  // 25 line feeds; the first 20 stay on screen
  // Scrolling moves the whole screen, so all 21 rows count as changed, even those whose text reads
  // the same as before.
  EXPECT_EQ(DamagedRows(damage).size(), 21u);
  EXPECT_TRUE(damage.Any());
}

// ---- scrollback -------------------------------------------------------------

std::string NumberedLine(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "line %05d", i);
  return text;
}

// Each line ends in a line feed, so the cursor rests on an empty bottom row and 20 lines stay
// above it. With a capacity of 10000, 10520 lines are fed and 10500 scroll off; 0 to 499 are
// dropped, row -1 holds 10499, row 0 holds 10500 and row 19 holds 10519.
TEST(TermScrollbackTest, KeepsTenThousandLinesAndDropsTheOldestFirst) {
  TTermModel model;
  ASSERT_GE(model.ScrollbackCapacity(), 10000);
  // Read from the model, so the numbers below still hold if the capacity grows.
  const int capacity = model.ScrollbackCapacity();
  const int lines = capacity + 20 + 500;  // 20 stay on screen; 500 too many
  std::string stream;
  for (int i = 0; i < lines; ++i) stream += NumberedLine(i) + "\r\n";
  model.Feed(stream);
  EXPECT_EQ(model.ScrollbackSize(), capacity);
  EXPECT_EQ(model.ScrollbackDropped(), 500u);
  EXPECT_EQ(ToUtf8(model.RowText(-capacity)), NumberedLine(500));  // oldest kept
  EXPECT_EQ(ToUtf8(model.RowText(-1)), NumberedLine(lines - 21));  // newest scrolled
  EXPECT_EQ(ToUtf8(model.RowText(0)), NumberedLine(lines - 20));
  EXPECT_EQ(ToUtf8(model.RowText(19)), NumberedLine(lines - 1));
}

// A scrollback of two lines makes the ring wrap at once. Six lines on three rows scroll off a, b
// and c; two more line feeds push out d and e, which overwrite b and c.
TEST(TermScrollbackTest, RecycledLinesKeepTextAndAttributes) {
  TTermModel model(3, 10, 2);  // 3 rows, 10 columns, 2 scrollback lines
  model.Feed("a\r\n\x1b[31mb\x1b[0m\r\nc\r\nd\r\n\x1b[7me\x1b[0m\r\nf");
  ASSERT_EQ(model.ScrollbackSize(), 2);  // a, b, c scrolled off; a dropped
  EXPECT_EQ(model.ScrollbackDropped(), 1u);
  EXPECT_EQ(ToUtf8(model.RowText(-2)), "b");
  EXPECT_EQ(ToUtf8(model.RowText(-1)), "c");
  EXPECT_EQ(ToUtf8(model.RowText(0)), "d");
  std::vector<TTermCell> row(10);
  // The buffer has one cell for each of the model's 10 columns.
  model.CopyRow(-2, row);
  EXPECT_EQ(row[0].fg, kRed);
  model.Feed("\r\n\r\n");  // d and e reuse the slots of b and c
  EXPECT_EQ(model.ScrollbackDropped(), 3u);
  EXPECT_EQ(ToUtf8(model.RowText(-2)), "d");
  model.CopyRow(-1, row);
  EXPECT_EQ(static_cast<std::uint32_t>(row[0].ch), static_cast<std::uint32_t>(U'e'));
  EXPECT_EQ(row[0].attrs, kTermReverse);
  // Colour and blank cells are checked too, because a reused slot must keep nothing of the line it
  // held before.
  EXPECT_EQ(row[0].fg, TTermCell::kDefaultForeground);
  EXPECT_EQ(row[1], TTermCell{});
}

// Ten characters at four columns fill three rows on a screen of two, so the wrap alone scrolls one
// row off, without any line feed.
TEST(TermScrollbackTest, WrappedLinesScrollAsRows) {
  TTermModel model(2, 4, 10);
  model.Feed("abcdefghij");
  EXPECT_EQ(model.ScrollbackSize(), 1);
  EXPECT_EQ(ToUtf8(model.RowText(-1)), "abcd");
  EXPECT_EQ(ToUtf8(model.RowText(0)), "efgh");
  EXPECT_EQ(ToUtf8(model.RowText(1)), "ij");
}

// Lines that scroll off count as dropped at once, here a and b, while the screen itself scrolls as
// usual.
TEST(TermScrollbackTest, ZeroCapacityKeepsNothing) {
  TTermModel model(2, 10, 0);
  model.Feed("a\r\nb\r\nc\r\nd");
  EXPECT_EQ(model.ScrollbackSize(), 0);
  EXPECT_EQ(model.ScrollbackDropped(), 2u);
  EXPECT_EQ(ToUtf8(model.RowText(0)), "c");
}

// Only a has scrolled off when the erase comes. A size of 1 shows that the erase neither empties
// the scrollback nor pushes b and c into it.
TEST(TermScrollbackTest, ClearingTheScreenKeepsTheScrollback) {
  TTermModel model(2, 10, 10);
  model.Feed("a\r\nb\r\nc\x1b[2J\x1b[H");
  EXPECT_EQ(model.ScrollbackSize(), 1);
  EXPECT_EQ(ToUtf8(model.RowText(-1)), "a");
  EXPECT_EQ(ToUtf8(model.RowText(0)), "");
}

}  // namespace
}  // namespace vorlix
