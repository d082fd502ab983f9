// CNMEA: the NMEA 0183 sentence base. One object per sentence kind knows its
// header ("$GPGGA"), parses a received sentence into the shared record
// sNmeaData and formats one from it. The base walks the comma-separated
// fields, reads latitudes, longitudes, times and dates, computes and checks
// the checksum and finds the sentence a set of objects recognises in a text.
//
// A sentence is the header, comma-separated fields, "*", two upper-case hex
// digits of the 8-bit XOR of the characters after the first "$", and CR LF;
// received checksum digits are read in either case.
// -999.0 marks a value that is not available and leaves its field empty, as
// a value that is not finite does. A parse returns 1 or 0 and keeps whatever
// it filled before a failure; a line refused as a whole (a byte NMEA 0183
// does not allow, a cut) fills nothing.
//
// The static field formatters (time, latitude, longitude, height, date) stand
// on their own: the driver builds its GGA with them. Their widths, rounding
// steps and carries are part of their contract: peers parse these fields by
// position.
#pragma once

#include "platform/mfc/Collections.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <initializer_list>
#include <string_view>

// The number writers of the sentences, for the fields written every cycle:
// printf's bytes without printf's cost.
// Appends the value as printf's "%0*.*f" writes it (the same digits, rounding,
// sign, "nan" and "inf"; a negative count of decimals means 6): at least
// width characters, zeros after the sign, spaces before a non-finite value.
void AppendFixed(CString& text, double value, int decimals, int width = 0);
// Appends the value as printf's "%0*d" writes it: at least width characters,
// zeros after the sign.
void AppendZeroPadded(CString& text, int value, int width);

// The number fields of the sentences: "%0*.*f" of the value, but nothing for
// a value that is not finite (the field is left empty: it has no valid
// value), and no sign for a value that prints as zero ("-0.00" is "0.00").
void AppendNumberField(CString& text, double value, int decimals, int width = 0);
// Whether a value of the kind that -999.0 marks as none (angles, courses,
// speeds, headings, dilutions, amounts) is available: finite and above
// -999.0.
bool IsNmeaValueAvailable(double value);
// AppendNumberField of such a value: nothing for one not available.
void AppendAvailableField(CString& text, double value, int decimals, int width = 0);
// A true course or heading field: degrees below 360 and not negative, as
// NMEA 0183 writes them, normalised after rounding to the decimals (359.96
// is "0.0", -1.5 is "358.5"); nothing for a value not available (not
// finite, or -999.0 and less).
void AppendDegreesField(CString& text, double degrees, int decimals);
// The same for a field of another unit of a full turn (hundredths of a
// degree: turn 36000): the value in [0, turn) as printed; nothing for a
// value that is not finite (whether the value it was scaled from is
// available is the caller's to judge).
void AppendTurnField(CString& text, double value, double turn, int decimals);
// A dilution of precision field (GGA, TSS, GGK): one decimal, at most the
// field's bound 999.0 (a larger one is written 999.0); nothing for one not
// available. A field with a best value (GGA's 1.0) writes a smaller
// dilution as that value; without one (best 0) a negative dilution is
// outside the field's range and leaves it empty.
void AppendDilutionField(CString& text, float dilution, float best = 0.0f);
// GGA's horizontal dilution: AppendDilutionField with the best dilution
// there is, 1.0.
void AppendHdopField(CString& text, float hdop);

struct sNodeResult;
struct sNmeaPosition;   // PositionSentences.h
struct sNmeaValue;      // ValueSentences.h
struct sNmeaDgps;       // CorrectionSentences.h
struct sNmeaRefStation; // CorrectionSentences.h

// Room of the route identifier in sNmeaData, the terminating NUL included.
inline constexpr int NMEA_ROUTE_ID_SIZE = 32;

// The value of an empty field that means "not available", and the high end
// of a range without an upper limit (still a finite number).
inline constexpr double kNotAvailable = -999.0;
inline constexpr double kUnbounded = 1.0e300;

// The record a parse fills and a format reads. Each sentence kind uses the
// general fields in its own sense (see its class). The caller owns the record
// and everything it points to; the library never allocates or frees them.
struct sNmeaData {
    INT nCode;                // sentence-specific code or count (also an input of some)
    INT nId;                  // sentence-specific number (station, quality, mode, waypoint)
    float fValue;             // sentence-specific value; -999.0 = not available
    double dAmount;           // sentence-specific value (separation, speed, distance)
    INT* pList;               // satellites (TSS) or waypoint identifiers (RTE), caller's
    INT nTimeValid;           // 1 after a sentence has set the time record
    SYSTEMTIME* pTime;        // UTC time and date of the sentence
    sNodeResult* pResult;     // read by the formats
    sNmeaPosition* pPosition; // written by the position sentences
    sNmeaValue* pValue;       // heading, variation or depth sentences
    sNmeaDgps* pDgps;         // differential corrections
    sNmeaRefStation* pRefStation;
    char szRouteId[NMEA_ROUTE_ID_SIZE]; // NUL-terminated, read by RTE
};

