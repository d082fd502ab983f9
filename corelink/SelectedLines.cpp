/*
 * Keeps an ordered selection over an array of survey lines and records a choice twice: as an entry
 * in the list and as a flag on the line. Selecting, deselecting and clearing change both, while
 * the ordering methods mostly just move entries. An entry holds a cached position for quick
 * access, plus the record number and file name that identify the line once positions have shifted.
 * After the line array changes, ValidateSelection has to run before the positions are used again,
 * because it rebuilds flags and positions from those two keys.
 */
#include "corelink/SelectedLines.h"

#include "corelink/AutoSurvey.h"
#include "geometry/SurveyLine.h"

#include <cctype>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSelectedFlag = CSurveyLine::eFlagDefault;
constexpr uint32_t kSortFlag = 0x0100;
// Heading that CheckLineDirection takes as "no heading". It is compared for equality, so a caller
// has to pass exactly this value.
constexpr double kNoHeading = -999.9;

// Case is ignored, as Windows does for file names, and a null name counts as empty.
bool SameFile(const std::string& a, const char* b) { return CString(a.c_str()).CompareNoCase(b ? b : "") == 0; }

// The cast matters: isdigit is undefined for negative values, which a plain char above 127 can
// have.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Difference of two bearings in degrees brought into [0, 360).
double Wrap360(double d)
{
    // fmod keeps the sign of its first argument, so -30 stays -30 here and the next step lifts it
    // to 330, while 450 becomes 90.
    d = std::fmod(d, 360.0);
    if (d < 0.0)
        d += 360.0;
    return d;
}

} // namespace

double FirstNumberInName(const char* name)
{
    const size_t len = name ? std::strlen(name) : 0;
    size_t start = len;
    // Looks one character ahead, so a digit in the last place is still found: in "A7" the match
    // comes at i = 0 and start becomes 1. A hyphen directly before a digit is taken as a sign, so
    // "LINE-12" gives -12.
    for (size_t i = 0; i + 1 < len; ++i) {
        if (IsDigit(name[i]) || (name[i] == '-' && IsDigit(name[i + 1]))) {
            start = i;
            break;
        }
        if (IsDigit(name[i + 1])) {
            start = i + 1;
            break;
        }
    }
    // Names without a number sort ahead of ordinary numbers in increasing order.
    if (start >= len)
        return -FLT_MAX;
    // atof expects the decimal point of the current C locale, so the same character is accepted
    // while collecting. Of "1.2.3" it converts just the leading 1.2.
    const char point = std::localeconv()->decimal_point[0];
    std::string text(1, name[start]);
    for (size_t k = start + 1; k < len && (IsDigit(name[k]) || name[k] == point); ++k)
        text += name[k];
    return std::atof(text.c_str());
}

CSelectedLines::CSelectedLines(LineArray& lines, EntryArray& selection, const CAutoSurvey& autoSurvey)
    : m_lines(lines), m_selection(selection), m_autoSurvey(autoSurvey)
{
}

// Checks the range only; the slot itself may hold null, and whether the line still belongs to an
// entry is left to IsValidEntry.
CSurveyLine* CSelectedLines::LineAt(int32_t index) const
{
    if (index < 0 || index >= m_lines.GetSize())
        return nullptr;
    return m_lines[index];
}

bool CSelectedLines::IsValidEntry(const sSelectedLine& entry) const
{
    // After the line array has changed, a cached index can lead to a different line; a cleared
    // flag or another record number reveals that.
    const CSurveyLine* line = LineAt(entry.index);
    return line && line->HasLineFlags(kSelectedFlag) && line->record_number == entry.recordNumber;
}

// A stale entry gives null and is not searched for again; repairing positions is the job of
// ValidateSelection.
CSurveyLine* CSelectedLines::LineOfEntry(INT_PTR i) const
{
    if (i < 0 || i >= m_selection.GetSize() || !IsValidEntry(m_selection[i]))
        return nullptr;
    return LineAt(m_selection[i].index);
}

