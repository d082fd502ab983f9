// EPSG transformations as WKT text by operation code: the TRANSFORM/PARAM_MT
// form the library's WKT builder reads (mode 0) and the GEOGTRAN/METHOD form
// (mode 1). Values are brought to metres, arc-seconds and parts per million;
// the reverse direction puts the target CRS first and negates the quantities,
// for the methods the dataset marks reversible.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"
#include "geo2/registry/epsg/epsg_transformation_internal.h"

#include "foundation/dms_angle.h"
#include "geo2/wkt/object_writer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

namespace Hvl::geo2
{

namespace epsg_detail
{

statement_handle prepare_on(sqlite3* connection, const std::string& sql, int& result)
{
    sqlite3_stmt* raw = nullptr;
    result = sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    statement_handle statement(raw);
    if (result != SQLITE_OK)
        statement.reset();
    return statement;
}

bool read_operation(epsg_registry& registry, epsg_code code, operation_row& row)
{
    const std::string sql = "SELECT coord_op_name,source_crs_code,target_crs_code,area_of_use_code,"
                            "coord_op_method_code,coord_op_accuracy FROM epsg_coordoperation WHERE "
                            "coord_op_type='transformation' AND coord_op_code=" +
                            std::to_string(code) + ";";
    int result = 0;
    const statement_handle statement = epsg_detail::prepare_on(registry.connection(), sql, result);
    sqlite3_stmt* raw = statement.get();
    if (result != SQLITE_OK) {
        registry.report_error(result, nullptr, std::string());
        return false;
    }
    if (sqlite3_step(raw) != SQLITE_ROW)
        return false;
    row.name = epsg_registry::identifier_form(std::string(), epsg_registry::column_text(raw, 0),
                                              registry.naming_prefixes().identifier_mode);
    row.source = code_column(raw, 1);
    row.target = code_column(raw, 2);
    row.area = code_column(raw, 3);
    row.method = code_column(raw, 4);
    row.accuracy = sqlite3_column_double(raw, 5);
    return true;
}

namespace
{

// The grids proj-data installs under another name than the dataset's (as
// PROJ's grid_alternatives maps them), and whether the installed file runs
// from the operation's target to its source (ntf_r93.gsb's header reads NTF
// to RGF93, the dataset's RGF93 to NTF (2) the other way).
struct installed_grid_name {
    const char* dataset;
    const char* installed;
    bool backward;
};
constexpr installed_grid_name installed_grid_names[] = {
    {"rgf93_ntf.gsb", "ntf_r93.gsb", true},
};

} // namespace

bool read_parameters(epsg_registry& registry, epsg_code code, std::vector<parameter_row>& rows)
{
    const std::string sql = "SELECT parameter_code,parameter_value,param_value_file_ref,uom_code FROM "
                            "epsg_coordoperationparamvalue WHERE coord_op_code=" +
                            std::to_string(code) + ";";
    int result = 0;
    const statement_handle statement = epsg_detail::prepare_on(registry.connection(), sql, result);
    sqlite3_stmt* raw = statement.get();
    if (result != SQLITE_OK)
        return false;
    while (sqlite3_step(raw) == SQLITE_ROW) {
        parameter_row row;
        row.code = code_column(raw, 0);
        row.value = sqlite3_column_double(raw, 1);
        row.file = trimmed(epsg_registry::column_text(raw, 2));
        for (const installed_grid_name& name : installed_grid_names)
            if (row.file == name.dataset) {
                row.file = name.installed;
                row.backward = name.backward;
            }
        row.unit = code_column(raw, 3);
        rows.push_back(row);
    }
    return true;
}

namespace
{

// factor_b / factor_c of a unit as the dataset stores it; 0 when unknown.
double dataset_unit_factor(const epsg_registry& registry, epsg_code unit)
{
    const std::string sql =
        "SELECT factor_b,factor_c FROM epsg_unitofmeasure WHERE uom_code=" + std::to_string(unit) + ";";
    int result = 0;
    const statement_handle statement = prepare_on(registry.connection(), sql, result);
    sqlite3_stmt* raw = statement.get();
    if (raw == nullptr)
        return 0.0;
    if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_type(raw, 1) == SQLITE_NULL)
        return 0.0;
    const double divisor = sqlite3_column_double(raw, 1);
    return divisor != 0.0 ? sqlite3_column_double(raw, 0) / divisor : 0.0;
}

} // namespace

double to_unit(const epsg_registry& registry, double value, epsg_code from, epsg_code to)
{
    if (to == 0 || from == to)
        return value;
    const auto source = registry.unit_table().find(from);
    const auto target = registry.unit_table().find(to);
    if (source == registry.unit_table().end() || target == registry.unit_table().end())
        return value;
    double source_factor = source->second.factor();
    double target_factor = target->second.factor();
    // The per-second factors of the rate units (arc-seconds per year: about
    // 1.5e-13) are below what a loaded unit keeps, so it holds 1 for them:
    // a factor of 1 is asked of the dataset itself.
    if (source_factor == 1.0 || target_factor == 1.0) {
        const double stored_source = dataset_unit_factor(registry, from);
        const double stored_target = dataset_unit_factor(registry, to);
        if (stored_source != 0.0 && stored_target != 0.0) {
            source_factor = stored_source;
            target_factor = stored_target;
        }
    }
    return value * source_factor / target_factor;
}

bool reverses_with_direction(epsg_code parameter)
{
    switch (parameter) {
    case 1037: // the horizontal CRS's code names a CRS, whichever way the heights go
    case 1047:
    case 1048:
    case 1049:
    case 8617:
    case 8618:
    case 8667:
        return false;
    default:
        return true;
    }
}

std::string accuracy_parameter(const epsg_registry& registry, double accuracy)
{
    return "PARAMETER[" + epsg_registry::quoted("transformation_accuracy") + "," +
           registry.wkt_writer().format_number(accuracy, -1) + "],";
}

std::string transformation_opening(int mode, const std::string& name)
{
    return (mode == 0 ? "TRANSFORM[" : "GEOGTRAN[") + epsg_registry::quoted(name) + ",";
}

std::string method_element(int mode, const std::string& name)
{
    return mode == 1 ? "METHOD[" + epsg_registry::quoted(name) + "],"
                     : "PARAM_MT[" + epsg_registry::quoted(name) + ",";
}

bool read_transformation(epsg_registry& registry, epsg_code code, operation_row& row,
                         std::vector<parameter_row>& parameters)
{
    return read_operation(registry, code, row) && read_parameters(registry, code, parameters) &&
           registry.method_name_table().count(row.method) != 0;
}

std::string transformation_head(epsg_registry& registry, int mode, const std::string& name, epsg_code first,
                                epsg_code second, const std::string& method_name, std::string* err)
{
    return transformation_opening(mode, name) + registry.transformation_end_crs_wkt(first, 0, err) + "," +
           registry.transformation_end_crs_wkt(second, 0, err) + "," + method_element(mode, method_name);
}

std::string parameters_and_method_end(epsg_registry& registry, const parameter_map& table, int mode,
                                      double accuracy, epsg_code method, std::string* err)
{
    std::string text = registry.parameters_wkt(table, err, false);
    if (mode != 0)
        return text;
    // The dataset's rotating Helmerts are defined with the small-angle
    // rotation matrix (EPSG guidance note 7-2), as PROJ applies them; the
    // builder's default, the exact rotation, is millimetres off at
    // arc-seconds (MGI to WGS 84 (3), EPSG:1618: 2 mm).
    static const epsg_code_set small_angle = {9606, 9607, 1032, 1033, 1037, 1038, 9636, 1034, 1039, 1061, 1062, 1063};
    if (small_angle.count(method) != 0)
        text += "PARAMETER[" + epsg_registry::quoted("matrix") + "," + epsg_registry::quoted("helmert_ra") + "],";
    return text + accuracy_parameter(registry, accuracy) + epsg_registry::authority_text(method) + "],";
}

std::string finished_transformation(std::string text, epsg_code code, std::string* err)
{
    if (text.empty()) {
        append_message(err, no_transform_found);
        return text;
    }
    return text + epsg_registry::authority_text(code) + "]";
}

} // namespace epsg_detail

