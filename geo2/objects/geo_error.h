// The exception family of the geo2 library. Its text is the message as
// given: callers and tests compare it whole, so nothing is prefixed.
#pragma once

#include <stdexcept>
#include <string>

namespace Hvl::geo2 {

class geo_error : public std::runtime_error {
public:
    explicit geo_error(const std::string& message) : std::runtime_error(message) {}
    explicit geo_error(const char* message) : std::runtime_error(message) {}
};

} // namespace Hvl::geo2
