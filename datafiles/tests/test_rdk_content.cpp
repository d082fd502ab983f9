/*
 * Exercises the document in memory: fixes, history, survey period, links from pings to node
 * records, sorting and ranges along the survey line, and marks and lists of systems. Small helpers
 * build documents whose positions follow from their times, so expected results can be worked out
 * by hand. Ping links are plain pointers into the nodes' record arrays, so whatever grows, sorts,
 * copies or removes records must be followed by linking again. Tests that edit the node array
 * directly call LinkPingsToNodes themselves; the others expect the document's own methods to keep
 * the links right.
 */
#include "datafiles/RDK.h"
#include "datafiles/tests/record_fixture.h"

#include <limits>
#include <memory>

namespace {

using namespace rdktest;

CFixData FixAt(LONG n, double t)
{
    CFixData f;
    f.SetFix(n, t);
    return f;
}

// The position is (x, 2x, -x), so a mix-up of axes shows in the results. Passing false for valid
// just leaves out flag 0x40000.
CPing PingAt(double t, double x, bool valid = true)
{
    CPing p;
    p.m_dTime = t;
    p.SetPosition(3, x, 2.0 * x, -x);
    if (valid)
        p.m_nFlags |= 0x40000;
    return p;
}

// One system (id 3) with one transducer (node 77) of pings at the times.
std::unique_ptr<CRDK> DocWithPings(std::initializer_list<std::pair<double, bool>> pings)
{
    auto r = std::make_unique<CRDK>();
    CSystem s;
    s.m_nSystem = 3;
    CTransducer t;
    t.m_nSystem = 3;
    t.m_nNode = 77;
    for (auto [time, valid] : pings) {
        CPing p = PingAt(time, time * 10.0, valid);
        t.m_Pings.Add(p);
    }
    s.AddTransducer(t);
    r->m_Systems.Add(s);
    // The transducer was added to a local system that was then copied into the document. Its back
    // pointer has to name the system in the array, not the local one that is about to go.
    r->LinkTransducersToSystems();
    return r;
}

// Here x equals the time itself, unlike the pings of DocWithPings, whose x is ten times their
// time. Records are added in the order given, which several tests leave unsorted on purpose.
CRDKNode NodeOf(LONG id, std::initializer_list<double> times)
{
    CRDKNode n;
    n.m_nNode = id;
    for (double t : times) {
        CRDKNodeData d;
        d.m_dTime = t;
        d.SetPosition(3, t, 0.0, 0.0);
        n.AddNodeData(d);
    }
    return n;
}

// Every linked ping names the record of its own time in r's own nodes.
void ExpectLinksSound(CRDK& r, int expected)
{
    // Counting the links as well as checking them catches a link that was lost, not just one that
    // points to the wrong place.
    int linked = 0;
    for (INT_PTR s = 0; s < r.m_Systems.GetSize(); ++s)
        for (INT_PTR t = 0; t < r.m_Systems[s].m_Transducers.GetSize(); ++t)
            for (INT_PTR p = 0; p < r.m_Systems[s].m_Transducers[t].m_Pings.GetSize(); ++p) {
                const CPing& ping = r.m_Systems[s].m_Transducers[t].m_Pings[p];
                if (!ping.m_pNodeData)
                    continue;
                ++linked;
                bool inOwn = false;
                for (INT_PTR k = 0; k < r.m_Nodes.GetSize(); ++k) {
                    const auto& data = r.m_Nodes[k].m_Data;
                    // Compares addresses only, without reading through the link, because a stale
                    // one may point to freed memory. The empty check comes first since an empty
                    // array has no element 0.
                    if (!data.IsEmpty() && ping.m_pNodeData >= &data[0] && ping.m_pNodeData <= &data[data.GetSize() - 1])
                        inOwn = true;
                }
                EXPECT_TRUE(inOwn);
                if (inOwn) { // only then may it be read
                    EXPECT_EQ(ping.m_pNodeData->m_dTime, ping.m_dTime);
                }
            }
    EXPECT_EQ(linked, expected);
}

TEST(RdkContent, FixLookupsAndNumbers)
{
    CRDK r;
    for (LONG n : {5, 3, 9})
        r.AddFix(FixAt(n, n * 10.0));
    // An empty document holds -1 as its lowest number, so the first fix has to replace it: 5 sets
    // both ends, then 3 lowers the minimum and 9 raises the maximum.
    EXPECT_EQ(r.m_nMinFix, 3);
    EXPECT_EQ(r.m_nMaxFix, 9);
    EXPECT_TRUE(r.m_bModified);

    CRDK f;
    EXPECT_EQ(f.FindFixAtOrBefore(CHVLTime(), -1), -1);
    for (double t : {10.0, 20.0, 30.0})
        f.AddFix(FixAt(1, 59000.0 * 86400 + t));
    auto at = [](double s) {
        CHVLTime t;
        t.SetTotalSeconds(59000.0 * 86400 + s);
        return t;
    };
    // The fixes lie at 10, 20 and 30, indexes 0 to 2. A start of -1 searches the whole list, and
    // an exact hit at 20 answers both searches with 1. Start 3 is one past the end: searching back
    // from it still finds index 1 for time 25, searching forward finds nothing. A start of -2
    // finds nothing either way.
    struct Case {
        double t;
        int start, before, after;
    } cases[] = {{25.0, -1, 1, 2}, {35.0, -1, 2, -1}, {5.0, -1, -1, 0}, {20.0, -1, 1, 1}, {25.0, 3, 1, -1},
                 {25.0, -2, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.FindFixAtOrBefore(at(c.t), c.start), c.before) << c.t << " " << c.start;
        EXPECT_EQ(f.FindFixAtOrAfter(at(c.t), c.start), c.after) << c.t << " " << c.start;
    }
}

TEST(RdkContent, ChangesOnUnknownSystemsAndHistory)
{
    CRDK r;
    CPointData p;
    // The document has no systems, so the point is dropped and the document does not count as
    // modified.
    p.m_nSystem = 9;
    r.AddPointData(p);
    EXPECT_FALSE(r.m_bModified);
    EXPECT_EQ(r.GrowPointData(3, p), nullptr);

    CHVLTime t(2024, 1, 1, 0, 0, 0.0);
    // The last argument 2 closes an item and 1 opens one. With nothing open to close, no item is
    // made, yet the document is still marked as modified.
    r.UpdateHistory(t, 1, 2);
    EXPECT_TRUE(r.m_bModified);
    EXPECT_TRUE(r.m_History.m_Items.IsEmpty());
    r.UpdateHistory(t, 5, 1);
    // Closes the item opened just above, so the count stays at one and its end becomes valid.
    r.UpdateHistory(CHVLTime(2024, 1, 2, 0, 0, 0.0), 5, 2);
    ASSERT_EQ(r.m_History.m_Items.GetSize(), 1);
    EXPECT_TRUE(r.m_History.m_Items[0]->m_End.IsValid());

    // The later ping comes first, so the period must come from the smallest and largest times, 50
    // and 100, not from the first and last ping.
    auto d = DocWithPings({{100.0, true}, {50.0, true}});
    d->m_Systems[0].m_Transducers[0].m_Pings[0].m_nFlags |= 0x80000;
    EXPECT_FALSE(d->HasValidSurveyPeriod());
    ASSERT_TRUE(d->UpdateSurveyPeriod());
    // The second call must update the existing item instead of adding another.
    ASSERT_TRUE(d->UpdateSurveyPeriod());
    ASSERT_EQ(d->m_History.CountItems(1), 1);
    const CHistoryItem* item = d->m_History.FindItem(1, 1);
    EXPECT_STREQ(item->m_strRemark, "Online Tide Applied");
    EXPECT_DOUBLE_EQ(item->m_Start.GetTotalSeconds(), 50.0);
    EXPECT_DOUBLE_EQ(item->m_End.GetTotalSeconds(), 100.0);
    EXPECT_TRUE(d->HasValidSurveyPeriod());

    CRDK none;
    EXPECT_FALSE(none.UpdateSurveyPeriod());
    EXPECT_FALSE(none.ComputeKpRange(nullptr, FALSE));
}

TEST(RdkContent, InterpolateFixPositions)
{
    // Only the pings at 10 and 20 are valid, with x of 100 and 200. The fix at 5 lies before both
    // and is extended from them: 100 - 5 * 10 = 50.
    auto r = DocWithPings({{10.0, true}, {20.0, true}, {30.0, false}});
    CFixData keep = FixAt(4, 40.0);
    keep.m_dX = 7.0;
    for (const CFixData& f : {FixAt(1, 5.0), FixAt(2, 20.0), FixAt(3, 25.0), keep})
        r->AddFix(f);
    // The document has a single system with a single transducer, so index 1 is out of range and
    // the call reports failure.
    EXPECT_FALSE(r->InterpolateFixPositions(1, 0));
    ASSERT_TRUE(r->InterpolateFixPositions(0, 0));
    // x of a ping is ten times its time
    EXPECT_DOUBLE_EQ(r->m_Fixes[0].m_dX, 50.0); // extrapolated from pings 0 and 1
    EXPECT_DOUBLE_EQ(r->m_Fixes[1].m_dX, 200.0);
    EXPECT_DOUBLE_EQ(r->m_Fixes[1].m_dY, 400.0);
    EXPECT_DOUBLE_EQ(r->m_Fixes[3].m_dX, 7.0); // after the last valid ping: kept
    // A single ping gives no second point to interpolate with.
    auto one = DocWithPings({{10.0, true}});
    EXPECT_FALSE(one->InterpolateFixPositions(0, 0));
}

TEST(RdkContent, FixPositionsFromNode)
{
    CRDK r;
    r.AddFix(FixAt(1, 15.0));
    // A node without records must neither throw nor touch the fix, whose x stays 3.
    CRDKNode empty;
    empty.m_nNode = 1;
    r.AddNode(empty);
    r.m_Fixes[0].m_dX = 3.0;
    EXPECT_NO_THROW(r.ComputeFixPositionsFromNode());
    EXPECT_EQ(r.m_Fixes[0].m_dX, 3.0);
    // Merges into the empty node of the same number. The records arrive in reverse order, but the
    // fix at 15 lies halfway between 10 and 20 and must get x = 15.
    r.AddNode(NodeOf(1, {20.0, 10.0}));
    r.ComputeFixPositionsFromNode();
    EXPECT_NEAR(r.m_Fixes[0].m_dX, 15.0, 0.01);
}

TEST(RdkContent, PingLinksInAnyTimeOrder)
{
    // Pings out of time order, repeated, between, before and after the
    // node's records, and one without a time: each links to the record of
    // its own time, or to none.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto r = DocWithPings({{5.0, true}, {1.0, true}, {3.0, true}, {3.0, true}, {9.0, true}, {0.5, true}, {7.0, true},
                           {2.0, true}, {nan, true}, {4.0, true}, {1.0, true}, {6.5, true}, {7.0, true}});
    r->AddNode(NodeOf(77, {4.0, 1.0, 2.0, 3.0, 5.0, 6.0, 7.0}));
    // Of the 13 pings, those at 9, 0.5 and 6.5 have no record of their time, and NaN equals
    // nothing, which leaves 9 links.
    ExpectLinksSound(*r, 9);
}

