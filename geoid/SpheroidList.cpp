// Ellipsoid catalogue (SPHEROID.DAT).
#include "geoid/SpheroidList.h"

#include "geoid/GeoDataFolders.h"
#include "projection/CatalogueText.h"

#include <algorithm>
#include <atomic>
#include <cmath>

IMPLEMENT_DYNAMIC(CSpheroidInfo, CObject)

namespace {

// Process-wide, as readers on several threads may each load a catalogue.
std::atomic<int> g_spheroidFileVersion{-1};

// Relative difference test where a not-a-number quotient passes: two
// spheres (0/0) match each other.
bool WithinRelative(double difference, double reference, double tolerance)
{
    const double q = std::fabs(difference) / reference;
    return std::isnan(q) || q <= tolerance;
}

} // namespace

void CSpheroidInfo::Reset()
{
    *this = CSpheroidInfo();
}

int CSpheroidInfo::ParseLine(const CString& text, int version, int runningNumber)
{
    Reset();
    if (version < 0) {
        m_nId = runningNumber;
        return 1;
    }
    const std::string& line = text.str();
    size_t pos = 0;
    if (version >= 1)
        m_nId = CatalogueInt(NextCatalogueField(line, pos, '*'));
    else
        m_nId = runningNumber;
    m_strName = NextCatalogueField(line, pos, '*');
    m_dA = CatalogueDouble(NextCatalogueField(line, pos, '*'));
    m_dInverseFlattening = CatalogueDouble(NextCatalogueField(line, pos, '*'));
    if (pos < line.size())
        m_nAlternativeCode = CatalogueInt(NextCatalogueField(line, pos, '*'));
    if (m_dInverseFlattening > 1000.0)
        m_dInverseFlattening = 0.0;
    m_dB = SpheroidSemiMinorAxis(m_dA, m_dInverseFlattening);
    return 1;
}

bool CSpheroidInfo::Matches(double a, double inverseFlattening, double unitFactor) const
{
    return WithinRelative(a * unitFactor / m_dUnitFactor - m_dA, m_dA, 1e-10) &&
           WithinRelative(inverseFlattening - m_dInverseFlattening, m_dInverseFlattening, 3e-9);
}

double SpheroidSemiMinorAxis(double a, double inverseFlattening)
{
    return inverseFlattening == 0.0 ? a : a * (1.0 - 1.0 / inverseFlattening);
}

double SpheroidInverseFlattening(double a, double b)
{
    return a == b ? 0.0 : a / (a - b);
}

CSpheroidList::~CSpheroidList()
{
    RemoveAll();
}

void CSpheroidList::RemoveAll()
{
    for (POSITION pos = GetHeadPosition(); pos;)
        delete GetNext(pos);
    CPtrList::RemoveAll();
}

bool CSpheroidList::Load(const CString& path)
{
    RemoveAll();
    int running = 1;
    return ReadCatalogueFile(
        path, false, [](int version) { g_spheroidFileVersion = version; },
        [&](const CString& line, int version) {
            auto* info = new CSpheroidInfo;
            info->ParseLine(line, version, running++);
            AddTail(info);
        });
}

bool CSpheroidList::LoadDefault()
{
    const CString path = ResolveGeoDataFile(kSpheroidFileName);
    return !path.IsEmpty() && Load(path);
}

bool CSpheroidList::DefaultFileExists()
{
    return !ResolveGeoDataFile(kSpheroidFileName).IsEmpty();
}

CSpheroidInfo* CSpheroidList::FindById(int code) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CSpheroidInfo* info = GetNext(pos);
        if (info->m_nId == code || (info->m_nAlternativeCode > 0 && info->m_nAlternativeCode == code))
            return info;
    }
    return nullptr;
}

CSpheroidInfo* CSpheroidList::FindByName(const CString& name) const
{
    CString wanted = name;
    wanted.Trim();
    for (POSITION pos = GetHeadPosition(); pos;) {
        CSpheroidInfo* info = GetNext(pos);
        CString own = info->m_strName;
        own.Trim();
        if (own.CompareNoCase(wanted) == 0)
            return info;
    }
    return nullptr;
}

CSpheroidInfo* CSpheroidList::FindByParameters(double a, double inverseFlattening) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CSpheroidInfo* info = GetNext(pos);
        if (info->Matches(a, inverseFlattening, 1.0))
            return info;
    }
    return nullptr;
}

int GetSpheroidFileVersion()
{
    return g_spheroidFileVersion;
}

CString GetSpheroidName(int code)
{
    CSpheroidList list;
    list.LoadDefault();
    const CSpheroidInfo* info = list.FindById(code);
    return info ? info->m_strName : CString();
}

CString GetPathTitle(const CString& path, bool stripExtension)
{
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    CString title = path.Mid(slash + 1);
    if (stripExtension) {
        const int dot = title.ReverseFind('.');
        if (dot >= 0)
            title = title.Left(dot);
    }
    return title;
}
