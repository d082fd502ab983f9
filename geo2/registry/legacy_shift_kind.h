// The legacy shift kind of an EPSG transformation method: the method number
// (1 to 20) by which the older datum-shift classes and the database records
// select a method, or the older datum-shift type id (51 to 201).
#pragma once

#include <string>

namespace Hvl::geo2::db {

// method_numbering true: the method number; false: the type id. -1 for a
// method without a legacy counterpart. NADCON (9613) and OSTN (9633) look at
// the grid name, ignoring case, for "hpgn" and "ostn02".
int legacy_shift_kind(int method_code, const std::string& grid_name, bool method_numbering);

} // namespace Hvl::geo2::db
