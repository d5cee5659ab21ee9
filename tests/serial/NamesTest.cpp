// Rate texts, case-insensitive ordering, the code page mapping and the
// port list's contract.
#include <gtest/gtest.h>

#include "serial/BaudRates.h"
#include "serial/ComBackend.h"
#include "serial/EComPort.h"
#include "text/Cp1252.h"
#include "text/TextCompare.h"

namespace vorlix {
namespace {

TEST(BaudRates, TextsRoundTripInPickerOrder) {
  const char* const expected[] = {"Custom", "110",    "300",    "600",   "1200",  "2400",
                                  "4800",   "9600",   "14400",  "19200", "38400", "56000",
                                  "57600",  "115200", "128000", "256000"};
  // An ASSERT, because the loop below indexes `expected` by the size of `kBaudRates`: with a
  // longer table it would read past the end of the array.
  ASSERT_EQ(std::size(expected), kBaudRates.size());
  for (size_t i = 0; i < kBaudRates.size(); ++i) {
    EXPECT_EQ(BaudRateToText(kBaudRates[i].rate), expected[i]);
    EXPECT_EQ(BaudRateFromText(expected[i]), kBaudRates[i].rate);
  }
  EXPECT_EQ(BaudRateFromText("custom"), TBaudRate::brCustom);
  EXPECT_EQ(BaudRateFromText("9601"), std::nullopt);
  // The second argument counts only for `brCustom`: the same 9600 comes back for it and is ignored
  // for `br256000`.
  EXPECT_EQ(BaudRateToBits(TBaudRate::brCustom, 9600), 9600);
  EXPECT_EQ(BaudRateToBits(TBaudRate::br256000, 9600), 256000);
}

TEST(TextCompare, OrdersIgnoringCase) {
  struct Row {
    const char* a;
    const char* b;
    int sign;
  };
  // Digits compare as text, not as numbers: "COM10" comes before "COM2" because '1' is less than
  // '2' at the fourth character.
  const Row rows[] = {{"COM10", "COM2", -1},      {"com1", "COM1", 0},   {"ttyS0", "ttyACM0", 1},
                      {"ttyUSB0", "ttyusb1", -1}, {"COM1", "COM10", -1}, {"", "a", -1}};
  for (const auto& row : rows) {
    const int got = CompareTextNoCase(row.a, row.b);
    // Only the sign of the result is part of the contract, so it is reduced to -1, 0 or 1 before
    // comparing.
    EXPECT_EQ((got > 0) - (got < 0), row.sign) << row.a << " vs " << row.b;
  }
}

TEST(Cp1252, MapsEveryByteAndBack) {
  EXPECT_EQ(Cp1252ToUnicode(0xE4), U'ä');
  EXPECT_EQ(Cp1252ToUnicode(0x80), U'€');
  EXPECT_EQ(Cp1252ToUnicode(0x9F), U'Ÿ');
  EXPECT_EQ(Cp1252ToUnicode(0x81), 0x81u);  // undefined: kept as the same number
  // An `int` counter, since an unsigned char would wrap from 255 to 0 and never end the loop. The
  // round trip also proves that no two bytes share a code point.
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(static_cast<unsigned char>(b))), b) << b;
  }
  EXPECT_EQ(UnicodeToCp1252(U'€'), 0x80);
  EXPECT_EQ(UnicodeToCp1252(U'\u4E00'), -1);
  // The lengths are explicit because the NUL would otherwise end the literals. The four bytes
  // become 1 + 1 + 2 + 3 = 7 in UTF-8.
  EXPECT_EQ(Cp1252ToUtf8(std::string("a\0\xE4\x80", 4)), std::string("a\0\xC3\xA4\xE2\x82\xAC", 7));
}

TEST(ComPorts, ListIsSortedIgnoringCaseAndNamesDevicesWithoutDev) {
  const auto ports = EnumComPorts();
  for (size_t i = 1; i < ports.size(); ++i) {
    // Strictly less, so a duplicate fails too, even one that differs only in case. An empty list
    // passes, as on a machine without ports.
    EXPECT_LT(CompareTextNoCase(ports[i - 1], ports[i]), 0);
  }
  for (const auto& port : ports) {
    EXPECT_EQ(port.find('/'), std::string::npos) << port;
    EXPECT_NE(port, ".");
  }
  EXPECT_EQ(DefaultComPortName(), "ttyS0");
}

TEST(EComPort, TextCarriesTheErrorNumber) {
  try {
    RaiseComPortError(kErrOpen, 2);
    // Without this, a call that returned instead of throwing would let the test pass unnoticed.
    FAIL();
  } catch (const EComPort& error) {
    EXPECT_STREQ(error.what(), "Unable to open com port (win error code: 2)");
    EXPECT_EQ(error.Code(), 2);
  }
}

}  // namespace
}  // namespace vorlix
