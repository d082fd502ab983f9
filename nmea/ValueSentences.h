// The sentences that carry one heading, variation or depth value: HDT, HRC,
// HDG, HCC, HCD (HDM, HSC), HVD (HVM) and DBT. Each constructor takes a code
// that selects the header; any other code leaves the talker 0 and the header
// empty. The value is stored as soon as it is read: a later failure (a wrong
// letter, a wrong checksum) leaves it in the record.
#pragma once

#include "nmea/NMEA.h"

// The value record of these sentences; the library uses its value only.
struct sNmeaValue {
    double dValue; // heading or variation in degrees, or depth in metres
};

// HDT: code 8 "$HEHDT", 128 "$INHDT", 8192 "$GPHDT". The format prints the
// value when data.nCode is not 0.
class CHDT : public CNMEA
{
  public:
    explicit CHDT(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
    CString Format(sNmeaData* data) override;
};

// HRC: code 256 "HRC", the heading in hundredths; the format prints heading
// and data.dAmount in hundredths behind "$HE".
class CHRC : public CNMEA
{
  public:
    explicit CHRC(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
    CString Format(sNmeaData* data) override;
};

// HDG: code 16 "HDG". Sensor heading plus deviation; plus the variation too
// when data.nCode is 11.
class CHDG : public CNMEA
{
  public:
    explicit CHDG(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
};

// HCC: code 1 "HCC".
class CHCC : public CNMEA
{
  public:
    explicit CHCC(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
};

// HCD: code 2 "HCD", 4 "HDM", 512 "HSC"; the second field must be "M".
class CHCD : public CNMEA
{
  public:
    explicit CHCD(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
};

// HVD: code 32 "HVD", 64 "HVM"; "W" negates the variation.
class CHVD : public CNMEA
{
  public:
    explicit CHVD(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
};

// DBT: code 1 "DBT"; the depth in metres, or the feet depth converted when
// the metres unit is not "M" and the feet unit is "f".
class CDBT : public CNMEA
{
  public:
    explicit CDBT(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
};
