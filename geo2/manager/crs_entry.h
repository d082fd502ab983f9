// One coordinate reference system as the transform manager and the
// coordinate-system catalogue hold it: the WKT tree it was given (cleaned
// up for identification), the EPSG identification of that tree, the id it
// is filed under, the flags and unit factors the transforms need and a
// prepared coordinate manager built from the tree. SetUp never throws for
// bad WKT: it answers false and says why in `message`.
//
// Every registry call goes through the registry's own mutex.
//
// CrsHandle is the read-only view callers get of an entry: one pointer, not
// owned; an empty handle answers empty texts and units of factor 1.0.
#pragma once

#include "geo2/objects/unit_of_measure.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/registry_instance.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Hvl::geo2 {

class coordinate_manager;

namespace wkt {
class wkt_object;
}

// The geographic CRS codes that count as the same datum as WGS 84 (a code
// with a non-zero high word never does).
bool IsWgs84EquivalentCode(int64_t code);
// The compound code, else the projected, else the geographic one; 0 for
// codes that are not valid.
int64_t EffectiveEpsgCode(const epsg_crs_codes& codes);
// The projected code, else the geographic one.
int64_t HorizontalEpsgCode(const epsg_crs_codes& codes);

class CrsEntry {
public:
    explicit CrsEntry(predefined::guarded_registry registry, const std::string& text = std::string());
    // The same for a text the caller has parsed already: tree is the text's
    // whole tree, as wkt_object(text) gives it.
    CrsEntry(predefined::guarded_registry registry, const std::string& text, wkt::wkt_object tree);
    CrsEntry(const CrsEntry& other);
    CrsEntry& operator=(const CrsEntry& other);
    ~CrsEntry();

    // Everything released and zeroed but the registry; unit factors 1.0.
    void Reset();
    bool SetUp(const std::string& text);
    bool SetUp(const std::string& text, wkt::wkt_object tree);
    bool SetUpFromEpsg(int64_t code);
    // The text's nodes replace every top-level node after the CRS node (and
    // the CRS's TOWGS84) as the entry's datum transformation; an empty text
    // only removes. The answer is whether the coordinate manager could be
    // rebuilt on what is left.
    bool AttachTransformation(const std::string& text);
    bool InitCoordinateManager(bool drop);

    std::string Name() const;
    bool Rename(const std::string& new_name);
    std::string WktText() const;
    std::string GeographicBaseText() const;
    std::string TransformationsText() const;
    int64_t HepsgCode() const;
    unit_of_measure HorizontalUnit() const;
    unit_of_measure VerticalUnit() const;
    // Compound, else projected, else base geographic code (a GEOCCS's own
    // geocentric code); 0 unless identified.
    int64_t EffectiveEpsgCode() const;
    // The CRS node is a GEOCCS: positions are X, Y, Z.
    bool IsGeocentric() const;
    bool HasWgs84EquivalentBase() const;
    int64_t VdatumUnitCode() const { return vdatum_unit_code_; }
    // The last top-level TRANSFORM, else the CRS node's TOWGS84; single is
    // false when a TRANSFORM followed another or a TOWGS84.
    const wkt::wkt_object* DatumTransformationNode(bool& single) const;
    const wkt::wkt_object* CrsNode() const;
    wkt::wkt_object* CrsNode();
    const wkt::wkt_object* Find(const std::string& keyword) const;
    const wkt::wkt_object* EngineeringModelNode() const;
    bool SameDefinition(const CrsEntry& other) const;
    bool SameHorizontalDefinition(const CrsEntry& other) const;
    bool SameVerticalDefinition(const CrsEntry& other) const;
    void SetMetadata(const wkt::wkt_object& tree);

    // The fields, in the order the catalogue and the transforms read them.
    predefined::guarded_registry registry;
    uint64_t id = 0;
    int64_t epsg_code = 0;
    std::unique_ptr<epsg_crs_codes> identification;
    std::unique_ptr<wkt::wkt_object> wkt;
    std::unique_ptr<wkt::wkt_object> metadata;
    double horizontal_unit_factor = 1.0;
    double vertical_unit_factor = 1.0;
    double prime_meridian = 0.0;
    bool ok = false;
    bool engineering = false;
    bool compound = false;
    bool projected = false;
    bool has_vdatum_unit = false;
    bool has_transformation = false;
    std::string message;
    std::unique_ptr<coordinate_manager> manager;

private:
    void CopyFrom(const CrsEntry& other);
    void MakeEmptyEntry();
    void CleanUpForIdentification();
    void ReparseFromEpsg(int64_t code);
    unit_of_measure ResolveUnit(int64_t code, const wkt::wkt_object* node) const;
    double PrimeMeridianOfTree() const;

    int64_t vdatum_unit_code_ = 0;
};

// The prime meridian of a GEOGCS's PRIMEM in degrees: the registry's
// longitude of its code (or name), else its value as written; 0.0 without.
double PrimeMeridianDegreesOfTree(predefined::guarded_registry registry, const wkt::wkt_object* tree);

class CrsHandle {
public:
    CrsHandle() = default;
    explicit CrsHandle(const CrsEntry* entry) : entry_(entry) {}

    const CrsEntry* Entry() const { return entry_; }
    bool IsEmpty() const { return entry_ == nullptr; }

    std::string Name() const;
    std::string WktText() const;
    std::string CrsNodeText() const;
    // The CRS node's text, the VDATUM's right after it (no separator) when
    // asked, then a comma and the TRANSFORM texts when there are any.
    std::string FullWktText(bool with_vdatum = true) const;
    std::string TransformationsText() const;
    std::string VdatumName() const;
    std::string VdatumText() const;
    std::string GeographicCrsName() const;
    unit_of_measure HorizontalUnit() const;
    std::string HorizontalUnitName() const;
    unit_of_measure VerticalUnit() const;
    // "m", "ft", "USft" or "fath" for EPSG 9001, 9002, 9003, 9014, else the
    // unit's name.
    std::string VerticalUnitAbbreviation() const;
    bool HasVerticalUnitAbbreviation() const { return !VerticalUnitAbbreviation().empty(); }
    // The registry's text of an identified entry without attached
    // transformation, else the coordinate manager written as WKT; with
    // underscore projection names.
    std::string CrsWkt() const;
    std::string VerticalCrsWkt() const;
    bool IsPolar() const;

    // The accessors the process-wide transform manager's callers read
    // (process_transform_manager.cpp); each answers as for no CRS without
    // an entry.
    uint64_t Id() const;
    bool IsValid() const;
    bool IsGeographic() const;
    bool IsProjected() const;
    bool IsCompound() const;
    bool IsEngineering() const;
    bool IsWgs84Equivalent() const;
    uint32_t EpsgCode() const;
    const epsg_crs_codes* Identification() const;
    double HorizontalUnitFactor() const;
    double VerticalUnitFactor() const;
    bool HasVerticalUnitScale() const;
    // Zone and hemisphere (1 north, 0 south, -1 other) from a name with
    // "zone" followed by a number.
    bool UtmZone(int& zone, int& hemisphere) const;
    // Longitude and latitude in degrees; the convergence in radians.
    double GridConvergence(double longitude, double latitude) const;
    bool PointScaleFactors(double longitude, double latitude, double& first, double& second) const;
    bool SameHorizontalCrs(const CrsHandle& other) const;
    bool SameVerticalCrs(const CrsHandle& other, bool strict) const;
    bool SameCrs(const CrsHandle& other, bool strict) const;

private:
    const CrsEntry* entry_ = nullptr;
};

} // namespace Hvl::geo2
