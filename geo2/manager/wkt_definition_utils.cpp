/*
 * Compares, fingerprints and edits coordinate system definitions held as WKT. Most edits parse the
 * text into a tree, whose top node is a bare document with the definition as its first child,
 * change nodes there and write the tree back as text. Where the meaning matters and not just the
 * nodes, the text is built into a coordinate_manager first, as for epochs and for the check of
 * grid files. Functions that take a guarded registry lock its mutex around their lookups.
 */
#include "geo2/manager/wkt_definition_utils.h"

#include "geo2/grids/vertical_models.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/wkt_object.h"
#include "infrastructure/md5.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>

namespace Hvl::geo2 {

namespace {

// A document is the wrapper around parsed definitions, with neither keyword nor values of its own;
// a node such as GEOGCS fails the test.
bool is_document(const wkt::wkt_object& node) { return node.keyword().empty() && node.value_count() == 0; }

// Folds only A to Z, whatever the locale, so \"EGM.GTX\" equals \"egm.gtx\" while bytes outside
// ASCII must match exactly.
bool equal_ascii_folded(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// The first TRANSFORM, depth first, that holds a PARAM_MT of the name
// somewhere below it.
wkt::wkt_object* find_transform_with_param_mt(wkt::wkt_object& node, const std::string& method)
{
    // The const search is reused for a tree the caller may change; the cast is sound because node
    // itself came in as non-const.
    return const_cast<wkt::wkt_object*>(std::as_const(node).find_containing("TRANSFORM", "PARAM_MT", method));
}

// Removes the first node of the keyword and name: among the direct children
// first, then depth first below them.
bool remove_first_named(wkt::wkt_object& node, const std::string& keyword, const std::string& name)
{
    for (size_t i = 0; i < node.child_count(); ++i) {
        const wkt::wkt_object* c = node.child(i);
        // Returning at once matters: a removal shifts the later children, so the loop could not
        // simply go on with the same index.
        if (c->keyword() == keyword && c->name() == name)
            return node.remove_child_at(i);
    }
    for (size_t i = 0; i < node.child_count(); ++i)
        if (remove_first_named(*node.child(i), keyword, name))
            return true;
    return false;
}

// Looks only at the direct children of the first definition. An AUTHORITY deeper down, say inside
// its DATUM, stays.
bool remove_root_authority(wkt::wkt_object& document, const std::string& authority)
{
    wkt::wkt_object* root = document.child(0);
    if (!root)
        return false;
    for (size_t i = 0; i < root->child_count(); ++i) {
        const wkt::wkt_object* c = root->child(i);
        if (c->keyword() == "AUTHORITY" && c->name() == authority)
            return root->remove_child_at(i);
    }
    return false;
}

} // namespace

// Whole blocks of 64 bytes are hashed straight from the text, then the padded tail. The loop's
// unsigned subtraction cannot wrap, because offset advances only while at least 64 bytes remain. A
// text of exactly 64 bytes leaves rest at 0 and still gets a tail block of padding.
std::array<uint8_t, 16> md5(const std::string& text)
{
    uint32_t state[4];
    std::memcpy(state, MD5_INITIAL_STATE, sizeof state);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    size_t offset = 0;
    for (; size - offset >= 64; offset += 64)
        Md5Transform(state, bytes + offset, state);

    // The tail: the rest, 0x80, zeros to 56 modulo 64, the bit length.
    uint8_t tail[128] = {};
    const size_t rest = size - offset;
    if (rest)
        std::memcpy(tail, bytes + offset, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8 length bytes must fit behind the rest. With rest 55 they fill one
    // block exactly (55 + 1 + 8 = 64); with rest 56 a second block is needed.
    const size_t tail_size = rest < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(size) * 8u;
    // MD5 wants the length in bits with the low byte first: a text of 3 bytes puts 24 at tail[56]
    // and zeros after it.
    for (int i = 0; i < 8; ++i)
        tail[tail_size - 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    for (size_t block = 0; block < tail_size; block += 64)
        Md5Transform(state, tail + block, state);

    std::array<uint8_t, 16> digest{};
    // Each state word is also written low byte first, so the digest does not depend on the byte
    // order of the machine.
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            digest[static_cast<size_t>(4 * w + b)] = static_cast<uint8_t>(state[w] >> (8 * b));
    return digest;
}

std::string md5_hex(const std::string& text)
{
    std::array<uint8_t, 16> digest = md5(text);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (uint8_t byte : digest) {
        // High half first, so that 0x3F becomes \"3f\".
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    // The digest of a definition is not left behind in memory.
    volatile uint8_t* wipe = digest.data();
    // The writes go through a volatile pointer because the compiler could drop plain writes to an
    // array that is about to go out of scope.
    for (size_t i = 0; i < digest.size(); ++i)
        wipe[i] = 0;
    return out;
}

// An empty string means the manager could not be written, so two empty results do not show that
// two managers are equal.
std::string definition_fingerprint(coordinate_manager& manager)
{
    wkt::object_writer writer;
    writer.set_extra_decimals(0);
    wkt::wkt_object tree;
    if (!writer.write_coordinate_manager(manager, tree, false))
        return {};
    return wkt::fingerprint(tree);
}

// Returns an empty text when the definition builds and prepares without an error, otherwise the
// message to show. The builder's own message comes before the general one.
std::string check_coordinate_manager_wkt(const wkt::wkt_object& tree)
{
    wkt::object_builder builder;
    coordinate_manager manager;
    bool built = false;
    try {
        // Built first and prepared apart: preparing opens the grid files, and
        // a missing one is what the caller wants named, not a failed build.
        built = builder.build_coordinate_manager(tree, manager, false);
    } catch (...) {
        built = false;
    }
    if (!built) {
        if (!builder.message_text().empty())
            return builder.message_text();
        return "Error occurred creating coordinate manager";
    }
    std::string unusable;
    try {
        manager.prepare_operations();
    } catch (const std::exception& e) {
        unusable = e.what();
    } catch (...) {
        unusable = "Error occurred creating coordinate manager";
    }
    // Read after preparing, whether or not that threw. An error text from the grid files takes
    // precedence over the exception's, which is used only when the grid files report nothing.
    const std::string files = manager.grid_files().error_text();
    return files.empty() ? unusable : files;
}

bool write_text_file(const std::string& text, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return false;
    // The length is passed explicitly and the stream is binary, so embedded zeros and line ends
    // reach the file unchanged.
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // A failed write or closing flush leaves the file cut short.
    return !out.fail();
}

// Gives an id to geoids that have a model file but no positive id, by looking the file name up in
// the store. Geoids with an id and files the store does not know are left alone.
void assign_geoid_model_ids(coordinate_manager& manager, const predefined::geoid_model_store& store)
{
    for (int32_t d = 0; d < manager.datum_count(); ++d) {
        vertical_datum* record = manager.find_vertical_record(d);
        if (!record)
            continue;
        for (const auto& model : record->models()) {
            auto* gm = dynamic_cast<geoid_model*>(model.get());
            if (!gm || !gm->get_geoid())
                continue;
            // The id is set on a clone, which is then given to the model through set_geoid.
            std::unique_ptr<geoid> clone = gm->get_geoid()->clone();
            if (clone->hvl_id() > 0 || clone->model_file().empty())
                continue;
            const predefined::geoid_model_ptr found = geoid_model_of_file(store, clone->model_file());
            if (!found)
                continue;
            // Only the low 32 bits of the stored id are used: 0x100000005 becomes 5.
            clone->set_hvl_id(static_cast<int32_t>(static_cast<uint32_t>(found->id.low & 0xFFFFFFFFu)), false);
            gm->set_geoid(clone.get());
        }
    }
}

// File names match without regard to ASCII case; with several matches the store's find_first
// decides.
predefined::geoid_model_ptr geoid_model_of_file(const predefined::geoid_model_store& store,
                                                const std::string& file)
{
    return store.find_first(
        [&file](const wkt::geoid_model_info& m) { return equal_ascii_folded(m.model_file, file); });
}

namespace wkt {

// The tree is taken by value, so clearing the names does not touch the caller's tree. Definitions
// that differ only in what clear_names removes get the same fingerprint.
std::string fingerprint(wkt_object tree)
{
    tree.clear_names();
    return md5_hex(tree.to_wkt(false));
}

namespace {
// Finds the node by its address, not its content, so an equal node elsewhere in the tree is not
// removed by mistake.
bool remove_node_below(wkt_object& tree, const wkt_object* node)
{
    if (tree.remove_child(node))
        return true;
    for (size_t i = 0; i < tree.child_count(); ++i)
        if (remove_node_below(*tree.child(i), node))
            return true;
    return false;
}
} // namespace

bool remove_first_node(wkt_object& tree, const std::string& keyword)
{
    const wkt_object* found = tree.find(keyword);
    // The search may return the tree itself, which has no parent here to be removed from; that
    // case gives false.
    return found && found != &tree && remove_node_below(tree, found);
}

bool remove_hvl_authority(wkt_object& document) { return remove_root_authority(document, "HVL"); }

bool remove_epsg_authority(wkt_object& document) { return remove_root_authority(document, "EPSG"); }

bool remove_all_authorities(wkt_object& document) { return remove_all_nodes(document, "AUTHORITY"); }

// True means only that the document had children, not that a node of the keyword was found.
bool remove_all_nodes(wkt_object& document, const std::string& keyword)
{
    if (document.child_count() == 0)
        return false;
    document.remove_all(keyword);
    return true;
}

bool remove_text_only_nodes(wkt_object& document, const std::string& keyword)
{
    if (document.child_count() == 0)
        return false;
    // Runs from the back so that a removal does not shift the children still to be visited. Only
    // direct children count: DATUM[\"x\"] goes, while DATUM[\"x\",SPHEROID[...]] has a child and
    // stays.
    for (size_t i = document.child_count(); i-- > 0;) {
        const wkt_object* c = document.child(i);
        if (c->keyword() == keyword && c->child_count() == 0 && c->value_count() == 1 &&
            c->value_type(0) == value_text)
            document.remove_child_at(i);
    }
    return true;
}

// METADATA is recognised only as the last child of a document. Otherwise false comes back and
// metadata is left unchanged.
bool take_metadata(wkt_object& document, wkt_object& metadata)
{
    if (!is_document(document) || document.child_count() == 0)
        return false;
    const size_t last = document.child_count() - 1;
    if (document.child(last)->keyword() != "METADATA")
        return false;
    // Copied before the removal, which ends the life of the child.
    metadata = *document.child(last);
    return document.remove_child_at(last);
}

bool remove_metadata(wkt_object& document)
{
    wkt_object ignored;
    return take_metadata(document, ignored);
}

bool replace_metadata(wkt_object& document, const wkt_object& metadata)
{
    if (!is_document(document) || document.child_count() == 0)
        return false;
    // The result is ignored on purpose: a document without METADATA at its end simply gains one.
    remove_metadata(document);
    document.add_child(metadata);
    return true;
}

// Swaps the time-dependent PARAM_MT inside its TRANSFORM. The coordinate frame form is looked for
// first, in the whole document, and the position vector form only if that finds nothing.
bool replace_time_dependent_param_mt(wkt_object& document, const wkt_object& param_mt)
{
    std::string method = "time_dependent_coordinate_frame";
    wkt_object* transform = find_transform_with_param_mt(document, method);
    if (!transform) {
        method = "time_dependent_position_vector";
        transform = find_transform_with_param_mt(document, method);
    }
    if (!transform)
        return false;
    wkt_object authority;
    bool had_authority = false;
    // The EPSG authority is taken out and added again after the new PARAM_MT, which keeps it
    // behind the parameters. It is copied first because the pointer is no use after the removal.
    if (const wkt_object* a = transform->find_child("AUTHORITY", "EPSG")) {
        authority = *a;
        had_authority = transform->remove_child(a);
    }
    if (!remove_first_named(*transform, "PARAM_MT", method))
        return false;
    transform->add_child(param_mt);
    if (had_authority)
        transform->add_child(authority);
    return true;
}

// Builds a manager to move the epoch, but puts only the new PARAM_MT back into the parsed text, so
// the other nodes are not rewritten from the manager. The text is assigned last and stays as given
// on every failure.
bool fix_transformation_epoch(std::string& text, double epoch)
{
    object_builder builder;
    coordinate_manager manager;
    if (!builder.build_coordinate_manager_from_text(text, manager, true))
        return false;
    manager.update_epochs(epoch);
    const transformation_matrix_epoch* found = nullptr;
    // Stops at the first transformation that has an epoch; others are passed over because the cast
    // gives null.
    for (int32_t i = 0; i < manager.transformation_count() && !found; ++i)
        if (const transformation_definition* d = manager.transformation_at(i))
            found = dynamic_cast<const transformation_matrix_epoch*>(d->get_transformation());
    if (!found)
        return false;
    object_writer writer;
    wkt_object param_mt;
    if (!writer.write_helmert_param_mt(found, param_mt))
        return false;
    wkt_object document(text);
    if (!replace_time_dependent_param_mt(document, param_mt))
        return false;
    text = document.to_wkt(false);
    return true;
}

// Moves the epoch in a copy, builds a manager from the result and writes the whole definition
// afresh. The caller's text changes only when every step has succeeded.
bool normalise_epoch_definition(predefined::guarded_registry registry, std::string& text, double epoch)
{
    std::string fixed = text;
    if (!fix_transformation_epoch(fixed, epoch))
        return false;
    object_builder builder;
    coordinate_manager manager;
    if (!builder.build_coordinate_manager_from_text(fixed, manager, true))
        return false;
    object_writer writer(0);
    writer.set_indented(true);
    const std::string written = writer.coordinate_manager_to_text(manager, true);
    if (written.empty())
        return false;
    text = underscore_projection_name(registry, written);
    return true;
}

bool normalise_epoch_definition(std::string& text, double epoch)
{
    return normalise_epoch_definition(predefined::shared_epsg_registry(), text, epoch);
}

std::string underscore_projection_name(predefined::guarded_registry registry, const std::string& text)
{
    wkt_object document(text);
    wkt_object* projection = document.find("PROJECTION");
    // Even without a PROJECTION the text comes back as the parser read it, so its layout may
    // differ from the input.
    if (!projection)
        return document.to_wkt(false);
    std::string name;
    if (const wkt_object* authority = projection->find_child("AUTHORITY", "EPSG"); authority && registry) {
        const epsg_code code = authority->value_as_int(1);
        // The lock covers just the registry lookup and ends with this block, before the text is
        // written.
        const std::lock_guard lock(*registry.mutex);
        name = registry.registry->underscore_projection_name(code);
    }
    // Reached without an EPSG authority, without a registry or when the registry has no name:
    // spaces are replaced instead, so \"Transverse Mercator\" becomes \"Transverse_Mercator\".
    if (name.empty()) {
        name = projection->name();
        std::replace(name.begin(), name.end(), ' ', '_');
    }
    if (!name.empty())
        projection->set_text_value(0, name);
    return document.to_wkt(false);
}

std::string underscore_projection_name(const std::string& text)
{
    return underscore_projection_name(predefined::shared_epsg_registry(), text);
}

bool texts_equal(const std::string& a, const std::string& b, bool compare_names)
{
    return wkt_object(a).is_equal(wkt_object(b), compare_names);
}

// Both trees get the same removals, so an ignored node cannot count on one side only. With names
// left out, PROJECTION_NAME and a bare DATUM name directly under the document go too.
bool texts_equal_ignoring(const std::string& a, const std::string& b, const std::vector<std::string>& keywords,
                          bool compare_names)
{
    wkt_object first(a);
    wkt_object second(b);
    for (wkt_object* document : {&first, &second}) {
        for (const std::string& keyword : keywords)
            document->remove_all(keyword);
        if (!compare_names) {
            document->remove_all("PROJECTION_NAME");
            remove_text_only_nodes(*document, "DATUM");
        }
    }
    return first.is_equal(second, compare_names);
}

// Names, metadata, authorities and units are not compared, so a true result does not show that
// coordinates share a unit.
bool definitions_equal(const std::string& a, const std::string& b)
{
    return texts_equal_ignoring(a, b, {"METADATA", "AUTHORITY", "UNIT"}, false);
}

// A written EPSG authority wins over identifying the node by its content. This function takes no
// lock, so the caller must already hold the registry's mutex, as find_matching_geogcs does.
int64_t node_epsg_code(epsg_registry& registry, const wkt_object& node)
{
    if (const wkt_object* authority = node.find_child("AUTHORITY", "EPSG"))
        return static_cast<int64_t>(authority->value_as_int(1));
    epsg_crs_codes codes;
    registry.identify_crs(&node, codes);
    return codes.geographic;
}

// Returns the first GEOGCS anywhere in b with the same EPSG code as the one at the root of a, or
// an empty string.
std::string find_matching_geogcs(predefined::guarded_registry registry, const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty() || !registry)
        return {};
    const wkt_object first(a);
    const wkt_object second(b);
    const wkt_object* root = first.child(0);
    if (!root || root->keyword() != "GEOGCS")
        return {};
    // Held to the end, since each candidate may need the registry too.
    const std::lock_guard lock(*registry.mutex);
    int64_t code = 0;
    if (const wkt_object* authority = root->find_child("AUTHORITY", "EPSG"))
        code = authority->value_as_int(1);
    else {
        epsg_crs_codes codes;
        registry.registry->identify_crs(&first, codes);
        code = codes.geographic;
    }
    // Zero stands for no code. Without this exit, a candidate that is also unidentified would pass
    // as a match.
    if (code == 0)
        return {};
    std::vector<wkt_object> candidates;
    second.find_all("GEOGCS", candidates);
    for (const wkt_object& candidate : candidates)
        if (node_epsg_code(*registry.registry, candidate) == code)
            return candidate.to_wkt(false);
    return {};
}

namespace {
// Collects depth first, parents before children. The file name is read from the value after the
// parameter's name, and a file named twice is listed twice.
void collect_model_files(const wkt_object& node, std::vector<std::string>& out)
{
    if (node.keyword() == "PARAMETER" && node.has_value("geoid_model_file"))
        out.push_back(node.value(1));
    for (const wkt_object& c : node.children())
        collect_model_files(c, out);
}
} // namespace

std::vector<std::string> geoid_model_files(const std::string& text)
{
    std::vector<std::string> out;
    collect_model_files(wkt_object(text), out);
    return out;
}

} // namespace wkt
} // namespace Hvl::geo2
