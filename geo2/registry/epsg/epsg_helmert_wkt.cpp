// The geocentric Helmert family (translations, Position Vector, Coordinate
// Frame, their Molodensky-Badekas, time-dependent and time-specific forms)
// and Molodensky as WKT text, the zero geocentric translation that links two
// CRS treated as coinciding, and a CRS pair with its transformations.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_transformation_internal.h"

#include "geo2/wkt/object_writer.h"

#include <cstdlib>

namespace Hvl::geo2
{

namespace epsg_detail
{

// Translations, rotations and scale in metres, arc-seconds and parts per
// million, their rates per year, the reference epoch in years.
epsg_code helmert_parameter_unit(epsg_code parameter)
{
    if (parameter >= 1040 && parameter <= 1042)
        return 1042;
    if (parameter >= 1043 && parameter <= 1045)
        return 1043;
    if (parameter == 1046)
        return 1041;
    if (parameter == 1047)
        return 1029;
    if (parameter >= 8605 && parameter <= 8607)
        return 9001;
    if (parameter >= 8608 && parameter <= 8610)
        return 9104;
    if (parameter == 8611)
        return 9202;
    return 0;
}

} // namespace epsg_detail

using namespace epsg_detail;

std::string epsg_registry::helmert_transformation_wkt(epsg_code code, int mode, std::string* err)
{
    // The reverse is the first-order one: the same parameters negated, which
    // is how the dataset's reversible Helmert transformations are reversed.
    const double sign = code < 0 ? -1.0 : 1.0;
    const epsg_code positive = epsg_detail::code_magnitude(code);
    std::string text;
    operation_row row;
    std::vector<parameter_row> parameters;
    if (read_transformation(*this, positive, row, parameters)) {
        if (written_source_ != 0) {
            row.source = written_source_;
            row.target = written_target_;
        }
        text = transformation_head(*this, mode, row.name, sign < 0 ? row.target : row.source,
                                   sign < 0 ? row.source : row.target, transformation_method_keyword(row.method), err);
        parameter_map table;
        for (const parameter_row& p : parameters) {
            std::string name = parameter_identifier(p.code);
            if (mode == 0)
                name = parameter_keyword(name);
            double value = p.value;
            if (unit_table_.count(p.unit) != 0)
                value = to_unit(*this, value, p.unit, helmert_parameter_unit(p.code));
            table[name] = reverses_with_direction(p.code) ? value * sign : value;
        }
        text += parameters_and_method_end(*this, table, mode, row.accuracy, row.method, err);
    }
    return finished_transformation(text, positive, err);
}

std::string epsg_registry::transformation_chain_wkt(int mode, epsg_code source, epsg_code target,
                                                    std::string* err)
{
    if (source == target)
        return std::string();
    const std::string name = identifier_form(std::string(), crs_name(source) + "_TO_" + crs_name(target),
                                             naming_prefixes_.identifier_mode);
    std::string text = transformation_opening(mode, name);
    text += transformation_end_crs_wkt(source, 1, err) + ",";
    text += transformation_end_crs_wkt(target, 1, err) + ",";
    if (mode == 1) {
        text += "METHOD[" + quoted("Geocentric_Translation") + "]";
        for (const char* axis : {"X_Axis_Translation", "Y_Axis_Translation", "Z_Axis_Translation"})
            text += ",PARAMETER[" + quoted(axis) + ",0]";
        return text + "]";
    }
    text += "PARAM_MT[" + quoted("geocentric_translation") + ",";
    text += parameters_wkt(parameter_map{{"dx", 0.0}, {"dy", 0.0}, {"dz", 0.0}}, err, false);
    text += "PARAMETER[" + quoted("transformation_accuracy") + ",0],";
    return text + authority_text(9603) + "]]";
}

std::string epsg_registry::crs_pair_wkt(epsg_code source, epsg_code target,
                                        const std::vector<epsg_code>& transformations,
                                        const std::vector<std::pair<epsg_code, epsg_code>>& crs_pairs,
                                        std::string* err)
{
    std::string text = crs_wkt(source, false, 0, err) + "," + crs_wkt(target, false, 0, err);
    for (const epsg_code code : transformations)
        text.append(",").append(helmert_transformation_wkt(code, 0, err));
    for (const auto& [first, second] : crs_pairs)
        text.append(",").append(transformation_chain_wkt(0, first, second, err));
    return text;
}

} // namespace Hvl::geo2
