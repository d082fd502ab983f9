// The grid import of the published formats.
//
// What the import guards:
// - The byte order of a GTX file is the one whose header is plausible
//   (latitude origin within +-90, positive spacings, counts the file can
//   hold), not a guess from the upper 16 bits of the counts, which would take
//   valid little-endian grids of 65536 rows or more for big-endian ones.
// - Header counts and spacings decide no allocation unchecked: a grid whose
//   values the file cannot hold (binary formats: its value bytes; text
//   formats: one node per byte at most) is refused as unreadable, as are
//   spacings that are not positive (no nodes).
// - Values are read from the file's bytes with bounds checks; a short file
//   ends the values.
// - IGN values are placed by the file's order code (its storage order),
//   not in storage order 0 whatever the code says. A code other than 1 to 4
//   is refused.
#include "geoid/GeoidGridImport.h"

#include "geoid/GeoidData.h"
#include "geoid/GeoidModel.h"
#include "infrastructure/HLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kGapTolerance = 1.0 / 3600000.0;

bool IsTextHeaderFormat(int f)
{
    return f == 10 || f == 11 || f == 20 || f == 21 || f == 25 || f == 26;
}

template <class T>
bool ReadLe(const std::string& bytes, size_t offset, T& value, bool bigEndian = false)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    unsigned char b[sizeof(T)];
    std::memcpy(b, bytes.data() + offset, sizeof(T));
    if (bigEndian)
        std::reverse(b, b + sizeof(T));
    std::memcpy(&value, b, sizeof(T));
    return true;
}

// The numbers at the start of a line: a token that is no number, or an
// infinite one, ends it; with commas one comma directly after a number is
// passed over.
std::vector<double> ParseNumbers(const std::string& line, bool commas)
{
    std::vector<double> numbers;
    const char* p = line.c_str();
    for (;;) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p || std::isinf(v) || std::isnan(v))
            break;
        numbers.push_back(v);
        p = end;
        if (commas && *p == ',')
            ++p;
    }
    return numbers;
}

std::vector<std::string> SplitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A NUL inside a line ends it for the number parser.
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Extent and spacing of one axis of a point file.
struct sAxisScan {
    double minimum = std::numeric_limits<double>::max();
    double maximum = std::numeric_limits<double>::lowest();
    double previous = 0.0;
    double spacing = 0.0; // 0: none yet
    double tolerance = kGapTolerance;
    double gapSum = 0.0;
    int gapCount = 0;
    bool any = false;

    // Returns +1 for a new maximum, -1 for a new minimum, else 0.
    int Add(double v)
    {
        int change = 0;
        if (v < minimum) {
            minimum = v;
            change = -1;
        }
        if (v > maximum) {
            maximum = v;
            change = 1;
        }
        const double d = any ? std::fabs(previous - v) : 0.0;
        previous = v;
        any = true;
        if (d > tolerance) {
            if (spacing == 0.0 || d < spacing) {
                spacing = d;
                tolerance = 0.1 * d;
            } else if (d < 2.0 * spacing) {
                gapSum += d;
                ++gapCount;
            }
        }
        return change;
    }

    void Finish()
    {
        if (gapCount > 1 && gapSum > tolerance) {
            const double mean = gapSum / gapCount;
            if (std::fabs(spacing / mean - 1.0) < 0.1)
                spacing = mean;
        }
    }
};

class CImporter {
public:
    CImporter(const std::string& bytes, const sGeoidImportSettings& s, CGeoidGrid& grid)
        : m_bytes(bytes), m_s(s), m_grid(grid)
    {
    }

    bool Run();

private:
    void Fail(const char* format) const
    {
        HLog::LogTo(1, HLog::Error, format, static_cast<const char*>(CGeoidModel::ShortenPath(m_s.strName)));
    }
    void Unreadable() const
    {
        if (m_s.bReportErrors)
            Fail("Unable to read from file: %s");
    }
    bool Confirm(const CString& text) const { return m_s.confirm ? m_s.confirm(text) : true; }

