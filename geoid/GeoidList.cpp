// The model lists of the catalogue.
#include "geoid/GeoidList.h"

#include "geoid/GeoDataFolders.h"
#include "geoid/GeoidCodes.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/registry/startup.h"
#include "infrastructure/HeightModels.h"
#include "platform/mfc/File.h"

#include <initializer_list>

// Filling comes before filtering, and Filter leaves both cursors at the end of their vectors, so
// GetNextId gives -1 until GetFirstId has started a walk. When the catalogue cannot be read the
// vectors stay empty and the walk ends at its first id.
CGeoidList::CGeoidList(int kind, int firstId, int keptId, BOOL onlyUsable)
    : m_nKind(kind), m_nFirstId(firstId), m_nKeptId(keptId), m_bOnlyUsable(onlyUsable)
{
    Fill();
    Filter();
}

CGeoidList::~CGeoidList()
{
    RemoveAll();
}

BOOL CGeoidList::Fill()
{
    switch (GetGeoidCatalogueSource()) {
    case 0:
        return ReadCatalogueFile();
    case 1:
        // The store follows the current data folders.
        RestartGeo2ForLegacy();
        return FillFromPredefinedStore();
    default:
        return FALSE;
    }
}

BOOL CGeoidList::Reload()
{
    return Fill();
}

// The built-ins around the store's geoid and level models, in the store's
// order; the local models 900 and 1900 are the built-ins'.
BOOL CGeoidList::FillFromPredefinedStore()
{
    m_geoid.push_back(MakeBuiltInModel(0));
    m_geoid.push_back(MakeBuiltInModel(1));
    m_level.push_back(MakeBuiltInModel(1000));
    try {
        for (const auto& model : Hvl::geo2::predefined::all_geoid_models()) {
            // The cast keeps the low 32 bits of the store's id as the catalogue number.
            const int id = static_cast<int>(static_cast<uint32_t>(model->id.low));
            // A local model from the store would otherwise stand in the list a second time, beside
            // the built-in appended after the loop.
            if (IsLocalGeoidModelId(id) || IsLocalLevelModelId(id))
                continue;
            if (IsGeoidModelId(id))
                m_geoid.push_back(CGeoidInfo(*model));
            else if (IsLevelModelId(id))
                m_level.push_back(CGeoidInfo(*model));
        }
    } catch (const std::exception& error) {
        // Nothing here throws: the store's models are left out.
        LogGeoidStoreFailureOnce(error.what());
    }
    // These stand outside the try block, so after an exception the list still ends with 900 and
    // 1900, behind whatever store entries were added before it.
    m_geoid.push_back(MakeBuiltInModel(900));
    m_level.push_back(MakeBuiltInModel(1900));
    return TRUE;
}

BOOL CGeoidList::ReadCatalogueFile()
{
    std::vector<sCatalogueModelRef> models;
    if (!ReadCatalogueModelRefs(models))
        return FALSE;
    for (const sCatalogueModelRef& model : models) {
        // Status 2 and above is dropped here before an entry is built for it; the lower ones still
        // face the file check in Filter.
        if (m_bOnlyUsable && model.nStatus >= 2)
            continue;
        (model.bLevel ? m_level : m_geoid).push_back(CGeoidInfo(model.nId));
    }
    return TRUE;
}

void CGeoidList::Filter()
{
    if (m_bOnlyUsable) {
        for (std::vector<CGeoidInfo>* entries : {&m_geoid, &m_level}) {
            std::vector<CGeoidInfo> kept;
            // IsUsable marks an entry whose file is missing invalid.
            for (CGeoidInfo& info : *entries)
                if (IsFixedStatus(info.m_nStatus) || info.IsUsable())
                    kept.push_back(info);
            entries->swap(kept);
        }
    }
    // A kept id narrows the geoid models to the fixed entries and that one model; the level models
    // are left alone. A negative id switches this step off.
    if (m_nKeptId >= 0) {
        std::vector<CGeoidInfo> kept;
        for (const CGeoidInfo& info : m_geoid)
            if (IsFixedStatus(info.m_nStatus) || info.m_nId == m_nKeptId)
                kept.push_back(info);
        m_geoid.swap(kept);
    }
    m_geoidCursor = m_geoid.size();
    m_levelCursor = m_level.size();
}

int CGeoidList::IdAt(const std::vector<CGeoidInfo>& entries, size_t cursor) const
{
    // The -1 past the end is what IsValidId rejects, and so what ends a walk.
    return cursor < entries.size() ? entries[cursor].m_nId : -1;
}

int CGeoidList::GetFirstId()
{
    m_geoidCursor = m_geoid.size();
    m_levelCursor = m_level.size();
    // With entries 0, 1, 50 and 900 and a first id of 2 both steps are taken and the walk starts
    // at 50. The size checks stop the cursor at the end of a shorter list.
    auto startGeoid = [this] {
        m_geoidCursor = 0;
        if (m_nFirstId > 0 && m_geoidCursor < m_geoid.size())
            ++m_geoidCursor;
        if (m_nFirstId > 1 && m_geoidCursor < m_geoid.size())
            ++m_geoidCursor;
        return IdAt(m_geoid, m_geoidCursor);
    };
    switch (m_nKind) {
    case 0:
        return startGeoid();
    case 1:
        // The geoid cursor stays at its end, which makes GetNextId go straight to the level
        // models.
        m_levelCursor = 0;
        if (m_nFirstId > 1000 && m_levelCursor < m_level.size())
            ++m_levelCursor;
        return IdAt(m_level, m_levelCursor);
    case 2:
        // GetNextId advances the level cursor before reading it, so starting at 0 is what passes
        // over the first level model.
        m_levelCursor = 0;
        return startGeoid();
    default:
        return -1;
    }
}

int CGeoidList::GetNextId()
{
    if (m_geoidCursor < m_geoid.size()) {
        ++m_geoidCursor;
        if (m_geoidCursor < m_geoid.size())
            return m_geoid[m_geoidCursor].m_nId;
    }
    if (m_levelCursor < m_level.size())
        ++m_levelCursor;
    return IdAt(m_level, m_levelCursor);
}

BOOL CGeoidList::IsUsable(int id)
{
    // Ids up to 998 are looked up among the geoid models, 999 to 1998 among the level models, and
    // none from 1999 on.
    std::vector<CGeoidInfo>* entries = id < 999 ? &m_geoid : id < 1999 ? &m_level : nullptr;
    if (!entries || id < 0)
        return FALSE;
    for (CGeoidInfo& info : *entries)
        if (info.m_nId == id)
            return info.IsUsable();
    return FALSE;
}

void CGeoidList::RemoveAll()
{
    m_geoid.clear();
    m_level.clear();
    m_geoidCursor = m_levelCursor = 0;
}

BOOL CGeoidList::HasCatalogue()
{
    if (GetGeoidCatalogueSource() == 1)
        return Hvl::geo2::predefined::has_geoid_models();
    if (GetGeoidCatalogueSource() != 0)
        return FALSE;
    const CString path = FindSuiteGeoidFile(kGeoidCatalogueFileName, CString());
    CFileStatus status;
    // A path that is not absolute counts as no catalogue, even if a file of that name lies in the
    // current folder.
    return !path.IsEmpty() && path[0] == '/' && CFile::GetStatus(path, status);
}
