/*
 * Builds TRANSFORM texts for height models that have no description file of their own. Both
 * builders lay out the tree alike: the parameter node first, then the geographic CRS, a local
 * level node for height corrections, and the vertical CRS 5714 or the one the caller names. The
 * CRS nodes come from the registry, which is locked for one look-up at a time; a CRS without text
 * is simply missing from the result. Local models are parsed back into a model object, while
 * catalogue entries are handed out as texts, and one that fails does not stop the others.
 */
#include "geo2/registry/local_models.h"

#include "foundation/string_utils.h"
#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/model_descriptions.h"
#include "geo2/registry/settings.h"
#include "geo2/wkt/model_info.h"
#include "geo2/wkt/object_writer.h"
#include "infrastructure/HLog.h"

#include <array>
#include <utility>

namespace Hvl::geo2::predefined {

namespace {

constexpr const char* local_level_crs =
    "VERT_CS[\"Local Height Level\",VERT_DATUM[\"Local Height Level Model\",2005],AXIS[\"height\",UP],"
    "UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]]";

// The same node, as the catalogue's texts carry it.
constexpr const char* local_level_crs_spread = "VERT_CS[\"Local Height Level\", \n"
                                               "  VERT_DATUM[\"Local Height Level Model\", 2005], \n"
                                               "  AXIS[\"height\", UP], \n"
                                               "  UNIT[\"meter\", 1, AUTHORITY[\"EPSG\", \"9001\"]]]";

// Changes only the letters a to z, whatever the locale, so the bytes of other characters pass
// through untouched.
std::string fold_upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The lock ends with this function, so parsing the text and changing the tree happen outside it.
// Without a registry the text is empty, which append_text ignores.
std::string crs_text(guarded_registry registry, int32_t code)
{
    if (!registry)
        return {};
    const std::lock_guard lock(*registry.mutex);
    return registry.registry->crs_wkt(code, false, 0, nullptr);
}

// An empty or unreadable text leaves the tree as it was and the caller is not told, so a missing
// CRS shows only in the finished text.
void append_text(wkt::wkt_object& tree, const std::string& text)
{
    if (text.empty())
        return;
    wkt::wkt_object parsed;
    if (!parsed.parse(text))
        return;
    for (const wkt::wkt_object& node : parsed.children())
        tree.add_child(node);
}

} // namespace

bool is_local_model_id(const Hvl::uint128& id) { return id == model_identifier(900) || id == model_identifier(1900); }

int32_t datum_family_crs_code(const std::string& name)
{
    // Only the argument is folded, so the names here must be in capitals. The whole name has to
    // match: "nad83" becomes "NAD83" and gives 4269, but "ITRF2014" matches no row, not even
    // "ITRF", and gives 4326.
    static const std::array<std::pair<const char*, int32_t>, 8> table = {{{"NAD83", 4269},
                                                                          {"NZGD2000", 4167},
                                                                          {"ITRF", 7911},
                                                                          {"ITRF2008", 7911},
                                                                          {"ITRF2005", 7910},
                                                                          {"ITRF2000", 7909},
                                                                          {"ETRS89", 4258},
                                                                          {"GDA94", 4283}}};
    const std::string upper = fold_upper(name);
    for (const auto& [family, code] : table)
        if (upper == family)
            return code;
    return 4326;
}

void add_crs_child(guarded_registry registry, wkt::wkt_object& tree, int32_t code)
{
    append_text(tree, crs_text(registry, code));
}

std::string local_model_wkt(guarded_registry registry, const std::string& file_name, int32_t id,
                            int32_t geographic_code, int32_t vertical_code)
{
    if (id != 900 && id != 1900)
        return {};
    wkt::wkt_object root;
    root.set_keyword("TRANSFORM");
    root.add_text_value((id == 900 ? "Local Geoid Height Model - " : "Local Height Level Model - ") + file_name);
    // geoid_model_wkt sets the file name through the tree's value setter.
    append_text(root, geoid_model_wkt(file_name, id));
    add_crs_child(registry, root, geographic_code);
    if (id == 1900)
        append_text(root, local_level_crs);
    add_crs_child(registry, root, vertical_code);
    // This node marks the text as one of the library's own models; export_text in
    // model_descriptions.cpp looks for the same "HVL" name when it removes such a node.
    wkt::wkt_object authority;
    authority.set_keyword("AUTHORITY");
    authority.add_text_value("HVL");
    authority.add_text_value(std::to_string(id));
    root.add_child(authority);
    return root.to_wkt(false);
}

geoid_model_ptr find_or_make_geoid_model(const Hvl::uint128& id, const std::string& file_path,
                                         const std::function<guarded_registry()>& registry_getter)
{
    if (!is_local_model_id(id))
        return find_geoid_models_by_id(id);
    // The search below looks for '/' alone, so it relies on the path being normalized first.
    // "/data/site.zmt" gives "site.zmt", and a path without a slash is used whole.
    const std::string path = Hvl::normalize_directory(file_path, false);
    const size_t slash = path.rfind('/');
    const std::string file_name = slash == std::string::npos ? path : path.substr(slash + 1);
    const guarded_registry registry = registry_getter ? registry_getter() : guarded_registry{};
    auto model = std::make_shared<wkt::geoid_model_info>();
    // The check at the top leaves only two ids, so whatever is not 900 must be 1900.
    const int32_t code = id == model_identifier(900) ? 900 : 1900;
    // A failed parse may have filled some fields already, so the model is replaced by a fresh one.
    // The pointer is never null for a local id; callers have to look at the contents to see
    // whether the description was read.
    if (!model->parse(local_model_wkt(registry, file_name, code, 4326, 5714)))
        *model = wkt::geoid_model_info();
    return model;
}

wkt::wkt_object legacy_height_model_tree(guarded_registry registry, const HeightModelEntry& entry)
{
    grid_model_parameter_list list;
    list.reserve(entry.size());
    for (const auto& [key, value] : entry)
        list.emplace_back(static_cast<grid_model_parameter_id_t>(key), value);
    const grid_model_parameters parameters(list);
    std::unique_ptr<geoid> object = create_geoid(parameters);
    if (!object)
        return {};
    const int32_t id = Hvl::xml::dom::get_attribute_int(entry);
    // The kind follows from the id alone: 900 is a geoid height model, 1900 a height correction.
    const int32_t kind = id >= 1000 ? model_kind::height_correction : model_kind::geoid_height;
    // Metres are only the default; a unit given by the entry must not be overwritten.
    if (!parameters.is_parameter_set(gm_vertical_unit_factor))
        object->set_vertical_unit("metre", 1.0);

    wkt::wkt_object root;
    root.set_keyword("TRANSFORM");
    root.add_text_value(object->name());
    // The model is given a raw pointer while the unique_ptr keeps ownership, so object has to live
    // until the writer has finished.
    const geoid_model model(object.get(), std::string(), 0, kind);
    wkt::wkt_object param_mt;
    if (!wkt::object_writer(1).write_geoid_model(model, param_mt))
        return {};
    root.add_child(param_mt);
    add_crs_child(registry, root, datum_family_crs_code(Hvl::xml::dom::get_attribute(entry, gm_ellipsoid)));
    if (kind == model_kind::height_correction)
        append_text(root, local_level_crs_spread);
    add_crs_child(registry, root, 5714);
    return root;
}

std::vector<std::string> legacy_height_model_wkts(guarded_registry registry,
                                                  const std::function<bool(const int32_t&)>& skip)
{
    // Tested first, so that an empty skip fails even when there is no catalogue or it has no
    // entries; otherwise it would throw only at the first entry.
    if (!skip)
        throw std::bad_function_call();
    std::vector<std::string> texts;
    const std::string path = settings::find_file_path("GEOIDMODELS.xml", settings::geoid_directory);
    if (path.empty())
        return texts;
    for (const HeightModelEntry& entry : LoadHeightModelEntries(path)) {
        const int32_t id = Hvl::xml::dom::get_attribute_int(entry);
        if (skip(id))
            continue;
        // The try block covers a single entry. Errors from loading the catalogue or from skip
        // itself lie outside it and reach the caller.
        try {
            const wkt::wkt_object tree = legacy_height_model_tree(registry, entry);
            // A finished tree has the keyword TRANSFORM; an empty one means that the factory gave
            // no object or the writer refused the model.
            if (tree.keyword().empty()) {
                HLog::Log(HLog::Warning, "geo2 geoid catalogue: model %d left out: no model of its kind", id);
                continue;
            }
            texts.push_back(tree.to_wkt(false));
        } catch (const std::exception& error) {
            HLog::Log(HLog::Warning, "geo2 geoid catalogue: model %d left out: %s", id, error.what());
        }
    }
    return texts;
}

} // namespace Hvl::geo2::predefined
