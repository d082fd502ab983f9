/*
 * Fills, converts and classifies single observation, node and height-model records, and answers a
 * few questions about them for the lists and trees that hold them. No state is kept here: a call
 * works on the records it is given, plus the unit and model tables it asks. An observation's scale
 * starts as its unit factor, with the velocity folded in for ranges held as time, and later unit
 * changes multiply that stored scale by a ratio. Most functions test their pointers first and
 * return a neutral result on null.
 */
#include "definitions/DefRecordHelpers.h"

#include "definitions/DefList.h"
#include "definitions/DefTypes.h"
#include "foundation/HVLTime.h"
#include "foundation/Units.h"
#include "platform/imports/UnitLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int kObsTypeRange = 1;
constexpr int kObsTypeDeviceControl = 89;
constexpr int kObsTypePpsTimetag = 110;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Node coordinate kind 0 is geographic: X and Y are angles.
constexpr BYTE kCoordKindGeographic = 0;
constexpr BYTE kNodeDefaultUnitType = UNIT_TYPE_SURVEY_UNIT;
constexpr BYTE kNodeDefaultCoordKind = 2;

// Header record type whose height kinds are numbered on their own.
constexpr int kHeightRecordType204 = 204;
constexpr int kHeightKindUnclassified = -2;
// Serves twice: as the level id stored for a bare value, and as the bound above which a level id
// makes the level kind unclassified.
constexpr int kNoLevelModelId = 1000;

// Offsets of the three time values of a record with a time window.
constexpr size_t kWindowStartOffset = 16;
constexpr size_t kWindowEndOffset = 32;
constexpr size_t kWindowTimeOffset = 56;

// The unit alone does not decide this: other observation types held in seconds must not be
// multiplied by a velocity.
bool IsRangeInTime(const sObsDef& record)
{
    return record.nType == kObsTypeRange &&
           (record.nUnitType == UNIT_TYPE_SECONDS || record.nUnitType == UNIT_TYPE_MILLISECONDS);
}

bool IsLengthType(int u)
{
    return u == 0 || u == 1 || (u >= 19 && u <= 25) || u == 31;
}

// Copying the bytes out avoids any demand on the alignment or declared type of the untyped record.
CHVLTime TimeAt(const void* record, size_t offset)
{
    sHVLTime time;
    std::memcpy(&time, static_cast<const unsigned char*>(record) + offset, sizeof time);
    return CHVLTime(time);
}

// Reads the first four bytes of a stored time as its day, so it relies on the day leading that
// layout. Day 0 marks a time that was never set.
int DayAt(const void* record, size_t offset)
{
    int32_t day;
    std::memcpy(&day, static_cast<const unsigned char*>(record) + offset, sizeof day);
    return day;
}

// The second value of a height-model record lies in the record's spare bytes
// at offset 560.
void SetSecondValue(sHeightModelRecord& record, double b)
{
    // Stops the build if the record layout moves or shrinks these bytes, since the copy below
    // would then overwrite other fields.
    static_assert(offsetof(sHeightModelRecord, reserved560) == 560 && sizeof(record.reserved560) >= sizeof b);
    std::memcpy(record.reserved560, &b, sizeof b);
}

} // namespace

BOOL ApplyObsRecordDefaults(sObsDef* record, BOOL fillValueA)
{
    if (!record)
        return FALSE;
    if (record->fValueA <= 0.0f && fillValueA)
        // A sound velocity of 0 stands for the default 1485 m/s.
        record->fValueA = GetObsTypeDefaultAInUnit(record->nType, record->nUnitType, 0.0);
    // Exactly 0.0 means not yet set; another scale, even a negative one, is kept.
    if (record->dScale == 0.0) {
        double scale = GetUnitFactor(record->nUnitType);
        if (IsRangeInTime(*record))
            scale *= record->dRatioB;
        record->dScale = scale;
    }
    if (record->nAssocNode == 0)
        record->nAssocNode = record->nFromNode;
    return TRUE;
}

double GetObsRecordUnitFactor(const sObsDef* record, BOOL toMetres, BOOL toRadians)
{
    if (!record)
        return 0.0;
    const int u = record->nUnitType;
    double f = GetUnitFactor(u);
    if (IsRangeInTime(*record))
        f *= record->dRatioB;
    // The factor so far counts survey units, so multiplying by the metres in one survey unit gives
    // metres.
    if (toMetres && IsLengthType(u))
        f = UnitsToMeters(1.0) * f;
    // For unit types 3 to 7 the factor is taken as degrees: a factor of 1 becomes about 0.01745.
    if (toRadians && u >= 3 && u <= 7)
        f = f * kRadiansPerDegree;
    return f;
}

