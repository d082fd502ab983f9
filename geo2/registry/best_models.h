// The best geoid or shift model description for a pair of codes at a
// position: of the descriptions whose codes match and whose area of use
// (by its EPSG name) holds the position, the one with the greatest
// reference year; the first in list order on a tie, so the ".wkt" geoid
// descriptions come before the older catalogue's. A longitude or latitude
// of exactly -999.0 means "no position" and passes every description.
// The shift reader gives no area name, so shift descriptions are found only
// without a position.
#pragma once

#include "geo2/registry/predefined_store.h"
#include "geo2/registry/registry_instance.h"

#include <string>

namespace Hvl::geo2::predefined {

inline constexpr double no_position = -999.0;

// The area-of-use test of one description, under the registry's mutex: an
// unknown or empty area name fails unless there is no position.
bool position_in_area(guarded_registry registry, const std::string& area_name, double longitude, double latitude);

geoid_model_ptr best_geoid_model(const geoid_model_store& store, guarded_registry registry, int32_t vertical_code,
                                 double longitude, double latitude);
// Either direction of the pair.
shift_model_ptr best_shift_model(const shift_model_store& store, guarded_registry registry, int32_t code_a,
                                 int32_t code_b, double longitude, double latitude);
// The first or the second projected CRS of the description.
shift_model_ptr best_projected_shift_model(const shift_model_store& store, guarded_registry registry, int32_t code,
                                           double longitude, double latitude);

// The same on the process-wide stores.
geoid_model_ptr best_geoid_model(guarded_registry registry, int32_t vertical_code, double longitude,
                                 double latitude);
shift_model_ptr best_shift_model(guarded_registry registry, int32_t code_a, int32_t code_b, double longitude,
                                 double latitude);
shift_model_ptr best_projected_shift_model(guarded_registry registry, int32_t code, double longitude,
                                           double latitude);

} // namespace Hvl::geo2::predefined
