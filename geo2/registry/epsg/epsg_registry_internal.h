// Helpers shared by the EPSG registry's sources; includes sqlite3.h, so it
// stays out of the public header.
#pragma once

#include "geo2/registry/epsg/epsg_registry.h"

#include <sqlite3.h>

namespace Hvl::geo2::epsg_detail {

// Every EPSG code fits in 32 bits: read as such and sign-extended.
inline epsg_code code_column(sqlite3_stmt* statement, int column)
{
    return static_cast<epsg_code>(sqlite3_column_int(statement, column));
}

} // namespace Hvl::geo2::epsg_detail