namespace
{

using namespace epsg_detail;

// The unit a parameter of a transformation is written in; 0 keeps its own.
epsg_code transformation_parameter_unit(epsg_code parameter)
{
    switch (parameter) {
    case 8605:
    case 8606:
    case 8607:
    case 8617:
    case 8618:
    case 8667:
        return metre_code;
    case 8608:
    case 8609:
    case 8610:
        return arc_second_code;
    case 8611:
        return ppm_code;
    // The geographic offsets in the degrees a PARAM_MT's angles are read in
    // (the dataset gives them in arc-seconds).
    case 8601:
    case 8602:
        return degree_code;
    default:
        return 0;
    }
}

// ".las", ".los", ".gsb"/".bin": the grid file parameters without a name
// of their own in the dataset.
std::string grid_file_parameter_name(const std::string& file)
{
    const auto ends_with = [&](const char* ending) {
        const std::string e(ending);
        return file.size() >= e.size() && file.compare(file.size() - e.size(), e.size(), e) == 0;
    };
    const std::string difference_file = "difference_file";
    if (ends_with(".las"))
        return std::string("latitude") + "_" + difference_file;
    if (ends_with(".los"))
        return std::string("longitude") + "_" + difference_file;
    if (ends_with(".gsb") || ends_with(".bin"))
        return std::string("latitude") + "_" + "and" + "_" + "longitude" + "_" + difference_file;
    return std::string();
}

// Whether the dataset marks the method reversible (reverse_op); a dataset
// that does not say keeps the reverse the code asks for.
bool method_reversible(const epsg_registry& registry, epsg_code method)
{
    const std::string sql = "SELECT reverse_op FROM epsg_coordoperationmethod WHERE coord_op_method_code=" +
                            std::to_string(method) + ";";
    int result = 0;
    const statement_handle statement = prepare_on(registry.connection(), sql, result);
    sqlite3_stmt* raw = statement.get();
    if (raw == nullptr || sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_type(raw, 0) == SQLITE_NULL)
        return true;
    return sqlite3_column_int(raw, 0) != 0;
}

} // namespace

