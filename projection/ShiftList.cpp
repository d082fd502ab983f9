// Datum-shift definitions and their list.
#include "projection/ShiftList.h"

#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/datum_meridian.h"
#include "geo2/registry/legacy_shift_kind.h"
#include "geo2/registry/model_descriptions.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/registry/startup.h"
#include "infrastructure/HLog.h"
#include "projection/CatalogueText.h"
#include "projection/DatumEllipsoid.h"
#include "projection/DatumShift.h"
#include "projection/GeodeticKernels.h"
#include "projection/GeoidInterface.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::atomic<int> g_source{1};

struct BuiltInShift {
    int id, method, type, parameters, ellipsoid1, ellipsoid2, projectionType;
    const char* gridFile;
    const char* name;
    double accuracy;
};

// The catalogue numbers of the ellipsoids: 1 Airy 1830, 2 Bessel 1841,
// 7 International 1924, 23 WGS 84, 24 GRS 1980, 30 Airy Modified 1849.
constexpr BuiltInShift kBuiltIn[] = {
    {0, 0, 1, 7, 0, 0, 0, "", "Helmert 7-Parameter Transformation", 0.0},
    {1, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (Interpolation)", 1.28},
    {51, 4, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2000)", 0.01},
    {52, 5, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2004)", 0.01},
    {53, 6, 1, 7, 1, 24, 0, "", "ETRS89 to OSGB36 Grid (OSTN02)", 0.1},
    {54, 7, 1, 7, 30, 24, 0, "", "ETRS89 to Irish Grid (OSi/OSNI)", 0.4},
    {55, 16, 1, 7, 1, 24, 0, "", "ETRS89 to OSGB36 Grid (OSTN15)", 0.1},
    {58, 8, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2008)", 0.01},
    {59, 9, 1, 7, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2018)", 0.01},
    {60, 20, 1, 7, 0, 0, 0, "", "Time-dependent Helmert Transformation", 0.0},
    {61, 11, 1, 3, 0, 0, 0, "", "Abridged Molodensky Transformation", 0.0},
    {100, 10, 1, 10, 0, 0, 0, "", "Molodensky 10-Parameter Transformation", 0.0},
    {101, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (South of 62N)", 1.28},
    {157, 15, 2, 0, 7, 0, 6, "BD72LB72", "BD72/LB72 correctiegrid (Belgium)", 0.01},
    {158, 15, 2, 0, 2, 0, 14, "RDNAPTRANS", "RDNAPTRANS correctiegrid", 0.01},
    {159, 19, 1, 7, 2, 24, 0, "", "ETRS89 to Pseudo-RD (2018)", 0.01},
    {201, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (OGP S&P 10)", 4.6},
};
static_assert(sizeof kBuiltIn / sizeof kBuiltIn[0] == 17);

const BuiltInShift* FindBuiltIn(int id)
{
    for (const BuiltInShift& row : kBuiltIn)
        if (row.id == id)
            return &row;
    return nullptr;
}

// The catalogue number of a model's ellipsoid: 0 when it is not a real
// ellipsoid; a HARN grid (method 3) works on GRS 1980 to none; GRS 1980 and
// WGS 84 recognised by their axes.
int EllipsoidNumberOf(const Hvl::geo2::datum_ellipsoid& ellipsoid, int method, bool source)
{
    if (ellipsoid.semi_major_axis() <= 0.0 || ellipsoid.flattening() < 0.0)
        return 0;
    if (method == 3)
        return source ? 24 : 0;
    if (ellipsoid.is_grs80(3, 0.0001))
        return 24;
    if (ellipsoid.is_wgs84(3, 0.0001))
        return 23;
    return EllipsoidIdOf(ellipsoid);
}

std::atomic<bool> g_storeFailureLogged{false};

int TypeOfLetter(const std::string& field)
{
    if (field.empty())
        return 0;
    return field[0] == 'A' ? 1 : field[0] == 'F' ? 2 : 0;
}

} // namespace

CShiftInfo& CShiftInfo::operator=(const CShiftInfo& other)
{
    if (this != &other) {
        m_nId = other.m_nId;
        m_nMethod = other.m_nMethod;
        m_nType = other.m_nType;
        m_nParameterCount = other.m_nParameterCount;
        m_nEllipsoid1 = other.m_nEllipsoid1;
        m_nEllipsoid2 = other.m_nEllipsoid2;
        m_nProjectionType = other.m_nProjectionType;
        m_strGridFile = other.m_strGridFile;
        m_strName = other.m_strName;
        m_dAccuracy = other.m_dAccuracy;
    }
    return *this;
}

void CShiftInfo::Reset()
{
    *this = CShiftInfo();
}

int CShiftInfo::ParseLine(const CString& text, int version)
{
    Reset();
    const std::string& line = text.str();
    size_t pos = 0;
    m_nId = CatalogueInt(NextCatalogueField(line, pos, ','));
    m_nType = TypeOfLetter(NextCatalogueField(line, pos, ','));
    if (version >= 1)
        m_nMethod = CatalogueInt(NextCatalogueField(line, pos, ','));
    m_nEllipsoid1 = CatalogueInt(NextCatalogueField(line, pos, ','));
    const int second = CatalogueInt(NextCatalogueField(line, pos, ','));
    if (m_nMethod == 15) {
        m_nProjectionType = second;
        m_nEllipsoid2 = 0;
    } else {
        m_nEllipsoid2 = second;
        m_nProjectionType = 0;
    }
    m_strGridFile = NextCatalogueField(line, pos, ',');
    m_strName = NextCatalogueField(line, pos, ',');
    m_dAccuracy = CatalogueDouble(NextCatalogueField(line, pos, ','));
    if (IsPrimeMeridianCode(m_nId)) {
        m_dAccuracy = PackedDmsToDegrees(m_dAccuracy);
        m_nParameterCount = 1;
    } else {
        m_nParameterCount = GetShiftParameterCount(m_nMethod);
    }
    return 1;
}

bool CShiftInfo::Matches(int ellipsoidA, int ellipsoidB, int id) const
{
    auto among = [&](int e) { return e == ellipsoidA || e == ellipsoidB; };
    return among(m_nEllipsoid1) && among(m_nEllipsoid2) && id == m_nId;
}

CShiftInfo CShiftInfo::GetPredefined(int id)
{
    if (IsPrimeMeridianCode(id))
        return FromPrimeMeridian(id);
    CShiftInfo info;
    if (const BuiltInShift* row = FindBuiltIn(id)) {
        info.m_nId = row->id;
        info.m_nMethod = row->method;
        info.m_nType = row->type;
        info.m_nParameterCount = row->parameters;
        info.m_nEllipsoid1 = row->ellipsoid1;
        info.m_nEllipsoid2 = row->ellipsoid2;
        info.m_nProjectionType = row->projectionType;
        info.m_strGridFile = row->gridFile;
        info.m_strName = row->name;
        info.m_dAccuracy = row->accuracy;
    }
    return info;
}

CShiftInfo CShiftInfo::FromPrimeMeridian(int id)
{
    CShiftInfo info;
    if (!IsPrimeMeridianCode(id))
        return info;
    const Hvl::geo2::datum_meridian meridian = Hvl::geo2::datum_meridian::from_epsg_code(id);
    info.m_nId = id;
    info.m_nMethod = 8900;
    info.m_nType = 1;
    info.m_nParameterCount = 1;
    info.m_nEllipsoid1 = 0;
    info.m_nEllipsoid2 = 0;
    info.m_nProjectionType = 0;
    info.m_strName = meridian.name();
    // Codes the catalogue lacks give the undefined meridian; callers know
    // it by longitude 0.
    info.m_dAccuracy = meridian.is_undefined() ? 0.0 : meridian.longitude() * 57.29577951308232;
    return info;
}

void CShiftInfo::SetFromShiftModel(Hvl::geo2::grid_model_parameters model)
{
    const int id = model.hvl_id();
    if (IsPrimeMeridianCode(id) || IsBuiltInShift(id)) {
        *this = GetPredefined(id);
        return;
    }
    Reset();
    const std::string file = model.model_file();
    m_nId = id;
    m_nMethod = Hvl::geo2::db::legacy_shift_kind(std::atoi(model.parameter_text(Hvl::geo2::gm_method_code).c_str()),
                                                 file, true);
    m_nType = file.empty() ? 1 : 2;
    m_nParameterCount = GetShiftParameterCount(m_nMethod);
    m_nEllipsoid1 = EllipsoidNumberOf(model.source_ellipsoid(), m_nMethod, true);
    m_nEllipsoid2 = EllipsoidNumberOf(model.target_ellipsoid(), m_nMethod, false);
    m_nProjectionType = 0;
    if (!file.empty())
        m_strGridFile = GetGeoidServices().FindGeoDataFile(CString(file), CString());
    const std::string name = model.parameter_text(Hvl::geo2::gm_name);
    if (!name.empty()) {
        m_strName = name;
    } else if (!file.empty()) {
        std::string title = std::filesystem::path(file).stem().string();
        const std::string area = model.area().name();
        if (!area.empty())
            title += " (" + area + ")";
        m_strName = title;
    }
    if (model.is_parameter_set(Hvl::geo2::gm_accuracy))
        m_dAccuracy = model.transformation_accuracy();
}

bool IsBuiltInShift(int id)
{
    return FindBuiltIn(id) != nullptr;
}

bool IsPrimeMeridianCode(int id)
{
    return id >= 8901 && id < 8921;
}

int EllipsoidIdOf(const Hvl::geo2::datum_ellipsoid& ellipsoid)
{
    const IGeoidServices& services = GetGeoidServices();
    sSpheroidEntry entry;
    const int code = ellipsoid.authority_code();
    if (code > 0 && services.FindSpheroidById(code, entry))
        return entry.nId;
    const double inverseFlattening = ellipsoid.flattening() == 0.0 ? 0.0 : 1.0 / ellipsoid.flattening();
    if (services.FindSpheroidByParameters(ellipsoid.semi_major_axis(), inverseFlattening, entry))
        return entry.nId;
    return -1;
}

int GetShiftListSource()
{
    return g_source;
}

void SetShiftListSource(int source)
{
    g_source = source;
}

CShiftList::~CShiftList()
{
    RemoveAll();
}

void CShiftList::RemoveAll()
{
    for (POSITION pos = GetHeadPosition(); pos;)
        delete GetNext(pos);
    CPtrList::RemoveAll();
}

bool CShiftList::SourceExists() const
{
    switch (GetShiftListSource()) {
    case 0:
        return !GetGeoidServices().ResolveGeoDataFile(kShiftFileName).IsEmpty();
    case 1:
        return Hvl::geo2::predefined::has_shift_models();
    default:
        return false;
    }
}

bool CShiftList::Load()
{
    switch (GetShiftListSource()) {
    case 0:
        return LoadFile();
    case 1:
        StartGeo2ForLegacyOnce();
        return SourceExists();
    default:
        return false;
    }
}

bool CShiftList::LoadFile()
{
    RemoveAll();
    return ReadCatalogueFile(
        GetGeoidServices().ResolveGeoDataFile(kShiftFileName), true, [](int) {},
        [&](const CString& line, int version) {
            auto info = std::make_unique<CShiftInfo>();
            info->ParseLine(line, version);
            AddTail(info.release());
        });
}

CShiftInfo* CShiftList::FindById(int id)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CShiftInfo* info = GetNext(pos);
        if (info->m_nId == id)
            return info;
    }
    return GetShiftListSource() == 1 ? LoadPredefined(id) : nullptr;
}

