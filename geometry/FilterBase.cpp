// The filter base: data elements, type names and the base record.

#include "geometry/FilterBase.h"

// The schema number 1 given here is separate from kVersion, the number Serialize writes and checks
// itself.
IMPLEMENT_SERIAL(CFilterBase, CObject, 1)

CString Hvl::filters::GetFilterTypeName(int32_t type)
{
    // The type is the index, so a new name has to keep positions 12 to 14 in step with the enum.
    // Types 15 and 20 share one text, so a name can't be turned back into a type.
    static const char* const kNames[] = {
        "Undefined",
        "Raw Value [XYZ]",
        "Mean [Z]",
        "Median [Z]",
        "Clip Above [Z]",
        "Clip Below [Z]",
        "Adaptive Clip [Z]",
        "Shift [Z]",
        "Multiply [Z]",
        "Line Decimator [XYZ]",
        "Clip on Flag [XYZ]",
        "Mean [XY]",
        "Butterworth Smoothing [XY]",
        "Butterworth Smoothing [Z]",
        "Butterworth Smoothing [MP-X]",
        "Spline surface despiker",
        "Shift [Z] by File",
        "Clip Outside [Quality]",
        "Shift to Zero Offset [XY]",
        "",
        "Spline surface despiker",
    };
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == 21);
    if (type < 0 || type > 20)
        return CString();
    return CString(kNames[type]);
}

CFilterBase::CFilterBase() { Reset(); }

CFilterBase::~CFilterBase()
{
    Reset();
    m_aTexts.RemoveAll();
    m_aData.RemoveAll();
}

// Resets the type for derived filters too: a CFilterButterworth keeps its level, but its Run then
// returns at once because it tests the type. The reference line is let go, not deleted.
void CFilterBase::Reset()
{
    m_nVersion = kVersion;
    m_nType = eFilterUndefined;
    m_aData.RemoveAll();
    m_aData.FreeExtra();
    m_pReferenceLine = nullptr;
    m_aTexts.RemoveAll();
}

void CFilterBase::GetDataAt(sData& element, INT_PTR i) const
{
    if (i < 0 || i >= m_aData.GetSize())
        AfxThrowInvalidArgException();
    element = m_aData.GetAt(i);
}

// Overwrites all fields of an existing element and never grows the array. The flags are replaced,
// not merged, so skip or smoothed bits set earlier survive only if the caller passes them in
// again.
void CFilterBase::SetDataAt(INT_PTR i, int32_t kind, double x, double y, double z, double value4,
                            double value5, double value6, double value7, double time, uint32_t flags,
                            uint32_t extra, double extraValue)
{
    if (i < 0 || i >= m_aData.GetSize())
        AfxThrowInvalidArgException();
    sData& e = m_aData.ElementAt(i);
    e.nKind = kind;
    e.dX = x;
    e.dY = y;
    e.dZ = z;
    e.dValue4 = value4;
    e.dValue5 = value5;
    e.dValue6 = value6;
    e.dValue7 = value7;
    e.dTime = time;
    e.nFlags = flags;
    e.nExtra = extra;
    e.dExtra = extraValue;
}

// The type and the elements are not stored. CFilterButterworth writes its own version and does not
// call this, so its record holds no base version.
void CFilterBase::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_nVersion = kVersion;
        ar << static_cast<LONG>(m_nVersion);
        return;
    }
    LONG version = 0;
    ar >> version;
    // Stored before the check, so after the exception the object still shows the version that was
    // refused.
    m_nVersion = version;
    if (version != kVersion) {
        CString text;
        text.Format("File %s: (Filter Base Class)", static_cast<LPCSTR>(ar.GetArchiveName()));
        AfxThrowArchiveException(CArchiveException::badSchema, text);
    }
}

bool CFilterBase::SetSmoothing(int32_t level)
{
    (void)level;
    return true;
}

// Leaves level unwritten, so a caller must give it a value beforehand.
void CFilterBase::GetSmoothing(CString& text, int32_t* level) const
{
    (void)level;
    text.Empty();
}

void CFilterBase::Run() {}

void CFilterBase::GetSmoothingChoices(CStringArray& texts, CArray<int32_t, int32_t>& values) const
{
    (void)texts;
    (void)values;
}

INT_PTR CFilterBase::GetParameterTexts(CStringArray& names, CStringArray& values) const
{
    (void)names;
    (void)values;
    return 0;
}

// Both filters then point to the same survey line, which must outlive their use of it; the target
// keeps its own elements.
void CFilterBase::Assign(const CFilterBase& other)
{
    if (&other == this)
        return;
    m_nVersion = other.m_nVersion;
    m_nType = other.m_nType;
    m_pReferenceLine = other.m_pReferenceLine;
}
