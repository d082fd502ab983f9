// The geoid library's implementation of the projection classes' geoid
// services, installed before main. The model catalogue and the models are
// not yet read here: their answers stay those of an id without catalogue
// entry and of a model without data.
#include "geoid/GeoDataFolders.h"
#include "geoid/SpheroidList.h"
#include "projection/GeoidInterface.h"

namespace {

void CopyEntry(const CSpheroidInfo& info, sSpheroidEntry& entry)
{
    entry.nId = info.m_nId;
    entry.strName = info.m_strName;
    entry.dA = info.m_dA;
    entry.dB = info.m_dB;
    entry.dInverseFlattening = info.m_dInverseFlattening;
    entry.nAlternativeCode = info.m_nAlternativeCode;
}

class CGeoidServices final : public IGeoidServices {
public:
    bool FindSpheroidById(int code, sSpheroidEntry& entry) const override
    {
        CSpheroidList list;
        const CSpheroidInfo* info = list.LoadDefault() ? list.FindById(code) : nullptr;
        if (info)
            CopyEntry(*info, entry);
        return info != nullptr;
    }

    bool FindSpheroidByParameters(double a, double inverseFlattening, sSpheroidEntry& entry) const override
    {
        CSpheroidList list;
        const CSpheroidInfo* info = list.LoadDefault() ? list.FindByParameters(a, inverseFlattening) : nullptr;
        if (info)
            CopyEntry(*info, entry);
        return info != nullptr;
    }

    CString FindGeoDataFile(const CString& name, const CString& folder) const override
    {
        return ::FindGeoDataFile(name, folder);
    }

    CString ResolveGeoDataFile(const CString& name) const override { return ::ResolveGeoDataFile(name); }

    unsigned GetGeoidDataFilePath(int id, CString& file, const CProjectSettings* project,
                                  int reportLevel) const override
    {
        return ::GetGeoidDataFilePath(id, file, project, reportLevel);
    }

    CString ResolveGeoidFile(const CString& name, const CProjectSettings* project) const override
    {
        return ::ResolveGeoidFile(name, project);
    }

    bool IsGeoidLibrary() const override { return true; }
};

const CGeoidServices g_geoidServices;

struct Installer {
    Installer() { SetGeoidServices(&g_geoidServices); }
};
const Installer g_installer;

} // namespace

// Named in the library's link options, so that the linker keeps this file
// (and its installer) in every program that links the library, even one
// that calls nothing else of it.
extern "C" const int hvl_geoid_services_anchor = 1;
