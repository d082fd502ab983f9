// Identification, reading the text: the CRS node and whether it is one
// identification reads, what it says of an ellipsoidal height and of its
// axes, the datum and ellipsoid of its GEOGCS or GEOCCS, and a PROJCS's
// method and parameters in the form every candidate is compared in.
#include "geo2/registry/epsg/epsg_identification.h"

#include "geo2/wkt/object_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace Hvl::geo2 {

namespace epsg_detail {

double unit_node_factor(const wkt::wkt_object* unit)
{
    if (unit == nullptr || unit->value_count() < 2)
        return 0.0;
    const double factor = unit->value_as_double(1);
    return std::isfinite(factor) && factor > 0.0 ? factor : 0.0;
}

void note(std::string* messages, const std::string& reason)
{
    if (messages == nullptr || reason.empty())
        return;
    if (!messages->empty())
        messages->append("; ");
    messages->append(reason);
}

definition_meridian::definition_meridian(const wkt::wkt_object* geogcs)
{
    const wkt::wkt_object* primem = geogcs != nullptr ? geogcs->find_child("PRIMEM") : nullptr;
    if (primem == nullptr || primem->value_count() < 2)
        return;
    const double value = primem->value_as_double(1);
    const wkt::wkt_object* unit = geogcs->keyword() == "GEOGCS" ? geogcs->find_child("UNIT") : nullptr;
    const double factor =
        unit != nullptr && unit->value_as_double(1) > 0.0 ? unit->value_as_double(1) : 0.017453292519943295;
    given = std::isfinite(value);
    in_unit = value * factor;
    in_degrees = value * 0.017453292519943295;
}

bool definition_meridian::matches(double longitude) const
{
    constexpr double tolerance = 5e-9;
    return !given || std::fabs(in_unit - longitude) < tolerance || std::fabs(in_degrees - longitude) < tolerance;
}

} // namespace epsg_detail