INT_PTR CSelectedLines::FindLine(int32_t recordNumber, const char* fileName, bool unselectedOnly) const
{
    for (INT_PTR i = 0; i < m_lines.GetSize(); ++i) {
        const CSurveyLine* line = m_lines[i];
        if (!line || line->record_number != recordNumber || !SameFile(line->file_name, fileName))
            continue;
        // Skips a selected match but keeps searching, so an unselected line with the same key
        // further on can still be found.
        if (unselectedOnly && line->HasLineFlags(kSelectedFlag))
            continue;
        return i;
    }
    return -1;
}

sSelectedLine CSelectedLines::MakeEntry(INT_PTR lineIndex) const
{
    const CSurveyLine* line = m_lines[lineIndex];
    // The member initialisers zero the whole entry, so the bytes behind a short name are defined
    // as well, which matters because entries are stored byte for byte.
    sSelectedLine entry;
    entry.index = static_cast<int32_t>(lineIndex);
    // The stored name always keeps its terminating NUL.
    std::strncpy(entry.fileName, line->file_name.c_str(), sizeof(entry.fileName) - 1);
    entry.recordNumber = line->record_number;
    return entry;
}

// --- Entries ---------------------------------------------------------------------------

sSelectedLine CSelectedLines::GetSelectionEntry(INT_PTR i) const
{
    if (i < 0 || i >= m_selection.GetSize())
        return sSelectedLine{};
    return m_selection[i];
}

// Does not test whether the line is selected already and would list it twice, so the callers in
// this class look at the flag first.
void CSelectedLines::SelectLine(INT_PTR lineIndex, BOOL atFront)
{
    if (lineIndex < 0 || lineIndex >= m_lines.GetSize() || !m_lines[lineIndex])
        return;
    m_lines[lineIndex]->SetLineFlags(kSelectedFlag, true);
    const sSelectedLine entry = MakeEntry(lineIndex);
    if (atFront)
        m_selection.InsertAt(0, entry);
    else
        m_selection.Add(entry);
}

BOOL CSelectedLines::SelectLineByKey(int32_t recordNumber, const char* fileName, BOOL atFront)
{
    const INT_PTR i = FindLine(recordNumber, fileName, false);
    if (i < 0)
        return FALSE;
    // A line already selected is never added again. It moves to the front by rotation if asked,
    // otherwise it keeps its place, and both cases return TRUE.
    if (m_lines[i]->HasLineFlags(kSelectedFlag)) {
        if (atFront)
            MoveLineToFront(fileName, recordNumber, TRUE);
    } else {
        SelectLine(i, atFront);
    }
    return TRUE;
}

void CSelectedLines::DeselectLine(INT_PTR lineIndex)
{
    if (lineIndex < 0 || lineIndex >= m_lines.GetSize() || !m_lines[lineIndex])
        return;
    m_lines[lineIndex]->SetLineFlags(kSelectedFlag, false);
    // The entry is found by its cached index alone, so the indices must be current when this is
    // called.
    for (INT_PTR k = 0; k < m_selection.GetSize(); ++k) {
        if (m_selection[k].index == lineIndex) {
            m_selection.RemoveAt(k);
            break;
        }
    }
}

INT_PTR CSelectedLines::SelectAllLines()
{
    for (INT_PTR i = 0; i < m_lines.GetSize(); ++i)
        if (m_lines[i] && !m_lines[i]->HasLineFlags(kSelectedFlag))
            SelectLine(i, FALSE);
    // This is the size of the line array, not the number of lines newly selected.
    return m_lines.GetSize();
}

void CSelectedLines::ClearSelection()
{
    // The flags have to be cleared first, because the entries are what leads to the flagged lines.
    for (INT_PTR k = 0; k < m_selection.GetSize(); ++k)
        if (CSurveyLine* line = LineAt(m_selection[k].index))
            line->SetLineFlags(kSelectedFlag, false);
    m_selection.RemoveAll();
}

