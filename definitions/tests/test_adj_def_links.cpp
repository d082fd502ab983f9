// Which nodes, objects and systems a computation set-up uses, whether an
// object's height is determined, and the walks over linked objects.
#include "definitions/AdjDefLinks.h"

#include "definitions/HdrList.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace {

// Objects 1 (A), 2 (B), 3 (C) are vessels, 4 a streamer. Each has a moving
// node 10 + id (station number 100 + id); B also has the fixed node 20
// (number 200) and A the fixed node 21 (number 201).
class AdjLinks : public ::testing::Test {
protected:
    // The type array is indexed by id - 1, so only object 4 gets type 1. Node type 4 stands for a
    // moving node and 2 for a fixed one.
    void SetUp() override
    {
        const LONG types[] = {0, 0, 0, 1};
        for (LONG id = 1; id <= 4; ++id) {
            auto* o = new sObjDef;
            o->nId = id;
            o->nType = types[id - 1];
            objects.AddTail(o);
            AddNode(10 + id, 100 + id, 4, id);
        }
        AddNode(20, 200, 2, 2);
        AddNode(21, 201, 2, 1);
        // The set-up is given the lists themselves, so they must outlive its use of them. The
        // other context lists stay null, because these tests work with objects and nodes only.
        def.SetContext(&objects, nullptr, nullptr, &nodes, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Entries point to observations and nodes, so the set-up lets go of them before the lists
        // are emptied.
        def.Reset();
        objects.DeleteAll();
        nodes.DeleteAll();
        headers.DeleteAll();
    }
    void AddNode(LONG id, LONG number, LONG type, LONG object)
    {
        auto* n = new sNodeDef;
        n->nId = id;
        n->nNumber = number;
        n->nType = type;
        n->nObjId = object;
        nodes.AddTail(n);
    }
    // Adds an entry in the given state; returns its observation.
    sObsDef* Obs(LONG type, LONG from, LONG to = 0, LONG state = kAdjStateUsed, LONG sys = 1)
    {
        // The entries keep the address of this record. A deque leaves existing elements in place
        // when one is added at the end; a vector could move them and leave the pointers dangling.
        sObsDef& o = obs.emplace_back();
        // The size already includes the new record, so ids start at 1 and begin again at 1 after
        // the deque is cleared.
        o.nId = static_cast<LONG>(obs.size());
        o.nType = type;
        o.nSysId = sys;
        o.nFromNode = from;
        o.nToNode = to;
        auto* e = new sAdjObsEntry;
        e->pObs = &o;
        e->pFromNode = nodes.FindById(from);
        e->pToNode = nodes.FindById(to);
        e->rec.nState = state;
        EXPECT_EQ(def.AddObservation(e), 1);
        return &o;
    }
    // A used "Latitude" at each object's moving node, so that the set-up uses it.
    void UseObjects(std::initializer_list<LONG> ids)
    {
        // The moving node's id is 10 + the object's id, so object 3 gets an observation at node
        // 13.
        for (LONG id : ids)
            Obs(30, 10 + id);
    }
    void Link(LONG firstNumber, LONG secondNumber)
    {
        // A link record names its two ends by station number, not by node id: 101 means node 11.
        // The numbers fill the first 8 bytes in the order from, to; the rest stays zero.
        BYTE data[kNodeLinkRecordSize] = {};
        std::memcpy(data, &firstNumber, 4);
        std::memcpy(data + 4, &secondNumber, 4);
        headers.AddEntry(kNodeLinkRecordType, kNodeLinkRecordSize, data);
    }

    CDefList<sObjDef> objects;
    CDefList<sNodeDef> nodes;
    CHdrList headers;
    std::deque<sObsDef> obs;
    CAdjustDef def;
};

using Levels = std::map<int, int>;

TEST_F(AdjLinks, UsesNodeSkipsOffsetsUnlessAsked)
{
    // UsesNode looks at entries in any state, so this unused one counts once offsets are asked
    // for. UsesNodeChecked also requires the entry to be used.
    Obs(37, 11, 12, kAdjStateUnused); // an offset
    EXPECT_FALSE(def.UsesNode(11, FALSE));
    EXPECT_TRUE(def.UsesNode(11, TRUE));
    EXPECT_TRUE(def.UsesNode(12, TRUE));
    EXPECT_FALSE(def.UsesNodeChecked(11, TRUE, FALSE)); // not used
    Obs(50, 13);                                        // used, not a taken kind
    EXPECT_TRUE(def.UsesNode(13, FALSE));
    EXPECT_TRUE(def.UsesNodeChecked(13, FALSE, FALSE));
    // The last argument limits the answer to the taken kinds: type 50 fails here, and type 30
    // passes below.
    EXPECT_FALSE(def.UsesNodeChecked(13, FALSE, TRUE));
    Obs(30, 14);
    EXPECT_TRUE(def.UsesNodeChecked(14, FALSE, TRUE));
    // Observations with one node have 0 as their second node. Without a special refusal, asking
    // for node 0 would match those entries.
    EXPECT_FALSE(def.UsesNode(0, TRUE));
    EXPECT_FALSE(def.UsesNode(-1, TRUE));
}

TEST_F(AdjLinks, UsesObjectByMovingNodes)
{
    // Node 20 belongs to B but is fixed, so the entry makes A used and not B.
    Obs(45, 20, 11, kAdjStateUnused); // from B's fixed node to A's moving node
    EXPECT_FALSE(def.UsesObject(2, &nodes));
    EXPECT_TRUE(def.UsesObject(1, &nodes));
    EXPECT_FALSE(def.UsesObjectChecked(1, &nodes, FALSE)); // not used
    Obs(45, 13, 21);                                       // to A's fixed node
    EXPECT_TRUE(def.UsesObjectChecked(3, &nodes, TRUE));
    // A's moving node 11 appears only in the unused entry, and the used one reaches A only by a
    // fixed node. Neither is enough for the checked query.
    EXPECT_FALSE(def.UsesObjectChecked(1, &nodes, FALSE));
    // The node only leads to its object; whether that object is used is then judged by its moving
    // nodes. The answer is TRUE through node 11, and with FALSE as the last argument the unused
    // entry no longer counts.
    EXPECT_TRUE(def.UsesObjectOfNode(21, &objects, &nodes)); // node 21 is on A
    EXPECT_FALSE(def.UsesObjectOfNode(21, &objects, &nodes, FALSE));
    EXPECT_FALSE(def.UsesObject(1, nullptr));
    EXPECT_FALSE(def.UsesObjectOfNode(21, nullptr, &nodes));
}

TEST_F(AdjLinks, SystemQueries)
{
    Obs(30, 11, 0, kAdjStateUsed, 5);
    Obs(50, 12, 0, kAdjState1, 5);
    Obs(43, 20, 13, kAdjStateUnused, 6);
    // The queries that take a system record need only its id here, so nothing else is filled in.
    sSysDef s5, s6;
    s5.nId = 5;
    s6.nId = 6;
    // The entry at B is in state 1, which is enough for this query. HasObservationOfSystem below
    // does not accept it for the same object.
    EXPECT_TRUE(def.UsesSystemObject(5, 2));
    EXPECT_TRUE(def.UsesSystemObject(6, 3)); // by the second node
    // Object 0 stands for all objects. System 0 has no such meaning: the last check of this test
    // expects FALSE for it.
    EXPECT_TRUE(def.UsesSystemObject(6, 0)); // every object
    EXPECT_FALSE(def.UsesSystemObject(6, 1));
    EXPECT_FALSE(def.UsesSystemObjectChecked(6, 3, FALSE));
    EXPECT_TRUE(def.HasObservationOfSystem(&s5, 1, TRUE));
    EXPECT_FALSE(def.HasObservationOfSystem(&s5, 2, FALSE)); // state 1
    EXPECT_TRUE(def.HasObservationOfSystemAndType(5, 50));
    EXPECT_FALSE(def.HasUsedObservationOfSystemAndType(5, 50));
    EXPECT_TRUE(def.HasUsedObservationOfSystemAndType(5, 30));
    EXPECT_TRUE(def.HasState1Observation(&s5, FALSE));
    EXPECT_FALSE(def.HasState1Observation(&s5, TRUE)); // type 50 is not taken
    // The entries in state 2 are those added as kAdjStateUnused. Type 43 is a taken kind, so the
    // restriction does not remove it.
    EXPECT_TRUE(def.HasState2Observation(&s6, TRUE));
    EXPECT_FALSE(def.HasState2Observation(&s5, FALSE));
    EXPECT_FALSE(def.UsesSystemObject(0, 0));
}

TEST_F(AdjLinks, PositionHeightAndAidingQueries)
{
    Obs(44, 20, 13);
    EXPECT_TRUE(def.ObservesObjectPosition(3)); // USBL by its second node
    // B has only its fixed node in this entry, and that does not count as observing its position.
    EXPECT_FALSE(def.ObservesObjectPosition(2));
    EXPECT_TRUE(def.HasFixedNodeOrHeight(&nodes)); // node 20 is fixed
    EXPECT_FALSE(def.UsesAidingKind(&nodes));
    Obs(72, 11);
    EXPECT_TRUE(def.UsesAidingKind(&nodes));
    EXPECT_FALSE(def.UsesAidingKind(nullptr));
    Obs(21, 11);
    EXPECT_TRUE(def.ObservesObjectPosition(1));
    // The first entry added already reaches moving node 13, but as its second node, and the answer
    // is still 11. A change to the search order would show here.
    EXPECT_EQ(def.FindFirstMovingNode(&nodes)->nId, 11);
    EXPECT_EQ(def.FindFirstRecordInSetup(nullptr), nullptr);
}

TEST_F(AdjLinks, HasFixedNodeOrHeightNeedsAUsedEntry)
{
    // A used entry at a moving node is not enough by itself, and an unused Height adds nothing.
    // The used type 40 entry is what turns the answer.
    Obs(30, 11);
    EXPECT_FALSE(def.HasFixedNodeOrHeight(&nodes));
    Obs(32, 12, 0, kAdjStateUnused);
    EXPECT_FALSE(def.HasFixedNodeOrHeight(&nodes));
    Obs(40, 12);
    EXPECT_TRUE(def.HasFixedNodeOrHeight(&nodes));
}

TEST_F(AdjLinks, HeightModeOfASystem)
{
    // The mode is -1 when the system has no height entry, 0 with a plain height and 1 once a used
    // aiding entry is there. The unused type 71 entry leaves it at 0, and aiding wins over the
    // plain height.
    EXPECT_EQ(def.HeightModeOf(1), -1);
    Obs(32, 11);
    EXPECT_EQ(def.HeightModeOf(1), 0);
    Obs(71, 11, 0, kAdjStateUnused);
    EXPECT_EQ(def.HeightModeOf(1), 0);
    Obs(40, 11);
    EXPECT_EQ(def.HeightModeOf(1), 1);
    EXPECT_EQ(def.HeightModeOf(2), -1);
}

TEST_F(AdjLinks, HeightDeterminedDirectly)
{
    // Each used height counts 1, and four or more ranges together count 1, so a height and four
    // ranges give 2. Three ranges give 0. A fixed node of the object determines the height by
    // itself.
    const struct {
        const char* what;
        int heights, ranges, skippedHeights;
        bool fixed, determined;
        LONG count;
    } cases[] = {
        {"one height", 1, 0, 0, false, true, 1},  {"three ranges", 0, 3, 0, false, false, 0},
        {"four ranges", 0, 4, 0, false, true, 1}, {"height and four ranges", 1, 4, 0, false, true, 2},
        {"left-out system", 0, 0, 2, false, false, 0}, {"fixed node", 0, 0, 0, true, true, 1},
    };
    for (const auto& c : cases) {
        // The set-up drops its entries before the observations they point to are cleared.
        def.RemoveAllObservations();
        obs.clear();
        sObsDef* first = nullptr;
        for (int i = 0; i < c.ranges; ++i) {
            sObsDef* o = Obs(20, 11);
            first = first ? first : o;
        }
        sObsDef* height = nullptr;
        for (int i = 0; i < c.heights; ++i)
            height = Obs(32, 11);
        // System 9 is passed to the query below as the one to leave out, so these heights must not
        // count.
        for (int i = 0; i < c.skippedHeights; ++i)
            Obs(32, 11, 0, kAdjStateUsed, 9);
        Obs(32, 12); // another object's height counts for nothing
        if (c.fixed)
            Obs(50, 21);
        LONG count = -1, id = -1;
        // The reported id is that of a height if there is one, even though the ranges were added
        // before it: with four ranges and a height it is 5, not 1. Otherwise it is the first
        // range, also when three ranges are too few and the answer is FALSE.
        EXPECT_EQ(def.IsHeightDetermined(1, &nodes, 9, &count, &id) != FALSE, c.determined) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        if (height) {
            EXPECT_EQ(id, height->nId) << c.what;
        } else if (first) {
            EXPECT_EQ(id, first->nId) << c.what;
        }
    }
}

TEST_F(AdjLinks, RangesOfAnAidedSystemDoNotDetermineHeight)
{
    // Four ranges would determine the height if the system were not aided, as the table above
    // shows. The aiding entry lies at another object, so it counts for the whole system and not
    // just for its own object.
    for (int i = 0; i < 4; ++i)
        Obs(20, 11, 0, kAdjStateUsed, 3);
    Obs(71, 12, 0, kAdjStateUsed, 3); // makes system 3 aided
    EXPECT_FALSE(def.IsHeightDetermined(1, &nodes, -1, nullptr, nullptr));
}

TEST_F(AdjLinks, CountHeightAiding)
{
    // Of the four aiding entries two count: the first is unused and the last belongs to system 4,
    // which is left out. The reported id is that of the first one counted.
    Obs(40, 11, 0, kAdjStateUnused);
    sObsDef* aid = Obs(40, 11);
    Obs(40, 11);
    Obs(40, 11, 0, kAdjStateUsed, 4);
    Obs(32, 11);
    LONG count = 0, id = 0;
    EXPECT_TRUE(def.CountHeightAiding(1, &nodes, 4, &count, &id));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(id, aid->nId);
    // When nothing is found the count is set to 0, so the 2 from the call before does not remain.
    EXPECT_FALSE(def.CountHeightAiding(2, &nodes, -1, &count, &id));
    EXPECT_EQ(count, 0);
}

TEST_F(AdjLinks, HeightDeterminedThroughAFixedNode)
{
    // A has no height of its own, but the observation ties it to a fixed node of B. The direct
    // query does not look across to other objects, and the other one reports this observation's
    // id.
    const sObsDef* usbl = Obs(45, 11, 20); // A to B's fixed node
    LONG count = 0, id = 0;
    EXPECT_FALSE(def.IsHeightDetermined(1, &nodes, -1, nullptr, nullptr));
    EXPECT_TRUE(def.IsHeightDeterminedElsewhere(1, &objects, &nodes, nullptr, -1, -1, &count, &id));
    EXPECT_EQ(id, usbl->nId);
    // No shortcut for aiding.
    EXPECT_FALSE(def.IsHeightAidedElsewhere(1, &objects, &nodes, nullptr, -1, -1, &count, &id));
    // Not back through the previous object.
    EXPECT_FALSE(def.IsHeightDeterminedElsewhere(1, &objects, &nodes, nullptr, -1, 2, &count, &id));
}

TEST_F(AdjLinks, HeightDeterminedAlongAChainOfLinkObservations)
{
    // The second observation runs from C to B, so the walk has to follow it against its direction
    // to get from A over B to C. The id reported at the end is that of C's height, not of a
    // connecting observation.
    Obs(49, 11, 12); // A - B
    Obs(60, 13, 12); // C - B
    const sObsDef* height = Obs(32, 13);
    LONG count = 0, id = 0;
    EXPECT_TRUE(def.IsHeightDeterminedElsewhere(1, &objects, &nodes, nullptr, -1, -1, &count, &id));
    EXPECT_EQ(id, height->nId);
    Obs(40, 13);
    EXPECT_TRUE(def.IsHeightAidedElsewhere(1, &objects, &nodes, nullptr, -1, -1, &count, &id));
}

// The walk through height-link observations visits each object once: avoiding
// only the previous object, A-B-C-A (vertical angles 11->12, 12->13, 13->11, no
// height anywhere) would recurse without end.
TEST_F(AdjLinks, RingOfThreeUndeterminedObjectsEnds)
{
    Obs(49, 11, 12);
    Obs(49, 12, 13);
    Obs(49, 13, 11);
    LONG count = 0, id = 0;
    EXPECT_FALSE(def.IsHeightDeterminedElsewhere(1, &objects, &nodes, nullptr, -1, -1, &count, &id));
    EXPECT_FALSE(def.IsHeightAidedElsewhere(2, &objects, &nodes, nullptr, -1, -1, &count, &id));
    // One height on the ring is enough for the other objects, so the walk still finds an answer
    // and does not merely stop early.
    Obs(32, 13);
    EXPECT_TRUE(def.IsHeightDeterminedElsewhere(2, &objects, &nodes, nullptr, -1, -1, &count, &id));
}

TEST_F(AdjLinks, HeightDeterminedThroughNodeLinks)
{
    // Links are followed only between objects the set-up uses, hence an entry at each of the
    // three.
    UseObjects({1, 2, 3});
    Link(101, 102);
    Link(102, 103);
    EXPECT_FALSE(def.IsHeightDeterminedElsewhere(1, &objects, &nodes, &headers, -1, -1, nullptr, nullptr));
    Obs(32, 13);
    // Without the header list the links cannot be seen, so the height at C is out of reach; with
    // it the path goes from A over B to C.
    EXPECT_FALSE(def.IsHeightDeterminedElsewhere(1, &objects, &nodes, nullptr, -1, -1, nullptr, nullptr));
    EXPECT_TRUE(def.IsHeightDeterminedElsewhere(1, &objects, &nodes, &headers, -1, -1, nullptr, nullptr));
    // C is given as the object the walk came from, so it is not entered and its height does not
    // count.
    EXPECT_FALSE(def.IsHeightDeterminedElsewhere(1, &objects, &nodes, &headers, -1, 3, nullptr, nullptr));
}

TEST_F(AdjLinks, NodeLinkChain)
{
    UseObjects({1, 2, 3});
    Link(101, 102);
    Link(103, 102);
    Levels map;
    // With TRUE the walk goes on from each object found, and all of them get level 1, so the level
    // is not a distance. With FALSE only direct neighbours are found, and their level is negative.
    // The second link points from C to B and is still followed from B.
    EXPECT_TRUE(def.LinkedObjects(map, 1, &objects, &nodes, &headers, TRUE, FALSE));
    EXPECT_EQ(map, (Levels{{2, 1}, {3, 1}}));
    EXPECT_TRUE(def.LinkedObjects(map, 1, &objects, &nodes, &headers, FALSE, FALSE));
    EXPECT_EQ(map, (Levels{{2, -1}}));
    // A missing list gives FALSE and an empty map, so nothing of the earlier result is left
    // behind.
    EXPECT_FALSE(def.LinkedObjects(map, 1, &objects, nullptr, &headers, TRUE, FALSE));
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(def.LinkedObjects(map, 9, &objects, &nodes, &headers, TRUE, FALSE));
}

TEST_F(AdjLinks, NodeLinksNeedUsedObjects)
{
    UseObjects({1, 2});
    Link(101, 102);
    Link(102, 103); // C is not used
    Levels map;
    EXPECT_TRUE(def.LinkedObjects(map, 1, &objects, &nodes, &headers, TRUE, FALSE));
    EXPECT_EQ(map, (Levels{{2, 1}}));
    // C has no entry itself and counts only through its link with the used B. Without the headers
    // that link is unknown.
    EXPECT_TRUE(def.UsesObjectOrLinked(3, &objects, &nodes, &headers));
    EXPECT_FALSE(def.UsesObjectOrLinked(3, &objects, &nodes, nullptr));
    EXPECT_TRUE(def.UsesObjectOrLinked(3, &objects, &nodes, &headers, TRUE));
    // The direction matters here. B is the far end of the link from A, which is used, but its own
    // link leads only to C, which is not. A has only an outgoing link, so the two queries give
    // opposite answers for it.
    EXPECT_TRUE(def.IsLinkedFromUsedObject(2, &objects, &nodes, &headers));
    EXPECT_FALSE(def.IsLinkedToUsedObject(2, &objects, &nodes, &headers)); // only to C
    EXPECT_TRUE(def.IsLinkedFromUsedObject(3, &objects, &nodes, &headers));
    EXPECT_FALSE(def.IsLinkedFromUsedObject(1, &objects, &nodes, &headers));
    EXPECT_TRUE(def.IsLinkedToUsedObject(1, &objects, &nodes, &headers));
    EXPECT_FALSE(def.IsLinkedToUsedObject(2, &objects, &nodes, nullptr));
}

TEST_F(AdjLinks, UnlinkableStartNeedsAcceptAll)
{
    UseObjects({1, 4});
    Link(104, 101);
    // Starts with a made-up entry, to show that the map is emptied even when the start object is
    // refused.
    Levels map{{7, 7}};
    EXPECT_FALSE(def.LinkedObjects(map, 4, &objects, &nodes, &headers, TRUE, FALSE));
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(def.LinkedObjects(map, 4, &objects, &nodes, &headers, TRUE, TRUE));
    EXPECT_EQ(map, (Levels{{1, 1}}));
    // From A the streamer is only found when accepted.
    EXPECT_FALSE(def.LinkedObjects(map, 1, &objects, &nodes, &headers, FALSE, FALSE));
    EXPECT_TRUE(def.LinkedObjects(map, 1, &objects, &nodes, &headers, FALSE, TRUE));
    EXPECT_EQ(map, (Levels{{4, -1}}));
}

TEST_F(AdjLinks, ObservationAndNodeLinkLevels)
{
    UseObjects({2, 3});
    Obs(49, 11, 12); // A to B
    Link(102, 103);  // B - C
    Levels map;
    // Level 2 means that an observation lies on the way, and 1 that links alone were enough. C
    // hangs on B by a link, but B was reached by an observation, so C gets 2 as well. A counts as
    // used through this observation.
    EXPECT_TRUE(def.LinkedObjectsWithObservations(map, 1, &objects, &nodes, &headers, TRUE, FALSE));
    EXPECT_EQ(map, (Levels{{2, 2}, {3, 2}}));
    // Without walking on, only B is found, and the sign is negative as with plain links: -2 for an
    // observation.
    EXPECT_TRUE(def.LinkedObjectsWithObservations(map, 1, &objects, &nodes, &headers, FALSE, FALSE));
    EXPECT_EQ(map, (Levels{{2, -2}}));
    // From C: B by the link, A one observation further.
    EXPECT_TRUE(def.LinkedObjectsWithObservations(map, 3, &objects, &nodes, &headers, TRUE, FALSE));
    EXPECT_EQ(map, (Levels{{1, 2}, {2, 1}}));
}

TEST_F(AdjLinks, NodeLinksWithObservationsNeedMovingNodes)
{
    UseObjects({1, 2});
    Link(200, 101); // from B's fixed node
    Levels map;
    // The plain walk accepts a link that ends at a fixed node. The walk with observations wants
    // moving nodes at both ends and finds nothing from the same link.
    EXPECT_TRUE(def.LinkedObjects(map, 1, &objects, &nodes, &headers, FALSE, FALSE));
    EXPECT_FALSE(def.LinkedObjectsWithObservations(map, 1, &objects, &nodes, &headers, FALSE, FALSE));
}

TEST_F(AdjLinks, FilteredWalksFollowTheirBits)
{
    UseObjects({1, 2, 3});
    Link(101, 102); // from A to B
    Link(103, 101); // from C to A
    Link(102, 104); // B to the streamer, not linkable
    Obs(49, 11, 14);
    struct Case {
        const char* what;
        NodeLinkFilter filter;
        bool observations;
        Levels expected;
    };
    using F = NodeLinkFilter;
    // The filter takes what to follow, then the direction (1 from the start object, 2 to it, 3
    // both), then which objects to accept. Walking on turns the levels positive even when it finds
    // no more objects. The walk over links ignores the bit for observations, and the streamer
    // appears only when all objects are accepted.
    const Case cases[] = {
        {"links from A", F(F::kFollowLinks, F::kFromStart, 0, 0), false, {{2, -1}}},
        {"links to A", F(F::kFollowLinks, F::kToStart, 0, 0), false, {{3, -1}}},
        {"both ways", F(F::kFollowLinks, 3, 0, 0), false, {{2, -1}, {3, -1}}},
        {"walk on adds nothing", F(F::kFollowLinks | F::kWalkOnFromFound, 3, 0, 0), false, {{2, 1}, {3, 1}}},
        {"no links", F(F::kFollowObservations, 3, 0, 0), false, {}},
        {"observations", F(F::kFollowObservations, 1, F::kAcceptAllObjects, 0), true, {{4, -2}}},
        {"observations need the direction", F(F::kFollowObservations, 2, F::kAcceptAllObjects, 0), true, {}},
        {"unlinkable refused", F(F::kFollowObservations, 1, 0, 0), true, {}},
        {"links and observations", F(3, 1, F::kAcceptAllObjects, 0), true, {{2, -1}, {4, -2}}},
    };
    for (const Case& c : cases) {
        Levels map;
        const BOOL found = c.observations
                               ? def.LinkedObjectsWithObservationsFiltered(map, 1, &objects, &nodes, &headers, c.filter)
                               : def.LinkedObjectsFiltered(map, 1, &objects, &nodes, &headers, c.filter);
        EXPECT_EQ(map, c.expected) << c.what;
        // The return value has to agree with the map: TRUE exactly when at least one object was
        // found.
        EXPECT_EQ(found != FALSE, !c.expected.empty()) << c.what;
    }
}

TEST_F(AdjLinks, FilteredWalkOnFollowsObservationsOnly)
{
    UseObjects({1, 2, 3});
    Obs(49, 11, 12); // A to B
    Obs(49, 12, 13); // B to C
    Link(101, 102);
    Link(102, 103);
    Levels map;
    // The bit for following observations is not set, yet walking on from B uses B's observation to
    // C and not the link between them. If that link were followed, C would have level 1 instead of
    // 2.
    const NodeLinkFilter f(NodeLinkFilter::kFollowLinks | NodeLinkFilter::kWalkOnFromFound, 1, 0, 0);
    EXPECT_TRUE(def.LinkedObjectsWithObservationsFiltered(map, 1, &objects, &nodes, &headers, f));
    // B by the link, C by B's observation.
    EXPECT_EQ(map, (Levels{{2, 1}, {3, 2}}));
}

} // namespace
