// The reference-data switch alone, for the test programs that are no
// GoogleTest program (reference_data.h builds its skips on it): with
// HVL_REQUIRE_REFERENCE_DATA set to anything but 0, a missing reference
// fails the test instead of skipping it.
#pragma once

#include <cstdlib>
#include <cstring>

namespace hvl_test
{

inline bool ReferenceDataRequired()
{
    const char* value = std::getenv("HVL_REQUIRE_REFERENCE_DATA");
    return value && *value && std::strcmp(value, "0") != 0;
}

// Appended to the message of a missing reference under the switch.
inline constexpr char kReferenceRequired[] =
    " (HVL_REQUIRE_REFERENCE_DATA is set: reference data must be present)";

} // namespace hvl_test