TEST(RdkContent, PingLinksFollowNodeChanges)
{
    auto r = DocWithPings({{1.0, true}, {2.0, true}, {3.0, true}});
    // No record has time 2 yet, so the middle ping stays without a link until the merge below.
    r->AddNode(NodeOf(77, {3.0, 1.0}));
    ExpectLinksSound(*r, 2);
    // A merge grows the record array; an unsorted merged node then sorted.
    r->AddNode(NodeOf(77, {2.0}));
    ExpectLinksSound(*r, 3);
    // Sorting moves records inside the same array. An old link would still point into it but at a
    // record of another time, which the time comparison catches.
    r->ComputeFixPositionsFromNode();
    ExpectLinksSound(*r, 3);
    EXPECT_EQ(r->m_Nodes[0].m_Data[0].m_dTime, 1.0);
    {
        // The copy's links must lead into its own nodes, not into those of the source. The
        // original is checked again after the copy is destroyed.
        CRDK copy;
        copy = *r;
        ExpectLinksSound(copy, 3);
        EXPECT_EQ(copy.m_Systems[0].m_Transducers[0].m_pSystem, &copy.m_Systems[0]);
    }
    ExpectLinksSound(*r, 3);
    CRDKNodeData* rec = &r->m_Nodes[0].m_Data[1];
    r->SetNodeDataFlags(rec, 0x00040000);
    EXPECT_EQ(rec->m_nFlags & 0x00040000, 0x00040000u);
    ExpectLinksSound(*r, 3);
}