namespace {

using epsg_detail::crs_code_column;
using epsg_detail::crs_table;
using epsg_detail::source_column;

// A node as a message names it: its keyword and name.
std::string node_label(const wkt::wkt_object& node)
{
    return node.keyword() + "[\"" + node.name() + "\"]";
}

// Why a parsed text's first node gives no code whatever it holds: a
// keyword of WKT2, which states its CRS otherwise, or of no CRS at all
// ("PRJCS"). Empty for a CRS of WKT1.
std::string unread_keyword(const wkt::wkt_object& crs)
{
    static const char* const wkt1[] = {"COMPD_CS", "FITTED_CS", "GEOCCS", "GEOGCS", "PROJCS", "VERT_CS", "LOCAL_CS"};
    static const char* const wkt2[] = {"GEODCRS",      "GEODETICCRS",    "GEOGCRS",       "GEOGRAPHICCRS",
                                       "PROJCRS",      "PROJECTEDCRS",   "VERTCRS",       "VERTICALCRS",
                                       "COMPOUNDCRS",  "BOUNDCRS",       "ENGCRS",        "ENGINEERINGCRS",
                                       "PARAMETRICCRS", "TIMECRS",       "DERIVEDPROJCRS"};
    const std::string& keyword = crs.keyword();
    if (std::find(std::begin(wkt1), std::end(wkt1), keyword) != std::end(wkt1))
        return std::string();
    if (std::find(std::begin(wkt2), std::end(wkt2), keyword) != std::end(wkt2))
        return keyword + " is WKT2: identification reads WKT1 texts (GEOGCS, PROJCS, GEOCCS, COMPD_CS)";
    return keyword + " is no WKT1 coordinate reference system";
}

// The first UNIT or LINUNIT at or below the node whose factor is no
// positive number, which turns or collapses every coordinate (cs2cs puts
// the northing of UNIT["metre",-1] at -5,538,630.703 for +5,538,630.703):
// why the text gives no code. Empty when every stated factor is positive.
std::string non_positive_unit_factor(const wkt::wkt_object& node)
{
    if ((node.keyword() == "UNIT" || node.keyword() == "LINUNIT") && node.value_count() >= 2) {
        const double factor = node.value_as_double(1);
        if (!(std::isfinite(factor) && factor > 0.0))
            return "the factor " + node.value(1) + " of " + node_label(node) + " is no positive number";
    }
    for (const wkt::wkt_object& child : node.children())
        if (std::string reason = non_positive_unit_factor(child); !reason.empty())
            return reason;
    return std::string();
}

// What a node leaves unsaid of the values that decide its code by anything
// but its own AUTHORITY: a GEOGCS or GEOCCS its DATUM, a DATUM without code
// its SPHEROID (the semi-major axis and inverse flattening), a PROJCS its
// GEOGCS (whose own values are its own question) and PROJECTION. A name alone
// is no definition: PROJ refuses such texts. Empty when the node states them.
std::string unstated_values(const wkt::wkt_object* node)
{
    if (node == nullptr)
        return std::string();
    if (node->keyword() == "PROJCS") {
        const wkt::wkt_object* geogcs = node->find_child("GEOGCS");
        if (geogcs == nullptr)
            return node_label(*node) + " states no GEOGCS";
        return node->find_child("PROJECTION") == nullptr ? node_label(*node) + " states no PROJECTION"
                                                         : std::string();
    }
    const wkt::wkt_object* datum = node->find_child("DATUM");
    if (datum == nullptr)
        return node_label(*node) + " states no DATUM";
    const wkt::wkt_object* spheroid = datum->find_child("SPHEROID");
    if (wkt::authority_code(datum) == 0 && (spheroid == nullptr || spheroid->value_count() < 3))
        return node_label(*datum) + " states no SPHEROID with its axis and flattening";
    return std::string();
}

std::vector<const wkt::wkt_object*> axes_of(const wkt::wkt_object& node)
{
    std::vector<const wkt::wkt_object*> axes;
    for (const wkt::wkt_object& child : node.children())
        if (child.keyword() == "AXIS")
            axes.push_back(&child);
    return axes;
}

// The definition's PARAMETER and UNIT children as the comparison map; the
// code of its UNIT goes to unit.
parameter_map definition_parameters(const epsg_registry& registry, const wkt::wkt_object& projcs,
                                    const std::map<std::string, std::string>& epsg_name_keys, epsg_code& unit)
{
    parameter_map parameters;
    for (const wkt::wkt_object& child : projcs.children()) {
        if (child.keyword() == "PARAMETER") {
            std::string key = child.value(0);
            make_identifier_name(std::string(), key, 2);
            epsg_registry::rename_xy_plane_rotation(key);
            // PROJ writes a parameter WKT1 has no name for by its EPSG name
            // ("Latitude of natural origin"): compared under its WKT1 key.
            if (const auto wkt_key = epsg_name_keys.find(key); wkt_key != epsg_name_keys.end())
                key = wkt_key->second;
            parameters[key] = child.value_as_double(1);
        } else if (child.keyword() == "UNIT") {
            unit = registry.unit_code_of_wkt(&child);
            parameters["UNIT"] = unit != 0 ? static_cast<double>(unit) : 9001.0;
        }
    }
    return parameters;
}

bool is_angular_unit_code(epsg_code code) { return code > 9100 && code < 9200; }

// The angular unit the definition writes its angles in: that of its GEOGCS.
epsg_code definition_angular_unit(const epsg_registry& registry, const wkt::wkt_object* geogcs)
{
    const wkt::wkt_object* unit = geogcs != nullptr ? geogcs->find_child("UNIT") : nullptr;
    if (unit == nullptr)
        return 9102;
    epsg_code code = registry.unit_code_of_wkt(unit);
    if (!is_angular_unit_code(code))
        code = registry.unit_code_by_factor(unit->value_as_double(1), geogcs);
    return code != 0 ? code : 9102;
}

// The methods a plain WKT1 "Polar_Stereographic" stands for, told by its
// parameters as other readers tell them: a latitude of origin at a pole is
// variant A, elsewhere it is variant B's standard parallel; only the
// registry's variant C states a standard parallel.
std::vector<epsg_code> polar_stereographic_methods(std::vector<epsg_code> methods, const parameter_map& parameters)
{
    if (methods.size() < 2 || methods.front() != 9810)
        return methods;
    const auto origin = parameters.find("latitude_of_origin");
    if (origin != parameters.end())
        return {std::fabs(std::fabs(origin->second) - 90.0) < 1e-9 ? epsg_code{9810} : epsg_code{9829}};
    if (parameters.count("standard_parallel_1") != 0)
        return {9830};
    return methods;
}

// The methods with the spherical methods of the same projection after
// them (Lambert Cylindrical Equal Area 9834 beside 9835, Equidistant
// Cylindrical 1029 and its older code 9823 beside 1028 and 9842).
std::vector<epsg_code> with_spherical_twins(std::vector<epsg_code> methods)
{
    static const std::pair<epsg_code, std::vector<epsg_code>> twins[] = {{9835, {9834}}, {1028, {1029, 9823}}};
    const std::vector<epsg_code> named = methods;
    for (const auto& [ellipsoidal, spherical] : twins)
        if (std::find(named.begin(), named.end(), ellipsoidal) != named.end())
            for (const epsg_code twin : spherical)
                if (std::find(methods.begin(), methods.end(), twin) == methods.end())
                    methods.push_back(twin);
    return methods;
}

} // namespace

