// The texts of the standard error box, as pure functions.
#pragma once

#include <string>

namespace vorlix {

// The program's title: the program file's name (without folders) up to its
// first full stop, every letter after the first in lower case.
std::string ProgramTitle(const std::string& programFileName);

// The box's text: the error's text, with a full stop added when its last
// byte sorts after "." (a text ending in a letter or digit gets one, one
// ending in a closing parenthesis does not).
std::string ErrorBoxText(const std::string& errorText);

}  // namespace vorlix