// Clears the record: numbers, flags and pointers 0, the route identifier
// empty. Returns the record (null stays null).
sNmeaData* InitNmeaData(sNmeaData* data);

class CNMEA : public CObject
{
  public:
    // Seconds at or above this (single precision) carry into the minutes
    // when an angle is split for the position fields.
    static constexpr float SecondsRoundingLimit = 59.999996185302734f;

    CNMEA();
    ~CNMEA() override = default;

    // A received sentence into the record: 1 when every field the kind needs
    // was read and the checksum holds. Only the sentence's own line is read,
    // up to and including its first line end, so a short sentence never
    // takes fields of the one behind it. The base reads nothing (0).
    virtual BOOL Parse(const CString& sentence, sNmeaData* data);
    // Only the waypoint sentence has an option; the base gives "".
    virtual CString FormatWith(sNmeaData* data, BYTE option);
    // The complete sentence with checksum and CR LF; "" when a record the
    // kind needs is missing. The base gives "".
    virtual CString Format(sNmeaData* data);

    INT SetTalker(INT talker);
    INT GetTalker() const { return m_nTalker; }
    // Keeps a header of 3 or more characters (1); any other empties it (0).
    BOOL SetHeader(const CString& header);
    CString GetHeader() const { return m_strHeader; }
    // The last 3 characters of the header ("GGA" of "$GPGGA", "021" of
    // "$PMVXG,021"): a received sentence is found by its type alone, so any
    // talker is accepted.
    CString GetSentenceType() const;

    // --- Field walking ------------------------------------------------------------
    // Rest texts are views into the caller's sentence that start at the
    // current field; a field ends at any of ",*\r\n". Only a comma leads to
    // another field: the walk ends at "*" and at the line end, so the
    // checksum digits are never read as a field.
    int FindDelimiter(std::string_view text) const;
    // Whether the character at index is a delimiter (or there is none).
    BOOL IsFieldEmpty(std::string_view rest, int index) const;
    // Moves the rest over the comma that ends the current field; 0 (rest
    // unchanged) when the field ends at "*", at the line end or at the end of
    // the text.
    BOOL NextField(std::string_view& rest) const;
    // The same move; 1 only when the new field is not empty.
    BOOL NextFieldHasData(std::string_view& rest) const;
    // The move to a sentence's last field: where the walk ends at "*" or the
    // line end instead, the rest is left there and reads as an empty field
    // (receivers leave out an empty last field). 0 when the text ends first.
    BOOL NextFieldOrEnd(std::string_view& rest) const;
    // Whether a delimiter ends the field at the start of the rest: the last
    // field of a sentence must be followed by something, as the checksum.
    BOOL IsFieldEnded(std::string_view rest) const;
    // Moves the rest behind the sentence type; 0 when the type is absent.
    BOOL SkipHeader(std::string_view& rest) const;

