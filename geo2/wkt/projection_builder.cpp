// The parts of a projected or local system that are not datums: the map
// projection of a PROJCS, its optional correction grid and the engineering
// grid of a local system.
#include "foundation/string_format.h"
#include "foundation/string_utils.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/shift.h"
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/unit_base.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/projection_factory.h"
#include "geo2/wkt/wkt_object.h"

#include <sstream>

namespace Hvl::geo2::wkt
{

namespace
{

using unit::traits::degrees_per_radian;
constexpr uint16_t topocentric_coordinates = 0x1014;
constexpr uint16_t geographic_degrees = 0x0212;

// PROJ writes the pseudo-Mercator's WKT1 as a Mercator_1SP; what marks it
// is an EXTENSION with the PROJ.4 text of a Mercator on a sphere.
bool is_spherical_mercator_extension(const wkt_object& node)
{
    if (node.keyword() != "EXTENSION" || node.value_count() < 2 || node.value(0) != "PROJ4")
        return false;
    std::istringstream in(node.value(1));
    std::string token, a, b;
    bool mercator = false;
    while (in >> token) {
        if (token == "+proj=merc")
            mercator = true;
        else if (token.rfind("+a=", 0) == 0)
            a = token.substr(3);
        else if (token.rfind("+b=", 0) == 0)
            b = token.substr(3);
    }
    if (!mercator || a.empty() || b.empty())
        return false;
    const double major = Hvl::string_to_double(a, 0.0);
    return major > 0.0 && major == Hvl::string_to_double(b, -1.0);
}

// The PROJCS's name, its PROJ.4 extension or its EPSG code says that its
// plain Mercator method is the pseudo-Mercator (EPSG:3857, 3785).
bool marks_pseudo_mercator(const wkt_object& projcs)
{
    const std::string name = projcs.name();
    if (Hvl::contains(name, "Pseudo-Mercator", true) || Hvl::contains(name, "Popular Visualisation", true))
        return true;
    for (const auto& child : projcs.children()) {
        if (is_spherical_mercator_extension(child))
            return true;
        authority code;
        if (child.keyword() == "AUTHORITY" && parse_authority(child, code) && code.name() == "EPSG" &&
            (code.code() == 3857 || code.code() == 3785))
            return true;
    }
    return false;
}

// The PROJCS's own AUTHORITY is of the ESRI catalogue, or the text is in
// ESRI's dialect (WKT1_ESRI writes no AUTHORITY): its datum is named "D_...",
// as only ESRI names them.
bool is_esri_crs(const wkt_object& projcs)
{
    const wkt_object* own = projcs.find_child("AUTHORITY");
    authority code;
    if (own && parse_authority(*own, code) && Hvl::equals(code.name(), "ESRI", true))
        return true;
    const wkt_object* geogcs = projcs.find_child("GEOGCS");
    const wkt_object* datum = geogcs ? geogcs->find_child("DATUM") : nullptr;
    return datum && !own && datum->name().rfind("D_", 0) == 0;
}

// A named parameter's value text as a double; 0.0 when missing or not a number.
double parameter_number(const wkt_parameter_list& list, const char* name, double missing = 0.0)
{
    const auto it = find_parameter(list, name);
    return it == list.end() ? missing : Hvl::string_to_double(it->value, 0.0);
}

bool starts_with(const std::string& text, const char* word)
{
    return text.rfind(word, 0) == 0;
}

} // namespace

std::unique_ptr<map_projection> object_builder::build_projection(const wkt_object& given,
                                                                 const datum_ellipsoid& ellipsoid,
                                                                 unit_of_measure angular_unit)
{
    const wkt_object& node = unwrap_collection(given);
    const wkt_parameter_list parameters = read_parameters(node.children());
    if (parameters.empty())
        return nullptr;
    const wkt_object* method = node.find_child("PROJECTION");
    if (!method || method->value_count() == 0)
        return nullptr;
    std::string method_name = method->value(0);
    if (is_plain_mercator_name(method_name) && marks_pseudo_mercator(node))
        method_name = pseudo_mercator_method_name;
    datum_ellipsoid surface = ellipsoid;
    if (is_ellipsoidal_equidistant_name(method_name) && is_esri_crs(node)) {
        method_name = spherical_equidistant_method_name;
        surface = datum_ellipsoid(ellipsoid.name(), ellipsoid.semi_major_axis(), 0.0);
    }

    // A written UNIT is read over a nameless unit, as for every CRS unit:
    // read over the metre, a unit it does not know by name would keep the
    // metre's EPSG code under its own name and factor.
    unit_of_measure linear_unit = unit_of_measure::meter();
    if (const wkt_object* unit = node.find_child("UNIT")) {
        unit_of_measure written;
        unit_by_name(*unit, written);
        linear_unit = written;
    }

    auto projection = make_projection(surface, method_name, parameters, angular_unit, linear_unit);
    if (!projection)
        return nullptr;
    for (const auto& child : node.children())
        if (child.is_keyword("PROJECTION_NAME")) {
            projection->set_name(child.name());
            read_authority(child, *projection);
            break;
        }
    return projection;
}

std::unique_ptr<map_projection> object_builder::make_projection(const datum_ellipsoid& ellipsoid,
                                                                const std::string& method_name,
                                                                const wkt_parameter_list& parameters,
                                                                const unit_of_measure& angular_unit,
                                                                const unit_of_measure& linear_unit)
{
    std::string why;
    auto projection = create_projection(ellipsoid, method_name, parameters, angular_unit, linear_unit,
                                        unit_of_measure::unity(), &why);
    if (!projection) {
        add_error(why);
        add_error("Projection could not be created. ");
        return nullptr;
    }
    projection->set_name(method_name);
    projection->set_angular_unit(angular_unit);
    projection->set_linear_unit(linear_unit);
    return projection;
}

bool object_builder::find_correction_grid(const std::vector<wkt_object>& children, shift_grid& grid, bool& present)
{
    present = false;
    for (const auto& child : children) {
        if (child.keyword() != "PARAM_MT" || child.value_count() == 0)
            continue;
        if (is_horizontal_offset_model_name(child.name())) {
            present = true;
            return build_correction_grid(child, grid);
        }
    }
    return false;
}

bool object_builder::build_correction_grid(const wkt_object& node, shift_grid& grid)
{
    if (node.value_count() == 0 || !is_horizontal_offset_model_name(node.name()))
        return false;
    const wkt_parameter_list parameters = read_parameters(node.children());
    if (parameters.empty())
        return false;

    // Kind and components stay as the grid was made unless a parameter
    // says otherwise.
    uint16_t coordinate_kind = grid.coordinate_kind();
    uint16_t components = grid.components();
    std::string x_file, y_file, height_file, format, interpolation_name;
    double factors[3] = {1.0, 1.0, 1.0};
    for (const auto& p : parameters) {
        if (p.value.empty())
            return false;
        const std::string& name = p.name;
        if (starts_with(name, "coordinates")) {
            if (p.value == "topocentric")
                coordinate_kind = topocentric_coordinates;
            else if (p.value == "geographic")
                coordinate_kind = geographic_degrees;
            else
                return false;
        } else if (Hvl::contains(name, "difference_file", true)) {
            components = shift_components::position;
            if (starts_with(name, "easting_northing_difference_file") ||
                starts_with(name, "latitude_longitude_difference_file")) {
                x_file = y_file = p.value;
            } else if (starts_with(name, "easting_difference_file") ||
                       starts_with(name, "longitude_difference_file")) {
                x_file = p.value;
            } else if (starts_with(name, "northing_difference_file") ||
                       starts_with(name, "latitude_difference_file")) {
                y_file = p.value;
            }
        } else if (starts_with(name, "geoid_model_file")) {
            components = shift_components::height;
            height_file = p.value;
        } else if (starts_with(name, "interpolation_method")) {
            interpolation_name = p.value;
        } else if (starts_with(name, "file_format")) {
            format = p.value;
        } else if (starts_with(name, "x_factor") || starts_with(name, "y_factor") || starts_with(name, "z_factor")) {
            factors[name[0] - 'x'] = Hvl::string_to_double(p.value, 0.0);
        }
    }

    grid.set_components(components);
    grid.set_coordinate_kind(coordinate_kind);
    grid.set_interpolation(interpolation_from_name(interpolation_name));
    grid.set_file_format(grid_format_from_name(format));
    grid.set_x_file(x_file);
    grid.set_y_file(y_file);
    grid.set_height_file(height_file);
    grid.set_value_factors(factors[0], factors[1], factors[2]);
    return true;
}

bool object_builder::build_engineering_grid(const wkt_object& given, engineering_grid& grid)
{
    const wkt_object& node = unwrap_collection(given);
    if (node.keyword() != "PARAM_MT" || node.value_count() == 0 || node.name() != "engineering")
        return add_error("Not of type param_mt and name of engineering grid. ");
    const wkt_parameter_list parameters = read_parameters(node.children());
    if (parameters.size() < 2)
        return add_error("Not enough parameters in engineering grid. ");

    // Units written in the parameters are not applied: lengths as they
    // stand, angles in degrees.
    const auto value = [&](const char* name, double missing = 0.0) {
        return parameter_number(parameters, name, missing);
    };
    const auto angle = [&](const char* name) { return value(name) / degrees_per_radian; };
    const vertex3 local_origin(value("x_local"), value("y_local"), value("z_local"));
    const vertex3 global_origin(value("x_global"), value("y_global"), value("z_global"));

    if (find_parameter(parameters, "x_local_to") == parameters.end()) {
        // The height scale is written only when it is not 1.
        const vertex3 factors(value("x_scale"), value("y_scale"), value("z_scale", 1.0));
        const bool rotation = find_parameter(parameters, "local_rotation") != parameters.end();
        const double first = rotation ? 0.0 : angle("azimuth_local");
        const double second = rotation ? angle("local_rotation") : angle("azimuth_global");
        grid.define_by_one_point(local_origin, global_origin, factors, vertex3(1.0, 1.0, 1.0), first, second);
    } else {
        // The second points' heights are written only when either is not 0.
        grid.define_by_two_points(local_origin, vertex3(value("x_local_to"), value("y_local_to"), value("z_local_to")),
                                  global_origin,
                                  vertex3(value("x_global_to"), value("y_global_to"), value("z_global_to")));
    }
    read_authority(node, grid);
    return true;
}

} // namespace Hvl::geo2::wkt