    bool TextHeader();
    bool Ife();
    bool Ngs();
    bool Nrcan();
    bool Nga();
    bool Dsbb();
    bool Gtx();
    bool PointScan();
    bool OsgmScan();
    bool AusScan();
    bool Ign();
    bool DataError(double c1, double c2) const;
    bool CheckedAllocate(size_t valueBytes, size_t available);
    CString Summary() const;
    void Progress(int i) const;

    void ReadTextValues();
    void ReadBinaryValues(size_t offset, bool integers, bool bigEndian);
    void ReadNgaValues();
    void ReadPointValues();
    void ReadOsgmValues();
    void ReadAusValues();
    void ReadIgnValues();
    bool PointNumbers(const std::string& line, double& c1, double& c2, double& value, bool& swapped,
                      bool& decided) const;

    const std::string& m_bytes;
    const sGeoidImportSettings& m_s;
    CGeoidGrid& m_grid;
    std::vector<std::string> m_lines;
    size_t m_firstValueLine = 0;
    size_t m_dataOffset = 0;
    int m_nShownOrder = 0;
    int m_nStorageOrder = 0;
    int m_nValueType = 0;
    bool m_bBigEndian = false;
    int m_nNgaColumns = 0;
    int m_nProgressStep = 0;
    bool m_bIgnFlagsValid = true;
    double m_dIgnOffset = 0.0;
    bool m_bHasIgnOffset = false;

public:
    sGeoidShiftArrays* m_pShifts = nullptr;
    bool TakeIgnOffset(double& offset) const
    {
        if (m_bHasIgnOffset)
            offset = m_dIgnOffset;
        return m_bHasIgnOffset;
    }
};

bool CImporter::TextHeader()
{
    m_lines = SplitLines(m_bytes);
    int k = 0;
    size_t line = 0;
    for (; line < m_lines.size() && k < 6; ++line)
        for (const double v : ParseNumbers(m_lines[line], false))
            if (k < 6)
                m_grid.SetExtentValue(k++, v, m_s.nDataUnit);
    m_firstValueLine = line;
    return true;
}

bool CImporter::Ife()
{
    for (int k = 0; k < 6; ++k) {
        int32_t a = 0, b = 0, c = 0;
        if (!ReadLe(m_bytes, 12 * k, a) || !ReadLe(m_bytes, 12 * k + 4, b) || !ReadLe(m_bytes, 12 * k + 8, c)) {
            Unreadable();
            return false;
        }
        double v = std::fabs(static_cast<double>(a)) + std::fabs(static_cast<double>(b)) / 60.0 +
                   std::fabs(static_cast<double>(c)) / 3600.0 / 10000.0;
        if (a < 0)
            v = -v;
        m_grid.SetExtentValue(k, v, 0);
    }
    m_dataOffset = 72;
    m_nValueType = 2;
    return true;
}

bool CImporter::Ngs()
{
    GeoidExtent& e = m_grid.m_Extent;
    int32_t rows = 0, columns = 0, kind = 0;
    if (!ReadLe(m_bytes, 0, e.min1) || !ReadLe(m_bytes, 8, e.min2) || !ReadLe(m_bytes, 16, e.del1) ||
        !ReadLe(m_bytes, 24, e.del2) || !ReadLe(m_bytes, 32, rows) || !ReadLe(m_bytes, 36, columns) ||
        !ReadLe(m_bytes, 40, kind)) {
        Unreadable();
        return false;
    }
    if (kind != 1) {
        m_grid.m_nByteOrder = -1;
        Fail("Binary format not little-endian %s");
        return false;
    }
    e.max1 = (rows - 1.0) * e.del1 + e.min1;
    e.max2 = (columns - 1.0) * e.del2 + e.min2;
    m_dataOffset = 44;
    m_nStorageOrder = 1;
    m_nShownOrder = 1;
    return true;
}

