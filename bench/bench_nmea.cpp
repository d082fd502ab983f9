// The NMEA sentence library beside plain code over the same texts: parse
// and format of GGA and RMC, the checksum test, and the search for a known
// sentence. Debian ships no C or C++ NMEA parser, so the yardsticks are the
// straightforward forms: split at the commas and read the same fields with
// strtod and strtol, snprintf of the same field texts, and a loop that XORs
// the covered bytes and compares the two hex digits.
#include "corelink/NodeResult.h"
#include "nmea/CorrectionSentences.h"
#include "nmea/PositionSentences.h"
#include "nmea/RouteSentences.h"
#include "nmea/ValueSentences.h"
#include "platform/imports/UnitLibrary.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

const char* const kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const char* const kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

struct BenchRecords {
    SYSTEMTIME time{};
    sNodeResult result;
    sNmeaPosition position{};
    sNmeaData data{};
    BenchRecords()
    {
        InitNmeaData(&data);
        data.pTime = &time;
        data.pResult = &result;
        data.pPosition = &position;
        time.wYear = 1994;
        time.wMonth = 3;
        time.wDay = 23;
        time.wHour = 12;
        time.wMinute = 35;
        time.wSecond = 19;
        result.nStatus = 0;
        result.SetField(NodeResultField::GgaLatitude, 48.1173);
        result.SetField(NodeResultField::GgaLongitude, 11.516666666666667);
        result.SetField(NodeResultField::Height, 592.3);
        result.SetField(NodeResultField::Hdop, 0.9f);
        result.SetField(NodeResultField::Speed, static_cast<float>(KnotsToUnits(22.4)));
        result.SetField(NodeResultField::Course, 84.4f);
        data.nId = 1;
        data.nCode = 8;
        data.dAmount = 46.9;
        data.fValue = -999.0f;
    }
};

// --- Plain counterparts ---------------------------------------------------------------

bool PlainChecksum(const char* s)
{
    const char* dollar = std::strchr(s, '$');
    const char* star = std::strchr(s, '*');
    if (!dollar || !star || star < dollar || !star[1] || !star[2])
        return false;
    unsigned x = 0;
    for (const char* p = dollar + 1; p < star; ++p)
        x ^= static_cast<unsigned char>(*p);
    static const char hex[] = "0123456789ABCDEF";
    return star[1] == hex[x >> 4] && star[2] == hex[x & 15];
}

struct PlainFix {
    int hour, minute, second, ms, quality, satellites, station, day, month, year;
    double latitude, longitude, dilution, altitude, separation, age, speed, course;
};

// The fields behind the commas, each read with strtod or strtol.
bool PlainParse(const char* s, bool rmc, PlainFix& f)
{
    const char* field[16];
    int n = 0;
    for (const char* p = std::strchr(s, ','); p && n < 16; p = std::strchr(p + 1, ','))
        field[n++] = p + 1;
    if (n < (rmc ? 11 : 14))
        return false;
    const auto two = [](const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); };
    f.hour = two(field[0]);
    f.minute = two(field[0] + 2);
    const double seconds = std::strtod(field[0] + 4, nullptr);
    f.second = static_cast<int>(seconds);
    f.ms = static_cast<int>(std::lround((seconds - f.second) * 1000.0));
    const int lat = rmc ? 2 : 1;
    f.latitude = two(field[lat]) + std::strtod(field[lat] + 2, nullptr) / 60.0;
    if (field[lat + 1][0] == 'S')
        f.latitude = -f.latitude;
    f.longitude = std::strtol(std::string(field[lat + 2], 3).c_str(), nullptr, 10) +
                  std::strtod(field[lat + 2] + 3, nullptr) / 60.0;
    if (field[lat + 3][0] == 'W')
        f.longitude = -f.longitude;
    if (rmc) {
        f.quality = field[1][0] == 'A' ? 7 : 0;
        f.speed = KnotsToUnits(std::strtod(field[6], nullptr));
        f.course = std::strtod(field[7], nullptr);
        f.day = two(field[8]);
        f.month = two(field[8] + 2);
        f.year = two(field[8] + 4);
    } else {
        f.quality = -static_cast<int>(std::strtol(field[5], nullptr, 10));
        f.satellites = static_cast<int>(std::strtol(field[6], nullptr, 10));
        f.dilution = std::strtod(field[7], nullptr);
        f.altitude = std::strtod(field[8], nullptr);
        f.separation = std::strtod(field[10], nullptr);
        f.age = field[12][0] == ',' ? -999.0 : std::strtod(field[12], nullptr);
        f.station = field[13][0] == '*' ? -1 : static_cast<int>(std::strtol(field[13], nullptr, 10));
    }
    return PlainChecksum(s);
}

