// Identification of a WKT CRS: the EPSG codes of the CRS and its parts from
// its AUTHORITY elements, its names, its datum and, for a projected CRS
// without code or known name, its projection parameters. Every query is a
// single-answer one, so an ambiguous case gives 0 rather than a guess.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Hvl::geo2 {

namespace {

using epsg_detail::code_column;

constexpr const char crs_table[] = "epsg_coordinatereferencesystem";
constexpr const char crs_code_column[] = "coord_ref_sys_code";
constexpr const char source_column[] = "source_geogcrs_code";

bool is_angular_unit_code(epsg_code code) { return code > 9100 && code < 9200; }

// Both sides of a comparison in one form. A parameter at its default value
// says what its absence says (WKT1 leaves out a latitude of origin of 0,
// PROJ a Mercator's): it goes. An azimuth is one direction in any turn
// (ESRI's -22.74444 is the dataset's 337.25556 of 3591): taken within half
// a turn (the full turn in the angles' unit; 0 leaves them).
void drop_default_values(parameter_map& parameters, double full_turn)
{
    for (const char* key : {"azimuth", "rectified_grid_angle"})
        if (const auto it = parameters.find(key); it != parameters.end() && full_turn > 0.0)
            it->second = std::remainder(it->second, full_turn);
    for (auto it = parameters.begin(); it != parameters.end();) {
        const bool zero_default = it->first == "latitude_of_origin" || it->first == "latitude_of_center" ||
                                  it->first == "central_meridian" || it->first == "longitude_of_center" ||
                                  it->first == "false_easting" || it->first == "false_northing";
        if ((zero_default && it->second == 0.0) || (it->first == "scale_factor" && it->second == 1.0))
            it = parameters.erase(it);
        else
            ++it;
    }
}

// A full turn in the angular unit; 0 for a unit the registry lacks.
double full_turn_of(epsg_registry& registry, epsg_code angular_unit)
{
    const double factor = epsg_detail::unit_factor(registry, angular_unit, unit_kind_angle);
    return factor > 0.0 ? 2.0 * M_PI / factor : 0.0;
}

// A map under the keys the method's own parameters have in WKT1: PROJ's
// latitude_of_center of an Albers CRS is its latitude of false origin,
// Krovak's longitude_of_center its longitude of origin.
parameter_map keyed_by_method(const epsg_registry& registry, epsg_code method, const parameter_map& parameters)
{
    parameter_map keyed;
    for (const auto& [key, value] : parameters) {
        const std::string name =
            key == "UNIT" ? std::string()
                          : epsg_registry::wkt_parameter_name(registry.projection_parameter_code(method, key));
        keyed[name.empty() ? key : name] = value;
    }
    return keyed;
}

} // namespace

epsg_code epsg_registry::geographic_3d_crs_of(epsg_code code, const std::string& kind, crs_chain_list& chain)
{
    if (kind == "geocentric")
        return select_code(source_column, code, crs_code_column, crs_table,
                           "COORD_REF_SYS_KIND='geographic 3D' AND COORD_REF_SYS_CODE<32767");
    if (kind == "geographic 3D")
        return code;
    if (kind == "geographic 2D") {
        const epsg_code source = select_code(crs_code_column, code, source_column, crs_table, "");
        if (source != 0)
            chain.emplace_back(code, source);
        return source;
    }
    return 0;
}

epsg_code epsg_registry::geocentric_crs_of(epsg_code code, const std::string& kind, crs_chain_list& chain)
{
    const auto source_of = [this](epsg_code crs) {
        return select_code(crs_code_column, crs, source_column, crs_table, "");
    };
    if (kind == "geocentric")
        return code;
    epsg_code start = code;
    if (kind == "projected" || kind == "compound") {
        const epsg_code horizontal =
            kind == "compound" ? select_code(crs_code_column, code, "cmpd_horizcrs_code", crs_table, "") : code;
        // A compound's heights are gravity-related: only one on a projected
        // CRS goes on toward a geocentric CRS, through its projection's base.
        if (kind == "compound" && crs_kind(horizontal) != "projected")
            return 0;
        start = source_of(horizontal);
    } else if (kind != "geographic 2D" && kind != "geographic 3D") {
        return 0;
    }
    // The sources lead down to the geocentric CRS, but not always in two
    // steps: a longitude-first geographic CRS stands on its latitude-first
    // twin, which stands on the 3D CRS (RGM04 7039 -> 4470 -> 4469 -> 4468).
    epsg_code crs = start;
    for (int step = 0; step < 4 && crs != 0; ++step) {
        crs = source_of(crs);
        if (crs != 0 && crs_kind(crs) == "geocentric") {
            if (kind != "geographic 3D")
                chain.emplace_back(start, crs);
            return crs;
        }
    }
    return 0;
}

// Each step names the kind it goes to: other CRS (projected, topocentric)
// name the same source and would make the answer ambiguous.
epsg_code epsg_registry::base_geographic_crs(epsg_code code, const std::string& kind)
{
    if (kind == "geocentric") {
        const epsg_code geographic_3d =
            select_code(source_column, code, crs_code_column, crs_table, "COORD_REF_SYS_KIND='geographic 3D'");
        if (geographic_3d == 0)
            return 0;
        return select_code(source_column, geographic_3d, crs_code_column, crs_table,
                           "COORD_REF_SYS_KIND='geographic 2D'");
    }
    if (kind == "geographic 2D")
        return code;
    if (kind == "geographic 3D")
        return select_code(source_column, code, crs_code_column, crs_table, "COORD_REF_SYS_KIND='geographic 2D'");
    return 0;
}

epsg_code epsg_registry::datum_code_of_crs(epsg_code code)
{
    const epsg_code datum = select_code(crs_code_column, code, "datum_code", crs_table, "");
    if (datum != 0)
        return datum;
    const epsg_code base = select_code(crs_code_column, code, source_column, crs_table, "");
    if (base != 0)
        return select_code(crs_code_column, base, "datum_code", crs_table, "");
    const epsg_code horizontal = select_code(crs_code_column, code, "cmpd_horizcrs_code", crs_table, "");
    const epsg_code horizontal_base = select_code(crs_code_column, horizontal, source_column, crs_table, "");
    return select_code(crs_code_column, horizontal_base, "datum_code", crs_table, "");
}

epsg_code epsg_registry::projection_conversion_of_crs(epsg_code code)
{
    const statement_handle statement(prepare(
        "SELECT B.coord_op_code,B.coord_op_name FROM epsg_coordinatereferencesystem A JOIN epsg_coordoperation B ON "
        "A.projection_conv_code = B.coord_op_code WHERE A.coord_ref_sys_code=" +
        std::to_string(code) + ";"));
    epsg_code conversion = 0;
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
        conversion = code_column(statement.get(), 0);
    return conversion;
}

epsg_code epsg_registry::geographic_crs_of_datum(epsg_code datum)
{
    return select_code("datum_code", datum, crs_code_column, crs_table, "COORD_REF_SYS_KIND='geographic 2D'");
}

bool epsg_registry::crs_meridian_longitude(epsg_code crs, double& longitude)
{
    const epsg_code datum = datum_code_of_crs(crs);
    const epsg_code meridian = select_code("datum_code", datum, "prime_meridian_code", "epsg_datum", "");
    datum_meridian found;
    if (meridian == 0 || !prime_meridian_by_code(meridian, std::string(), found))
        return false;
    longitude = found.longitude();
    return true;
}

epsg_code epsg_registry::prime_meridian_code_by_name(const std::string& name) const
{
    const auto it = prime_meridian_codes_.find(identifier_form(std::string(), name, 2));
    return it != prime_meridian_codes_.end() ? it->second : 0;
}

epsg_code epsg_registry::ellipsoid_code_by_name(const std::string& name) const
{
    const auto it = ellipsoid_codes_.find(identifier_form(std::string(), name, 2));
    return it != ellipsoid_codes_.end() ? it->second : 0;
}

