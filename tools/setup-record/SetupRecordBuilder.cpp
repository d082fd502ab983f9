/*
 * Fills one geodetic set-up record through setters that return the builder, so that calls can be
 * chained. AddDatum breaks the chain: it returns the slot it took, which the caller hands on to
 * AttachShift, Wgs84Slot and ShiftFromSurvey. A datum's id is its slot plus one and shifts start
 * from id 1, so the Survey Datum has to be added first.
 */
#include "tools/setup-record/SetupRecordBuilder.h"

#include <cstdio>
#include <cstring>
#include <numbers>

namespace {
constexpr double kDegToRad = std::numbers::pi / 180.0;
}

CSetupRecordBuilder::CSetupRecordBuilder()
{
    // Zeroing comes first: it marks the datum slots free (id 0) for AddDatum, and would wipe the
    // defaults set below.
    std::memset(&m_record, 0, sizeof m_record);
    // Slot 0 is a real datum slot, so "none" has to be -1.
    m_record.nWgs84Slot = -1;
    m_record.fUtcToGps = 18.0f;
    m_record.dSurveyUnitFactor = 1.0;
    InitHeightModelRecord(m_record.chartDatum, 0);
    InitHeightModelRecord(m_record.meanWaterLevel, 0);
}

CSetupRecordBuilder& CSetupRecordBuilder::Projection(int type, double latitudeOfOrigin, double centralMeridian,
                                                     double falseEasting, double falseNorthing, double scale)
{
    m_record.nProjectionType = type;
    // Angles come in as degrees and are stored in radians; the false origin and scale are stored
    // as given.
    m_record.dProjection[0] = latitudeOfOrigin * kDegToRad;
    m_record.dProjection[1] = centralMeridian * kDegToRad;
    m_record.dProjection[2] = falseEasting;
    m_record.dProjection[3] = falseNorthing;
    m_record.dProjection[4] = scale;
    return *this;
}

CSetupRecordBuilder& CSetupRecordBuilder::Utm(int zone, bool north)
{
    // Zones are 6 degrees wide: zone 31 gives 31 * 6 - 183 = 3 degrees east. The south takes type
    // 2 and a false northing of 10000000, the north type 1 and none.
    Projection(north ? 1 : 2, 0.0, zone * 6.0 - 183.0, 500000.0, north ? 0.0 : 10000000.0, 0.9996);
    std::snprintf(m_record.szProjectionName, sizeof m_record.szProjectionName, "UTM zone %d%c", zone,
                  north ? 'N' : 'S');
    return *this;
}

// Takes the first slot whose id is 0 and returns its index, or -1 with the record unchanged when
// all are used.
int CSetupRecordBuilder::AddDatum(const char* datumName, const char* ellipsoidName, double a,
                                  double inverseFlattening, double axisUnitFactor)
{
    int slot = 0;
    while (slot < kGeodeticSetupUsedDatumSlots && m_record.datums[slot].nId != 0)
        ++slot;
    if (slot == kGeodeticSetupUsedDatumSlots)
        return -1;
    sDatumRecord& d = m_record.datums[slot];
    d.nId = slot + 1;
    std::strncpy(d.szDatumName, datumName, sizeof d.szDatumName);
    // Stops at 20 bytes because AttachShift keeps its two numbers over the end of this field.
    std::strncpy(d.szEllipsoidName, ellipsoidName, 20);
    d.dSemiMajorAxis = a;
    d.dAxisUnitFactor = axisUnitFactor;
    d.dInverseFlattening = inverseFlattening;
    return slot;
}

// The slot is used as an index unchecked, so AddDatum's -1 must not be passed on. Call this after
// AddDatum has filled the slot. Both numbers are stored in 16 bits.
CSetupRecordBuilder& CSetupRecordBuilder::AttachShift(int slot, int shiftId, int kind)
{
    // Bytes 44 and 47 of the datum record, over the end of the ellipsoid name.
    const int16_t id = static_cast<int16_t>(shiftId);
    const int16_t k = static_cast<int16_t>(kind);
    char* bytes = reinterpret_cast<char*>(&m_record.datums[slot]);
    std::memcpy(bytes + 44, &id, sizeof id);
    std::memcpy(bytes + 46, &k, sizeof k);
    return *this;
}

CSetupRecordBuilder& CSetupRecordBuilder::Wgs84Slot(int slot)
{
    m_record.nWgs84Slot = slot;
    return *this;
}

CSetupRecordBuilder& CSetupRecordBuilder::Gnss(bool set)
{
    m_record.nFlags = set ? (m_record.nFlags | 1u) : (m_record.nFlags & ~1u);
    return *this;
}

CSetupRecordBuilder& CSetupRecordBuilder::ShiftFromSurvey(int slot, int method, double dx, double dy, double dz,
                                                        double rx, double ry, double rz, double ppm,
                                                        bool coordinateFrame, int rotationModel, int shiftId)
{
    // Slot 0 is the Survey Datum itself and needs no shift; a slot out of range leaves the record
    // unchanged.
    if (slot < 1 || slot > kGeodeticSetupShiftSlots)
        return *this;
    // Shift arrays start at slot 1: slot 2 uses index 1 and leads to datum id 3.
    const int k = slot - 1;
    sDatumShiftRecord& s = m_record.shifts[k];
    std::memset(&s, 0, sizeof s);
    // As the project defines it, the Survey Datum (id 1) to the other; the
    // set-up from the definitions inverts such a shift before storing it.
    s.nFromDatumId = 1;
    s.nToDatumId = slot + 1;
    s.nRotationFlags = coordinateFrame ? 1 : 0;
    s.nRotationUnit = 0;
    s.nShiftId = shiftId;
    s.nShiftMethod = method;
    s.nRotationModel = rotationModel;
    s.dX = dx;
    s.dY = dy;
    s.dZ = dz;
    s.rX = rx;
    s.rY = ry;
    s.rZ = rz;
    s.dScalePpm = ppm;
    sDatumCentreRecord& c = m_record.centres[k];
    std::memset(&c, 0, sizeof c);
    c.nFromDatumId = 1;
    c.nToDatumId = slot + 1;
    sDatumShiftRecord& r = m_record.rates[k];
    std::memset(&r, 0, sizeof r);
    r.nFromDatumId = 1;
    r.nToDatumId = slot + 1;
    sDatumEpochRecord& e = m_record.epochs[k];
    std::memset(&e, 0, sizeof e);
    e.nFromDatumId = 1;
    e.nToDatumId = slot + 1;
    // Runs last, once the four records carry the same pair of ids and the shift its values.
    PrepareDatumShiftParameters(&s, &c, &r, &e);
    return *this;
}

CSetupRecordBuilder& CSetupRecordBuilder::ChartDatum(int reference, int geoidId, int levelId, const char* geoidFile)
{
    sHeightModelRecord& h = m_record.chartDatum;
    // Drops the constructor's defaults too, so fields not set here end up zero.
    std::memset(&h, 0, sizeof h);
    h.nCode = reference;
    h.nGeoidId = geoidId;
    h.nLevelId = levelId;
    // A null name leaves the field empty; copying one byte less than its size keeps the final
    // zero.
    if (geoidFile)
        std::strncpy(h.szGeoidFile, geoidFile, sizeof h.szGeoidFile - 1);
    return *this;
}
