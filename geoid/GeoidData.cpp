// The data sources of the geoid models: counts, extent rounding and
// clipping, the library source and the grid source with its node access and
// interpolation.
#include "geoid/GeoidData.h"

#include "geoid/GeoidCodes.h"
#include "geoid/SpheroidList.h"
#include "geometry/Angles.h"
#include "projection/InterpolationKernels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// ------------------------------------------------------------ CGeoidData

CGeoidData::CGeoidData(LPCSTR name) : m_strFile(name ? name : "") {}

CGeoidData::CGeoidData(LPCSTR name, const CGeoidData& p) : CGeoidData(name) { CopyGrid(p); }

void CGeoidData::CopyGrid(const CGeoidData& p)
{
    CopyFormat(p);
    m_nNodes = p.m_nNodes;
    m_nCount1 = p.m_nCount1;
    m_nCount2 = p.m_nCount2;
    m_Extent = p.m_Extent;
}

void CGeoidData::CopyFormat(const CGeoidData& p)
{
    m_dNoData = p.m_dNoData;
    m_dFactor = p.m_dFactor;
    m_dOffset = p.m_dOffset;
    m_nFileType = p.m_nFileType;
    m_nAxisOrder = p.m_nAxisOrder;
    m_nStorageOrder = p.m_nStorageOrder;
    m_nValueType = p.m_nValueType;
    m_nByteOrder = p.m_nByteOrder;
}

BOOL CGeoidData::Open(CFileException*, UINT) { return FALSE; }
BOOL CGeoidData::Create(CFileException*, UINT) { return FALSE; }
BOOL CGeoidData::Load(CFileException*, UINT) { return FALSE; }

int GeoidAxisCount(double minimum, double maximum, double step)
{
    if (!(step > 0.0))
        return 0;
    const double steps = (maximum - minimum) / step;
    // Also refuses NaN and spans that do not fit a 32-bit count.
    if (!(steps > -1.5 && steps < static_cast<double>(INT_MAX) - 1.0))
        return 0;
    const int count = RoundToInt(steps) + 1;
    return count > 0 ? count : 0;
}

int CGeoidData::CountFromExtent1(const GeoidExtent& e) const { return GeoidAxisCount(e.min1, e.max1, e.del1); }
int CGeoidData::CountFromExtent2(const GeoidExtent& e) const { return GeoidAxisCount(e.min2, e.max2, e.del2); }
int CGeoidData::ComputeCount1() { return m_nCount1 = CountFromExtent1(m_Extent); }
int CGeoidData::ComputeCount2() { return m_nCount2 = CountFromExtent2(m_Extent); }

void CGeoidData::ComputeCounts()
{
    ComputeCount1();
    ComputeCount2();
    const long long nodes = static_cast<long long>(m_nCount1) * m_nCount2;
    // A product beyond the 32-bit range is no grid at all.
    if (nodes > INT_MAX)
        m_nCount1 = m_nCount2 = 0;
    m_nNodes = nodes > INT_MAX ? 0 : static_cast<int>(nodes);
}

bool CGeoidData::RoundExtent()
{
    const double scale = IsGeographicFileOption(m_nFileType) ? 3600000.0 : IsGridFileOption(m_nFileType) ? 1000.0 : 0.0;
    if (scale != 0.0)
        for (int k = 0; k < 6; ++k)
            m_Extent[k] = RoundToScale(m_Extent[k], scale);
    return true;
}

bool CGeoidData::ClipExtent(const GeoidExtent& other)
{
    bool changed = false;
    auto take = [&](double& field, double value) {
        field = value;
        changed = true;
    };
    if (other.min1 > m_Extent.min1)
        take(m_Extent.min1, other.min1);
    if (other.max1 < m_Extent.max1)
        take(m_Extent.max1, other.max1);
    if (other.min2 > NormaliseLongitude(m_Extent.min2, other))
        take(m_Extent.min2, other.min2);
    if (NormaliseLongitude(m_Extent.max2, other) > other.max2)
        take(m_Extent.max2, other.max2);
    return !changed;
}