CShiftInfo* CShiftList::LoadPredefined(int id)
{
    // Ids outside the table and the meridians belong to the store of shift
    // models.
    if (!IsPrimeMeridianCode(id) && !IsBuiltInShift(id)) {
        StartGeo2ForLegacyOnce();
        try {
            const auto model = Hvl::geo2::predefined::find_shift_models_by_id(Hvl::geo2::predefined::model_identifier(id));
            if (!model)
                return nullptr;
            auto info = std::make_unique<CShiftInfo>();
            info->SetFromShiftModel(Hvl::geo2::make_grid_model_parameters(*model));
            AddTail(info.get());
            return info.release();
        } catch (const std::exception& error) {
            // The older classes expect no exceptions: as without a model.
            if (!g_storeFailureLogged.exchange(true))
                HLog::Log(HLog::Error, "Shift model store: %s", error.what());
            return nullptr;
        }
    }
    auto info = std::make_unique<CShiftInfo>(CShiftInfo::GetPredefined(id));
    AddTail(info.get());
    return info.release();
}

int CShiftList::GetIdAndMethod(int id, int& outId, int& method)
{
    if (const CShiftInfo* info = FindById(id)) {
        outId = info->m_nId;
        method = info->m_nMethod;
        return 1;
    }
    outId = method = -1;
    return 0;
}

