// The records a sentence works on, wired together as a caller wires them.
#pragma once

#include "corelink/NodeResult.h"
#include "nmea/CorrectionSentences.h"
#include "nmea/NMEA.h"
#include "nmea/PositionSentences.h"
#include "nmea/RouteSentences.h"
#include "nmea/ValueSentences.h"

#include <string>

struct NmeaRecords {
    SYSTEMTIME time{};
    sNodeResult result;
    sNmeaPosition position{};
    sNmeaValue value{};
    sNmeaDgps dgps{};
    sNmeaRefStation station{};
    INT list[16]{};
    sNmeaData data{};

    NmeaRecords()
    {
        InitNmeaData(&data);
        data.pTime = &time;
        data.pResult = &result;
        data.pPosition = &position;
        data.pValue = &value;
        data.pDgps = &dgps;
        data.pRefStation = &station;
        data.pList = list;
    }
    NmeaRecords(const NmeaRecords&) = delete;
    NmeaRecords& operator=(const NmeaRecords&) = delete;

    // The result fields the formats print.
    void SetPosition(double latitude, double longitude, double height)
    {
        result.SetField(NodeResultField::GgaLatitude, latitude);
        result.SetField(NodeResultField::GgaLongitude, longitude);
        result.SetField(NodeResultField::Height, height);
    }
    void SetMotion(float speed, float course, float convergence = 0.0f)
    {
        result.SetField(NodeResultField::Speed, speed);
        result.SetField(NodeResultField::Course, course);
        result.SetField(NodeResultField::Convergence, convergence);
    }
    void SetDops(float hdop, float second)
    {
        result.SetField(NodeResultField::Hdop, hdop);
        result.SetField(NodeResultField::SecondDop, second);
    }
    void SetTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms)
    {
        time = SYSTEMTIME{};
        time.wYear = year;
        time.wMonth = month;
        time.wDay = day;
        time.wHour = hour;
        time.wMinute = minute;
        time.wSecond = second;
        time.wMilliseconds = ms;
    }
};

// A sentence with its checksum and CR LF from the text between "$" and "*".
inline std::string WithChecksum(const std::string& sentence)
{
    const size_t start = sentence[0] == '$' ? 1 : 0;
    unsigned sum = 0;
    for (size_t i = start; i < sentence.size(); ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    static const char digits[] = "0123456789ABCDEF";
    return sentence + "*" + digits[sum >> 4] + digits[sum & 15] + "\r\n";
}