void CSelectedLines::ValidateSelection()
{
    // Duplicates: later entries naming the same line go.
    const INT_PTR n = m_selection.GetSize();
    // Duplicates are only marked in the pair loop, so its indices stay valid, and are then removed
    // from the back, so that the remaining marks still fit. With entries A, B, A the third is
    // marked and A, B remain.
    std::vector<bool> marked(static_cast<size_t>(n), false);
    for (INT_PTR i = 0; i < n; ++i)
        for (INT_PTR j = i + 1; j < n; ++j)
            if (m_selection[j].recordNumber == m_selection[i].recordNumber &&
                CString(m_selection[j].fileName).CompareNoCase(m_selection[i].fileName) == 0)
                marked[static_cast<size_t>(j)] = true;
    for (INT_PTR j = n - 1; j >= 0; --j)
        if (marked[static_cast<size_t>(j)])
            m_selection.RemoveAt(j);

    // Flags follow the entries.
    for (INT_PTR i = 0; i < m_lines.GetSize(); ++i) {
        CSurveyLine* line = m_lines[i];
        if (!line)
            continue;
        bool listed = false;
        for (INT_PTR k = 0; k < m_selection.GetSize() && !listed; ++k)
            listed = m_selection[k].recordNumber == line->record_number &&
                     SameFile(line->file_name, m_selection[k].fileName);
        line->SetLineFlags(kSelectedFlag, listed);
    }

    // Indices follow the lines; entries of vanished lines go.
    for (INT_PTR k = m_selection.GetSize() - 1; k >= 0; --k) {
        // Selected lines must be included in this search: the pass above has just flagged the
        // listed lines, and skipping them would remove their entries.
        const INT_PTR i = FindLine(m_selection[k].recordNumber, m_selection[k].fileName, false);
        if (i >= 0)
            m_selection[k].index = static_cast<int32_t>(i);
        else
            m_selection.RemoveAt(k);
    }
}

// --- Order -----------------------------------------------------------------------------

void CSelectedLines::SwapSelectionEntries(INT_PTR i, INT_PTR j)
{
    if (i == j)
        return;
    // Taken by value, since slot i is overwritten before its old content goes to slot j.
    const sSelectedLine a = m_selection.GetAt(i); // out of range throws
    m_selection.SetAt(i, m_selection.GetAt(j));
    m_selection.SetAt(j, a);
}

// Moves the entry at position shift to the front and keeps the cyclic order. With five entries and
// shift 2, entry 2 goes to (2 - 2 + 5) % 5 = 0 and entry 0 to 3; shift -1 becomes 4 and brings the
// last entry to the front.
void CSelectedLines::RotateSelection(int /*ignored*/, INT_PTR shift)
{
    const INT_PTR n = m_selection.GetSize();
    // Also keeps an empty list away from the remainder below, which would divide by zero.
    if (n < 2 || shift == 0)
        return;
    // Any shift, larger than the count or negative, rotates by its remainder.
    INT_PTR s = shift % n;
    if (s < 0)
        s += n;
    EntryArray rotated;
    rotated.SetSize(n);
    for (INT_PTR k = 0; k < n; ++k)
        rotated[(k - s + n) % n] = m_selection[k];
    m_selection.Copy(rotated);
}

// For A, B, C, D and line C, rotating gives C, D, A, B, while swapping gives C, B, A, D. A line
// not yet listed is selected at the front; FALSE means that no such unselected line exists either.
BOOL CSelectedLines::MoveLineToFront(const char* fileName, int32_t recordNumber, BOOL rotate)
{
    for (INT_PTR p = 0; p < m_selection.GetSize(); ++p) {
        const sSelectedLine& e = m_selection[p];
        if (e.recordNumber != recordNumber || CString(e.fileName).CompareNoCase(fileName ? fileName : "") != 0)
            continue;
        if (p != 0) {
            if (rotate)
                RotateSelection(0, p);
            else
                SwapSelectionEntries(p, 0);
        }
        return TRUE;
    }
    const INT_PTR i = FindLine(recordNumber, fileName, true);
    if (i < 0)
        return FALSE;
    SelectLine(i, TRUE);
    return TRUE;
}