void epsg_registry::geocentric_transformation_path(std::vector<epsg_code>& path, epsg_code source, epsg_code target,
                                                   epsg_code area, crs_chain_list& chain)
{
    chain.clear();
    path.clear();
    const std::string source_kind = crs_kind(source);
    const std::string target_kind = crs_kind(target);
    const auto earth_centred = [](const std::string& kind) { return kind == "geocentric" || kind == "geographic 3D"; };
    if (!earth_centred(source_kind) && !earth_centred(target_kind))
        return;
    const epsg_code source_geocentric = geocentric_crs_of(source, source_kind, chain);
    const epsg_code target_geocentric = geocentric_crs_of(target, target_kind, chain);
    std::string version;
    const auto between = [&](epsg_code a, epsg_code b) {
        const epsg_code forward = find_transformation(a, b, area, 1, version);
        return forward != 0 ? forward : find_transformation(b, a, area, 1, version);
    };
    constexpr epsg_code itrf2008 = 5332;
    const epsg_code direct = between(source_geocentric, target_geocentric);
    if (direct != 0) {
        path.push_back(direct);
        if (source == itrf2008 || target == itrf2008) {
            path.push_back(7666);
            chain.emplace_back(7664, 4326);
        }
        return;
    }
    const epsg_code first = between(itrf2008, source_geocentric);
    const epsg_code second = between(itrf2008, target_geocentric);
    if (first == 0 || second == 0)
        return;
    path.push_back(first);
    path.push_back(second);
    path.push_back(7666);
    chain.emplace_back(7664, 4326);
}

epsg_registry::candidate_tree_table& epsg_registry::candidate_trees(epsg_code angular_unit,
                                                                   const std::vector<epsg_code>& methods)
{
    return candidate_trees_[std::make_pair(angular_unit, methods)];
}

const wkt::wkt_object& epsg_registry::candidate_tree(epsg_code conversion, epsg_code angular_unit,
                                                     const std::vector<epsg_code>& methods,
                                                     candidate_tree_table& trees)
{
    auto it = trees.find(conversion);
    if (it == trees.end()) {
        // In its own method's reading, as the definition is compared.
        parameter_map parameters = conversion_parameters(conversion, angular_unit);
        const auto own = conversion_method_table_.find(conversion);
        normalise_projection_parameters(own != conversion_method_table_.end() ? std::vector<epsg_code>{own->second}
                                                                             : methods,
                                        parameters);
        if (own != conversion_method_table_.end())
            parameters = keyed_by_method(*this, own->second, parameters);
        drop_default_values(parameters, full_turn_of(*this, angular_unit));
        auto tree = std::make_shared<wkt::wkt_object>();
        projection_parameters_tree(parameters, tree.get());
        it = trees.emplace(conversion, std::move(tree)).first;
    }
    return *it->second;
}

std::shared_ptr<const wkt::wkt_object> epsg_registry::definition_tree(const parameter_map& parameters)
{
    auto it = definition_trees_.find(parameters);
    if (it == definition_trees_.end()) {
        // Texts of a few definitions come back (a program's CRS, a
        // catalogue's); a bound keeps a stream of others from growing it.
        constexpr size_t kept = 256;
        if (definition_trees_.size() >= kept)
            definition_trees_.clear();
        auto tree = std::make_shared<wkt::wkt_object>();
        projection_parameters_tree(parameters, tree.get());
        it = definition_trees_.emplace(parameters, std::move(tree)).first;
    }
    return it->second;
}

const std::map<std::string, std::string>& epsg_registry::epsg_parameter_name_keys()
{
    if (epsg_parameter_name_keys_.empty()) {
        // The first parameter of a name in code order, as the names were
        // looked up one by one.
        for (const auto& [code, name] : parameter_name_table_) {
            const std::string wkt_name = wkt_parameter_name(code);
            if (!wkt_name.empty())
                epsg_parameter_name_keys_.emplace(identifier_form(std::string(), name, 2), wkt_name);
        }
    }
    return epsg_parameter_name_keys_;
}

const std::vector<std::pair<epsg_code, epsg_code>>& epsg_registry::candidate_list(epsg_code base_crs,
                                                                                   const std::vector<epsg_code>& methods)
{
    auto key = std::make_pair(base_crs, methods);
    auto it = candidate_lists_.find(key);
    if (it == candidate_lists_.end())
        it = candidate_lists_.emplace(std::move(key), projected_crs_candidates(base_crs, methods)).first;
    return it->second;
}

namespace {

// The definition's PARAMETER and UNIT children as the comparison map.
parameter_map definition_parameters(const epsg_registry& registry, const wkt::wkt_object& projcs,
                                    const std::map<std::string, std::string>& epsg_name_keys, epsg_crs_codes& codes)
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
            codes.horizontal_unit = registry.unit_code_of_wkt(&child);
            parameters["UNIT"] = codes.horizontal_unit != 0 ? static_cast<double>(codes.horizontal_unit) : 9001.0;
        }
    }
    return parameters;
}

// A parsed text's PROJCS below its keyword-less root.
const wkt::wkt_object& comparison_node(const wkt::wkt_object& tree)
{
    return tree.keyword().empty() && tree.child_count() == 1 ? *tree.child(0) : tree;
}

// Two children of comparison trees under one key: the keyword and the name.
bool same_key(const wkt::wkt_object& x, const wkt::wkt_object& y)
{
    const wkt::wkt_value* x_name = x.value_at(0);
    const wkt::wkt_value* y_name = y.value_at(0);
    return x.keyword() == y.keyword() && x_name != nullptr && y_name != nullptr && x_name->text == y_name->text;
}

// True when two comparison trees certainly differ: their children stand in
// key order and each key once, so a child can only equal the other's child
// of its keyword and name; where that one differs, no order matches. Saves
// the full comparison for the many candidates of other parameter values.
bool certainly_unequal(const wkt::wkt_object& definition, const wkt::wkt_object& candidate)
{
    const wkt::wkt_object& a = comparison_node(definition);
    const wkt::wkt_object& b = comparison_node(candidate);
    if (a.child_count() != b.child_count())
        return true;
    for (size_t i = 0; i < a.child_count(); ++i)
        if (same_key(*a.child(i), *b.child(i)) && !a.child(i)->is_equal(*b.child(i), true))
            return true;
    return false;
}

// True when two comparison trees state the same keys (the same children by
// keyword and name, in key order), whatever their values.
bool same_keys(const wkt::wkt_object& definition, const wkt::wkt_object& candidate)
{
    const auto& a = comparison_node(definition).children();
    const auto& b = comparison_node(candidate).children();
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_key);
}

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

// The PRIMEM of a definition's GEOGCS. WKT1 states its longitude in the
// GEOGCS's angular unit, ESRI's texts in degrees whatever the unit (its
// Paris on grads is 2.33722917): either reading may be the one meant.
struct definition_meridian {
    bool given = false;
    double in_unit = 0.0;    // radians, the value in the GEOGCS's unit
    double in_degrees = 0.0; // radians, the value in degrees

    // A GEOCCS's UNIT is linear: its PRIMEM is in degrees.
    explicit definition_meridian(const wkt::wkt_object* geogcs)
    {
        const wkt::wkt_object* primem = geogcs != nullptr ? geogcs->find_child("PRIMEM") : nullptr;
        if (primem == nullptr || primem->value_count() < 2)
            return;
        const double value = primem->value_as_double(1);
        const wkt::wkt_object* unit = geogcs->keyword() == "GEOGCS" ? geogcs->find_child("UNIT") : nullptr;
        const double factor = unit != nullptr && unit->value_as_double(1) > 0.0 ? unit->value_as_double(1)
                                                                                : 0.017453292519943295;
        given = std::isfinite(value);
        in_unit = value * factor;
        in_degrees = value * 0.017453292519943295;
    }

    // A prime meridian within 5e-9 rad (0.03 mm on the equator): the texts
    // carry 15 significant digits of the dataset's values.
    bool matches(double longitude) const
    {
        constexpr double tolerance = 5e-9;
        return !given || std::fabs(in_unit - longitude) < tolerance || std::fabs(in_degrees - longitude) < tolerance;
    }
};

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

// A value written with the 15 significant digits of the texts.
bool same_value(double a, double b, double absolute)
{
    return std::fabs(a - b) <= absolute + 1e-12 * std::fabs(b);
}

