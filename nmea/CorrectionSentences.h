// The differential-correction sentences of a reference receiver: PRC, DDC
// and REF. Every field is read as a number (an empty one as 0); the fields'
// meaning beyond their order and types belongs to the receiver, so the
// members are named after the fields they come from.
#pragma once

#include "nmea/NMEA.h"

// One block of corrections, as PRC or DDC fill it.
struct sNmeaDgpsBlock {
    INT nF7;
    double dF5;
    double dF6;
    double dF8;
    INT nF2;
    double dF3;
};

struct sNmeaDgps {
    INT nStation; // F1 of PRC and DDC
    INT nCommon;  // F4 of PRC and DDC
    sNmeaDgpsBlock prc;
    sNmeaDgpsBlock ddc;
};

struct sNmeaRefStation {
    INT nStation; // F1
    double dF4;
    double dF5;
    double dF6;
    INT nF2;
    double dF3;
};

// PRC: code 1 "$DGPRC", 2 "$DGDDC"; both fill the PRC block.
class CPRC : public CNMEA
{
  public:
    explicit CPRC(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
};

// DDC: code 2 "$DGDDC"; fills the DDC block.
class CDDC : public CNMEA
{
  public:
    explicit CDDC(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
};

// REF: code 4 "$DGREF".
class CREF : public CNMEA
{
  public:
    explicit CREF(INT code);
    BOOL Parse(const CString& sentence, sNmeaData* data) override;
};
