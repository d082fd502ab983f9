#pragma once
// The operator's ordered list of selected survey lines. The first entry is the
// current line, the one the vessel steers along. The list and the line list it
// names belong to the survey session; this class works on both in place, so the
// caller holds the session's lock while using it.

#include "corelink/SessionResources.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/String.h"

#include <cstdint>

class CAutoSurvey;
class CSurveyLine;

// One entry of the selection, 264 bytes, stored byte for byte in session streams.
struct sSelectedLine {
    int32_t index = 0;        // cached position of the line in the session's line list
    char fileName[256] = {};  // NUL-terminated
    int32_t recordNumber = 0;
};
static_assert(sizeof(sSelectedLine) == 264, "selection entries are stored byte for byte");


// The first number in a line name, as sort key 3 compares names; -FLT_MAX when
// the name holds none.
double FirstNumberInName(const char* name);

class CSelectedLines {
public:
    using LineArray = CArray<CSurveyLine*>;
    using EntryArray = CArray<sSelectedLine>;

    enum : int { eSortName = 0, eSortFileName = 1, eSortType = 2, eSortNameNumber = 3, eSortStartBearing = 4,
                 eSortFlag256 = 5 };

    CSelectedLines(LineArray& lines, EntryArray& selection, const CAutoSurvey& autoSurvey);

    // --- Entries --------------------------------------------------------------------
    sSelectedLine GetSelectionEntry(INT_PTR i) const;
    void SelectLine(INT_PTR lineIndex, BOOL atFront);
    BOOL SelectLineByKey(int32_t recordNumber, const char* fileName, BOOL atFront);
    void DeselectLine(INT_PTR lineIndex);
    INT_PTR SelectAllLines();
    void ClearSelection();
    void ValidateSelection();

    // --- Order ------------------------------------------------------------------------
    void SwapSelectionEntries(INT_PTR i, INT_PTR j);
    void RotateSelection(int ignored, INT_PTR shift);
    BOOL MoveLineToFront(const char* fileName, int32_t recordNumber, BOOL rotate);
    BOOL CycleSelection(BOOL forward);
    void SortSelection(int key, BOOL increasing);
    BOOL SelectClosestLine(double x, double y);

    // --- The current line -------------------------------------------------------------
    CSurveyLine* GetFirstSelectedLine() const;
    CString GetFirstSelectedLineName() const;
    int32_t GetFirstSelectedLineType() const;
    double GetFirstSelectedLineStartBearing() const;
    CSurveyLine* GetSecondSelectedLine() const;
    CSurveyLine* GetLastSelectedLine() const;

    // --- Checks -----------------------------------------------------------------------
    BOOL CheckLineDirection(double x, double y, double heading);
    UINT CheckWaypointSelection() const;

private:
    bool IsValidEntry(const sSelectedLine& entry) const;
    CSurveyLine* LineOfEntry(INT_PTR i) const;  // valid entries only
    CSurveyLine* LineAt(int32_t index) const;   // null when the index names no line
    INT_PTR FindLine(int32_t recordNumber, const char* fileName, bool unselectedOnly) const;
    sSelectedLine MakeEntry(INT_PTR lineIndex) const;

    LineArray& m_lines;
    EntryArray& m_selection;
    const CAutoSurvey& m_autoSurvey;
};
