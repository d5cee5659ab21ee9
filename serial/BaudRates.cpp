/*
 * Looks rates up in the shared table, by position or by text.
 */
#include "serial/BaudRates.h"

#include "text/TextCompare.h"

namespace vorlix {

static const TBaudRateEntry& EntryOf(TBaudRate rate) {
  // Relies on the table listing its entries in the enum's order, since the enum value is the
  // index.
  return kBaudRates[static_cast<size_t>(rate)];
}

std::string_view BaudRateToText(TBaudRate rate) { return EntryOf(rate).text; }

std::optional<TBaudRate> BaudRateFromText(std::string_view text) {
  for (const auto& entry : kBaudRates) {
    if (CompareTextNoCase(entry.text, text) == 0) return entry.rate;
  }
  return std::nullopt;
}

int BaudRateToBits(TBaudRate rate, int customRate) {
  const int bits = EntryOf(rate).bitsPerSecond;
  return bits == 0 ? customRate : bits;
}

}  // namespace vorlix
