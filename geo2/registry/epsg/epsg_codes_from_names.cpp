// CRS and unit codes from names and from WKT nodes that carry no EPSG
// authority, and projection method codes from a WKT projection name.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include "geo2/wkt/wkt_object.h"

#include <string>
#include <vector>

namespace Hvl::geo2 {

epsg_code wkt::authority_code(const wkt_object* node)
{
    if (node == nullptr)
        return 0;
    const wkt_object* authority = node->find_child("AUTHORITY", "EPSG");
    return authority != nullptr ? static_cast<epsg_code>(text_to_int32(authority->value(1))) : 0;
}

std::string wkt::axis_direction_of(const wkt_object* node)
{
    const wkt_object* axis = node != nullptr ? node->find("AXIS") : nullptr;
    if (axis == nullptr)
        return std::string();
    std::string direction = axis->value(1);
    for (char& c : direction)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return direction;
}

bool is_non_grid_method(epsg_code method) { return grid_method_codes().count(method) == 0; }

namespace {

using epsg_detail::ascii_lower_case;

// The projected CRS whose identifier name is the geographic CRS's name, then
// each non-empty part after "_", then the unit when it is ft or ftus.
epsg_code projected_code_of_parts(const epsg_registry& registry, epsg_code geographic,
                                  const std::vector<std::string>& parts, const std::string& unit)
{
    const auto it = registry.crs_name_table().find(geographic);
    if (it == registry.crs_name_table().end())
        return 0;
    std::string name = it->second;
    for (const std::string& part : parts)
        if (!part.empty())
            name.append("_").append(ascii_lower_case(part));
    const std::string lower_case_unit = ascii_lower_case(unit);
    if (lower_case_unit == "ftus" || lower_case_unit == "ft")
        name += "_" + lower_case_unit;
    make_identifier_name(std::string(), name, 2);
    const auto found = registry.projected_crs_codes().find(name);
    return found != registry.projected_crs_codes().end() ? found->second : 0;
}

} // namespace

epsg_code epsg_registry::utm_crs_code_by_name(std::string zone, epsg_code geographic, std::string projection,
                                              std::string unit) const
{
    return projected_code_of_parts(*this, geographic, {projection, "zone_" + zone}, unit);
}

epsg_code epsg_registry::projected_crs_code_by_name(std::string projection, epsg_code geographic, std::string extra,
                                                    std::string unit) const
{
    // An empty projection's separator would collapse in the identifier form anyway.
    return projected_code_of_parts(*this, geographic, {projection, extra}, unit);
}

epsg_code epsg_registry::crs_code_by_name(const std::string& name) const
{
    for (const epsg_name_table* table : {&geographic_crs_codes_, &projected_crs_codes_, &compound_crs_codes_,
                                         &vertical_crs_codes_, &geocentric_crs_codes_})
        if (const epsg_code code = code_by_name(*table, name); code != 0)
            return code;
    return 0;
}

epsg_code epsg_registry::unit_code_of_wkt(const wkt::wkt_object* node) const
{
    if (node == nullptr)
        return 0;
    const wkt::wkt_object* unit = node->find("UNIT");
    if (unit == nullptr)
        return 0;
    if (const epsg_code code = wkt::authority_code(unit); code != 0)
        return code;
    const std::string name = ascii_lower_case(unit->name());
    epsg_code code = unit_code_of_common_name(name);
    if (code == 0)
        code = code_by_name(unit_codes_, name);
    if (code == 0)
        code = unit_code_by_factor(unit->value_as_double(1), node);
    return code;
}

std::vector<epsg_code> epsg_registry::method_codes_of_projection_name(const std::string& name) const
{
    const std::string n = identifier_form(std::string(), name, 2);
    const auto has = [&n](const char* part) { return n.find(part) != std::string::npos; };
    // Each list holds only methods that are one projection where their
    // parameters compare equal: a method of the same parameters but other
    // formulas (Laborde beside Hotine, a west orientated Lambert beside the
    // plain one, spherical formulas on the ellipsoid) is no match.
    if (has("laborde"))
        return {9813};
    // ESRI's Hotine names with a rectified grid angle of their own.
    if (has("rectified_skew_orthomorphic"))
        return {has("center") || has("centre") ? epsg_code{9815} : epsg_code{9812}};
    if (has("mercator")) {
        if (has("hotine") || has("oblique")) {
            // Variant B states its false origin at the projection centre.
            if (has("azimuth_center") || has("azimuth_centre") || has("variant_b") || n == "oblique_mercator")
                return {9815};
            return {9812};
        }
        if (has("transverse")) {
            if (has("south") && has("orientated"))
                return {9808};
            return {9807, 9824};
        }
        if (has("pseudo") || has("spherical") || has("auxiliary"))
            return {1024, 1026};
        if (has("variant_c"))
            return {1044};
        if (has("variant_b") || has("2sp"))
            return {9805};
        if (has("1sp") || has("variant"))
            return {9804};
        return {9805, 9804, 1044};
    }
    // 9841 (Mercator (1SP) (Spherical)) is no Lambert method and stays out.
    if (has("lambert")) {
        if (has("azimuthal"))
            return {9820, 1027};
        if (has("near_conformal"))
            return {9817};
        if (has("cylindrical") && has("equal_area"))
            return {has("spherical") ? epsg_code{9834} : epsg_code{9835}};
        if (has("1sp"))
            return {has("west") ? epsg_code{9826} : epsg_code{9801}};
        if (has("2sp"))
            return {has("belgium") ? epsg_code{9803} : epsg_code{9802}};
        // PROJ's and ESRI's Lambert_Conic_Conformal_(West_Orientated).
        if (has("west") && has("orientated"))
            return {9826};
        // Michigan's is ESRI's plain name with a Scale_Factor beside both
        // parallels.
        if (has("conformal"))
            return {9801, 9802, 9803, 1051};
        return {};
    }
    if (has("stereographic")) {
        // WKT1's plain name is variant A at a pole and variant B elsewhere
        // (which of them the latitude of origin tells, see the
        // identification); variant C is only ever named.
        if (has("polar")) {
            if (has("variant_a"))
                return {9810};
            if (has("variant_b"))
                return {9829};
            if (has("variant_c"))
                return {9830};
            return {9810, 9829, 9830};
        }
        // ESRI's Stereographic_North_Pole and _South_Pole state the
        // standard parallel of variant B.
        if (has("north_pole") || has("south_pole"))
            return {9829};
        return {9809};
    }
    // The identifier form of "New Zealand", so that a longer name of the
    // New Zealand Map Grid still finds it.
    if (has("new_zealand"))
        return {9811};
    if (has("cassini"))
        return {9806};
    if (has("polyconic"))
        return {9818};
    if (has("carree"))
        return {9825};
    if (has("tangent"))
        return {9602, 9836, 9621};
    if (has("albers"))
        return {9822};
    // Cylindrical_Equal_Area is no equidistant cylindrical, though of the
    // same parameters; other readers take it for the ellipsoidal method.
    if (has("cylindrical") && has("equal_area"))
        return {has("spherical") ? epsg_code{9834} : epsg_code{9835}};
    // ESRI's name of the equal-area cylinder true at 30 degrees, which it
    // writes with that Standard_Parallel_1.
    if (has("behrmann"))
        return {9835};
    if (has("cylindrical") && has("equidistant")) {
        if (has("spherical"))
            return {1029, 9823};
        return {1028, 9842};
    }
    // ESRI's name of Colombia Urban.
    if (has("igac_plano_cartesiano"))
        return {1052};
    if (has("gauss") && (has("kruger") || has("boaga")))
        return {9807, 9824};
    const auto it = method_codes_.find(n);
    if (it != method_codes_.end())
        return {it->second};
    return {};
}

bool epsg_registry::projection_parameters_by_code(const wkt::wkt_object* tree, epsg_code& method,
                                                  std::map<epsg_code, double>& parameters) const
{
    if (tree == nullptr)
        return false;
    const wkt::wkt_object* projcs = tree->find("PROJCS");
    const wkt::wkt_object* projection = tree->find("PROJECTION");
    if (projcs == nullptr || projection == nullptr)
        return false;
    method = wkt::authority_code(projection);
    if (method == 0) {
        const std::vector<epsg_code> methods = method_codes_of_projection_name(projection->name());
        if (methods.empty())
            return false;
        method = methods.front();
    }
    for (const wkt::wkt_object& child : projcs->children()) {
        if (child.keyword() != "PARAMETER")
            continue;
        const epsg_code code = projection_parameter_code(method, child.name());
        if (code == 0)
            return false;
        parameters[code] = child.value_as_double(1);
    }
    return true;
}

} // namespace Hvl::geo2
