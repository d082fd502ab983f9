/*
 * Reads, tests and rewrites coordinate system definitions held as well-known text. The text is
 * parsed into a wkt_object tree, nodes are found by keyword and edited in place, and the tree is
 * written back. A tree's root may be the definition itself or a node without keyword whose
 * children are the definitions. NormaliseCrsText chains the main steps: identify codes, apply
 * registry names, then pass the text through a coordinate_manager. The registry and the geoid
 * model store may both be absent, and the lookups made here on the registry object run under its
 * mutex.
 */
#include "geo2/manager/catalogue_wkt.h"

#include "geo2/grids/grid_model_item.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/manager_normalisation.h"
#include "geo2/manager/wkt_definition_utils.h"
#include "geo2/objects/items.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/model_descriptions.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/reformat.h"
#include "geo2/wkt/wkt_object.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace Hvl::geo2::catalogue_wkt {

using wkt::wkt_object;

namespace {

// IsTrivialName compares these with the whole name, case included: "Irish Grid" is trivial, "Irish
// Grid 2" is not.
constexpr std::array<std::string_view, 19> trivial_names = {
    "Mercator",
    "Albers Equal Area",
    "American Polyconic",
    "Lambert Azimuthal Equal Area",
    "Hotine Oblique Mercator (Variant A)",
    "Hotine Oblique Mercator (Variant B)",
    "Hotine Oblique Mercator (RSO)",
    "Hotine Oblique Mercator",
    "Oblique Mercator",
    "Lambert Conic Conformal (2SP Belgium)",
    "Lambert Conic Conformal (1SP West Orientated)",
    "Lambert Conic Conformal (2SP Michigan)",
    "Cassini-Soldner",
    "Equirectangular (Spherical Earth)",
    "New Zealand Map Grid",
    "Stereographic",
    "Tangent Plane",
    "Irish Grid",
    "Local Construction Grid",
};

// These are searched for anywhere in a name, so "X / Transverse Mercator (South Oriented)" is
// trivial too. The search is case-sensitive, hence the entries with both "Oriented" and
// "oriented".
constexpr std::array<std::string_view, 13> trivial_parts = {
    "Transverse Mercator (North Oriented)",
    "Transverse Mercator (South Oriented)",
    "Transverse Mercator (North Orientated)",
    "Transverse Mercator (South Orientated)",
    "Transverse Mercator (North Hemisphere)",
    "Transverse Mercator (South Hemisphere)",
    "Transverse Mercator (North oriented)",
    "Transverse Mercator (South oriented)",
    "Lambert Conic Conformal (One Standard Parallel)",
    "Lambert Conic Conformal (Two Standard Parallels)",
    "Dutch Datum (RD) / Stereographic",
    "OS GB 1936 / Transverse Mercator (North Oriented)",
    "OS GB 1936 / Transverse Mercator (North Orientated)",
};

constexpr std::array<std::string_view, 8> wkt1_crs_keywords = {"COMPD_CS", "FITTED_CS", "GEOCCS",  "GEOGCS",
                                                               "LOCAL_CS", "PROJCS",    "VERT_CS", "VDATUM"};
constexpr std::array<std::string_view, 5> wkt2_crs_keywords = {"GEODCRS", "GEODETICCRS", "PROJCRS", "PROJECTEDCRS",
                                                               "COMPOUNDCRS"};

// HasForeignPrefix compares exactly three characters and StripNamePrefix erases three, so an entry
// of another length would break them.
constexpr std::array<std::string_view, 5> foreign_prefixes = {"HG_", "HP_", "HC_", "HV_", "HL_"};

// Each entry ends with its only underscore. ReplaceNamePrefix cuts the name after its first
// underscore and compares that piece with a whole entry, so an entry with an inner underscore
// could not match.
constexpr std::array<std::string_view, 14> replaceable_prefixes = {
    "HG_", "HP_", "HC_", "HD_", "HV_", "HL_", "HGC_", "HPC_", "HCC_", "HDC_", "HVC_", "HLC_", "D_", "GCS_"};

bool holds_named_parameter(const wkt_object& node, std::string_view name)
{
    return node.find_named("PARAMETER", name) != nullptr;
}

// The second value of a UNIT as a number text: as written when it reads as
// a number, else the number it reads as.
std::string w_number_text(const wkt_object& unit)
{
    const std::string text = unit.value(1);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    // strtod must consume the whole text: "0.3048" is kept as written, while "0.3048m" stops at
    // the "m" and takes the numeric path below. An empty text also stops at its terminator, so it
    // needs its own test.
    if (!text.empty() && end && *end == '\0')
        return text;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", unit.value_as_double(1));
    return buffer;
}

std::string trim(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    // isspace is undefined for negative char values, hence the cast. For a text of blanks only,
    // first reaches last and the result is empty.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

} // namespace

bool HoldsKeyword(const wkt_object& node, const char* keyword) { return node.find(keyword) != nullptr; }

const wkt_object* CrsNodeOf(const wkt_object& tree) { return tree.keyword().empty() ? tree.child(0) : &tree; }

wkt_object* CrsNodeOf(wkt_object& tree) { return tree.keyword().empty() ? tree.child(0) : &tree; }

// ---- normalisation ----------------------------------------------------------------

bool GeocentricToGeographic(predefined::guarded_registry registry, const std::string& text, std::string& out)
{
    // The GEOCCS node becomes a GEOGCS in place: the keyword changes, old axes and unit go, and
    // latitude and longitude axes with their unit are requested from the registry. Without a
    // GEOCCS the result is false and out is untouched.
    wkt_object tree(text);
    wkt_object* node = tree.find("GEOCCS");
    if (!node)
        return false;
    node->set_keyword("GEOGCS");
    // Runs from the last child down to index 1, so a removal does not shift children still to be
    // visited; with three children it visits 2, then 1. The first child is not examined and stays.
    for (size_t i = node->child_count(); i-- > 1;) {
        const std::string& keyword = node->child(i)->keyword();
        if (keyword == "AXIS" || keyword == "UNIT")
            node->remove_child_at(i);
    }
    std::string axes;
    std::string unit;
    if (registry) {
        const std::lock_guard lock(*registry.mutex);
        epsg_code unit_code = 0;
        // unit_code is passed to axes_wkt before unit_wkt uses it, so the two calls must keep this
        // order.
        axes = registry.registry->axes_wkt(
            "Ellipsoidal 2D CS. Axes: latitude, longitude. Orientations: north, east. UoM: degree", unit_code,
            nullptr);
        unit = registry.registry->unit_wkt(unit_code, nullptr);
    }
    const wkt_object axis_nodes(axes);
    for (size_t i = 0; i < 2 && i < axis_nodes.child_count(); ++i)
        node->add_child(*axis_nodes.child(i));
    const wkt_object unit_nodes(unit);
    if (unit_nodes.child_count() > 0)
        node->add_child(*unit_nodes.child(0));
    out = tree.to_wkt(false);
    return true;
}

// Maps several PROJECTION names to one common name; "Gauss_Kruger" becomes "Transverse Mercator".
// The match is exact, and an unlisted name or a missing PROJECTION gives false with the tree
// unchanged. True means that the name was recognised; a first value that is not text is left alone
// even then.
bool RenameProjections(wkt_object& tree)
{
    wkt_object* projection = tree.find("PROJECTION");
    if (!projection)
        return false;
    const std::string name = projection->name();
    std::string replacement;
    if (name == "Double_Stereographic")
        replacement = "Oblique Stereographic";
    else if (name == "Hotine_Oblique_Mercator_Azimuth_Natural_Origin" ||
             name == "Rectified_Skew_Orthomorphic_Natural_Origin")
        replacement = "Hotine Oblique Mercator";
    else if (name == "Hotine_Oblique_Mercator_Azimuth_Center" || name == "Rectified_Skew_Orthomorphic_Center")
        replacement = "Oblique Mercator";
    else if (name == "Stereographic_North_Pole" || name == "Stereographic_South_Pole" ||
             name == "HPC_Stereographic_North_Pole")
        replacement = "Polar Stereographic";
    else if (name == "Gauss_Kruger")
        replacement = "Transverse Mercator";
    else
        return false;
    if (projection->value_type(0) == wkt::value_text)
        projection->set_text_value(0, replacement);
    return true;
}

// Replaces a node that names a geoid file by the Geoid_Height_Model node exported from the store's
// model of that file. A node that already has a file_format parameter is left as it is. True is
// returned only after the store's node has been put in.
bool UpdateGeoidParamMt(const predefined::geoid_model_store* store, wkt_object& node)
{
    if (holds_named_parameter(node, "file_format"))
        return false;
    const wkt_object* parameter = node.find_named("PARAMETER", "geoid_model_file");
    if (!parameter)
        return false;
    const std::string file = parameter->value(1);
    if (file.empty())
        return false;
    if (is_tin_model_file(file)) {
        const wkt_object model(predefined::geoid_model_wkt(file, 900));
        if (const wkt_object* param_mt = model.find("PARAM_MT")) {
            const wkt_object copy = *param_mt;
            node = copy;
        }
        return false;
    }
    if (!store)
        return false;
    // The file name is compared with the store's model files; it reaches
    // no file system call here.
    const predefined::geoid_model_ptr model = geoid_model_of_file(*store, file);
    if (!model)
        return false;
    const wkt_object exported(predefined::model_wkt_for_export(*model));
    const wkt_object* param_mt = exported.find_named("PARAM_MT", "Geoid_Height_Model");
    if (!param_mt)
        return false;
    const wkt_object copy = *param_mt;
    node = copy;
    return true;
}

// Considers only top nodes that are a TRANSFORM containing a VERT_CS. Where there is a CONCAT_MT,
// each of its steps is a candidate; a PARAM_MT is looked up only when there is none. Nodes are
// replaced in place, so the child indices of the loops stay valid.
bool UpdateGeoidTransforms(const predefined::geoid_model_store* store, wkt_object& tree)
{
    bool changed = false;
    wkt_object* root = tree.keyword().empty() ? &tree : nullptr;
    const size_t count = root ? root->child_count() : 1;
    for (size_t i = 0; i < count; ++i) {
        wkt_object* top = root ? root->child(i) : &tree;
        if (top->keyword() != "TRANSFORM" || !top->find("VERT_CS"))
            continue;
        if (wkt_object* concat = top->find("CONCAT_MT")) {
            for (size_t c = 0; c < concat->child_count(); ++c) {
                wkt_object* step = concat->child(c);
                if (holds_named_parameter(*step, "geoid_model_file") && UpdateGeoidParamMt(store, *step))
                    changed = true;
            }
        } else if (wkt_object* param_mt = top->find("PARAM_MT")) {
            if (holds_named_parameter(*param_mt, "geoid_model_file") && UpdateGeoidParamMt(store, *param_mt))
                changed = true;
        }
    }
    return changed;
}

// The codes are written into the tree before names are collected from it. The lock covers only the
// collecting, since the renaming works on the caller's tree. Without a registry the name map stays
// empty. The result is true on every path.
bool ApplyEpsgNames(predefined::guarded_registry registry, const epsg_crs_codes& codes, wkt_object& tree)
{
    epsg_registry::add_authority_codes(&tree, codes);
    name_substitution_map names;
    if (registry) {
        const std::lock_guard lock(*registry.mutex);
        registry.registry->collect_epsg_names(&tree, names);
    }
    wkt::rename_tree(&tree, names);
    return true;
}

// Builds the text into a coordinate_manager, normalises that and writes it back. On false the text
// is unchanged; on true it is replaced unless the writer returned nothing. Only the build is
// inside the try block, so an exception from a later step reaches the caller.
bool NormaliseThroughCoordinateManager(predefined::guarded_registry registry,
                                       const predefined::geoid_model_store* store, std::string& text)
{
    wkt::object_builder builder;
    coordinate_manager manager;
    try {
        if (!builder.build_coordinate_manager_from_text(text, manager, true))
            return false;
    } catch (...) {
        // A grid the text names that cannot be read: not a definition here.
        return false;
    }
    normalise_coordinate_manager(registry, manager, authority());
    if (store)
        assign_geoid_model_ids(manager, *store);
    wkt::object_writer writer(0);
    // The metadata is held by the builder and would not reach the written text through the manager
    // argument, so it is handed over separately.
    writer.metadata = builder.metadata();
    const std::string written = writer.coordinate_manager_to_text(manager, true);
    if (!written.empty())
        text = written;
    return true;
}

void RenameInTree(wkt_object& tree, const std::string& old_name, const std::string& new_name)
{
    wkt::rename_tree(&tree, name_substitution_map{{old_name, new_name}});
}

// The text is parsed and written anew even when no name matches, so its layout can change.
void RenameInText(std::string& text, const std::string& old_name, const std::string& new_name)
{
    wkt_object tree(text);
    RenameInTree(tree, old_name, new_name);
    text = tree.to_wkt(false);
}

// ---- tests ------------------------------------------------------------------------------

bool HasForeignPrefix(const std::string& name)
{
    if (name.size() < 3)
        return false;
    for (std::string_view prefix : foreign_prefixes)
        if (name.compare(0, 3, prefix) == 0)
            return true;
    return false;
}

// Removes one prefix at most: "HG_HP_Area" becomes "HP_Area", and a name that is just "HG_"
// becomes empty.
void StripNamePrefix(std::string& name)
{
    if (HasForeignPrefix(name))
        name.erase(0, 3);
}

bool IsWkt1CrsText(const std::string& text)
{
    // Only the head of the text is checked, without parsing: the part before the first square
    // bracket, trimmed, must equal a listed keyword in capitals. " PROJCS [" passes; lower case or
    // a definition written with round brackets does not.
    const size_t bracket = text.find('[');
    if (text.empty() || bracket == std::string::npos)
        return false;
    const std::string keyword = trim(text.substr(0, bracket));
    for (std::string_view k : wkt1_crs_keywords)
        if (keyword == k)
            return true;
    return false;
}

// Expects the bare keyword, already cut out and trimmed, whereas IsWkt1CrsText takes a full text.
bool IsWkt2CrsKeyword(const std::string& keyword)
{
    for (std::string_view k : wkt2_crs_keywords)
        if (keyword == k)
            return true;
    return false;
}

bool IsTrivialName(const std::string& name)
{
    for (std::string_view n : trivial_names)
        if (name == n)
            return true;
    for (std::string_view n : trivial_parts)
        if (name.find(n) != std::string::npos)
            return true;
    return false;
}

bool IsTrivialCrsText(const std::string& text)
{
    // These text tests come before the parse that CrsName needs. The first is a substring search,
    // so VERT_DATUM satisfies it as well; a text without it is trivial whatever its name.
    if (text.find("DATUM") == std::string::npos || !IsWkt1CrsText(text))
        return true;
    const std::string name = CrsName(text);
    // "Unnamed_Vert_CS" is the name that NameUnnamedVerticalCs puts in, so a system named that way
    // still counts as trivial.
    return IsTrivialName(name) || name.find("Unnamed Vert CS") != std::string::npos ||
           name.find("Unnamed_Vert_CS") != std::string::npos;
}

// A FITTED_CS found in the tree decides at once. Otherwise the TRANSFORM found under each top node
// is checked for a PARAM_MT with the value "engineering" among its direct children; one nested
// deeper, for instance in a CONCAT_MT, does not count.
bool IsEngineeringOrFitted(const wkt_object& tree)
{
    if (tree.find("FITTED_CS"))
        return true;
    const size_t count = tree.keyword().empty() ? tree.child_count() : 1;
    for (size_t i = 0; i < count; ++i) {
        const wkt_object* top = tree.keyword().empty() ? tree.child(i) : &tree;
        const wkt_object* transform = top->find("TRANSFORM");
        if (!transform)
            continue;
        for (const wkt_object& child : transform->children())
            if (child.keyword() == "PARAM_MT" && child.has_value("engineering"))
                return true;
    }
    return false;
}

namespace {

// Both entries and their transform, for the two transform questions.
struct transform_probe {
    // The entries must stay declared before transform: its constructor receives their addresses,
    // and the member order makes them exist first and be destroyed last.
    CrsEntry source;
    CrsEntry target;
    CrsTransform transform;

