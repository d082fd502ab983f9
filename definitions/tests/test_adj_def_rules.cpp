// The observation rules of a computation set-up: use-state propagation
// between USBL components and their offset partners, taking over the
// observation list, excluding objects and systems, height modes, time limits
// and position filters.
#include "definitions/AdjDef.h"

#include "definitions/AdjDefList.h"
#include "definitions/DefTypes.h"
#include "definitions/FilterDefList.h"
#include "definitions/tides.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Objects 1 (vessel), 2 (towed object), 3 (pipe bundle). Nodes: 11, 12, 13 are
// moving nodes of object 1, 21 a moving and 22 a fixed node of object 2, 31
// a moving node of object 3. Systems: 1 USBL (type 2), 2 satellite navigation
// (11), 3 computed (0), 4 a sensor (5), 5 a second satellite system (11).
class AdjRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        const LONG objectTypes[][2] = {{1, 0}, {2, 3}, {3, 13}};
        for (const auto& [id, type] : objectTypes) {
            auto* o = new sObjDef;
            o->nId = id;
            o->nType = type;
            objects.AddTail(o);
        }
        const LONG nodeRows[][3] = {{11, 1, 4}, {12, 1, 4}, {13, 1, 4}, {21, 2, 4}, {22, 2, 2}, {31, 3, 4}};
        for (const auto& [id, object, type] : nodeRows) {
            auto* n = new sNodeDef;
            n->nId = id;
            n->nNumber = 100 + id;
            n->nObjId = object;
            n->nType = type;
            nodes.AddTail(n);
        }
        const LONG systemRows[][2] = {{1, 2}, {2, 11}, {3, 0}, {4, 5}, {5, 11}};
        for (const auto& [id, type] : systemRows) {
            auto* s = new sSysDef;
            s->nId = id;
            s->nSystemType = type;
            systems.AddTail(s);
        }
        def.SetRecord(5, "rules");
        Attach(def);
    }
    void TearDown() override
    {
        def.Reset();
        objects.DeleteAll();
        nodes.DeleteAll();
        systems.DeleteAll();
        observations.DeleteAll();
        filters.DeleteAll();
    }
    void Attach(CAdjustDef& d) { d.SetContext(&objects, &systems, &observations, &nodes, &filters, nullptr); }

    sObsDef* Obs(LONG id, LONG type, LONG sys, LONG from, LONG to = 0)
    {
        auto* o = new sObsDef;
        o->nId = id;
        o->nType = type;
        o->nSysId = sys;
        o->nFromNode = from;
        o->nToNode = to;
        observations.AddTail(o);
        return o;
    }
    // An entry in the given state, without the rules.
    sAdjObsEntry* Entry(CAdjustDef& d, sObsDef* o, LONG state, float limit = 0.0f)
    {
        EXPECT_EQ(d.AddObservationRecord(o, nullptr), 1);
        sAdjObsEntry* e = d.FindEntry(o->nId);
        e->rec.nState = state;
        e->rec.fTimeLimit = limit;
        return e;
    }
    sAdjObsEntry* Entry(sObsDef* o, LONG state, float limit = 0.0f) { return Entry(def, o, state, limit); }
    LONG State(LONG id) const
    {
        const sAdjObsEntry* e = def.FindEntry(id);
        return e ? e->rec.nState : -1;
    }
    sFiltDef* Filter(LONG setup, LONG object, double first, double second)
    {
        auto* f = new sFiltDef;
        InitFiltDef(f);
        f->nAdjustId = setup;
        f->nObjId = object;
        f->dTime224 = first;
        f->dTime232 = second;
        filters.AddTail(f);
        return f;
    }

    CDefList<sObjDef> objects;
    CDefList<sNodeDef> nodes;
    CDefList<sSysDef> systems;
    CDefList<sObsDef> observations;
    CFiltDefList filters;
    CAdjustDef def;
};

constexpr LONG kUsed = kAdjStateUsed;
constexpr LONG kState1 = kAdjState1;
constexpr LONG kUnused = kAdjStateUnused;
constexpr LONG kNoEntry = -1;

// --- USBL components and offset partners ------------------------------------

