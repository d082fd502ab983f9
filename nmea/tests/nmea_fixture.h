// The records a sentence works on, wired together as a caller wires them.
#pragma once

#include "corelink/NodeResult.h"
#include "nmea/CorrectionSentences.h"
#include "nmea/NMEA.h"
#include "nmea/PositionSentences.h"
#include "nmea/RouteSentences.h"
#include "nmea/ValueSentences.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

#include <functional>
#include <gtest/gtest.h>

// The comma-separated fields of a sentence, its header first, without the
// checksum and line end.
inline std::vector<std::string> SentenceFields(const CString& sentence)
{
    std::string text(sentence.str());
    EXPECT_GE(text.size(), 5u) << text;
    const size_t asterisk = text.rfind('*');
    EXPECT_NE(asterisk, std::string::npos) << text;
    text = text.substr(0, asterisk);
    std::vector<std::string> fields;
    std::stringstream split(text);
    std::string field;
    while (std::getline(split, field, ','))
        fields.push_back(field);
    if (!text.empty() && text.back() == ',')
        fields.push_back("");
    return fields;
}

// "\xHH" escapes of a reference file back to their bytes.
inline std::string UnescapedReference(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0 && i + 4 <= text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// One row of a reference file of tests/data: the sentence (with CR LF) and
// what the reference read from it, key by key.
struct ReferenceRow {
    std::string sentence;
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> second; // a fourth column's key=value;... (gpsd's decoding)
};

// The rows "legend<TAB>sentence<TAB>key=value;..." of a reference file by
// legend; lines starting with "#" are comments.
inline std::map<std::string, ReferenceRow> ReadReferenceRows(const std::string& file)
{
    std::map<std::string, ReferenceRow> rows;
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::stringstream split(line);
        std::string legend, sentence, values, second;
        std::getline(split, legend, '\t');
        std::getline(split, sentence, '\t');
        std::getline(split, values, '\t');
        std::getline(split, second, '\t');
        ReferenceRow& row = rows[legend];
        row.sentence = UnescapedReference(sentence) + "\r\n";
        const auto read = [](const std::string& column, std::map<std::string, std::string>& into) {
            std::stringstream pairs(column);
            std::string pair;
            while (std::getline(pairs, pair, ';')) {
                const size_t equals = pair.find('=');
                into[pair.substr(0, equals)] = UnescapedReference(pair.substr(equals + 1));
            }
        };
        read(values, row.values);
        read(second, row.second);
    }
    return rows;
}

