// Data sources of the geoid and level models. CGeoidData is the common
// base: the data file's path, the scaling of raw values, the layout words
// and the extent. CGeoidDLL evaluates a user model library; CGeoidFile adds
// the open file of the file sources, CGeoidGrid a regular grid of node
// values (in memory, or read node by node from its file), CGeoidCoef the
// class of potential-coefficient files, which nothing evaluates.
//
// Axis 1 is the first coordinate of every evaluation (latitude in degrees
// for the geographic file types, the easting in metres for the
// grid-coordinate ones), axis 2 the second. Every evaluation gives -999.0
// when it has no value.
//
// User model libraries: a shared object is opened only by an absolute path
// (CGeoidDLL refuses any other name, so the loader's search path and the
// current directory are never used); the model resolves the name first
// (ResolveUserLibrary) and logs every library it loads.
#pragma once

#include "platform/mfc/File.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/DynamicLibrary.h"

#include <cstdint>
#include <vector>

inline constexpr double kGeoidNoValue = -999.0;

struct GeoidExtent {
    double min1 = 0.0;
    double max1 = 0.0;
    double del1 = 0.0;
    double min2 = 0.0;
    double max2 = 0.0;
    double del2 = 0.0;

    double& operator[](int k) { return (&min1)[k]; }
    double operator[](int k) const { return (&min1)[k]; }
};

class CGeoidData : public CObject {
public:
    explicit CGeoidData(LPCSTR name);
    CGeoidData(LPCSTR name, const CGeoidData& parameters);
    ~CGeoidData() override = default;

    virtual BOOL Open(CFileException* error, UINT flags);
    virtual BOOL Create(CFileException* error, UINT flags);
    virtual BOOL Load(CFileException* error, UINT flags);
    virtual void Abort() {}
    virtual void Close() {}
    virtual BOOL IsOpen() const { return FALSE; }

    void ComputeCounts();
    int ComputeCount1();
    int ComputeCount2();
    int CountFromExtent1(const GeoidExtent& extent) const;
    int CountFromExtent2(const GeoidExtent& extent) const;
    bool RoundExtent();
    bool ClipExtent(const GeoidExtent& other);
    double NormaliseLongitude(double value, const GeoidExtent& extent) const;
    double NormaliseLongitude(double value) const { return NormaliseLongitude(value, m_Extent); }
    static bool IsValidLatitude(double value) { return value > -90.0 && value <= 90.0; }
    CString GetFileTitle() const;

    CString m_strFile;
    double m_dFactor = 1.0;
    double m_dOffset = 0.0;
    // 0.0 means none: a raw value is never taken for missing then (a
    // genuine zero height stays a height).
    double m_dNoData = kGeoidNoValue;
    int m_nFileType = 0;
    int m_nAxisOrder = 0;
    int m_nStorageOrder = 0;
    int m_nValueType = 0;
    int m_nByteOrder = 0;
    int m_nNodes = 0;
    int m_nCount1 = 0;
    int m_nCount2 = 0;
    GeoidExtent m_Extent;

protected:
    // The format fields (factor, offset, no-data value and the five format
    // integers) of another source.
    void CopyFormat(const CGeoidData& parameters);
    // The format fields, the counts and the extent.
    void CopyGrid(const CGeoidData& parameters);
};

// The count of nodes along one axis: RoundToInt(span / step) + 1, 0 for a
// step that is not positive or a count beyond the 32-bit range.
int GeoidAxisCount(double minimum, double maximum, double step);

class CGeoidFile : public CGeoidData {
public:
    explicit CGeoidFile(LPCSTR name) : CGeoidData(name) {}
    CGeoidFile(LPCSTR name, const CGeoidData& parameters);

    BOOL Open(CFileException* error, UINT flags) override;
    BOOL Create(CFileException* error, UINT flags) override;
    BOOL Load(CFileException* error, UINT flags) override;
    void Abort() override;
    void Close() override;
    BOOL IsOpen() const override { return m_file.IsOpen(); }

    CStdioFile m_file;

protected:
    // Counts every open, close and abort of m_file, so that what was read
    // from one opening is never taken for the next.
    uint32_t m_nFileGeneration = 0;
    // The file is open for reading only: nothing can change what was read.
    bool m_bReadOnly = false;

private:
    BOOL OpenWith(CFileException* error, UINT flags);
};

class CGeoidCoef : public CGeoidFile {
public:
    explicit CGeoidCoef(LPCSTR name) : CGeoidFile(name) {}
    CGeoidCoef(LPCSTR name, const CGeoidData& parameters) : CGeoidFile(name, parameters) {}
};

using GeoidCalcFunction = double (*)(double, double, double);
using GeoidExtentFunction = void (*)(double*, double*, double*, double*, double*, double*);

class CGeoidDLL : public CGeoidData {
public:
    CGeoidDLL(LPCSTR library, LPCSTR function);
    CGeoidDLL(LPCSTR library, LPCSTR function, const CGeoidData& parameters);
    ~CGeoidDLL() override;
    CGeoidDLL(const CGeoidDLL&) = delete;
    CGeoidDLL& operator=(const CGeoidDLL&) = delete;