bool CImporter::Nrcan()
{
    int32_t south = 0, north = 0, west = 0, east = 0;
    uint16_t latitudeStep = 0, longitudeStep = 0;
    double d = 0.0;
    int16_t size = 0;
    if (!ReadLe(m_bytes, 0, south) || !ReadLe(m_bytes, 4, north) || !ReadLe(m_bytes, 8, west) ||
        !ReadLe(m_bytes, 12, east) || !ReadLe(m_bytes, 16, latitudeStep) || !ReadLe(m_bytes, 18, longitudeStep) ||
        !ReadLe(m_bytes, 24, d) || !ReadLe(m_bytes, 32, size)) {
        Unreadable();
        return false;
    }
    if (size != 4) {
        Fail("Binary data size not 4 bytes %s");
        return false;
    }
    GeoidExtent& e = m_grid.m_Extent;
    e.min1 = south / 3600.0;
    e.max1 = north / 3600.0;
    e.min2 = west / 3600.0;
    e.max2 = east / 3600.0;
    e.del1 = latitudeStep / 3600.0;
    e.del2 = longitudeStep / 3600.0;
    m_grid.m_nDataOffset = 80;
    m_dataOffset = 80;
    if (d == 0.0)
        d = 1.0;
    m_grid.m_dFactor = 1.0 / d;
    m_nValueType = 2;
    return true;
}

bool CImporter::Nga()
{
    int32_t length = 0;
    if (!ReadLe(m_bytes, 0, length)) {
        Unreadable();
        return false;
    }
    const int n = length / 4;
    if (n != 8640 && n != 21600) {
        m_grid.m_nByteOrder = -1;
        Fail("Binary format not little-endian %s");
        return false;
    }
    const double step = 360.0 / n;
    m_grid.m_Extent = GeoidExtent{-90.0, 90.0, step, 0.0, 360.0, step};
    m_nNgaColumns = n;
    return true;
}

bool CImporter::Dsbb()
{
    int16_t nx = 0, ny = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    if (!ReadLe(m_bytes, 4, nx) || !ReadLe(m_bytes, 6, ny) || !ReadLe(m_bytes, 8, xMin) ||
        !ReadLe(m_bytes, 16, xMax) || !ReadLe(m_bytes, 24, yMin) || !ReadLe(m_bytes, 32, yMax) ||
        m_bytes.size() < 56) {
        Unreadable();
        return false;
    }
    if (nx <= 1 || ny <= 1) {
        Fail("Number of grid lines invalid %s");
        return false;
    }
    GeoidExtent& e = m_grid.m_Extent;
    e.min2 = xMin;
    e.max2 = xMax;
    e.del2 = (xMax - xMin) / (nx - 1);
    e.min1 = yMin;
    e.max1 = yMax;
    e.del1 = (yMax - yMin) / (ny - 1);
    m_dataOffset = 56;
    m_nStorageOrder = 1;
    m_nShownOrder = 1;
    return true;
}

bool CImporter::Gtx()
{
    struct Header {
        double latitude, longitude, latitudeStep, longitudeStep;
        uint32_t rows, columns;
    };
    auto read = [this](bool big, Header& h) {
        return ReadLe(m_bytes, 0, h.latitude, big) && ReadLe(m_bytes, 8, h.longitude, big) &&
               ReadLe(m_bytes, 16, h.latitudeStep, big) && ReadLe(m_bytes, 24, h.longitudeStep, big) &&
               ReadLe(m_bytes, 32, h.rows, big) && ReadLe(m_bytes, 36, h.columns, big);
    };
    auto plausible = [this](const Header& h) {
        const uint64_t values = static_cast<uint64_t>(h.rows) * h.columns;
        return std::fabs(h.latitude) <= 90.0 && h.latitudeStep > 0.0 && h.longitudeStep > 0.0 && h.rows > 0 &&
               h.columns > 0 && values <= (m_bytes.size() - 40) / 4;
    };
    Header little{}, big{};
    if (!read(false, little) || !read(true, big)) {
        Unreadable();
        return false;
    }
    const bool littleOk = plausible(little);
    if (!littleOk && !plausible(big)) {
        Unreadable();
        return false;
    }
    m_bBigEndian = !littleOk;
    const Header& h = littleOk ? little : big;
    if (m_bBigEndian)
        m_grid.m_nByteOrder = -1;
    GeoidExtent& e = m_grid.m_Extent;
    e.min1 = h.latitude;
    e.min2 = h.longitude;
    e.del1 = h.latitudeStep;
    e.del2 = h.longitudeStep;
    e.max1 = (static_cast<double>(h.rows) - 1.0) * e.del1 + e.min1;
    e.max2 = (static_cast<double>(h.columns) - 1.0) * e.del2 + e.min2;
    m_dataOffset = 40;
    m_nStorageOrder = 1;
    m_nShownOrder = 1;
    return true;
}

