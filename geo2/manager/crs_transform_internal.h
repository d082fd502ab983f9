// What the files of CrsTransform share and no caller needs: the registry's
// lock, a few constants and the helpers more than one part uses. Each helper
// is defined, with its comment, in the file of the part it belongs to.
#pragma once

#include "geo2/manager/crs_transform.h"
#include "geo2/objects/area_of_use.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace Hvl::geo2::wkt {
class wkt_object;
}

namespace Hvl::geo2::detail {

using registry_lock = std::lock_guard<std::recursive_mutex>;

inline constexpr int64_t world_area = 1262;
inline constexpr double radians_per_degree = 0.017453292519943295;

// crs_transform.cpp
bool is_geographic_kind(uint16_t kind);
bool has_vertical_part(const CrsEntry& e);
int64_t base_code(const CrsEndpoint& e);
int64_t area_code(const CrsEndpoint& e);
degree_area load_area_or_world(epsg_registry& registry, int64_t code, bool& loaded);
bool intersect_areas(epsg_registry& registry, int64_t a, int64_t b, degree_area& out);
wkt::wkt_object* time_dependent_param_mt(wkt::wkt_object& tree);
std::string missing_grid_files(const transformation* t);

// crs_transform_endpoints.cpp
std::string adopt_completion_name(wkt::wkt_object& endpoint_tree, const std::string& completion, int64_t base);

// crs_transform_choice.cpp
std::pair<int64_t, int64_t> applicable_legacy(predefined::guarded_registry registry, int64_t source_base,
                                              int64_t target_base, int64_t area);
int64_t between_datums(epsg_registry& epsg, int64_t sb, int64_t tb, int64_t area, int64_t reverse_area,
                       bool& forward, std::string& text);

} // namespace Hvl::geo2::detail
