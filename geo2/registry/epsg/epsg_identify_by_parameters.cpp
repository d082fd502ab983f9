// Identification, the candidates by parameters: a PROJCS of neither code
// nor known name against every current projected CRS on its geographic CRS
// (and on that CRS's twin on another meridian), compared in each
// candidate's own method's reading, each match confirmed by its effect;
// equal matches are settled by a "UTM" name, then the shortest name, then
// the first found.
#include "geo2/registry/epsg/epsg_identification.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Hvl::geo2 {

namespace {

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

} // namespace

bool epsg_registry::crs_identification::same_definition(epsg_code conversion)
{
    const wkt::wkt_object& candidate = registry_.candidate_tree(conversion, angular_unit_, methods_, *trees_);
    const wkt::wkt_object& definition_tree = definition_tree_of(method_of_conversion(conversion));
    return !certainly_unequal(definition_tree, candidate) && definition_tree.is_equal(candidate, true);
}

// The values the text (in its name's first method's reading) and a CRS of
// another method both state.
bool epsg_registry::crs_identification::shared_values_agree(epsg_code crs)
{
    epsg_code method = 0;
    const parameter_map own = crs_values(crs, method);
    for (const auto& [key, value] : stated_of(methods_.front())) {
        const auto other = own.find(key);
        if (key != "UNIT" && other != own.end() && std::fabs(value - other->second) > 1e-6 + 1e-9 * std::fabs(value))
            return false;
    }
    return true;
}

void epsg_registry::crs_identification::consider(epsg_code candidate_crs, epsg_code conversion, bool by_effect_alone)
{
    if ((deprecated_named_ != 0 && method_of_conversion(conversion) != deprecated_method_) ||
        (!by_effect_alone && !same_definition(conversion)) ||
        (extension_ != nullptr && !named_projection_agrees(candidate_crs)) ||
        (by_effect_alone &&
         (!in_the_unit(candidate_crs, projcs_, unit_kind_length) || !shared_values_agree(candidate_crs))) ||
        !projected_confirmed(candidate_crs))
        return;
    const auto named = registry_.crs_name_table_.find(candidate_crs);
    const std::string_view name =
        named != registry_.crs_name_table_.end() ? std::string_view(named->second) : std::string_view();
    const bool utm = name.find("UTM") != std::string::npos;
    const bool best_utm = best_name_.find("UTM") != std::string::npos;
    if (!any_ || (utm && !best_utm) || name.size() < best_name_.size()) {
        best_ = candidate_crs;
        best_name_ = name;
        any_ = true;
    }
}

void epsg_registry::crs_identification::projected_by_parameters()
{
    if (projection_ != nullptr)
        codes_.horizontal_unit = definition_unit_;
    std::vector<std::pair<epsg_code, epsg_code>> candidates = registry_.candidate_list(codes_.geographic, methods_);
    if (const auto twin = registry_.rotation_target_table_.find(codes_.geographic);
        twin != registry_.rotation_target_table_.end() && fits(twin->second)) {
        const auto& more = registry_.candidate_list(twin->second, methods_);
        candidates.insert(candidates.end(), more.begin(), more.end());
    }
    for (const auto& [candidate_crs, conversion] : candidates)
        consider(candidate_crs, conversion, false);
    // A Mercator (1SP) CRS may state a Mercator text's standard parallel in
    // other terms (ESRI's Mercator with the parallel whose scale is the
    // CRS's scale factor): the values both state agree and the effect,
    // measured where the builder builds both, tells. One stating the text's
    // keys was compared value by value above. Only this pair is measured
    // so: measuring every CRS of a name's other methods costs every text
    // that matches nothing.
    constexpr epsg_code mercator_2sp = 9805;
    constexpr epsg_code mercator_1sp = 9804;
    const auto other_terms = [&](epsg_code conversion) {
        const epsg_code method = method_of_conversion(conversion);
        return method == mercator_1sp &&
               !same_keys(definition_tree_of(method),
                          registry_.candidate_tree(conversion, angular_unit_, methods_, *trees_));
    };
    if (!any_ && projection_ != nullptr && !methods_.empty() && methods_.front() == mercator_2sp)
        for (const auto& [candidate_crs, conversion] : candidates)
            if (other_terms(conversion))
                consider(candidate_crs, conversion, true);
    if (any_) {
        codes_.projected = best_;
        codes_.projection_method = method_of_projected(best_);
    }
}

} // namespace Hvl::geo2