// Forward turns A, B, C into B, C, A; backward gives C, A, B. A single entry counts as success
// without any move, even when NextLineSelType is 2, because that test comes later.
BOOL CSelectedLines::CycleSelection(BOOL forward)
{
    const INT_PTR n = m_selection.GetSize();
    if (n == 0)
        return FALSE;
    if (n == 1)
        return TRUE;
    if (m_autoSurvey.NextLineSelType == 2)
        return FALSE;
    if (forward) {
        const sSelectedLine first = m_selection[0];
        m_selection.RemoveAt(0);
        m_selection.Add(first);
    } else {
        const sSelectedLine last = m_selection[n - 1];
        m_selection.RemoveAt(n - 1);
        m_selection.InsertAt(0, last);
    }
    return TRUE;
}

void CSelectedLines::SortSelection(int key, BOOL increasing)
{
    // Compares the lines of two entries by the key: negative, zero or positive.
    auto compare = [&](const sSelectedLine& a, const sSelectedLine& b) -> int {
        const CSurveyLine* la = LineAt(a.index);
        const CSurveyLine* lb = LineAt(b.index);
        // An entry without a line compares equal to every other. That is no consistent ordering,
        // which std::sort would require, but the selection loop below copes with it and still
        // ends.
        if (!la || !lb)
            return 0;
        // Compares instead of subtracting, because a difference of 0.4 would be cut to 0 as an
        // int.
        auto cmp = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
        switch (key) {
        case eSortName:
            return std::strcmp(la->line_name.c_str(), lb->line_name.c_str());
        case eSortFileName:
            return std::strcmp(la->file_name.c_str(), lb->file_name.c_str());
        case eSortType:
            return cmp(la->line_type, lb->line_type);
        case eSortNameNumber:
            return cmp(FirstNumberInName(la->line_name.c_str()), FirstNumberInName(lb->line_name.c_str()));
        case eSortStartBearing:
            return cmp(la->GetSectionStartBearing(CSurveyLine::eSelActive),
                       lb->GetSectionStartBearing(CSurveyLine::eSelActive));
        case eSortFlag256:
            return cmp(la->HasLineFlags(kSortFlag) ? 1 : 0, lb->HasLineFlags(kSortFlag) ? 1 : 0);
        default:
            return 0;
        }
    };

    EntryArray sorted;
    while (m_selection.GetSize() > 0) {
        INT_PTR best = 0;
        for (INT_PTR k = 1; k < m_selection.GetSize(); ++k) {
            const int c = compare(m_selection[k], m_selection[best]);
            // The strict test keeps the earliest of equal entries, so ties retain their order in
            // both directions, and an unknown key leaves the list as it was.
            if (increasing ? c < 0 : c > 0)
                best = k;
        }
        sorted.Add(m_selection[best]);
        m_selection.RemoveAt(best);
    }
    m_selection.Copy(sorted);
}

// Returns TRUE only when another entry became the current line. It swaps the two entries, so the
// rest keep their places.
BOOL CSelectedLines::SelectClosestLine(double x, double y)
{
    if (m_selection.GetSize() < 2)
        return FALSE;
    double smallest = 999999999.0;
    INT_PTR winner = 0;
    for (INT_PTR k = 0; k < m_selection.GetSize(); ++k) {
        CSurveyLine* line = LineAt(m_selection[k].index);
        if (!line || line->line_type == CSurveyLine::eLinePoint)
            continue;
        const double d = std::fabs(line->GetCrossTrackAt(x, y, 0.0));
        // Ties go to the later entry: distances 40, 12, 12 choose entry 2, and a line as close as
        // the current one replaces it.
        if (d <= smallest) {
            smallest = d;
            winner = k;
        }
    }
    // Zero means that the first entry is already the closest or that no entry could be measured.
    if (winner == 0)
        return FALSE;
    SwapSelectionEntries(0, winner);
    return TRUE;
}

// --- The current line --------------------------------------------------------------------

CSurveyLine* CSelectedLines::GetFirstSelectedLine() const { return LineOfEntry(0); }

CString CSelectedLines::GetFirstSelectedLineName() const
{
    const CSurveyLine* line = GetFirstSelectedLine();
    return line ? CString(line->line_name.c_str()) : GetSessionResourceText(IDS_SEL_NONAME);
}

