// The report's design values in one place: the texts of the appended block,
// the maker's web address, the mask text that hides the values after "dsID",
// and the names and sizes the Windows version query works with. The version
// line is generated from the project's version (ReportVersion.h).
#pragma once

#include <cstddef>
#include <string_view>

#include "report/ReportVersion.h"

namespace vorlix {

// The maker's web address, shown in the report's last line. The .example
// top-level domain is reserved, so this never names someone else's site.
inline constexpr std::string_view kMakerWebAddress = "www.vorlix.example";

// What overwrites the value after each "dsID" marker: the web address padded
// with trailing blanks to exactly kMaskLength characters.
inline constexpr std::size_t kMaskLength = 23;
inline constexpr std::string_view kMaskText = "www.vorlix.example     ";
static_assert(kMaskText.size() == kMaskLength, "the mask text has exactly 23 characters");
static_assert(kMaskText.substr(0, kMakerWebAddress.size()) == kMakerWebAddress,
              "the mask text starts with the maker's web address");

// The marker whose value is masked, and how many characters after it stay.
inline constexpr std::string_view kMaskMarker = "dsID";
inline constexpr std::size_t kMaskGap = 1;  // the separator after the marker

// The appended block; every line is preceded by kLineBreak, none follows.
inline constexpr std::string_view kLineBreak = "\r\n";
inline constexpr std::string_view kBlockHeading = "------ Zusatzinformationen ------";
inline constexpr std::string_view kOsLabel = "Betriebssystem: ";
inline constexpr std::string_view kPoweredByPrefix = "------ Powered by ";
inline constexpr std::string_view kPoweredBySuffix = " ------";

// The operating-system line when the version cannot be determined at all.
inline constexpr std::string_view kVersionErrorText =
    "Fehler bei der Ermittlung der Windows-Version";

// The Windows version query: sizes of the two records' size fields, the
// registry entries read from the local-machine hive, and the largest
// ProductType value taken (in bytes, as the registry stores it).
inline constexpr unsigned kExtendedRecordSize = 156;
inline constexpr unsigned kBasicRecordSize = 148;
inline constexpr char kProductOptionsKey[] = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
inline constexpr char kProductTypeValue[] = "ProductType";
inline constexpr std::size_t kProductTypeMaxBytes = 80;
inline constexpr char kHotfixKey[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009";

}  // namespace vorlix