double CGeoidData::NormaliseLongitude(double value, const GeoidExtent& ext) const
{
    if (!IsGeographicFileOption(m_nFileType))
        return value;
    if (value < 0.0 && ext.min2 > value && ext.max2 >= 180.0)
        return value + 360.0;
    if (value >= 180.0 && value > ext.max2 && ext.min2 < 0.0)
        return value - 360.0;
    return std::fmod(value, 360.0);
}

CString CGeoidData::GetFileTitle() const { return GetPathTitle(m_strFile, false); }

// ------------------------------------------------------------ CGeoidFile

CGeoidFile::CGeoidFile(LPCSTR name, const CGeoidData& parameters) : CGeoidData(name) { CopyFormat(parameters); }

BOOL CGeoidFile::OpenWith(CFileException* error, UINT flags)
{
    if (m_strFile.IsEmpty())
        return FALSE;
    if (m_file.IsOpen())
        m_file.Abort();
    ++m_nFileGeneration;
    m_bReadOnly = (flags & (CFile::modeWrite | CFile::modeReadWrite)) == 0;
    return m_file.Open(m_strFile, flags, error);
}

BOOL CGeoidFile::Open(CFileException* error, UINT flags) { return OpenWith(error, flags | CFile::shareExclusive); }

BOOL CGeoidFile::Create(CFileException* error, UINT flags)
{
    return OpenWith(error, flags | CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
}

BOOL CGeoidFile::Load(CFileException* error, UINT flags) { return OpenWith(error, flags | CFile::shareDenyWrite); }

void CGeoidFile::Abort()
{
    ++m_nFileGeneration;
    if (m_file.IsOpen())
        m_file.Abort();
}

void CGeoidFile::Close()
{
    ++m_nFileGeneration;
    if (m_file.IsOpen())
        m_file.Close();
}

// ------------------------------------------------------------ CGeoidDLL

CGeoidDLL::CGeoidDLL(LPCSTR library, LPCSTR function) : CGeoidData(library), m_strFunction(function ? function : "")
{
}

CGeoidDLL::CGeoidDLL(LPCSTR library, LPCSTR function, const CGeoidData& parameters) : CGeoidDLL(library, function)
{
    CopyFormat(parameters);
}

CGeoidDLL::~CGeoidDLL() { Unload(); }

BOOL CGeoidDLL::LoadFunction()
{
    Unload();
    // Only a path the data-folder search gave: a bare or relative name would
    // let the loader pick a library from its own search.
    if (m_strFile.IsEmpty() || m_strFile[0] != '/')
        return FALSE;
    m_hLibrary = LoadLibraryA(m_strFile);
    if (!m_hLibrary)
        return FALSE;
    if (m_strFunction.IsEmpty())
        return FALSE;
    m_pfnCalc = reinterpret_cast<GeoidCalcFunction>(GetProcAddress(m_hLibrary, m_strFunction));
    return m_pfnCalc != nullptr;
}

bool CGeoidDLL::CallExtentFunction(const CString& name)
{
    if (!m_hLibrary || name.IsEmpty())
        return false;
    auto extent = reinterpret_cast<GeoidExtentFunction>(GetProcAddress(m_hLibrary, name));
    if (!extent)
        return false;
    extent(&m_Extent.min1, &m_Extent.max1, &m_Extent.del1, &m_Extent.min2, &m_Extent.max2, &m_Extent.del2);
    return true;
}

void CGeoidDLL::Unload()
{
    if (m_hLibrary)
        FreeLibrary(m_hLibrary);
    m_hLibrary = nullptr;
    m_pfnCalc = nullptr;
}

double CGeoidDLL::Evaluate(double c1, double c2, double reference) const
{
    if (!m_pfnCalc)
        return kGeoidNoValue;
    double r = m_pfnCalc(c1, c2, 0.0);
    if (r == kGeoidNoValue)
        return r;
    if (m_dFactor != 0.0)
        r *= m_dFactor;
    return m_dOffset + r - reference;
}

// ------------------------------------------------------------ CGeoidGrid: storage

CGeoidGrid::CGeoidGrid(LPCSTR name, const CGeoidData& p) : CGeoidFile(name)
{
    CopyGrid(p);
    HeaderFromExtent(true);
    ComputeCounts();
    m_values.assign(static_cast<size_t>(m_nNodes), static_cast<float>(kGeoidNoValue));
}

int CGeoidGrid::AllocateValues(bool allocate, double factor, double offset)
{
    if (factor != 0.0) {
        m_dFactor = factor;
        m_dOffset = offset;
    }
    ComputeCounts();
    m_values.clear();
    m_values.shrink_to_fit();
    if (allocate && m_nNodes > 0)
        m_values.assign(static_cast<size_t>(m_nNodes), static_cast<float>(kGeoidNoValue));
    return m_nNodes;
}

void CGeoidGrid::SetScale(double factor, double offset)
{
    if (factor != 0.0) {
        m_dFactor = factor;
        m_dOffset = offset;
    }
}

int CGeoidGrid::SetGrid(const double* header, const float* values, int count1, int count2)
{
    HeaderFromExtent(false, header);
    HeaderFromExtent(true);
    AllocateValues(true, 0.0, 0.0);
    if (m_nCount1 != count1 || m_nCount2 != count2)
        return 0;
    if (values && m_nNodes > 0)
        std::copy(values, values + m_nNodes, m_values.begin());
    return m_nNodes;
}

int CGeoidGrid::HeaderSlot(int k) const
{
    static constexpr int kPlain[6] = {0, 1, 2, 3, 4, 5};
    static constexpr int kLimitsFirst[6] = {0, 1, 3, 4, 2, 5};
    static constexpr int kAxis2First[6] = {3, 4, 0, 1, 5, 2};
    if (k < 0 || k > 5)
        return -1;
    switch (m_nFileType) {
    case 10: case 13: case 14: case 15: case 16: case 17: case 19: case 20:
    case 22: case 23: case 24: case 25: case 27: case 28:
        return kPlain[k];
    case 11: case 12: case 21: case 26:
        return kLimitsFirst[k];
    case 18:
        return kAxis2First[k];
    default:
        return -1;
    }
}

void CGeoidGrid::SetExtentValue(int k, double value, int unit)
{
    const int slot = HeaderSlot(k);
    if (slot >= 0)
        m_Extent[slot] = unit == 1 ? value / 3600.0 : value;
}

void CGeoidGrid::EnsureHeader()
{
    if (!m_bHasHeader) {
        std::fill(std::begin(m_header), std::end(m_header), 0.0f);
        m_bHasHeader = true;
    }
}

void CGeoidGrid::SetHeaderValue(int k, float value, int unit)
{
    const int slot = HeaderSlot(k);
    if (m_bHasHeader && slot >= 0)
        m_header[slot] = unit == 0 ? value * 3600.0f : value;
}

void CGeoidGrid::SetExtent(const double* values, const GeoidExtent* steps)
{
    for (int k = 0; k < 6; ++k) {
        const int slot = HeaderSlot(k);
        if (slot >= 0)
            m_Extent[slot] = values[k];
    }
    if (steps) {
        const double scale = IsGeographicFileOption(m_nFileType) ? 3600000.0 : IsGridFileOption(m_nFileType) ? 1000.0 : 0.0;
        if (scale != 0.0) {
            m_Extent.del1 = RoundToScale(steps->del1, scale);
            m_Extent.del2 = RoundToScale(steps->del2, scale);
        }
    }
    RoundExtent();
    HeaderFromExtent(true);
}

void CGeoidGrid::SetHeaderValues(const float* values, const float* steps)
{
    EnsureHeader();
    if (!values)
        return;
    for (int k = 0; k < 6; ++k) {
        const int slot = HeaderSlot(k);
        if (slot >= 0)
            m_header[slot] = values[k];
    }
    if (steps) {
        m_header[2] = steps[2];
        m_header[5] = steps[5];
    }
    ExtentFromHeader(true);
}

void CGeoidGrid::HeaderFromExtent(bool update, const double* values)
{
    if (values)
        SetExtent(values, nullptr);
    if (!update)
        return;
    EnsureHeader();
    const bool geographic = IsGeographicFileOption(m_nFileType);
    if (geographic || IsGridFileOption(m_nFileType))
        for (int k = 0; k < 6; ++k)
            m_header[k] = static_cast<float>(geographic ? m_Extent[k] * 3600.0 : m_Extent[k]);
}

void CGeoidGrid::ExtentFromHeader(bool update, const float* values)
{
    EnsureHeader();
    if (values)
        for (int k = 0; k < 6; ++k) {
            const int slot = HeaderSlot(k);
            if (slot >= 0)
                m_header[slot] = values[k];
        }
    if (!update)
        return;
    const bool geographic = IsGeographicFileOption(m_nFileType);
    if (geographic || IsGridFileOption(m_nFileType))
        for (int k = 0; k < 6; ++k)
            m_Extent[k] = geographic ? m_header[k] / 3600.0 : m_header[k];
    RoundExtent();
}

// ------------------------------------------------------------ CGeoidGrid: nodes

int CGeoidGrid::NodeIndex(int i, int j, int n1, int n2) const
{
    // The backward index is raised to 0, the forward one lowered to n - 1.
    auto back = [](int n, int k) { return std::max(n - 1 - k, 0); };
    auto fwd = [](int n, int k) { return std::min(k, n - 1); };
    const bool latitudeFirst = m_nAxisOrder == 0;
    if (m_nAxisOrder != 0 && m_nAxisOrder != 1)
        return 0;
    switch (m_nStorageOrder) {
    case 0:
        return latitudeFirst ? back(n1, i) * n2 + fwd(n2, j) : back(n2, j) * n1 + fwd(n1, i);
    case 1:
        return latitudeFirst ? i * n2 + j : j * n1 + i;
    case 2:
        return latitudeFirst ? fwd(n2, j) * n1 + back(n1, i) : fwd(n1, i) * n2 + back(n2, j);
    case 3:
        return latitudeFirst ? j * n1 + i : i * n2 + j;
    default:
        return 0;
    }
}

int CGeoidGrid::NodeIndexIn(double c1, double c2, int n1, int n2, const GeoidExtent& e) const
{
    return NodeIndex(RoundToInt((c1 - e.min1) / e.del1), RoundToInt((c2 - e.min2) / e.del2), n1, n2);
}

int CGeoidGrid::NodeIndexAt(double c1, double c2) const { return NodeIndexIn(c1, c2, m_nCount1, m_nCount2, m_Extent); }

float CGeoidGrid::NodeValue(int index) const
{
    if (!m_values.empty())
        // No node is a missing value, never the height 0.
        return index >= 0 && index < m_nNodes ? m_values[static_cast<size_t>(index)] : static_cast<float>(kGeoidNoValue);
    const float v = ReadNode(index);
    if (m_dNoData != 0.0 && std::fabs(v - m_dNoData) < 0.0001)
        return static_cast<float>(kGeoidNoValue);
    return std::fabs(v) < 1000000.0f ? v : static_cast<float>(kGeoidNoValue);
}

float CGeoidGrid::ReadNode(int index) const
{
    static constexpr unsigned kSizes[4] = {4, 8, 4, 2};
    if (index < 0 || index >= m_nNodes || m_nValueType < 0 || m_nValueType > 3 || !m_file.IsOpen())
        return static_cast<float>(kGeoidNoValue);
    const unsigned size = kSizes[m_nValueType];
    unsigned char bytes[8];
    const unsigned char* read = FileBytes(static_cast<uint64_t>(index) * size, size, bytes);
    // A node beyond the end of the file has no value.
    if (!read)
        return static_cast<float>(kGeoidNoValue);
    if (read != bytes)
        std::memcpy(bytes, read, size);
    if (m_nByteOrder == -1)
        std::reverse(bytes, bytes + size);
    switch (m_nValueType) {
    case 0: {
        float f;
        std::memcpy(&f, bytes, 4);
        return f;
    }
    case 1: {
        double d;
        std::memcpy(&d, bytes, 8);
        return static_cast<float>(d);
    }
    case 2: {
        int32_t n;
        std::memcpy(&n, bytes, 4);
        return static_cast<float>(n);
    }
    default: {
        int16_t n;
        std::memcpy(&n, bytes, 2);
        return static_cast<float>(n);
    }
    }
}

const unsigned char* CGeoidGrid::FileBytes(uint64_t at, unsigned size, unsigned char* scratch) const
{
    auto& file = const_cast<CStdioFile&>(m_file);
    try {
        if (!m_bReadOnly) {
            // A file open for writing may change under the reads: each node
            // comes from the file itself.
            file.Seek(static_cast<LONGLONG>(m_nDataOffset + at), CFile::begin);
            return file.Read(scratch, size) == size ? scratch : nullptr;
        }
        if (m_nCacheGeneration != m_nFileGeneration || m_nCacheOffset != m_nDataOffset || m_cache.empty()) {
            // As many blocks as the data region has (nodes beyond it are
            // read as from beyond the file's end), rounded up to a power of
            // two for the mapping, and no more than the bound.
            const uint64_t data = static_cast<uint64_t>(std::max(m_nNodes, 0)) * size;
            const uint64_t needed = data / kGeoidCacheBlockBytes + 1;
            size_t slots = 1;
            while (slots < needed && slots < kGeoidCacheBlocks)
                slots *= 2;
            m_cache.clear();
            m_cache.resize(slots);
            m_nCacheGeneration = m_nFileGeneration;
            m_nCacheOffset = m_nDataOffset;
        }
        const uint64_t block = at / kGeoidCacheBlockBytes;
        const unsigned within = static_cast<unsigned>(at % kGeoidCacheBlockBytes);
        sCacheBlock& slot = m_cache[block & (m_cache.size() - 1)];
        if (slot.block != block) {
            slot.block = UINT64_MAX;
            slot.bytes.resize(kGeoidCacheBlockBytes);
            file.Seek(static_cast<LONGLONG>(m_nDataOffset + block * kGeoidCacheBlockBytes), CFile::begin);
            slot.valid = file.Read(slot.bytes.data(), kGeoidCacheBlockBytes);
            slot.block = block;
        }
        // The value sizes divide the block size: no node straddles two blocks.
        return within + size <= slot.valid ? slot.bytes.data() + within : nullptr;
    } catch (CException* e) {
        e->Delete();
        return nullptr;
    }
}

void CGeoidGrid::SetRawValue(int index, float value)
{
    if (!m_values.empty() && index >= 0 && index < m_nNodes)
        m_values[static_cast<size_t>(index)] = value;
}

void CGeoidGrid::SetValueIn(int index, float raw, float* values, bool testNoData) const
{
    if (!values || index < 0 || index >= m_nNodes)
        return;
    // A no-data value of 0.0 is none: zero heights are heights.
    if (testNoData && m_dNoData != 0.0 && std::fabs(raw - m_dNoData) < 0.0001) {
        values[index] = static_cast<float>(kGeoidNoValue);
        return;
    }
    double d = m_dFactor != 0.0 ? raw * m_dFactor : raw;
    d = m_dOffset + d;
    values[index] = std::fabs(d) < 1000000.0 ? static_cast<float>(d) : static_cast<float>(kGeoidNoValue);
}

void CGeoidGrid::SetValue(int index, float raw) { SetValueIn(index, raw, Values(), true); }

bool CGeoidGrid::Contains(double c1, double c2) const
{
    const double t1 = 0.01 * m_Extent.del1;
    const double t2 = 0.01 * m_Extent.del2;
    return c1 >= m_Extent.min1 - t1 && c1 <= m_Extent.max1 + t1 && c2 >= m_Extent.min2 - t2 &&
           c2 <= m_Extent.max2 + t2;
}

bool CGeoidGrid::ParseAusGeoidLine(const char* text, double& latitude, double& longitude, double& value)
{
    const std::string line = text ? text : "";
    if (line.size() < 40 || line.compare(0, 3, "GEO") != 0)
        return false;
    const size_t s = line.find('S', 3);
    const size_t e = line.find('E', 3);
    if (s == std::string::npos || e == std::string::npos)
        return false;
    // A field of a negative length, or past the line, is empty: it reads as 0.
    auto field = [&line](size_t from, long long count) {
        return count > 0 && from < line.size() ? line.substr(from, static_cast<size_t>(count)) : std::string();
    };
    const long long ls = static_cast<long long>(s), le = static_cast<long long>(e);
    value = 0.0;
    std::sscanf(field(3, ls - 4).c_str(), "%lf", &value);
    int degrees = 0, minutes = 0;
    double seconds = 0.0;
    std::sscanf(field(s + 1, le - ls - 2).c_str(), "%2d%3d%lf", &degrees, &minutes, &seconds);
    latitude = -(degrees + minutes / 60.0 + seconds / 3600.0);
    degrees = minutes = 0;
    seconds = 0.0;
    std::sscanf(field(e + 1, le - ls - 1).c_str(), "%3d%3d%lf", &degrees, &minutes, &seconds);
    longitude = degrees + minutes / 60.0 + seconds / 3600.0;
    return true;
}

int CGeoidGrid::ResampleFrom(const GeoidExtent& source, const float* values, int n1, int n2)
{
    if (m_nNodes <= 0 || m_nCount2 <= 0)
        return 0;
    const long long sourceNodes = static_cast<long long>(n1) * n2;
    for (int k = 0; k < m_nNodes; ++k) {
        const int row = k / m_nCount2;
        const int column = k % m_nCount2;
        const double c1 = m_Extent.max1 - row * m_Extent.del1;
        double c2 = m_Extent.min2 + column * m_Extent.del2;
        if (!Contains(c1, c2))
            continue;
        c2 = NormaliseLongitude(c2, source);
        const int i = RoundToInt((c1 - source.min1) / source.del1);
        const int j = RoundToInt((c2 - source.min2) / source.del2);
        const int index = NodeIndex(i, j, n1, n2);
        if (!m_values.empty() && values && index >= 0 && index < sourceNodes)
            m_values[static_cast<size_t>(k)] = values[index];
    }
    return m_nNodes;
}

// ------------------------------------------------------------ CGeoidGrid: interpolation

double CGeoidGrid::Finish(double value, double reference) const
{
    if (value == kGeoidNoValue)
        return value;
    if (m_dFactor != 0.0)
        value *= m_dFactor;
    return m_dOffset + value - reference;
}

double CGeoidGrid::InterpolateCell(double c1, double /*f1*/, int i0, int i1, double c2, double /*f2*/, int j0,
                                   int j1) const
{
    const double A = NodeValueAt(i0, j0);
    const double B = NodeValueAt(i1, j0);
    const double C = NodeValueAt(i0, j1);
    const double D = NodeValueAt(i1, j1);
    const double s1 = m_Extent.del1;
    const double s2 = m_Extent.del2;
    const double dx = (c1 - m_Extent.min1) - i0 * s1;
    const double dy = (c2 - m_Extent.min2) - j0 * s2;
    const int present = (A != kGeoidNoValue ? 1 : 0) | (B != kGeoidNoValue ? 2 : 0) | (C != kGeoidNoValue ? 4 : 0) |
                        (D != kGeoidNoValue ? 8 : 0);
    switch (present) {
    case 15: return BilinearInterpolate(A, B, C, D, dx, s1, dy, s2);
    case 1: return CornerValue(A, dx, s1, dy, s2);
    case 2: return CornerValue(B, dy, s2, s1 - dx, s1);
    case 4: return CornerValue(C, s2 - dy, s2, dx, s1);
    case 8: return CornerValue(D, s1 - dx, s1, s2 - dy, s2);
    case 3: return EdgeInterpolate(A, B, dx, s1, dy, s2);
    case 5: return EdgeInterpolate(C, A, s2 - dy, s2, dx, s1);
    case 10: return EdgeInterpolate(B, D, dy, s2, s1 - dx, s1);
    case 12: return EdgeInterpolate(D, C, s1 - dx, s1, s2 - dy, s2);
    case 6: return DiagonalInterpolate(B, C, dy, s2, s1 - dx, s1);
    case 9: return DiagonalInterpolate(A, D, dx, s1, dy, s2);
    case 7: return TriangleInterpolate(A, B, C, dx, s1, dy, s2);
    case 11: return TriangleInterpolate(B, D, A, dy, s2, s1 - dx, s1);
    case 13: return TriangleInterpolate(C, A, D, s2 - dy, s2, dx, s1);
    case 14: return TriangleInterpolate(D, C, B, s1 - dx, s1, s2 - dy, s2);
    default: return kGeoidNoValue;
    }
}

double CGeoidGrid::CellAround(double c1, double f1, double c2, double f2) const
{
    return InterpolateCell(c1, f1, static_cast<int>(std::floor(f1)), static_cast<int>(std::ceil(f1)), c2, f2,
                           static_cast<int>(std::floor(f2)), static_cast<int>(std::ceil(f2)));
}

double CGeoidGrid::InterpolateBilinear(double c1, double c2, double reference) const
{
    const double f1 = (c1 - m_Extent.min1) / m_Extent.del1;
    const double f2 = (c2 - m_Extent.min2) / m_Extent.del2;
    if (std::fabs(f1 - RoundToInt(f1)) < 0.001 && std::fabs(f2 - RoundToInt(f2)) < 0.001)
        return Finish(NodeValueAt(RoundToInt(f1), RoundToInt(f2)), reference);
    return Finish(CellAround(c1, f1, c2, f2), reference);
}

bool CGeoidGrid::ReadWindow(int i0, int j0, int n, double* window) const
{
    for (int k = 0; k < n; ++k)
        for (int m = 0; m < n; ++m) {
            const double v = NodeValueAt(i0 + k, j0 + m);
            if (v == kGeoidNoValue)
                return false;
            window[k * n + m] = v;
        }
    return true;
}

double CGeoidGrid::InterpolateSpline(int n, double c1, double c2, double reference) const
{
    if (m_nAxisOrder == 1 || n > m_nCount1 || n > m_nCount2 || n < 2 || n > 4)
        return InterpolateBilinear(c1, c2, reference);
    const double f1 = (c1 - m_Extent.min1) / m_Extent.del1;
    const double f2 = (c2 - m_Extent.min2) / m_Extent.del2;
    if (std::fabs(f1 - RoundToInt(f1)) < 0.001 && std::fabs(f2 - RoundToInt(f2)) < 0.001)
        return Finish(NodeValueAt(RoundToInt(f1), RoundToInt(f2)), reference);
    int i0 = static_cast<int>(std::floor(f1));
    int j0 = static_cast<int>(std::floor(f2));
    const int h = n / 2;
    if (n % 2 == 1) {
        if (((c1 - m_Extent.min1) - i0 * m_Extent.del1) / m_Extent.del1 < 0.5)
            --i0;
        if (((c2 - m_Extent.min2) - j0 * m_Extent.del2) / m_Extent.del2 < 0.5)
            --j0;
    }
    i0 = i0 + 1 - h;
    j0 = j0 + 1 - h;
    double value;
    if (i0 < 0 || i0 + n - 1 >= m_nCount1 || j0 < 0 || j0 + n - 1 >= m_nCount2)
        value = CellAround(c1, f1, c2, f2);
    else if (n == 4)
        value = InterpolateCubicWindow(c1, f1, i0, i0 + 3, c2, f2, j0, j0 + 3);
    else
        value = InterpolateSplineWindow(c1, f1, i0, i0 + n - 1, c2, f2, j0, j0 + n - 1);
    return Finish(value, reference);
}

double CGeoidGrid::InterpolateCubicWindow(double c1, double f1, int i0, int /*i1*/, double c2, double f2, int j0,
                                          int /*j1*/) const
{
    double window[16];
    if (!ReadWindow(i0, j0, 4, window))
        return CellAround(c1, f1, c2, f2);
    const double t1 = f1 - i0 - 1;
    const double t2 = f2 - j0 - 1;
    return m_nAxisOrder == 0 ? CubicConvolutionInterpolate(t2, 1.0 - t1, window)
                             : CubicConvolutionInterpolate(t1, 1.0 - t2, window);
}

double CGeoidGrid::InterpolateSplineWindow(double c1, double f1, int i0, int i1, double c2, double f2, int j0,
                                           int /*j1*/) const
{
    const int n = i1 - i0 + 1;
    double window[16];
    if (n < 2 || n > 4 || !ReadWindow(i0, j0, n, window))
        return CellAround(c1, f1, c2, f2);
    double rows[4];
    double second[4];
    for (int k = 0; k < n; ++k) {
        CubicSplineSetup(n, window + k * n, second);
        rows[k] = CubicSplineEvaluate(n, f2 - j0, window + k * n, second);
    }
    CubicSplineSetup(n, rows, second);
    return CubicSplineEvaluate(n, f1 - i0, rows, second);
}
