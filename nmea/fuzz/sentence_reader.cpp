// Fuzz entry: received NMEA text, any bytes, read by every sentence kind.
//
// The whole input is the text: FindSentence looks for a known sentence in it
// among one object of every kind and code, then every parse reads it with a
// full data record and with each sub-record missing, and the static field
// parsers and the checksum test read it from every field start. The input's
// bytes also fill the records that every format prints from: each number
// takes one byte that picks NaN, an infinity, a huge or negative value, the
// not-available mark or the bytes themselves; list counts stay within the list.
#include "corelink/NodeResult.h"
#include "nmea/CorrectionSentences.h"
#include "nmea/NMEA.h"
#include "nmea/PositionSentences.h"
#include "nmea/RouteSentences.h"
#include "nmea/ValueSentences.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{

std::vector<std::unique_ptr<CNMEA>> EveryKind()
{
    std::vector<std::unique_ptr<CNMEA>> all;
    auto add = [&](auto make, std::initializer_list<INT> codes) {
        for (INT code : codes)
            all.emplace_back(make(code));
    };
    add([](INT c) { return new CGGA(c); }, {1, 2048});
    add([](INT c) { return new CGLL(c); }, {2, 4, 8, 512});
    add([](INT c) { return new CVTG(c); }, {16});
    add([](INT c) { return new CZDA(c); }, {32});
    add([](INT c) { return new CTSS(c); }, {64, 128});
    add([](INT c) { return new CRMC(c); }, {256});
    add([](INT c) { return new CGGK(c); }, {1024, 4096});
    add([](INT c) { return new CAAS90(c); }, {16384});
    add([](INT c) { return new CPMVXG(c); }, {1, 2});
    add([](INT c) { return new CHDT(c); }, {8, 128, 8192});
    add([](INT c) { return new CHRC(c); }, {256});
    add([](INT c) { return new CHDG(c); }, {16});
    add([](INT c) { return new CHCC(c); }, {1});
    add([](INT c) { return new CHCD(c); }, {2, 4, 512});
    add([](INT c) { return new CHVD(c); }, {32, 64});
    add([](INT c) { return new CDBT(c); }, {1});
    add([](INT c) { return new CPRC(c); }, {1, 2});
    add([](INT c) { return new CDDC(c); }, {2});
    add([](INT c) { return new CREF(c); }, {4});
    add([](INT c) { return new CRTE(c); }, {1, 16});
    add([](INT c) { return new CWPL(c); }, {2});
    add([](INT c) { return new CWPX(c); }, {32});
    add([](INT c) { return new CWCV(c); }, {8});
    add([](INT c) { return new CWNC(c); }, {4});
    return all;
}

