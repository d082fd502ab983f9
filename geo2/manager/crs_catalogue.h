// The coordinate-system catalogue: the process-wide list of the CRSs the
// system knows by WKT text, in a tree of named directories. It reads the
// installation's catalogue file "hm_coords.wkt" (settings directory, kind 4)
// and the user file "user_coords.dat" (application data, kind 6), which it
// rewrites itself; "hm_user_coords.dat" is an export of the common and user
// lists with the other product's name prefixes.
//
// File format: a header line "<Hollowmire Coordinate System File Version -
// Version 1.000000>", then one item per line: <dir="name"> opens a
// directory, </dir> closes it, anything else is one WKT entry. Lines end in
// LF; the reader ignores CR, trailing spaces and leading spaces and tabs.
//
// The catalogue has no lock: its operations run on one thread at a time (the
// process-wide transform manager calls it under its own mutex). Every call
// into the EPSG registry takes the registry's mutex. File contents and WKT
// texts are outside input: names from them reach the registry only as
// values of its in-memory name tables.
#pragma once

#include "geo2/registry/registry_instance.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Hvl::geo2 {

struct epsg_crs_codes;

namespace predefined {
class geoid_model_store;
}

namespace wkt {
class wkt_object;
}

class CrsCatalogue {
public:
    struct Directory;

    struct Entry {
        uint32_t key = 0;
        std::string name;
        std::string wkt;
        bool saved = true;
        uint32_t epsg_code = 0;
        double west = 0.0;
        double south = 0.0;
        double east = 0.0;
        double north = 0.0;
        bool complete = false;
        bool vertical = false;
        std::string registry_messages;
        std::vector<Directory*> directories;
        int32_t score = 0;
    };

    struct Directory {
        std::string name;
        int32_t entry_count = 0;
        std::vector<Entry*> entries;
        int32_t child_count = 0;
        std::vector<std::unique_ptr<Directory>> children;
        Directory* parent = nullptr;
    };

    // Options of AddCrsFromWkt.
    enum : uint8_t {
        SaveUserDefined = 1,
        PreferCatalogueText = 2,
    };

    static constexpr const char* catalogue_file_name = "hm_coords.wkt";
    static constexpr const char* user_file_name = "user_coords.dat";
    static constexpr const char* export_file_name = "hm_user_coords.dat";

    // Created on first use; an exception while creating reaches the caller
    // and the next call tries again.
    static CrsCatalogue& Instance();
    // The paths through the geodetic settings, over the process-wide
    // registry and geoid model store.
    static std::unique_ptr<CrsCatalogue> Create();
    // A new catalogue over the same registry, store and three files as
    // another, read afresh.
    static std::unique_ptr<CrsCatalogue> CreateLike(const CrsCatalogue& other);

    CrsCatalogue(predefined::guarded_registry registry, const predefined::geoid_model_store* geoid_store,
                 std::string catalogue_path, std::string user_path, std::string export_path);
    CrsCatalogue(const CrsCatalogue&) = delete;
    CrsCatalogue& operator=(const CrsCatalogue&) = delete;
    ~CrsCatalogue();

    void Clear();

    // ---- files ---------------------------------------------------------------
    int LoadCommonCatalogue();
    int LoadUserCatalogue();
    // 1 the catalogue file, 2 the user file; 0 or -1.
    int ReadCatalogueFile(int which);
    int SaveUserCatalogue();
    int ExportCatalogue();
    int RefreshCommonList();

    Directory* CreateDirectory(const std::string& name, Directory* parent);
    void DeleteDirectory(Directory* directory);
    Entry* AddEntry(const std::string& text, Directory* directory, bool saved, bool overwrite);

    Directory* Root() const { return root_.get(); }
    Directory* CommonCrsDirectory() const { return common_crs_; }
    Directory* UserCrsDirectory() const { return user_crs_; }
    Directory* CommonVerticalDatumDirectory() const { return common_vertical_; }
    Directory* UserVerticalDatumDirectory() const { return user_vertical_; }
    Directory* VerticalCrsDirectory() const { return vertical_crs_; }
    int32_t CommonCrsCount() const { return common_crs_ ? common_crs_->entry_count : 0; }
    int32_t UserCrsCount() const { return user_crs_ ? user_crs_->entry_count : 0; }
    int32_t CommonVerticalDatumCount() const { return common_vertical_ ? common_vertical_->entry_count : 0; }
    int32_t UserVerticalDatumCount() const { return user_vertical_ ? user_vertical_->entry_count : 0; }
    Entry* CommonCrsAt(int32_t i) const { return common_crs_ ? common_crs_->entries[i] : nullptr; }
    Entry* UserCrsAt(int32_t i) const { return user_crs_ ? user_crs_->entries[i] : nullptr; }
    Entry* CommonVerticalDatumAt(int32_t i) const { return common_vertical_ ? common_vertical_->entries[i] : nullptr; }
    Entry* UserVerticalDatumAt(int32_t i) const { return user_vertical_ ? user_vertical_->entries[i] : nullptr; }

