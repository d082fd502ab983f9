// Areas of use of the EPSG dataset: the area table, areas by code and by
// name, the position test, the overlap ratio between two areas, their
// centres and the caller's own area of interest (code 100000).
//
// Boxes are planar degrees (west, south, east, north); an area crossing the
// 180th meridian is held with 360 added to its east bound.
#include "geo2/registry/epsg/epsg_registry.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>

namespace Hvl::geo2 {

namespace {

using Hvl::unit::degrees;

constexpr const char area_columns[] = "SELECT area_code,area_name,area_south_bound_lat,area_north_bound_lat,"
                                      "area_west_bound_lon,area_east_bound_lon FROM epsg_area";

struct region_code {
    const char* name;
    epsg_code code;
};

// The suite's own region names in model descriptions (exact, with case).
constexpr std::array<region_code, 14> region_codes{{
    {"CONUS", 2374},
    {"USA", 2374},
    {"Corsica", 1327},
    {"South Korea", 1135},
    {"Nederland", 1172},
    {"Noordzee", 2330},
    {"Eastern USA", 2948},
    {"Central USA", 2949},
    {"Western USA", 2950},
    {"Northern Ireland", 2530},
    {"Earth", 1262},
    {"PR/VI", 1335},
    {"Republic of Ireland", 3744},
    {"Great Britain", 2792},
}};

// Prefixes a table name may lose before the second comparison.
constexpr std::array<const char*, 3> name_prefixes{"USA - ", "UK - ", "Canada - "};

degree_area make_area(const std::string& name, double west, double east, double south, double north, epsg_code code)
{
    if (west > east)
        east += 360.0;
    degree_area area(name, degrees(west), degrees(east), degrees(south), degrees(north));
    area.set_authority(authority("EPSG", static_cast<int32_t>(code)));
    return area;
}

struct box {
    double west, south, east, north;

    explicit box(const degree_area& area)
        : west(area.west().value()), south(area.south().value()), east(area.east().value()),
          north(area.north().value())
    {
    }
    double size() const { return (east - west) * (north - south); }
    bool intersects(const box& other) const
    {
        return west < other.east && other.west < east && south < other.north && other.south < north;
    }
    // Edges included.
    bool contains(const box& inner) const
    {
        return west <= inner.west && inner.east <= east && south <= inner.south && inner.north <= north;
    }
    void shift_west_of_antimeridian()
    {
        if (east > 180.0) {
            west -= 360.0;
            east -= 360.0;
        }
    }
};

} // namespace

bool epsg_registry::read_area_rows(sqlite3_stmt* statement, degree_area* single, area_table_type* table)
{
    bool found = false;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const epsg_code code = static_cast<epsg_code>(sqlite3_column_int(statement, 0));
        if (code == 0)
            continue;
        // Areas without bounds (NULL) become zero-size boxes at 0, 0.
        degree_area area = make_area(column_text(statement, 1), sqlite3_column_double(statement, 4),
                                     sqlite3_column_double(statement, 5), sqlite3_column_double(statement, 2),
                                     sqlite3_column_double(statement, 3), code);
        if (table != nullptr)
            table->insert_or_assign(code, std::move(area));
        else
            *single = std::move(area);
        found = true;
    }
    sqlite3_finalize(statement);
    return found;
}

void epsg_registry::load_all_areas()
{
    if (db_handle_ == nullptr || areas_loaded_)
        return;
    if (sqlite3_stmt* statement = prepare(std::string(area_columns) + ";"))
        read_area_rows(statement, nullptr, &area_table_);
    // Also after a failure: the table is read once.
    areas_loaded_ = true;
}

bool epsg_registry::load_area(epsg_code code, degree_area& out)
{
    if (db_handle_ == nullptr)
        return false;
    if (areas_loaded_) {
        const auto it = area_table_.find(code);
        if (it != area_table_.end()) {
            out = it->second;
            return true;
        }
    }
    sqlite3_stmt* statement = prepare(std::string(area_columns) + " WHERE area_code=" + std::to_string(code) + ";");
    return statement != nullptr && read_area_rows(statement, &out, nullptr);
}

bool epsg_registry::area_by_name(const std::string& name, degree_area& out)
{
    if (db_handle_ == nullptr)
        return false;
    if (areas_loaded_) {
        for (const region_code& region : region_codes) {
            if (name != region.name)
                continue;
            // A region whose area the table lacks is no area at all (not
            // the whole world, which would contain every position).
            const auto it = area_table_.find(region.code);
            if (it == area_table_.end())
                return false;
            out = it->second;
            return true;
        }
        for (const auto& [code, area] : area_table_) {
            if (area.name() == name) {
                out = area;
                return true;
            }
            std::string shortened = area.name();
            for (const char* prefix : name_prefixes) {
                const std::size_t at = shortened.find(prefix);
                if (at != std::string::npos)
                    shortened.erase(at, std::char_traits<char>::length(prefix));
            }
            if (shortened == name) {
                out = area;
                return true;
            }
        }
    }
    // The caller's text is bound, never pasted into the statement.
    sqlite3_stmt* statement = prepare(std::string(area_columns) + " WHERE area_name=?;");
    if (statement == nullptr)
        return false;
    sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    return read_area_rows(statement, &out, nullptr);
}

bool epsg_registry::area_contains(const std::string& name, degree_area& out, double longitude, double latitude)
{
    if (!area_by_name(name, out))
        return false;
    if (out.contains(degrees(longitude), degrees(latitude)))
        return true;
    if (longitude < 0.0)
        return out.contains(degrees(longitude + 360.0), degrees(latitude));
    if (longitude > 180.0)
        return out.contains(degrees(longitude - 360.0), degrees(latitude));
    return false;
}

double epsg_registry::area_overlap_ratio(epsg_code first, epsg_code second)
{
    load_all_areas();
    if (first == 0 || second == 0)
        return 1.0;
    const auto first_it = area_table_.find(first);
    const auto second_it = area_table_.find(second);
    if (first_it == area_table_.end() || second_it == area_table_.end())
        return 0.0;
    box a(first_it->second);
    box b(second_it->second);
    if (b.size() == 0.0)
        return 0.0;
    if (a.size() == 0.0) {
        // A position or a line of interest lies inside the second area or
        // not: the part of it inside is all or nothing.
        if (b.contains(a))
            return 1.0;
        a.shift_west_of_antimeridian();
        b.shift_west_of_antimeridian();
        return b.contains(a) ? 1.0 : 0.0;
    }
    if (!a.intersects(b)) {
        a.shift_west_of_antimeridian();
        b.shift_west_of_antimeridian();
        if (!a.intersects(b))
            return 0.0;
    }
    const double width = std::min(a.east, b.east) - std::max(a.west, b.west);
    const double height = std::min(a.north, b.north) - std::max(a.south, b.south);
    return width * height / a.size();
}

void epsg_registry::set_user_defined_area(double west, double east, double south, double north)
{
    area_table_.insert_or_assign(user_defined_area_code,
                                 make_area("USER-DEFINED", west, east, south, north, user_defined_area_code));
}

bool epsg_registry::area_centre(epsg_code code, double& longitude, double& latitude)
{
    load_all_areas();
    const auto it = area_table_.find(code);
    if (it == area_table_.end())
        return false;
    const box b(it->second);
    longitude = (b.west + b.east) / 2.0;
    latitude = (b.south + b.north) / 2.0;
    if (longitude > 180.0)
        longitude -= 360.0;
    if (longitude < -180.0)
        longitude += 360.0;
    return true;
}

} // namespace Hvl::geo2
