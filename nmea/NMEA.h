// CNMEA: the NMEA 0183 sentence base. Here its static field formatters: the
// fixed-width texts of a UTC time, a latitude, a longitude, a height and a
// date that the sentences (and the driver's GGA) are built from. Widths,
// rounding steps and carries are part of their contract: peers parse these
// fields by position.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CNMEA {
public:
    // Seconds at or above this (single precision) carry into the minutes
    // when an angle is split for the position fields.
    static constexpr float SecondsRoundingLimit = 59.999996185302734f;

    // hhmmss.ss of the record. Seconds of 59.995 or more carry into the
    // minute, and 60 minutes into the hour, in the caller's record itself
    // (so that the date beside it can follow); the hour is printed modulo
    // 24 but left as it is in the record (it may read 24). Empty for null.
    static CString FormatTime(SYSTEMTIME* time);
    // ddmm.mmmmmm,H and dddmm.mmmmmm,H. The decimal minutes are formed in
    // single precision, as the receivers of these texts expect; minutes that
    // reach 60 carry into the degrees, printed modulo 360. -0.0 gives N/E.
    // A non-finite angle gives zero degrees and minutes.
    static CString FormatLatitude(double degrees);
    static CString FormatLongitude(double degrees);
    // "%09.3lf,M" of the height clamped to -9999.999 .. 99999.999 (a NaN
    // gives the lower limit), so the number always has nine characters.
    static CString FormatFixed(double metres);
    // "EHT" and the same field.
    static CString FormatEllipsoidHeight(double metres);
    // ddmmyy, dd,mm,yyyy and mmddyy; empty for null.
    static CString FormatDate(const SYSTEMTIME* time);
    static CString FormatDateFields(const SYSTEMTIME* time);
    static CString FormatDateUs(const SYSTEMTIME* time);
};
