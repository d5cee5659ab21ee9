// The POSIX backend with its line driver as a parameter, so tests can put
// a driver that rounds or refuses rates between the backend and a
// pseudo-terminal (CreatePlatformComBackend uses the tty's own).
#pragma once

#include <memory>

#include "serial/ComBackend.h"
#include "serial/posix/PosixLine.h"

namespace vorlix::posix {

std::unique_ptr<TComBackend> CreatePosixComBackend(TLineDriverFactory lineDriver);

}  // namespace vorlix::posix
