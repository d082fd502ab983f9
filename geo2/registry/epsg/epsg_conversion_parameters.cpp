// The projection parameters of EPSG conversions as WKT parameter maps, their
// normal form for comparison, and parameter codes by WKT name.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include "foundation/dms_angle.h"
#include "geo2/wkt/wkt_object.h"

#include <sqlite3.h>

#include <algorithm>

namespace Hvl::geo2 {

namespace {

using epsg_detail::code_column;
using epsg_detail::degree_code;
using epsg_detail::integer_dms_code;
using epsg_detail::packed_dms_code;

// Membership test behind the method groups below, which lets each rule list its EPSG method codes
// in place.
bool in(epsg_code code, std::initializer_list<epsg_code> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

// Returns WKT parameter names with their values, angles in angular_unit and lengths in
// linear_unit. A linear_unit of 0 leaves lengths in their stored unit. The entry "UNIT" is no
// parameter: it carries the code of the length unit as a double and is absent when the conversion
// has no length. An angular_unit without a factor falls back to degrees.
parameter_map epsg_registry::conversion_parameters(epsg_code conversion, epsg_code angular_unit,
                                                   epsg_code linear_unit)
{
    parameter_map parameters;
    epsg_code unit = 0;
    static constexpr const char sql[] =
        "SELECT parameter_code,parameter_value,uom_code FROM epsg_coordoperationparamvalue WHERE coord_op_code=?1";
    const statement_lease statement = reused_statement(sql, conversion);
    if (statement.get() == nullptr)
        return parameters;
    const double degree = epsg_detail::unit_factor(*this, degree_code, unit_kind_angle);
    double target = epsg_detail::unit_factor(*this, angular_unit, unit_kind_angle);
    if (target == 0.0)
        target = degree;
    // The lease already stands on the first row when it tests true, so the loop reads before it
    // steps; a step ahead of the first read would lose that row.
    for (bool row = static_cast<bool>(statement); row; row = sqlite3_step(statement.get()) == SQLITE_ROW) {
        const epsg_code parameter = code_column(statement.get(), 0);
        if (parameter == 0)
            continue;
        const std::string name = wkt_parameter_name(parameter);
        double value = sqlite3_column_double(statement.get(), 1);
        const epsg_code uom = code_column(statement.get(), 2);
        // The nudge keeps a stored 52.0930 from decoding as 52.092999...
        double source = 0.0;
        if (uom == packed_dms_code) {
            value = Hvl::packed_dms_to_degrees(value + value * 5e-16);
            source = degree;
        } else if (uom == integer_dms_code) {
            value = Hvl::integer_dms_to_degrees(value + value * 5e-16);
            source = degree;
        } else if ((uom >= 9001 && uom <= 9099) || epsg_detail::unit_factor(*this, uom, unit_kind_length) != 0.0) {
            // Any length unit of the dataset: the Sears chains of the RSO
            // grids are coded above 9099.
            unit = uom;
            const double from = epsg_detail::unit_factor(*this, uom, unit_kind_length);
            const double to = epsg_detail::unit_factor(*this, linear_unit, unit_kind_length);
            // With factors of 1 and 0.3048, a stored 609.6 becomes 2000. When either factor is
            // missing, both the value and the unit code stay as stored, so the two still agree.
            if (linear_unit != 0 && linear_unit != uom && from != 0.0 && to != 0.0) {
                value = value * from / to;
                unit = linear_unit;
            }
        } else if (uom != angular_unit) {
            // A unit without an angle factor, such as that of a scale factor, gives 0 here and its
            // value passes through unchanged. So does an angle already in angular_unit, for which
            // source stays 0.
            source = epsg_detail::unit_factor(*this, uom, unit_kind_angle);
        }
        // Angles come in the caller's unit: a conversion may keep grads on
        // a base in degrees.
        if (source != 0.0 && target != 0.0 && source != target)
            value = value * source / target;
        if (!name.empty())
            parameters[name] = value;
    }
    if (unit != 0)
        parameters["UNIT"] = static_cast<double>(unit);
    return parameters;
}

// Edits the map in place so that two spellings of one projection compare equal. Only the first
// method decides the method rules; with an empty list just the ordering of the parallels and the
// azimuth rule apply.
void epsg_registry::normalise_projection_parameters(const std::vector<epsg_code>& methods,
                                                    parameter_map& parameters)
{
    const auto first = parameters.find("standard_parallel_1");
    const auto second = parameters.find("standard_parallel_2");
    // Two parallels mean the same in either order, so 49 and 44 become 44 and 49.
    if (first != parameters.end() && second != parameters.end() && first->second > second->second)
        std::swap(first->second, second->second);
    if (!methods.empty()) {
        const epsg_code m = methods.front();
        // ESRI writes the one-parallel Lambert as its two-parallel name,
        // the parallel beside the latitude of origin, which decides (PROJ
        // reads it so): a lone parallel goes, the origin where the text
        // states none. Two parallels of other values stay, so that the text
        // differs from every one-parallel CRS.
        if (m == 9801) {
            const auto parallel = parameters.find("standard_parallel_1");
            const auto other = parameters.find("standard_parallel_2");
            if (parallel != parameters.end() && (other == parameters.end() || other->second == parallel->second)) {
                const double value = parallel->second;
                parameters.erase("standard_parallel_1");
                parameters.erase("standard_parallel_2");
                // emplace does not overwrite: a lone parallel of 46 becomes the latitude of origin
                // only when there is no such entry yet. The value was copied first because the
                // erase ends the life of the iterator.
                parameters.emplace("latitude_of_origin", value);
            }
        }
        if (m == 9804)
            parameters.erase("standard_parallel_1");
        // Renames an entry and overwrites one already under the new name; without the old name
        // nothing changes.
        const auto move = [&](const char* from, const char* to) {
            const auto it = parameters.find(from);
            if (it == parameters.end())
                return;
            const double value = it->second;
            parameters.erase(it);
            parameters[to] = value;
        };
        // Both Lambert azimuthal methods, ellipsoidal and spherical, are
        // WKT1's Lambert_Azimuthal_Equal_Area of centre names.
        if (m == 9820 || m == 1027) {
            move("central_meridian", "longitude_of_center");
            move("latitude_of_origin", "latitude_of_center");
        }
        // WKT1 writes variant B's standard parallel as the latitude of
        // origin, with no scale factor or one of 1.
        if (m == 9829 && parameters.count("standard_parallel_1") == 0 &&
            parameters.count("latitude_of_origin") != 0) {
            move("latitude_of_origin", "standard_parallel_1");
            const auto scale = parameters.find("scale_factor");
            // A scale factor other than 1 stays in the map, so such a text keeps differing from a
            // variant B without one.
            if (scale != parameters.end() && scale->second == 1.0)
                parameters.erase(scale);
        }
        if (in(m, {9804, 9805, 1024, 1026})) {
            // For these Mercator methods, a map whose values are all 0, with lengths in unit 9001
            // or no unit at all, is replaced by one fixed set of five entries. Texts that leave
            // out different zero parameters thus end up the same. An empty map counts as neutral
            // too.
            const bool neutral = std::all_of(parameters.begin(), parameters.end(), [](const auto& entry) {
                return entry.first == "UNIT" ? entry.second == 9001.0 : entry.second == 0.0;
            });
            if (neutral)
                parameters = {{"UNIT", 9001.0},
                              {"central_meridian", 0.0},
                              {"false_easting", 0.0},
                              {"false_northing", 0.0},
                              {"latitude_of_origin", 0.0}};
        }
    }
    // A text that states only the azimuth is given a rectified grid angle of the same value, to
    // match one that writes both. A stated grid angle is kept.
    const auto azimuth = parameters.find("azimuth");
    if (azimuth != parameters.end() && parameters.count("rectified_grid_angle") == 0)
        parameters["rectified_grid_angle"] = azimuth->second;
}

// Goes by way of text: the parameters are written as a PROJCS node and parsed into the tree, whose
// former content is lost. Messages of the writer end in scratch and do not reach the caller. False
// is returned only for a null tree.
bool epsg_registry::projection_parameters_tree(const parameter_map& parameters, wkt::wkt_object* tree)
{
    if (tree == nullptr)
        return false;
    std::string scratch;
    const std::string text = "PROJCS[" + parameters_wkt(parameters, &scratch, true) + "]";
    tree->clear();
    tree->parse(text);
    return true;
}

// One WKT name stands for different EPSG parameters depending on the method, so the groups a to h
// select the code: latitude_of_origin is 8821 for 9802 but 8832 for 9829. Methods in no group get
// the last code of each chain. A result of 0 makes projection_parameters_by_code give up.
epsg_code epsg_registry::projection_parameter_code(epsg_code m, const std::string& name) const
{
    const std::string id = identifier_form(std::string(), name, 2);
    const bool a = in(m, {9801, 9807, 9808, 9810, 9824});
    const bool b = in(m, {9804, 9805, 1026});
    const bool c = in(m, {1044, 1051, 9802, 9803, 9816, 9822, 9826});
    const bool d = in(m, {1041, 1042, 1043, 9819});
    const bool e = in(m, {9812, 9813, 9814, 9815});
    const bool f = in(m, {9812, 9813});
    const bool g = in(m, {9829, 9830});
    const bool h = in(m, {9821, 9823});
    if (id == "latitude_of_origin" || id == "latitude_of_center")
        return a || b ? 8801 : e || d ? 8811 : c ? 8821 : g ? 8832 : h ? 8828 : 8801;
    // 1044 also belongs to group c, so its exception has to be tested before c: it takes 8802
    // here, yet 8821 for its latitude.
    if (id == "central_meridian" || id == "longitude_of_center" || id == "longitude_of_origin")
        return a || b || m == 1044 ? 8802 : e ? 8812 : c ? 8822 : g || d ? 8833 : h ? 8829 : 8802;
    if (id == "scale_factor")
        return m == 1051 ? 1038 : a || b ? 8805 : e ? 8815 : d ? 8819 : 8805;
    // f is a part of e and must be tested first: 9812 gives 8806, while 9815 falls through to
    // 8816.
    if (id == "false_easting")
        return a || b || f ? 8806 : e ? 8816 : c || g ? 8826 : 8806;
    if (id == "false_northing")
        return a || b || f ? 8807 : e ? 8817 : c || g ? 8827 : 8807;
    if (id == "azimuth")
        return 8813;
    if (id == "rectified_grid_angle")
        return 8814;
    if (id == "pseudo_standard_parallel_1")
        return 8818;
    if (id == "standard_parallel_1")
        return c || b ? 8823 : d ? 8818 : 8823;
    if (id == "standard_parallel_2")
        return 8824;
    if (id == "initial_longitude")
        return 8830;
    if (id == "zone_width")
        return 8831;
    // The table keeps title-case identifiers: both sides compared in lower case.
    for (const auto& [code, identifier] : parameter_identifier_table_)
        if (identifier_form(std::string(), identifier, 2) == id)
            return code;
    return 0;
}

// Changes just this one alternative spelling, in place; other names stay as they are.
void epsg_registry::rename_xy_plane_rotation(std::string& name)
{
    if (name == "xy_plane_rotation")
        name = "rectified_grid_angle";
}

} // namespace Hvl::geo2