TEST_F(AdjRules, UsedUsblPutsItsUsedOffsetPartnerInState1AndExcludingItRestoresIt)
{
    sObsDef* offset = Obs(1, 37, 3, 11, 12); // "Offset (X)" to node 12
    sObsDef* usbl = Obs(2, 43, 1, 13, 12);   // "USBL (dX)" inside object 1
    def.UseObservation(offset);
    ASSERT_EQ(State(1), kUsed);
    def.UseObservation(usbl);
    EXPECT_EQ(State(2), kUsed);
    EXPECT_EQ(State(1), kState1);
    // State 1 is not "used": excluding the USBL component uses the offset again.
    def.ExcludeObservation(usbl);
    EXPECT_EQ(State(2), kUnused);
    EXPECT_EQ(State(1), kUsed);
}

TEST_F(AdjRules, PropagatingAnUnusedUsblUsesItsPartnerCreatingItsEntry)
{
    sObsDef* usbl = Obs(2, 43, 1, 13, 12);
    Obs(1, 37, 3, 11, 12);
    Entry(usbl, kUnused);
    ASSERT_EQ(def.FindEntry(1), nullptr);
    def.Propagate(usbl);
    EXPECT_EQ(State(1), kUsed);
    EXPECT_EQ(State(2), kUnused);
}

TEST_F(AdjRules, OnlyTheOffsetOfTheSameComponentAndToNodeIsAPartner)
{
    sObsDef* usbl = Obs(2, 44, 1, 13, 12); // "USBL (dY)"
    Obs(1, 37, 3, 11, 12);                 // "Offset (X)": another component
    Obs(3, 38, 3, 11, 13);                 // "Offset (Y)" to another node
    Entry(usbl, kUnused);
    def.Propagate(usbl);
    EXPECT_EQ(State(1), kNoEntry);
    EXPECT_EQ(State(3), kNoEntry);
}

TEST_F(AdjRules, UsblBetweenTwoObjectsLeavesThePartnerButReenablesOffsets)
{
    sObsDef* offsetA = Obs(1, 37, 3, 11, 12);
    sObsDef* offsetB = Obs(3, 39, 3, 21, 22); // an offset on object 2, excluded
    sObsDef* usbl = Obs(2, 43, 1, 21, 12);    // object 2 to object 1
    Entry(offsetA, kUsed);
    Entry(offsetB, kUnused);
    def.UseObservation(usbl);
    EXPECT_EQ(State(1), kUsed); // no partner relation across objects
    EXPECT_EQ(State(3), kUsed); // a used observation on object 2 re-enables its offsets
}

TEST_F(AdjRules, UsingAnObservationReenablesTheExcludedOffsetsOfItsObjects)
{
    sObsDef* offset = Obs(1, 38, 3, 12, 13);
    sObsDef* other = Obs(3, 37, 3, 21, 22); // object 2: not touched
    sObsDef* lat = Obs(2, 30, 2, 11);
    Entry(offset, kUnused);
    Entry(other, kUnused);
    def.UseObservation(lat);
    EXPECT_EQ(State(1), kUsed);
    EXPECT_EQ(State(3), kUnused);

    // A state-1 offset is not "excluded" and stays.
    def.FindEntry(1)->rec.nState = kState1;
    def.ExcludeObservation(lat);
    def.UseObservation(lat);
    EXPECT_EQ(State(1), kState1);
}

TEST_F(AdjRules, ReenableUsedObjectOffsetsOnlyForUsedObjects)
{
    Entry(Obs(2, 30, 2, 11), kUsed); // object 1 is used
    sAdjObsEntry* a = Entry(Obs(1, 37, 3, 12, 13), kUnused);
    sAdjObsEntry* b = Entry(Obs(3, 37, 3, 21, 22), kUnused);
    def.ReenableUsedObjectOffsets(&objects, &observations, &nodes);
    EXPECT_EQ(a->rec.nState, kUsed);
    EXPECT_EQ(b->rec.nState, kUnused);
    def.ReenableUsedObjectOffsets(nullptr, &observations, &nodes); // does nothing
}

