// Butterworth smoothing: a third-order digital low-pass filter, designed by
// the bilinear transform with frequency pre-warping, run forwards and
// backwards (zero phase) over each stretch of consecutive usable elements.
//
// Notation: Wn is the cut-off as a fraction of the Nyquist frequency and
// K = tan(pi Wn / 2) the pre-warped analogue cut-off. The analogue prototype
// 1 / (s^3 + 2 s^2 + 2 s + 1) with s = (1 - w) / (K (1 + w)), w = z^-1, gives
//   numerator   K^3 (1, 3, 3, 1)
//   denominator d0 = 1 + 2K + 2K^2 + K^3,  d1 = -3 - 2K + 2K^2 + 3K^3,
//               d2 = 3 - 2K - 2K^2 + 3K^3, d3 = -1 + 2K - 2K^2 + K^3,
// both divided by d0, so b = b0 (1, 3, 3, 1) and a = (1, a1, a2, a3). The
// coefficients are computed rather than copied from a table printed to 12
// digits: only then is the gain at zero frequency 1 to rounding, which the
// settled start of each pass relies on.
//
// What the smoothing guards:
// - A smoothing level outside 1 to 7 is refused with a line on the standard
//   error stream, not a message box: the driver sets the level on its
//   worker thread, where a modal box would stop the output until clicked.
// - The cross-track form without a reference line, or with a line without
//   sections, does nothing: the elements stay unchanged and unflagged.

#include "geometry/FilterButterworth.h"

#include "geometry/SurveyLine.h"

#include <cmath>
#include <cstdio>
#include <vector>

IMPLEMENT_SERIAL(CFilterButterworth, CFilterBase, 2)

namespace {

constexpr int32_t kLevels = 7;

struct sLevel {
    const char* text;
    double wn; // cut-off, fraction of the Nyquist frequency
};

// Level 0 has a text but no design.
const sLevel kLevelTable[kLevels + 1] = {
    {"Undefined", 0.0},   {"very low", 0.5}, {"low", 0.4},   {"medium low", 0.3},
    {"medium", 0.2},      {"medium high", 0.15}, {"high", 0.1}, {"very high", 0.075},
};
static_assert(sizeof(kLevelTable) / sizeof(kLevelTable[0]) == kLevels + 1);

// An element takes part when neither skip flag is set and values 4 to 6 are sane.
bool IsUsable(const CFilterBase::sData& e)
{
    if ((e.nFlags & (CFilterBase::eFlagSkipHeight | CFilterBase::eFlagSkipPosition)) != 0)
        return false;
    return std::fabs(e.dValue4) <= CFilterBase::kValueLimit && std::fabs(e.dValue5) <= CFilterBase::kValueLimit &&
           std::fabs(e.dValue6) <= CFilterBase::kValueLimit;
}

// One direct-form pass over w (length len) in the given direction, started
// settled at the first value met: the recursion runs on the differences from
// that value, every earlier input and output counting as zero.
void FilterPass(int32_t m, const double* a, const double* b, std::vector<double>& w, bool backwards)
{
    const size_t len = w.size();
    const size_t mm = static_cast<size_t>(m);
    std::vector<double> u(len), y(len);
    auto at = [&](size_t k) -> double& { return w[backwards ? len - 1 - k : k]; };
    const double c = at(0);
    for (size_t i = 0; i < len; ++i)
        u[i] = at(i) - c;
    for (size_t i = 0; i < len; ++i) {
        double acc = 0.0;
        for (size_t j = 0; j < mm && j <= i; ++j)
            acc += b[j] * u[i - j];
        for (size_t j = 1; j < mm && j <= i; ++j)
            acc -= a[j] * y[i - j];
        y[i] = acc;
    }
    for (size_t i = 0; i < len; ++i)
        at(i) = y[i] + c;
}

} // namespace

