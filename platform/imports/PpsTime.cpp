#include "platform/imports/PpsTime.h"

#include "platform/win32/Time.h"

BOOL GetPpsTime(SYSTEMTIME* ppsTime)
{
    if (!ppsTime)
        return FALSE;
    GetSystemTime(ppsTime);
    return TRUE;
}

int CompleteTwoDigitYear(int year, int referenceYear)
{
    if (year < 0 || year > 99)
        return year;
    // Start from the reference century, then step one century to stay inside
    // the window [reference - 50, reference + 49].
    int full = referenceYear - referenceYear % 100 + year;
    if (full > referenceYear + 49)
        full -= 100;
    else if (full < referenceYear - 50)
        full += 100;
    return full;
}

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

} // namespace

BOOL CheckUtcDate(SYSTEMTIME* date, int mode)
{
    if (!date)
        return FALSE;
    if (mode & PPS_DATE_COMPLETE_YEAR) {
        SYSTEMTIME now{};
        GetSystemTime(&now);
        date->wYear = static_cast<WORD>(CompleteTwoDigitYear(date->wYear, now.wYear));
    }
    const int year = date->wYear;
    const int month = date->wMonth;
    const int day = date->wDay;
    if (year < 1601 || year > 30827 || month < 1 || month > 12)
        return FALSE;
    return day >= 1 && day <= DaysInMonth(year, month) ? TRUE : FALSE;
}