    // --- Field parsing ------------------------------------------------------------
    // ParseDouble, ParseInteger, ParseLatitude and ParseLongitude read like
    // atof and atoi (the leading number of the field, 0 when there is none),
    // always with the decimal point "."; the sentences read their fields
    // through the rules below (ReadNumber, ReadWhole, ReadPosition and the
    // time and date parsers), which take a field only in its NMEA 0183 form.
    // ddmm.mmm followed by its hemisphere field; only "S" makes it negative.
    // 0.0 for fewer than 4 characters.
    double ParseLatitude(std::string_view text) const;
    // dddmm.mmm and "W"; 0.0 for fewer than 5 characters.
    double ParseLongitude(std::string_view text) const;
    // Whether the field at the start of the rest is a position as NMEA 0183
    // writes it: exactly degreeDigits whole degrees (2 for a latitude, 3 for
    // a longitude), two whole minutes below 60, then nothing or a point and
    // decimals. An empty field (no fix) is one too. Decimal degrees
    // ("37.352387") or minutes of 60 and more are not.
    BOOL IsPositionField(std::string_view rest, int degreeDigits) const;
    // The number field at the start of the rest into value: empty for an
    // empty field. A field that is not wholly a decimal number (an optional
    // sign, digits, at most one point: "08x4.4", "1.0e11", "inf") gives 0
    // and leaves value as it was.
    BOOL ReadNumber(std::string_view rest, double empty, double& value) const;
    // The same for a whole number (an optional sign and digits only); one
    // beyond the int range gives 0 as well.
    BOOL ReadWhole(std::string_view rest, INT empty, INT& value) const;
    // ReadNumber and ReadWhole of a field with a range: a number outside
    // low..high (high itself only where highIncluded) gives 0 as a field out
    // of form does; an empty field gives empty.
    BOOL ReadNumberIn(std::string_view rest, double empty, double& value, double low, double high,
                      bool highIncluded = true) const;
    BOOL ReadWholeIn(std::string_view rest, INT empty, INT& value, INT low, INT high) const;
    // A true course or heading: degrees in [0, 360), or empty.
    BOOL ReadDegrees(std::string_view rest, double empty, double& value) const;
    // Whether the field at the start of the rest is exactly the unit or
    // sense letter, or empty where emptyAllowed.
    BOOL IsLetterField(std::string_view rest, char letter, bool emptyAllowed) const;
    // Whether the field behind the number field at the start of the rest is
    // the number's unit letter: exactly that letter, or empty beside an
    // empty number. A unit left out at the sentence's end counts where
    // lastField says the sentence may end there.
    BOOL IsUnitOf(std::string_view number, char unit, bool lastField = false) const;
    // A status field of GLL and RMC: exactly "A" (quality 7, a valid fix) or
    // "V" (0, no fix); anything else (empty, "v", "AX") gives 0 and leaves
    // quality as it was.
    BOOL IsStatusField(std::string_view rest, INT& quality) const;
    // A mode indicator field (NMEA 0183 2.3 on: RMC, GLL, VTG): empty or one
    // of the letters A, D, E, F, M, N, P, R, S; notValid is set for "N",
    // data not valid, which no fix, course or speed stands beside. Any
    // other text gives 0.
    BOOL ReadModeField(std::string_view rest, bool& notValid) const;
    // The first non-zero number at any position of the field, for fields
    // with letters in front ("EHT00592.300"); 0.0 when there is none.
    double ScanNumber(std::string_view text) const;
    static double ParseDouble(std::string_view text);
    // atoi of the field at the start of the text, saturated at +-INT_MAX.
    static INT ParseInteger(std::string_view text);
    // hhmmss or hhmmss.s... (a comma at index 6 or later needed) and
    // hhmmsscc (index 8 or later) into hour, minute, second and
    // milliseconds; the date fields are not touched. The field must be just
    // that: digits where the form has them, hour 00-23, minute and second
    // 00-59; any other gives 0 with the clock fields 0.
    static BOOL ParseTime(std::string_view text, SYSTEMTIME* time);
    static BOOL ParseTimeCompact(std::string_view text, SYSTEMTIME* time);
    // ddmmyy, mmddyy and dd?mm?yyyy (any one character between) into year,
    // month and day; a two-digit year is completed to the nearest century
    // (CheckUtcDate), a four-digit one is the year as written (0001 to 9999;
    // 0000 is none). Only digits where the form has them, the field ending
    // behind the year, and a day of the calendar (30 February, 29 February
    // of a common year and month 13 are none): else 0 with the date 0.
    static BOOL ParseDate(std::string_view text, SYSTEMTIME* time);
    static BOOL ParseDateUs(std::string_view text, SYSTEMTIME* time);
    static BOOL ParseDateLong(std::string_view text, SYSTEMTIME* time);

    // --- Checksum -----------------------------------------------------------------
    // "%02X" of the XOR of all bytes of the text ("abc" gives "60").
    CString GetChecksum(std::string_view text) const;
    static INT ChecksumValue(std::string_view text);
    // The two characters behind the first "*" (blanks skipped) against the
    // XOR from behind the first "$" up to that "*". A sentence without "*"
    // is accepted, as senders without a checksum exist; a "*" without two
    // characters behind it is a cut checksum and refused.
    BOOL CheckChecksum(std::string_view sentence) const;

    // The object that recognises the first sentence of the text: one whose
    // header or type starts the text at once, else the one whose type comes
    // first; the text is cut to the "$" in front of it. Null (and the text
    // emptied) when no object knows a type in it.
    static CNMEA* FindSentence(const CArray<CNMEA*, CNMEA*>& list, CString& text);