bool CImporter::DataError(double c1, double c2) const
{
    CString text;
    text.Format("Geoid height data error at\n( %.6lf ; %.6lf ).\nPlease fix the geoid data file.", c1, c2);
    if (HLog::AreMessageBoxesEnabled() && Confirm(text))
        return true;
    HLog::LogTo(0, HLog::Error, "%s", static_cast<const char*>(text));
    return false;
}

// The coordinates and value of a point line (false for too few numbers).
bool CImporter::PointNumbers(const std::string& line, double& c1, double& c2, double& value, bool& swapped,
                             bool& decided) const
{
    const std::vector<double> n = ParseNumbers(line, true);
    if (!decided && !n.empty()) {
        swapped = m_s.nFormat == 14 && !CGeoidData::IsValidLatitude(n[0]);
        decided = true;
    }
    const size_t field = static_cast<size_t>(std::max(m_s.nDataField - 1, 2));
    if (n.size() < 3 || n.size() <= field)
        return false;
    c1 = swapped ? n[1] : n[0];
    c2 = swapped ? n[0] : n[1];
    value = n[field];
    return true;
}

bool CImporter::PointScan()
{
    m_lines = SplitLines(m_bytes);
    sAxisScan axis1, axis2;
    bool swapped = false, decided = false;
    for (const std::string& line : m_lines) {
        double c1 = 0, c2 = 0, v = 0;
        if (!PointNumbers(line, c1, c2, v, swapped, decided)) {
            if (!DataError(axis1.previous, axis2.previous))
                return false;
            continue;
        }
        const int change1 = axis1.Add(c1);
        const int change2 = axis2.Add(c2);
        const int change = m_s.nFormat == 14 ? change1 : change2;
        if (change < 0)
            m_nShownOrder = 0;
        else if (change > 0)
            m_nShownOrder = 1;
    }
    if (!axis1.any)
        return true; // no nodes: refused by the common part
    axis1.Finish();
    axis2.Finish();
    const double values[6] = {axis1.minimum, axis1.maximum, axis1.spacing,
                              axis2.minimum, axis2.maximum, axis2.spacing};
    for (int k = 0; k < 6; ++k)
        m_grid.SetExtentValue(k, values[k], m_s.nDataUnit);
    return true;
}

// The first record line begins with "1"; lines before it are the header.
// An OSGM02 record holds at least five numbers, an OSTN02 record seven.
bool CImporter::OsgmScan()
{
    const size_t fields = m_s.nFormat == 23 ? 7 : 5;
    m_lines = SplitLines(m_bytes);
    sAxisScan easting, northing;
    bool started = false;
    for (const std::string& line : m_lines) {
        if (!started && (line.empty() || line[0] != '1'))
            continue;
        started = true;
        const std::vector<double> n = ParseNumbers(line, true);
        if (n.size() < fields) {
            if (!DataError(easting.previous, northing.previous))
                return false;
            continue;
        }
        easting.Add(n[1]);
        const int change = northing.Add(n[2]);
        if (change < 0)
            m_nShownOrder = 0;
        else if (change > 0)
            m_nShownOrder = 1;
    }
    if (!easting.any)
        return true;
    const double values[6] = {easting.minimum,  easting.maximum,  easting.spacing,
                              northing.minimum, northing.maximum, northing.spacing};
    for (int k = 0; k < 6; ++k)
        m_grid.SetExtentValue(k, values[k], m_s.nDataUnit);
    return true;
}

// Lines that are no AUSGeoid record are passed over without a word.
bool CImporter::AusScan()
{
    m_lines = SplitLines(m_bytes);
    sAxisScan latitude, longitude;
    for (const std::string& line : m_lines) {
        double c1 = 0, c2 = 0, v = 0;
        if (!CGeoidGrid::ParseAusGeoidLine(line.c_str(), c1, c2, v))
            continue;
        latitude.Add(c1);
        longitude.Add(c2);
    }
    if (!latitude.any)
        return true;
    const double values[6] = {latitude.minimum,  latitude.maximum,  latitude.spacing,
                              longitude.minimum, longitude.maximum, longitude.spacing};
    for (int k = 0; k < 6; ++k)
        m_grid.SetExtentValue(k, values[k], m_s.nDataUnit);
    return true;
}

