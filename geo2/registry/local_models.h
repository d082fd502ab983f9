// Geoid and height-level models that are not described by ".wkt" files:
// the local models 900 (geoid heights) and 1900 (a local height level) made
// on demand from a project's data file, and the user models of the older
// catalogue GEOIDMODELS.xml, all as TRANSFORM texts that the geoid model
// reader takes. Their CRS children are the EPSG registry's texts, asked
// under the registry's mutex.
#pragma once

#include "foundation/hex.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/registry/registry_instance.h"
#include "geo2/wkt/wkt_object.h"
#include "infrastructure/HeightModelCatalogue.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Hvl::geo2::predefined {

// 900 and 1900.
bool is_local_model_id(const Hvl::uint128& id);

// The geographic CRS of a catalogue datum name (ignoring case): NAD83 4269,
// NZGD2000 4167, ITRF and ITRF2008 7911, ITRF2005 7910, ITRF2000 7909,
// ETRS89 4258, GDA94 4283; any other 4326.
int32_t datum_family_crs_code(const std::string& name);

// The registry's CRS text of the code (no TOWGS84, plain names) appended
// below the tree; an empty text appends nothing.
void add_crs_child(guarded_registry registry, wkt::wkt_object& tree, int32_t code);

// The description text of a local model; empty for an id other than 900
// and 1900. The file name goes in as a text value, so no character of it
// can end the string.
std::string local_model_wkt(guarded_registry registry, const std::string& file_name, int32_t id,
                            int32_t geographic_code, int32_t vertical_code);

// A local id: a new description made from the file's name (in its default
// state when the text cannot be read, e.g. without the EPSG data); any other
// id: the store's model of that id, the path not used.
geoid_model_ptr find_or_make_geoid_model(const Hvl::uint128& id, const std::string& file_path,
                                         const std::function<guarded_registry()>& registry_getter);

// The TRANSFORM of one catalogue entry (the keys are the grid-model
// parameter ids); an empty tree when the geoid factory has no model for
// the entry. Errors of the parameter set and the factory are passed on.
wkt::wkt_object legacy_height_model_tree(guarded_registry registry, const HeightModelEntry& entry);

// The texts of the catalogue's entries in file order, except those whose id
// skip(id) takes. An entry that gives no model, or whose model cannot be
// made, is left out with a log line and the rest is read. An empty skip
// throws std::bad_function_call.
std::vector<std::string> legacy_height_model_wkts(guarded_registry registry,
                                                  const std::function<bool(const int32_t&)>& skip);

} // namespace Hvl::geo2::predefined