    transform_probe(predefined::guarded_registry registry, const predefined::geoid_model_store* store,
                    const std::string& from, const std::string& to)
        : source(registry, from), target(registry, to), transform(registry, store, &source, &target, 0)
    {
    }
};

} // namespace

bool NeedsTransformation(predefined::guarded_registry registry, const predefined::geoid_model_store* store,
                         const std::string& source, const std::string& target, bool strict)
{
    const transform_probe probe(registry, store, source, target);
    // False therefore means either that the transform is an identity or that it is not valid; the
    // caller cannot tell these apart.
    if (!probe.transform.valid)
        return false;
    return !probe.transform.IsIdentity(strict);
}

double VerticalUnitRatio(predefined::guarded_registry registry, const predefined::geoid_model_store* store,
                         const std::string& source, const std::string& target)
{
    const transform_probe probe(registry, store, source, target);
    // 1.0 is the neutral factor, so a caller that multiplies by the ratio leaves heights unscaled
    // when the transform is not valid.
    return probe.transform.valid ? probe.transform.VerticalScale() : 1.0;
}

// ---- text accessors and editors ----------------------------------------------------------

std::string CrsName(const wkt_object& tree)
{
    const wkt_object* node = CrsNodeOf(tree);
    return node ? node->name() : std::string();
}

std::string CrsName(const std::string& text) { return CrsName(wkt_object(text)); }

std::string HorizontalUnitText(const std::string& text)
{
    const wkt_object tree(text);
    // PROJCS is tried first because it contains a GEOGCS with its own angular unit. For a
    // projected system in metres the result is thus the metre, not the degree.
    const wkt_object* node = tree.find("PROJCS");
    if (!node)
        node = tree.find("GEOGCS");
    if (!node)
        return std::string();
    const wkt_object* unit = node->find_child("UNIT");
    return unit ? unit->to_wkt(false) : std::string();
}

std::string DatumName(const std::string& text)
{
    const wkt_object tree(text);
    const wkt_object* datum = tree.find("DATUM");
    return datum ? datum->name() : std::string();
}

// Gives the horizontal system in text the unit found in source_text. Without a PROJCS or GEOGCS
// the text is not touched; when only a unit is missing, nothing is copied but the text is still
// written anew.
void CopyHorizontalUnit(std::string& text, const std::string& source_text)
{
    wkt_object tree(text);
    wkt_object* node = tree.find("PROJCS");
    if (!node)
        node = tree.find("GEOGCS");
    if (!node)
        return;
    wkt_object* unit = node->find_child("UNIT");
    const wkt_object source_tree(source_text);
    const wkt_object* source = source_tree.find("UNIT");
    if (unit && source) {
        // The factor is taken as written, not through a double.
        wkt_object rebuilt;
        rebuilt.set_keyword("UNIT");
        rebuilt.add_text_value(source->name());
        rebuilt.add_number_text(w_number_text(*source));
        // Values after the factor, and the children, come from the old target unit, so up to here
        // only the name and factor change.
        for (size_t i = 2; i < unit->value_count(); ++i)
            rebuilt.add_number_text(unit->value(i));
        for (const wkt_object& child : unit->children())
            rebuilt.add_child(child);
        *unit = std::move(rebuilt);
        // Looked up after the assignment above, which replaces the unit's children. A source
        // without authority removes the target's; if both have one, only value 1 is copied; if
        // only the source has one, it is added whole.
        wkt_object* unit_authority = unit->find("AUTHORITY");
        const wkt_object* source_authority = source->find("AUTHORITY");
        if (!source_authority) {
            if (unit_authority)
                unit->remove_all("AUTHORITY");
        } else if (unit_authority) {
            unit_authority->set_text_value(1, source_authority->value(1));
        } else {
            unit->add_child(*source_authority);
        }
    }
    text = tree.to_wkt(false);
}

// 0 stands for a null node and for a node without an HVL authority, so it cannot serve as a real
// code. AUTHORITY["HVL","123"] gives 123.
int32_t HvlAuthorityCode(const wkt_object* node)
{
    if (!node)
        return 0;
    const wkt_object* authority = node->find_child("AUTHORITY", "HVL");
    return authority ? wkt::text_to_int32(authority->value(1)) : 0;
}

// Code 0 is refused because it means no code. Without overwrite, an existing nonzero code stays
// and the result is false. The null test may come after the first call because HvlAuthorityCode
// accepts null.
bool SetHvlAuthorityCode(wkt_object* node, int32_t code, bool overwrite)
{
    const int32_t existing = HvlAuthorityCode(node);
    if (!node || code == 0)
        return false;
    if (existing != 0) {
        if (!overwrite)
            return false;
        wkt_object* authority = node->find_child("AUTHORITY", "HVL");
        if (authority->value_type(1) == wkt::value_text)
            authority->set_text_value(1, std::to_string(code));
        return true;
    }
    // The code is stored as text, the value type that the overwrite branch above requires before
    // it replaces a code.
    wkt_object authority;
    authority.set_keyword("AUTHORITY");
    authority.add_text_value("HVL");
    authority.add_text_value(std::to_string(code));
    node->add_child(authority);
    return true;
}

// Swaps a known prefix for the given one, or else puts the given one in front. With "GCS_",
// "HG_Area" becomes "GCS_Area", while "WGS_1984" has the unlisted head "WGS_" and becomes
// "GCS_WGS_1984"; a second run changes neither. A name without underscore is compared whole and
// matches no entry.
void ReplaceNamePrefix(const std::string& prefix, std::string& name)
{
    const size_t underscore = name.find('_');
    const size_t head = underscore == std::string::npos ? name.size() : underscore + 1;
    for (std::string_view p : replaceable_prefixes) {
        if (name.compare(0, head, p) == 0) {
            name.erase(0, head);
            // head was measured before the erase, so the loop must not go on comparing with it.
            break;
        }
    }
    name.insert(0, prefix);
}

// Returns an empty text when there is no GEOGCS. Empty names stay empty; a datum "WGS_1984"
// becomes "D_WGS_1984" and keeps that name if the result is passed in again.
std::string ApplyGeographicPrefixes(const std::string& text)
{
    wkt_object tree(text);
    wkt_object* geogcs = tree.find("GEOGCS");
    if (!geogcs)
        return std::string();
    if (std::string name = geogcs->name(); !name.empty()) {
        ReplaceNamePrefix("GCS_", name);
        geogcs->set_text_value(0, name);
    }
    if (wkt_object* datum = tree.find("DATUM")) {
        if (std::string name = datum->name(); !name.empty()) {
            ReplaceNamePrefix("D_", name);
            datum->set_text_value(0, name);
        }
    }
    return tree.to_wkt(false);
}

std::string NormaliseCrsText(predefined::guarded_registry registry, const predefined::geoid_model_store* store,
                             const std::string& text)
{
    epsg_crs_codes codes;
    wkt_object tree(text);
    if (registry) {
        const std::lock_guard lock(*registry.mutex);
        registry.registry->identify_crs(&tree, codes);
    }
    // The lock above has ended here because ApplyEpsgNames locks the same mutex itself; holding it
    // across the call would deadlock if the mutex is not recursive.
    ApplyEpsgNames(registry, codes, tree);
    std::string out = tree.to_wkt(false);
    // A false result leaves out as it is, so the caller still gets the text with the names applied
    // above.
    NormaliseThroughCoordinateManager(registry, store, out);
    return out;
}

bool NameUnnamedVerticalCs(const std::string& text, std::string& out)
{
    wkt_object tree(text);
    // A tree without children leaves out as the caller passed it, yet the result is true, so out
    // needs a usable value beforehand.
    if (tree.child_count() == 0)
        return true;
    tree.rename_all("VERT_CS", "", "Unnamed_Vert_CS");
    out = tree.to_wkt(false);
    return true;
}

std::string FormatWkt(const std::string& text)
{
    wkt::format_options options;
    options.multi_line = true;
    options.fill = ' ';
    options.width = 4;
    options.bracket_style = 1;
    return wkt::reformat_text(options, text);
}

std::string CompactWktText(const std::string& text) { return wkt::compact_wkt(text); }

int64_t EffectiveEpsgCodeOfText(const std::string&) { return 0; }

} // namespace Hvl::geo2::catalogue_wkt