sObsDef* ConvertObsRecordUnit(sObsDef* destination, const sObsDef* source, int newUnitType)
{
    if (!destination || !source)
        return destination;
    // memmove, because both pointers may name the same record.
    std::memmove(destination, source, sizeof(sObsDef));
    if (source->nType == kObsTypeDeviceControl || source->nType == kObsTypePpsTimetag ||
        source->nUnitType == newUnitType)
        return destination;
    // The ratio must be taken before the unit type is overwritten, since source may be the
    // destination. With a ratio of 2, a scale of 3 becomes 6 and a quadratic term of 3 becomes 12.
    const double r = ConvertUnitValue(1.0, source->nUnitType, newUnitType);
    destination->nUnitType = newUnitType;
    destination->dScale *= r;
    destination->dC1 *= r;
    destination->dC2 *= r;
    destination->fValueA = static_cast<float>(destination->fValueA * r);
    destination->dQuad *= r * r;
    return destination;
}

sNodeDef* ConvertNodeRecordUnit(sNodeDef* destination, const sNodeDef* source, int newUnitType)
{
    if (!destination || !source)
        return destination;
    std::memmove(destination, source, sizeof(sNodeDef));
    if (source->byUnitType == newUnitType)
        return destination;
    const double r = ConvertUnitValue(1.0, source->byUnitType, newUnitType);
    destination->byUnitType = static_cast<BYTE>(newUnitType);
    // Geographic X and Y are angles, which a length ratio would corrupt; Z is a length either way.
    if (destination->byCoordKind != kCoordKindGeographic) {
        destination->dX *= r;
        destination->dY *= r;
    }
    destination->dZ *= r;
    for (float& value : destination->fValues)
        value = static_cast<float>(value * r);
    return destination;
}

BOOL SetNodeRecordUnitDefaults(sNodeDef* record)
{
    if (!record)
        return FALSE;
    // The flag makes this a one-time step: a later call leaves units chosen since then alone.
    if (record->byUnitsSet == 0) {
        record->byUnitsSet = 1;
        record->byUnitType = kNodeDefaultUnitType;
        record->byCoordKind = kNodeDefaultCoordKind;
    }
    return TRUE;
}

void GetNodePositionInMetres(double xyz[3], const sNodeDef* record)
{
    if (!xyz || !record)
        return;
    xyz[0] = record->dX;
    xyz[1] = record->dY;
    xyz[2] = record->dZ;
    // Converts the copies in xyz, so the record keeps its own unit.
    if (record->byUnitType != UNIT_TYPE_SURVEY_UNIT)
        ConvertPointUnits(xyz[0], xyz[1], xyz[2], record->byUnitType, UNIT_TYPE_SURVEY_UNIT, -1);
}

void GetNodePositionInUnit(double xyz[3], const sNodeDef* record, int unitType, int angleUnit)
{
    if (!xyz || !record)
        return;
    xyz[0] = record->dX;
    xyz[1] = record->dY;
    xyz[2] = record->dZ;
    if (record->byUnitType != unitType)
        ConvertCoordinateUnits(xyz[0], xyz[1], xyz[2], record->byCoordKind != kCoordKindGeographic,
                               record->byUnitType, unitType, angleUnit, -1);
}

