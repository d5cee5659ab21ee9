/*
 * Derives the error box's title and closing punctuation by plain byte operations.
 */
#include "app/ErrorBoxText.h"

#include <cctype>

namespace vorlix {

std::string ProgramTitle(const std::string& programFileName) {
  const size_t slash = programFileName.find_last_of("/\\");
  std::string name =
      slash == std::string::npos ? programFileName : programFileName.substr(slash + 1);
  // Without a full stop, find gives npos and the whole name stays; "/opt/VORLIX.bin" ends as
  // "Vorlix".
  name = name.substr(0, name.find('.'));
  for (size_t i = 1; i < name.size(); ++i) {
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  }
  return name;
}

std::string ErrorBoxText(const std::string& errorText) {
  // The cast keeps UTF-8 bytes from 0x80 up above '.' where char is signed.
  if (!errorText.empty() && static_cast<unsigned char>(errorText.back()) > '.') {
    return errorText + '.';
  }
  return errorText;
}

}  // namespace vorlix
