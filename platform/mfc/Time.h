// CTime: a point in time as whole seconds since 1970-01-01 00:00 UTC, the
// form file modification times are kept and compared in.
#pragma once

#include "platform/win32/Types.h"

#include <ctime>

class CTime {
public:
    CTime() = default;
    CTime(int64_t t) : m_time(t) {}

    static CTime GetCurrentTime() { return CTime(static_cast<int64_t>(std::time(nullptr))); }
    int64_t GetTime() const { return m_time; }

    friend bool operator==(CTime a, CTime b) { return a.m_time == b.m_time; }
    friend bool operator!=(CTime a, CTime b) { return a.m_time != b.m_time; }
    friend bool operator<(CTime a, CTime b) { return a.m_time < b.m_time; }
    friend bool operator>(CTime a, CTime b) { return a.m_time > b.m_time; }
    friend bool operator<=(CTime a, CTime b) { return a.m_time <= b.m_time; }
    friend bool operator>=(CTime a, CTime b) { return a.m_time >= b.m_time; }

private:
    int64_t m_time = 0;
};