TEST_F(AdjRules, RulesDoNothingWithoutTheirContext)
{
    sObsDef* offset = Obs(1, 37, 3, 11, 12);
    sObsDef* usbl = Obs(2, 43, 1, 13, 12);
    Entry(offset, kUsed);
    def.SetContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    def.UseObservation(usbl); // the state changes, nothing propagates
    EXPECT_EQ(State(2), kUsed);
    EXPECT_EQ(State(1), kUsed);
    def.PropagateAll();
    def.Synchronise();
    def.ExcludeObject(objects.FindById(1));
    def.SyncSystem(systems.FindById(1), nullptr, TRUE);
    EXPECT_FALSE(def.ValidatePrimarySystem(TRUE));
    EXPECT_EQ(def.GetEntryCount(), 2);
    EXPECT_EQ(State(2), kUsed);
    EXPECT_EQ(State(1), kUsed);
}

// --- Taking over the observation list ------------------------------------------

TEST_F(AdjRules, SynchroniseTakesKindsAndExcludesTemplates)
{
    Obs(10, 20, 2, 11);               // "GPS Pseudo-Range": always taken
    Obs(11, 10, 4, 11, 21);           // a bearing with a to-node: taken
    sObsDef* heading = Obs(12, 10, 4, 11); // the same without a to-node: a template
    sObsDef* attitude = Obs(13, 92, 4, 11);
    sObsDef* rovUsed = Obs(14, 51, 4, 21);   // "ROV Depth", used
    sObsDef* rovNew = Obs(15, 51, 5, 21);    // "ROV Depth" of a system with nothing used
    Obs(16, 50, 2, 11);                       // not taken
    Obs(17, 59, 2, 11);                       // "Tide"
    Obs(18, 88, 2, 11);                       // "Draft"
    Obs(19, 8, 2, 11)->nLink = 3;             // linked without a to-node
    Obs(20, 8, 2, 11);                        // not linked: not taken
    Obs(21, 50, 4, 31);                       // on a pipe bundle: taken

    // The list holds this set-up too; its own entries are no template.
    CAdjDefList others;
    auto* other = new CAdjustDef(6, "other");
    others.AddTail(other);
    sAdjObsEntry* templ = Entry(*other, heading, kUsed);
    templ->rec.fValue52 = 9.0f;
    Entry(attitude, kUsed);
    Entry(rovUsed, kUsed);
    others.AddHead(&def);

    def.Synchronise(&others);
    others.RemoveHead(); // the fixture owns this set-up
    EXPECT_EQ(State(10), kUnused);
    EXPECT_EQ(State(11), kUnused);
    ASSERT_EQ(State(12), kUnused);
    EXPECT_EQ(def.FindEntry(12)->rec.fValue52, 9.0f); // copied from the other set-up
    EXPECT_EQ(def.FindEntry(12)->pObs, heading);
    EXPECT_EQ(State(13), kUnused); // a used template kind is excluded
    EXPECT_EQ(State(14), kUsed);   // "ROV Depth" of a used system stays
    EXPECT_EQ(State(15), kUnused);
    EXPECT_EQ(State(16), kNoEntry);
    EXPECT_EQ(State(17), kUnused);
    EXPECT_EQ(State(18), kUnused);
    EXPECT_EQ(State(19), kUnused);
    EXPECT_EQ(State(20), kNoEntry);
    EXPECT_EQ(State(21), kUnused);
    EXPECT_EQ(other->FindEntry(12)->rec.nState, kUsed); // the other set-up is not changed
    (void)rovNew;
}

TEST_F(AdjRules, SynchroniseExcludesTheComponentsOfAnExcludedGroup)
{
    Obs(30, 30, 2, 11);              // "Latitude", new: state 2
    sObsDef* lon = Obs(31, 31, 2, 11);
    sObsDef* height = Obs(32, 32, 2, 11);
    Obs(40, 37, 3, 11, 12);          // "Offset (X)", used: its group stays
    sObsDef* oy = Obs(41, 38, 3, 11, 12);
    sObsDef* oz = Obs(42, 39, 3, 11, 12);
    Entry(lon, kUsed);
    Entry(height, kUsed);
    Entry(observations.FindById(40), kUsed);
    Entry(oy, kUsed);
    Entry(oz, kUsed);
    Obs(std::numeric_limits<LONG>::max() - 1, 37, 3, 11, 12); // a group at the end of the id range
    def.Synchronise();
    EXPECT_EQ(State(std::numeric_limits<LONG>::max() - 1), kUnused);
    EXPECT_EQ(State(30), kUnused);
    EXPECT_EQ(State(31), kUnused); // two components: latitude and longitude
    EXPECT_EQ(State(32), kUsed);
    EXPECT_EQ(State(41), kUsed);
    EXPECT_EQ(State(42), kUsed);
}

