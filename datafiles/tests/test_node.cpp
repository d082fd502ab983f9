/*
 * Checks that a node's record list and its time index stay in step while records are added,
 * sorted, assigned, stored and loaded. NodeRecordAt makes the input records and IndexOf asks
 * m_TimeIndex where a time is, so a test can compare the answer with the record's place in m_Data.
 * Stored bytes are compared with golden files, and the later tests cover interpolation between
 * records and the refusal of damaged input.
 */
#include "datafiles/RDKNode.h"
#include "datafiles/tests/record_fixture.h"

#include <cstring>

namespace {

using namespace rdktest;

CRDKNodeData NodeRecordAt(double t, LONG x)
{
    CRDKNodeData d;
    d.m_dTime = t;
    d.m_RawPosition[0] = d.m_CorrectedPosition[0] = x;
    d.m_fHeading = 10.0f;
    d.m_nFlags = 0x00040000;
    return d;
}

int IndexOf(const CRDKNode& n, double t)
{
    // Stays -1 when the lookup finds nothing, which is how the tests see that a time is absent.
    int p = -1;
    n.m_TimeIndex.Lookup(t, p);
    return p;
}

TEST(Node, Bytes)
{
    CRDKNode empty;
    EXPECT_EQ(Store(empty), Golden("node_empty.bin"));

    CRDKNode n;
    n.m_nId = 4;
    n.m_nNode = 2;
    // Gives x of 100, 200 and 300, the same values the test of the unsorted file expects after
    // loading.
    for (double t : {1.0, 2.0, 3.0})
        n.AddNodeData(NodeRecordAt(t, static_cast<LONG>(t * 100)));
    EXPECT_EQ(Store(n), Golden("node_sorted.bin"));
    CRDKNode back;
    ExpectAllTaken(back, Golden("node_sorted.bin"));
    EXPECT_EQ(Store(back), Golden("node_sorted.bin"));
}

TEST(Node, ReadDropsRepeatedTimesAndSorts)
{
    CRDKNode n;
    ExpectAllTaken(n, Golden("node_3121.bin"));
    ASSERT_EQ(n.m_Data.GetSize(), 3);
    for (INT_PTR i = 0; i < 3; ++i) {
        EXPECT_EQ(n.m_Data[i].m_dTime, i + 1.0);
        EXPECT_EQ(n.m_Data[i].m_RawPosition[0], (i + 1) * 100); // the first record of time 1 wins
        // The index has to hold places after sorting, not the order in which the records were
        // read.
        EXPECT_EQ(IndexOf(n, i + 1.0), i);
    }
    EXPECT_EQ(n.m_TimeIndex.GetCount(), 3);
    EXPECT_EQ(Store(n), Golden("node_sorted.bin"));
}

TEST(Node, AddKeepsFirstOfATime)
{
    CRDKNode n;
    n.AddNodeData(NodeRecordAt(5.0, 1));
    n.AddNodeData(NodeRecordAt(5.0, 2));
    n.AddNodeData(NodeRecordAt(4.0, 3));
    ASSERT_EQ(n.m_Data.GetSize(), 2);
    EXPECT_EQ(n.m_Data[0].m_RawPosition[0], 1);
    // Adding appends without sorting: time 4.0 sits behind 5.0 at index 1 until SortByTime moves
    // it to 0 and the index follows.
    EXPECT_EQ(IndexOf(n, 4.0), 1);
    n.SortByTime();
    EXPECT_EQ(n.m_Data[0].m_dTime, 4.0);
    EXPECT_EQ(IndexOf(n, 4.0), 0);
    EXPECT_EQ(IndexOf(n, 5.0), 1);

    CRDKNode copy;
    copy = n;
    EXPECT_EQ(copy.m_Data.GetSize(), 2);
    EXPECT_EQ(IndexOf(copy, 5.0), 1);
}

TEST(Node, AssignmentOverANodeWithDataKeepsNoOldTimes)
{
    CRDKNode source;
    source.AddNodeData(NodeRecordAt(10.0, 7));
    CRDKNode target;
    for (double t : {1.0, 2.0, 3.0})
        target.AddNodeData(NodeRecordAt(t, 1));
    target = source;
    ASSERT_EQ(target.m_Data.GetSize(), 1);
    EXPECT_EQ(target.m_TimeIndex.GetCount(), 1);
    EXPECT_EQ(IndexOf(target, 10.0), 0);
    // A leftover entry for 2.0 would make the add below look like a repeat, and the record would
    // be dropped.
    EXPECT_EQ(IndexOf(target, 2.0), -1);
    // A time the old data had is new to the assigned node.
    target.AddNodeData(NodeRecordAt(2.0, 8));
    ASSERT_EQ(target.m_Data.GetSize(), 2);
    EXPECT_EQ(IndexOf(target, 2.0), 1);
}

TEST(Node, StateAtTimes)
{
    CRDKNode n;
    // The exception is thrown as a pointer and has to be released with Delete, so it is caught
    // here and an int thrown in its place for the macro to match.
    EXPECT_THROW(
        {
            try {
                n.GetNodeDataAt(1.0);
            } catch (CInvalidArgException* e) {
                e->Delete();
                throw 1;
            }
        },
        int);
    n.AddNodeData(NodeRecordAt(10.0, 1000));
    // With a single record there is nothing to interpolate, so times on either side of it give
    // that record.
    EXPECT_EQ(n.GetNodeDataAt(-5.0).m_RawPosition[0], 1000);
    EXPECT_EQ(n.GetNodeDataAt(99.0).m_RawPosition[0], 1000);
    n.AddNodeData(NodeRecordAt(20.0, 2000));
    n.AddNodeData(NodeRecordAt(30.0, 4000));
    // Time 25.0 is halfway from 20.0 to 30.0, so x is 2000 + 0.5 * 2000 = 3000. Times outside the
    // records give the nearest end record, with that record's own time.
    struct Case {
        double t;
        LONG x;
    } cases[] = {{5.0, 1000}, {10.0, 1000}, {15.0, 1500}, {20.0, 2000}, {25.0, 3000}, {30.0, 4000}, {31.0, 4000}};
    for (const Case& c : cases) {
        CRDKNodeData d = n.GetNodeDataAt(c.t);
        EXPECT_EQ(d.m_RawPosition[0], c.x) << c.t;
        EXPECT_EQ(d.m_dTime, c.t < 10.0 ? 10.0 : c.t > 30.0 ? 30.0 : c.t);
    }
}

TEST(Node, Refusals)
{
    ExpectVersionsRefused<CRDKNode>(Golden("node_sorted.bin"), 1, "(RDKNode)");
    ExpectEveryCutRefused<CRDKNode>(Golden("node_sorted.bin"));
    CRDKNode node;
    EXPECT_EQ(LoadWithCount(node, Golden("node_empty.bin"), 9, -2), -1);
    // This count promises far more records than the bytes hold, so the read runs out of data, and
    // the node must still be empty afterwards.
    EXPECT_EQ(LoadWithCount(node, Golden("node_empty.bin"), 9, 0x7FFFFFFF), CArchiveException::endOfFile);
    EXPECT_TRUE(node.m_Data.IsEmpty());
}

} // namespace