    BOOL Open(CFileException*, UINT) override { return LoadFunction(); }
    BOOL Create(CFileException*, UINT) override { return LoadFunction(); }
    BOOL Load(CFileException*, UINT) override { return LoadFunction(); }
    void Abort() override { Unload(); }
    void Close() override { Unload(); }
    BOOL IsOpen() const override { return m_hLibrary != nullptr && m_pfnCalc != nullptr; }

    // Loads the library (by absolute path only) and resolves the function.
    BOOL LoadFunction();
    // The loaded library's extent function of that name fills the extent;
    // false when the library is not loaded or lacks it.
    bool CallExtentFunction(const CString& name);
    double Evaluate(double c1, double c2, double reference) const;

    CString m_strFunction;
    GeoidCalcFunction m_pfnCalc = nullptr;
    HMODULE m_hLibrary = nullptr;

private:
    void Unload();
};

class CGeoidGrid : public CGeoidFile {
public:
    explicit CGeoidGrid(LPCSTR name) : CGeoidFile(name) {}
    CGeoidGrid(LPCSTR name, const CGeoidData& parameters);
    ~CGeoidGrid() override = default;

    int AllocateValues(bool allocate, double factor, double offset);
    void SetScale(double factor, double offset);
    int SetGrid(const double* header, const float* values, int count1, int count2);

    // Position of header number k in GeoidExtent order, -1 to drop it.
    int HeaderSlot(int k) const;
    void SetExtentValue(int k, double value, int unit);
    void SetHeaderValue(int k, float value, int unit);
    void SetExtent(const double* values, const GeoidExtent* steps);
    void SetHeaderValues(const float* values, const float* steps);
    void HeaderFromExtent(bool update, const double* values = nullptr);
    void ExtentFromHeader(bool update, const float* values = nullptr);

    int NodeIndex(int i, int j, int count1, int count2) const;
    int NodeIndexAt(double c1, double c2) const;
    int NodeIndexIn(double c1, double c2, int count1, int count2, const GeoidExtent& extent) const;
    float NodeValueAt(int i, int j) const { return NodeValue(NodeIndex(i, j, m_nCount1, m_nCount2)); }
    float NodeValue(int index) const;
    float ReadNode(int index) const;
    void SetRawValue(int index, float value);
    void SetValue(int index, float raw);
    void SetValueIn(int index, float raw, float* values, bool testNoData) const;
    bool Contains(double c1, double c2) const;
    // One record of an AUSGeoid text file: "GEO", the value, 'S' and the
    // southern latitude, 'E' and the eastern longitude (degrees, minutes,
    // seconds); false for a line under 40 characters or without both letters.
    static bool ParseAusGeoidLine(const char* text, double& latitude, double& longitude, double& value);
    int ResampleFrom(const GeoidExtent& source, const float* values, int count1, int count2);

    double InterpolateBilinear(double c1, double c2, double reference) const;
    double InterpolateSpline(int n, double c1, double c2, double reference) const;
    double InterpolateCell(double c1, double f1, int i0, int i1, double c2, double f2, int j0, int j1) const;
    double InterpolateCubicWindow(double c1, double f1, int i0, int i1, double c2, double f2, int j0, int j1) const;
    double InterpolateSplineWindow(double c1, double f1, int i0, int i1, double c2, double f2, int j0,
                                   int j1) const;

    bool HasValues() const { return !m_values.empty(); }
    float* Values() { return m_values.empty() ? nullptr : m_values.data(); }
    const float* Values() const { return m_values.empty() ? nullptr : m_values.data(); }
    bool HasHeader() const { return m_bHasHeader; }
    float* Header() { return m_bHasHeader ? m_header : nullptr; }

    uint64_t m_nDataOffset = 0;

private:
    void EnsureHeader();
    double Finish(double value, double reference) const;
    // The cell interpolation between the nodes around the position.
    double CellAround(double c1, double f1, double c2, double f2) const;
    bool ReadWindow(int i0, int j0, int n, double* window) const;

    // The bytes of one node read from the file, through the block cache
    // while the file is open for reading only; null beyond the file's end or
    // on a read error.
    const unsigned char* FileBytes(uint64_t at, unsigned size, unsigned char* scratch) const;

    std::vector<float> m_values;
    float m_header[6] = {};
    bool m_bHasHeader = false;

    // A file-backed grid keeps the blocks of its data region that were read
    // last, direct-mapped by block number, at most kGeoidCacheBytes in all.
    struct sCacheBlock {
        uint64_t block = UINT64_MAX;
        unsigned valid = 0;
        std::vector<unsigned char> bytes;
    };
    mutable std::vector<sCacheBlock> m_cache;
    mutable uint32_t m_nCacheGeneration = 0;
    mutable uint64_t m_nCacheOffset = 0;
};

// The block of the file-backed grid's cache and the cache's bound (4 MiB,
// one million 4-byte nodes: a 15-minute world grid whole, a finer one the
// rows around the positions asked for).
inline constexpr unsigned kGeoidCacheBlockBytes = 8192;
inline constexpr unsigned kGeoidCacheBlocks = 512;
inline constexpr uint64_t kGeoidCacheBytes = uint64_t{kGeoidCacheBlockBytes} * kGeoidCacheBlocks;
