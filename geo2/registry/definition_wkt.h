// The complete WKT text of a predefined definition: its CRS, then the other
// geographic CRS and the transformation with both geographic CRS in front,
// then the geoid model's TRANSFORM, then a METADATA node; top-level nodes
// separated by commas.
#pragma once

#include "geo2/registry/predefined_info.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/registry/registry_instance.h"

#include <ctime>
#include <functional>
#include <string>

namespace Hvl::geo2::predefined {

using wall_clock = std::function<std::time_t()>;

// Empty for code 0. The model descriptions are looked up before the
// registry's mutex is taken (a legacy-list load holds its cache while it
// asks the registry); the registry is then used under its mutex with the
// plain naming style, which is set back on every exit, exceptions included.
// The METADATA timestamp is the clock's local time.
std::string definition_wkt(const wkt::predefined_info& entry, guarded_registry registry,
                           const geoid_model_store& geoids, const shift_model_store& shifts,
                           const wall_clock& clock = {});

} // namespace Hvl::geo2::predefined
