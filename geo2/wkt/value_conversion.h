// Number readings of WKT value texts shared by both trees.
#pragma once

#include <cstdint>
#include <string_view>

namespace Hvl::geo2::wkt {

// C atoi rules (leading white space, a sign, digits; 0 when nothing
// converts); a value beyond 32 bits is clamped instead of wrapping.
int32_t atoi_text(std::string_view text);
// C atof rules in the classic locale; 0.0 when nothing converts.
double atof_text(std::string_view text);
// Whether the whole text, and nothing else, reads as a double.
bool read_whole_double(std::string_view text, double& value);

} // namespace Hvl::geo2::wkt