TEST(RdkContent, PingLinksToTheLastNodeOfItsNumberAndInheritsFromEach)
{
    // Two nodes of the transducer's node number and one of another: a ping
    // links to the last record of its time among them, takes the flags of
    // every record of its time, and is unlinked where none has its time.
    auto r = DocWithPings({{1.0, true}, {2.0, true}, {3.0, true}, {4.0, true}});
    // Added straight to the array because AddNode would merge the two nodes numbered 77. Nothing
    // is linked until LinkPingsToNodes is called.
    r->m_Nodes.Add(*std::make_unique<CRDKNode>(NodeOf(77, {1.0, 2.0})));
    r->m_Nodes.Add(*std::make_unique<CRDKNode>(NodeOf(78, {1.0, 2.0, 3.0, 4.0})));
    r->m_Nodes.Add(*std::make_unique<CRDKNode>(NodeOf(77, {2.0, 3.0})));
    // Both flagged records have time 2 but sit in different nodes. The ping of that time links to
    // the later one and still carries the flags of both.
    r->m_Nodes[0].m_Data[1].m_nFlags |= RDKFlags::Rejected1;
    r->m_Nodes[2].m_Data[0].m_nFlags |= RDKFlags::OnlineTide;
    r->LinkPingsToNodes();
    const auto& pings = r->m_Systems[0].m_Transducers[0].m_Pings;
    EXPECT_EQ(pings[0].m_pNodeData, &r->m_Nodes[0].m_Data[0]);
    EXPECT_EQ(pings[1].m_pNodeData, &r->m_Nodes[2].m_Data[0]);
    EXPECT_EQ(pings[1].m_nFlags & (RDKFlags::Rejected1 | RDKFlags::OnlineTide), RDKFlags::Rejected1 | RDKFlags::OnlineTide);
    EXPECT_EQ(pings[2].m_pNodeData, &r->m_Nodes[2].m_Data[1]);
    // Time 4 exists only in node 78, which is not this transducer's node.
    EXPECT_EQ(pings[3].m_pNodeData, nullptr);
    EXPECT_EQ(pings[0].m_nFlags & (RDKFlags::Rejected1 | RDKFlags::OnlineTide), 0u);
    // Removing the node leaves two links to records that are gone. Linking again must move the
    // ping of time 2 back to the first node and clear the one of time 3.
    r->m_Nodes.RemoveAt(2);
    r->LinkPingsToNodes();
    EXPECT_EQ(pings[1].m_pNodeData, &r->m_Nodes[0].m_Data[1]);
    EXPECT_EQ(pings[2].m_pNodeData, nullptr);
    ExpectLinksSound(*r, 2);
}

