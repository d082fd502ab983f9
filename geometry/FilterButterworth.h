#pragma once
// CFilterButterworth: zero-phase low-pass smoothing with a third-order digital
// Butterworth filter run forwards and backwards over each stretch of
// consecutive data, at one of seven smoothing levels, on the plane
// coordinates, on the height, or on the cross-track offset from a survey line.

#include "geometry/FilterBase.h"

#include <cstdint>

class CFilterButterworth : public CFilterBase {
    DECLARE_SERIAL(CFilterButterworth)
public:
    static constexpr int32_t kVersion = 2;
    static constexpr int32_t kDefaultLevel = 3;

    // flags picks the type: bit 1 or 2 plane coordinates (12), else bit 4
    // height (13), else bit 8 cross-track (14), else plane coordinates.
    explicit CFilterButterworth(uint32_t flags = 0);
    ~CFilterButterworth() override;

    // Levels 1 to 7 are stored; another level is refused (false, logged, the
    // level unchanged).
    bool SetSmoothing(int32_t level) override;
    void GetSmoothing(CString& text, int32_t* level = nullptr) const override;
    int32_t GetSmoothingLevel() const { return m_nSmoothing; }
    static CString GetSmoothingText(int32_t level);

    // Smooths the usable elements in place; see the source for the rules.
    void Run() override;

    void GetSmoothingChoices(CStringArray& texts, CArray<int32_t, int32_t>& values) const override;
    INT_PTR GetParameterTexts(CStringArray& names, CStringArray& values) const override;
    // The levels 0 ("Undefined") to 7 with their texts, each carrying its level
    // as item data, the current level selected.
    int FillSmoothingCombo(CComboBox* box, int32_t current) const override;
    // The type name at the end of the root level, "Smoothing: <level>" under it.
    HTREEITEM InsertIntoTree(CTreeCtrl* tree) const override;

    using CFilterBase::Assign;
    // Copies the version and the level, then the base's fields.
    virtual void Assign(const CFilterButterworth& other);

    // Version 2 and the level. A version-1 record holds the version alone and
    // keeps the level; another version raises CArchiveException badSchema.
    void Serialize(CArchive& ar) override;

    int32_t GetButterworthVersion() const { return m_nButterworthVersion; }

private:
    int32_t m_nButterworthVersion = kVersion;
    int32_t m_nSmoothing = kDefaultLevel;
};

// The denominator a (a[0] = 1) and numerator b of a smoothing level, four
// coefficients each; returns 4, or 0 with a and b untouched for a level
// outside 1 to 7.
int32_t GetButterworthCoefficients(int32_t level, double a[4], double b[4]);

// Zero-phase filtering of n values in place with the m coefficients a and b:
// odd reflection of 3m - 3 values at each end, a forward and a backward pass
// each started settled at its first value. Nothing happens when m < 1 or when
// n is not above the padding.
void FiltFiltSegment(int32_t m, const double* a, const double* b, int32_t n, double* values);