// --- Excluding objects and systems -------------------------------------------------

TEST_F(AdjRules, ExcludeObject)
{
    Entry(Obs(1, 30, 2, 11), kUsed);     // on object 1: excluded, and its system with it
    Entry(Obs(2, 31, 2, 21), kUsed);     // same system on object 2: excluded
    Entry(Obs(3, 30, 5, 21), kUsed);     // another system on object 2: stays
    Entry(Obs(4, 37, 3, 11, 12), kUsed); // a computed system: only the entry
    Entry(Obs(5, 37, 3, 21, 22), kUsed);
    Entry(Obs(6, 43, 1, 22, 12), kUsed); // to-node on object 1: excluded
    Entry(Obs(7, 43, 1, 21, 22), kUsed); // same system, elsewhere: stays
    Entry(Obs(8, 50, 4, 11), kUsed);     // not a taken kind: stays
    Entry(Obs(9, 30, 99, 11), kUsed);    // system not in the list: stays
    def.ExcludeObject(objects.FindById(1));
    const LONG expected[] = {kUnused, kUnused, kUsed, kUnused, kUsed, kUnused, kUsed, kUsed, kUsed};
    for (LONG id = 1; id <= 9; ++id)
        EXPECT_EQ(State(id), expected[id - 1]) << id;
}

TEST_F(AdjRules, ExcludeSystem)
{
    sObsDef* offset = Obs(1, 37, 3, 11, 12);
    sObsDef* usbl = Obs(2, 43, 1, 13, 12);
    Entry(offset, kUsed);
    def.UseObservation(usbl);
    ASSERT_EQ(State(1), kState1);
    def.ExcludeSystem(systems.FindById(3)); // computed: untouched
    EXPECT_EQ(State(1), kState1);
    def.ExcludeSystem(systems.FindById(1));
    EXPECT_EQ(State(2), kUnused);
    EXPECT_EQ(State(1), kUsed); // the USBL partner is used again
}

// --- Systems and height --------------------------------------------------------------

struct HeightCase {
    const char* what;
    LONG heightState;
    LONG aidingState;
    BOOL check;
    bool otherHeight; // a used "Height" of system 5 on object 1
    LONG heightAfter;
    LONG aidingAfter;
};

TEST_F(AdjRules, SyncSystemHeightRules)
{
    const HeightCase cases[] = {
        {"height mode", kUsed, kUnused, FALSE, false, kUsed, kUnused},
        {"aiding mode", kUnused, kUsed, FALSE, false, kUnused, kUsed},
        {"both used: aiding wins", kUsed, kUsed, FALSE, false, kUnused, kUsed},
        {"neither: mode -1 is not 0", kUnused, kUnused, FALSE, false, kUnused, kUsed},
        {"determined elsewhere, checked", kUsed, kUnused, TRUE, true, kUnused, kUnused},
        {"determined elsewhere, unchecked", kUsed, kUnused, FALSE, true, kUsed, kUnused},
        {"checked, not elsewhere", kUsed, kUnused, TRUE, false, kUsed, kUnused},
    };
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(c.what);
        def.RemoveAllObservations();
        observations.DeleteAll();
        Entry(Obs(1, 32, 2, 11), c.heightState);
        Entry(Obs(2, 40, 2, 11), c.aidingState);
        Entry(Obs(3, 30, 2, 11), kUnused);
        Obs(4, 55, 2, 11); // not a computation input
        Entry(observations.FindById(4), kUsed);
        Obs(5, 51, 2, 21); // "ROV Depth"
        if (c.otherHeight)
            Entry(Obs(6, 32, 5, 12), kUsed);
        def.SyncSystem(systems.FindById(2), nullptr, c.check);
        EXPECT_EQ(State(1), c.heightAfter);
        EXPECT_EQ(State(2), c.aidingAfter);
        EXPECT_EQ(State(3), kUsed);
        EXPECT_EQ(State(4), kUnused);
        EXPECT_EQ(State(5), kUsed);
    }
}

