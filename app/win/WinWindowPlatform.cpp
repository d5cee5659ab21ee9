#include "app/WindowPlatform.h"

namespace vorlix {

// Windows frames the window itself and honours its fixed size.
std::string WindowPlatform() { return ""; }

}  // namespace vorlix
