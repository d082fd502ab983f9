// Identification of a WKT CRS: the EPSG codes of the CRS and its parts from
// its AUTHORITY elements, its names, its datum and, for a projected CRS
// without code or known name, its projection parameters. Every query is a
// single-answer one, so an ambiguous case gives 0 rather than a guess.
#include "geo2/registry/epsg/epsg_identification.h"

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
using epsg_detail::crs_code_column;
using epsg_detail::crs_table;
using epsg_detail::source_column;

} // namespace

// Both sides of a comparison in one form. A parameter at its default value
// says what its absence says (WKT1 leaves out a latitude of origin of 0,
// PROJ a Mercator's): it goes. An azimuth is one direction in any turn
// (ESRI's -22.74444 is the dataset's 337.25556 of 3591): taken within half
// a turn (the full turn in the angles' unit; 0 leaves them).
void epsg_detail::drop_default_values(parameter_map& parameters, double full_turn)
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
double epsg_detail::full_turn_of(epsg_registry& registry, epsg_code angular_unit)
{
    const double factor = epsg_detail::unit_factor(registry, angular_unit, unit_kind_angle);
    return factor > 0.0 ? 2.0 * M_PI / factor : 0.0;
}

// A map under the keys the method's own parameters have in WKT1: PROJ's
// latitude_of_center of an Albers CRS is its latitude of false origin,
// Krovak's longitude_of_center its longitude of origin.
parameter_map epsg_detail::keyed_by_method(const epsg_registry& registry, epsg_code method,
                                          const parameter_map& parameters)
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
            parameters = epsg_detail::keyed_by_method(*this, own->second, parameters);
        epsg_detail::drop_default_values(parameters, epsg_detail::full_turn_of(*this, angular_unit));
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

bool epsg_registry::identify_crs_text(const std::string& text, epsg_crs_codes& codes, std::string* messages)
{
    wkt::wkt_object tree;
    std::string reason;
    if (!tree.parse(text, reason)) {
        codes = epsg_crs_codes();
        epsg_detail::note(messages, "not read: " + reason);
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
    if (const std::string unread = epsg_detail::unread_reason(*tree, *crs); !unread.empty()) {
        epsg_detail::note(messages, unread);
        return false;
    }
    crs_identification identification(*this, *crs, codes, messages);
    identification.identify_geographic();
    identification.identify_geocentric();
    identification.identify_projected();
    identification.identify_compound_and_vertical();
    return identification.answer();
}

// The flags, units, area of use and projection method of what the steps
// found; a fitted CRS is never taken for its EPSG parts.
bool epsg_registry::crs_identification::answer()
{
    // The vertical flag and unit.
    codes_.vertical_identified = vertical_ != nullptr && codes_.vertical != 0;
    if (vertical_ != nullptr && codes_.vertical_unit == 0)
        codes_.vertical_unit = registry_.unit_code_of_wkt(vertical_);
    if (codes_.vertical_unit == 0 && codes_.vertical != 0) {
        const epsg_code cs = registry_.select_code(crs_code_column, codes_.vertical, "coord_sys_code", crs_table, "");
        if (cs != 0)
            registry_.axes_wkt(registry_.coordinate_system_name(cs), codes_.vertical_unit, nullptr);
    }

    // The horizontal and overall flags.
    if (projcs_ != nullptr)
        codes_.horizontal_identified = geogcs_ != nullptr && codes_.geographic != 0 && codes_.projected != 0;
    else if (geogcs_ != nullptr)
        codes_.horizontal_identified = codes_.geographic != 0;
    codes_.valid = compound_ != nullptr
                      ? codes_.horizontal_identified && codes_.vertical_identified && codes_.compound != 0
                      : codes_.horizontal_identified;

    // The horizontal unit.
    if (codes_.horizontal_unit == 0) {
        const wkt::wkt_object* node = projcs_ != nullptr ? projcs_ : geogcs_;
        const wkt::wkt_object* unit = node != nullptr ? node->find_child("UNIT") : nullptr;
        if (unit != nullptr)
            codes_.horizontal_unit = registry_.unit_code_of_wkt(unit);
    }
    if (codes_.horizontal_unit == 0 && codes_.horizontal_identified) {
        const epsg_code cs = registry_.select_code(crs_code_column, codes_.projected != 0 ? codes_.projected : codes_.geographic,
                                         "coord_sys_code", crs_table, "");
        if (cs != 0)
            registry_.axes_wkt(registry_.coordinate_system_name(cs), codes_.horizontal_unit, nullptr);
    }

    // The area of use of the most specific code.
    if (codes_.valid)
        codes_.area_of_use = registry_.select_code(
            crs_code_column,
            codes_.compound != 0 ? codes_.compound : codes_.projected != 0 ? codes_.projected : codes_.geographic,
            "area_of_use_code", crs_table, "");

    // The projection method.
    if (codes_.projection_method == 0) {
        if (const wkt::wkt_object* projection = crs_->find("PROJECTION"); projection != nullptr) {
            if (codes_.projected != 0 && codes_.horizontal_identified) {
                codes_.projection_method = method_of_projected(codes_.projected);
            } else {
                const std::vector<epsg_code> methods = registry_.method_codes_of_projection_name(projection->name());
                if (!methods.empty())
                    codes_.projection_method = methods.front();
            }
        }
    }

    // A fitted CRS is never taken for its EPSG parts.
    if (crs_->find("FITTED_CS") != nullptr) {
        codes_.valid = false;
        codes_.fitted = true;
    }
    return codes_.valid;
}

} // namespace Hvl::geo2