int32_t CSelectedLines::GetFirstSelectedLineType() const
{
    const CSurveyLine* line = GetFirstSelectedLine();
    return line ? line->line_type : -1;
}

double CSelectedLines::GetFirstSelectedLineStartBearing() const
{
    const CSurveyLine* line = GetFirstSelectedLine();
    // A line without sections has no first section to ask for a bearing; -1.0 lies outside the
    // range of bearings.
    if (!line || line->GetSectionCount() == 0)
        return -1.0;
    return line->GetSectionStartBearing(CSurveyLine::eSelFirst);
}

CSurveyLine* CSelectedLines::GetSecondSelectedLine() const
{
    const INT_PTR n = m_selection.GetSize();
    if (n == 0)
        return nullptr;
    // With a single entry this is index 0, so the current line is also its own second line.
    return LineOfEntry(n - 1 < 1 ? n - 1 : 1);
}

// An empty list asks for entry -1, which LineOfEntry answers with null.
CSurveyLine* CSelectedLines::GetLastSelectedLine() const { return LineOfEntry(m_selection.GetSize() - 1); }

// --- Checks ---------------------------------------------------------------------------------

BOOL CSelectedLines::CheckLineDirection(double x, double y, double heading)
{
    // Type 1 compares the heading with the line's bearing, type 2 compares the distances to its
    // two ends, and other values never turn the line.
    const int type = m_autoSurvey.LineBearingType;
    if (type == 0 || (type == 1 && heading == kNoHeading))
        return FALSE;
    CSurveyLine* line = GetFirstSelectedLine();
    if (!line || line->line_type == CSurveyLine::eLinePoint)
        return FALSE;
    bool reverse = false;
    if (type == 1) {
        // The angle is folded to 0 to 180: heading 350 against bearing 10 gives 340, then 20, and
        // the line stays; heading 200 gives 190, then 170, and it is reversed.
        double d = Wrap360(heading - line->GetActiveBearing());
        if (d > 180.0)
            d = 360.0 - d;
        // The limit lies beyond a right angle, so a nearly square approach does not flip a
        // straight line back and forth: at 105 it turns and is left with 75.
        reverse = d > 100.0;
    } else if (type == 2) {
        reverse = line->GetDistanceToStart(x, y) > line->GetDistanceToEnd(x, y);
    }
    if (!reverse)
        return FALSE;
    // A single line flips as a whole; a route keeps its active section.
    line->Reverse(line->line_type == CSurveyLine::eLineRoute);
    return TRUE;
}

// Expects the single lines to alternate in direction, as when running to and fro, and returns the
// resource id of a warning or 0.
UINT CSelectedLines::CheckWaypointSelection() const
{
    bool inconsistent = false;
    bool notSingle = false;
    double forward = 0.0;
    double backward = 0.0;
    int n = 0;
    for (INT_PTR k = 0; k < m_selection.GetSize(); ++k) {
        const CSurveyLine* line = LineAt(m_selection[k].index);
        if (!line)
            continue;
        if (line->line_type != CSurveyLine::eLineSingle) {
            notSingle = true;
            continue;
        }
        const double bearing = line->GetOverallBearing();
        ++n;
        if (n == 1) {
            forward = bearing;
            backward = Wrap360(bearing + 180.0);
            continue;
        }
        // Odd lines are compared with the first bearing, even ones with its opposite. Bearings 90,
        // 270, 91 pass, while 90, 95 give 95 - 270 = -175, wrapped to 185, and fail. Skipped
        // entries do not advance n.
        const double d = Wrap360(bearing - (n % 2 == 1 ? forward : backward));
        // Two degrees are allowed either way; a deviation of -1 shows up as 359 after wrapping.
        if (d > 2.0 && d < 358.0)
            inconsistent = true;
    }
    if (inconsistent)
        return notSingle ? static_cast<UINT>(IDS_SEL_BEARINGS_INCONSISTENT_NOT_SINGLE) : static_cast<UINT>(IDS_SEL_BEARINGS_INCONSISTENT);
    return notSingle ? static_cast<UINT>(IDS_SEL_NOT_SINGLE) : 0u;
}
