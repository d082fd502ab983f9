// Small questions about one code: the dataset's release, a CRS's area of
// use and kind, a datum's realization epoch, a method's parameters, and the
// projected and vertical CRS built from given parts.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include <sqlite3.h>

#include <charconv>

namespace Hvl::geo2 {

namespace {

using epsg_detail::code_column;

// The leading decimal number of the text ("9.8.11" gives 9.8), else 0.0.
double leading_number(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    double value = 0.0;
    if (std::from_chars(begin, end, value, std::chars_format::fixed).ec != std::errc())
        return 0.0;
    return value;
}

// The vertical coordinate system of a unit and an axis direction word
// (compared byte for byte); 0 when there is none.
epsg_code vertical_coordinate_system(epsg_code unit, const std::string& direction)
{
    const bool up = direction == "UP";
    const bool down = direction == "DOWN";
    switch (unit) {
    case 9001:
        return up ? 6499 : down ? 6498 : 0;
    case 9002:
        return up ? 1030 : down ? 6495 : 0;
    case 9003:
        return up ? 6497 : down ? 1043 : 0;
    case 9095:
        return 6496;
    default:
        return 0;
    }
}

} // namespace

double epsg_registry::dataset_version(std::string& text)
{
    if (db_handle_ == nullptr)
        return 0.0;
    sqlite3_stmt* statement =
        prepare("SELECT version_date,version_number FROM epsg_versionhistory WHERE version_history_code="
                "(SELECT MAX(version_history_code) FROM epsg_versionhistory);");
    if (statement == nullptr)
        return 0.0;
    double version = 0.0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::string date = column_text(statement, 0);
        const std::string number = column_text(statement, 1);
        text = "EPSG Geodetic Database v" + number + ", Release Date: " + date;
        version = leading_number(number);
    }
    sqlite3_finalize(statement);
    return version;
}

epsg_code epsg_registry::crs_area_code(epsg_code crs)
{
    return select_code("coord_ref_sys_code", crs, "area_of_use_code", "epsg_coordinatereferencesystem", "");
}

std::string epsg_registry::crs_kind(epsg_code crs)
{
    std::string kind;
    sqlite3_stmt* statement =
        prepare("SELECT coord_ref_sys_kind FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=" +
                std::to_string(crs) + ";");
    if (statement == nullptr)
        return kind;
    while (sqlite3_step(statement) == SQLITE_ROW)
        kind = column_text(statement, 0);
    sqlite3_finalize(statement);
    return kind;
}

epsg_code epsg_registry::realization_epoch(epsg_code datum)
{
    // Dates such as "1989-01-01" read as an integer give the year.
    return select_code("datum_code", datum, "realization_epoch", "epsg_datum", "");
}

epsg_code epsg_registry::vertical_crs_code_by_direction(epsg_code datum, epsg_code unit, bool up)
{
    if (db_handle_ == nullptr)
        return 0;
    return vertical_crs_code(datum, up ? "UP" : "DOWN", unit);
}

bool epsg_registry::method_parameter_codes(epsg_code method, std::vector<epsg_code>& codes)
{
    if (db_handle_ == nullptr)
        return false;
    const std::string sql = "SELECT parameter_code FROM epsg_coordoperationparamusage WHERE coord_op_method_code=" +
                            std::to_string(method) + ";";
    sqlite3_stmt* statement = nullptr;
    // Not recorded: a missing usage table is no dataset error here.
    if (sqlite3_prepare_v2(db_handle_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    bool found = false;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        codes.push_back(code_column(statement, 0));
        found = true;
    }
    sqlite3_finalize(statement);
    return found;
}

std::vector<std::pair<epsg_code, epsg_code>>
epsg_registry::projected_crs_candidates(epsg_code base_crs, const std::vector<epsg_code>& methods)
{
    std::vector<std::pair<epsg_code, epsg_code>> candidates;
    sqlite3_stmt* statement =
        prepare("SELECT coord_ref_sys_code,projection_conv_code,deprecated FROM epsg_coordinatereferencesystem "
                "WHERE coord_ref_sys_kind='projected' AND source_geogcrs_code=" +
                std::to_string(base_crs) + " AND coord_ref_sys_code<32767;");
    if (statement == nullptr)
        return candidates;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const epsg_code crs = code_column(statement, 0);
        const epsg_code conversion = code_column(statement, 1);
        if (crs == 0 || sqlite3_column_int(statement, 2) == 1)
            continue;
        // A conversion the table lacks has method 0 and matches nothing.
        const auto it = conversion_method_table_.find(conversion);
        const epsg_code method_of_conversion = it != conversion_method_table_.end() ? it->second : 0;
        for (const epsg_code method : methods)
            if (method_of_conversion == method)
                candidates.emplace_back(crs, conversion);
    }
    sqlite3_finalize(statement);
    return candidates;
}

epsg_code epsg_registry::vertical_crs_code(epsg_code datum, const std::string& direction, epsg_code unit)
{
    const epsg_code coordinate_system = vertical_coordinate_system(unit, direction);
    std::string sql = "SELECT coord_ref_sys_code,coord_sys_code FROM epsg_coordinatereferencesystem WHERE datum_code=" +
                      std::to_string(datum);
    if (coordinate_system != 0)
        sql += " AND coord_sys_code=" + std::to_string(coordinate_system);
    sql += ";";
    sqlite3_stmt* statement = prepare(sql);
    if (statement == nullptr)
        return 0;
    std::vector<epsg_code> codes;
    while (sqlite3_step(statement) == SQLITE_ROW)
        codes.push_back(code_column(statement, 0));
    sqlite3_finalize(statement);
    return codes.size() == 1 ? codes.front() : 0;
}

} // namespace Hvl::geo2
