// The normalisations and tests the coordinate-system catalogue runs on the
// WKT texts it files: foreign name prefixes and trivial names, geocentric
// CRSs made geographic, projection names of other products, geoid models
// named by file, EPSG names, and a rebuild through a coordinate manager.
// None throws for bad WKT: a text that does not parse is an empty tree, so
// the tests answer false and the edits change nothing.
//
// A tree made from text is a keyword-less list whose children are the
// top-level nodes; the CRS node is its first child (for any other node, the
// node itself). Every registry call takes the registry's own mutex.
#pragma once

#include "geo2/registry/registry_instance.h"

#include <cstdint>
#include <string>

namespace Hvl::geo2 {

struct epsg_crs_codes;

namespace predefined {
class geoid_model_store;
}

namespace wkt {
class wkt_object;
}

namespace catalogue_wkt {

// ---- normalisation ------------------------------------------------------------
// A GEOCCS becomes a GEOGCS with the latitude and longitude axes and the
// unit of the EPSG ellipsoidal 2D coordinate system in degrees.
bool GeocentricToGeographic(predefined::guarded_registry registry, const std::string& text, std::string& out);
// The first PROJECTION takes the catalogue's name for six other spellings.
bool RenameProjections(wkt::wkt_object& tree);
bool UpdateGeoidTransforms(const predefined::geoid_model_store* store, wkt::wkt_object& tree);
bool UpdateGeoidParamMt(const predefined::geoid_model_store* store, wkt::wkt_object& node);
bool ApplyEpsgNames(predefined::guarded_registry registry, const epsg_crs_codes& codes, wkt::wkt_object& tree);
bool NormaliseThroughCoordinateManager(predefined::guarded_registry registry,
                                       const predefined::geoid_model_store* store, std::string& text);
void RenameInTree(wkt::wkt_object& tree, const std::string& old_name, const std::string& new_name);
void RenameInText(std::string& text, const std::string& old_name, const std::string& new_name);

// ---- tests ------------------------------------------------------------------------
// "HG_", "HP_", "HC_", "HV_" or "HL_" in front.
bool HasForeignPrefix(const std::string& name);
void StripNamePrefix(std::string& name);
bool IsWkt1CrsText(const std::string& text);
bool IsWkt2CrsKeyword(const std::string& keyword);
bool IsTrivialName(const std::string& name);
bool IsTrivialCrsText(const std::string& text);
bool IsEngineeringOrFitted(const wkt::wkt_object& tree);
bool NeedsTransformation(predefined::guarded_registry registry, const predefined::geoid_model_store* store,
                         const std::string& source, const std::string& target, bool strict);
double VerticalUnitRatio(predefined::guarded_registry registry, const predefined::geoid_model_store* store,
                         const std::string& source, const std::string& target);

// ---- text accessors and editors ---------------------------------------------------
// The CRS node of a tree or text; null for an empty tree.
const wkt::wkt_object* CrsNodeOf(const wkt::wkt_object& tree);
wkt::wkt_object* CrsNodeOf(wkt::wkt_object& tree);
std::string CrsName(const std::string& text);
std::string CrsName(const wkt::wkt_object& tree);
std::string HorizontalUnitText(const std::string& text);
std::string DatumName(const std::string& text);
void CopyHorizontalUnit(std::string& text, const std::string& source);
int32_t HvlAuthorityCode(const wkt::wkt_object* node);
bool SetHvlAuthorityCode(wkt::wkt_object* node, int32_t code, bool overwrite);
void ReplaceNamePrefix(const std::string& prefix, std::string& name);
std::string ApplyGeographicPrefixes(const std::string& text);
std::string NormaliseCrsText(predefined::guarded_registry registry, const predefined::geoid_model_store* store,
                             const std::string& text);
bool NameUnnamedVerticalCs(const std::string& text, std::string& out);
std::string FormatWkt(const std::string& text);
std::string CompactWktText(const std::string& text);
int64_t EffectiveEpsgCodeOfText(const std::string& text);

// Whether the node or any node below it has the keyword.
bool HoldsKeyword(const wkt::wkt_object& node, const char* keyword);

} // namespace catalogue_wkt
} // namespace Hvl::geo2