int CShiftList::GetShiftCodes(int id, int& outId, int& method, int& type, int& parameterCount)
{
    if (const CShiftInfo* info = FindById(id)) {
        outId = info->m_nId;
        method = info->m_nMethod;
        type = info->m_nType;
        parameterCount = info->m_nParameterCount;
        return 1;
    }
    outId = method = type = -1;
    parameterCount = GetShiftParameterCount(-1);
    return 0;
}

int CShiftList::GetIdAndMethod16(int id, uint16_t& outId, uint16_t& method)
{
    int i = 0, m = 0;
    const int found = GetIdAndMethod(id, i, m);
    outId = static_cast<uint16_t>(i);
    method = static_cast<uint16_t>(m);
    return found;
}

int CShiftList::GetShiftCodes16(int id, uint16_t& outId, int16_t& method, uint16_t& type, uint16_t& parameterCount)
{
    int i = 0, m = 0, t = 0, n = 0;
    const int found = GetShiftCodes(id, i, m, t, n);
    outId = static_cast<uint16_t>(i);
    method = static_cast<int16_t>(m);
    type = static_cast<uint16_t>(t);
    parameterCount = static_cast<uint16_t>(n);
    return found;
}

int AttachPrimeMeridianById(int shiftId, CDatumEllipsoid& ellipsoid)
{
    CShiftList list;
    const CShiftInfo* info = list.FindById(shiftId);
    if (!info || info->m_nMethod != 8900)
        return 0;
    ellipsoid.SetPrimeMeridian(std::make_unique<CPrimeMeridian>(info->m_strName, info->m_dAccuracy, 8900));
    return 1;
}

int AttachPrimeMeridian(const sDatumRecord& record, CDatumEllipsoid& ellipsoid)
{
    return AttachPrimeMeridianById(DatumRecordAttachedShiftId(record), ellipsoid);
}

int AttachPrimeMeridian(LPCSTR name, double longitudeDegrees, CDatumEllipsoid& ellipsoid)
{
    ellipsoid.SetPrimeMeridian(std::make_unique<CPrimeMeridian>(name, longitudeDegrees, 8900));
    return 1;
}