int32_t GetButterworthCoefficients(int32_t level, double a[4], double b[4])
{
    if (level < 1 || level > kLevels)
        return 0;
    const double k = std::tan(M_PI * kLevelTable[level].wn / 2.0);
    const double k2 = k * k;
    const double k3 = k2 * k;
    const double d0 = 1.0 + 2.0 * k + 2.0 * k2 + k3;
    const double b0 = k3 / d0;
    b[0] = b0;
    b[1] = 3.0 * b0;
    b[2] = 3.0 * b0;
    b[3] = b0;
    a[0] = 1.0;
    a[1] = (-3.0 - 2.0 * k + 2.0 * k2 + 3.0 * k3) / d0;
    a[2] = (3.0 - 2.0 * k - 2.0 * k2 + 3.0 * k3) / d0;
    a[3] = (-1.0 + 2.0 * k - 2.0 * k2 + k3) / d0;
    return 4;
}

void FiltFiltSegment(int32_t m, const double* a, const double* b, int32_t n, double* values)
{
    if (m < 1)
        return;
    const int32_t pad = 3 * m - 3;
    if (n <= pad)
        return;
    const size_t np = static_cast<size_t>(pad);
    const size_t nn = static_cast<size_t>(n);
    std::vector<double> w(nn + 2 * np);
    // Odd reflection about each end value, the end value itself not repeated.
    for (size_t k = 0; k < np; ++k)
        w[k] = 2.0 * values[0] - values[np - k];
    for (size_t i = 0; i < nn; ++i)
        w[np + i] = values[i];
    for (size_t k = 0; k < np; ++k)
        w[np + nn + k] = 2.0 * values[nn - 1] - values[nn - 2 - k];

    FilterPass(m, a, b, w, false);
    FilterPass(m, a, b, w, true);

    for (size_t i = 0; i < nn; ++i)
        values[i] = w[np + i];
}

CFilterButterworth::CFilterButterworth(uint32_t flags)
{
    m_nButterworthVersion = kVersion;
    m_nType = eFilterButterworthXY;
    m_nSmoothing = kDefaultLevel;
    if ((flags & (eFlagSkipHeight | eFlagSkipPosition)) != 0)
        m_nType = eFilterButterworthXY;
    else if ((flags & eFlagHeightSmoothed) != 0)
        m_nType = eFilterButterworthZ;
    else if ((flags & eFlagPositionSmoothed) != 0)
        m_nType = eFilterButterworthMPX;
}

CFilterButterworth::~CFilterButterworth()
{
    m_nButterworthVersion = kVersion;
    m_nType = eFilterButterworthXY;
    m_nSmoothing = kDefaultLevel;
}

bool CFilterButterworth::SetSmoothing(int32_t level)
{
    if (level < 1 || level > kLevels) {
        std::fprintf(stderr, "Butterworth Filter: Invalid Smoothing Value (%d)\n", static_cast<int>(level));
        return false;
    }
    m_nSmoothing = level;
    return true;
}

void CFilterButterworth::GetSmoothing(CString& text, int32_t* level) const
{
    text = GetSmoothingText(m_nSmoothing);
    if (level)
        *level = m_nSmoothing;
}

CString CFilterButterworth::GetSmoothingText(int32_t level)
{
    if (level < 0 || level > kLevels)
        return CString();
    return CString(kLevelTable[level].text);
}

void CFilterButterworth::GetSmoothingChoices(CStringArray& texts, CArray<int32_t, int32_t>& values) const
{
    texts.RemoveAll();
    values.RemoveAll();
    for (int32_t level = 1; level <= kLevels; ++level) {
        texts.Add(GetSmoothingText(level));
        values.Add(level);
    }
}

INT_PTR CFilterButterworth::GetParameterTexts(CStringArray& names, CStringArray& values) const
{
    names.Add(CString("Smoothing"));
    values.Add(GetSmoothingText(m_nSmoothing));
    return names.GetSize();
}

void CFilterButterworth::Assign(const CFilterButterworth& other)
{
    if (&other == this)
        return;
    m_nButterworthVersion = other.m_nButterworthVersion;
    m_nSmoothing = other.m_nSmoothing;
    CFilterBase::Assign(other);
}