// The factor of a UNIT node; 0 when it has none.
double unit_node_factor(const wkt::wkt_object* unit)
{
    if (unit == nullptr || unit->value_count() < 2)
        return 0.0;
    const double factor = unit->value_as_double(1);
    return std::isfinite(factor) && factor > 0.0 ? factor : 0.0;
}

// The projection a PROJ string (a WKT1 EXTENSION["PROJ4",...]) defines:
// the EPSG methods its +proj stands for and its values under the WKT1 keys
// (angles in degrees, false easting and northing in metres). Nothing read
// for a projection outside the list.
struct proj_string_definition {
    std::vector<epsg_code> methods;
    parameter_map parameters;
};

proj_string_definition read_proj_string(const std::string& text)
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

// Appends a reason to the caller's messages, "; " between two.
void note(std::string* messages, const std::string& reason)
{
    if (messages == nullptr || reason.empty())
        return;
    if (!messages->empty())
        messages->append("; ");
    messages->append(reason);
}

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
    static const char* const wkt2[] = {"GEODCRS",      "GEODETICCRS", "GEOGCRS",     "GEOGRAPHICCRS",  "PROJCRS",
                                       "PROJECTEDCRS", "VERTCRS",     "VERTICALCRS", "COMPOUNDCRS",    "BOUNDCRS",
                                       "ENGCRS",       "ENGINEERINGCRS", "PARAMETRICCRS", "TIMECRS", "DERIVEDPROJCRS"};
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
// GEOGCS (whose own values are its own question) and PROJECTION. A name alone is no definition: PROJ refuses such
// texts. Empty when the node states them.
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

} // namespace

bool epsg_registry::identify_crs_text(const std::string& text, epsg_crs_codes& codes, std::string* messages)
{
    wkt::wkt_object tree;
    std::string reason;
    if (!tree.parse(text, reason)) {
        codes = epsg_crs_codes();
        note(messages, "not read: " + reason);
        return false;
    }
    return identify_crs(&tree, codes, messages);
}

