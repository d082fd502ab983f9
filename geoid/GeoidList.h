// CGeoidList: the geoid models, the level models or both of the model
// catalogue, for one fill of a choice list.
//
// Entries by catalogue source: with the catalogue file its "GeoidModel" and
// "LevelModel" elements in document order (no built-in entries); with the
// geo2 store of predefined models (restarted for the current data folders
// on every fill) 0, 1, the store's geoid models and 900; 1000, its level
// models and 1900; with any other source none.
//
// The walk: GetFirstId, then GetNextId while IsValidId. Kind 0 walks the
// geoid models (a first id above 0 passes over the first entry, above 1
// over the second as well); kind 1 the level models (a first id above 1000
// passes over the first); kind 2 the geoid models and then the level models
// from the second on.
#pragma once

#include "geoid/GeoidInfo.h"
#include "platform/mfc/Object.h"

#include <cstddef>
#include <vector>

class CGeoidList : public CObject {
public:
    CGeoidList(int kind, int firstId, int keptId, BOOL onlyUsable);
    ~CGeoidList() override;

    int GetFirstId();
    int GetNextId();
    static BOOL IsValidId(int id) { return id >= 0; }
    // The entry's usability (its file looked for); false without an entry.
    BOOL IsUsable(int id);
    void RemoveAll();
    BOOL Reload();
    // Source 1: whether the store holds geoid models; 0: whether the
    // catalogue file exists.
    static BOOL HasCatalogue();

    const std::vector<CGeoidInfo>& GetGeoidEntries() const { return m_geoid; }
    const std::vector<CGeoidInfo>& GetLevelEntries() const { return m_level; }

private:
    BOOL Fill();
    BOOL FillFromPredefinedStore();
    BOOL ReadCatalogueFile();
    void Filter();
    int IdAt(const std::vector<CGeoidInfo>& entries, size_t cursor) const;

    int m_nKind;
    int m_nFirstId;
    int m_nKeptId;
    BOOL m_bOnlyUsable;
    std::vector<CGeoidInfo> m_geoid;
    std::vector<CGeoidInfo> m_level;
    size_t m_geoidCursor = 0;
    size_t m_levelCursor = 0;
};
