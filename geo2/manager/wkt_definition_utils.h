// Free functions over WKT definitions that the CRS entries, the catalogue
// and the exclusion list share: fingerprints, a check through a coordinate
// manager, edits of parsed documents (trailing METADATA, AUTHORITY nodes,
// projection names, time-dependent Helmert parameters), comparisons that
// ignore chosen parts, small look-ups and the transfer of predefined geoid
// model ids. None keeps state between calls and none throws for bad WKT: a
// text that does not parse is an empty document.
//
// A document is a wkt_object with no keyword and no values whose children
// are the parsed top-level nodes; its first child is the CRS node.
#pragma once

#include "geo2/registry/registry_instance.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Hvl::geo2 {

class coordinate_manager;
class epsg_registry;

namespace predefined {
class geoid_model_store;
}

namespace wkt {
class wkt_object;
struct geoid_model_info;
}

// ---- fingerprints and checks ---------------------------------------------------

// RFC 1321 digest of the text's bytes, in digest order.
std::array<uint8_t, 16> md5(const std::string& text);
// The digest as 32 lower-case hexadecimal digits.
std::string md5_hex(const std::string& text);
// The fingerprint of the manager's WKT written with no extra decimals and
// its names cleared; empty when the manager cannot be written.
std::string definition_fingerprint(coordinate_manager& manager);
// Why the tree gives no usable coordinate manager: the builder's message, or
// the grid-file sentences of a manager that was built; empty when it is fine.
// Grid file names are resolved by the grid loaders, never opened here.
std::string check_coordinate_manager_wkt(const wkt::wkt_object& tree);
// Writes the bytes to the path (created or truncated); true only when the
// whole text reached the file, the closing flush included.
bool write_text_file(const std::string& text, const std::string& path);

// Every geoid model of the manager's vertical records that has no maker's
// id but a model file takes the id of the store's model of that file name
// (ASCII case ignored); models with an id keep their geoid.
void assign_geoid_model_ids(coordinate_manager& manager, const predefined::geoid_model_store& store);
// The store's first model of the file name, ASCII case ignored; null when it
// has none. The name is only compared, never opened.
std::shared_ptr<wkt::geoid_model_info> geoid_model_of_file(const predefined::geoid_model_store& store,
                                                           const std::string& file);

namespace wkt {

// MD5 of the single-line text of the tree with its names cleared.
std::string fingerprint(wkt_object tree);

// ---- document edits ----------------------------------------------------------
// Removes the first node of the keyword found depth first below the tree
// (the tree itself is never removed); true when one was removed.
bool remove_first_node(wkt_object& tree, const std::string& keyword);
bool remove_hvl_authority(wkt_object& document);
bool remove_epsg_authority(wkt_object& document);
bool remove_all_authorities(wkt_object& document);
bool remove_all_nodes(wkt_object& document, const std::string& keyword);
bool remove_text_only_nodes(wkt_object& document, const std::string& keyword);
// Only a document qualifies; the trailing node must be METADATA.
bool remove_metadata(wkt_object& document);
bool take_metadata(wkt_object& document, wkt_object& metadata);
// Drops a trailing METADATA, then appends the node.
bool replace_metadata(wkt_object& document, const wkt_object& metadata);
// The time-dependent Helmert PARAM_MT of the first TRANSFORM holding one
// is replaced by the node; the TRANSFORM's EPSG AUTHORITY stays last.
bool replace_time_dependent_param_mt(wkt_object& document, const wkt_object& param_mt);
// The text with its time-dependent Helmert transformation evaluated at the
// epoch as a seven-parameter one, on one line; false and the text unchanged
// when it has none.
bool fix_transformation_epoch(std::string& text, double epoch);
// fix_transformation_epoch, then the definition rebuilt and written back
// through a coordinate manager with underscore projection names.
bool normalise_epoch_definition(std::string& text, double epoch);
bool normalise_epoch_definition(predefined::guarded_registry registry, std::string& text, double epoch);
// The single-line text with the first PROJECTION's name in underscore form:
// the registry's name for an EPSG method, else spaces made underscores.
// The one-argument form asks the process-wide registry.
std::string underscore_projection_name(const std::string& text);
std::string underscore_projection_name(predefined::guarded_registry registry, const std::string& text);

// ---- comparisons and look-ups ----------------------------------------------------
bool texts_equal(const std::string& a, const std::string& b, bool compare_names);
// Equal after removing every node of the keywords from both; without names
// also the PROJECTION_NAME nodes and the text-only DATUM children.
bool texts_equal_ignoring(const std::string& a, const std::string& b, const std::vector<std::string>& keywords,
                          bool compare_names);
// Ignores METADATA, AUTHORITY and UNIT nodes and names.
bool definitions_equal(const std::string& a, const std::string& b);
// The first GEOGCS of b with the EPSG code of a's root GEOGCS, on one line;
// empty when a's root is no GEOGCS or has no code.
std::string find_matching_geogcs(predefined::guarded_registry registry, const std::string& a, const std::string& b);
// The file of every "geoid_model_file" PARAMETER, in document order.
std::vector<std::string> geoid_model_files(const std::string& text);
// The node's EPSG code: its own AUTHORITY, else the registry's
// identification of it; the caller holds the registry's lock.
int64_t node_epsg_code(epsg_registry& registry, const wkt_object& node);

} // namespace wkt
} // namespace Hvl::geo2