    // --- Field formatters ---------------------------------------------------------
    // hhmmss.ss of the instant the record names as PrintedTime gives it
    // (12:34:59.995 is 123500.00, 23:59:59.995 is 000000.00); the record is
    // never changed, so every sentence of one record names one instant. The
    // hour is printed modulo 24. Empty for null.
    static CString FormatTime(const SYSTEMTIME* time);
    // The record's instant as the time field prints it: seconds of 59.995
    // or more carried into the minute (seconds and milliseconds 0), 60
    // minutes into the hour, and whole days of the hour field (24 after
    // such a carry at 23:59) into the date, month and year ends and 29
    // February included, the hour then below 24; so a date field names the
    // day of the time printed beside it. A date that is no calendar date
    // is left as it is, and so is the hour then.
    static SYSTEMTIME PrintedTime(const SYSTEMTIME& time);
    // ddmm.mmmmmm,H and dddmm.mmmmmm,H. The decimal minutes are formed in
    // single precision, as the receivers of these texts expect; minutes that
    // reach 60 carry into the degrees, printed modulo 360. -0.0 gives N/E.
    // An angle that is not finite or is the mark -999.0 (or less) of none
    // gives "," (both fields empty).
    static CString FormatLatitude(double degrees);
    static CString FormatLongitude(double degrees);
    // Whether FormatLatitude or FormatLongitude writes the angle.
    static bool IsAngleAvailable(double degrees);
    // Whether the angle is a latitude (or longitude) a sentence can carry:
    // available and within +-90 (+-180) degrees, as the reader takes it.
    static bool IsPositionAngle(double degrees, bool latitude);
    // The latitude or longitude field of a sentence with its hemisphere:
    // FormatLatitude or FormatLongitude of a position angle, "," (both
    // fields empty) for any other.
    static CString FormatPositionField(double degrees, bool latitude);
    // "%09.3lf,M" of the height clamped to -9999.999 .. 99999.999, so the
    // number always has nine characters; a height that prints as zero has no
    // sign; ",M" (the number empty) for a height that is not finite.
    static CString FormatFixed(double metres);
    // "EHT" and the same number, ",M" for a height that is not finite.
    static CString FormatEllipsoidHeight(double metres);
    // ddmmyy, dd,mm,yyyy and mmddyy; empty for null.
    static CString FormatDate(const SYSTEMTIME* time);
    static CString FormatDateFields(const SYSTEMTIME* time);
    static CString FormatDateUs(const SYSTEMTIME* time);

  protected:
    struct sHeaderCode {
        INT nCode;
        LPCSTR pszHeader;
    };
    // Takes talker code and header from the kind's table; a code outside it
    // leaves talker 0 and the header empty.
    void SelectHeader(INT code, std::initializer_list<sHeaderCode> table);

    // The sentence's own line: up to and including its first CR LF (or lone
    // CR or LF); the whole text when it has none. Empty when a byte NMEA
    // 0183 does not allow in a sentence stands before the line end: a
    // control character (NUL included: the checksum would not see it) or
    // one of 0x80-0xFF (printable ASCII only). Empty as well for a sentence
    // that may have been cut: a "*" not followed by two hex digits (blanks
    // between allowed), or neither a "*" nor a line end behind the last
    // field. Every parse starts here, so a refused line fills nothing.
    static std::string_view OwnLine(const CString& text);
    // The position field at the start of the rest (ParseLatitude with
    // latitude set, else ParseLongitude) into value: 0.0 for an empty field
    // (empty is then set). 0 (value untouched) for a field not in NMEA
    // 0183's form: not IsPositionField, a latitude above 90 or longitude
    // above 180 degrees, or a hemisphere field other than "N"/"S" or
    // "E"/"W" (an empty one only beside an empty position). Without a
    // hemisphere field of its own (AAS90's latitude) only form and range
    // count.
    BOOL ReadPosition(std::string_view rest, bool latitude, double& value, bool& empty,
                      bool hemisphereField = true) const;
    // A position record that says it holds a fix (a quality code other than
    // 0) must have its position: an empty one with a fix is refused.
    static BOOL FixHasPosition(bool positionEmpty, INT quality);
    // count NextField steps; 0 as soon as one fails.
    BOOL NextFields(std::string_view& rest, int count) const;
    // The value as a float, infinite where it exceeds the float range.
    static float ToFloat(double value);
    // Truncated toward zero and saturated at the int range; NaN gives 0.
    static INT TruncateToInt(double value);
    // Appends "*", the checksum of everything behind the first "$" (the whole
    // text when it has none) and CR LF.
    CString Finish(CString text) const;

  private:
    INT m_nTalker;
    CString m_strHeader;
    CString m_strDelimiters;
    INT m_nCheckChecksum;
};
