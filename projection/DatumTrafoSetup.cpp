// The geodetic set-up record from the project's definition lists, and the
// set-up objects built from it.
//
// What the set-up record guards:
// - A Datum Ellipsoid entry whose id has no slot (below 1 or above 9) and
//   Datum Shift entries after the fourth are skipped with a warning: they
//   would be written before and past the record's slot arrays.
// - The shift parameters are prepared on copies placed in the record; the
//   header list's entries stay as they are, so that building twice from one
//   list gives the same record.
// - When the default projection is refused, only the default datum this
//   set-up installed is dropped; a default projection another set-up
//   installed stays.
// - Entries too short for the fields read are treated as absent.
#include "projection/DatumTrafo.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <numbers>

#include "definitions/HdrList.h"
#include "definitions/SysDefList.h"
#include "foundation/Dms.h"
#include "foundation/LatLonText.h"
#include "geo2/registry/startup.h"
#include "infrastructure/HLog.h"
#include "projection/DatumEllipsoid.h"
#include "projection/DatumShift.h"
#include "projection/GeoidInterface.h"
#include "projection/Projection.h"
#include "projection/ShiftFiles.h"
#include "projection/ShiftList.h"

namespace {

constexpr int kTypeDatumEllipsoid = 13;
constexpr int kTypeProjection = 16;
constexpr int kTypeDatumCentre = 188;
constexpr int kTypeDatumShift = 206;
constexpr int kTypeChartDatum = 228;
constexpr int kTypeLocalGrid = 236;
constexpr int kTypeDatumRates = 246;
constexpr int kTypeDatumEpoch = 247;

constexpr int kProjectionRecordSize = 80;
constexpr int kLocalGridRecordSize = 176;
constexpr int kChartDatumRecordSize = 16 + 2 * static_cast<int>(sizeof(sHeightModelRecord));
constexpr int kRdProjectionType = 14;

constexpr int kMsgNoSurveyDatum = 43020;
constexpr int kMsgNoSurveyEllipsoid = 43021;
constexpr int kMsgInvalidProjection = 43022;
constexpr int kMsgChartDatumNeedsWgs84 = 43026;
constexpr int kMsgMeanWaterLevelNeedsWgs84 = 43027;
constexpr int kMsgGnssNeedsWgs84 = 43028;

// Bits of the chart datum's status after which the mean-water-level check
// reports nothing more: its "no value" bits and the model-check bits.
constexpr uint32_t kReportedModelBits = 0x4000 | 0x8000 | 0x40 | 0x80 | 0x400 | 0x800;

void Report(int reportLevel, int messageId)
{
    if (reportLevel >= 1)
        HLog::LogTo(1, HLog::Warning, "%s", static_cast<const char*>(GetGeodesyMessageText(messageId)));
}

// The n-th entry of a type (from 1) whose data hold at least size bytes.
BYTE* EntryData(const CHdrList& list, int type, int n, int size)
{
    const sHdrEntry* entry = list.GetEntry(type, n);
    return entry && entry->pData && entry->nSize >= size ? entry->pData : nullptr;
}

template <class T>
T ReadAt(const BYTE* data, int offset)
{
    T value{};
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// A look-up's record, when its entry holds the whole record.
template <class T>
T* Sized(void* found, const CHdrList& list, int type)
{
    if (!found)
        return nullptr;
    for (int n = 1; const sHdrEntry* entry = list.GetEntry(type, n); ++n)
        if (entry->pData == found)
            return entry->nSize >= static_cast<int>(sizeof(T)) ? static_cast<T*>(found) : nullptr;
    return nullptr;
}

sDatumShiftRecord* FindRates(const CHdrList& list, int32_t a, int32_t b)
{
    return Sized<sDatumShiftRecord>(list.FindDatumEpoch(a, b), list, kTypeDatumRates);
}

sDatumRecord* FindDatum(const CHdrList& list, int32_t id)
{
    return Sized<sDatumRecord>(list.FindDatumEllipsoid(id), list, kTypeDatumEllipsoid);
}

// A Datum Shift entry linking the datum of a slot with the Survey Datum.
bool LinksToSurveyDatum(const CHdrList& list, int slot)
{
    return slot >= 1 && list.HasDatumShift(slot + 1, 1);
}

void WriteInt16(void* record, int offset, int16_t value)
{
    std::memcpy(static_cast<BYTE*>(record) + offset, &value, sizeof value);
}

// The ellipsoid catalogue's number of a datum record's ellipsoid: by name,
// else by its axis in metres and flattening; -1 when none.
int CatalogueEllipsoidOf(const sDatumRecord& record)
{
    char name[sizeof record.szEllipsoidName - 3] = {};
    // The last four bytes of the name field hold the attached shift.
    std::memcpy(name, record.szEllipsoidName, sizeof name - 1);
    const IGeoidServices& services = GetGeoidServices();
    sSpheroidEntry entry;
    CString text(name);
    text.Trim();
    if (!text.IsEmpty() && services.FindSpheroidByName(text, entry))
        return entry.nId;
    if (services.FindSpheroidByParameters(record.dSemiMajorAxis * record.dAxisUnitFactor,
                                          record.dInverseFlattening, entry))
        return entry.nId;
    return -1;
}

// Where a projection's parameters come from: the record type and, for each
// of p1 to p7, how the field is read.
enum eFieldKind : char { kNone = 0, kDms = 'd', kFloat = 'f', kDegrees = 'g' };
struct sParameterField {
    eFieldKind kind;
    int offset;
};
struct sProjectionMapping {
    int types[5]; // 0 ends the list
    int sourceType;
    sParameterField fields[7];
};

const sProjectionMapping kProjectionMappings[] = {
    {{1, 2, 3, 4, 23}, 17, {{kDms, 4}, {kDms, 20}, {kFloat, 48}, {kFloat, 40}, {kFloat, 56}, {}, {}}},
    {{7, 11, 17}, 18, {{kDms, 0}, {kDms, 16}, {kFloat, 40}, {kFloat, 32}, {kFloat, 48}, {}, {}}},
    {{8}, 19, {{kDms, 32}, {kDms, 48}, {kFloat, 72}, {kFloat, 64}, {kFloat, 80}, {}, {}}},
    {{5, 20}, 19, {{kDms, 32}, {kDms, 48}, {kFloat, 72}, {kFloat, 64}, {kFloat, 80}, {kDms, 0}, {}}},
    {{6, 19, 21, 22}, 19, {{kDms, 32}, {kDms, 48}, {kFloat, 72}, {kFloat, 64}, {kFloat, 80}, {kDms, 0}, {kDms, 16}}},
    {{9, 13}, 20, {{kDms, 0}, {kDms, 16}, {kFloat, 88}, {kFloat, 80}, {kFloat, 96}, {kDegrees, 64}, {kDegrees, 72}}},
    {{10, 14, 18}, 22, {{kDms, 0}, {kDms, 16}, {kFloat, 40}, {kFloat, 32}, {kFloat, 48}, {kDms, 56}, {}}},
    {{12}, 21, {{kDms, 0}, {kDms, 16}, {kFloat, 56}, {kFloat, 48}, {kFloat, 64}, {kFloat, 32}, {kDegrees, 40}}},
    {{15, 16}, 237, {{kDms, 0}, {kDms, 16}, {kFloat, 40}, {kFloat, 32}, {kFloat, 48}, {kDms, 56}, {kFloat, 88}}},
};

int FieldEnd(const sParameterField& field)
{
    return field.offset + (field.kind == kDms ? static_cast<int>(sizeof(sDms)) : static_cast<int>(sizeof(double)));
}

void MapProjectionParameters(const CHdrList& list, sGeodeticSetup& record)
{
    for (const sProjectionMapping& mapping : kProjectionMappings) {
        bool listed = false;
        for (const int type : mapping.types)
            listed = listed || (type != 0 && type == record.nProjectionType);
        if (!listed)
            continue;
        int size = 0;
        for (const sParameterField& field : mapping.fields)
            if (field.kind != kNone && FieldEnd(field) > size)
                size = FieldEnd(field);
        const BYTE* source = EntryData(list, mapping.sourceType, 1, size);
        if (!source)
            return;
        for (int i = 0; i < 7; ++i) {
            const sParameterField& field = mapping.fields[i];
            if (field.kind == kDms)
                record.dProjection[i] = DmsToRadians(ReadAt<sDms>(source, field.offset));
            else if (field.kind == kFloat)
                record.dProjection[i] = ReadAt<double>(source, field.offset);
            else if (field.kind == kDegrees)
                record.dProjection[i] = ReadAt<double>(source, field.offset) * std::numbers::pi / 180.0;
        }
        return;
    }
}

void CopyName(char (&target)[60], const BYTE* source, int length)
{
    std::memset(target, 0, sizeof target);
    const int n = length < static_cast<int>(sizeof target) - 1 ? length : static_cast<int>(sizeof target) - 1;
    std::memcpy(target, source, n);
}

// Step 9: projection, parameters and local grid.
void FillProjection(const CHdrList& list, sGeodeticSetup& record)
{
    if (const BYTE* projection = EntryData(list, kTypeProjection, 1, kProjectionRecordSize)) {
        record.nProjectionType = ReadAt<int32_t>(projection, 0);
        record.nCorrectionCodeA = ReadAt<int16_t>(projection, 76);
        record.nCorrectionCodeB = ReadAt<int16_t>(projection, 78);
        CopyName(record.szProjectionName, projection + 16, 60);
        MapProjectionParameters(list, record);
    }
    const BYTE* grid = EntryData(list, kTypeLocalGrid, 1, kLocalGridRecordSize);
    if (!grid)
        return;
    record.nLocalGridKind = ReadAt<int32_t>(grid, 0);
    CopyName(record.szProjectionName, grid + 16, 64);
    std::memcpy(record.dLocalGrid, grid + 80, sizeof record.dLocalGrid);

    const BYTE* chart = EntryData(list, kTypeChartDatum, 1, kChartDatumRecordSize);
    const bool heightModel = chart && CDatumTrafo::HasHeightModelInChartDatumRecord(chart);
    // p[n] is local grid parameter n (from 1).
    double* p = record.dLocalGrid - 1;
    if (record.nLocalGridKind == 1001) {
        for (const int n : {5, 11})
            if (p[n] == 0.0)
                p[n] = 1.0;
        if (p[6] == 0.0)
            p[6] = p[5];
        if (p[12] == 0.0)
            p[12] = p[11];
        p[4] *= std::numbers::pi / 180.0;
        p[10] *= std::numbers::pi / 180.0;
        if (heightModel)
            p[3] = p[9] = 0.0;
    } else if (record.nLocalGridKind == 1002 && heightModel) {
        p[3] = p[6] = p[9] = p[12] = 0.0;
    }
}

// Step 8: the shift slots with their centre, rate and epoch records.
void FillShiftSlots(const CHdrList& list, sGeodeticSetup& record)
{
    for (int k = 0; const BYTE* data = EntryData(list, kTypeDatumShift, k + 1, sizeof(sDatumShiftRecord)); ++k) {
        if (k >= kGeodeticSetupShiftSlots) {
            HLog::Log(HLog::Warning, "Datum shift %d has no slot in the geodetic set-up and is not used", k + 1);
            continue;
        }
        sDatumShiftRecord shift = ReadAt<sDatumShiftRecord>(data, 0);
        const int32_t a = shift.nFromDatumId;
        const int32_t b = shift.nToDatumId;
        sDatumCentreRecord centre{};
        sDatumShiftRecord rates{};
        sDatumEpochRecord epoch{};
        auto* foundCentre = Sized<sDatumCentreRecord>(list.FindQDatumShift(a, b), list, kTypeDatumCentre);
        auto* foundRates = Sized<sDatumShiftRecord>(list.FindDatumEpoch(a, b), list, kTypeDatumRates);
        auto* foundEpoch = Sized<sDatumEpochRecord>(list.FindQDatumEpoch(a, b), list, kTypeDatumEpoch);
        if (foundCentre)
            centre = *foundCentre;
        if (foundRates)
            rates = *foundRates;
        if (foundEpoch)
            epoch = *foundEpoch;
        // The record runs every shift towards the Survey Datum.
        if (shift.nFromDatumId == 1)
            PrepareDatumShiftParameters(&shift, &centre, &rates, &epoch);
        if (shift.nToDatumId == 1)
            record.shifts[k] = shift;
        if (foundCentre)
            record.centres[k] = centre;
        if (foundRates)
            record.rates[k] = rates;
        if (foundEpoch)
            record.epochs[k] = epoch;
    }
}

// Step 12: the files of the correction code, the attached and the slot shifts.
uint32_t CheckSetupShiftFiles(const sGeodeticSetup& record, int reportLevel)
{
    uint32_t status = 0;
    if (record.nProjectionType != kRdProjectionType)
        status |= CheckShiftFiles(record.nCorrectionCodeA, nullptr, reportLevel);
    for (int slot = 0; slot < kGeodeticSetupUsedDatumSlots; ++slot)
        if (record.datums[slot].nId != 0)
            status |= CheckShiftFiles(DatumRecordAttachedShiftId(record.datums[slot]), nullptr, reportLevel);
    for (const sDatumShiftRecord& shift : record.shifts)
        if (shift.nFromDatumId != 0 && shift.nToDatumId != 0)
            status |= CheckShiftFiles(shift.nShiftId, nullptr, reportLevel);
    return status;
}

// A chart-datum model needs a WGS 84 (or GRS 80) datum linked to the
// Survey Datum, unless the Survey Datum is that datum.
bool LacksWgs84Link(const CHdrList& list, int wgs84Slot)
{
    return wgs84Slot < 0 || (wgs84Slot >= 1 && !LinksToSurveyDatum(list, wgs84Slot));
}

} // namespace

// ------------------------------------------------------------ from the lists

CDatumTrafo::CDatumTrafo(CHdrList* headers, const CSysDefList* systems, int firstSelector, int secondSelector,
                         int reportLevel)
    : CDatumTrafo()
{
    RebuildFromLists(headers, systems, firstSelector, secondSelector, reportLevel);
}

bool CDatumTrafo::Rebuild(CHdrList* headers, const CSysDefList* systems, int firstSelector, int secondSelector,
                          int reportLevel)
{
    Free();
    Reset();
    return RebuildFromLists(headers, systems, firstSelector, secondSelector, reportLevel);
}

bool CDatumTrafo::RebuildFromLists(CHdrList* headers, const CSysDefList* systems, int firstSelector,
                                   int secondSelector, int reportLevel)
{
    auto record = std::make_unique<sGeodeticSetup>();
    if (!BuildGeodeticSetup(record.get(), headers, systems, reportLevel)) {
        // A set-up that failed leaves nothing to build or restore.
        std::memset(&m_setup, 0, sizeof m_setup);
        std::memset(&m_savedSetup, 0, sizeof m_savedSetup);
        return false;
    }
    std::memcpy(&m_savedSetup, record.get(), sizeof m_savedSetup);
    std::memcpy(&m_setup, record.get(), sizeof m_setup);
    SetDatumIndices(firstSelector, secondSelector);
    Build(false);
    return true;
}

int CDatumTrafo::BuildGeodeticSetup(sGeodeticSetup* record, CHdrList* headers, const CSysDefList* systems,
                                    int reportLevel)
{
    // Step 1.
    if (!record || !headers)
        return 0;
    StartGeo2ForLegacy();
    CHdrList& list = *headers;
    std::memset(record, 0, sizeof *record);

    // Step 2.
    const BYTE* utc = EntryData(list, HDR_UTC_TO_GPS, 1, sizeof(float));
    record->fUtcToGps = utc ? ReadAt<float>(utc, 0) : 18.0f;
    const BYTE* unit = EntryData(list, HDR_SURVEY_UNIT, 1, 48);
    record->dSurveyUnitFactor = unit ? ReadAt<double>(unit, 40) : 1.0;

    // Step 3.
    if (!FindDatum(list, 1)) {
        Report(reportLevel, kMsgNoSurveyDatum);
        return 0;
    }

    // Step 4.
    record->nWgs84Slot = list.GetWgs84DatumIndex(1);
    record->nFlags = 0;
    if (systems && systems->HasSatelliteNavigationSystem()) {
        const int slot = record->nWgs84Slot;
        if (slot != 0 && !LinksToSurveyDatum(list, slot)) {
            Report(reportLevel, kMsgGnssNeedsWgs84);
            return 0;
        }
        record->nFlags |= 1u;
    }

    // Step 5: completes the list's shift entries in place.
    auto* firstProjection = EntryData(list, kTypeProjection, 1, kProjectionRecordSize);
    for (int n = 1; BYTE* data = EntryData(list, kTypeDatumShift, n, sizeof(sDatumShiftRecord)); ++n) {
        auto* shift = reinterpret_cast<sDatumShiftRecord*>(data);
        FillShiftMethod(shift, FindRates(list, shift->nFromDatumId, shift->nToDatumId));
        sDatumRecord* from = FindDatum(list, shift->nFromDatumId);
        sDatumRecord* to = FindDatum(list, shift->nToDatumId);
        if (from && to)
            MoveShiftToDatum(shift, from, to);
        if (firstProjection)
            SetRdCorrectionCodes(shift, firstProjection);
    }

    // Step 6.
    std::shared_ptr<CDatumEllipsoid> surveyDatum;
    for (int n = 1; const BYTE* data = EntryData(list, kTypeDatumEllipsoid, n, sizeof(sDatumRecord)); ++n) {
        sDatumRecord datum = ReadAt<sDatumRecord>(data, 0);
        if (datum.nId < 1 || datum.nId > kGeodeticSetupDatumSlots) {
            HLog::Log(HLog::Warning, "Datum id %d has no slot in the geodetic set-up and is not used",
                      static_cast<int>(datum.nId));
            continue;
        }
        FixDatumAxisUnitFactor(&datum);
        record->datums[datum.nId - 1] = datum;
        if (datum.nId == 1 && !surveyDatum && datum.dSemiMajorAxis > 1.0 && datum.dInverseFlattening > 0.0) {
            char name[21] = {};
            std::memcpy(name, datum.szEllipsoidName, sizeof name - 1);
            CString text(name);
            text.TrimRight();
            surveyDatum = std::make_shared<CDatumEllipsoid>(text, datum.dSemiMajorAxis, 0.0,
                                                            datum.dInverseFlattening, datum.dAxisUnitFactor,
                                                            record->dSurveyUnitFactor);
        }
    }
    if (!surveyDatum) {
        Report(reportLevel, kMsgNoSurveyEllipsoid);
        return 0;
    }

    // Step 7.
    const bool installedDatum = CCoord::SetDefaultDatumIfNone(surveyDatum);
    auto dropOwnDefaultDatum = [&] {
        if (installedDatum && CCoord::GetDefaultDatum() == surveyDatum.get())
            CCoord::ClearDefaultDatum();
    };

    // Steps 8 and 9.
    FillShiftSlots(list, *record);
    FillProjection(list, *record);

    // Step 10.
    std::shared_ptr<CProjection> projection;
    if (record->nProjectionType != 0)
        projection = CreateProjectionFromRecord(*record, surveyDatum.get());
    if (!projection) {
        if (installedDatum)
            StopGeo2ForLegacy();
        dropOwnDefaultDatum();
        Report(reportLevel, kMsgInvalidProjection);
        return 0;
    }

    // Step 11.
    if (installedDatum && !CGridCoord::SetDefaultProjectionIfNone(projection)) {
        dropOwnDefaultDatum();
        StopGeo2ForLegacy();
    }

    // Step 12.
    uint32_t status = 0;
    if (reportLevel >= 1)
        status |= CheckSetupShiftFiles(*record, reportLevel);
    status &= ~0xFu;

    // Step 13.
    if (const BYTE* chart = EntryData(list, kTypeChartDatum, 1, kChartDatumRecordSize)) {
        std::memcpy(&record->chartDatum, chart + 16, sizeof record->chartDatum);
        std::memcpy(&record->meanWaterLevel, chart + 16 + sizeof(sHeightModelRecord), sizeof record->meanWaterLevel);
        const IGeoidServices& services = GetGeoidServices();
        status |= services.CheckDatumRecordHeightModels(&record->chartDatum, nullptr, reportLevel);
        if ((status & 0x4u) && LacksWgs84Link(list, record->nWgs84Slot)) {
            Report(reportLevel, kMsgChartDatumNeedsWgs84);
            record->nModelStatus = status & ~0xFu;
            return 0;
        }
        status &= ~0xFu;
        if (reportLevel >= 2) {
            const int level = (status & kReportedModelBits) ? 0 : reportLevel;
            const uint32_t second = services.CheckDatumRecordHeightModels(&record->meanWaterLevel, nullptr, level);
            status |= second;
            if ((second & 0x4u) && LacksWgs84Link(list, record->nWgs84Slot))
                Report(reportLevel, kMsgMeanWaterLevelNeedsWgs84);
            status &= ~0xFu;
        }
    }
    record->nModelStatus = status;

    // Step 14.
    return 1;
}

// ------------------------------------------------------------ list records

void CDatumTrafo::FillShiftMethod(sDatumShiftRecord* shift, sDatumShiftRecord* rates)
{
    if (!shift)
        return;
    if (shift->nShiftId >= 1 && shift->nShiftMethod == 0) {
        CShiftList list;
        list.Load();
        int id = 0, method = 0;
        if (list.GetIdAndMethod(shift->nShiftId, id, method)) {
            shift->nShiftId = id;
            shift->nShiftMethod = method;
        }
    }
    if (rates) {
        rates->nShiftId = shift->nShiftId;
        rates->nShiftMethod = shift->nShiftMethod;
        rates->nRotationModel = shift->nRotationModel;
        rates->nReserved28 = shift->nReserved28;
    }
}

void CDatumTrafo::MoveShiftToDatum(sDatumShiftRecord* shift, sDatumRecord* datum, sDatumRecord* second)
{
    if (!shift || !datum || !IsDatumAttachedShiftMethod(shift->nShiftMethod))
        return;
    CShiftList list;
    list.Load();
    const CShiftInfo* info = list.FindById(shift->nShiftId);
    if (!info || info->m_nId < 0 || info->m_nEllipsoid1 < 0)
        return;
    sDatumRecord* target = nullptr;
    if (CatalogueEllipsoidOf(*datum) == info->m_nEllipsoid1)
        target = datum;
    else if (second && CatalogueEllipsoidOf(*second) == info->m_nEllipsoid1)
        target = second;
    if (!target)
        return;
    WriteInt16(target, 44, static_cast<int16_t>(info->m_nId));
    WriteInt16(target, 46, static_cast<int16_t>(info->m_nMethod));
    shift->nShiftId = 0;
    shift->nShiftMethod = 0;
}

void CDatumTrafo::SetRdCorrectionCodes(const sDatumShiftRecord* shift, void* projectionRecord)
{
    if (!shift || !projectionRecord)
        return;
    auto* projection = static_cast<BYTE*>(projectionRecord);
    if (ReadAt<int32_t>(projection, 0) != kRdProjectionType || ReadAt<int16_t>(projection, 76) != 0 ||
        ReadAt<int16_t>(projection, 78) != 0)
        return;
    CShiftList list;
    list.Load();
    int id = 0, method = 0;
    list.GetIdAndMethod(shift->nShiftId, id, method);
    const int first = (method == 4 || method == 5 || method == 8 || method == 9) ? shift->nShiftId + 100 : 158;
    WriteInt16(projection, 76, static_cast<int16_t>(first));
    uint16_t codeId = 0, codeMethod = 0;
    if (list.GetIdAndMethod16(first, codeId, codeMethod))
        WriteInt16(projection, 78, static_cast<int16_t>(codeMethod));
}
