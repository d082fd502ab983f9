/*
 * Checks how a selection of survey lines is built, sorted, turned, repaired and queried. The
 * fixture owns the lines and hands CSelectedLines the line array, the selection array and the
 * automatic survey settings, which the tests also change directly. A selection entry names a line
 * by index, file name and record number, while the line itself carries a flag; the two have to
 * agree for an entry to count. Tests add lines first, then act through sel and read the resulting
 * order by name. The first entry is the current line, so most operations are judged by what ends
 * up in front.
 */
#include "corelink/SelectedLines.h"

#include "corelink/AutoSurvey.h"
#include "geometry/SurveyLine.h"
#include "platform/mfc/Exceptions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// For a point only x0 and y0 are used; the second pair is a filler.
struct LineSpec {
    const char* name;
    const char* file;
    int32_t record;
    int32_t type; // 0 point, 1 single (x0,y0)->(x1,y1)
    double x0, y0, x1, y1;
};

// A session-like owner of lines and a selection.
class SelectionFixture : public ::testing::Test {
protected:
    // Lines get their index from the order of these calls, and the tests select by that index.
    void AddLine(const LineSpec& s)
    {
        auto line = std::make_unique<CSurveyLine>(s.file, s.name, s.type, s.record, 0);
        if (s.type == CSurveyLine::eLinePoint)
            line->SetToPoint(s.x0, s.y0, 0.0, 0.0, 0.0);
        else
            line->SetToSection(s.x0, s.y0, 0.0, s.x1, s.y1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        line->SetLineFlags(CSurveyLine::eFlagDefault, false); // not selected
        // The plain pointer must be taken before the move below empties the unique_ptr. It stays
        // valid afterwards, because moving the owner does not move the line.
        lines.Add(line.get());
        owned.push_back(std::move(line));
    }
    // Northward single lines at x = 0, 50, 100, ... named by the caller.
    void AddNorthLines(const std::vector<const char*>& names)
    {
        // Records restart at 1 on each call, so lines from AddLine or an earlier call can end up
        // with the same file and record.
        int32_t record = 1;
        for (const char* n : names) {
            // Taken from the record before it is incremented: records 1, 2 and 3 lie at x = 0, 50
            // and 100.
            const double x = 50.0 * (record - 1);
            AddLine({n, "a.zmt", record++, 1, x, 0.0, x, 100.0});
        }
    }
    // Looks names up by the entry's index alone, without a range check, so call it only while the
    // indexes fit the line array.
    std::vector<std::string> Order() const
    {
        std::vector<std::string> out;
        for (INT_PTR k = 0; k < selection.GetSize(); ++k)
            out.push_back(lines[selection[k].index]->line_name);
        return out;
    }
    // The flag on the line, as opposed to the entry in the selection; tests check both to see that
    // they move together.
    bool Selected(int i) const { return lines[i]->HasLineFlags(CSurveyLine::eFlagDefault); }

    // Declared first, so the lines are destroyed last, after the arrays that point to them and
    // after sel.
    std::vector<std::unique_ptr<CSurveyLine>> owned;
    CArray<CSurveyLine*> lines;
    CArray<sSelectedLine> selection;
    CAutoSurvey autoSurvey;
    // Must follow the three members it is built from, as members are constructed in the order of
    // declaration.
    CSelectedLines sel{lines, selection, autoSurvey};
};

using Names = std::vector<std::string>;

// The scan takes the first number, with its sign, and stops at what no longer fits: "L1.2.3" gives
// 1.2. Names without a number give -FLT_MAX, and so does the single character "5", while "5a"
// gives 5.
TEST(FirstNumberInName, ScansLikeTheSortKey)
{
    struct Case {
        const char* name;
        double expected;
    } cases[] = {
        {"L10", 10.0}, {"L2", 2.0},       {"X", -FLT_MAX},    {"5", -FLT_MAX}, {"", -FLT_MAX},
        {"-5", -5.0},  {"a-1.5b", -1.5},  {"5a", 5.0},        {"ab12.5x", 12.5}, {"Line", -FLT_MAX},
        {"L-", -FLT_MAX}, {"L1.2.3", 1.2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstNumberInName(c.name), c.expected) << c.name;
}

TEST_F(SelectionFixture, SortByFirstNumberInName)
{
    // The keys are -FLT_MAX, 10 and 2. A name without a number therefore comes first when
    // increasing and last when decreasing.
    AddNorthLines({"X", "L10", "L2"});
    sel.SelectAllLines();
    sel.SortSelection(CSelectedLines::eSortNameNumber, TRUE);
    EXPECT_EQ(Order(), (Names{"X", "L2", "L10"}));
    sel.SortSelection(CSelectedLines::eSortNameNumber, FALSE);
    EXPECT_EQ(Order(), (Names{"L10", "L2", "X"}));
    // Names compare as text for key 0: "L10" < "L2" < "X".
    sel.SortSelection(CSelectedLines::eSortName, TRUE);
    EXPECT_EQ(Order(), (Names{"L10", "L2", "X"}));
}

// A1 and B1 share the key 1 and keep their order in both directions; a decreasing sort is not
// simply the reverse of an increasing one.
TEST_F(SelectionFixture, SortTieKeepsFirstFound)
{
    AddNorthLines({"A1", "B1", "C0"});
    sel.SelectAllLines();
    sel.SortSelection(CSelectedLines::eSortNameNumber, FALSE);
    EXPECT_EQ(Order(), (Names{"A1", "B1", "C0"}));
    sel.SortSelection(CSelectedLines::eSortNameNumber, TRUE);
    EXPECT_EQ(Order(), (Names{"C0", "A1", "B1"}));
}

TEST_F(SelectionFixture, SortByOtherKeys)
{
    AddLine({"A", "b.zmt", 1, 1, 0, 0, 0, 100});  // bearing 0
    AddLine({"B", "C.zmt", 2, 0, 5, 5, 0, 0});    // point: bearing 0
    AddLine({"C", "a.zmt", 3, 1, 0, 0, 100, 0});  // bearing 90
    // Only line B carries this bit, 256 in decimal, which is what eSortFlag256 sorts by.
    lines[1]->SetLineFlags(0x0100, true);
    sel.SelectAllLines();
    struct Case {
        int key;
        BOOL increasing;
        Names expected;
    } cases[] = {
        {CSelectedLines::eSortFileName, TRUE, {"B", "C", "A"}}, // "C.zmt" < "a.zmt" < "b.zmt" by case
        {CSelectedLines::eSortFileName, FALSE, {"A", "C", "B"}},
        {CSelectedLines::eSortType, TRUE, {"B", "A", "C"}},
        {CSelectedLines::eSortType, FALSE, {"A", "C", "B"}},
        {CSelectedLines::eSortStartBearing, FALSE, {"C", "A", "B"}},
        {CSelectedLines::eSortFlag256, FALSE, {"B", "A", "C"}},
        {CSelectedLines::eSortFlag256, TRUE, {"A", "C", "B"}},
    };
    for (const Case& c : cases) {
        // Ties keep the order they had, so each case has to start from A, B, C. For the type, for
        // example, A and C are both 1, and "A, C, B" holds only from this start.
        sel.SortSelection(CSelectedLines::eSortName, TRUE); // a known start
        sel.SortSelection(c.key, c.increasing);
        EXPECT_EQ(Order(), c.expected) << c.key << " " << c.increasing;
    }
}

// A positive shift moves entries from the front to the end, and any shift is reduced by the size
// of the selection. With three entries 7 acts like 1, and -8 also acts like 1, as -8 + 9 = 1.
TEST_F(SelectionFixture, RotateTakesAnyShift)
{
    struct Case {
        INT_PTR shift;
        Names expected;
    } cases[] = {
        {0, {"A", "B", "C"}},  {1, {"B", "C", "A"}},  {2, {"C", "A", "B"}},  {3, {"A", "B", "C"}},
        {4, {"B", "C", "A"}},  {7, {"B", "C", "A"}},  {-1, {"C", "A", "B"}}, {-4, {"C", "A", "B"}},
        {-3, {"A", "B", "C"}}, {-8, {"B", "C", "A"}},
    };
    AddNorthLines({"A", "B", "C"});
    sel.SelectAllLines();
    for (const Case& c : cases) {
        // Each case turns the same starting order, so the selection is saved before the call and
        // put back after it.
        CArray<sSelectedLine> saved;
        saved.Copy(selection);
        EXPECT_NO_THROW(sel.RotateSelection(0, c.shift));
        EXPECT_EQ(Order(), c.expected) << c.shift;
        selection.Copy(saved);
    }
}

TEST_F(SelectionFixture, ClosestLineBecomesCurrent)
{
    AddNorthLines({"A", "B", "C"});
    AddLine({"P", "a.zmt", 9, 0, 48.0, 50.0, 0, 0}); // a point right at the position is ignored
    sel.SelectAllLines();
    // Line C at x = 100 is nearest to 97. It changes places with A; a rotation would have given C,
    // A, B, P instead.
    EXPECT_TRUE(sel.SelectClosestLine(97.0, 50.0));
    EXPECT_EQ(Order(), (Names{"C", "B", "A", "P"}));
    EXPECT_FALSE(sel.SelectClosestLine(99.0, 50.0)); // already current
    // B at x = 50 and the point P at x = 48 are equally near, and P stands later in the selection.
    // B can win only because points do not take part.
    EXPECT_TRUE(sel.SelectClosestLine(49.0, 50.0));
    EXPECT_EQ(sel.GetFirstSelectedLineName(), CString("B"));
}

TEST_F(SelectionFixture, ClosestLineEqualDistanceTakesLater)
{
    AddNorthLines({"A", "B"});
    sel.SelectAllLines();
    // Halfway between x = 0 and x = 50. If the current line A won the tie, the call would return
    // FALSE and change nothing.
    EXPECT_TRUE(sel.SelectClosestLine(25.0, 50.0));
    EXPECT_EQ(Order(), (Names{"B", "A"}));
}

// Line B runs right through the position but is not selected, so it is no candidate, and a single
// entry leaves nothing to choose.
TEST_F(SelectionFixture, ClosestLineNeedsTwoEntries)
{
    AddNorthLines({"A", "B"});
    sel.SelectLine(0, FALSE);
    EXPECT_FALSE(sel.SelectClosestLine(50.0, 50.0));
}

TEST_F(SelectionFixture, WaypointCheck)
{
    // Lines: 0 north, 1 south, 2 north, 3 point, 4 north 1 degree off.
    AddLine({"N1", "a.zmt", 1, 1, 0, 0, 0, 100});
    AddLine({"S1", "a.zmt", 2, 1, 50, 100, 50, 0});
    AddLine({"N2", "a.zmt", 3, 1, 100, 0, 100, 100});
    AddLine({"P", "a.zmt", 4, 0, 5, 5, 0, 0});
    // The end is 1.7 off over a length of 100, about 0.97 degrees, which the check still accepts
    // as north.
    AddLine({"N3", "a.zmt", 5, 1, 150, 0, 151.7, 100});
    // Neighbouring lines must run in opposite directions. Points are reported but skipped in that
    // comparison: {0, 3, 1} compares north with south and is only "not single", while {0, 3, 2}
    // compares north with north and gets the combined message.
    struct Case {
        std::vector<int> order;
        UINT expected;
    } cases[] = {
        {{0, 1, 2}, 0},
        {{0, 1, 4}, 0},
        {{1, 0, 1}, 0},
        {{0, 2}, IDS_SEL_BEARINGS_INCONSISTENT},
        {{0, 1, 1}, IDS_SEL_BEARINGS_INCONSISTENT},
        {{0, 3, 1}, IDS_SEL_NOT_SINGLE},
        {{3}, IDS_SEL_NOT_SINGLE},
        {{0, 3, 2}, IDS_SEL_BEARINGS_INCONSISTENT_NOT_SINGLE},
        {{}, 0},
    };
    for (const Case& c : cases) {
        // Entries are written straight into the array, so the lines' flags stay clear; this check
        // does not depend on them. Record i + 1 matches the records given above.
        selection.RemoveAll();
        for (int i : c.order)
            selection.Add(sSelectedLine{i, "a.zmt", i + 1});
        EXPECT_EQ(sel.CheckWaypointSelection(), c.expected) << c.order.size();
    }
    EXPECT_NE(GetSessionResourceText(IDS_SEL_NOT_SINGLE).Find("Only single lines are supported"), -1);
}

TEST_F(SelectionFixture, SelectDeselectKeepFlagsInStep)
{
    AddNorthLines({"A", "B", "C"});
    sel.SelectLine(1, FALSE);
    // TRUE puts the line at the front, FALSE appends it, hence C before B.
    sel.SelectLine(2, TRUE);
    sel.SelectLine(7, TRUE); // no such line
    EXPECT_EQ(Order(), (Names{"C", "B"}));
    EXPECT_TRUE(Selected(1) && Selected(2) && !Selected(0));
    sel.DeselectLine(2);
    EXPECT_EQ(Order(), (Names{"B"}));
    EXPECT_FALSE(Selected(2));
    // Returns the size of the whole selection, not the number added. B was already selected and
    // keeps its place; the missing lines follow in index order.
    EXPECT_EQ(sel.SelectAllLines(), 3);
    EXPECT_EQ(Order(), (Names{"B", "A", "C"}));
    sel.ClearSelection();
    EXPECT_EQ(selection.GetSize(), 0);
    EXPECT_FALSE(Selected(0) || Selected(1) || Selected(2));
}

// A key is a record number plus a file name. Selecting by key with TRUE, or moving to the front,
// also reorders lines that are already selected.
TEST_F(SelectionFixture, SelectByKeyAndMoveToFront)
{
    AddNorthLines({"A", "B", "C", "D"});
    EXPECT_FALSE(sel.SelectLineByKey(1, "other.zmt", FALSE));
    EXPECT_TRUE(sel.SelectLineByKey(1, "A.ZMT", FALSE)); // file names without case
    EXPECT_TRUE(sel.SelectLineByKey(2, "a.zmt", FALSE));
    EXPECT_TRUE(sel.SelectLineByKey(3, "a.zmt", FALSE));
    EXPECT_TRUE(sel.SelectLineByKey(1, "a.zmt", FALSE)); // already selected: stays
    EXPECT_EQ(Order(), (Names{"A", "B", "C"}));
    EXPECT_TRUE(sel.SelectLineByKey(3, "a.zmt", TRUE)); // moved with rotation
    EXPECT_EQ(Order(), (Names{"C", "A", "B"}));
    // Without rotation B and the front entry change places: C, A, B becomes B, A, C.
    EXPECT_TRUE(sel.MoveLineToFront("a.zmt", 2, FALSE)); // swapped
    EXPECT_EQ(Order(), (Names{"B", "A", "C"}));
    EXPECT_TRUE(sel.MoveLineToFront("a.zmt", 4, FALSE)); // selected at the front
    EXPECT_EQ(Order(), (Names{"D", "B", "A", "C"}));
    EXPECT_TRUE(Selected(3));
    // No line has record 5, so nothing can be selected and the call reports failure.
    EXPECT_FALSE(sel.MoveLineToFront("a.zmt", 5, TRUE));
}

TEST_F(SelectionFixture, SwapOutOfRangeThrows)
{
    AddNorthLines({"A", "B"});
    sel.SelectAllLines();
    sel.SwapSelectionEntries(0, 1);
    EXPECT_EQ(Order(), (Names{"B", "A"}));
    // Equality is tested before the range, so 5 and 5 pass although there are just two entries.
    sel.SwapSelectionEntries(5, 5); // equal indexes: nothing
    // One index just past the end and one just below zero. The order check after the loop shows
    // that a refused swap has changed nothing.
    for (auto [i, j] : {std::pair<INT_PTR, INT_PTR>{0, 2}, {-1, 0}}) {
        bool thrown = false;
        try {
            sel.SwapSelectionEntries(i, j);
        } catch (CInvalidArgException* e) {
            thrown = true;
            e->Delete();
        }
        EXPECT_TRUE(thrown) << i << "," << j;
    }
    EXPECT_EQ(Order(), (Names{"B", "A"}));
}

TEST_F(SelectionFixture, Cycle)
{
    AddNorthLines({"A", "B", "C"});
    // An empty selection cannot be cycled, whereas a single entry counts as success although its
    // order cannot change.
    EXPECT_FALSE(sel.CycleSelection(TRUE));
    sel.SelectLine(0, FALSE);
    EXPECT_TRUE(sel.CycleSelection(TRUE));
    sel.SelectLine(1, FALSE);
    sel.SelectLine(2, FALSE);
    EXPECT_TRUE(sel.CycleSelection(TRUE));
    EXPECT_EQ(Order(), (Names{"B", "C", "A"}));
    EXPECT_TRUE(sel.CycleSelection(FALSE));
    EXPECT_EQ(Order(), (Names{"A", "B", "C"}));
    // With this setting the selection is left alone and the call returns FALSE.
    autoSurvey.NextLineSelType = 2;
    EXPECT_FALSE(sel.CycleSelection(TRUE));
    EXPECT_EQ(Order(), (Names{"A", "B", "C"}));
}

TEST_F(SelectionFixture, ValidateRepairsAfterLineChanges)
{
    AddNorthLines({"A", "B", "C"});
    sel.SelectAllLines();
    // Same file, apart from case, and same record as the first entry, so it counts as a duplicate.
    selection.Add(sSelectedLine{0, "A.zmt", 1});  // duplicate of A
    selection.Add(sSelectedLine{0, "a.zmt", 42}); // no such line
    lines[1]->SetLineFlags(CSurveyLine::eFlagDefault, false);
    // Line A leaves the list: the others move up.
    lines.RemoveAt(0);
    // Line A has left the array but is still kept alive by owned, so this access is valid.
    owned.front()->SetLineFlags(CSurveyLine::eFlagDefault, false);
    // Entries are matched by file and record, not by index. B and C are found again at 0 and 1,
    // the entries for A and for record 42 go, and B gets its lost flag back.
    sel.ValidateSelection();
    ASSERT_EQ(selection.GetSize(), 2);
    EXPECT_EQ(Order(), (Names{"B", "C"}));
    EXPECT_EQ(selection[0].index, 0);
    EXPECT_EQ(selection[1].index, 1);
    EXPECT_TRUE(Selected(0) && Selected(1));
}

TEST_F(SelectionFixture, CurrentLineQueries)
{
    // With nothing selected each query has its own answer for "no line": nullptr, "Noname" or -1.
    EXPECT_EQ(sel.GetFirstSelectedLine(), nullptr);
    EXPECT_EQ(sel.GetFirstSelectedLineName(), CString("Noname"));
    EXPECT_EQ(sel.GetFirstSelectedLineType(), -1);
    EXPECT_EQ(sel.GetFirstSelectedLineStartBearing(), -1.0);
    EXPECT_EQ(sel.GetSecondSelectedLine(), nullptr);
    EXPECT_EQ(sel.GetLastSelectedLine(), nullptr);
    AddLine({"E", "a.zmt", 1, 1, 0, 0, 100, 0});
    // Line "x" gets the same file and record as "E". That does no harm here, as the lines are
    // selected by index.
    AddNorthLines({"x", "B"});
    sel.SelectLine(0, FALSE);
    EXPECT_EQ(sel.GetSecondSelectedLine(), lines[0]); // one entry: the first
    sel.SelectLine(2, FALSE);
    EXPECT_EQ(sel.GetFirstSelectedLine(), lines[0]);
    EXPECT_EQ(sel.GetFirstSelectedLineType(), 1);
    EXPECT_NEAR(sel.GetFirstSelectedLineStartBearing(), 90.0, 1e-9);
    EXPECT_EQ(sel.GetSecondSelectedLine(), lines[2]);
    EXPECT_EQ(sel.GetLastSelectedLine(), lines[2]);
    // An entry whose line lost its flag or changed record is not valid.
    lines[0]->SetLineFlags(CSurveyLine::eFlagDefault, false);
    EXPECT_EQ(sel.GetFirstSelectedLine(), nullptr);
    EXPECT_EQ(sel.GetFirstSelectedLineName(), CString("Noname"));
    // The entry still holds record 2, so it no longer matches the line its index leads to.
    lines[2]->record_number = 99;
    EXPECT_EQ(sel.GetLastSelectedLine(), nullptr);
    // An index past the end of the array is treated as "no line" too.
    selection[0].index = 17;
    EXPECT_EQ(sel.GetFirstSelectedLineType(), -1);
}

// In this mode the line is reversed when the heading differs from its bearing by more than 100
// degrees. The first call passes -999.9, which never turns the line.
TEST_F(SelectionFixture, LineDirectionByHeading)
{
    AddNorthLines({"A"});
    sel.SelectLine(0, FALSE);
    autoSurvey.LineBearingType = 1;
    EXPECT_FALSE(sel.CheckLineDirection(0.0, 0.0, -999.9));
    EXPECT_FALSE(sel.CheckLineDirection(0.0, 50.0, 95.0)); // within 100 degrees
    EXPECT_FALSE(lines[0]->HasLineFlags(CSurveyLine::eFlagReversed));
    // The line runs north, so the difference is 170 degrees and the line is turned round.
    EXPECT_TRUE(sel.CheckLineDirection(0.0, 50.0, 170.0));
    EXPECT_TRUE(lines[0]->HasLineFlags(CSurveyLine::eFlagReversed));
    autoSurvey.LineBearingType = 0;
    // The line is reversed by now, so heading 0 runs against it; the call still returns FALSE
    // because type 0 does no check.
    EXPECT_FALSE(sel.CheckLineDirection(0.0, 50.0, 0.0));
}

// The line runs from y = 0 to y = 100, and the end nearer to the position becomes its start. At y
// = 110 the far end is 10 away and the old start 110, so the line is reversed; the heading plays
// no part.
TEST_F(SelectionFixture, LineDirectionByPosition)
{
    AddNorthLines({"A"});
    sel.SelectLine(0, FALSE);
    autoSurvey.LineBearingType = 2;
    EXPECT_FALSE(sel.CheckLineDirection(0.0, -10.0, -999.9)); // nearer the start
    EXPECT_TRUE(sel.CheckLineDirection(0.0, 110.0, -999.9));
    EXPECT_NEAR(lines[0]->GetSectionStartY(CSurveyLine::eSelFirst), 100.0, 1e-9);
}

} // namespace