TEST(RdkContent, CopyLeavesFixesAndCoverage)
{
    CRDK a;
    a.AddFix(FixAt(2, 1.0));
    a.m_dKpMax = 4.0;
    CRDK b;
    b = a;
    EXPECT_TRUE(b.m_Fixes.IsEmpty());
    // Fixes are not copied, so the fix number range stays at its empty value, while the KP range
    // is taken over.
    EXPECT_EQ(b.m_nMinFix, -1);
    EXPECT_EQ(b.m_dKpMax, 4.0);
}

} // namespace

namespace {

TEST(RdkContent, SortsAlongTheLine)
{
    auto r = DocWithPings({{3.0, true}, {1.0, true}, {2.0, true}, {1.5, true}});
    // Pings lie at x = 10 t on a line along the x axis: KP order is time order.
    r->SortPingsByKp(); // no sections yet: nothing
    EXPECT_EQ(r->m_Systems[0].m_Transducers[0].m_Pings[0].m_dTime, 3.0);
    r->m_SurveyLine.AddPoint(0.0, 0.0, 0.0, 0.0, 0.0);
    r->m_SurveyLine.AddPoint(100.0, 0.0, 0.0, 0.0, 0.0);
    ASSERT_GT(r->m_SurveyLine.GetSectionCount(), 0);
    r->SortPingsByKp();
    const auto& pings = r->m_Systems[0].m_Transducers[0].m_Pings;
    const double order[] = {1.0, 1.5, 2.0, 3.0};
    for (INT_PTR i = 0; i < 4; ++i)
        EXPECT_EQ(pings[i].m_dTime, order[i]);

    for (LONG cm : {5000, 1000, 3000, 1000}) {
        CPointData p;
        p.m_nSystem = 3;
        p.m_CorrectedPosition[0] = cm;
        // The array size makes each time unique: the two points at 1000 get 1001 and 1003. The
        // last check can therefore tell whether equal KPs kept their order.
        p.m_dTime = cm + (r->m_Systems[0].m_PointData.GetSize());
        r->AddPointData(p);
    }
    r->SortPointDataByKp();
    const auto& pts = r->m_Systems[0].m_PointData;
    const LONG sorted[] = {1000, 1000, 3000, 5000};
    for (INT_PTR i = 0; i < 4; ++i)
        EXPECT_EQ(pts[i].m_CorrectedPosition[0], sorted[i]);
    EXPECT_LT(pts[0].m_dTime, pts[1].m_dTime); // equal KPs in their order
}

TEST(RdkContent, FillSystemCombo)
{
    auto r = DocWithPings({{1.0, true}});
    CPing& p = r->m_Systems[0].m_Transducers[0].m_Pings[0];
    CFootPrint f;
    p.m_FootPrints.Add(f);
    r->m_Systems[0].m_strName = "Echo";
    CSystem bare;
    bare.m_nSystem = 4;
    bare.m_strName = "Bare";
    r->m_Systems.Add(bare);
    // Adding a system can move the array's elements, so the transducers' back pointers are set
    // again; the reference p must not be used after that either.
    r->LinkTransducersToSystems();
    CComboBox combo;
    combo.AddString("old");
    // Bare has no footprints and is left out, and the old entry is cleared. The system asked for
    // is thus not in the list, and the selection falls on the first entry.
    ASSERT_TRUE(r->FillSystemCombo(combo, &r->m_Systems[1]));
    ASSERT_EQ(combo.GetCount(), 1);
    EXPECT_EQ(combo.GetCurSel(), 0);
    // The item data is the address of the system inside the document, so it holds only as long as
    // the system array does not move.
    EXPECT_EQ(combo.GetItemDataPtr(0), &r->m_Systems[0]);
    CString text;
    combo.GetLBText(0, text);
    EXPECT_STREQ(text, "Echo");
}

} // namespace

