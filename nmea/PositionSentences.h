// The sentences that carry a position, a time or a course and speed: GGA,
// GLL, VTG, ZDA, TSS, RMC, GGK, AAS90 and PMVXG. Each constructor takes a
// code that selects the header; any other code leaves the talker 0 and the
// header empty. Formats read the navigation result that sNmeaData points to.
#pragma once

#include "nmea/NMEA.h"

// The position record the position sentences' parses write.
struct sNmeaPosition {
    double dLatitude;  // degrees, south negative
    double dLongitude; // degrees, west negative
    double dHeight;    // metres
    INT nHeightFlag;   // GGA input: 1 = add the geoid separation; then 0
    INT nSatellites[12];
    INT nRefStation;
    // The fix quality: GGA and GGK store the sentence's value negated, AAS90
    // as read, the others their own 0, 1 or 7.
    INT nQuality;
    INT nDilutionKind;   // 2 from GGA, 1 from TSS or GGK
    DWORD dwDopWords[5]; // all one bits after GGA, TSS and GGK
    float fDilution;     // -999.0 when the field was empty
    float fAge;          // age of corrections
    INT nSatelliteCount;
};

// GGA: code 1 "$GPGGA", 2048 "$INGGA". Parse needs time and position
// (data.nCode 1 adds the separation to the height); format needs time and
// result (data.nId quality, data.nCode satellites, data.dAmount separation,
// data.fValue age).
class CGGA : public CNMEA
{
  public:
    explicit CGGA(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
    CString Format(sNmeaData* data) override;
};

// GLL: code 2 "GLL" (height form), 4 "$GPGLL" (time and status), 8 "$GPGLL"
// and 512 "$NGGLL" (position only). data.nCode: 8 position only, 4 with
// time, 2 with height.
class CGLL : public CNMEA
{
  public:
    explicit CGLL(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
    CString Format(sNmeaData* data) override;
};

// VTG: code 16 "$GPVTG". data.nCode 11 true course, 10 magnetic, 0 none, in
// data.fValue; the speed in survey units in data.dAmount.
class CVTG : public CNMEA
{
  public:
    explicit CVTG(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
    CString Format(sNmeaData* data) override;
};

// ZDA: code 32 "$GPZDA". Time and date; the local zone in hours in
// data.fValue (-999.0 when absent). The zone's minutes carry the sign of its
// hours both ways ("-00,30" is -0.5 h); the format writes zones of -13:59 to
// +13:59 to the nearest minute and leaves both fields empty beyond.
class CZDA : public CNMEA
{
  public:
    explicit CZDA(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
    CString Format(sNmeaData* data) override;
};

// TSS: code 64 "$GPTSS", 128 "$PTNL,TSS". The satellites in use; the format
// prints the leading non-zero entries of data.pList (at most 9; none for a
// null list).
class CTSS : public CNMEA
{
  public:
    explicit CTSS(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
    CString Format(sNmeaData* data) override;
};

// RMC: code 256 "$GPRMC". Speed in data.dAmount (survey units), course in
// data.fValue; the format prints data.fValue as the magnetic variation.
class CRMC : public CNMEA
{
  public:
    explicit CRMC(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
    CString Format(sNmeaData* data) override;
};

// GGK: code 1024 "$PTNL,GGK", 4096 "$GPGGK". Position with the ellipsoidal
// height ("EHT" field).
class CGGK : public CNMEA
{
  public:
    explicit CGGK(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
    CString Format(sNmeaData* data) override;
};

// AAS90: code 16384 "AAS90". Parse only; a device's AAS90 checksum need not
// be the NMEA one, so none is tested.
class CAAS90 : public CNMEA
{
  public:
    explicit CAAS90(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
};

// PMVXG: code 1 "$PMVXG,021", 2 "$PMVXG,121". Parse only.
class CPMVXG : public CNMEA
{
  public:
    explicit CPMVXG(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
};