    void SetLastMessage(const std::string& text) { last_message_ = text; }
    const std::string& LastMessage() const { return last_message_; }
    const std::map<uint32_t, std::unique_ptr<Entry>>& KeyMap() const { return key_map_; }
    const std::vector<std::string>& CommonNames() const { return common_names_; }
    const std::string& CataloguePath() const { return catalogue_path_; }
    const std::string& UserPath() const { return user_path_; }
    const std::string& ExportPath() const { return export_path_; }
    bool UserLoaded() const { return user_loaded_; }
    bool CommonLoaded() const { return common_loaded_; }
    predefined::guarded_registry Registry() const { return registry_; }
    const predefined::geoid_model_store* GeoidStore() const { return geoid_store_; }

    // ---- look-ups -----------------------------------------------------------------
    static int64_t EffectiveEpsgCode(const epsg_crs_codes& codes);
    Entry* FindEntryInTree(Directory* directory, int64_t code);
    Entry* FindEntryByCode(int64_t code, Directory* directory = nullptr);
    Entry* FindEntryByName(const std::string& name);
    Entry* FindEntryInDirectory(const std::string& name, Directory* directory, bool recursive);
    Entry* FindUserDefinedEqual(const std::string& text);
    Entry* FindUserDefinedByText(const std::string& text);
    Entry* FindEntryForIdentified(const epsg_crs_codes& codes, const wkt::wkt_object& tree);
    int EntriesByKey(uint32_t key, std::vector<Entry*>& list);
    std::string WktByName(const std::string& name);
    std::string WktByCode(int64_t code);
    std::string CrsWktByCode(int64_t code);
    const std::string& WktForAuthority(const std::string& authority_name, int64_t code);
    std::string WktByKey(uint32_t key) const;
    static std::string UtmZoneName(const std::string& prefix, int zone, int hemisphere);
    std::string WktForUtmZone(const std::string& prefix, int zone, int hemisphere);
    int SearchEntries(const std::string& text, std::vector<Entry*>& list);
    static int32_t WordScore(const std::vector<std::string>& words, const std::string& text);
    static void SortEntries(std::vector<Entry*>& list);
    Entry* NoneSelectedEntry();
    void CompleteEntry(Entry* entry);
    void LoadArea(Entry* entry, int64_t code);
    static void SetEntryWkt(Entry* entry, const std::string& text);
    Entry* AddToCommon(const std::string& text);
    Entry* AddToUserDefined(const std::string& text);
    void RemoveEntry(Entry* entry, Directory* directory = nullptr);
    static std::string DirectoryPath(const Directory* directory, char separator);
    bool IsGeographicEntry(const Entry* entry) const;
    bool IsProjectedEntry(const Entry* entry) const;
    std::string UnitWktByCode(int64_t code) const;
    std::string DatasetVersion() const;

    // ---- adding ----------------------------------------------------------------------
    std::string AddCrsFromWkt(const std::string& text, uint8_t options);
    std::string AddCrsFromWktPlain(const std::string& text);
    uint32_t AddUserCrs(const std::string& text);
    std::string AddCrs(const std::string& text, uint8_t options);
    bool ConvertFromWkt2(wkt::wkt_object& tree);
    std::string MakeUniqueName(const std::string& name, bool unique);
    uint32_t NextSyntheticKey(const std::string& text);
    // The notes of the last AddCrsFromWkt's normalisation, in order.
    const std::string& LastNotes() const { return last_notes_; }
    const std::map<std::string, std::string>& Cache() const { return cache_; }

private:
    void WriteDirectory(std::string& out, const Directory* directory, int indentation) const;
    int AddCommonCrsByCode(int64_t code, int count);
    // The loading guard: false when the user part cannot be loaded.
    bool EnsureLoaded();
    bool UserPartUsable();
    void EnsureCommonLoaded();
    std::string AddCrsFromWktBody(const std::string& text, uint8_t options);
    std::string CacheResult(const std::string& text, const std::string& result);
    uint32_t UnitCodeOfNode(const wkt::wkt_object* node) const;
    bool UserFileProtected() const;

    std::unique_ptr<Directory> root_;
    Directory* common_crs_ = nullptr;
    Directory* user_crs_ = nullptr;
    Directory* common_vertical_ = nullptr;
    Directory* user_vertical_ = nullptr;
    Directory* vertical_crs_ = nullptr;
    uint32_t key_counter_ = 32767;
    bool user_loaded_ = false;
    bool common_loaded_ = false;
    std::map<uint32_t, std::unique_ptr<Entry>> key_map_;
    std::vector<std::string> common_names_;
    std::map<std::string, std::string> cache_;
    // The values of cache_, for the test of a text handed out before.
    std::set<std::string> cached_results_;
    std::string last_message_;
    predefined::guarded_registry registry_;
    const predefined::geoid_model_store* geoid_store_ = nullptr;
    std::string catalogue_path_;
    std::string user_path_;
    std::string export_path_;
    // Entries filed in a directory whose key another entry holds in the key
    // map: the catalogue keeps them until Clear.
    std::vector<std::unique_ptr<Entry>> unmapped_entries_;
    // Set when the user file exists but the last read could not take it (no
    // access, a newer version): it is never written over then.
    bool user_file_unread_ = false;
    // Set when the last read of the user file found no file.
    bool user_file_missing_ = false;
    bool process_instance_ = false;
    std::string last_notes_;
};

} // namespace Hvl::geo2