void CFilterButterworth::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_nButterworthVersion = kVersion;
        ar << static_cast<LONG>(m_nButterworthVersion) << static_cast<LONG>(m_nSmoothing);
        return;
    }
    LONG version = 0;
    ar >> version;
    m_nButterworthVersion = version;
    if (version == 1)
        return;
    if (version != kVersion) {
        CString text;
        text.Format("File %s: (Butterworth filter data)", static_cast<LPCSTR>(ar.GetArchiveName()));
        AfxThrowArchiveException(CArchiveException::badSchema, text);
    }
    LONG level = 0;
    ar >> level;
    m_nSmoothing = level; // taken as read; a run with a bad level writes the values back unchanged
}

void CFilterButterworth::Run()
{
    const INT_PTR count = m_aData.GetSize();
    if (count == 0)
        return;
    if (m_nType != eFilterButterworthXY && m_nType != eFilterButterworthZ && m_nType != eFilterButterworthMPX)
        return;
    CSurveyLine* line = m_pReferenceLine;
    if (m_nType == eFilterButterworthMPX && (!line || line->GetSectionCount() == 0))
        return;

    double a[4] = {};
    double b[4] = {};
    const int32_t m = GetButterworthCoefficients(m_nSmoothing, a, b);

    // Reference interval: the smallest positive step from the first time.
    const double t0 = m_aData[0].dTime;
    double interval = 1e10;
    for (INT_PTR i = 1; i < count; ++i) {
        const double dt = m_aData[i].dTime - t0;
        if (dt > 0.0 && dt < interval)
            interval = dt;
    }
    const double gap = 4.0 * interval;

    std::vector<INT_PTR> members;
    std::vector<double> first, second;
    INT_PTR start = 0;
    while (start < count) {
        members.clear();
        INT_PTR next = count;
        double previousTime = 0.0;
        for (INT_PTR i = start; i < count; ++i) {
            const sData& e = m_aData[i];
            if (!IsUsable(e))
                continue;
            // A step back in time never ends a stretch.
            if (!members.empty() && e.dTime - previousTime > gap) {
                next = i;
                break;
            }
            members.push_back(i);
            previousTime = e.dTime;
        }
        if (members.empty())
            break;

        first.clear();
        second.clear();
        for (INT_PTR i : members) {
            const sData& e = m_aData[i];
            switch (m_nType) {
            case eFilterButterworthXY:
                first.push_back(e.dX);
                second.push_back(e.dY);
                break;
            case eFilterButterworthZ:
                first.push_back(e.dZ);
                break;
            default: // cross-track: KP and offset to the right of rising KP
                first.push_back(line->GetKpAt(e.dX, e.dY));
                second.push_back(line->GetKpCrossTrackAt(e.dX, e.dY));
                break;
            }
        }
        const int32_t n = static_cast<int32_t>(members.size());
        if (m_nType == eFilterButterworthXY) {
            FiltFiltSegment(m, a, b, n, first.data());
            FiltFiltSegment(m, a, b, n, second.data());
        } else if (m_nType == eFilterButterworthZ) {
            FiltFiltSegment(m, a, b, n, first.data());
        } else {
            FiltFiltSegment(m, a, b, n, second.data()); // the KPs stay as they are
        }

        for (size_t k = 0; k < members.size(); ++k) {
            sData& e = m_aData.ElementAt(members[k]);
            switch (m_nType) {
            case eFilterButterworthXY:
                e.dX = first[k];
                e.dY = second[k];
                e.nFlags = (e.nFlags & ~eFlagSkipPosition) | eFlagPositionSmoothed;
                break;
            case eFilterButterworthZ:
                e.dZ = first[k];
                e.nFlags = (e.nFlags & ~eFlagSkipHeight) | eFlagHeightSmoothed;
                break;
            default: {
                double x = e.dX, y = e.dY;
                if (line->GetPositionAtKp(first[k], second[k], &x, &y, nullptr)) {
                    e.dX = x;
                    e.dY = y;
                }
                e.nFlags = (e.nFlags & ~eFlagSkipPosition) | eFlagPositionSmoothed;
                break;
            }
            }
        }
        start = next;
    }
}
