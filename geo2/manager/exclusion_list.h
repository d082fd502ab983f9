// The transformation exclusion list: the datum transformations that cannot be
// used on this installation (their WKT yields no usable coordinate manager,
// a grid file is missing, or their vertical CRS cannot be identified), kept as
// "transformation_exclusion_list.dat" in the public data folder (folder kind
// 3 of the geo2 settings). The diagnostic tries every transformation of the
// EPSG registry and writes the failing codes with their reasons; the loader
// reads the codes back.
//
// File: "\n"-ended lines. The first line "# HVL Exclusion list - Version 1.0",
// then "code, reason" lines. Reading skips empty lines, "#" lines and lines
// whose first comma field holds no leading decimal number.
//
// Registry calls go through the registry's mutex, held for the whole of each
// operation (it is recursive, so the operations may call one another).
#pragma once

#include "geo2/manager/wkt_definition_utils.h"
#include "geo2/wkt/wkt_object.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace Hvl::geo2 {

namespace predefined {
struct guarded_registry;
}

// The problem text of a WKT definition: empty when it yields a coordinate
// manager whose grid files are all usable.
using definition_check = std::function<std::string(const wkt::wkt_object& document)>;

// The file's path: the settings look-up of the name in folder kind 3; empty
// when that folder is not known.
std::string transformation_exclusion_list_path();

// Empties the set, then reads the file; false (the set empty) when it cannot
// be opened.
bool load_transformation_exclusion_list(std::set<int32_t>& codes);
// One line's code by the reading rule; false for a line that names none.
bool read_exclusion_list_line(const std::string& line, int32_t& code);

// Writes the list to a new file beside the old one and renames it over the
// old one; true only when the whole file was written and closed cleanly. A
// registry that cannot list its transformations gives a file with the first
// line only (true). The check is check_coordinate_manager_wkt unless given
// another.
bool write_transformation_exclusion_list(const predefined::guarded_registry& registry,
                                         const definition_check& check = check_coordinate_manager_wkt);

// The WKT of a transformation: the predefined shift model of the code (its
// export text, with the GEOGCS of old_crs replaced by new_crs when both are
// not 0), else the geoid model of the code, else the registry's text; empty
// when nothing is known.
std::string transformation_wkt_for_code(const predefined::guarded_registry& registry, int32_t code,
                                        int64_t new_crs, int64_t old_crs);
// The WKT of a vertical transformation: the predefined geoid model of the
// code, else the registry's text with its grid files.
std::string vertical_transformation_wkt_for_code(const predefined::guarded_registry& registry, int32_t code);
// The registry's compound CRS of the two codes, else a COMPD_CS of the two
// (named "horizontal + vertical"); an empty document when either is unknown.
wkt::wkt_object compound_crs_wkt(const predefined::guarded_registry& registry, int64_t horizontal,
                                 int64_t vertical);

namespace wkt {

// The first TRANSFORM node of the text, on one line, each direct GEOGCS child
// whose EPSG authority is old_crs replaced by the registry's text of new_crs;
// empty without a TRANSFORM node.
std::string substitute_transform_geogcs(const predefined::guarded_registry& registry, const std::string& text,
                                        int64_t new_crs, int64_t old_crs);

} // namespace wkt

} // namespace Hvl::geo2
