// The EPSG transformations between two CRS in either direction, one
// transformation's description, and the parameter statistics check of an
// operation method against the values the dataset stores for it.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"
#include "geo2/registry/epsg/epsg_transformation_internal.h"

#include "foundation/string_format.h"

#include <sqlite3.h>

#include <cstdlib>

namespace Hvl::geo2
{

namespace
{

using epsg_detail::code_column;

// Only these can be reversed by negating their parameters.
bool reversible_method(epsg_code method)
{
    return method == 9603 || method == 9606 || method == 9607;
}

} // namespace

std::string format_accuracy(double value)
{
    // %g keeps six significant digits and drops trailing zeros: 1.0 becomes "1" and 0.5 stays
    // "0.5".
    return Hvl::format("%g", value);
}

// The sign of a returned code carries the direction: a transformation 1234 stored from source to
// target comes back as 1234, and one stored from target to source as -1234. Forward codes come
// before reversed ones; within a direction the query sets no order.
std::vector<epsg_code> epsg_registry::transformation_codes_between(epsg_code source, epsg_code target)
{
    std::vector<epsg_code> codes;
    const auto collect = [&](epsg_code from, epsg_code to, bool reverse) {
        const std::string sql =
            "SELECT coord_op_code,coord_tfm_version,coord_op_accuracy,area_of_use_code,"
            "coord_op_method_code FROM epsg_coordoperation WHERE coord_op_type='transformation' "
            "AND source_crs_code=" +
            std::to_string(from) + " AND target_crs_code=" + std::to_string(to) + ";";
        int result = 0;
        const statement_handle statement = epsg_detail::prepare_on(db_handle_, sql, result);
        sqlite3_stmt* raw = statement.get();
        // Leaves only the lambda, so the other direction is still searched and codes already
        // collected are kept.
        if (result != SQLITE_OK) {
            report_error(result, nullptr, std::string());
            return;
        }
        while (sqlite3_step(raw) == SQLITE_ROW) {
            const epsg_code code = code_column(raw, 0);
            const epsg_code method = code_column(raw, 4);
            // Zero cannot carry a sign for the direction, so such a row is skipped.
            if (code == 0)
                continue;
            // The two directions use different tests: forward needs an accepted method, reverse
            // needs one whose parameters can be negated. A transformation with any other method is
            // thus offered only in its stored direction.
            if (!reverse && accepted_method_codes().count(method) != 0)
                codes.push_back(code);
            else if (reverse && reversible_method(method))
                codes.push_back(-code);
        }
    };
    collect(source, target, false);
    collect(target, source, true);
    return codes;
}

// Takes the signed codes of transformation_codes_between. The outputs are written only when a row
// is found, so on false the caller's strings and method keep their earlier values.
bool epsg_registry::describe_transformation(epsg_code code, std::string& description, std::string& accuracy,
                                            std::string& area_name, std::string& wkt,
                                            epsg_code substitute_crs, epsg_code& method)
{
    // The table holds positive codes, so the sign is dropped for the query and the description.
    // The signed code still goes to transformation_wkt_by_code below, which needs the direction.
    const epsg_code positive = epsg_detail::code_magnitude(code);
    const std::string sql = "SELECT coord_op_name,coord_tfm_version,area_of_use_code,coord_op_method_code,"
                            "coord_op_accuracy,remarks,deprecated FROM epsg_coordoperation WHERE "
                            "coord_op_type='transformation' AND coord_op_code=" +
                            std::to_string(positive) + ";";
    int result = 0;
    const statement_handle statement = epsg_detail::prepare_on(db_handle_, sql, result);
    sqlite3_stmt* raw = statement.get();
    if (result != SQLITE_OK) {
        report_error(result, nullptr, std::string());
        return false;
    }
    bool found = false;
    while (sqlite3_step(raw) == SQLITE_ROW) {
        found = true;
        description = "EPSG Code " + std::to_string(positive) + " : " + column_text(raw, 0) + " : " +
                      column_text(raw, 1);
        using Hvl::unit::degrees;
        degree_area area(std::string(), degrees(-180.0), degrees(180.0), degrees(-90.0), degrees(90.0));
        // When the area cannot be loaded, area_name keeps what the caller passed in.
        if (load_area(code_column(raw, 2), area))
            area_name = area.name();
        method = code_column(raw, 3);
        // SQLite reads a NULL column as 0.0, so a missing accuracy shows as "0".
        accuracy = format_accuracy(sqlite3_column_double(raw, 4));
        std::string messages;
        wkt = transformation_wkt_by_code(code, 0, &messages, substitute_crs);
    }
    return found;
}

// Goes through the parameters the dataset stores for the method, not through values: a surplus
// entry in values is not reported, and a method without stored parameters gives an empty report.
// Values are compared without unit conversion, so they must be in the dataset's units. An empty
// result means no objection; a failed query returns the error text instead.
std::string epsg_registry::check_parameter_statistics(epsg_code method,
                                                      const std::map<epsg_code, double>& values, int naming)
{
    std::string report;
    const std::string sql =
        "SELECT PARAMETER_CODE, AVG(PARAMETER_VALUE), MIN(PARAMETER_VALUE), "
        "MAX(PARAMETER_VALUE) FROM epsg_coordoperationparamvalue WHERE COORD_OP_METHOD_CODE=" +
        std::to_string(method) + " GROUP BY PARAMETER_CODE;";
    int result = 0;
    const statement_handle statement = epsg_detail::prepare_on(db_handle_, sql, result);
    sqlite3_stmt* raw = statement.get();
    if (result != SQLITE_OK) {
        report_error(result, nullptr, std::string());
        return last_error_;
    }
    while (sqlite3_step(raw) == SQLITE_ROW) {
        const epsg_code code = sqlite3_column_int64(raw, 0);
        double minimum = sqlite3_column_double(raw, 2);
        double maximum = sqlite3_column_double(raw, 3);
        const std::string name =
            select_text("parameter_code", code, "parameter_name", "epsg_coordoperationparam", std::string());
        const std::string label = naming == 1 ? wkt_parameter_name(code) : name;
        // The stored longitudes only show where the method has been used so far. If they ran from
        // 9 to 15, a valid 21 would be refused, so the limits are widened to cover both the -180
        // to 180 and the 0 to 360 conventions. The test uses the dataset's name, as label may hold
        // the WKT one.
        if (name.find("Longitude") != std::string::npos) {
            minimum = -180.0;
            maximum = 360.0;
        }
        const auto value = values.find(code);
        if (value == values.end())
            report += parameter_identifier(code) + " parameter is missing. ";
        else if (value->second < minimum)
            report += label + " is below the minimum normals. ";
        else if (value->second > maximum)
            report += label + " is above the maximum normals. ";
    }
    return report;
}

} // namespace Hvl::geo2