// The first line: the extent, the order code, three flags and an offset.
bool CImporter::Ign()
{
    m_lines = SplitLines(m_bytes);
    const std::vector<double> n = m_lines.empty() ? std::vector<double>() : ParseNumbers(m_lines[0], false);
    for (int k = 0; k < 6 && k < static_cast<int>(n.size()); ++k)
        m_grid.SetExtentValue(k, n[k], m_s.nDataUnit);
    // Order codes 1 to 4 name the storage orders 3, 0, 2 and 1.
    // The numbers are compared as truncated integers; truncating in double keeps a
    // number far beyond an int's range (which is no code and no valid flag) defined.
    static constexpr int kOrders[5] = {-1, 3, 0, 2, 1};
    const double code = n.size() > 6 ? std::trunc(n[6]) : 0.0;
    const bool known = code >= 1.0 && code <= 4.0;
    m_nShownOrder = known ? kOrders[static_cast<int>(code)] : 0;
    m_nStorageOrder = known ? kOrders[static_cast<int>(code)] : -1;
    m_bIgnFlagsValid = n.size() > 9 && std::trunc(n[7]) == 0.0 && std::trunc(n[8]) == 1.0 &&
                       std::trunc(n[9]) == 1.0 && m_nStorageOrder >= 0;
    if (n.size() > 10) {
        m_dIgnOffset = n[10];
        m_bHasIgnOffset = true;
    }
    m_firstValueLine = 1;
    return true;
}

bool CImporter::CheckedAllocate(size_t valueBytes, size_t available)
{
    m_grid.ComputeCounts();
    const uint64_t nodes = static_cast<uint64_t>(std::max(m_grid.m_nNodes, 0));
    if (nodes > 0 && nodes * valueBytes > available) {
        Unreadable();
        return false;
    }
    m_grid.AllocateValues(true, 0.0, 0.0);
    return true;
}

CString CImporter::Summary() const
{
    const int f = m_s.nFormat;
    const char* const geographic[6] = {"Minimum latitude  : %12.6f \n", "Maximum latitude  : %12.6f \n",
                                       "Spacing latitude  : %12.6f \n", "Minimum longitude : %12.6f \n",
                                       "Maximum longitude : %12.6f \n", "Spacing longitude : %12.6f \n"};
    const char* const grid[6] = {"Minimum easting   : %12.3f \n", "Maximum easting   : %12.3f \n",
                                 "Spacing easting   : %12.3f \n", "Minimum northing  : %12.3f \n",
                                 "Maximum northing  : %12.3f \n", "Spacing northing  : %12.3f \n"};
    const char* const local[6] = {"Minimum local x   : %12.3f \n", "Maximum local x   : %12.3f \n",
                                  "Spacing local x   : %12.3f \n", "Minimum local y   : %12.3f \n",
                                  "Maximum local y   : %12.3f \n", "Spacing local y   : %12.3f \n"};
    const char* const* lines = f >= 25 && f <= 26 ? local : f >= 20 && f <= 24 ? grid : geographic;
    const GeoidExtent& e = m_grid.m_Extent;
    const double values[6] = {e.min1, e.max1, e.del1, e.min2, e.max2, e.del2};
    CString text;
    for (int k = 0; k < 6; ++k)
        text.AppendFormat(lines[k], values[k]);
    text.AppendFormat("\nNumber of values  : %12d   \n\n", m_grid.m_nNodes);
    const char* const orders[4] = {"[north-west to south-east]  \n", "[south-west to north-east]  \n",
                                   "[north-west to south to east]  \n", "[south-west to north to east]  \n"};
    if (m_nShownOrder >= 0 && m_nShownOrder < 4)
        text += orders[m_nShownOrder];
    return text;
}