void AppendChecksum(char* text, size_t room)
{
    unsigned x = 0;
    for (const char* p = text + 1; *p; ++p)
        x ^= static_cast<unsigned char>(*p);
    const size_t n = std::strlen(text);
    std::snprintf(text + n, room - n, "*%02X\r\n", x);
}

void PlainAngle(char* out, size_t room, double degrees, bool latitude)
{
    const double a = std::fabs(degrees);
    const int d = static_cast<int>(a);
    const float minutes = static_cast<float>((a - d) * 60.0);
    std::snprintf(out, room, latitude ? "%02d%09.6f,%c" : "%03d%09.6f,%c", d, static_cast<double>(minutes),
                  latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E'));
}

std::string PlainFormatGga(const BenchRecords& r)
{
    char lat[32], lon[32], text[160];
    PlainAngle(lat, sizeof lat, r.result.GetField<double>(NodeResultField::GgaLatitude), true);
    PlainAngle(lon, sizeof lon, r.result.GetField<double>(NodeResultField::GgaLongitude), false);
    const double hdop = std::fmax(1.0, r.result.GetField<float>(NodeResultField::Hdop));
    std::snprintf(text, sizeof text, "$GPGGA,%02d%02d%05.2f,%s,%s,%01d,%02d,%.1f,%09.3f,M,%09.3f,M,,",
                  r.time.wHour, r.time.wMinute, r.time.wSecond + r.time.wMilliseconds / 1000.0, lat, lon,
                  r.data.nId, r.data.nCode, hdop,
                  r.result.GetField<double>(NodeResultField::Height) - r.data.dAmount, r.data.dAmount);
    AppendChecksum(text, sizeof text);
    return text;
}

std::string PlainFormatRmc(const BenchRecords& r)
{
    char lat[32], lon[32], text[160];
    PlainAngle(lat, sizeof lat, r.result.GetField<double>(NodeResultField::GgaLatitude), true);
    PlainAngle(lon, sizeof lon, r.result.GetField<double>(NodeResultField::GgaLongitude), false);
    std::snprintf(text, sizeof text, "$GPRMC,%02d%02d%05.2f,A,%s,%s,%.2f,%.1f,%02d%02d%02d,,", r.time.wHour,
                  r.time.wMinute, r.time.wSecond + r.time.wMilliseconds / 1000.0, lat, lon,
                  UnitsToKnots(r.result.GetField<float>(NodeResultField::Speed)),
                  static_cast<double>(r.result.GetField<float>(NodeResultField::Course)), r.time.wDay,
                  r.time.wMonth, r.time.wYear % 100);
    AppendChecksum(text, sizeof text);
    return text;
}

// --- Parse -------------------------------------------------------------------------------

void BM_ParseGga(benchmark::State& state)
{
    CGGA gga(1);
    const CString text(kGga);
    BenchRecords r;
    for (auto _ : state)
        benchmark::DoNotOptimize(gga.Parse(text, &r.data));
}
BENCHMARK(BM_ParseGga);

void BM_ParseGgaPlain(benchmark::State& state)
{
    PlainFix f{};
    const char* text = kGga;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(PlainParse(text, false, f));
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_ParseGgaPlain);

void BM_ParseRmc(benchmark::State& state)
{
    CRMC rmc(256);
    const CString text(kRmc);
    BenchRecords r;
    for (auto _ : state)
        benchmark::DoNotOptimize(rmc.Parse(text, &r.data));
}
BENCHMARK(BM_ParseRmc);

void BM_ParseRmcPlain(benchmark::State& state)
{
    PlainFix f{};
    const char* text = kRmc;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(PlainParse(text, true, f));
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_ParseRmcPlain);

// --- Format ------------------------------------------------------------------------------

void BM_FormatGga(benchmark::State& state)
{
    CGGA gga(1);
    BenchRecords r;
    for (auto _ : state)
        benchmark::DoNotOptimize(gga.Format(&r.data));
}
BENCHMARK(BM_FormatGga);

void BM_FormatGgaPlain(benchmark::State& state)
{
    BenchRecords r;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainFormatGga(r));
}
BENCHMARK(BM_FormatGgaPlain);

