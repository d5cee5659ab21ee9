// How it works: os-release is a list of shell-style VAR=value lines; only
// PRETTY_NAME is taken, unquoted the way a shell would for the simple forms
// the format allows (double quotes with \" \\ \$ \` escapes, single quotes,
// or a bare word). The line is then joined from whichever pieces exist.
#include "report/OsLine.h"

#include "report/ReportSettings.h"

namespace vorlix {

namespace {

constexpr std::string_view kPrettyNameKey = "PRETTY_NAME=";

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool IsEscapable(char c) { return c == '"' || c == '\\' || c == '$' || c == '`'; }

// The value of a double-quoted word that starts after its opening quote.
std::string UnquoteDouble(std::string_view rest) {
  std::string value;
  for (std::size_t i = 0; i < rest.size() && rest[i] != '"'; ++i) {
    if (rest[i] == '\\' && i + 1 < rest.size() && IsEscapable(rest[i + 1])) ++i;
    value += rest[i];
  }
  return value;
}

std::string Unquote(std::string_view raw) {
  if (raw.empty()) return {};
  if (raw.front() == '"') return UnquoteDouble(raw.substr(1));
  if (raw.front() == '\'') {
    const std::string_view rest = raw.substr(1);
    return std::string(rest.substr(0, rest.find('\'')));
  }
  return std::string(raw);
}

void AppendPiece(std::string& line, std::string_view separator, std::string_view piece) {
  if (piece.empty()) return;
  if (!line.empty()) line += separator;
  line += piece;
}

}  // namespace

std::string OsReleasePrettyName(std::string_view osRelease) {
  std::string prettyName;
  while (!osRelease.empty()) {
    const std::size_t end = osRelease.find('\n');
    const std::string_view line = TrimBlanks(osRelease.substr(0, end));
    osRelease = end == std::string_view::npos ? std::string_view() : osRelease.substr(end + 1);
    if (line.substr(0, kPrettyNameKey.size()) == kPrettyNameKey) {
      prettyName = Unquote(line.substr(kPrettyNameKey.size()));
    }
  }
  return prettyName;
}

std::string ComposeOsLine(std::string_view distribution, const TKernelInfo& kernel) {
  std::string kernelPart;
  AppendPiece(kernelPart, " ", kernel.sysName);
  AppendPiece(kernelPart, " ", kernel.release);
  AppendPiece(kernelPart, " ", kernel.machine);
  std::string line(TrimBlanks(distribution));
  AppendPiece(line, ", ", kernelPart);
  if (line.empty()) return std::string(kVersionErrorText);
  return line;
}

}  // namespace vorlix