std::string epsg_detail::unread_reason(const wkt::wkt_object& tree, const wkt::wkt_object& crs)
{
    // A parsed text's first node must be a CRS of WKT1.
    std::string unread = tree.keyword().empty() ? unread_keyword(crs) : std::string();
    if (unread.empty())
        unread = non_positive_unit_factor(crs);
    return unread;
}

epsg_detail::proj_string_definition epsg_detail::read_proj_string(const std::string& text)
{
    std::map<std::string, std::string> values;
    size_t at = 0;
    while ((at = text.find('+', at)) != std::string::npos) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string token = text.substr(at + 1, end - at - 1);
        const size_t equals = token.find('=');
        values[token.substr(0, equals)] = equals != std::string::npos ? token.substr(equals + 1) : std::string();
        at = end;
    }
    const auto number = [&](const char* key, double& value) {
        const auto it = values.find(key);
        if (it == values.end())
            return false;
        char* end = nullptr;
        value = std::strtod(it->second.c_str(), &end);
        return end != it->second.c_str() && *end == '\0' && std::isfinite(value);
    };
    proj_string_definition definition;
    const auto proj = values.find("proj");
    if (proj == values.end())
        return definition;
    double a = 0.0, b = 0.0, value = 0.0;
    const bool sphere = values.count("R") != 0 || (number("a", a) && number("b", b) && a == b);
    static const std::map<std::string, std::vector<epsg_code>> methods = {
        {"tmerc", {9807}}, {"etmerc", {9807}}, {"utm", {9807}}, {"lcc", {9801, 9802, 9817}},
        {"sterea", {9809}}, {"stere", {9810, 9829, 9830}}, {"laea", {9820, 1027}}, {"aea", {9822}},
        {"cass", {9806}}, {"omerc", {9812, 9815}}, {"somerc", {9815}}, {"poly", {9818}},
        {"krovak", {9819, 1041}}, {"cea", {9835, 9834}}, {"eqc", {1028, 1029}}, {"nzmg", {9811}},
        {"ortho", {9840}}};
    if (proj->second == "merc") {
        definition.methods = sphere ? std::vector<epsg_code>{1024, 1026} : std::vector<epsg_code>{9804, 9805};
    } else if (const auto known = methods.find(proj->second); known != methods.end()) {
        definition.methods = known->second;
    }
    static const std::pair<const char*, const char*> keys[] = {
        {"lon_0", "central_meridian"},     {"lat_0", "latitude_of_origin"},     {"lat_1", "standard_parallel_1"},
        {"lat_2", "standard_parallel_2"},  {"k", "scale_factor"},               {"k_0", "scale_factor"},
        {"x_0", "false_easting"},          {"y_0", "false_northing"},           {"alpha", "azimuth"},
        {"gamma", "rectified_grid_angle"}, {"lonc", "longitude_of_center"}};
    for (const auto& [key, wkt_key] : keys)
        if (number(key, value))
            definition.parameters[wkt_key] = value;
    if (proj->second == "utm") {
        double zone = 0.0;
        if (!number("zone", zone))
            definition.methods.clear();
        definition.parameters["central_meridian"] = -183.0 + 6.0 * zone;
        definition.parameters["scale_factor"] = 0.9996;
        definition.parameters["false_easting"] = 500000.0;
        definition.parameters["false_northing"] = values.count("south") != 0 ? 10000000.0 : 0.0;
    }
    return definition;
}

