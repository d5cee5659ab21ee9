// What every clipboard report must satisfy, checked from the outside: shared
// by the property test and the fuzz target.
#pragma once

#include <string>

namespace vorlix::test {

// The block BuildClipboardReport appends for `osText`, written out in full.
std::string ExpectedBlock(const std::string& osText);

// Empty when `report` is a correct report of `log` with `osText`; otherwise
// a description of the first violation found. The masked stretches are found
// in the report itself: every "dsID" met by searching on from five past the
// previous one starts a stretch of 23 bytes after its separator.
std::string CheckReportInvariants(const std::string& log, const std::string& osText,
                                  const std::string& report);

}  // namespace vorlix::test