// hh:mm:ss.ffffff of the record's clock, as Python's datetime.time prints it.
inline std::string ClockText(const SYSTEMTIME& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u000", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

// One row of a parse table: legend, sentence, the record's inputs, the
// expected result and what the records must hold afterwards.
struct NmeaParseCase {
    const char* legend;
    std::string sentence;
    BOOL result;
    std::function<void(const NmeaRecords&)> expect = nullptr;
    std::function<void(NmeaRecords&)> setup = nullptr;
};

inline void RunParseTable(CNMEA& sentence, const std::vector<NmeaParseCase>& cases)
{
    for (const NmeaParseCase& c : cases) {
        SCOPED_TRACE(c.legend);
        NmeaRecords r;
        if (c.setup)
            c.setup(r);
        EXPECT_EQ(sentence.Parse(CString(c.sentence), &r.data), c.result) << c.sentence;
        if (c.expect)
            c.expect(r);
    }
}

// The sub-records of sNmeaData, one bit each.
enum NmeaNeeds : unsigned {
    kNeedTime = 1,
    kNeedResult = 2,
    kNeedPosition = 4,
    kNeedValue = 8,
    kNeedDgps = 16,
    kNeedStation = 32,
    kNeedList = 64,
};

inline void DropRecord(sNmeaData& data, unsigned which)
{
    if (which & kNeedTime)
        data.pTime = nullptr;
    if (which & kNeedResult)
        data.pResult = nullptr;
    if (which & kNeedPosition)
        data.pPosition = nullptr;
    if (which & kNeedValue)
        data.pValue = nullptr;
    if (which & kNeedDgps)
        data.pDgps = nullptr;
    if (which & kNeedStation)
        data.pRefStation = nullptr;
    if (which & kNeedList)
        data.pList = nullptr;
}

// Each sub-record missing in turn: a needed one fails the parse before
// anything is read through it, one the kind does not need changes nothing.
inline void ExpectParseNeeds(CNMEA& sentence, const std::string& text, unsigned needs)
{
    EXPECT_FALSE(sentence.Parse(CString(text), nullptr)) << text;
    for (unsigned bit = 1; bit <= kNeedList; bit <<= 1) {
        NmeaRecords r;
        DropRecord(r.data, bit);
        EXPECT_EQ(sentence.Parse(CString(text), &r.data), (needs & bit) ? FALSE : TRUE)
            << text << " without " << bit;
    }
}

// The same for a format: the empty text without a needed record.
inline void ExpectFormatNeeds(CNMEA& sentence, const std::function<void(NmeaRecords&)>& setup, unsigned needs)
{
    EXPECT_EQ(sentence.Format(nullptr), "");
    for (unsigned bit = 1; bit <= kNeedList; bit <<= 1) {
        NmeaRecords r;
        setup(r);
        DropRecord(r.data, bit);
        const CString text = sentence.Format(&r.data);
        if (needs & bit)
            EXPECT_EQ(text, "") << sentence.GetHeader() << " without " << bit;
        else
            EXPECT_NE(text, "") << sentence.GetHeader() << " without " << bit;
    }
}

// A refused cut fills nothing: the records hold what the setup put there.
inline void ExpectUntouched(const NmeaRecords& r, const std::function<void(NmeaRecords&)>& setup,
                            const std::string& cut)
{
    NmeaRecords fresh;
    if (setup)
        setup(fresh);
    EXPECT_EQ(std::memcmp(&r.time, &fresh.time, sizeof r.time), 0) << cut;
    EXPECT_EQ(r.position.dLatitude, fresh.position.dLatitude) << cut;
    EXPECT_EQ(r.position.dLongitude, fresh.position.dLongitude) << cut;
    EXPECT_EQ(r.position.dHeight, fresh.position.dHeight) << cut;
    EXPECT_EQ(r.position.nQuality, fresh.position.nQuality) << cut;
    EXPECT_EQ(r.position.nRefStation, fresh.position.nRefStation) << cut;
    EXPECT_EQ(r.value.dValue, fresh.value.dValue) << cut;
    EXPECT_EQ(r.dgps.nStation, fresh.dgps.nStation) << cut;
    EXPECT_EQ(r.data.nCode, fresh.data.nCode) << cut;
    EXPECT_EQ(r.data.nId, fresh.data.nId) << cut;
    EXPECT_EQ(r.data.fValue, fresh.data.fValue) << cut;
    EXPECT_EQ(r.data.dAmount, fresh.data.dAmount) << cut;
    EXPECT_EQ(r.data.nTimeValid, fresh.data.nTimeValid) << cut;
}

// Every cut of a valid sentence. Handed without a line end, a cut is
// refused unless it holds the whole checksum field ("*" and two hex
// digits): anything shorter may have lost fields or digits; a refused cut
// fills nothing. Handed with CR LF, a cut inside the checksum field is
// refused as well.
inline void ExpectCuts(CNMEA& sentence, const std::string& text,
                       const std::function<void(NmeaRecords&)>& setup = nullptr)
{
    const size_t asterisk = text.find('*');
    const size_t complete = asterisk == std::string::npos ? std::string::npos : asterisk + 3;
    for (size_t length = 0; length <= text.size(); ++length) {
        const std::string cut = text.substr(0, length);
        const bool whole = complete != std::string::npos && length >= complete;
        NmeaRecords r;
        if (setup)
            setup(r);
        EXPECT_EQ(sentence.Parse(CString(cut), &r.data), whole ? TRUE : FALSE) << '"' << cut << '"';
        if (!whole)
            ExpectUntouched(r, setup, cut);
        if (whole || asterisk == std::string::npos || length <= asterisk)
            continue;
        NmeaRecords ended;
        if (setup)
            setup(ended);
        EXPECT_FALSE(sentence.Parse(CString(cut + "\r\n"), &ended.data)) << '"' << cut << "\\r\\n\"";
    }
}