epsg_registry::crs_identification::crs_identification(epsg_registry& registry, const wkt::wkt_object& crs,
                                                      epsg_crs_codes& codes, std::string* messages)
    : registry_(registry), codes_(codes), messages_(messages), crs_(&crs)
{
    codes_ = epsg_crs_codes();
    // A GEOGCS beside an ellipsoidal VERT_CS is the geographic 3D CRS. The
    // text says an ellipsoidal height by that VERT_CS, by ESRI's LINUNIT in
    // a GEOGCS or by a third AXIS of a GEOGCS (heights in metres, as the
    // WKT builder reads it).
    if (const wkt::wkt_object* height = wkt::object_builder::ellipsoidal_height_of(*crs_);
        height != nullptr && wkt::object_builder::geographic_3d_of_compound(*crs_, geographic_3d_)) {
        height_unit_ = epsg_detail::unit_node_factor(height->find_child("UNIT"));
        height_axis_ = height->find_child("AXIS");
        compound_geogcs_ = crs_->find_child("GEOGCS");
        crs_ = &geographic_3d_;
        geographic_axes_ = axes_of(*crs_);
    } else if (crs_->keyword() == "GEOGCS") {
        geographic_axes_ = axes_of(*crs_);
        if (const wkt::wkt_object* linear = crs_->find_child("LINUNIT"); linear != nullptr)
            height_unit_ = epsg_detail::unit_node_factor(linear);
        else if (geographic_axes_.size() == 3)
            height_unit_ = 1.0;
        if (geographic_axes_.size() == 3)
            height_axis_ = geographic_axes_.back();
    }
    if (geographic_axes_.size() > 2)
        geographic_axes_.resize(2);
    geogcs_ = crs_->find("GEOGCS");
    geoccs_ = crs_->find("GEOCCS");
    projcs_ = crs_->find("PROJCS");
    compound_ = crs_->find("COMPD_CS");
    vertical_ = crs_->find("VERT_CS");
    geographic_part_ = part_of(geogcs_);
    geocentric_part_ = part_of(geoccs_);
}

epsg_registry::crs_identification::geodetic_part
epsg_registry::crs_identification::part_of(const wkt::wkt_object* node)
{
    geodetic_part part;
    if (node == nullptr)
        return part;
    part.node = node;
    part.meridian = epsg_detail::definition_meridian(node);
    part.spheroid = node->find("SPHEROID");
    part.towgs84 = node->find("TOWGS84");
    if (const wkt::wkt_object* datum = node->find("DATUM"); datum != nullptr) {
        part.datum = datum_code_of(*datum);
        part.named_datum = !datum->name().empty();
    }
    return part;
}

epsg_code epsg_registry::crs_identification::datum_code_of(const wkt::wkt_object& datum)
{
    epsg_code code = wkt::authority_code(&datum);
    if (code != 0 &&
        registry_.select_code("datum_code", code, "datum_code", "epsg_datum", "datum_type='geodetic'") != code)
        code = 0;
    if (code != 0)
        return code;
    code = registry_.code_by_name(registry_.geodetic_datum_codes_, datum.name());
    if (code == 0) {
        std::string name = datum.name();
        registry_.normalise_datum_name(name);
        code = registry_.code_by_name(registry_.geodetic_datum_codes_, name);
    }
    if (code == 0)
        return epsg_detail::esri_datum_code(datum.name());
    // Datums that share the name (RRAF 1991 on GRS 1980 and on WGS 84,
    // Garoua on two Clarke 1880s): the one on the text's ellipsoid, else
    // the current one the name table holds.
    const wkt::wkt_object* spheroid = datum.find_child("SPHEROID");
    if (spheroid == nullptr || same_ellipsoid(spheroid, code, false))
        return code;
    for (const epsg_code namesake : registry_.select_codes(
             "D.datum_code", code, "E.datum_code",
             "epsg_datum D JOIN epsg_datum E ON E.datum_name=D.datum_name AND E.datum_type='geodetic'", ""))
        if (same_ellipsoid(spheroid, namesake, false))
            return namesake;
    return code;
}

bool epsg_registry::crs_identification::stated(const wkt::wkt_object* node)
{
    const std::string unstated = unstated_values(node);
    epsg_detail::note(messages_, unstated);
    return unstated.empty();
}

