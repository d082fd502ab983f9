// The project's coordinate reference system as the project settings
// register it. The geo2 coordinate-system catalogue sits above this library:
// the library that holds it installs the registration in every program that
// links it. Until one is installed nothing is registered and the answer is
// the empty text.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace Hvl::geo2::db {

// Registers the CRS of the project's geodetic database file and answers the
// catalogue's WKT text; empty text when nothing was registered.
using project_crs_registration = std::function<std::string(const std::filesystem::path& database, bool flag)>;

// Installs the registration (an empty function removes it); the previous one.
project_crs_registration set_project_crs_registration(project_crs_registration registration);

// The installed registration's answer; the empty text without one.
std::string register_project_crs(const std::filesystem::path& database, bool flag);

} // namespace Hvl::geo2::db
