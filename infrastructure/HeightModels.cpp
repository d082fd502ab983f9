#include "infrastructure/HeightModels.h"

#include "foundation/string_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace
{

constexpr size_t kFileField = 260;
// Zeroing a name clears this many bytes from the name's start, as stored
// records have always had it.
constexpr size_t kFileClear = 261;
constexpr size_t kGeoidFileOffset = offsetof(sHeightModelRecord, szGeoidFile);
constexpr size_t kLevelFileOffset = offsetof(sHeightModelRecord, szLevelFile);

template <size_t N> std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// At most 260 characters, the rest of the field zero.
void SetFileField(char (&field)[kFileField], const std::string& text)
{
    std::memset(field, 0, kFileField);
    std::memcpy(field, text.data(), std::min(text.size(), kFileField));
}

void ClearBytes(sHeightModelRecord& record, size_t offset, size_t count)
{
    std::memset(reinterpret_cast<unsigned char*>(&record) + offset, 0, count);
}

bool WithinRelative(double value, double reference, double tolerance)
{
    return std::fabs(value - reference) <= tolerance * std::fabs(reference);
}

// The geodetic numbers of a record against an ellipsoid's.
bool HasEllipsoidNumbers(const sDatumRecord& record, double axis, double inverseFlattening)
{
    return WithinRelative(record.dSemiMajorAxis * record.dAxisUnitFactor, axis, 1e-6) &&
           WithinRelative(record.dInverseFlattening, inverseFlattening, 1e-6);
}

constexpr double kWgs84Axis = 6378137.0;
constexpr double kWgs84InverseFlattening = 298.257223563;
constexpr double kGrs80Axis = 6378137.0;
constexpr double kGrs80InverseFlattening = 298.257222101;

// Case-sensitive, as the stored names are compared everywhere else.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

int MatchGrs80(const sDatumRecord* record, bool itrf)
{
    if (!record)
        return -1;
    if (!HasEllipsoidNumbers(*record, kGrs80Axis, kGrs80InverseFlattening))
        return 0;
    const std::string ellipsoid = FieldText(record->szEllipsoidName);
    const std::string datum = FieldText(record->szDatumName);
    if (StartsWith(ellipsoid, "GRS") && Contains(ellipsoid, "80") && StartsWith(datum, "ITRF") == itrf)
        return 2;
    return 1;
}

} // namespace

// ------------------------------------------------------------- ids and codes

bool IsSpecialHeightModelId(int id)
{
    return id == 0 || id == 1 || id == 900 || id == 1000 || id == 1900;
}

bool IsLocalGeoidModelId(int id)
{
    return id == 900;
}
bool IsLocalLevelModelId(int id)
{
    return id == 1900;
}
bool IsGeoidModelId(int id)
{
    return id >= 2 && id <= 998;
}
bool IsLevelModelId(int id)
{
    return id >= 1001 && id <= 1998;
}

int GetGeoidModelId(int code)
{
    return code < 1 ? code : (code & 0xFFFF);
}

int GetLevelModelId(int code)
{
    if (code <= 999)
        return 1000;
    if (code <= 1999)
        return code;
    return (code >> 16) & 0xFFFF;
}

int PackLevelModelId(int levelId)
{
    const uint32_t id = levelId < 1001 ? 1000u : static_cast<uint32_t>(levelId);
    return static_cast<int>(id << 16);
}

int MakeHeightModelCode(int geoidId, int levelId)
{
    if (geoidId < 1)
        return geoidId;
    return PackLevelModelId(levelId) | (geoidId & 0xFFFF);
}

// ------------------------------------------------------- height-model records

int InitHeightModelRecord(sHeightModelRecord& record, int code)
{
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    const int kind = std::max(code, 0);
    record.nCode = code;
    record.nGeoidKind = kind;
    record.nLevelKind = kind;
    record.nGeoidId = 0;
    record.nLevelId = 1000;
    return kind;
}

std::string GetVomFileName(const std::string& fileName, bool nameOnly)
{
    std::string name = fileName;
    Hvl::replace_suffix(name, ".pro", ".zmtvom");
    std::replace(name.begin(), name.end(), '\\', '/');
    if (nameOnly)
        return std::filesystem::path(name).filename().string();
    return name;
}

std::string GetGeoidVomFileName(const sHeightModelRecord& record, bool nameOnly)
{
    return GetVomFileName(FieldText(record.szGeoidFile), nameOnly);
}

std::string GetLevelVomFileName(const sHeightModelRecord& record, bool nameOnly)
{
    return GetVomFileName(FieldText(record.szLevelFile), nameOnly);
}

int ResolveHeightModelType(int kind, int modelId)
{
    if (kind != HEIGHT_MODEL_KIND_UNCLASSIFIED)
        return kind;
    static constexpr int ranges[][2] = {{2, 3},   {5, 13},  {18, 21}, {26, 35},
                                        {60, 62}, {69, 84}, {89, 95}, {1001, 1003}};
    for (const auto& range : ranges)
        if (modelId >= range[0] && modelId <= range[1])
            return HEIGHT_MODEL_KIND_CATALOGUE;
    return HEIGHT_MODEL_KIND_UNCLASSIFIED;
}

