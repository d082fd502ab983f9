/*
 * Assembles the WKT text of one predefined entry from model stores, registry and the entry itself.
 * Model texts are fetched first, the registry's CRS and transformation texts next under its mutex,
 * and the rest works on local strings and trees. The transformation is rearranged by
 * transformation_part, the joined text is parsed once more to change underscores, and
 * children_text writes it out before the metadata. The registry's naming style is the shared state
 * that is changed on the way.
 */
#include "geo2/registry/definition_wkt.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/model_descriptions.h"
#include "geo2/wkt/metadata_info.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/wkt_object.h"

namespace Hvl::geo2::predefined {

namespace {

// Sets the registry's naming style for a scope and the previous one back.
class naming_style_scope {
public:
    // previous_ is read in the initializer list, before the body changes the style; the other way
    // round the destructor would set back the new style.
    naming_style_scope(epsg_registry& registry, int style)
        : registry_(registry), previous_(registry.naming_prefixes().style)
    {
        wkt_naming::set_style(registry_, style);
    }
    ~naming_style_scope() { wkt_naming::set_style(registry_, previous_); }
    naming_style_scope(const naming_style_scope&) = delete;
    naming_style_scope& operator=(const naming_style_scope&) = delete;

private:
    epsg_registry& registry_;
    int previous_;
};

// Zero stands for no AUTHORITY node or an authority other than "EPSG"; AUTHORITY["EPSG","4326"]
// gives 4326.
int32_t node_epsg_code(const wkt::wkt_object& node)
{
    const wkt::wkt_object* authority = node.find_child("AUTHORITY");
    return authority && authority->value(0) == "EPSG" ? int_or_zero(authority->value(1)) : 0;
}

std::string children_text(const wkt::wkt_object& root)
{
    std::string text;
    for (const wkt::wkt_object& node : root.children()) {
        if (!text.empty())
            text += ',';
        text += node.to_wkt(false);
    }
    return text;
}

// Step of the transformation: the other geographic CRS and the
// transformation with its two geographic CRS in front; empty when the
// transformation has fewer than two.
std::string transformation_part(const std::string& transformation, int32_t own_geographic)
{
    wkt::wkt_object parsed;
    if (transformation.empty() || !parsed.parse(transformation))
        return {};
    const wkt::wkt_object* root = parsed.first_child();
    if (root == nullptr)
        return {};
    const wkt::wkt_object* first = nullptr;
    const wkt::wkt_object* second = nullptr;
    // first and second point into parsed, so the new order is built in a separate tree. With more
    // than two GEOGCS children, second ends up as the last one and those between are not carried
    // over.
    for (const wkt::wkt_object& child : root->children()) {
        if (child.keyword() != "GEOGCS")
            continue;
        if (first == nullptr)
            first = &child;
        else
            second = &child;
    }
    if (first == nullptr || second == nullptr)
        return {};
    wkt::wkt_object rebuilt;
    rebuilt.set_keyword(root->keyword());
    rebuilt.add_text_value(root->name());
    rebuilt.add_child(*first);
    rebuilt.add_child(*second);
    for (const wkt::wkt_object& child : root->children())
        if (child.keyword() != "GEOGCS")
            rebuilt.add_child(child);
    // With own code 4326 and the pair 4312, 4326 the first is the other CRS; with 4326, 4312 it is
    // the second. If neither has the own code, the second is taken.
    const wkt::wkt_object& other = node_epsg_code(*second) == own_geographic ? *first : *second;
    return other.to_wkt(false) + "," + rebuilt.to_wkt(false);
}

} // namespace

std::string definition_wkt(const wkt::predefined_info& entry, guarded_registry registry,
                           const geoid_model_store& geoids, const shift_model_store& shifts, const wall_clock& clock)
{
    if (entry.code == 0)
        return {};
    // The descriptions first: no cache lock is taken under the registry's.
    std::string shift_text;
    // A transformation code takes precedence over a shift model. A model that is not found leaves
    // its text empty, and the definition is built without that part.
    if (entry.transformation_code == 0 && entry.shift_model_id != 0) {
        const Hvl::uint128 id = model_identifier(entry.shift_model_id);
        if (const shift_model_ptr model = shifts.find_first([id](const wkt::shift_model_info& m) { return m.id == id; }))
            shift_text = shift_model_wkt_for_export(*model);
    }
    std::string geoid_text;
    if (entry.geoid_model_id != 0) {
        const Hvl::uint128 id = model_identifier(entry.geoid_model_id);
        if (const geoid_model_ptr model = geoids.find_first([id](const wkt::geoid_model_info& m) { return m.id == id; }))
            geoid_text = model_wkt_for_export(*model);
    }

    std::string transformation = shift_text;
    std::string crs = entry.crs_wkt;
    if (registry && (entry.transformation_code != 0 || entry.crs_code != 0)) {
        const std::lock_guard lock(*registry.mutex);
        // Declared after the lock, so it is destroyed before it: the old style is back before
        // another thread can take the mutex.
        const naming_style_scope plain(*registry.registry, 0);
        if (entry.transformation_code != 0)
            transformation = "," + registry.registry->transformation_wkt_by_code(entry.transformation_code, 0, nullptr);
        if (entry.crs_code != 0)
            crs = registry.registry->crs_wkt(entry.crs_code, false, 0, nullptr);
    } else if (entry.crs_code != 0) {
        crs.clear(); // no registry: an unknown CRS
    }

    wkt::wkt_object crs_tree;
    crs_tree.parse(crs);
    // A PROJCS holds its GEOGCS as a nested node, so the whole tree is searched by keyword. own
    // points into crs_tree, which must stay alive until its code is read.
    const wkt::wkt_object* own = crs_tree.find("GEOGCS");
    const std::string other = transformation_part(transformation, own ? node_epsg_code(*own) : 0);
    if (!other.empty())
        crs += "," + other;
    if (!geoid_text.empty())
        crs += "," + geoid_text;

    // Parsed again because crs has grown since crs_tree was built. The metadata is added after the
    // underscores are changed, so entry.name keeps its own.
    wkt::wkt_object tree;
    tree.parse(crs);
    tree.underscores_to_spaces();

    wkt::metadata_info metadata;
    metadata.name = entry.name;
    metadata.source = "HVL";
    metadata.code = entry.code;
    metadata.version = 2.0;
    if (clock)
        metadata.timestamp = wkt::local_time_text(clock());
    return children_text(tree) + "," + wkt::object_writer(1).metadata_to_text(metadata);
}

} // namespace Hvl::geo2::predefined
