// The detail the error box shows below an error raised in a handler: for a
// port error the device and the system's reason (and the remedy where there
// is a usual one), for any other error nothing.
#pragma once

#include <exception>
#include <string>

namespace vorlix {

std::string ErrorDetailOf(const std::exception& error);

}  // namespace vorlix
