// A coordinate manager built from WKT carries the names its text gave it:
// foreign prefixes and underscores, datum records without EPSG codes,
// projection methods in one of several spellings, unnamed transformations.
// These bring it into the EPSG dataset's form: EPSG names, datum names and
// ellipsoids for the datums the registry identifies, spaced display names
// for the rest, composed names for the projection, the transformations and
// the whole definition. Every registry call takes the registry's mutex.
#pragma once

#include "geo2/objects/items.h"
#include "geo2/registry/registry_instance.h"

#include <memory>
#include <string>

namespace Hvl::geo2 {

class coordinate_manager;

namespace wkt {
class wkt_object;
}

// The display form: one leading "HG_", "HP_", "HV_", "HC_", "HD_" or "H3_"
// removed, then every '_' a space.
std::string strip_foreign_name_prefix(const std::string& name);
// Display forms for the node's and every descendant's quoted name, except
// PARAMETER and PARAM_MT names.
void normalise_node_names(wkt::wkt_object& node);
std::string normalise_wkt_names(const std::string& text);

void normalise_coordinate_manager(predefined::guarded_registry registry, coordinate_manager& manager,
                                  const authority& given);
std::unique_ptr<coordinate_manager> coordinate_manager_from_wkt_normalised(predefined::guarded_registry registry,
                                                                           const std::string& text,
                                                                           const authority& given);
void normalise_datums(predefined::guarded_registry registry, coordinate_manager& manager);
void normalise_projection_method(predefined::guarded_registry registry, coordinate_manager& manager);
void normalise_projection_name(predefined::guarded_registry registry, coordinate_manager& manager,
                               const std::string& datum_display);
void normalise_manager_name(predefined::guarded_registry registry, coordinate_manager& manager);
// The map projection takes the method name (and authority) and is installed
// again; nothing without a map projection.
void set_projection_method(coordinate_manager& manager, const std::string& name, const authority* method = nullptr);

} // namespace Hvl::geo2
