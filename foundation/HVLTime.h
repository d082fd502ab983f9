// CHVLTime: the suite's time stamp, a Modified Julian Date day number and the
// seconds elapsed in that day. It knows no time zone; by convention the suite
// stores UTC. The plain records beside it are the forms found in shared memory
// and stored records.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "foundation/archive.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace boost::posix_time {
class ptime;
}

// Plain time record as it lies in shared buffers and database records:
// day at offset 0, four zero bytes at offset 4, seconds of the day at offset 8.
struct sHVLTime {
    int32_t day = 0;
    int32_t reserved = 0; // kept zero so that copied records carry no stray bytes
    double seconds = 0.0;

    constexpr sHVLTime() = default;
    constexpr sHVLTime(int32_t dayNumber, double secondsOfDay) : day(dayNumber), seconds(secondsOfDay) {}
};
static_assert(sizeof(sHVLTime) == 16);

// GPS time: weeks counted from 1980-01-06 and the seconds into that week.
struct sGpsTime {
    int32_t week = 0;
    int32_t reserved = 0;
    double secondsOfWeek = 0.0;

    constexpr sGpsTime() = default;
    constexpr sGpsTime(int32_t gpsWeek, double seconds) : week(gpsWeek), secondsOfWeek(seconds) {}
};
static_assert(sizeof(sGpsTime) == 16);

// Calendar records filled by the record getters of CHVLTime.
struct sHVLDate {
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
};

struct sHVLTimeOfDay {
    double seconds = 0.0;
    int32_t minutes = 0;
    int32_t hours = 0;
};

struct sHVLDateTime {
    double seconds = 0.0;
    int32_t minutes = 0;
    int32_t hours = 0;
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
};

class CHVLTime : public Hvl::ISerializable {
public:
    static constexpr double SecondsPerDay = 86400.0;
    static constexpr double HalfDay = 43200.0;
    static constexpr double SecondsPerWeek = 604800.0;
    static constexpr double HalfWeek = 302400.0;
    static constexpr double MeanYearDays = 365.2425;
    static constexpr int32_t UnixEpochDay = 40587; // 1970-01-01
    static constexpr int32_t GpsEpochDay = 44244;  // 1980-01-06, start of GPS week 0

    // Construction: the default is the invalid value (day 0, seconds -1.0).
    CHVLTime() = default;
    CHVLTime(const CHVLTime& other) = default;
    CHVLTime(const sHVLTime& record) : m_day(record.day), m_seconds(record.seconds) {}
    explicit CHVLTime(const sGpsTime& gps);
    explicit CHVLTime(double unixSeconds);
    explicit CHVLTime(const tm& time);
    CHVLTime(int year, int month, int day, int hour, int minute, double second);
    CHVLTime(int year, double yearFraction, bool meanYear);
    CHVLTime(int hour, int minute, double second);
    // Parses "date time", ISO basic or extended forms, or a date alone; throws
    // the date-time library's exception for text it cannot read.
    explicit CHVLTime(const std::string& text);
    ~CHVLTime() override = default;

    CHVLTime& operator=(const CHVLTime& other) = default;
    CHVLTime& operator=(const sHVLTime& record);

    // Setting: no validity test and no normalisation unless stated.
    void Set(int year, int month, int day, double secondsOfDay);
    void Set(int year, int month, int day, int hour, int minute, double second);
    void Set(const tm& time);
    void SetDayOfYear(int year, int dayOfYear, int hour, int minute, double second);
    void SetYearFraction(int year, double fraction, bool meanYear);
    void SetDecimalYear(double decimalYear);
    void SetUnixSeconds(double seconds);
    void SetTotalSeconds(double seconds);
    void SetGpsTime(int week, double secondsOfWeek);
    void SetGpsTime(const sGpsTime& gps);
    int SetTimeOfDayNear(const CHVLTime& reference, int hour, int minute, double second);
    int SetTimeOfDayNear(const CHVLTime& reference, double secondsOfDay);
    int ResolveDayNear(const CHVLTime& reference);
    int ResolveGpsWeekNear(const sGpsTime& reference);
    int ResolveGpsWeekNear(const CHVLTime& reference);
    void AddHours(int hours);
    void TruncateSeconds(int step);
    void SetToNowUtc();
    void SetToNowLocal();

