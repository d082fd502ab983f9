// Transformation texts that the dataset does not hold as such: a template
// with every parameter of a method at 0 between two CRS, and a time-dependent
// Helmert transformation evaluated at an epoch as a seven-parameter one.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"
#include "geo2/registry/epsg/epsg_transformation_internal.h"

#include <sqlite3.h>

#include <cstdlib>

namespace Hvl::geo2
{

namespace
{

using namespace epsg_detail;

constexpr epsg_code reference_epoch_parameter = 1047;
// A parameter's rate of change has the parameter's code minus this.
constexpr epsg_code rate_code_offset = 7565;
constexpr double earliest_epoch = 1980.0;

std::string epoch_method_name(epsg_code method)
{
    if (method == 1053)
        return "Position_Vector";
    if (method == 1056)
        return "Coordinate_Frame";
    return std::string();
}

} // namespace

std::string epsg_registry::transformation_template_wkt(const std::string& name, int mode, epsg_code method,
                                                       epsg_code source, epsg_code target, std::string* err)
{
    std::string text;
    const std::string keyword = transformation_method_keyword(method);
    if (!keyword.empty()) {
        const std::string sql =
            "SELECT parameter_code FROM epsg_coordoperationparamusage WHERE coord_op_method_code=" +
            std::to_string(method) + ";";
        int result = 0;
        const statement_handle statement = epsg_detail::prepare_on(db_handle_, sql, result);
        sqlite3_stmt* raw = statement.get();
        if (result == SQLITE_OK) {
            text = transformation_head(*this, mode, name, source, target, keyword, err);
            parameter_map table;
            while (sqlite3_step(raw) == SQLITE_ROW) {
                const auto identifier = parameter_identifier_table_.find(epsg_detail::code_column(raw, 0));
                if (identifier == parameter_identifier_table_.end())
                    continue;
                table[mode == 0 ? parameter_keyword(identifier->second) : identifier->second] = 0.0;
            }
            text += parameters_wkt(table, err, false);
            if (mode == 0)
                text += accuracy_parameter(*this, 0.0) + authority_text(method) + "]";
        }
    }
    if (text.empty()) {
        append_message(err, no_transform_found);
        return text;
    }
    // In mode 1 the bracket takes the place of the last element's comma.
    if (mode == 1 && text.back() == ',')
        text.pop_back();
    return text + "]";
}

std::string epsg_registry::transformation_at_epoch_wkt(epsg_code code, int mode, double epoch,
                                                       std::string* err)
{
    if (epoch < earliest_epoch)
        return std::string();
    const epsg_code positive = epsg_detail::code_magnitude(code);
    std::string text;
    operation_row row;
    std::vector<parameter_row> parameters;
    if (read_transformation(*this, positive, row, parameters)) {
        text = transformation_head(*this, mode, row.name, row.source, row.target,
                                   epoch_method_name(row.method), err);
        // Every row is read before any is evaluated, so that the rates and
        // the reference epoch count whatever order the rows come in.
        std::map<epsg_code, double> values;
        double dt = 0.0;
        for (const parameter_row& p : parameters) {
            values[p.code] = unit_table_.count(p.unit) != 0
                                 ? to_unit(*this, p.value, p.unit, helmert_parameter_unit(p.code))
                                 : p.value;
            if (p.code == reference_epoch_parameter)
                dt = epoch - p.value;
        }
        const auto value_of = [&](epsg_code parameter) {
            const auto it = values.find(parameter);
            return it != values.end() ? it->second : 0.0;
        };
        parameter_map table;
        for (const parameter_row& p : parameters) {
            if (p.code <= reference_epoch_parameter)
                continue;
            std::string name = parameter_identifier(p.code);
            if (mode == 0) {
                const auto alias = parameter_alias_table_.find(name);
                if (alias != parameter_alias_table_.end())
                    name = alias->second;
            }
            table[name] = value_of(p.code - rate_code_offset) * dt + value_of(p.code);
        }
        text += parameters_and_method_end(*this, table, mode, row.accuracy, row.method, err);
    }
    return finished_transformation(text, positive, err);
}

} // namespace Hvl::geo2