namespace {

TEST(RdkContent, KpRange)
{
    auto r = DocWithPings({{2.0, false}});
    r->m_SurveyLine.AddPoint(0.0, 0.0, 0.0, 0.0, 0.0);
    r->m_SurveyLine.AddPoint(100.0, 0.0, 0.0, 0.0, 0.0);
    r->m_dKpMax = 9.0;
    // TRUE takes valid pings only. The one ping here is not valid, so the stored maximum of 9 must
    // survive the failed call.
    EXPECT_FALSE(r->ComputeKpRange(nullptr, TRUE)); // no valid ping: nothing stored
    EXPECT_EQ(r->m_dKpMax, 9.0);
    EXPECT_FALSE(r->ComputeKpRange(nullptr, FALSE)); // one ping: stored, a single value
    EXPECT_EQ(r->m_dKpMin, r->m_dKpMax);
    EXPECT_NE(r->m_dKpMax, 9.0);
    auto two = DocWithPings({{1.0, true}, {3.0, true}});
    two->m_SurveyLine = r->m_SurveyLine;
    CSurveyLine other = r->m_SurveyLine;
    // With a line passed in, the result goes to the separate line range and the document's own KP
    // range stays at 0.
    EXPECT_TRUE(two->ComputeKpRange(&other, TRUE));
    EXPECT_LT(two->m_dLineKpMin, two->m_dLineKpMax);
    EXPECT_EQ(two->m_dKpMin, 0.0);
}

} // namespace

namespace {

TEST(RdkContent, MarkEmptySystemsMarksOnlySystemsWithoutFootPrints)
{
    // Systems: no transducers; a transducer whose pings have no footprints;
    // one footprint; footprints but already marked (the mark is only set).
    CRDK r;
    // Ids from 2 up get a transducer with one ping, and ids from 3 up a footprint on it as well,
    // so system id sits at index id - 1 with one more level filled.
    for (LONG id : {1, 2, 3, 4}) {
        CSystem s;
        s.m_nSystem = id;
        if (id >= 2) {
            CTransducer t;
            t.m_nSystem = static_cast<DWORD>(id);
            CPing p = PingAt(1.0, 5.0);
            if (id >= 3)
                p.m_FootPrints.SetSize(1);
            t.m_Pings.Add(p);
            s.AddTransducer(t);
        }
        r.m_Systems.Add(s);
    }
    r.m_Systems[3].m_nEmpty = 1; // the mark is not copied: set where it stays
    r.MarkEmptySystems();
    const LONG expected[] = {1, 1, 0, 1};
    for (INT_PTR i = 0; i < r.m_Systems.GetSize(); ++i)
        EXPECT_EQ(r.m_Systems[i].m_nEmpty, expected[i]) << i;
}

} // namespace
