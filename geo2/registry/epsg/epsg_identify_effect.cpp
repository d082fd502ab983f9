// What a WKT CRS does to positions beside what an EPSG CRS does, for the
// identification: the AXIS nodes a text states against the CRS's axes, and
// the map positions a projected text gives points of the CRS's area of use
// against those of the CRS's own text. A text is the CRS only where both
// put every point within 1 mm, each axis in the same direction and order.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/transformation.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <sqlite3.h>

#include <cmath>
#include <exception>
#include <string>

namespace Hvl::geo2 {

namespace {

constexpr double radians_per_degree = 0.017453292519943295;

// WKT1's word for an EPSG axis orientation ("north" NORTH); a polar one
// ("South along 90°E") by its first word, and polar says so. Empty for an
// orientation WKT1 has no word for.
std::string wkt_direction(const std::string& orientation, bool& polar)
{
    const std::string lower = epsg_detail::ascii_lower_case(orientation);
    polar = lower.find(" along ") != std::string::npos;
    const std::string word = lower.substr(0, lower.find(' '));
    for (const char* known : {"north", "south", "east", "west", "up", "down"})
        if (word == known) {
            std::string upper = word;
            for (char& c : upper)
                c = static_cast<char>(c - 'a' + 'A');
            return upper;
        }
    return std::string();
}

// Whether an axis name or abbreviation is an easting ('e': Easting, E,
// X) or a northing ('n': Northing, N, Y); 0 when it says neither.
char axis_class(const std::string& name)
{
    const char first = name.empty() ? '\0' : static_cast<char>(name.front() | 0x20);
    return first == 'e' || first == 'x' ? 'e' : first == 'n' || first == 'y' ? 'n' : '\0';
}

// A PROJCS's map projection on its GEOGCS, with that GEOGCS's prime
// meridian; none where the builder builds none.
epsg_registry::effect_projection build_effect_projection(const wkt::wkt_object& projcs)
{
    epsg_registry::effect_projection built;
    const wkt::wkt_object* geogcs = projcs.find_child("GEOGCS");
    if (geogcs == nullptr)
        return built;
    wkt::object_builder builder;
    geodetic_datum datum;
    unit_of_measure angular;
    std::unique_ptr<transformation> to_wgs84;
    if (!builder.build_geodetic_datum(*geogcs, datum, angular, to_wgs84))
        return built;
    std::unique_ptr<map_projection> projection = builder.build_projection(projcs, datum.ellipsoid(), angular);
    if (projection == nullptr)
        return built;
    built.projection = std::move(projection);
    built.meridian = datum.meridian().longitude();
    return built;
}

// The point's map position; false where the projection gives none (no
// finite position, or its refusal).
bool maps(const map_projection& projection, const vertex3& point, vertex3& out)
{
    try {
        out = projection.apply(point);
    } catch (const std::exception&) {
        return false;
    }
    return std::isfinite(out.x) && std::isfinite(out.y);
}

} // namespace

std::map<int, epsg_registry::crs_axis> epsg_registry::crs_axes(epsg_code crs)
{
    const epsg_code cs = select_code("coord_ref_sys_code", crs, "coord_sys_code", "epsg_coordinatereferencesystem", "");
    std::map<int, crs_axis> own;
    static constexpr const char sql[] =
        "SELECT coord_axis_order,coord_axis_orientation,coord_axis_abbreviation FROM epsg_coordinateaxis WHERE "
        "coord_sys_code=?1";
    const statement_lease statement = reused_statement(sql, cs);
    for (bool row = static_cast<bool>(statement); row; row = sqlite3_step(statement.get()) == SQLITE_ROW)
        own[sqlite3_column_int(statement.get(), 0)] = {column_text(statement.get(), 1), column_text(statement.get(), 2)};
    return own;
}

bool epsg_registry::stated_axes_agree(const std::vector<const wkt::wkt_object*>& axes, epsg_code crs,
                                      int first_order)
{
    if (axes.empty())
        return true;
    const std::map<int, crs_axis> own = crs_axes(crs);
    for (size_t i = 0; i < axes.size(); ++i) {
        const auto it = own.find(first_order + static_cast<int>(i));
        if (it == own.end())
            return false;
        bool polar = false;
        const std::string expected = wkt_direction(it->second.orientation, polar);
        if (expected.empty() || wkt::axis_direction_of(axes[i]) != expected)
            return false;
        // Both axes of a polar CRS point to the pole or away from it: the
        // abbreviations tell the order (5041 easting first, 32661 northing first).
        const char stated = axis_class(axes[i]->name());
        const char epsg = axis_class(it->second.abbreviation);
        if (polar && stated != '\0' && epsg != '\0' && stated != epsg)
            return false;
    }
    return true;
}

epsg_registry::effect_projection epsg_registry::text_effect_projection(const wkt::wkt_object& projcs)
{
    return build_effect_projection(projcs);
}

const epsg_registry::effect_projection& epsg_registry::crs_effect_projection(epsg_code crs)
{
    auto it = effect_projections_.find(crs);
    if (it == effect_projections_.end()) {
        std::string messages;
        const wkt::wkt_object tree(crs_wkt(crs, false, 0, &messages));
        const wkt::wkt_object* projcs = tree.find("PROJCS");
        effect_projection built = projcs != nullptr ? build_effect_projection(*projcs) : effect_projection();
        // One area read: the area table stays as its own users fill it.
        degree_area area(std::string(), unit::degrees(0.0), unit::degrees(0.0), unit::degrees(0.0),
                         unit::degrees(0.0));
        if (built.projection != nullptr && load_area(crs_area_code(crs), area))
            built.area = {area.west().value(), area.south().value(), area.east().value(), area.north().value()};
        else
            built.projection.reset();
        it = effect_projections_.emplace(crs, std::move(built)).first;
    }
    return it->second;
}

epsg_registry::effect_agreement epsg_registry::projection_effect(const effect_projection& text, epsg_code crs)
{
    const effect_projection& own = crs_effect_projection(crs);
    if (text.projection == nullptr || own.projection == nullptr)
        return effect_agreement::unmeasured;
    const auto [west, south, east, north] = own.area;
    // Nine points over the area, kept off its edges (a pole, where the
    // Mercator forms give no position).
    constexpr double fractions[] = {0.05, 0.5, 0.95};
    constexpr double tolerance = 1e-3; // metres
    int measured = 0;
    for (const double f : fractions) {
        for (const double g : fractions) {
            const double longitude = (west + (east - west) * f) * radians_per_degree;
            const double latitude = (south + (north - south) * g) * radians_per_degree;
            vertex3 a, b;
            const bool a_maps = maps(*text.projection, vertex3(longitude - text.meridian, latitude, 0.0), a);
            const bool b_maps = maps(*own.projection, vertex3(longitude - own.meridian, latitude, 0.0), b);
            // The projections compute in metres, whatever unit the CRS
            // states; a point only one of them maps is a difference.
            if (!a_maps && !b_maps)
                continue;
            ++measured;
            if (a_maps != b_maps || std::hypot(a.x - b.x, a.y - b.y) > tolerance)
                return effect_agreement::differs;
        }
    }
    return measured != 0 ? effect_agreement::same : effect_agreement::unmeasured;
}

} // namespace Hvl::geo2