void BM_FormatRmc(benchmark::State& state)
{
    CRMC rmc(256);
    BenchRecords r;
    r.data.fValue = -999.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(rmc.Format(&r.data));
}
BENCHMARK(BM_FormatRmc);

void BM_FormatRmcPlain(benchmark::State& state)
{
    BenchRecords r;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainFormatRmc(r));
}
BENCHMARK(BM_FormatRmcPlain);

// --- Checksum and search -----------------------------------------------------------------

void BM_CheckChecksum(benchmark::State& state)
{
    CNMEA base;
    const std::string_view text(kGga);
    for (auto _ : state)
        benchmark::DoNotOptimize(base.CheckChecksum(text));
}
BENCHMARK(BM_CheckChecksum);

void BM_CheckChecksumPlain(benchmark::State& state)
{
    const char* text = kGga;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text); // no folding of the constant text
        benchmark::DoNotOptimize(PlainChecksum(text));
    }
}
BENCHMARK(BM_CheckChecksumPlain);

// A GGA behind 40 characters of noise, among one object of every kind.
void BM_FindSentence(benchmark::State& state)
{
    std::vector<std::unique_ptr<CNMEA>> kinds;
    kinds.emplace_back(new CGLL(4));
    kinds.emplace_back(new CVTG(16));
    kinds.emplace_back(new CZDA(32));
    kinds.emplace_back(new CTSS(64));
    kinds.emplace_back(new CRMC(256));
    kinds.emplace_back(new CGGK(1024));
    kinds.emplace_back(new CAAS90(16384));
    kinds.emplace_back(new CPMVXG(1));
    kinds.emplace_back(new CHDT(8));
    kinds.emplace_back(new CHRC(256));
    kinds.emplace_back(new CHDG(16));
    kinds.emplace_back(new CHCC(1));
    kinds.emplace_back(new CHCD(4));
    kinds.emplace_back(new CHVD(32));
    kinds.emplace_back(new CDBT(1));
    kinds.emplace_back(new CPRC(1));
    kinds.emplace_back(new CDDC(2));
    kinds.emplace_back(new CREF(4));
    kinds.emplace_back(new CRTE(1));
    kinds.emplace_back(new CWPL(2));
    kinds.emplace_back(new CWPX(32));
    kinds.emplace_back(new CWCV(8));
    kinds.emplace_back(new CWNC(4));
    kinds.emplace_back(new CGGA(1));
    CArray<CNMEA*, CNMEA*> list;
    for (const auto& k : kinds)
        list.Add(k.get());
    const CString received = CString("0123456789 noise ; noise ; noise 0123456") + kGga;
    for (auto _ : state) {
        CString text = received;
        benchmark::DoNotOptimize(CNMEA::FindSentence(list, text));
    }
}
BENCHMARK(BM_FindSentence);

} // namespace

BENCHMARK_MAIN();