void ResolveHeightModelFiles(sHeightModelRecord& record, bool nameOnly)
{
    if (IsGeoidModelId(record.nGeoidId)) {
        record.nGeoidKind = ResolveHeightModelType(record.nGeoidKind, record.nGeoidId);
        const std::string vom = GetGeoidVomFileName(record, nameOnly);
        if (vom != FieldText(record.szGeoidFile)) {
            SetFileField(record.szGeoidFile, vom);
            record.nGeoidFileState = 0;
        }
    } else {
        ClearBytes(record, kGeoidFileOffset, kFileClear);
    }

    if (record.nLevelId == 0)
        record.nLevelId = 1000;
    else if (record.nLevelId == 900)
        record.nLevelId = 1900;
    if (IsLevelModelId(record.nLevelId)) {
        record.nLevelKind = ResolveHeightModelType(record.nLevelKind, record.nLevelId);
        const std::string vom = GetLevelVomFileName(record, nameOnly);
        if (vom != FieldText(record.szLevelFile)) {
            SetFileField(record.szLevelFile, vom);
            record.nLevelFileState = 0;
        }
    } else {
        ClearBytes(record, kLevelFileOffset, kFileClear);
    }
}

void CopyHeightModelRecord(sHeightModelRecord& destination, const sHeightModelRecord& source, bool nameOnly)
{
    std::memmove(static_cast<void*>(&destination), &source, sizeof destination);
    ResolveHeightModelFiles(destination, nameOnly);
}

bool EqualHeightModelRecords(const sHeightModelRecord& a, const sHeightModelRecord& b)
{
    if (a.nGeoidId != b.nGeoidId)
        return false;
    if (IsLocalGeoidModelId(a.nGeoidId) &&
        !Hvl::equals(GetGeoidVomFileName(a, true), GetGeoidVomFileName(b, true), true))
        return false;
    if (a.nLevelId != b.nLevelId)
        return false;
    if (IsLocalLevelModelId(a.nLevelId) &&
        !Hvl::equals(GetLevelVomFileName(a, true), GetLevelVomFileName(b, true), true))
        return false;
    return std::fabs(a.dValue - b.dValue) <= 0.001;
}

int InitHeightModelPair(sHeightModelPair& pair, int code)
{
    std::memset(static_cast<void*>(&pair), 0, sizeof pair);
    pair.nValue8 = -999;
    InitHeightModelRecord(pair.first, code);
    InitHeightModelRecord(pair.second, code);
    return std::max(code, 0);
}

void ResolveHeightModelPairFiles(sHeightModelPair& pair)
{
    ResolveHeightModelFiles(pair.first, true);
    ResolveHeightModelFiles(pair.second, true);
}

void CopyHeightModelPair(sHeightModelPair& destination, const sHeightModelPair& source)
{
    std::memmove(static_cast<void*>(&destination), &source, sizeof destination);
    ResolveHeightModelPairFiles(destination);
}

bool EqualHeightModelPairs(const sHeightModelPair& a, const sHeightModelPair& b)
{
    return a.nValue0 == b.nValue0 && EqualHeightModelRecords(a.first, b.first) &&
           EqualHeightModelRecords(a.second, b.second);
}

// ------------------------------------------------------------- datum records

bool IsEarthSemiMajorAxis(const sDatumRecord* record, bool narrow)
{
    if (!record)
        return false;
    const double axis = record->dSemiMajorAxis;
    return narrow ? (axis >= 6370000.0 && axis <= 6380000.0) : (axis >= 6300000.0 && axis <= 6400000.0);
}

bool FixDatumAxisUnitFactor(sDatumRecord* record)
{
    if (!record)
        return false;
    if (!(record->dAxisUnitFactor == 1.0) && IsEarthSemiMajorAxis(record, false))
        record->dAxisUnitFactor = 1.0;
    return true;
}

bool SameEllipsoid(const sDatumRecord* a, const sDatumRecord* b)
{
    if (!a || !b)
        return false;
    return HasEllipsoidNumbers(*a, b->dSemiMajorAxis * b->dAxisUnitFactor, b->dInverseFlattening);
}

bool SameDatum(const sDatumRecord* a, const sDatumRecord* b)
{
    return SameEllipsoid(a, b) && FieldText(a->szEllipsoidName) == FieldText(b->szEllipsoidName) &&
           FieldText(a->szDatumName) == FieldText(b->szDatumName);
}

int MatchWgs84Datum(const sDatumRecord* record)
{
    if (!record)
        return -1;
    if (!HasEllipsoidNumbers(*record, kWgs84Axis, kWgs84InverseFlattening))
        return 0;
    const std::string ellipsoid = FieldText(record->szEllipsoidName);
    const std::string datum = FieldText(record->szDatumName);
    if (StartsWith(ellipsoid, "WGS") && Contains(ellipsoid, "84") && StartsWith(datum, "WGS"))
        return 2;
    return 1;
}

int MatchGrs80NonItrfDatum(const sDatumRecord* record)
{
    return MatchGrs80(record, false);
}

int MatchItrfDatum(const sDatumRecord* record)
{
    return MatchGrs80(record, true);
}

int MatchItrfRealization(const sDatumRecord* record, const std::string& realization)
{
    if (!record)
        return -1;
    const std::string datum = FieldText(record->szDatumName);
    if (!HasEllipsoidNumbers(*record, kGrs80Axis, kGrs80InverseFlattening) || !StartsWith(datum, "ITRF"))
        return 0;
    const std::string tail =
        realization.size() > 2 ? realization.substr(realization.size() - 2) : realization;
    return Contains(datum, tail) ? 2 : 1;
}

int MatchDatumDescriptors(double axis1, double inverseFlattening1, std::string datumName1,
                          std::string ellipsoidName1, double axis2, double inverseFlattening2,
                          std::string datumName2, std::string ellipsoidName2)
{
    if (axis1 == 0.0 || inverseFlattening1 == 0.0 || axis2 == 0.0 || inverseFlattening2 == 0.0)
        return -1;
    if (!WithinRelative(axis1, axis2, 1e-6) || !WithinRelative(inverseFlattening1, inverseFlattening2, 1e-6))
        return 0;
    if (datumName1.compare(0, datumName2.size(), datumName2) == 0 && Contains(ellipsoidName1, ellipsoidName2))
        return 2;
    return 1;
}