void CImporter::Progress(int i) const
{
    if (m_nProgressStep > 0 && i % m_nProgressStep == 0)
        CGeoidModel::UpdateProgress(m_s.progress, i / m_nProgressStep, -1, 0);
}

void CImporter::ReadTextValues()
{
    int i = 0;
    for (size_t line = m_firstValueLine; line < m_lines.size(); ++line) {
        for (const double v : ParseNumbers(m_lines[line], false))
            m_grid.SetValue(i++, static_cast<float>(v));
        Progress(i);
    }
}

void CImporter::ReadBinaryValues(size_t offset, bool integers, bool bigEndian)
{
    for (int i = 0; i < m_grid.m_nNodes; ++i) {
        float v = 0.0f;
        if (integers) {
            int32_t n = 0;
            if (!ReadLe(m_bytes, offset + 4 * static_cast<size_t>(i), n, bigEndian))
                return;
            v = static_cast<float>(n);
        } else if (!ReadLe(m_bytes, offset + 4 * static_cast<size_t>(i), v, bigEndian)) {
            return;
        }
        m_grid.SetValue(i, v);
        Progress(i + 1);
    }
}

void CImporter::ReadNgaValues()
{
    // Records of [length][n floats][length]; each row gains its first value
    // again as the node at 360 degrees.
    const size_t record = 4 * static_cast<size_t>(m_nNgaColumns) + 8;
    int i = 0;
    for (size_t start = 0; start + record <= m_bytes.size() && i < m_grid.m_nNodes; start += record) {
        float first = 0.0f;
        for (int c = 0; c < m_nNgaColumns; ++c) {
            float v = 0.0f;
            ReadLe(m_bytes, start + 4 + 4 * static_cast<size_t>(c), v);
            if (c == 0)
                first = v;
            m_grid.SetValue(i++, v);
        }
        m_grid.SetValue(i++, first);
        Progress(i);
    }
}

// OSGM02: field 3 is the value. OSTN02: fields 3 and 4 are the east and
// north shifts, field 5 the value.
void CImporter::ReadOsgmValues()
{
    const bool ostn = m_s.nFormat == 23;
    const size_t fields = ostn ? 7 : 5;
    float* east = nullptr;
    float* north = nullptr;
    if (ostn && m_pShifts) {
        m_pShifts->east.assign(static_cast<size_t>(m_grid.m_nNodes), static_cast<float>(kGeoidNoValue));
        m_pShifts->north.assign(static_cast<size_t>(m_grid.m_nNodes), static_cast<float>(kGeoidNoValue));
        east = m_pShifts->east.data();
        north = m_pShifts->north.data();
    }
    bool started = false;
    for (const std::string& line : m_lines) {
        if (!started && (line.empty() || line[0] != '1'))
            continue;
        started = true;
        const std::vector<double> n = ParseNumbers(line, true);
        if (n.size() < fields)
            continue;
        const double scale = m_s.nDataUnit == 1 ? 1.0 / 3600.0 : 1.0;
        const int index = m_grid.NodeIndexAt(n[1] * scale, n[2] * scale);
        if (ostn) {
            m_grid.SetValueIn(index, static_cast<float>(n[3]), east, false);
            m_grid.SetValueIn(index, static_cast<float>(n[4]), north, false);
        }
        m_grid.SetValue(index, static_cast<float>(ostn ? n[5] : n[3]));
    }
}

void CImporter::ReadAusValues()
{
    const double scale = m_s.nDataUnit == 1 ? 1.0 / 3600.0 : 1.0;
    for (const std::string& line : m_lines) {
        double c1 = 0, c2 = 0, v = 0;
        if (CGeoidGrid::ParseAusGeoidLine(line.c_str(), c1, c2, v))
            m_grid.SetValue(m_grid.NodeIndexAt(c1 * scale, c2 * scale), static_cast<float>(v));
    }
}

// The first, third, fifth ... number of each line is a value.
void CImporter::ReadIgnValues()
{
    int i = 0;
    for (size_t line = m_firstValueLine; line < m_lines.size(); ++line) {
        const std::vector<double> n = ParseNumbers(m_lines[line], false);
        for (size_t k = 0; k < n.size(); k += 2)
            m_grid.SetValue(i++, static_cast<float>(n[k]));
        Progress(i);
    }
}