int InitHeightModelRecord(sHeightModelRecord* record, int id, int heightModelCode, double a, double b)
{
    if (!record)
        return 0;
    // The first 8 bytes survive; everything set below must come after this clearing.
    std::memset(reinterpret_cast<unsigned char*>(record) + 8, 0, sizeof(sHeightModelRecord) - 8);
    record->nCode = id;
    record->nGeoidKind = id;
    record->nLevelKind = id;
    const int g = GetGeoidModelId(heightModelCode);
    record->nGeoidId = g;
    record->nLevelId = GetLevelModelId(heightModelCode);
    record->dValue = a;
    SetSecondValue(*record, b);
    // The value a is dropped here while b stays stored. With id -7 and g 0 the sum is -7, so both
    // kinds and the result are 7.
    if (g < 1) {
        // A bare value: no level model, and the id carries the value.
        record->nLevelId = kNoLevelModelId;
        record->dValue = 0.0;
        // Both come from files: their sum may leave the 32-bit range, and such a
        // magnitude is held at the largest id rather than wrapped.
        const int64_t sum = static_cast<int64_t>(id) + g;
        const int value = static_cast<int>(std::min<int64_t>(sum < 0 ? -sum : sum, INT32_MAX));
        record->nGeoidKind = value;
        record->nLevelKind = value;
        return value;
    }
    // Here both kinds lose the id, but the value a and the level id found above remain.
    if (g > 1) {
        record->nGeoidKind = kHeightKindUnclassified;
        record->nLevelKind = kHeightKindUnclassified;
        return record->nLevelId;
    }
    // Only g equal to 1 gets this far. The geoid kind keeps the id; a level id of 1000 leaves the
    // level kind alone, while 1001 sets it to -2.
    if (record->nLevelId > kNoLevelModelId)
        record->nLevelKind = kHeightKindUnclassified;
    return record->nLevelId;
}

int ClassifyHeightModelRecord(const sHeightModelRecord* record, int recordType)
{
    if (!record)
        return 0;
    const bool type204 = recordType == kHeightRecordType204;
    // A non-zero value or a level model decides first, giving 2, or 5 for type 204. Otherwise a
    // geoid model gives 1, or 0 for type 204, and neither gives 0, or 4 for type 204. A result of
    // 0 therefore means different things for the two numberings.
    if (record->dValue == 0.0 && !IsLevelModelId(record->nLevelId)) {
        if (IsGeoidModelId(record->nGeoidId))
            return type204 ? 0 : 1;
        return type204 ? 4 : 0;
    }
    return type204 ? 5 : 2;
}

LONG ValueOrZero(const LONG* value)
{
    // Only -1 is replaced; other negative values pass through.
    if (!value || *value == -1)
        return 0;
    return *value;
}

BOOL IsTimeInRecordWindow(const void* record)
{
    if (!record)
        return FALSE;
    // An unset time must be refused before comparing, or a zero start would count as a very early
    // one.
    if (DayAt(record, kWindowStartOffset) == 0 || DayAt(record, kWindowEndOffset) == 0 ||
        DayAt(record, kWindowTimeOffset) == 0)
        return FALSE;
    const CHVLTime start = TimeAt(record, kWindowStartOffset);
    const CHVLTime end = TimeAt(record, kWindowEndOffset);
    const CHVLTime time = TimeAt(record, kWindowTimeOffset);
    // Negated strict comparisons let a time equal to either end count as inside.
    return !(time < start) && !(time > end) ? TRUE : FALSE;
}

int GetSystemObjectId(const sSysDef* system, const CDefList<sObsDef>* observations,
                      const CDefList<sNodeDef>* nodes)
{
    if (!system || !observations || !nodes)
        return -1;
    for (POSITION pos = observations->GetHeadPosition(); pos;) {
        const sObsDef* obs = observations->GetNextRecord(pos);
        if (obs->nSysId != system->nId)
            continue;
        // An observation whose from-node is not in the list is passed over, and the search goes on
        // to the system's next one.
        if (const sNodeDef* node = nodes->FindById(obs->nFromNode))
            return node->nObjId;
    }
    return 0;
}

int GetObjectTypeImage(int objectType, int objectId)
{
    switch (objectType) {
    case 0:
    case 10:
        // Object id 1 gets an image of its own, but only for types 0 and 10.
        return objectId == 1 ? 7 : 3;
    case 1:
        return 4;
    case 2:
        return 5;
    case 3:
        return 6;
    case 11:
        return 10;
    case 12:
        return 8;
    case 13:
        return 11;
    case 14:
        return 9;
    case 15:
        return 14;
    case 20:
        return 12;
    case 21:
        return 13;
    case 101:
        return 1;
    case 102:
        return 2;
    default:
        return 0;
    }
}

// The result is an offset that callers add to their image base. flagB matters only for type 2 and
// flagA only for types 3 and 4, so type 4 gives 5 with flagA and 2 without.
int GetNodeTypeImage(int nodeType, BOOL flagA, BOOL flagB)
{
    switch (nodeType) {
    case 1:
        return 3;
    case 2:
        return flagB ? 6 : 1;
    case 3:
    case 4:
        return flagA ? 5 : 2;
    case 5:
        return 4;
    default:
        return 0;
    }
}