void epsg_registry::crs_identification::read_projection()
{
    projection_ = projcs_->find("PROJECTION");
    // PROJ's EXTENSION states the definition its WKT1 method cannot
    // (Pseudo-Mercator), and what PROJ reads: its projection's methods
    // stand for the WKT1 method's, and its values must be the CRS's too.
    extension_ = projcs_->find_child("EXTENSION");
    proj_extension_ = extension_ != nullptr && extension_->value(0) == "PROJ4";
    if (proj_extension_)
        extended_ = epsg_detail::read_proj_string(extension_->value(1));
    definition_unit_ = codes_.horizontal_unit;
    if (projection_ != nullptr) {
        parameters_ =
            definition_parameters(registry_, *projcs_, registry_.epsg_parameter_name_keys(), definition_unit_);
        methods_ = !extended_.methods.empty()
                       ? extended_.methods
                       : polar_stereographic_methods(registry_.method_codes_of_projection_name(projection_->name()),
                                                     parameters_);
        // The pseudo-Mercator has no scale factor: PROJ's WKT1 Mercator
        // of it states one of 1.
        constexpr epsg_code pseudo_mercator = 1024;
        if (!methods_.empty() && methods_.front() == pseudo_mercator && parameters_.count("scale_factor") != 0 &&
            parameters_.at("scale_factor") == 1.0)
            parameters_.erase("scale_factor");
        // ESRI's Height of Colombia Urban is its projection plane
        // origin height.
        constexpr epsg_code colombia_urban = 1052;
        if (methods_ == std::vector<epsg_code>{colombia_urban})
            if (const auto height = parameters_.extract("height"); !height.empty())
                parameters_["projection_plane_origin_height"] = height.mapped();
        // ESRI writes Krovak (North Orientated) as its Krovak with the
        // axes turned: X_Scale -1, Y_Scale 1, XY_Plane_Rotation 90
        // (easting = -Y, northing = -X of the south-west grid).
        constexpr epsg_code krovak = 9819;
        constexpr epsg_code krovak_north_orientated = 1041;
        const auto stated_as = [&](const char* key, double value) {
            const auto it = parameters_.find(key);
            return it != parameters_.end() && it->second == value;
        };
        if (!methods_.empty() && methods_.front() == krovak && stated_as("x_scale", -1.0) &&
            stated_as("y_scale", 1.0) && stated_as("rectified_grid_angle", 90.0)) {
            for (const char* key : {"x_scale", "y_scale", "rectified_grid_angle"})
                parameters_.erase(key);
            methods_ = {krovak_north_orientated};
        }
        // On a sphere a method's spherical formulas are its ellipsoidal
        // ones: ESRI names 3410's and 4088's methods without "Spherical".
        if (geographic_part_.spheroid != nullptr && geographic_part_.spheroid->value_count() >= 3 &&
            geographic_part_.spheroid->value_as_double(2) == 0.0)
            methods_ = with_spherical_twins(std::move(methods_));
    }
    angular_unit_ = definition_angular_unit(registry_, projcs_->find("GEOGCS"));
    full_turn_ = epsg_detail::full_turn_of(registry_, angular_unit_);
    // PROJ reads a south-orientated Transverse Mercator as westing and
    // southing whatever its AXIS nodes say.
    const bool south_orientated = !methods_.empty() && methods_.front() == 9808;
    if (!south_orientated)
        projected_axes_ = axes_of(*projcs_);
    trees_ = &registry_.candidate_trees(angular_unit_, methods_);
}

// A method name may stand for several methods (ESRI's
// Lambert_Conformal_Conic for one or two parallels): the text is compared
// with a CRS in that CRS's method's reading, both sides normalised alike,
// so no parameter the text states is dropped by another method's rules.
parameter_map epsg_registry::crs_identification::read_as(epsg_code method) const
{
    parameter_map read = parameters_;
    registry_.normalise_projection_parameters(method != 0 ? std::vector<epsg_code>{method} : methods_, read);
    return read;
}

const parameter_map& epsg_registry::crs_identification::stated_of(epsg_code method)
{
    auto it = stated_maps_.find(method);
    if (it == stated_maps_.end()) {
        parameter_map read =
            method != 0 ? epsg_detail::keyed_by_method(registry_, method, read_as(method)) : read_as(method);
        epsg_detail::drop_default_values(read, full_turn_);
        it = stated_maps_.emplace(method, std::move(read)).first;
    }
    return it->second;
}

const wkt::wkt_object& epsg_registry::crs_identification::definition_tree_of(epsg_code method)
{
    auto it = definition_trees_.find(method);
    if (it == definition_trees_.end())
        it = definition_trees_
                 .emplace(method, projection_ != nullptr ? registry_.definition_tree(stated_of(method))
                                                         : std::make_shared<const wkt::wkt_object>())
                 .first;
    return *it->second;
}

} // namespace Hvl::geo2
