// The process-wide transform manager: CRSs given as WKT, catalogue ids or
// names become numbered CRS entries, and pairs of them ready transforms,
// kept for the life of the process so that asking twice gives the same
// object. (Not the plain list of coordinate managers, transform_manager.)
//
// CRS ids: 0 no CRS, 1 the empty CRS (of the empty text only); an
// EPSG-identified CRS has its effective code plus 65536 times its VDATUM
// unit code; any other the key the catalogue gives its text. A text that is
// no definition (it does not parse, or names no system the WKT builder
// reads) gives an entry of id 0, kept out of the tables, whose message says
// why.
//
// Every table read and change holds the manager's lock (shared for the
// look-ups that find what is there, exclusive for whatever builds or
// changes), and the catalogue, which has no lock of its own, is reached
// from here only under the exclusive lock. The lock is not recursive: the
// public operations call unlocked inner forms of one another.
#pragma once

#include "geo2/manager/crs_entry.h"
#include "geo2/registry/registry_instance.h"

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace Hvl::geo2 {

class CrsCatalogue;
class CrsTransform;

namespace predefined {
class geoid_model_store;
}

class TransformManager {
public:
    // Created on first use (the catalogue first, then the geoid store and
    // the registry); an exception while creating reaches the caller and the
    // next call tries again.
    static TransformManager& Instance();
    // A new, independent manager over the process-wide registry, geoid
    // store and catalogue.
    static std::unique_ptr<TransformManager> Create();

    TransformManager(predefined::guarded_registry registry, const predefined::geoid_model_store* geoid_store,
                     CrsCatalogue* catalogue);
    TransformManager(const TransformManager&) = delete;
    TransformManager& operator=(const TransformManager&) = delete;
    virtual ~TransformManager();

    // The project CRS's road: the catalogue's AddCrsFromWkt (which adds
    // PreferCatalogueText itself), under the manager's lock.
    std::string AddCrsFromWkt(const std::string& text, uint8_t flags);

    // ---- CRSs -------------------------------------------------------------------
    const CrsEntry* RegisterCrs(const std::string& text);
    bool RegisterCrs(const std::string& text, CrsHandle& handle);
    uint32_t CrsIdFromWkt(const std::string& text);
    uint32_t CrsIdFromName(const std::string& name);
    CrsHandle FindCrs(uint32_t id) const;
    const CrsEntry* FindCrsEntry(uint32_t id) const;
    void SetCurrentCrs(const CrsHandle& handle);
    void SetCurrentCrs(const CrsHandle* handle);
    CrsHandle CurrentCrs();
    uint32_t CurrentCrsId() const;
    bool SetCrsTransformation(uint32_t id, const std::string& text);
    bool SetEpsgCrsTransformation(int32_t code, const std::string& text);
    void RebuildTransformsOf(uint32_t id);
    void Clear();
    size_t CrsCount() const;
    size_t TransformCount() const;

    // ---- transforms ----------------------------------------------------------------
    CrsTransform* GetTransform(uint32_t source, uint32_t target, int option);
    CrsTransform* GetTransform(const CrsHandle* source, const CrsHandle* target, int option = 0);
    CrsTransform* GetTransform(const CrsHandle& source, const CrsHandle& target, int option = 0);
    CrsTransform* FindTransform(uint64_t key) const;
    static uint64_t MakeTransformKey(uint32_t source, uint32_t target)
    {
        return (static_cast<uint64_t>(source) << 32) | target;
    }
    CrsTransform* CreateTransform(uint32_t source, uint32_t target, int32_t transformation_code, bool flag,
                                  int option);
    CrsTransform* TransformToCurrent(const CrsHandle* handle);
    CrsTransform* TransformFromCurrent(const CrsHandle* handle);
    CrsTransform* TransformByNames(const std::string& source, const std::string& target);
    CrsTransform* TransformToGeographic(const CrsHandle* handle);
    CrsTransform* TransformFromGeographic(const CrsHandle* handle);
    CrsTransform* TransformToUtm(const CrsHandle& handle, double longitude, double latitude);
    CrsTransform* InverseTransform(const CrsTransform* transform);

    // The zone text TransformToUtm asks the registry for ("32N").
    static std::string UtmZoneText(double longitude, double latitude);

    CrsCatalogue* Catalogue() const { return catalogue_; }
    // The catalogue's text of an id; empty when it has none.
    std::string CatalogueWkt(uint32_t id);

private:
    using transform_key = std::pair<uint32_t, uint32_t>;

    CrsEntry* RegisterCrsLocked(const std::string& text);
    CrsEntry* FindLocked(uint32_t id) const;
    CrsTransform* GetTransformLocked(uint32_t source, uint32_t target, int option);
    CrsTransform* NewTransformLocked(uint32_t source, uint32_t target, int option);
    bool EnsureRegisteredLocked(uint32_t id);
    void RebuildTransformsOfLocked(uint32_t id);
    CrsTransform* GeographicTransform(const CrsHandle* handle, bool to_base);
    void ClearLocked();
    // The registered definition an entry was made from, METADATA removed.
    const wkt::wkt_object* DefinitionOf(const CrsEntry* entry) const;

    predefined::guarded_registry registry_;
    const predefined::geoid_model_store* geoid_store_ = nullptr;
    CrsCatalogue* catalogue_ = nullptr;
    std::map<transform_key, CrsTransform*> transforms_;
    std::map<uint32_t, CrsEntry*> crs_entries_;
    std::map<uint32_t, CrsTransform*> to_geographic_;
    std::map<uint32_t, CrsTransform*> from_geographic_;
    uint32_t current_crs_id_ = 1;
    mutable std::shared_mutex mutex_;

    // What owns the entries and transforms: every entry made (registered or
    // replaced in the table but still used by transforms) and every
    // transform built, until Clear.
    std::vector<std::unique_ptr<CrsEntry>> entries_owned_;
    std::vector<std::unique_ptr<CrsTransform>> transforms_owned_;
    std::map<const CrsEntry*, std::unique_ptr<wkt::wkt_object>> definitions_;
    // Exact texts registered before, for the look-up that needs no parse.
    std::map<std::string, CrsEntry*> text_index_;
};

CrsHandle CrsHandleFromWkt(const std::string& text);
CrsHandle CrsHandleFromCatalogueId(uint32_t id);

// A record that names a catalogue entry.
struct CatalogueReference {
    uint32_t catalogue_id = 0;
};
CrsHandle CrsHandleFromCatalogueId(const CatalogueReference& reference);

} // namespace Hvl::geo2
