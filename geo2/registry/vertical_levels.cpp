/*
 * Keeps a fixed list of vertical reference levels and turns a level, a unit and a direction into
 * the WKT of a vertical CRS. A level is found by its exact name or abbreviation; the EPSG registry
 * is then asked for a stored CRS, and only if there is none is a text put together from a datum, a
 * unit and a generated name. Ids from 1024 up take their datum from the registry, while smaller
 * ones get one written here. Registry calls are made under the mutex that comes with the registry.
 */
#include "geo2/registry/vertical_levels.h"

#include "geo2/objects/unit_of_measure.h"
#include "geo2/registry/epsg/epsg_registry.h"

namespace Hvl::geo2::predefined {

namespace {

// The table's own names: 1080 and 5100 differ from the dataset's.
const vertical_level level_rows[] = {
    {2, "Approximate Lowest Astronomical Tide", "ALAT", false},
    {3, "Approximate Mean Low Water Springs", "AMLS", false},
    {4, "Approximate Mean Low Water Tide", "AMLT", false},
    {5, "Approximate Mean Low Water", "AMLW", false},
    {6, "Approximate Mean Sea Level", "AMSL", false},
    {7, "Equinoctial Spring Low Water", "ESLW", false},
    {1082, "Highest Astronomical Tide", "HAT", true},
    {1084, "Higher High Water Large Tide", "HHLT", true},
    {10, "Highest Normal High Water", "HNHR", false},
    {11, "Higher High Water", "HRHW", false},
    {12, "Highest High Water", "HTHW", false},
    {1094, "High Water", "HW", true},
    {14, "High Water Springs", "HWS", false},
    {15, "Indian Spring High Water", "ISHW", false},
    {1085, "Indian Spring Low Water", "ISLW", true},
    {1080, "Lowest Astronomical Tide", "LAT", true},
    {1083, "Lower Low Water Large Tide", "LLLT", true},
    {19, "Lowest Low Water Springs", "LLWS", false},
    {20, "Lower Low Water", "LRLW", false},
    {21, "Lowest Low Water", "LTLW", false},
    {1093, "Low Water", "LW", true},
    {23, "Low Water Springs", "LWS", false},
    {1090, "Mean Higher High Water", "MHHW", true},
    {25, "Mean Higher Water", "MHRW", false},
    {1092, "Mean High Water", "MHW", true},
    {27, "Mean High Water Neaps", "MHWN", false},
    {1088, "Mean High Water Springs", "MHWS", true},
    {1086, "Mean Lower Low Water Springs", "MLLS", true},
    {1089, "Mean Lower Low Water", "MLLW", true},
    {1091, "Mean Low Water", "MLW", true},
    {32, "Mean Low Water Neaps", "MLWN", false},
    {1087, "Mean Low Water Springs", "MLWS", true},
    {5100, "Mean Sea", "MSL", true},
    {35, "Mean Tide Level", "MTL", false},
    {36, "Nearly Lowest Low Water", "NLLW", false},
    {37, "Neap Tide", "NT", false},
    {38, "Spring Tide", "ST", false},
    {5113, "Instantaneous Water Level", "UNCORRECTED", true},
};

} // namespace

// The rows are copied into the table, and the finds return pointers into that copy, so a result
// must not outlive its table. The registry may be empty; the methods test it before use.
vertical_level_table::vertical_level_table(guarded_registry registry)
    : registry_(registry), levels_(std::begin(level_rows), std::end(level_rows))
{
}

const vertical_level* vertical_level_table::find_by_id(uint32_t id) const
{
    for (const vertical_level& level : levels_)
        if (level.id == static_cast<int64_t>(id))
            return &level;
    return nullptr;
}

// The comparison is exact, case included, and the first matching row wins.
const vertical_level* vertical_level_table::find(const std::string& text) const
{
    for (const vertical_level& level : levels_)
        if (level.name == text || level.abbreviation == text)
            return &level;
    return nullptr;
}

// The member pointer picks the column, so names and abbreviations share one filter and stay in
// step row by row.
template <class Field>
std::vector<std::string> vertical_level_table::select(int selection, Field field) const
{
    std::vector<std::string> result;
    if (selection < 0 || selection > 2)
        return result;
    for (const vertical_level& level : levels_)
        if (selection == 0 || (selection == 1 && level.id >= 1024) || (selection == 2 && level.is_epsg))
            result.push_back(level.*field);
    return result;
}

std::vector<std::string> vertical_level_table::names(int selection) const
{
    return select(selection, &vertical_level::name);
}

std::vector<std::string> vertical_level_table::abbreviations(int selection) const
{
    return select(selection, &vertical_level::abbreviation);
}

std::string vertical_level_table::vertical_crs_name(const std::string& name, int64_t unit_code, bool height,
                                                    bool identifier_form, const std::string& location,
                                                    int32_t first_year, int32_t year_count) const
{
    std::string result = name + (height ? " height" : " depth");
    if (!location.empty())
        result += " at " + location;
    // A first year of 0 means no period. Both end years count, hence the minus one: 1983 with 19
    // years gives 1983-2001.
    if (first_year != 0)
        result += std::to_string(first_year) + "-" + std::to_string(first_year + year_count - 1);
    if (unit_code == 9002) {
        result += " (ft)";
    } else if (unit_code == 9003) {
        // Metres (9001) get no suffix and the two feet have fixed ones; only other units need the
        // registry, and a unit it does not know adds nothing.
        result += " (ftUS)";
    } else if (unit_code != 9001 && registry_) {
        unit_of_measure unit;
        // Callers must not hold this mutex already.
        const std::lock_guard lock(*registry_.mutex);
        if (registry_.registry->unit_by_code(unit_code, unit))
            result += " (" + unit.name() + ")";
    }
    // Comes last so that the conversion covers the location, years and unit suffix too.
    if (identifier_form)
        make_identifier_name(std::string(), result, 0);
    return result;
}

std::string vertical_level_table::vertical_crs_wkt(const std::string& level_text, int64_t unit_code, bool height,
                                                   bool identifier_form, const std::string& location,
                                                   int32_t first_year, int32_t year_count) const
{
    const vertical_level* level = find(level_text);
    if (level == nullptr)
        return {};
    std::string datum;
    std::string unit;
    if (registry_) {
        const std::lock_guard lock(*registry_.mutex);
        epsg_registry& registry = *registry_.registry;
        // The direction is part of the search: LAT in metres gives 5861 as a depth but 0 as a
        // height. A stored CRS is returned as it is, without the location, the years or the
        // identifier form.
        const epsg_code code = registry.vertical_crs_code_by_direction(level->id, unit_code, height);
        if (code != 0)
            return registry.vertical_crs_wkt(code, nullptr);
        if (level->id >= 1024)
            datum = registry.vertical_datum_wkt(level->id, nullptr);
        unit = registry.unit_wkt(unit_code, nullptr);
    }
    // Id 32, for example, gives VERT_DATUM["Mean Low Water Neaps",2006,AUTHORITY["HVL","32"]].
    if (level->id < 1024)
        datum = "VERT_DATUM[\"" + level->name + "\",2006,AUTHORITY[\"HVL\",\"" + std::to_string(level->id) + "\"]]";
    // The block above has released the mutex by now, which vertical_crs_name() needs because it
    // may lock it for the unit's name.
    return "VERT_CS[\"" +
           vertical_crs_name(level->name, unit_code, height, identifier_form, location, first_year, year_count) +
           "\"," + datum + "," + unit + "," + (height ? "AXIS[\"height\",UP]" : "AXIS[\"depth\",DOWN]") + "]";
}

std::unique_ptr<vertical_level_table> make_vertical_level_table()
{
    return std::make_unique<vertical_level_table>(shared_epsg_registry());
}

// The table is built at the first call, and threads arriving meanwhile wait for it. The static
// pointer owns it, so callers must not delete the result. If building throws, the next call tries
// again.
vertical_level_table* vertical_level_table_instance()
{
    static std::once_flag once;
    static std::unique_ptr<vertical_level_table> table;
    std::call_once(once, [] { table = make_vertical_level_table(); });
    return table.get();
}

} // namespace Hvl::geo2::predefined