void CImporter::ReadPointValues()
{
    bool swapped = false, decided = false;
    for (const std::string& line : m_lines) {
        double c1 = 0, c2 = 0, v = 0;
        if (!PointNumbers(line, c1, c2, v, swapped, decided))
            continue;
        if (m_s.nDataUnit == 1) {
            c1 /= 3600.0;
            c2 /= 3600.0;
        }
        m_grid.SetValue(m_grid.NodeIndexAt(c1, c2), static_cast<float>(v));
    }
}

bool CImporter::Run()
{
    const int f = m_s.nFormat;
    if (m_s.dFactor != 0.0)
        m_grid.m_dFactor = m_s.dFactor;
    m_grid.m_dOffset = m_s.dOffset;
    if (f >= 0)
        m_grid.m_nFileType = f;
    m_grid.m_Extent = GeoidExtent{};
    CGeoidModel::UpdateProgress(m_s.progress, 0, 100, -10);

    bool header = false;
    if (IsTextHeaderFormat(f))
        header = TextHeader();
    else if (f == 12)
        header = Ife();
    else if (f == 13)
        header = Ngs();
    else if (f == 14 || f == 22)
        header = PointScan();
    else if (f == 23 || f == 24)
        header = OsgmScan();
    else if (f == 15)
        header = AusScan();
    else if (f == 18)
        header = Ign();
    else if (f == 16)
        header = Nga();
    else if (f == 17)
        header = Nrcan();
    else if (f == 19)
        header = Dsbb();
    else if (f == 28)
        header = Gtx();
    else {
        Fail("Grid file format not yet supported %s");
        return false;
    }
    if (!header)
        return false;

    m_grid.RoundExtent();
    m_grid.HeaderFromExtent(true);
    // Binary values take their bytes; a text value takes one byte at least.
    size_t available = m_bytes.size();
    size_t valueBytes = 1;
    if (f == 12 || f == 13 || f == 17 || f == 19 || f == 28) {
        available = m_bytes.size() > m_dataOffset ? m_bytes.size() - m_dataOffset : 0;
        valueBytes = 4;
    } else if (f == 16) {
        // Each row of n floats is stored with two record lengths and gains one node.
        const size_t rows = m_bytes.size() / (4 * static_cast<size_t>(m_nNgaColumns) + 8);
        available = rows * (static_cast<size_t>(m_nNgaColumns) + 1);
    }
    if (!CheckedAllocate(valueBytes, available))
        return false;
    m_nProgressStep = m_grid.m_nNodes / 100;
    CGeoidModel::UpdateProgress(m_s.progress, 0, 100, -10);
    if (m_grid.m_nNodes <= 0 || !m_bIgnFlagsValid)
        return false;
    if (m_s.bReportErrors && HLog::AreMessageBoxesEnabled() && !Confirm(Summary()))
        return false;

    m_grid.m_dNoData = m_s.dMask;
    m_grid.m_nAxisOrder = f >= 20 && f <= 26 ? 1 : 0;
    m_grid.m_nStorageOrder = std::max(m_nStorageOrder, 0);
    m_grid.m_nValueType = m_nValueType;
    if (IsTextHeaderFormat(f))
        ReadTextValues();
    else if (f == 14 || f == 22)
        ReadPointValues();
    else if (f == 23 || f == 24)
        ReadOsgmValues();
    else if (f == 15)
        ReadAusValues();
    else if (f == 18)
        ReadIgnValues();
    else if (f == 16)
        ReadNgaValues();
    else
        ReadBinaryValues(m_dataOffset, m_nValueType == 2, m_bBigEndian);
    return true;
}

} // namespace

bool ImportGeoidGrid(const std::string& bytes, const sGeoidImportSettings& settings, CGeoidGrid& grid,
                     double* modelOffset, sGeoidShiftArrays* shifts)
{
    CImporter importer(bytes, settings, grid);
    importer.m_pShifts = shifts;
    const bool ok = importer.Run();
    if (modelOffset)
        importer.TakeIgnOffset(*modelOffset);
    return ok;
}
