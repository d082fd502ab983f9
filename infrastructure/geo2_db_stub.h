// What the project settings use of the geo2 registry of definitions, until
// that registry is built: the project's coordinate reference system. The
// registry's own definition replaces the one in geo2_db_stub.cpp (which is
// weak, so both may be linked while the move is under way).
#pragma once

#include <filesystem>
#include <string>

namespace Hvl::geo2::db {

// Adds the coordinate reference system of the project's geodetic database
// file to the process-wide catalogue and returns the catalogue's WKT text;
// empty text when nothing was added. Until the registry exists nothing is
// ever added.
std::string add_project_crs(const std::filesystem::path& database, bool flag);

} // namespace Hvl::geo2::db
