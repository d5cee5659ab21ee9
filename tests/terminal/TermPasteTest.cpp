// The bytes a pasted text becomes (TTermPaste): Windows-1252 bytes, the
// characters the code page lacks left out, every line end one CR, and a
// text beyond kMaxPasteChars refused whole.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "terminal/TTermPaste.h"

namespace vorlix {
namespace {

using namespace std::string_literals;

struct TPasteCase {
  const char* name;
  std::u16string text;
  std::string bytes;
};

void PrintTo(const TPasteCase& c, std::ostream* os) { *os << c.name; }

class PasteTest : public ::testing::TestWithParam<TPasteCase> {};

TEST_P(PasteTest, BecomesTheBytesTypingItWouldSend) {
  const TTermPaste paste = EncodePaste(GetParam().text);
  EXPECT_FALSE(paste.tooLong);
  EXPECT_EQ(paste.bytes, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Paste, PasteTest,
    ::testing::Values(
        TPasteCase{"a command", u"ls -l\n", "ls -l\r"},
        TPasteCase{"every line end one CR", u"a\r\nb\rc\n\nd\r\r\ne", "a\rb\rc\r\rd\r\re"},
        TPasteCase{"CR LF split by a character left out", u"a\r\u0142\nb", "a\r\rb"},
        TPasteCase{"Windows-1252 letters", u"Grüße € ł",
                   "Gr\xFC\xDF"
                   "e \x80 "s},
        TPasteCase{"tabs, escapes and controls as they are", u"tab\there\x1b[A\x7f",
                   "tab\there\x1b[A\x7f"},
        TPasteCase{"a NUL is a byte like any", u"a"s.append(1, u'\0') + u"b", "a\0b"s},
        TPasteCase{"nothing the code page has", u"\u0142\u4e2d", ""},
        TPasteCase{"a pair outside the BMP, left out", u"x\U0001F600y", "xy"},
        TPasteCase{"a broken pair, left out",
                   std::u16string{u'x', char16_t(0xD83D), u'y', char16_t(0xDE00), u'\n'}, "xy\r"},
        TPasteCase{"the empty text", u"", ""}));

TEST(Paste, UpToTheLimitIsSentBeyondItNothingIsConverted) {
  const std::u16string atLimit(kMaxPasteChars, u'a');
  const TTermPaste sent = EncodePaste(atLimit);
  EXPECT_FALSE(sent.tooLong);
  EXPECT_EQ(sent.bytes, std::string(kMaxPasteChars, 'a'));
  const TTermPaste refused = EncodePaste(atLimit + u"b");
  EXPECT_TRUE(refused.tooLong);
  EXPECT_EQ(refused.bytes, "");
  // The limit counts UTF-16 code units, as the clipboard does: half as many
  // characters outside the BMP.
  std::u16string wide;
  for (std::size_t i = 0; i < kMaxPasteChars / 2; ++i) wide += u"\U0001F600";
  EXPECT_FALSE(EncodePaste(wide).tooLong);
  EXPECT_TRUE(EncodePaste(wide + u"a").tooLong);
}

}  // namespace
}  // namespace vorlix
