/*
 * Picks one geoid or shift model description from a store in two stages: a filter keeps the
 * descriptions with matching codes and a fitting area, then greatest_year reduces that list to a
 * single pointer. The codes are compared before position_in_area, so the registry is asked only
 * about descriptions that already match. The overloads without a store argument pass the
 * process-wide store on to the others.
 */
#include "geo2/registry/best_models.h"

#include "geo2/objects/area_of_use.h"
#include "geo2/registry/epsg/epsg_registry.h"

namespace Hvl::geo2::predefined {

namespace {

// The greatest reference year; a later one replaces the best only when
// strictly greater.
template <class List>
typename List::value_type greatest_year(const List& list)
{
    typename List::value_type best;
    // The !best test accepts the first candidate whatever its year. With the years 2008, 2020,
    // 2020 the first 2020 stays. An empty list skips the loop and returns best as constructed, so
    // callers must test the result.
    for (const auto& candidate : list)
        if (!best || candidate->reference_year > best->reference_year)
            best = candidate;
    return best;
}

} // namespace

bool position_in_area(guarded_registry registry, const std::string& area_name, double longitude, double latitude)
{
    if (longitude == no_position || latitude == no_position)
        return true;
    if (!registry)
        return false;
    degree_area area(std::string(), Hvl::unit::degrees(-180.0), Hvl::unit::degrees(180.0),
                     Hvl::unit::degrees(-90.0), Hvl::unit::degrees(90.0));
    // Held for one description at a time, and only after the two early returns that need no
    // registry.
    const std::lock_guard lock(*registry.mutex);
    return registry.registry->area_contains(area_name, area, longitude, latitude);
}

geoid_model_ptr best_geoid_model(const geoid_model_store& store, guarded_registry registry, int32_t vertical_code,
                                 double longitude, double latitude)
{
    return greatest_year(store.filter([&](const wkt::geoid_model_info& m) {
        return m.vertical_crs_code == vertical_code && position_in_area(registry, m.area_name, longitude, latitude);
    }));
}

shift_model_ptr best_shift_model(const shift_model_store& store, guarded_registry registry, int32_t code_a,
                                 int32_t code_b, double longitude, double latitude)
{
    return greatest_year(store.filter([&](const wkt::shift_model_info& m) {
        // A description from 4258 to 4312 answers both (4258, 4312) and (4312, 4258). The result
        // does not tell which way matched; a caller finds out by comparing source_crs_code with
        // code_a.
        const bool codes = (m.source_crs_code == code_a && m.target_crs_code == code_b) ||
                           (m.target_crs_code == code_a && m.source_crs_code == code_b);
        return codes && position_in_area(registry, m.area_name, longitude, latitude);
    }));
}

shift_model_ptr best_projected_shift_model(const shift_model_store& store, guarded_registry registry, int32_t code,
                                           double longitude, double latitude)
{
    return greatest_year(store.filter([&](const wkt::shift_model_info& m) {
        // Without the parentheses a match on the first code would bypass the area test, as &&
        // binds tighter than ||.
        return (m.projected_crs_code == code || m.second_projected_crs_code == code) &&
               position_in_area(registry, m.area_name, longitude, latitude);
    }));
}

geoid_model_ptr best_geoid_model(guarded_registry registry, int32_t vertical_code, double longitude, double latitude)
{
    return best_geoid_model(*geoid_model_store_instance(), registry, vertical_code, longitude, latitude);
}

shift_model_ptr best_shift_model(guarded_registry registry, int32_t code_a, int32_t code_b, double longitude,
                                 double latitude)
{
    return best_shift_model(*shift_model_store_instance(), registry, code_a, code_b, longitude, latitude);
}

shift_model_ptr best_projected_shift_model(guarded_registry registry, int32_t code, double longitude, double latitude)
{
    return best_projected_shift_model(*shift_model_store_instance(), registry, code, longitude, latitude);
}

} // namespace Hvl::geo2::predefined