bool epsg_registry::identify_crs(const wkt::wkt_object* tree, epsg_crs_codes& codes, std::string* messages)
{
    codes = epsg_crs_codes();
    if (tree == nullptr)
        return false;
    const read_scope reading(*this);
    const wkt::wkt_object* crs = tree;
    if (!wkt::is_horizontal_crs_object(*tree)) {
        crs = tree->first_child();
        if (crs == nullptr)
            return false;
    }
    // A parsed text's first node must be a CRS of WKT1.
    std::string unread = tree->keyword().empty() ? unread_keyword(*crs) : std::string();
    if (unread.empty())
        unread = non_positive_unit_factor(*crs);
    if (!unread.empty()) {
        note(messages, unread);
        return false;
    }
    // A GEOGCS beside an ellipsoidal VERT_CS is the geographic 3D CRS.
    // What the text says of an ellipsoidal height: its unit (metres per
    // unit, 0 where the unit is unreadable), nothing for a 2D text. It says
    // one by that VERT_CS, by ESRI's LINUNIT in a GEOGCS or by a third AXIS
    // of a GEOGCS (heights in metres, as the WKT builder reads it).
    std::optional<double> height_unit;
    wkt::wkt_object geographic_3d;
    // The axes a geographic text states, and of its height (a third AXIS
    // of the GEOGCS or that of the ellipsoidal VERT_CS), in the text's
    // order: compared with a CRS found by anything but its AUTHORITY.
    std::vector<const wkt::wkt_object*> geographic_axes;
    const wkt::wkt_object* height_axis = nullptr;
    // The GEOGCS of GDAL's compound form, whose own name may be the one
    // the dataset holds.
    const wkt::wkt_object* compound_geogcs = nullptr;
    const auto axes_of = [](const wkt::wkt_object& node) {
        std::vector<const wkt::wkt_object*> axes;
        for (const wkt::wkt_object& child : node.children())
            if (child.keyword() == "AXIS")
                axes.push_back(&child);
        return axes;
    };
    if (const wkt::wkt_object* height = wkt::object_builder::ellipsoidal_height_of(*crs);
        height != nullptr && wkt::object_builder::geographic_3d_of_compound(*crs, geographic_3d)) {
        height_unit = unit_node_factor(height->find_child("UNIT"));
        height_axis = height->find_child("AXIS");
        compound_geogcs = crs->find_child("GEOGCS");
        crs = &geographic_3d;
        geographic_axes = axes_of(*crs);
    } else if (crs->keyword() == "GEOGCS") {
        geographic_axes = axes_of(*crs);
        if (const wkt::wkt_object* linear = crs->find_child("LINUNIT"); linear != nullptr)
            height_unit = unit_node_factor(linear);
        else if (geographic_axes.size() == 3)
            height_unit = 1.0;
        if (geographic_axes.size() == 3)
            height_axis = geographic_axes.back();
    }
    if (geographic_axes.size() > 2)
        geographic_axes.resize(2);
    // An AUTHORITY answers only with a code the dataset holds, of the kind
    // its node is.
    const auto held = [](const epsg_code_set& set, epsg_code code) { return set.count(code) != 0 ? code : 0; };

    // A SPHEROID against a datum's ellipsoid: the semi-major axis within
    // 1 mm, the inverse flattening within 1e-6, or, where the two are
    // alike only in what moves a position, the semi-minor axis within 1 mm
    // (GRS 1980 and WGS 84 are 0.1 mm apart, which ESRI and later EPSG
    // versions write for each other: IGM95, POSGAR 2007).
    const auto same_ellipsoid = [this](const wkt::wkt_object* spheroid, epsg_code datum, bool by_effect) {
        if (spheroid == nullptr || spheroid->value_count() < 3)
            return true;
        const epsg_code ellipsoid_code = select_code("datum_code", datum, "ellipsoid_code", "epsg_datum", "");
        datum_ellipsoid ellipsoid;
        if (ellipsoid_code == 0 || !ellipsoid_by_code(ellipsoid_code, std::string(), ellipsoid))
            return true;
        const double a = spheroid->value_as_double(1);
        const double inverse_flattening = spheroid->value_as_double(2);
        if (!same_value(a, ellipsoid.semi_major_axis(), 1e-3))
            return false;
        return by_effect ? same_value(ellipsoid::semi_minor_axis_of(a, inverse_flattening), ellipsoid.semi_minor_axis(), 1e-3)
                         : same_value(inverse_flattening, ellipsoid.inverse_flattening(), 1e-6);
    };
    const auto datum_code_of = [&](const wkt::wkt_object& datum) {
        epsg_code code = wkt::authority_code(&datum);
        if (code != 0 && select_code("datum_code", code, "datum_code", "epsg_datum", "datum_type='geodetic'") != code)
            code = 0;
        if (code != 0)
            return code;
        code = code_by_name(geodetic_datum_codes_, datum.name());
        if (code == 0) {
            std::string name = datum.name();
            normalise_datum_name(name);
            code = code_by_name(geodetic_datum_codes_, name);
        }
        if (code == 0)
            return epsg_detail::esri_datum_code(datum.name());
        // Datums that share the name (RRAF 1991 on GRS 1980 and on WGS 84,
        // Garoua on two Clarke 1880s): the one on the text's ellipsoid, else
        // the current one the name table holds.
        const wkt::wkt_object* spheroid = datum.find_child("SPHEROID");
        if (spheroid == nullptr || same_ellipsoid(spheroid, code, false))
            return code;
        for (const epsg_code namesake :
             select_codes("D.datum_code", code, "E.datum_code",
                          "epsg_datum D JOIN epsg_datum E ON E.datum_name=D.datum_name AND E.datum_type='geodetic'", ""))
            if (same_ellipsoid(spheroid, namesake, false))
                return namesake;
        return code;
    };
    const auto method_of_projected = [this](epsg_code projected) {
        const epsg_code conversion =
            select_code(crs_code_column, projected, "projection_conv_code", crs_table, "");
        return select_code("coord_op_code", conversion, "coord_op_method_code", "epsg_coordoperation", "");
    };
    crs_chain_list chain;
    const wkt::wkt_object* geogcs = crs->find("GEOGCS");
    const wkt::wkt_object* geoccs = crs->find("GEOCCS");
    // What a GEOGCS or a GEOCCS says of its datum. A CRS found by a name,
    // its datum's name or its parameters is no match when it differs from
    // what the text says: every position would move by the difference.
    struct geodetic_part {
        const wkt::wkt_object* node = nullptr;
        definition_meridian meridian{nullptr};
        const wkt::wkt_object* spheroid = nullptr;
        const wkt::wkt_object* towgs84 = nullptr;
        epsg_code datum = 0; // the text's datum by code or name, 0 when unknown
        bool named_datum = false; // the DATUM has a name
    };
    const auto part_of = [&](const wkt::wkt_object* node) {
        geodetic_part part;
        if (node == nullptr)
            return part;
        part.node = node;
        part.meridian = definition_meridian(node);
        part.spheroid = node->find("SPHEROID");
        part.towgs84 = node->find("TOWGS84");
        if (const wkt::wkt_object* datum = node->find("DATUM"); datum != nullptr) {
            part.datum = datum_code_of(*datum);
            part.named_datum = !datum->name().empty();
        }
        return part;
    };
    const geodetic_part geographic_part = part_of(geogcs);
    const geodetic_part geocentric_part = part_of(geoccs);
    // The prime meridian, in the GEOGCS's unit or in degrees.
    const auto meridian_agrees = [&](const geodetic_part& part, epsg_code candidate) {
        double longitude = 0.0;
        return !part.meridian.given || candidate == 0 || !crs_meridian_longitude(candidate, longitude) ||
               part.meridian.matches(longitude);
    };
    const auto on_the_meridian = [&](epsg_code candidate) { return meridian_agrees(geographic_part, candidate); };
    // The ellipsoid; by its effect only where the text names the
    // candidate's own datum, so that datums told apart by their ellipsoid
    // alone (RRAF 1991's two) stay apart.
    const auto ellipsoid_agrees = [&](const geodetic_part& part, epsg_code candidate) {
        if (candidate == 0)
            return true;
        const epsg_code datum = datum_code_of_crs(candidate);
        return same_ellipsoid(part.spheroid, datum, datum != 0 && datum == part.datum);
    };
    // The datum: a text naming another datum on the same ellipsoid (Conakry
    // 1905 under Dabola 1981's name) is another CRS. A datum and its
    // namesake on another meridian ("MGI", "MGI (Ferro)") are left to the
    // meridian rule; a namesake on the same meridian is another realisation
    // ("North American Datum 1927 (1976)", 16 m off NAD27 at 41N 93W). A
    // datum name the dataset does not hold says nothing of the CRS a name
    // gives (Camacupa 1948's values under Nahrwan 1967's name): no CRS.
    const auto datum_agrees = [&](const geodetic_part& part, epsg_code candidate) {
        if (candidate == 0)
            return true;
        if (part.datum == 0)
            return !part.named_datum;
        const epsg_code datum = datum_code_of_crs(candidate);
        if (datum == 0 || datum == part.datum)
            return true;
        const std::string text_name = select_text("datum_code", part.datum, "datum_name", "epsg_datum", "");
        const std::string name = select_text("datum_code", datum, "datum_name", "epsg_datum", "");
        if (identifier_form(std::string(), text_name, 2) == identifier_form(std::string(), name, 2))
            return true;
        const auto meridian_of = [this](epsg_code code) {
            return select_code("datum_code", code, "prime_meridian_code", "epsg_datum", "");
        };
        const auto namesake = [](const std::string& longer, const std::string& shorter) {
            return !shorter.empty() && longer.size() > shorter.size() + 2 &&
                   longer.compare(0, shorter.size(), shorter) == 0 && longer.compare(shorter.size(), 2, " (") == 0;
        };
        return (namesake(text_name, name) || namesake(name, text_name)) && meridian_of(part.datum) != meridian_of(datum);
    };
    const auto in_the_unit = [&](epsg_code candidate, const wkt::wkt_object* node, int32_t kind) {
        const double factor = unit_node_factor(node != nullptr ? node->find_child("UNIT") : nullptr);
        if (factor == 0.0 || candidate == 0)
            return true;
        const epsg_code cs = select_code(crs_code_column, candidate, "coord_sys_code", crs_table, "");
        const epsg_code unit = select_code("coord_sys_code", cs, "uom_code", "epsg_coordinateaxis", "coord_axis_order=1");
        double expected = epsg_detail::unit_factor(*this, unit, kind);
        // A sexagesimal form (DMS, DMSH) is a writing of degrees: texts
        // state such a CRS in degrees.
        if (expected == 0.0 && kind == unit_kind_angle && unit_table_.count(unit) != 0 &&
            unit_table_.at(unit).kind() == unit_kind_angle)
            expected = epsg_detail::unit_factor(*this, 9102, kind);
        return expected == 0.0 || same_value(factor, expected, 0.0);
    };
    // A text's TOWGS84 is the CRS's when it is one of the CRS's Helmert
    // shifts to WGS 84 (of its Greenwich twin for another meridian), either
    // way; a CRS with none takes only the zero shift, and only on WGS 84's
    // own datum.
    const auto shift_agrees = [&](const geodetic_part& part, epsg_code candidate) {
        const wkt::wkt_object* towgs84 = part.towgs84;
        if (towgs84 == nullptr || towgs84->value_count() < 3 || candidate == 0)
            return true;
        double given[7] = {};
        for (size_t i = 0; i < 7 && i < towgs84->value_count(); ++i)
            given[i] = towgs84->value_as_double(i);
        const auto twin = rotation_target_table_.find(candidate);
        const std::string crs = std::to_string(twin != rotation_target_table_.end() ? twin->second : candidate);
        std::string methods;
        for (const epsg_code method : helmert_method_codes())
            methods.append(methods.empty() ? "" : ",").append(std::to_string(method));
        std::vector<std::pair<epsg_code, bool>> shifts;
        {
            const statement_handle statement(
                prepare("SELECT coord_op_code,source_crs_code FROM epsg_coordoperation WHERE "
                        "coord_op_type='transformation' AND coord_op_method_code IN (" +
                        methods + ") AND ((source_crs_code=" + crs + " AND target_crs_code=4326) OR (source_crs_code=4326 "
                        "AND target_crs_code=" + crs + "));"));
            while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
                shifts.emplace_back(code_column(statement.get(), 0), code_column(statement.get(), 1) == 4326);
        }
        bool any = false;
        for (const auto& [shift, reverse] : shifts) {
            double values[7] = {};
            if (!towgs84_values(shift, values))
                continue;
            any = true;
            bool same = true;
            for (size_t i = 0; i < 7 && same; ++i)
                same = same_value(given[i], reverse ? -values[i] : values[i], i < 3 ? 1e-3 : 1e-6);
            if (same)
                return true;
        }
        if (any)
            return false;
        constexpr epsg_code wgs84_datum = 6326;
        return std::all_of(given, given + 7, [](double v) { return std::fabs(v) <= 1e-9; }) &&
               datum_code_of_crs(candidate) == wgs84_datum;
    };
    const auto agrees = [&](const geodetic_part& part, epsg_code candidate) {
        return meridian_agrees(part, candidate) && ellipsoid_agrees(part, candidate) &&
               datum_agrees(part, candidate) && shift_agrees(part, candidate);
    };
    const wkt::wkt_object* projcs_node = crs->find("PROJCS");
    const auto fits = [&](epsg_code candidate) {
        return agrees(geographic_part, candidate) &&
               (projcs_node != nullptr || (in_the_unit(candidate, geogcs, unit_kind_angle) &&
                                           (candidate == 0 || stated_axes_agree(geographic_axes, candidate, 1))));
    };
    const auto geocentric_fits = [&](epsg_code candidate) {
        return agrees(geocentric_part, candidate) && in_the_unit(candidate, geoccs, unit_kind_length);
    };
    // The geographic CRS whose datum is the datum's namesake on another
    // meridian ("Monte Mario (Rome)" beside "Monte Mario", on the same
    // ellipsoid) and the text's; 0 unless exactly one.
    const auto twin_on_the_meridian = [&](epsg_code datum) -> epsg_code {
        const std::string name = select_text("datum_code", datum, "datum_name", "epsg_datum", "");
        if (name.empty())
            return 0;
        const statement_handle statement(prepare(
            "SELECT C.coord_ref_sys_code,D.datum_name FROM epsg_coordinatereferencesystem C JOIN epsg_datum D ON "
            "C.datum_code=D.datum_code WHERE C.coord_ref_sys_kind='geographic 2D' AND C.deprecated=0 AND "
            "D.prime_meridian_code<>8901 AND D.ellipsoid_code=(SELECT ellipsoid_code FROM epsg_datum WHERE "
            "datum_code=" +
            std::to_string(datum) + ");"));
        epsg_code found = 0;
        int count = 0;
        while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
            const epsg_code code = code_column(statement.get(), 0);
            const unsigned char* text = sqlite3_column_text(statement.get(), 1);
            const std::string_view other = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            if (other.size() > name.size() + 2 && other.compare(0, name.size(), name) == 0 &&
                other.compare(name.size(), 2, " (") == 0 && fits(code)) {
                found = code;
                ++count;
            }
        }
        return count == 1 ? found : 0;
    };

    // The current geographic 2D CRS of a datum the text is; 0 unless one.
    // A datum may hold a twin in the other axis order ("RGF93 (lon-lat)"
    // beside RGF93): the stated AXIS nodes tell them apart, and a text
    // stating none is read in the dataset's usual order, latitude first.
    const auto geographic_crs_on_datum = [&](epsg_code datum) -> epsg_code {
        const std::vector<epsg_code> on_datum = select_codes(
            "datum_code", datum, crs_code_column, crs_table, "COORD_REF_SYS_KIND='geographic 2D' AND DEPRECATED=0");
        if (on_datum.size() < 2)
            return on_datum.empty() ? 0 : on_datum.front();
        std::vector<epsg_code> fitting;
        for (const epsg_code candidate : on_datum)
            if (fits(candidate))
                fitting.push_back(candidate);
        if (fitting.size() > 1 && geographic_axes.empty())
            std::erase_if(fitting, [&](epsg_code candidate) {
                const std::map<int, crs_axis> axes = crs_axes(candidate);
                return axes.count(1) == 0 ||
                       epsg_detail::ascii_lower_case(axes.at(1).orientation).rfind("north", 0) != 0;
            });
        return fitting.size() == 1 ? fitting.front() : 0;
    };

    // A node that states no definition has a code by its AUTHORITY only.
    const auto stated = [&](const wkt::wkt_object* node) {
        const std::string unstated = unstated_values(node);
        note(messages, unstated);
        return unstated.empty();
    };

    // 1. Geographic CRS.
    bool geographic_stated = true;
    if (geogcs != nullptr) {
        codes.geographic = held(geographic_crs_set_, wkt::authority_code(geogcs));
        geographic_stated = codes.geographic != 0 || stated(geogcs);
        if (codes.geographic == 0 && geographic_stated) {
            codes.geographic = code_by_name(geographic_crs_codes_, geogcs->name());
            if (codes.geographic == 0 && compound_geogcs != nullptr)
                codes.geographic = code_by_name(geographic_crs_codes_, compound_geogcs->name());
            if (!fits(codes.geographic))
                codes.geographic = 0;
        }
        if (codes.geographic == 0 && geographic_stated) {
            codes.geocentric = code_by_name(geocentric_crs_codes_, geogcs->name());
            if (codes.geocentric != 0)
                codes.geographic = geographic_3d_crs_of(codes.geocentric, "geocentric", chain);
            if (!fits(codes.geographic))
                codes.geographic = codes.geocentric = 0;
        }
        const wkt::wkt_object* datum = geogcs->find("DATUM");
        if (codes.geographic == 0 && datum != nullptr && geographic_stated) {
            codes.geodetic_datum = datum_code_of(*datum);
            if (codes.geodetic_datum != 0)
                codes.geographic = geographic_crs_on_datum(codes.geodetic_datum);
            if (codes.geodetic_datum != 0 && !on_the_meridian(codes.geographic)) {
                // The datum's names rarely say the meridian (ESRI's D_MGI is
                // EPSG's MGI and MGI (Ferro)): its twin on the text's meridian.
                codes.geographic = twin_on_the_meridian(codes.geodetic_datum);
                codes.geodetic_datum = codes.geographic != 0 ? datum_code_of_crs(codes.geographic) : 0;
            } else if (!fits(codes.geographic)) {
                codes.geographic = 0;
            }
        }
        if (height_unit) {
            // A text stating an ellipsoidal height is the geographic 3D CRS
            // of what it names (a 2D CRS's source), in its height unit, or
            // none; never the 2D CRS, whose positions would lose it. Where
            // the datum has no 2D CRS, its 3D one.
            const auto three_dimensional = [&](epsg_code code) -> epsg_code {
                if (code == 0)
                    return 0;
                if (crs_kind(code) == "geographic 2D") {
                    const epsg_code two_dimensional = code;
                    code = select_code(crs_code_column, code, source_column, crs_table, "");
                    // A 2D CRS of another axis order ("RGAF09 (lon-lat)")
                    // derives from its datum's 2D CRS: its 3D CRS is the one
                    // on its datum whose horizontal axes are its own.
                    if (code != 0 && crs_kind(code) != "geographic 3D") {
                        const std::map<int, crs_axis> axes = crs_axes(two_dimensional);
                        code = 0;
                        int found = 0;
                        for (const epsg_code other :
                             select_codes("datum_code", datum_code_of_crs(two_dimensional), crs_code_column, crs_table,
                                          "COORD_REF_SYS_KIND='geographic 3D' AND DEPRECATED=0")) {
                            const std::map<int, crs_axis> own = crs_axes(other);
                            const auto same = [&](int order) {
                                return axes.count(order) != 0 && own.count(order) != 0 &&
                                       axes.at(order).orientation == own.at(order).orientation;
                            };
                            if (same(1) && same(2)) {
                                code = other;
                                ++found;
                            }
                        }
                        if (found != 1)
                            code = 0;
                    }
                }
                if (code == 0 || crs_kind(code) != "geographic 3D")
                    return 0;
                const epsg_code cs = select_code(crs_code_column, code, "coord_sys_code", crs_table, "");
                const epsg_code unit =
                    select_code("coord_sys_code", cs, "uom_code", "epsg_coordinateaxis", "coord_axis_order=3");
                const double factor = epsg_detail::unit_factor(*this, unit, unit_kind_length);
                // A height the text points down is no ellipsoidal height of
                // the CRS, whatever names or codes it carries.
                if (height_axis != nullptr && !stated_axes_agree({height_axis}, code, 3))
                    return 0;
                return factor != 0.0 && same_value(*height_unit, factor, 0.0) ? code : 0;
            };
            const epsg_code named = codes.geographic;
            codes.geographic = three_dimensional(named);
            if (named == 0 && codes.geocentric == 0 && geographic_part.datum != 0 && geographic_stated) {
                const epsg_code on_datum =
                    select_code("datum_code", geographic_part.datum, crs_code_column, crs_table,
                                "COORD_REF_SYS_KIND='geographic 3D' AND DEPRECATED=0");
                if (fits(on_datum)) {
                    codes.geographic = three_dimensional(on_datum);
                    codes.geodetic_datum = codes.geographic != 0 ? geographic_part.datum : 0;
                }
            }
            if (codes.geographic == 0)
                codes.geocentric = 0;
        }
        if (codes.geographic != 0 && codes.geocentric == 0)
            codes.geocentric = geocentric_crs_of(codes.geographic, crs_kind(codes.geographic), chain);
    }

    // 2. Geocentric CRS.
    if (geoccs != nullptr) {
        codes.geocentric = held(geocentric_crs_set_, wkt::authority_code(geoccs));
        const bool geocentric_stated = codes.geocentric != 0 || stated(geoccs);
        if (codes.geocentric == 0 && geocentric_stated) {
            codes.geocentric = code_by_name(geocentric_crs_codes_, geoccs->name());
            if (!geocentric_fits(codes.geocentric))
                codes.geocentric = 0;
        }
        const wkt::wkt_object* datum = geoccs->find("DATUM");
        if (codes.geocentric == 0 && datum != nullptr && geocentric_stated) {
            codes.geodetic_datum = datum_code_of(*datum);
            if (codes.geodetic_datum != 0)
                codes.geocentric = select_code("datum_code", codes.geodetic_datum, crs_code_column, crs_table,
                                               "COORD_REF_SYS_KIND='geocentric'");
            if (!geocentric_fits(codes.geocentric))
                codes.geocentric = 0;
        }
        if (codes.geocentric != 0)
            codes.geographic = geographic_3d_crs_of(codes.geocentric, "geocentric", chain);
    }

    // 3. Projected CRS.
    const wkt::wkt_object* projcs = crs->find("PROJCS");
    if (projcs != nullptr) {
        std::vector<epsg_code> methods;
        parameter_map parameters;
        const wkt::wkt_object* projection = projcs->find("PROJECTION");
        // PROJ's EXTENSION states the definition its WKT1 method cannot
        // (Pseudo-Mercator), and what PROJ reads: its projection's methods
        // stand for the WKT1 method's, and its values must be the CRS's too.
        const wkt::wkt_object* extension = projcs->find_child("EXTENSION");
        const bool proj_extension = extension != nullptr && extension->value(0) == "PROJ4";
        const proj_string_definition extended =
            proj_extension ? read_proj_string(extension->value(1)) : proj_string_definition();
        epsg_crs_codes units = codes;
        if (projection != nullptr) {
            parameters = definition_parameters(*this, *projcs, epsg_parameter_name_keys(), units);
            methods = !extended.methods.empty()
                          ? extended.methods
                          : polar_stereographic_methods(method_codes_of_projection_name(projection->name()), parameters);
            // The pseudo-Mercator has no scale factor: PROJ's WKT1 Mercator
            // of it states one of 1.
            constexpr epsg_code pseudo_mercator = 1024;
            if (!methods.empty() && methods.front() == pseudo_mercator && parameters.count("scale_factor") != 0 &&
                parameters.at("scale_factor") == 1.0)
                parameters.erase("scale_factor");
            // ESRI's Height of Colombia Urban is its projection plane
            // origin height.
            constexpr epsg_code colombia_urban = 1052;
            if (methods == std::vector<epsg_code>{colombia_urban})
                if (const auto height = parameters.extract("height"); !height.empty())
                    parameters["projection_plane_origin_height"] = height.mapped();
            // ESRI writes Krovak (North Orientated) as its Krovak with the
            // axes turned: X_Scale -1, Y_Scale 1, XY_Plane_Rotation 90
            // (easting = -Y, northing = -X of the south-west grid).
            constexpr epsg_code krovak = 9819;
            constexpr epsg_code krovak_north_orientated = 1041;
            const auto stated = [&](const char* key, double value) {
                const auto it = parameters.find(key);
                return it != parameters.end() && it->second == value;
            };
            if (!methods.empty() && methods.front() == krovak && stated("x_scale", -1.0) && stated("y_scale", 1.0) &&
                stated("rectified_grid_angle", 90.0)) {
                for (const char* key : {"x_scale", "y_scale", "rectified_grid_angle"})
                    parameters.erase(key);
                methods = {krovak_north_orientated};
            }
            // On a sphere a method's spherical formulas are its ellipsoidal
            // ones: ESRI names 3410's and 4088's methods without "Spherical".
            if (geographic_part.spheroid != nullptr && geographic_part.spheroid->value_count() >= 3 &&
                geographic_part.spheroid->value_as_double(2) == 0.0)
                methods = with_spherical_twins(std::move(methods));
        }
        // A method name may stand for several methods (ESRI's
        // Lambert_Conformal_Conic for one or two parallels): the text is
        // compared with a CRS in that CRS's method's reading, both sides
        // normalised alike, so no parameter the text states is dropped by
        // another method's rules.
        const auto read_as = [&](epsg_code method) {
            parameter_map read = parameters;
            normalise_projection_parameters(method != 0 ? std::vector<epsg_code>{method} : methods, read);
            return read;
        };
        const epsg_code angular_unit = definition_angular_unit(*this, projcs->find("GEOGCS"));
        const double full_turn = full_turn_of(*this, angular_unit);
        // The text's values in a method's reading, under its keys, defaults
        // dropped: the text's side of every comparison, made once a method.
        std::map<epsg_code, parameter_map> stated_maps;
        const auto stated_of = [&](epsg_code method) -> const parameter_map& {
            auto it = stated_maps.find(method);
            if (it == stated_maps.end()) {
                parameter_map read = method != 0 ? keyed_by_method(*this, method, read_as(method)) : read_as(method);
                drop_default_values(read, full_turn);
                it = stated_maps.emplace(method, std::move(read)).first;
            }
            return it->second;
        };
        std::map<epsg_code, std::shared_ptr<const wkt::wkt_object>> definition_trees;
        const auto definition_tree_of = [&](epsg_code method) -> const wkt::wkt_object& {
            auto it = definition_trees.find(method);
            if (it == definition_trees.end())
                it = definition_trees
                         .emplace(method, projection != nullptr ? definition_tree(stated_of(method))
                                                                : std::make_shared<const wkt::wkt_object>())
                         .first;
            return *it->second;
        };
        const auto method_of_conversion = [this](epsg_code conversion) -> epsg_code {
            const auto it = conversion_method_table_.find(conversion);
            return it != conversion_method_table_.end() ? it->second : 0;
        };
        const auto method_keys = [this](epsg_code method, const parameter_map& parameters) {
            return keyed_by_method(*this, method, parameters);
        };
        const auto conversion_of = [this](epsg_code crs) {
            return select_code(crs_code_column, crs, "projection_conv_code", crs_table, "");
        };
        // A CRS found by name states the text's projection unless their
        // methods differ or a parameter both state differs; a parameter only
        // one states may be written otherwise (WKT1 leaves out a latitude of
        // origin of 0, names a latitude of centre). An EXTENSION that is not
        // read leaves the projection unknown.
        const auto named_projection_agrees = [&](epsg_code crs) {
            if (extension != nullptr && (!proj_extension || extended.methods.empty()))
                return false;
            if (projection == nullptr || methods.empty())
                return true;
            const epsg_code conversion = conversion_of(crs);
            const auto method = conversion_method_table_.find(conversion);
            if (method == conversion_method_table_.end())
                return true;
            // WKT1 writes every Krovak as "Krovak": its name tells no variant.
            const auto krovak = [](epsg_code m) { return m == 9819 || (m >= 1041 && m <= 1043); };
            if (std::find(methods.begin(), methods.end(), method->second) == methods.end() &&
                !(krovak(method->second) && krovak(methods.front())))
                return false;
            parameter_map named = conversion_parameters(conversion, angular_unit);
            normalise_projection_parameters({method->second}, named);
            named = method_keys(method->second, named);
            const auto differs = [](double a, double b) { return std::fabs(a - b) > 1e-9 + 1e-9 * std::fabs(a); };
            // Values both state and far apart rule the CRS out at once; the
            // confirmation by effect (or, where none is measured, by every
            // value to 1e-9) decides the others.
            for (const auto& [key, value] : method_keys(method->second, read_as(method->second))) {
                const auto other = named.find(key);
                if (other != named.end() && std::fabs(value - other->second) > 1e-6 + 1e-9 * std::fabs(value))
                    return false;
            }
            // The PROJ string's angles are degrees, its offsets metres.
            const double degree = epsg_detail::unit_factor(*this, 9102, unit_kind_angle);
            const double angle = epsg_detail::unit_factor(*this, angular_unit, unit_kind_angle);
            const auto linear_unit = named.find("UNIT");
            const double metres =
                linear_unit != named.end()
                    ? epsg_detail::unit_factor(*this, static_cast<epsg_code>(linear_unit->second), unit_kind_length)
                    : 1.0;
            parameter_map extended_reading = extended.parameters;
            normalise_projection_parameters({method->second}, extended_reading);
            for (const auto& [key, value] : extended_reading) {
                const auto other = named.find(key);
                if (other == named.end())
                    continue;
                const bool offset = key == "false_easting" || key == "false_northing";
                const bool ratio = key == "scale_factor";
                const double in_text = offset   ? (metres != 0.0 ? value / metres : value)
                                       : ratio  ? value
                                                : (angle != 0.0 ? value * degree / angle : value);
                if (differs(in_text, other->second))
                    return false;
            }
            return true;
        };
        // Every value the text states, or leaves to its default, is the
        // CRS's to 1e-9 (0.1 mm at 100 km for a scale factor or an angle):
        // the comparison where no projection shows the effect.
        // A CRS's values in its method's reading, under its keys.
        const auto crs_values = [&](epsg_code crs, epsg_code& method) {
            const epsg_code conversion = conversion_of(crs);
            method = method_of_conversion(conversion);
            parameter_map own = conversion_parameters(conversion, angular_unit);
            normalise_projection_parameters({method}, own);
            return method_keys(method, own);
        };
        const auto stated_values_agree = [&](epsg_code crs) {
            epsg_code method = 0;
            parameter_map own = crs_values(crs, method);
            // A conversion of no known method states nothing to compare.
            if (method == 0)
                return false;
            drop_default_values(own, full_turn);
            own.erase("UNIT");
            const parameter_map& stated = stated_of(method);
            if (own.size() != stated.size() - stated.count("UNIT"))
                return false;
            for (const auto& [key, value] : stated) {
                if (key == "UNIT")
                    continue;
                const auto other = own.find(key);
                if (other == own.end() || std::fabs(value - other->second) > 1e-9 + 1e-9 * std::fabs(value))
                    return false;
            }
            return true;
        };
        // A CRS found by name or by its parameters is the text's only where
        // both move points alike: the axes the PROJCS states (PROJ reads a
        // south-orientated Transverse Mercator as westing and southing
        // whatever they say), and the positions at points of the CRS's area
        // of use within 1 mm where the WKT builder builds both projections,
        // else every value.
        const bool south_orientated = !methods.empty() && methods.front() == 9808;
        const std::vector<const wkt::wkt_object*> projected_axes =
            south_orientated ? std::vector<const wkt::wkt_object*>() : axes_of(*projcs);
        std::optional<effect_projection> text_projection;
        const auto projected_confirmed = [&](epsg_code crs) {
            if (!stated_axes_agree(projected_axes, crs, 1))
                return false;
            if (projection == nullptr)
                return true;
            if (!text_projection)
                text_projection = text_effect_projection(*projcs);
            switch (projection_effect(*text_projection, crs)) {
            case effect_agreement::same:
                return true;
            case effect_agreement::differs:
                return false;
            case effect_agreement::unmeasured:
                break;
            }
            return stated_values_agree(crs);
        };
        candidate_tree_table& trees = candidate_trees(angular_unit, methods);
        const auto same_definition = [&](epsg_code conversion) {
            const wkt::wkt_object& candidate = candidate_tree(conversion, angular_unit, methods, trees);
            const wkt::wkt_object& definition_tree = definition_tree_of(method_of_conversion(conversion));
            return !certainly_unequal(definition_tree, candidate) && definition_tree.is_equal(candidate, true);
        };
        codes.projected = held(projected_crs_set_, wkt::authority_code(projcs));
        const bool projected_stated = codes.projected != 0 || (stated(projcs) && geographic_stated);
        if (codes.projected == 0 && projected_stated) {
            // A namesake on another datum or in another unit (a deprecated
            // CRS's successor on a corrected ellipsoid) is none, and so is
            // a deprecated namesake of other parameters (its current twin
            // of the same name may be the text's).
            codes.projected = code_by_name(projected_crs_codes_, projcs->name());
            const epsg_code base = select_code(crs_code_column, codes.projected, source_column, crs_table, "");
            if (codes.projected != 0 && (!agrees(geographic_part, base) ||
                                         !in_the_unit(codes.projected, projcs, unit_kind_length) ||
                                         !named_projection_agrees(codes.projected) ||
                                         !projected_confirmed(codes.projected)))
                codes.projected = 0;
            const bool deprecated =
                codes.projected != 0 && select_code(crs_code_column, codes.projected, "deprecated", crs_table, "") != 0;
            if (deprecated && projection != nullptr) {
                const epsg_code conversion = conversion_of(codes.projected);
                const auto method = conversion_method_table_.find(conversion);
                const bool one_method = method != conversion_method_table_.end() &&
                                        std::find(methods.begin(), methods.end(), method->second) != methods.end();
                if (!one_method || !same_definition(conversion))
                    codes.projected = 0;
            }
        }
        // A deprecated CRS the name gives (ESRI's DHDN_3_Degree_Gauss_Zone_5
        // is 31465's name) answers only where no current CRS of its method
        // and the same effect does.
        epsg_code deprecated_named = 0;
        epsg_code deprecated_method = 0;
        if (codes.projected != 0 && wkt::authority_code(projcs) != codes.projected &&
            select_code(crs_code_column, codes.projected, "deprecated", crs_table, "") != 0) {
            deprecated_named = codes.projected;
            deprecated_method = method_of_conversion(conversion_of(deprecated_named));
            codes.projected = 0;
        }
        if (codes.geographic != 0 && codes.projected == 0 && projected_stated) {
            if (projection != nullptr)
                codes.horizontal_unit = units.horizontal_unit;
            std::vector<std::pair<epsg_code, epsg_code>> candidates = candidate_list(codes.geographic, methods);
            if (const auto twin = rotation_target_table_.find(codes.geographic);
                twin != rotation_target_table_.end() && fits(twin->second)) {
                const auto& more = candidate_list(twin->second, methods);
                candidates.insert(candidates.end(), more.begin(), more.end());
            }
            epsg_code best = 0;
            std::string_view best_name;
            bool any = false;
            // The values the text (in its name's first method's reading)
            // and a CRS of another method both state.
            const auto shared_values_agree = [&](epsg_code crs) {
                epsg_code method = 0;
                const parameter_map own = crs_values(crs, method);
                for (const auto& [key, value] : stated_of(methods.front())) {
                    const auto other = own.find(key);
                    if (key != "UNIT" && other != own.end() &&
                        std::fabs(value - other->second) > 1e-6 + 1e-9 * std::fabs(value))
                        return false;
                }
                return true;
            };
            const auto consider = [&](epsg_code candidate_crs, epsg_code conversion, bool by_effect_alone) {
                if ((deprecated_named != 0 && method_of_conversion(conversion) != deprecated_method) ||
                    (!by_effect_alone && !same_definition(conversion)) ||
                    (extension != nullptr && !named_projection_agrees(candidate_crs)) ||
                    (by_effect_alone && (!in_the_unit(candidate_crs, projcs, unit_kind_length) ||
                                         !shared_values_agree(candidate_crs))) ||
                    !projected_confirmed(candidate_crs))
                    return;
                const auto named = crs_name_table_.find(candidate_crs);
                const std::string_view name =
                    named != crs_name_table_.end() ? std::string_view(named->second) : std::string_view();
                const bool utm = name.find("UTM") != std::string::npos;
                const bool best_utm = best_name.find("UTM") != std::string::npos;
                if (!any || (utm && !best_utm) || name.size() < best_name.size()) {
                    best = candidate_crs;
                    best_name = name;
                    any = true;
                }
            };
            for (const auto& [candidate_crs, conversion] : candidates)
                consider(candidate_crs, conversion, false);
            // A Mercator (1SP) CRS may state a Mercator text's standard
            // parallel in other terms (ESRI's Mercator with the parallel whose
            // scale is the CRS's scale factor): the values both state agree
            // and the effect, measured where the builder builds both, tells.
            // One stating the text's keys was compared value by value above.
            // Only this pair is measured so: measuring every CRS of a name's
            // other methods costs every text that matches nothing.
            constexpr epsg_code mercator_2sp = 9805;
            constexpr epsg_code mercator_1sp = 9804;
            const auto other_terms = [&](epsg_code conversion) {
                const epsg_code method = method_of_conversion(conversion);
                return method == mercator_1sp &&
                       !same_keys(definition_tree_of(method), candidate_tree(conversion, angular_unit, methods, trees));
            };
            if (!any && projection != nullptr && !methods.empty() && methods.front() == mercator_2sp)
                for (const auto& [candidate_crs, conversion] : candidates)
                    if (other_terms(conversion))
                        consider(candidate_crs, conversion, true);
            if (any) {
                codes.projected = best;
                codes.projection_method = method_of_projected(best);
            }
        }
        if (codes.projected == 0)
            codes.projected = deprecated_named;
        if (codes.geographic == 0 && codes.projected != 0)
            codes.geographic = select_code(crs_code_column, codes.projected, source_column, crs_table, "");
    }

    // 4. Compound and vertical CRS: only under a COMPD_CS.
    const wkt::wkt_object* compound = crs->find("COMPD_CS");
    const wkt::wkt_object* vertical = crs->find("VERT_CS");
    // A vertical CRS found by a name is the text's only in the text's unit
    // and direction.
    const auto vertical_fits = [&](epsg_code candidate) {
        if (candidate == 0 || vertical == nullptr)
            return true;
        if (!in_the_unit(candidate, vertical, unit_kind_length))
            return false;
        const std::string direction = wkt::axis_direction_of(vertical);
        const epsg_code cs = select_code(crs_code_column, candidate, "coord_sys_code", crs_table, "");
        const std::string own = epsg_detail::ascii_lower_case(
            select_text("coord_sys_code", cs, "coord_axis_orientation", "epsg_coordinateaxis", "coord_axis_order=1"));
        return direction.empty() || own.empty() || epsg_detail::ascii_lower_case(direction) == own;
    };
    // The horizontal part as steps 1 and 3 found it by its content.
    const auto horizontal_found = [&]() -> epsg_code {
        if (projcs != nullptr)
            return geogcs != nullptr && codes.geographic != 0 ? codes.projected : 0;
        return geogcs != nullptr ? codes.geographic : 0;
    };
    if (compound != nullptr) {
        codes.compound = held(compound_crs_set_, wkt::authority_code(compound));
        if (codes.compound == 0) {
            // A compound named as an EPSG one is that CRS only when both its
            // parts are that CRS's parts by what they say.
            codes.compound = code_by_name(compound_crs_codes_, compound->name());
            const epsg_code horizontal =
                select_code(crs_code_column, codes.compound, "cmpd_horizcrs_code", crs_table, "");
            const epsg_code vertical_part =
                select_code(crs_code_column, codes.compound, "cmpd_vertcrs_code", crs_table, "");
            if (codes.compound != 0 && (horizontal == 0 || horizontal != horizontal_found() ||
                                        vertical == nullptr || !vertical_fits(vertical_part)))
                codes.compound = 0;
        }
        if (codes.compound == 0 && vertical != nullptr) {
            codes.vertical = held(vertical_crs_set_, wkt::authority_code(vertical));
            if (codes.vertical == 0) {
                codes.vertical = code_by_name(vertical_crs_codes_, vertical->name());
                if (!vertical_fits(codes.vertical))
                    codes.vertical = 0;
            }
            const wkt::wkt_object* vertical_datum = crs->find("VERT_DATUM");
            if (codes.vertical == 0 && vertical_datum != nullptr) {
                codes.vertical_datum = wkt::authority_code(vertical_datum);
                if (codes.vertical_datum != 0 &&
                    select_code("datum_code", codes.vertical_datum, "datum_code", "epsg_datum",
                                "datum_type='vertical'") != codes.vertical_datum)
                    codes.vertical_datum = 0;
                if (codes.vertical_datum == 0)
                    codes.vertical_datum = find_vertical_datum_by_name(vertical_datum->name());
                if (codes.vertical_datum != 0) {
                    codes.vertical_unit = unit_code_of_wkt(vertical);
                    codes.vertical =
                        vertical_crs_code(codes.vertical_datum, wkt::axis_direction_of(vertical), codes.vertical_unit);
                }
            }
            if (codes.vertical == 0) {
                codes.vertical = find_vertical_crs_by_name(vertical->name());
                if (!vertical_fits(codes.vertical))
                    codes.vertical = 0;
            }
            // A PROJCS that is no EPSG CRS leaves no geographic compound.
            codes.horizontal_identified = horizontal_found() != 0;
            if (codes.vertical != 0 && codes.horizontal_identified) {
                const epsg_code horizontal = codes.projected != 0 ? codes.projected : codes.geographic;
                if (horizontal != 0)
                    codes.compound = compound_crs_code(horizontal, codes.vertical);
                const auto twin = rotation_target_table_.find(codes.geographic);
                if (codes.compound == 0 && twin != rotation_target_table_.end() && on_the_meridian(twin->second))
                    codes.compound = compound_crs_code(twin->second, codes.vertical);
            }
        } else if (codes.compound != 0) {
            codes.vertical = select_code(crs_code_column, codes.compound, "cmpd_vertcrs_code", crs_table, "");
            const epsg_code horizontal =
                select_code(crs_code_column, codes.compound, "cmpd_horizcrs_code", crs_table, "");
            const std::string kind = crs_kind(horizontal);
            if (kind == "geographic 2D" && codes.geographic == 0) {
                codes.geographic = horizontal;
            } else if (kind == "projected" && codes.projected == 0) {
                codes.projected = horizontal;
                if (codes.geographic == 0)
                    codes.geographic =
                        select_code(crs_code_column, codes.projected, source_column, crs_table, "");
            }
        }
    }

    // 5. Vertical flag and unit.
    codes.vertical_identified = vertical != nullptr && codes.vertical != 0;
    if (vertical != nullptr && codes.vertical_unit == 0)
        codes.vertical_unit = unit_code_of_wkt(vertical);
    if (codes.vertical_unit == 0 && codes.vertical != 0) {
        const epsg_code cs = select_code(crs_code_column, codes.vertical, "coord_sys_code", crs_table, "");
        if (cs != 0)
            axes_wkt(coordinate_system_name(cs), codes.vertical_unit, nullptr);
    }

    // 6. Horizontal and overall flags.
    if (projcs != nullptr)
        codes.horizontal_identified = geogcs != nullptr && codes.geographic != 0 && codes.projected != 0;
    else if (geogcs != nullptr)
        codes.horizontal_identified = codes.geographic != 0;
    codes.valid = compound != nullptr
                      ? codes.horizontal_identified && codes.vertical_identified && codes.compound != 0
                      : codes.horizontal_identified;

    // 7. Horizontal unit.
    if (codes.horizontal_unit == 0) {
        const wkt::wkt_object* node = projcs != nullptr ? projcs : geogcs;
        const wkt::wkt_object* unit = node != nullptr ? node->find_child("UNIT") : nullptr;
        if (unit != nullptr)
            codes.horizontal_unit = unit_code_of_wkt(unit);
    }
    if (codes.horizontal_unit == 0 && codes.horizontal_identified) {
        const epsg_code cs = select_code(crs_code_column, codes.projected != 0 ? codes.projected : codes.geographic,
                                         "coord_sys_code", crs_table, "");
        if (cs != 0)
            axes_wkt(coordinate_system_name(cs), codes.horizontal_unit, nullptr);
    }

    // 8. Area of use of the most specific code.
    if (codes.valid)
        codes.area_of_use = select_code(
            crs_code_column,
            codes.compound != 0 ? codes.compound : codes.projected != 0 ? codes.projected : codes.geographic,
            "area_of_use_code", crs_table, "");

    // 9. Projection method.
    if (codes.projection_method == 0) {
        if (const wkt::wkt_object* projection = crs->find("PROJECTION"); projection != nullptr) {
            if (codes.projected != 0 && codes.horizontal_identified) {
                codes.projection_method = method_of_projected(codes.projected);
            } else {
                const std::vector<epsg_code> methods = method_codes_of_projection_name(projection->name());
                if (!methods.empty())
                    codes.projection_method = methods.front();
            }
        }
    }

    // 10. A fitted CRS is never taken for its EPSG parts.
    if (crs->find("FITTED_CS") != nullptr) {
        codes.valid = false;
        codes.fitted = true;
    }
    return codes.valid;
}

} // namespace Hvl::geo2
