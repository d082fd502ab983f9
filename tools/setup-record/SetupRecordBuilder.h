// Test equipment: writes 3080-byte geodetic set-up records the way the core
// hands them to drivers (settings block 9), from plain numbers. Datums go
// into consecutive slots (slot n = datum id n + 1); a shift is given from
// the Survey Datum to the other datum (as PROJ's towgs84 reads) and stored
// as the core stores it, inverted: from the other datum to the Survey Datum.
#pragma once

#include "projection/GeodeticSetup.h"

class CSetupRecordBuilder {
public:
    CSetupRecordBuilder();

    // Angles in degrees.
    CSetupRecordBuilder& Projection(int type, double latitudeOfOrigin, double centralMeridian, double falseEasting,
                                    double falseNorthing, double scale);
    CSetupRecordBuilder& Utm(int zone, bool north);
    // The new slot.
    int AddDatum(const char* datumName, const char* ellipsoidName, double a, double inverseFlattening,
                 double axisUnitFactor = 1.0);
    CSetupRecordBuilder& AttachShift(int slot, int shiftId, int kind);
    CSetupRecordBuilder& Wgs84Slot(int slot);
    CSetupRecordBuilder& Gnss(bool set);
    // The shift from the Survey Datum to the datum of `slot` (1 or higher):
    // translations in metres, rotations in arc-seconds, scale in ppm; stored
    // inverted in shift slot `slot` - 1 (from the Survey Datum's partner to
    // it), as the set-up from the definitions leaves it.
    CSetupRecordBuilder& ShiftFromSurvey(int slot, int method, double dx, double dy, double dz, double rx = 0.0,
                                       double ry = 0.0, double rz = 0.0, double ppm = 0.0,
                                       bool coordinateFrame = false, int rotationModel = 0, int shiftId = 0);
    CSetupRecordBuilder& ChartDatum(int reference, int geoidId, int levelId, const char* geoidFile = nullptr);

    const sGeodeticSetup& Record() const { return m_record; }

private:
    sGeodeticSetup m_record;
};