std::string epsg_registry::transformation_wkt_by_code(epsg_code code, int mode, std::string* err,
                                                      epsg_code substitute_crs)
{
    double sign = code < 0 ? -1.0 : 1.0;
    const epsg_code positive = epsg_detail::code_magnitude(code);
    std::string text;
    operation_row row;
    if (read_operation(*this, positive, row)) {
        const auto substituted = [&](epsg_code crs) {
            if (substitute_crs == 0 || crs != substitute_crs)
                return crs;
            const auto it = rotation_source_table_.find(substitute_crs);
            return it != rotation_source_table_.end() ? it->second : epsg_code(0);
        };
        row.source = substituted(row.source);
        row.target = substituted(row.target);
        if (written_source_ != 0) {
            row.source = written_source_;
            row.target = written_target_;
        }
        if (molodensky_method_codes().count(row.method) != 0)
            return helmert_transformation_wkt(code, mode, err);
        std::vector<parameter_row> parameters;
        if (read_parameters(*this, positive, parameters) && method_name_table_.count(row.method) != 0) {
            // A method the dataset marks irreversible (the Norway offshore
            // interpolation, the polynomials) is written forward.
            if (sign < 0 && !method_reversible(*this, row.method)) {
                append_message(err, "Not Reversible. Original order used. ");
                sign = 1.0;
            }
            // A grid that runs the other way is written in its own direction,
            // so that a reader of the text applies it forward.
            const bool backward = std::any_of(parameters.begin(), parameters.end(),
                                              [](const parameter_row& p) { return p.backward; });
            const bool reverse = (sign < 0) != backward;
            text = transformation_head(*this, mode, row.name, reverse ? row.target : row.source,
                                       reverse ? row.source : row.target,
                                       transformation_method_keyword(row.method), err);
            parameter_map table;
            for (const parameter_row& p : parameters) {
                if (!p.file.empty()) {
                    if (mode == 1) {
                        table[p.file] = 0.0;
                        continue;
                    }
                    const auto identifier = parameter_identifier_table_.find(p.code);
                    const std::string name = identifier != parameter_identifier_table_.end()
                                                 ? identifier_form(std::string(), identifier->second, 2)
                                                 : grid_file_parameter_name(p.file);
                    if (name.empty())
                        append_message(err, "Parameter not found. ");
                    else
                        text += "PARAMETER[" + quoted(name) + "," + quoted(p.file) + "],";
                    continue;
                }
                const auto identifier = parameter_identifier_table_.find(p.code);
                if (identifier == parameter_identifier_table_.end())
                    continue;
                std::string name = identifier->second;
                double value = p.value;
                epsg_code unit = p.unit;
                // The sexagesimal forms decode to degrees; the nudge keeps a
                // stored 1.3 from reading as 1°29'59.99...".
                if (unit == packed_dms_code) {
                    value = Hvl::packed_dms_to_degrees(value + value * 5e-16);
                    unit = degree_code;
                } else if (unit == integer_dms_code) {
                    value = Hvl::integer_dms_to_degrees(value + value * 5e-16);
                    unit = degree_code;
                }
                value = to_unit(*this, value, unit, transformation_parameter_unit(p.code));
                if (mode == 0) {
                    const auto alias = parameter_alias_table_.find(name);
                    if (alias != parameter_alias_table_.end())
                        name = alias->second;
                }
                table[name] = reverses_with_direction(p.code) ? value * sign : value;
            }
            text += parameters_and_method_end(*this, table, mode, row.accuracy, row.method, err);
        }
    }
    return finished_transformation(text, positive, err);
}

} // namespace Hvl::geo2