    // Reading: every getter gives zeros for an invalid value unless stated.
    // Valid exactly when seconds > -1.0 (NaN is invalid too).
    bool IsValid() const { return m_seconds > -1.0; }
    void GetRecord(sHVLTime& record) const;
    void GetGpsTime(sGpsTime& gps) const;
    double GetMJD() const;
    double GetTotalSeconds() const;
    double GetTotalMinutes() const;
    double GetTotalHours() const;
    void GetDate(int& year, int& month, int& day) const;
    void GetTimeOfDay(int& hour, int& minute, double& second) const;
    void GetDateTime(int& year, int& month, int& day, int& hour, int& minute, double& second) const;
    void GetDateTime(int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute, double& second) const;
    void Split(int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute, int& second,
               int& millisecond) const;
    void SplitTimeOfDay(int& hour, int& minute, int& second, int& microsecond) const;
    void GetDate(sHVLDate& date) const;
    void GetTime(sHVLTimeOfDay& time) const;
    void GetDateTime(sHVLDateTime& dateTime) const;
    void GetYearFraction(int& year, double& fraction, bool meanYear) const;
    double GetDecimalYear() const;
    int GetDayOfYear() const;
    int GetDaysInYear() const;
    int GetDaysInMonth() const;
    int Compare(const CHVLTime& other) const;

    // Calendar helpers (proleptic Gregorian).
    static int DateToMJD(int year, int month, int day);
    static void MJDToDate(int mjd, int& year, int& month, int& day);
    static double HmsToSeconds(int hour, int minute, double second);
    static void SecondsToHms(double seconds, int& hour, int& minute, double& second);
    static bool IsLeapYear(int year);
    static double CurrentDecimalYear();
    static int CurrentYear();
    static CHVLTime TodayNoonUtc();

    // Arithmetic: the results are normalised to [0, 86400) seconds.
    double operator-(const CHVLTime& other) const;
    CHVLTime operator+(double seconds) const;
    CHVLTime operator-(double seconds) const;
    CHVLTime operator+=(double seconds);
    CHVLTime operator-=(double seconds);
    bool operator==(const CHVLTime& other) const;
    bool operator!=(const CHVLTime& other) const;
    bool operator<(const CHVLTime& other) const;
    bool operator<=(const CHVLTime& other) const;
    bool operator>(const CHVLTime& other) const;
    bool operator>=(const CHVLTime& other) const;

    // Text forms.
    std::string TimeOfDayString(int decimals, char separator) const;
    std::string MjdString(int decimals) const;
    std::string FormatWithFacet(const std::string& format) const;
    std::string ToSimpleString() const;
    std::string ToIsoString() const;
    std::string ToIsoExtendedString() const;
    std::string TimeOfDaySimpleString() const;
    // Microseconds since 1970-01-01, truncated to whole milliseconds; the
    // invalid value gives the epoch itself. Include the date-time library's
    // posix_time header to call it.
    boost::posix_time::ptime ToPtime() const;

    // Clocks and time zones (the Windows clocks, millisecond resolution).
    static CHVLTime NowUtc();
    static CHVLTime NowLocal();
    // Noon UTC of today as a decimal year; the second form also hands out
    // that noon.
    static double CurrentDecimalYearFromSystemTime();
    static double CurrentDecimalYearFromSystemTime(SYSTEMTIME& noon, CHVLTime& time);
    // Through the current time zone, rounded to the millisecond; an invalid
    // value or a time of day alone gives the invalid value.
    static CHVLTime UtcToLocal(const CHVLTime& time);
    static CHVLTime LocalToUtc(const CHVLTime& time);

    static CHVLTime Midpoint(const CHVLTime& a, const CHVLTime& b);
    static double AbsDifference(const CHVLTime& a, const CHVLTime& b);
    static bool IsAfterUnixEpoch(const CHVLTime& time);
    static int DaysInMonth(const CHVLTime& time);
    static bool IsLeapYear(const CHVLTime& time);

    // CString texts; "Invalid" where the value cannot be shown.
    // Format takes strftime conversions and shows the UTC fields as they are.
    static CString Format(const CHVLTime& time, LPCSTR format);
    static CString FormatTimeOfDay(const CHVLTime& time, int decimals, char separator);
    static CString FormatMjd(const CHVLTime& time, int decimals);
    static CString FormatDateTime(const CHVLTime& time, int decimals, char separator);
    static CString FormatCompact(const CHVLTime& time, bool withDate, bool withTime);
    static CString FormatLocaleDate(const CHVLTime& time, LPCSTR picture);
    static CString FormatLocaleTime(const CHVLTime& time, LPCSTR picture);
    static CString FormatLocaleDate(const CHVLTime& time, DWORD flags);
    static CString FormatLocaleTime(const CHVLTime& time, DWORD flags);
    static CString FormatLocaleDateTime(const CHVLTime& time, DWORD dateFlags, DWORD timeFlags);

    // Layout version 1: int32 version, int32 day, double seconds (16 bytes
    // on a byte-vector archive). Another version raises code 7 "HvlTime" and
    // leaves the value as it was.
    void serialize_to(Hvl::IArchive& archive) const override;
    void serialize_from(Hvl::IArchive& archive) override;

private:
    void Normalize();
    static int DayBeforeYear(int year); // day number of 31 December of year - 1

    int32_t m_day = 0;
    double m_seconds = -1.0;
};
