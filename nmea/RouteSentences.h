// The route and waypoint sentences, formatted only: RTE, WPL, WPX, WCV and
// WNC. Each constructor takes a code that selects the header; any other code
// leaves the talker 0 and the header empty.
#pragma once

#include "nmea/NMEA.h"

// RTE: code 1 "$GPRTE", 16 "$GPRTX". data.fValue sentences in all (empty
// field for 0), data.dAmount this sentence's number, data.nCode 0 complete
// ("c") else working ("w"), data.szRouteId ("1" when empty), and data.nId
// waypoint identifiers from data.pList, which it needs.
class CRTE : public CNMEA
{
  public:
    explicit CRTE(INT code);
    CString Format(sNmeaData* data) override;
};

// WPL: code 2 "$GPWPL": the result's position and waypoint data.nId.
class CWPL : public CNMEA
{
  public:
    explicit CWPL(INT code);
    CString Format(sNmeaData* data) override;
};

// WPX: code 32 "$WPX": with option 0 the result's latitude and longitude,
// with any other its grid coordinates (easting, northing); then data.nId and
// data.dAmount.
class CWPX : public CNMEA
{
  public:
    explicit CWPX(INT code);
    CString FormatWith(sNmeaData* data, BYTE option) override;
    CString Format(sNmeaData* data) override;
};

// WCV: code 8 "$GPWCV": the speed data.dAmount (survey units) in knots and
// waypoint data.nId.
class CWCV : public CNMEA
{
  public:
    explicit CWCV(INT code);
    CString Format(sNmeaData* data) override;
};

// WNC: code 4 "$GPWNC": the distance data.dAmount (metres) in nautical miles
// and kilometres, waypoints data.nId and data.nCode.
class CWNC : public CNMEA
{
  public:
    explicit CWNC(INT code);
    CString Format(sNmeaData* data) override;
};