// The input's bytes, cycled, as the source of record values.
class ByteSource
{
  public:
    ByteSource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_size ? m_data[m_at++ % m_size] : 0; }
    template <class T> T Raw()
    {
        uint8_t bytes[sizeof(T)];
        for (uint8_t& b : bytes)
            b = Byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    double Number()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        switch (Byte() % 10) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return inf;
        case 2:
            return -inf;
        case 3:
            return 1e300;
        case 4:
            return -1e300;
        case 5:
            return -999.0;
        case 6:
            return 0.0;
        case 7:
            return static_cast<double>(Raw<int32_t>());
        default:
            return Raw<double>();
        }
    }
    // Huge, but within the float range where the double lies beyond it.
    float Single()
    {
        const double d = Number();
        constexpr double largest = std::numeric_limits<float>::max();
        if (std::isfinite(d) && std::fabs(d) > largest)
            return static_cast<float>(d > 0.0 ? largest : -largest);
        return static_cast<float>(d);
    }
    INT Integer() { return (Byte() & 1) ? Raw<INT>() : static_cast<INT>(Byte()) - 128; }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Records {
    SYSTEMTIME time{};
    sNodeResult result;
    sNmeaPosition position{};
    sNmeaValue value{};
    sNmeaDgps dgps{};
    sNmeaRefStation station{};
    INT list[16]{};
    sNmeaData data{};

    Records()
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
    void DropOne(int which)
    {
        switch (which) {
        case 0:
            data.pTime = nullptr;
            break;
        case 1:
            data.pResult = nullptr;
            break;
        case 2:
            data.pPosition = nullptr;
            break;
        case 3:
            data.pValue = nullptr;
            break;
        case 4:
            data.pDgps = nullptr;
            break;
        case 5:
            data.pRefStation = nullptr;
            break;
        case 6:
            data.pList = nullptr;
            break;
        default:
            break;
        }
    }
    void Fill(ByteSource& in)
    {
        time.wYear = in.Raw<WORD>();
        time.wMonth = in.Raw<WORD>();
        time.wDay = in.Raw<WORD>();
        time.wHour = in.Raw<WORD>();
        time.wMinute = in.Raw<WORD>();
        time.wSecond = in.Raw<WORD>();
        time.wMilliseconds = in.Raw<WORD>();
        result.nStatus = in.Raw<DWORD>();
        for (size_t at : {NodeResultField::GgaLatitude, NodeResultField::GgaLongitude,
                          NodeResultField::Easting, NodeResultField::Northing, NodeResultField::Height})
            result.SetField(at, in.Number());
        for (size_t at : {NodeResultField::Speed, NodeResultField::Course, NodeResultField::Convergence,
                          NodeResultField::Hdop, NodeResultField::SecondDop})
            result.SetField(at, in.Single());
        value.dValue = in.Number();
        data.nCode = in.Integer();
        data.fValue = in.Single();
        data.dAmount = in.Number();
        for (INT& entry : list)
            entry = in.Integer();
        for (char& c : data.szRouteId)
            c = static_cast<char>(in.Byte());
        // RTE prints data.nId entries of the list: keep the count within it.
        const INT id = in.Integer();
        data.nId = id % 17;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static const std::vector<std::unique_ptr<CNMEA>> kinds = EveryKind();
    const CString text(reinterpret_cast<const char*>(bytes), static_cast<int>(size));

    CArray<CNMEA*, CNMEA*> list;
    for (const auto& kind : kinds)
        list.Add(kind.get());
    CString found = text;
    CNMEA::FindSentence(list, found);

    for (const auto& kind : kinds) {
        for (int drop = -1; drop < 7; ++drop) {
            Records r;
            r.DropOne(drop);
            kind->Parse(text, &r.data);
            kind->Parse(found, &r.data);
        }
        kind->Parse(text, nullptr);
    }

    // The field parsers from every field start; all read views of the text.
    const std::string_view all(text.str());
    CNMEA base;
    std::string_view rest = all;
    for (int fields = 0; fields < 64; ++fields) {
        SYSTEMTIME t{};
        base.ParseLatitude(rest);
        base.ParseLongitude(rest);
        base.ScanNumber(rest);
        double number = 0.0;
        base.ReadNumber(rest, 0.0, number);
        INT whole = 0;
        base.ReadWhole(rest, 0, whole);
        base.IsFieldEmpty(rest, 0);
        CNMEA::ParseTime(rest, &t);
        CNMEA::ParseTimeCompact(rest, &t);
        CNMEA::ParseDate(rest, &t);
        CNMEA::ParseDateUs(rest, &t);
        CNMEA::ParseDateLong(rest, &t);
        std::string_view copy = rest;
        base.NextFieldHasData(copy);
        copy = rest;
        if (base.NextFieldOrEnd(copy))
            base.IsFieldEnded(copy);
        if (!base.NextField(rest))
            break;
    }
    base.CheckChecksum(all);

    ByteSource in(bytes, size);
    for (int drop = -1; drop < 7; ++drop) {
        for (const auto& kind : kinds) {
            Records r;
            r.Fill(in);
            r.DropOne(drop);
            kind->Format(&r.data);
            kind->FormatWith(&r.data, in.Byte());
            kind->Format(nullptr);
        }
    }
    return 0;
}
