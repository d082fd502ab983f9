// The chart datum's records: height-model records as the settings carry
// them (fill, copy and compare by parts), chart-datum definitions as the
// object holds them (fill from codes and host records, comparisons), and
// the heights of survey position and point records through the chart
// datum.
//
// What the records guard:
// - A level argument is read with GetLevelModelId, so the forms that pass a
//   packed code keep its level model (its low 16 bits name the geoid).
// - SetDefinitionRaw releases models that are still built before it copies
//   (the copy has no model pointers, so they would be lost unreleased).
// - Texts of height-model records are compared within their 260-byte
//   fields, which need not hold a terminator.
#include "projection/ChartDatum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/Dms.h"
#include "infrastructure/HeightModels.h"
#include "platform/imports/UnitLibrary.h"
#include "projection/GeoidInterface.h"
#include "projection/ProjectionAngles.h"

namespace {

using projection_angles::kDegToRad;
// RecordText and SetRecordText take a reference to an array of exactly this size, so the 261-byte
// file fields of sChartDatumDef do not match them by type. Those go through CopyPathToField
// instead.
constexpr size_t kRecordFile = sizeof(sHeightModelRecord::szGeoidFile); // 260
// The standard deviation is reached by offset with Field and SetField. Its eight bytes end at 568,
// inside the 576 bytes between the two records of a pair (592 - 16).
constexpr size_t kStandardDeviationOffset = 560;

// Position record (the leading part of the navigation result).
constexpr size_t kPositionCount = 32;
constexpr size_t kLatitude = 160;
constexpr size_t kLongitude = 168;
constexpr size_t kEasting = 176;
constexpr size_t kNorthing = 184;
constexpr size_t kLowerHeight = 264;
constexpr size_t kChartHeight = 296;
constexpr size_t kEllipsoidalHeight = 304;

// Point record.
constexpr size_t kPointForm = 24;
constexpr size_t kPointDatum = 32;
constexpr size_t kPointLatitude = 608;
constexpr size_t kPointLongitude = 624;
constexpr size_t kPointSecondGrid = 640;
// The grid values are stored in reverse: the first coordinate lies at 648, behind the second at
// 640. Swapping these two constants would exchange the coordinates handed to the transformation.
constexpr size_t kPointFirstGrid = 648;
constexpr size_t kPointHeight = 656;
// These two heights plus the separation make up the height at 656 when PointRecordSeparation runs
// in mode 2.
constexpr size_t kPointFurtherHeight1 = 664;
constexpr size_t kPointFurtherHeight2 = 672;

// Records arrive as bytes of other layouts: fields are read and written by
// copy, never through a cast pointer.
template <typename T> T Field(const void* record, size_t offset)
{
    // The copy avoids alignment and aliasing trouble, but T must be trivially copyable and the
    // record must reach at least offset plus sizeof(T) bytes.
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

// T is deduced from the argument, so the argument's type decides how many bytes are written.
// Passing the int 0 for a double field would change only four of its eight bytes; pass 0.0.
template <typename T> void SetField(void* record, size_t offset, T value)
{
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

// A record's file field as text: at most the field's 260 bytes.
CString RecordText(const char (&field)[kRecordFile])
{
    // strnlen stops at the field's end, so a name of 260 characters without a terminator does not
    // run on into the next member.
    return CString(field, static_cast<int>(strnlen(field, kRecordFile)));
}

void SetRecordText(char (&field)[kRecordFile], const CString& text)
{
    // Clearing first leaves zeros behind a short name. Without it, remains of a longer earlier
    // name would make equal records differ in the bytewise comparison.
    std::memset(field, 0, kRecordFile);
    // No terminator is added: a 260-character name fills the field completely, and readers must
    // limit the length themselves.
    std::memcpy(field, text.GetString(), std::min(static_cast<size_t>(text.GetLength()), kRecordFile));
}

// The catalogue's file for an empty name, cut to a field's 260 characters.
CString NameOrCatalogue(LPCSTR name, int id)
{
    // Null and an empty string mean the same here, so callers pass "" to ask for the catalogue's
    // name of the id.
    CString text = name && *name ? CString(name) : CChartDatum::GetModelFileName(id);
    return text.GetLength() > 260 ? text.Left(260) : text;
}

// The chart-datum height of a position record from its ellipsoidal height
// and the separation; the lower height keeps its distance below it.
void SetChartHeights(void* record, double separation, double below)
{
    // With an ellipsoidal height of 50, a separation of 45 and a distance of 2, the chart height
    // becomes 5 and the lower height 3. The caller must take the distance from the old heights
    // before this overwrites them.
    const double chart = Field<double>(record, kEllipsoidalHeight) - separation;
    SetField(record, kChartHeight, chart);
    SetField(record, kLowerHeight, chart - below);
}

} // namespace

// ------------------------------------------------------------ height-model records

double CChartDatum::GetCombinedStandardDeviation(int geoidId, int levelId)
{
    // Negative geoid ids are looked up as 0 and level ids below 1000 as 1000. The two deviations
    // are combined as independent errors: 0.03 and 0.04 give 0.05.
    const double g = GetGeoidServices().GetModelEntry(std::max(geoidId, 0)).dStandardDeviation;
    const double l = GetGeoidServices().GetModelEntry(std::max(levelId, 1000)).dStandardDeviation;
    return std::sqrt(g * g + l * l);
}

// A null record gives 0.0, which a caller cannot tell from a stored zero.
double CChartDatum::GetStandardDeviation(const sHeightModelRecord* record)
{
    return record ? Field<double>(record, kStandardDeviationOffset) : 0.0;
}

void CChartDatum::FillHeightModelDef(sHeightModelRecord* record, int referenceDatum, int geoidIdOrCode,
                                     int geoidDatum, LPCSTR geoidFile, int levelId, int levelDatum, LPCSTR levelFile,
                                     double offset, double standardDeviation)
{
    if (!record)
        return;
    // The first 8 bytes keep what the caller put there; the rest, padding included, is zeroed so
    // that CompareHeightModelDefs can compare bytes. This happens before the names are read, so
    // geoidFile and levelFile must not point into this record.
    std::memset(reinterpret_cast<unsigned char*>(record) + 8, 0, sizeof *record - 8);
    record->nCode = referenceDatum;
    record->nGeoidKind = geoidDatum;
    record->nGeoidId = GetGeoidModelId(geoidIdOrCode);
    record->nLevelKind = levelDatum;
    record->nLevelId = GetLevelModelId(levelId);
    record->dValue = offset;
    // The ids, datums and offset go in by reference and may come back changed, and the record
    // itself is an input too. All of them must therefore be set before this call, and the steps
    // below use the record's ids instead of the arguments.
    ResolveModelDatums(record->nGeoidId, record->nGeoidKind, record->nLevelId, record->nLevelKind, record->dValue,
                       record);
    if (standardDeviation <= 0.0)
        standardDeviation = GetCombinedStandardDeviation(record->nGeoidId, record->nLevelId);
    SetField(record, kStandardDeviationOffset, standardDeviation);
    SetRecordText(record->szGeoidFile, NameOrCatalogue(geoidFile, record->nGeoidId));
    SetRecordText(record->szLevelFile, NameOrCatalogue(levelFile, record->nLevelId));
}

void CChartDatum::FillHeightModelDef(sHeightModelRecord* record, int referenceDatum, int code, double offset,
                                     double standardDeviation)
{
    // The same code is passed twice: GetGeoidModelId takes the geoid part from one,
    // GetLevelModelId the level part from the other. The reference datum also serves as the datum
    // of both models.
    FillHeightModelDef(record, referenceDatum, code, referenceDatum, "", code, referenceDatum, "", offset,
                       standardDeviation);
}

void CChartDatum::FillHeightModelDef(sHeightModelRecord* record, int referenceDatum, int geoidId, int levelId,
                                     double offset, double standardDeviation)
{
    FillHeightModelDef(record, referenceDatum, geoidId, referenceDatum, "", levelId, referenceDatum, "", offset,
                       standardDeviation);
}

void CChartDatum::FillHeightModelDef(sHeightModelRecord* record, int referenceDatum, int geoidId,
                                     LPCSTR geoidFile, int levelId, LPCSTR levelFile, double offset,
                                     double standardDeviation)
{
    FillHeightModelDef(record, referenceDatum, geoidId, referenceDatum, geoidFile, levelId, referenceDatum,
                       levelFile, offset, standardDeviation);
}

bool CChartDatum::CopyHeightModelParts(const sHeightModelRecord* source, sHeightModelRecord* target, bool geoid,
                                       bool level, bool value)
{
    if (!source || !target)
        return false;
    // All three flags copy the whole record, including its reference datum, standard deviation and
    // first 8 bytes. A partial copy leaves these as they are in the target, so its standard
    // deviation may still belong to the earlier models.
    if (geoid && level && value) {
        // memmove allows source and target to be the same record.
        std::memmove(target, source, sizeof *target);
        return true;
    }
    if (geoid) {
        target->nGeoidKind = source->nGeoidKind;
        target->nGeoidId = source->nGeoidId;
        std::memmove(target->szGeoidFile, source->szGeoidFile, kRecordFile);
    }
    if (level) {
        target->nLevelKind = source->nLevelKind;
        target->nLevelId = source->nLevelId;
        std::memmove(target->szLevelFile, source->szLevelFile, kRecordFile);
    }
    if (value)
        target->dValue = source->dValue;
    return true;
}

bool CChartDatum::CompareHeightModelDefs(const sHeightModelRecord* a, const sHeightModelRecord* b, bool geoid,
                                         bool level, bool value)
{
    if (!a || !b)
        return false;
    // With all three flags the test is stricter than the three partial tests together: the
    // reference datum, the standard deviation, the first 8 bytes and any bytes behind a name's
    // terminator count too.
    if (geoid && level && value)
        return std::memcmp(a, b, sizeof *a) == 0;
    if (geoid && (a->nGeoidKind != b->nGeoidKind || a->nGeoidId != b->nGeoidId ||
                  RecordText(a->szGeoidFile) != RecordText(b->szGeoidFile)))
        return false;
    if (level && (a->nLevelKind != b->nLevelKind || a->nLevelId != b->nLevelId ||
                  RecordText(a->szLevelFile) != RecordText(b->szLevelFile)))
        return false;
    return !value || a->dValue == b->dValue;
}

const sHeightModelRecord* CChartDatum::HeightModelOf(const sGeodeticSetup* record, bool second)
{
    if (!record)
        return nullptr;
    // The result points into the caller's record and is valid only as long as that record is.
    return second ? &record->meanWaterLevel : &record->chartDatum;
}

bool CChartDatum::ReadRecordAt(const void* record, size_t offset, sHeightModelRecord& out)
{
    if (!record)
        return false;
    // The caller must provide offset plus sizeof out readable bytes, as no length is known here.
    // On a null record, out stays unset.
    std::memcpy(&out, static_cast<const unsigned char*>(record) + offset, sizeof out);
    return true;
}

bool CChartDatum::ReadPairRecord(const void* record, bool second, sHeightModelRecord& out)
{
    // PairOffset uses plain numbers, so this stops the build if the layout of sHeightModelPair
    // moves away from them.
    static_assert(offsetof(sHeightModelPair, first) == 16 && offsetof(sHeightModelPair, second) == 592);
    return ReadRecordAt(record, PairOffset(second), out);
}

// ------------------------------------------------------------ chart-datum definitions

int CChartDatum::FillChartDatumDef(sChartDatumDef* d, int code, int geoidDatum, LPCSTR geoidFile, int levelId,
                                   int levelDatum, LPCSTR levelFile, double offset, double unitFactor,
                                   int referenceDatum) const
{
    // Only datums, ids, names, offset and unit factor are filled. The model pointers and form
    // fields stay untouched, so a new definition needs InitDefinition first, and one with built
    // models still holds them afterwards.
    if (!d)
        return -999;
    d->nReferenceDatum = referenceDatum;
    d->nCode = code;
    d->nGeoidId = GetGeoidModelId(code);
    d->nGeoidDatum = geoidDatum;
    d->nLevelId = GetLevelModelId(levelId);
    d->nLevelDatum = levelDatum;
    d->dGeoidOffset = offset;
    d->dUnitFactor = unitFactor;
    CopyPathToField(d->szGeoidFile, NameOrCatalogue(geoidFile, d->nGeoidId));
    CopyPathToField(d->szLevelFile, NameOrCatalogue(levelFile, d->nLevelId));
    // ResolveModelDatums expects a height-model record for the reference side, so a temporary one
    // is set up that carries only the reference datum.
    sHeightModelRecord reference;
    InitHeightModelRecord(reference, referenceDatum);
    // The packed code given by the caller is replaced by the one ResolveModelDatums returns, since
    // resolving may change the ids it was made from.
    d->nCode = ResolveModelDatums(d->nGeoidId, d->nGeoidDatum, d->nLevelId, d->nLevelDatum, d->dGeoidOffset,
                                  &reference);
    // The datums are stored as SelectDatum returns them. IsChartCode and IsChartSetting pass their
    // datum arguments through it as well; without that, a stored datum might not match the
    // argument it came from.
    d->nReferenceDatum = SelectDatum(d->nReferenceDatum);
    d->nGeoidDatum = SelectDatum(d->nGeoidDatum);
    d->nLevelDatum = SelectDatum(d->nLevelDatum);
    return d->nCode;
}

int CChartDatum::FillChartDatumDef(sChartDatumDef* d, int code, int levelId, double offset, double unitFactor,
                                   int datum) const
{
    return FillChartDatumDef(d, code, datum, "", levelId, datum, "", offset, unitFactor, datum);
}

int CChartDatum::FillChartDatumDef(sChartDatumDef* d, int code, double offset, int datum) const
{
    // The code is given again as the level argument, so both models come from the one packed
    // value.
    return FillChartDatumDef(d, code, code, offset, MetersToUnits(1.0), datum);
}

int CChartDatum::FillFromSettings(sChartDatumDef* d, const sGeodeticSetup* record, bool second)
{
    if (!d || !record)
        return -999;
    return FillFromHeightModel(d, HeightModelOf(record, second));
}

int CChartDatum::FillFromPairRecord(sChartDatumDef* d, const void* record, bool second)
{
    // The host record's bytes are copied into a properly typed local record first, since the host
    // pointer may not be suitably aligned for direct access.
    sHeightModelRecord r;
    if (!d || !ReadPairRecord(record, second, r))
        return -999;
    return FillFromHeightModel(d, &r);
}

int CChartDatum::FillFromRecord16(sChartDatumDef* d, const void* record)
{
    sHeightModelRecord r;
    if (!d || !ReadRecordAt(record, 16, r))
        return -999;
    return FillFromHeightModel(d, &r);
}

int CChartDatum::FillFromRecord32(sChartDatumDef* d, const void* record)
{
    sHeightModelRecord r;
    if (!d || !ReadRecordAt(record, 32, r))
        return -999;
    return FillFromHeightModel(d, &r);
}

bool CChartDatum::SetDefinitionRaw(const sChartDatumDef* definition)
{
    if (!definition)
        return false;
    // Setting the object's own definition must return before the release below, or it would
    // destroy the models that are in use.
    if (definition == &m_def)
        return true;
    if (m_def.pGeoidModel || m_def.pLevelModel)
        ReleaseModels();
    // Nothing is built here: the definition arrives without models, and BuildModels has to follow
    // before heights can use them.
    CopyChartDatumDef(definition, &m_def, false);
    return true;
}

bool CChartDatum::IsSameDefinition(const sChartDatumDef* definition) const
{
    return CompareChartDatumDefs(definition, &m_def, false);
}

bool CChartDatum::IsChartCode(const sChartDatumDef* d, int code, double offset, int datum) const
{
    // The code is compared with the resolved one the definition holds, and the offset must match
    // exactly: 0.1 + 0.2 is not equal to 0.3 here.
    return d && d->nCode == code && d->dGeoidOffset == offset && d->nReferenceDatum == SelectDatum(datum);
}

bool CChartDatum::IsChartSetting(const sChartDatumDef* d, int geoidId, int levelId, double offset,
                                 double unitFactor, int datum) const
{
    return d && d->nReferenceDatum == SelectDatum(datum) && d->nGeoidId == geoidId && d->nLevelId == levelId &&
           d->dGeoidOffset == offset && d->dUnitFactor == unitFactor;
}

bool CChartDatum::IsChartSetting(const sChartDatumDef* d, int geoidId, int geoidDatum, LPCSTR geoidFile,
                                 int levelId, int levelDatum, LPCSTR levelFile, double offset, double unitFactor,
                                 int datum) const
{
    // The names pass through NameOrCatalogue as they did when the definition was filled, so an
    // empty argument matches a stored catalogue name and long names are cut at the same length.
    return IsChartSetting(d, geoidId, levelId, offset, unitFactor, datum) &&
           d->nGeoidDatum == SelectDatum(geoidDatum) && d->nLevelDatum == SelectDatum(levelDatum) &&
           NameOrCatalogue(geoidFile, geoidId) == CString(d->szGeoidFile) &&
           NameOrCatalogue(levelFile, levelId) == CString(d->szLevelFile);
}

bool CChartDatum::IsSameHeightModel(const sChartDatumDef* d, const sHeightModelRecord* record)
{
    if (!d || !record)
        return false;
    // The definition the record would give, datums resolved.
    sChartDatumDef r;
    // The fill does not set every member, so the temporary definition gets its defaults first. No
    // models are built for it, so there is nothing to release at the end.
    InitDefinition(r);
    FillFromHeightModel(&r, record);
    // The unit factor and the packed code are left out of this test; a caller that depends on them
    // has to compare them itself.
    return d->nReferenceDatum == r.nReferenceDatum && d->nGeoidDatum == r.nGeoidDatum &&
           d->nLevelDatum == r.nLevelDatum && d->nGeoidId == r.nGeoidId && d->nLevelId == r.nLevelId &&
           d->dGeoidOffset == r.dGeoidOffset && TextsEqual(d->szGeoidFile, r.szGeoidFile) &&
           TextsEqual(d->szLevelFile, r.szLevelFile);
}

bool CChartDatum::IsSameHeightModel(const sChartDatumDef* d, const sGeodeticSetup* record, bool second)
{
    return IsSameHeightModel(d, HeightModelOf(record, second));
}

bool CChartDatum::IsSameHeightModelInPair(const sChartDatumDef* d, const void* record, bool second)
{
    sHeightModelRecord r;
    return ReadPairRecord(record, second, r) && IsSameHeightModel(d, &r);
}

void CChartDatum::ReleaseGeoidModelOf(sChartDatumDef* d)
{
    // The mark tells ReleaseOne which side it handles, 2 for the geoid and 4 for the level model.
    // The pointer goes by reference, so it can be cleared in the definition itself.
    if (d)
        ReleaseOne(d->pGeoidModel, d->szGeoidFile, 2);
}

void CChartDatum::ReleaseLevelModelOf(sChartDatumDef* d)
{
    if (d)
        ReleaseOne(d->pLevelModel, d->szLevelFile, 4);
}

bool CChartDatum::HasModelDataFile(int id, CString& file, const CProjectSettings* settings)
{
    // An empty name returns false without a search. The service reports success as 0, hence the
    // comparison.
    return !file.IsEmpty() && GetGeoidServices().GetGeoidDataFilePath(id, file, settings, 0) == 0;
}

bool CChartDatum::CheckModelFiles(int id, CString* file, const CProjectSettings* settings, int reportLevel)
{
    return GetGeoidServices().CheckGeoidModelFiles(id, file, settings, reportLevel) == 0;
}

// ------------------------------------------------------------ heights of survey records

double CChartDatum::PointRecordSeparation(void* record, int mode)
{
    // A negative datum marks a record that cannot be transformed, and is refused before any
    // coordinates are read.
    if (!record || Field<int32_t>(record, kPointDatum) < 0)
        return -999.0;
    const int form = Field<int32_t>(record, kPointForm);
    const int datum = Field<int32_t>(record, kPointDatum);
    double p[3] = {0.0, 0.0, 0.0};
    if (form == 0) {
        // Form 0 holds degrees, minutes and seconds, while the transformation is called with
        // radians: 53° 30' becomes 53.5 degrees and then about 0.9338.
        p[0] = DmsToDegrees(Field<sDms>(record, kPointLatitude)) * kDegToRad;
        p[1] = DmsToDegrees(Field<sDms>(record, kPointLongitude)) * kDegToRad;
        p[2] = Field<double>(record, kPointHeight);
    } else if (form == 1 || form == 9) {
        // Grid forms are passed on without angle conversion. For a form other than 0, 1 or 9, the
        // position stays at zero.
        p[0] = Field<double>(record, kPointFirstGrid);
        p[1] = Field<double>(record, kPointSecondGrid);
        p[2] = Field<double>(record, kPointHeight);
    }
    // The transformation works on the local array, so the record changes only in mode 2 below, and
    // only after a valid result.
    const double s = TransformWithChartDatum(p, form, 0, datum, datum, TRUE, 0);
    if (s == -999.0)
        return -999.0;
    // The height is built from the two further heights, not from its old value, so repeated calls
    // do not add up the separation: 3 + 2 + 45 gives 50.
    if (mode == 2)
        SetField(record, kPointHeight,
                 Field<double>(record, kPointFurtherHeight1) + Field<double>(record, kPointFurtherHeight2) + s);
    return s;
}

double CChartDatum::PositionSeparation(void* record, int mode)
{
    if (!record)
        return -999.0;
    double p[3] = {Field<double>(record, kLatitude) * kDegToRad, Field<double>(record, kLongitude) * kDegToRad,
                   Field<double>(record, kEllipsoidalHeight)};
    // Form 0 and datum index 0 are used on both sides, so the position must be geographic and
    // refer to that datum.
    const double s = TransformWithChartDatum(p, 0, 0, 0, 0, TRUE, 0);
    if (s == -999.0)
        return -999.0;
    // The distance between chart and lower height is read before either is overwritten. The
    // ellipsoidal height stays as it was, so the next call starts from the same input.
    if (mode == 2)
        SetChartHeights(record, s, Field<double>(record, kChartHeight) - Field<double>(record, kLowerHeight));
    return s;
}

double CChartDatum::ReferenceSeparation(void* target, const void* reference, int mode)
{
    if (!target || !reference)
        return -999.0;
    // No model is used: the separation is what the reference record's own heights imply. With 48
    // and 3 it is 45, and a target with an ellipsoidal height of 50 gets a chart height of 5.
    const double d = Field<double>(reference, kEllipsoidalHeight) - Field<double>(reference, kChartHeight);
    // The distance to the lower height also comes from the reference, replacing the target's own.
    if (mode == 2)
        SetChartHeights(target, d, Field<double>(reference, kChartHeight) - Field<double>(reference, kLowerHeight));
    return d;
}

bool CChartDatum::IsPositionSet(const void* record)
{
    if (!record || Field<uint16_t>(record, kPositionCount) == 0)
        return false;
    // One nonzero value is enough, so a position on the equator or the zero meridian still counts
    // as set. Only a record with all four values at zero is taken as empty.
    for (size_t offset : {kLatitude, kLongitude, kEasting, kNorthing})
        if (Field<double>(record, offset) != 0.0)
            return true;
    return false;
}
