#pragma once
// CFilterBase: common base of the filters that change a sequence of data
// points (position, height, time, flags) in place. It holds the data array,
// the filter's type and an optional reference survey line, and gives every
// filter kind one interface of parameter accessors, a run operation and
// serialisation on the framework's archive.

#include "platform/mfc/Archive.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/ui/ControlsFwd.h"

#include <cstdint>

class CSurveyLine;

// Filter types; GetFilterTypeName gives their names.
enum : int32_t {
    eFilterUndefined = 0,
    eFilterButterworthXY = 12,
    eFilterButterworthZ = 13,
    eFilterButterworthMPX = 14,
};

// Name of a filter type; empty for 19 and for types above 20. In a
// namespace of its own: the definition records' filter codes have a function
// of the same name and signature, and a program links both libraries.
namespace Hvl::filters {
CString GetFilterTypeName(int32_t type);
}
using Hvl::filters::GetFilterTypeName;

class CFilterBase : public CObject {
    DECLARE_SERIAL(CFilterBase)
public:
    static constexpr int32_t kVersion = 1;

    // Element flags.
    enum : uint32_t {
        eFlagSkipHeight = 0x1,   // leaves the element out of smoothing
        eFlagSkipPosition = 0x2, // leaves the element out of smoothing
        eFlagHeightSmoothed = 0x4,
        eFlagPositionSmoothed = 0x8,
    };
    // An element takes part only while values 4 to 6 stay within this magnitude.
    static constexpr double kValueLimit = 1e9;

    // One data element.
    struct sData {
        int32_t nKind = 0; // set by the owner, not used by the filters
        double dX = 0.0;   // easting
        double dY = 0.0;   // northing
        double dZ = 0.0;   // height
        double dValue4 = 0.0;
        double dValue5 = 0.0;
        double dValue6 = 0.0;
        double dValue7 = 0.0; // not used by the filters
        double dTime = 0.0;   // seconds
        uint32_t nFlags = 0;
        uint32_t nExtra = 0;   // not used by the filters
        double dExtra = 0.0;   // not used by the filters
    };

    CFilterBase();
    ~CFilterBase() override;
    CFilterBase(const CFilterBase&) = delete;
    CFilterBase& operator=(const CFilterBase&) = delete;

    // Version 1, type 0, no data, no reference line, no texts.
    void Reset();

    // Copies element i; an index outside the data raises CInvalidArgException.
    void GetDataAt(sData& element, INT_PTR i) const;
    void SetDataAt(INT_PTR i, int32_t kind, double x, double y, double z, double value4, double value5,
                   double value6, double value7, double time, uint32_t flags, uint32_t extra,
                   double extraValue);

    CString GetTypeName() const { return GetFilterTypeName(m_nType); }
    int32_t GetType() const { return m_nType; }
    int32_t GetVersion() const { return m_nVersion; }
    CSurveyLine* GetReferenceLine() const { return m_pReferenceLine; }

    // Writes or reads the layout version (1) alone; another version read
    // raises CArchiveException badSchema.
    void Serialize(CArchive& ar) override;

    // --- Interface of the filter kinds; the base versions do nothing useful ---
    virtual bool SetSmoothing(int32_t level);
    virtual void GetSmoothing(CString& text, int32_t* level = nullptr) const;
    virtual void Run();
    virtual void GetSmoothingChoices(CStringArray& texts, CArray<int32_t, int32_t>& values) const;
    // Appends parameter names and their value texts; returns the number of names.
    virtual INT_PTR GetParameterTexts(CStringArray& names, CStringArray& values) const;
    // Fills a choice box with the filter's parameter choices; the result of
    // the last message sent to the box (the base sends none: 0).
    virtual int FillSmoothingCombo(CComboBox* box, int32_t current) const;
    // Adds the filter to a tree control; the first item added (the base adds
    // none: null).
    virtual HTREEITEM InsertIntoTree(CTreeCtrl* tree) const;
    // Copies the version, the type and the reference line (not the data or texts).
    virtual void Assign(const CFilterBase& other);

    // The elements; the owner sizes the array directly (new elements are zeroed).
    CArray<sData, const sData&> m_aData;

protected:
    int32_t m_nVersion = kVersion;
    int32_t m_nType = eFilterUndefined;
    CSurveyLine* m_pReferenceLine = nullptr; // not owned
    CStringArray m_aTexts;
};
