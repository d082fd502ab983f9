// Number readings of WKT value texts shared by both trees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Hvl::geo2::wkt {

// C atoi rules (leading white space, a sign, digits; 0 when nothing
// converts); a value beyond 32 bits is clamped instead of wrapping.
int32_t atoi_text(std::string_view text);
// C atof rules in the classic locale; 0.0 when nothing converts.
double atof_text(std::string_view text);
// Whether the whole text, and nothing else, reads as a double.
bool read_whole_double(std::string_view text, double& value);

// Whether atof_text reads the text as a finite number (0.0, when nothing
// converts, is one). strtod gives an infinity beyond double's range and
// takes words that begin with inf or nan, in any case, for what they say.
bool reads_as_finite(std::string_view text);
// Why a tree refuses a bare value that reads as no finite number, naming
// the element: the value 5e308 of SPHEROID["WGS 84"] is no finite number.
// An empty keyword is the text's top level; a name is given when non-empty.
std::string not_finite_reason(std::string_view keyword, std::string_view name, std::string_view value);

} // namespace Hvl::geo2::wkt