TEST_F(AdjRules, SyncSystemUsblDepthRules)
{
    struct Case {
        const char* what;
        LONG from;
        LONG to;
        BOOL check;
        bool heightOnObject2; // a used "Height" of another system at node 21
        bool aidingMode;
        LONG after;
    } cases[] = {
        {"inside one object", 11, 12, TRUE, true, true, kUsed},
        {"to a determined object, checked", 11, 21, TRUE, true, false, kUnused},
        {"to a determined object, unchecked", 11, 21, FALSE, true, false, kUsed},
        {"to an open object", 11, 21, TRUE, false, false, kUsed},
        {"to an open object in aiding mode", 11, 21, TRUE, false, true, kUnused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        def.RemoveAllObservations();
        observations.DeleteAll();
        Entry(Obs(1, 45, 1, c.from, c.to), kUnused);
        // The system's own height mode: "Height Aiding" or "Height" used.
        Entry(Obs(2, c.aidingMode ? 40 : 32, 1, 13), kUsed);
        if (c.heightOnObject2)
            Entry(Obs(3, 32, 5, 21), kUsed);
        def.SyncSystem(systems.FindById(1), c.check);
        EXPECT_EQ(State(1), c.after);
    }
}

TEST_F(AdjRules, SetHeightMode)
{
    struct Case {
        LONG mode;
        LONG height;
        LONG aiding;
    } cases[] = {{0, kUsed, kUnused}, {1, kUnused, kUsed}, {2, kUnused, kUnused}, {-1, kUnused, kUnused}};
    Entry(Obs(1, 32, 2, 11), kUnused);
    Entry(Obs(2, 40, 2, 11), kUnused);
    Entry(Obs(3, 30, 2, 11), kUsed);
    Entry(Obs(4, 32, 5, 11), kUsed); // another system
    for (const Case& c : cases) {
        def.SetHeightMode(2, c.mode);
        EXPECT_EQ(State(1), c.height) << c.mode;
        EXPECT_EQ(State(2), c.aiding) << c.mode;
        EXPECT_EQ(State(3), kUsed);
        EXPECT_EQ(State(4), kUsed);
    }
    def.SetHeightMode(0, 0);
    def.SetHeightMode(3, 0); // no entries of that system
    EXPECT_EQ(State(1), kUnused);
}

TEST_F(AdjRules, ValidatePrimarySystem)
{
    sObsDef* sensor = Obs(1, 50, 4, 11);
    sObsDef* gps = Obs(2, 30, 2, 11);
    sObsDef* usbl = Obs(3, 43, 1, 13, 21);
    Entry(usbl, kUnused); // an entry, but not used
    EXPECT_FALSE(def.ValidatePrimarySystem(TRUE));
    def.UseObservation(sensor); // system type 5 is no candidate
    EXPECT_EQ(def.GetDef().nPrimarySystem, -1);
    def.UseObservation(gps); // picked while using
    EXPECT_EQ(def.GetDef().nPrimarySystem, 2);

    def.GetDef().nPrimarySystem = 1; // a system without a used entry
    EXPECT_FALSE(def.ValidatePrimarySystem(FALSE));
    EXPECT_EQ(def.GetDef().nPrimarySystem, 1);
    EXPECT_TRUE(def.ValidatePrimarySystem(TRUE));
    EXPECT_EQ(def.GetDef().nPrimarySystem, 2);

    def.GetDef().nPrimarySystem = 4; // used, kept although no candidate
    EXPECT_TRUE(def.ValidatePrimarySystem(FALSE));
    def.GetDef().nPrimarySystem = 77; // not in the list
    EXPECT_TRUE(def.ValidatePrimarySystem(TRUE));
    EXPECT_EQ(def.GetDef().nPrimarySystem, 2);
}

// --- Time limits ------------------------------------------------------------------------

TEST_F(AdjRules, ApplyMinimumTimeLimit)
{
    Entry(Obs(10, 30, 2, 11), kUsed); // object 1 used
    sAdjObsEntry* raised = Entry(Obs(1, 31, 2, 11), kUsed, 3.0f);
    raised->rec.fSecondLimit = 2.0f;
    sAdjObsEntry* none = Entry(Obs(2, 31, 2, 12), kUsed, 0.0f);
    sAdjObsEntry* unused = Entry(Obs(3, 31, 2, 12), kUnused, 3.0f);
    sAdjObsEntry* notTaken = Entry(Obs(4, 50, 2, 12), kUsed, 3.0f);
    sFiltDef* usedFilter = Filter(5, 1, 8.0, 20.0);
    sFiltDef* otherFilter = Filter(5, 2, 8.0, 20.0); // object 2 is not used

    for (float ignored : {4.0f, 61.0f, 0.0f}) {
        def.ApplyMinimumTimeLimit(ignored);
        EXPECT_EQ(raised->rec.fTimeLimit, 3.0f);
        EXPECT_EQ(usedFilter->dTime224, 8.0);
    }
    def.ApplyMinimumTimeLimit(10.0f);
    EXPECT_EQ(raised->rec.fTimeLimit, 10.0f);
    EXPECT_EQ(raised->rec.fSecondLimit, 10.0f);
    EXPECT_EQ(none->rec.fTimeLimit, 0.0f);
    EXPECT_EQ(unused->rec.fTimeLimit, 3.0f);
    EXPECT_EQ(notTaken->rec.fTimeLimit, 3.0f);
    EXPECT_EQ(usedFilter->dTime224, 10.0);
    EXPECT_EQ(usedFilter->dTime232, 60.0);
    EXPECT_EQ(otherFilter->dTime224, 8.0);
    EXPECT_EQ(def.GetDef().fMinTimeLimit, 0.0f); // the set-up's own minimum is the caller's
}

TEST_F(AdjRules, ClampFilterTimeLimit)
{
    struct Case {
        double first, second;
        float seconds;
        float minimum;
        double firstAfter, secondAfter;
    } cases[] = {
        {8, 20, 10, 0, 10, 60},    // raised: the second follows
        {8, 100, 10, 0, 10, 100},  // a larger second stays
        {12, 20, 10, 0, 12, 20},   // not raised, not above the second
        {30, 20, 0, 0, 30, 180},   // above the second: it follows
        {8, 20, 0, 15, 15, 90},    // 0 means the set-up minimum
    };
    for (const Case& c : cases) {
        def.GetDef().fMinTimeLimit = c.minimum;
        sFiltDef f;
        f.dTime224 = c.first;
        f.dTime232 = c.second;
        def.ClampFilterTimeLimit(&f, c.seconds);
        EXPECT_EQ(f.dTime224, c.firstAfter) << c.first << " " << c.second;
        EXPECT_EQ(f.dTime232, c.secondAfter) << c.first << " " << c.second;
    }
    def.ClampFilterTimeLimit(nullptr, 10.0f);
}

TEST_F(AdjRules, GetMinAndMaxTimeLimit)
{
    EXPECT_EQ(def.GetMinTimeLimit(31, FALSE, FALSE), GetObsTypeDefaultB(31));
    EXPECT_EQ(def.GetMaxTimeLimit(31, TRUE, TRUE), GetObsTypeDefaultB(31));
    Entry(Obs(1, 31, 2, 11), kUsed, 12.0f);
    Entry(Obs(2, 31, 2, 12), kUsed, 7.0f);
    Entry(Obs(3, 30, 2, 12), kUsed, 2.0f); // another type
    EXPECT_EQ(def.GetMinTimeLimit(31, FALSE, FALSE), 7.0f);
    EXPECT_EQ(def.GetMaxTimeLimit(31, FALSE, FALSE), 12.0f);
    Entry(Obs(4, 31, 2, 13), kUnused, 0.0f);
    Entry(Obs(5, 31, 2, 13), kUnused, 20.0f);
    EXPECT_EQ(def.GetMinTimeLimit(31, FALSE, FALSE), 7.0f); // a limit of 0 is none
    EXPECT_EQ(def.GetMinTimeLimit(31, TRUE, FALSE), 0.0f);  // unless the stop flag is set
    EXPECT_EQ(def.GetMinTimeLimit(31, TRUE, TRUE), 7.0f);   // the zero one is not used
    EXPECT_EQ(def.GetMaxTimeLimit(31, FALSE, FALSE), 20.0f);
    EXPECT_EQ(def.GetMaxTimeLimit(31, FALSE, TRUE), 12.0f);
    EXPECT_EQ(def.GetMaxTimeLimit(31, TRUE, FALSE), 0.0f);
}

TEST_F(AdjRules, ApplyTimeLimitToObject)
{
    sObjDef* object = objects.FindById(1);
    object->nParams1[0] = 1;
    object->nParams3[9] = 2;
    const LONG id268 = 3;
    std::memcpy(object->byParams268 + 36, &id268, 4);
    // The tide strategy of the object draws on observation 4 and a file.
    Hvl::Tides::CTideSettings tides;
    auto source = std::make_unique<Hvl::Tides::CTideSourceObservation>();
    source->SetObservationId(4);
    const uint32_t sourceId = tides.AddSource(std::move(source));
    auto file = std::make_unique<Hvl::Tides::CTideSourceFile>();
    file->SetNodeId(5); // a node id, not an observation: ignored
    const uint32_t fileId = tides.AddSource(std::move(file));
    auto gauge = std::make_unique<Hvl::Tides::CTideStrategyGauge>();
    gauge->AddSourceId(sourceId);
    gauge->AddSourceId(fileId);
    object->nTideParams[0] = static_cast<LONG>(tides.AddStrategy(std::move(gauge)));

    std::vector<sAdjObsEntry*> e;
    for (LONG id = 1; id <= 6; ++id)
        e.push_back(Entry(Obs(id, 50, 4, 21), kUnused, 3.0f));
    def.ApplyTimeLimitToObject(object, 10.0f, &tides);
    const float expected[] = {10, 10, 10, 10, 3, 3};
    for (size_t i = 0; i < e.size(); ++i)
        EXPECT_EQ(e[i]->rec.fTimeLimit, expected[i]) << i + 1;

    // Without the tide settings the tide observation is not reached; 0 seconds
    // is the set-up minimum.
    for (sAdjObsEntry* entry : e)
        entry->rec.fTimeLimit = 3.0f;
    def.GetDef().fMinTimeLimit = 15.0f;
    def.ApplyTimeLimitToObject(object, 0.0f);
    EXPECT_EQ(e[0]->rec.fTimeLimit, 15.0f);
    EXPECT_EQ(e[3]->rec.fTimeLimit, 3.0f);

    // The system form finds the object by the system's first observation: the
    // observations of system 4 start at node 21, on object 2.
    object->nParams2[0] = 6;
    def.ApplyTimeLimitToObject(systems.FindById(4), 20.0f);
    EXPECT_EQ(e[5]->rec.fTimeLimit, 3.0f);
    Obs(50, 30, 2, 11); // system 2 is at object 1
    def.ApplyTimeLimitToObject(systems.FindById(2), 20.0f);
    EXPECT_EQ(e[5]->rec.fTimeLimit, 20.0f);
}

TEST_F(AdjRules, ApplyTimeLimitToListGoesToEverySetupForTheUsedObjects)
{
    objects.FindById(1)->nParams1[0] = 1;
    objects.FindById(2)->nParams1[0] = 2;
    sObsDef* a = Obs(1, 50, 4, 21);
    sObsDef* b = Obs(2, 50, 4, 21);
    Entry(Obs(3, 30, 2, 11), kUsed); // this set-up uses object 1 only
    CAdjDefList setups;
    auto* other = new CAdjustDef(6, "other");
    setups.AddTail(other);
    Attach(*other);
    sAdjObsEntry* otherA = Entry(*other, a, kUnused, 3.0f);
    sAdjObsEntry* otherB = Entry(*other, b, kUnused, 3.0f);
    def.ApplyTimeLimitToList(&setups, 4.0f); // out of range
    EXPECT_EQ(otherA->rec.fTimeLimit, 3.0f);
    def.ApplyTimeLimitToList(&setups, 10.0f);
    EXPECT_EQ(otherA->rec.fTimeLimit, 10.0f);
    EXPECT_EQ(otherB->rec.fTimeLimit, 3.0f);
    def.GetDef().fMinTimeLimit = 12.0f;
    def.ApplyTimeLimitToList(&setups, 0.0f);
    EXPECT_EQ(otherA->rec.fTimeLimit, 12.0f);
    def.ApplyTimeLimitToList(nullptr, 10.0f);
}

TEST_F(AdjRules, ClampEntryTimeLimit)
{
    sObsDef* o = Obs(1, 30, 2, 11);
    sAdjObsEntry* e = Entry(o, kUnused, 3.0f);
    def.ClampEntryTimeLimit(o); // no minimum
    EXPECT_EQ(e->rec.fTimeLimit, 3.0f);
    def.GetDef().fMinTimeLimit = 8.0f;
    def.ClampEntryTimeLimit(o);
    EXPECT_EQ(e->rec.fTimeLimit, 8.0f);
    def.ClampEntryTimeLimit(e, 9.0f);
    EXPECT_EQ(e->rec.fTimeLimit, 9.0f);
    def.ClampEntryTimeLimit(e, 5.0f); // never lowered
    EXPECT_EQ(e->rec.fTimeLimit, 9.0f);
    def.ClampEntryTimeLimit(static_cast<sAdjObsEntry*>(nullptr), 9.0f);
    def.ClampEntryTimeLimit(static_cast<const sObsDef*>(nullptr));
}

// --- Position filters --------------------------------------------------------------------

TEST_F(AdjRules, SyncPositionFilters)
{
    Entry(Obs(1, 30, 2, 11), kUnused); // object 1 is used (in any state)
    Filter(5, 2, 5.0, 30.0);          // object 2 is not: its filter goes
    sFiltDef* kept = Filter(6, 2, 5.0, 30.0); // another set-up's filter stays
    def.GetDef().fMinTimeLimit = 10.0f;
    def.SyncPositionFilters(&filters, &objects, &nodes);
    def.SyncPositionFilters(&filters, &objects, &nodes); // no second filter
    ASSERT_EQ(filters.GetCount(), 2);
    EXPECT_EQ(filters.FindByKeys(5, 2), nullptr);
    EXPECT_EQ(filters.FindByKeys(6, 2), kept);
    const sFiltDef* added = filters.FindByKeys(5, 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->dTime224, 10.0);
    EXPECT_EQ(added->dTime232, 60.0);

    // The generated set-up (id -1) cannot own filters.
    CAdjustDef fixed(-1, "[Fixed Nodes]");
    Attach(fixed);
    Entry(fixed, observations.FindById(1), kUsed);
    fixed.SyncPositionFilters(&filters, &objects, &nodes);
    EXPECT_EQ(filters.GetCount(), 2);
    fixed.Reset();
}

TEST_F(AdjRules, CopyPositionFilters)
{
    Entry(Obs(1, 30, 2, 11), kUsed); // this set-up uses object 1 only
    CAdjustDef source(6, "source");
    sFiltDef* from1 = Filter(6, 1, 8.0, 20.0);
    from1->nMode = 3;
    Filter(6, 2, 5.0, 30.0);
    Filter(5, 2, 5.0, 30.0); // own filter of an unused object: removed
    Filter(6, 3, 5.0, 30.0); // object 3 unused, no own filter: nothing
    def.GetDef().fMinTimeLimit = 10.0f;
    def.CopyPositionFilters(source, &filters, &objects, &nodes);
    EXPECT_EQ(filters.FindByKeys(5, 2), nullptr);
    EXPECT_EQ(filters.FindByKeys(5, 3), nullptr);
    const sFiltDef* copy = filters.FindByKeys(5, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->nMode, 3u);
    EXPECT_EQ(copy->dTime224, 10.0);
    EXPECT_EQ(copy->dTime232, 60.0);
    EXPECT_EQ(from1->dTime224, 8.0); // the source is not changed

    // An existing own filter is overwritten in place.
    from1->nMode = 4;
    def.CopyPositionFilters(source, &filters, &objects, &nodes);
    EXPECT_EQ(filters.FindByKeys(5, 1), copy);
    EXPECT_EQ(copy->nMode, 4u);
    EXPECT_EQ(filters.GetCount(), 4);
}

TEST_F(AdjRules, GetFilterTimeLimit)
{
    EXPECT_EQ(def.GetFilterTimeLimit(&filters, &objects, &nodes), 5.0);
    Entry(Obs(1, 30, 2, 11), kUsed);
    Entry(Obs(2, 30, 2, 21), kUsed);
    Filter(5, 1, 8.0, 60.0);
    EXPECT_EQ(def.GetFilterTimeLimit(&filters, &objects, &nodes), 5.0); // never above 5
    Filter(5, 2, 3.0, 60.0);
    Filter(5, 3, 1.0, 60.0); // object 3 is not used
    EXPECT_EQ(def.GetFilterTimeLimit(&filters, &objects, &nodes), 3.0);
    def.GetDef().fSecondLimit = 7.0f;
    EXPECT_EQ(def.GetFilterTimeLimit(&filters, &objects, &nodes), 7.0);
}

} // namespace
