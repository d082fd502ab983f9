// The computation set-up record and its observation entries: building,
// normalising, validating and comparing.
#include "definitions/AdjDef.h"

#include "platform/mfc/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Returned by value, so each test holds the observation itself and passes its address on. Entries
// point at it, so the observation has to be declared before the set-up that refers to it.
sObsDef MakeObs(LONG id, LONG type, LONG sys = 1, LONG from = 1, LONG to = 0)
{
    sObsDef o;
    o.nId = id;
    o.nType = type;
    o.nSysId = sys;
    o.nFromNode = from;
    o.nToNode = to;
    return o;
}

// The caller owns the new entry until AddObservation returns 1, after which the set-up owns it; on
// 0 the caller still has to free it. The default weight word 32 (0x20) is one weight class with
// mode 0, which type 50 keeps unchanged.
sAdjObsEntry* NewEntry(sObsDef* obs, DWORD weightMode = 32, float value = 0.0f)
{
    auto* e = new sAdjObsEntry;
    e->pObs = obs;
    e->rec.dwWeightMode = weightMode;
    e->rec.fValue = value;
    return e;
}

// Gives the ids in list order, so a test can check order, duplicates and removals in one
// comparison. GetNext moves pos on and leaves it null after the last entry, which ends the loop.
// An entry without an observation shows as 0.
std::vector<LONG> EntryIds(const CAdjustDef& def)
{
    std::vector<LONG> ids;
    for (POSITION pos = def.GetEntries().GetHeadPosition(); pos;) {
        const auto* e = static_cast<const sAdjObsEntry*>(def.GetEntries().GetNext(pos));
        ids.push_back(e->pObs ? e->pObs->nId : 0);
    }
    return ids;
}

TEST(AdjustDef, NewRecordHasTheDefaultsAndACutName)
{
    // Sixty letters go in and 49 come back, so a name that is too long is cut rather than refused.
    const std::string longName(60, 'n');
    CAdjustDef def(7, longName.c_str());
    const sAdjustDef& r = def.GetDef();
    EXPECT_EQ(std::string(r.szName), std::string(49, 'n'));
    EXPECT_EQ(r.nId, 7);
    EXPECT_EQ(r.nPrimarySystem, -1);
    EXPECT_EQ(r.nLevel, 2);
    EXPECT_EQ(r.dwContent, 0u);
    EXPECT_EQ(r.dwOptions, 0x11u);
    EXPECT_EQ(r.nSetting72, 10);
    EXPECT_EQ(r.nSetting76, 1);
    EXPECT_EQ(r.fSetting80, 80.0f);
    EXPECT_EQ(r.fSetting84, 1.0f);
    EXPECT_EQ(r.nPriority, -1);
    EXPECT_EQ(r.bySetting172, 10);
    EXPECT_EQ(r.nRefId, 0);
    EXPECT_EQ(r.byRefSet, 0);

    // A default entry starts unused, with weight word 32 and a weight of its own in each field,
    // before any observation is attached to it.
    const sAdjObsEntry e;
    EXPECT_EQ(e.rec.nState, kAdjStateUnused);
    EXPECT_EQ(e.rec.dwOptions, 7u);
    EXPECT_EQ(e.rec.fValue8, 1.0f);
    EXPECT_EQ(e.rec.fValue12, 5.0f);
    EXPECT_EQ(e.rec.dwWeightMode, 32u);
    EXPECT_EQ(e.rec.nSetting76, -1);
}

// Reset leaves plain zeros, not the defaults of a new record: nLevel becomes 0 instead of 2 and
// nPrimarySystem 0 instead of -1. The memcmp covers the whole record, so the reserved bytes have
// to be cleared too.
TEST(AdjustDef, ResetZeroesTheRecordAndFreesEntries)
{
    sObsDef obs = MakeObs(1, 30);
    CAdjustDef def(3, "a");
    ASSERT_EQ(def.AddObservationRecord(&obs, nullptr), 1);
    def.Reset();
    EXPECT_EQ(def.GetEntryCount(), 0);
    const sAdjustDef zero{};
    EXPECT_EQ(std::memcmp(&def.GetDef(), &zero, sizeof zero), 0);
}

// The weight word holds a mode in its low bits and weight classes in 0x10 to 0x80. Exactly one
// class has to remain, else 0x20 is put in: 0x32 has both 0x10 and 0x20, so it becomes 0x20 plus
// mode 2, which is 0x22. In 0x143 the class 0x40 and the bit 0x100 stay while mode 3 drops to 0.
TEST(AdjustDef, AddingNormalisesWeightAndMode)
{
    const struct {
        LONG type;
        DWORD word;
        float value;
        DWORD expected;
    } cases[] = {
        {50, 0x32, 0.0f, 0x22}, // two weight classes: weight 32, mode kept
        {50, 0x02, 0.0f, 0x22}, // no weight class
        {50, 0x143, 0.0f, 0x140}, // mode 3 is not a mode; bits above 7 stay
        {50, 0x80, 0.0f, 0x80},
        {30, 0x22, 0.0f, 0x22}, // "Latitude" keeps mode 2
        {30, 0x20, 0.0f, 0x21}, // and mode 0 becomes 1
        {69, 0x10, 0.0f, 0x11},
        {70, 0x10, 0.0f, 0x10}, // outside the typed range
        {20, 0x20, 0.0f, 0x20},
        {40, 0x20, 0.5f, 0x20}, // "Height Aiding" with a value keeps mode 0
        {40, 0x20, 0.0f, 0x21}, // without a value gets mode 1
        {40, 0x24, 0.5f, 0x21}, // mode 4 always becomes 1
        {40, 0x22, 0.0f, 0x22},
    };
    // Each row runs twice, once through AddObservation and once through NormaliseEntry on a local
    // entry. Both ways must give the same word, since adding is expected to apply the same rules.
    for (const auto& c : cases) {
        sObsDef obs = MakeObs(1, c.type);
        CAdjustDef def;
        ASSERT_EQ(def.AddObservation(NewEntry(&obs, c.word, c.value)), 1);
        EXPECT_EQ(def.FindEntry(1)->rec.dwWeightMode, c.expected) << c.type << " " << c.word;

        sAdjObsEntry e;
        e.rec.dwWeightMode = c.word;
        e.rec.fValue = c.value;
        CAdjustDef::NormaliseEntry(&e, &obs);
        EXPECT_EQ(e.rec.dwWeightMode, c.expected);
    }
}

// The first limit is raised when it is above zero but below a positive minimum. The second follows
// only when the first was raised and the second is not zero itself: minimum 10 with limits 2 and 3
// gives 10 and 10, but with 12 and 3 the second stays 3. A minimum of 0 or -5 changes nothing.
TEST(AdjustDef, AddingRaisesTimeLimitsToTheMinimum)
{
    const struct {
        float minimum, limit, second, expectedLimit, expectedSecond;
    } cases[] = {
        {10, 2, 0, 10, 0}, {10, 2, 3, 10, 10}, {10, 0, 3, 0, 3}, {10, 12, 3, 12, 3}, {0, 2, 1, 2, 1}, {-5, 2, 1, 2, 1},
    };
    for (const auto& c : cases) {
        sObsDef obs = MakeObs(1, 50);
        CAdjustDef def;
        def.GetDef().fMinTimeLimit = c.minimum;
        // The set-up stores this very pointer rather than a copy, so the limits can be read back
        // through e after the entry is added, as long as def lives.
        sAdjObsEntry* e = NewEntry(&obs);
        e->rec.fTimeLimit = c.limit;
        e->rec.fSecondLimit = c.second;
        ASSERT_EQ(def.AddObservation(e), 1);
        EXPECT_EQ(e->rec.fTimeLimit, c.expectedLimit) << c.minimum << " " << c.limit;
        EXPECT_EQ(e->rec.fSecondLimit, c.expectedSecond) << c.minimum << " " << c.second;
    }
}

TEST(AdjustDef, SecondEntryForAnObservationIsRefused)
{
    sObsDef obs = MakeObs(4, 50);
    sObsDef other = MakeObs(5, 50);
    CAdjustDef def;
    ASSERT_EQ(def.AddObservation(NewEntry(&obs)), 1);
    // A refused entry stays with the caller, so the unique_ptr frees it. Had the set-up taken it
    // as well, it would be freed twice.
    std::unique_ptr<sAdjObsEntry> again(NewEntry(&obs));
    EXPECT_EQ(def.AddObservation(again.get()), 0);
    EXPECT_EQ(def.AddObservationRecord(&obs, nullptr), 0);
    EXPECT_EQ(def.AddObservationRecord(&other, nullptr), 1);
    EXPECT_EQ(EntryIds(def), (std::vector<LONG>{4, 5}));
    EXPECT_TRUE(def.HasObservation(&other));
    EXPECT_TRUE(def.HasObservationId(4));
    EXPECT_FALSE(def.HasObservationId(6));
    // Null is a valid argument here: the search finds nothing and the add returns 0, with no
    // exception raised.
    EXPECT_EQ(def.FindEntry(nullptr), nullptr);
    EXPECT_EQ(def.AddObservation(nullptr), 0);
}

TEST(AdjustDef, EntryFromRecordOrTemplate)
{
    // Without a template the entry takes its start values from the observation: fValueA 1.5 goes
    // to fValue and fValueB 7 to fTimeLimit, while the second limit stays 0.
    sObsDef obs = MakeObs(2, 50);
    obs.fValueA = 1.5f;
    obs.fValueB = 7.0f;
    sObsDef templObs = MakeObs(3, 51);
    CAdjustDef def;
    ASSERT_EQ(def.AddObservationRecord(&obs, nullptr), 1);
    const sAdjObsEntry* e = def.FindEntry(2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->rec.fValue, 1.5f);
    EXPECT_EQ(e->rec.fTimeLimit, 7.0f);
    EXPECT_EQ(e->rec.fSecondLimit, 0.0f);
    EXPECT_EQ(e->rec.nState, kAdjStateUnused);

    // With a template its settings are copied, but the state goes back to unused and the
    // observation is the one passed in. The word 0x41 has one weight class and mode 1, so
    // normalising leaves it as it is and the copy can be checked exactly.
    sAdjObsEntry templ;
    templ.pObs = &templObs;
    templ.rec.nState = kAdjStateUsed;
    templ.rec.fValue52 = 9.0f;
    templ.rec.dwWeightMode = 0x41;
    sObsDef fresh = MakeObs(8, 51);
    ASSERT_EQ(def.AddObservationRecord(&fresh, &templ), 1);
    const sAdjObsEntry* t = def.FindEntry(8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pObs, &fresh); // the entry is for the new observation
    EXPECT_EQ(t->rec.nState, kAdjStateUnused);
    EXPECT_EQ(t->rec.fValue52, 9.0f);
    EXPECT_EQ(t->rec.dwWeightMode, 0x41u);
    EXPECT_EQ(def.FindEntry(3), nullptr);
}

// The content flags are worked out from entries in the used state, here type 21 for GPS and type
// 33 for differential corrections. Adding alone sets no flag; using, excluding and removing each
// bring the flags up to date without a further call.
TEST(AdjustDef, ContentFlagsFollowUsedEntries)
{
    sObsDef gps = MakeObs(1, 21);
    sObsDef diff = MakeObs(2, 33);
    CAdjustDef def;
    // The observation has no entry yet, so UseObservation has to create one before marking it
    // used.
    def.UseObservation(&diff);
    EXPECT_EQ(def.GetDef().dwContent, kAdjContentDiffCorrection);
    def.AddObservationRecord(&gps, nullptr); // not used yet
    EXPECT_EQ(def.GetDef().dwContent, kAdjContentDiffCorrection);
    def.UseObservation(&gps);
    EXPECT_EQ(def.GetDef().dwContent, kAdjContentGps | kAdjContentDiffCorrection);
    def.RemoveObservation(&diff);
    EXPECT_EQ(def.GetDef().dwContent, kAdjContentGps);
    def.ExcludeObservation(&gps);
    EXPECT_EQ(def.GetDef().dwContent, 0u);
    def.UseObservation(&gps);
    def.RemoveAllObservations();
    EXPECT_EQ(def.GetDef().dwContent, 0u);
}

// A height counts by way of a chain: the from node of the observation leads to a node, its nObjId
// to an object, and the type of that object decides. Node 10 leads to object 1 of type 0, node 11
// to object 2 of type 1. These flags need the two lists, so UpdateHeightFlags is called after each
// change.
TEST(AdjustDef, HeightFlagsLookAtTheObjectOfTheFromNode)
{
    CDefList<sObjDef> objects;
    CDefList<sNodeDef> nodes;
    const LONG objectTypes[] = {0, 1};
    for (LONG i = 0; i < 2; ++i) {
        auto* o = new sObjDef;
        o->nId = i + 1;
        o->nType = objectTypes[i];
        objects.AddTail(o);
        auto* n = new sNodeDef;
        n->nId = 10 + i;
        n->nObjId = i + 1;
        n->nType = 4;
        nodes.AddTail(n);
    }
    sObsDef heightOnVessel = MakeObs(1, 32, 1, 10);
    sObsDef heightOnStreamer = MakeObs(2, 32, 1, 11);
    // Type 71 sets the aiding flag even though node 11 belongs to the object of type 1, on which a
    // type 32 height sets no flag.
    sObsDef squat = MakeObs(3, 71, 1, 11);

    CAdjustDef def;
    def.UseObservation(&heightOnStreamer);
    def.UpdateHeightFlags(&objects, &nodes);
    EXPECT_EQ(def.GetDef().dwContent, 0u);
    def.UseObservation(&heightOnVessel);
    def.UpdateHeightFlags(&objects, &nodes);
    EXPECT_EQ(def.GetDef().dwContent, kAdjContentVesselHeight);
    def.UseObservation(&squat);
    def.UpdateHeightFlags(&objects, &nodes);
    EXPECT_EQ(def.GetDef().dwContent, kAdjContentVesselHeight | kAdjContentAiding);
    def.ExcludeObservation(&heightOnVessel);
    def.UpdateHeightFlags(&objects, &nodes);
    EXPECT_EQ(def.GetDef().dwContent, kAdjContentAiding);
    // The objects and nodes were made with new above, and DeleteAll frees them while the lists
    // still exist.
    objects.DeleteAll();
    nodes.DeleteAll();
}

TEST(AdjustDef, RemovingEntries)
{
    sObsDef a = MakeObs(1, 21);
    sObsDef b = MakeObs(2, 50);
    sObsDef absent = MakeObs(9, 50);
    CAdjustDef def;
    def.UseObservation(&a);
    def.AddObservationRecord(&b, nullptr);
    // A second entry of the same observation, as a file may hold.
    auto* dup = NewEntry(&a);
    dup->rec.nState = kAdjStateUsed;
    // Going straight to the list avoids the duplicate check of AddObservation, which would refuse
    // this entry. The set-up owns it from here on.
    def.GetEntries().AddTail(dup);
    def.RemoveObservation(&absent);
    EXPECT_EQ(EntryIds(def), (std::vector<LONG>{1, 2, 1}));
    // Passing one entry removes both entries of observation 1, not just the one given, so pointers
    // to either must not be used afterwards. The GPS flag goes with them, as observation 2 is not
    // in use.
    def.RemoveObservation(def.FindEntry(1));
    EXPECT_EQ(EntryIds(def), (std::vector<LONG>{2}));
    EXPECT_EQ(def.GetDef().dwContent, 0u);

    bool raised = false;
    try {
        def.RemoveAt(nullptr);
    } catch (CInvalidArgException* e) {
        // The exception arrives as a pointer and, as usual in MFC, is released with Delete by
        // whoever catches it.
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised);
    def.RemoveAt(def.GetEntries().GetHeadPosition());
    EXPECT_EQ(def.GetEntryCount(), 0);
}

// An entry is in one state at a time, so setting a new state replaces the former one. The calls
// that take an observation create the entry if needed and reuse it later, which is why the count
// is still 1 after three changes.
TEST(AdjustDef, UseStates)
{
    sObsDef obs = MakeObs(3, 50);
    CAdjustDef def;
    EXPECT_FALSE(def.IsObservationUsed(3));
    def.SetObservationState1(&obs); // creates the entry
    EXPECT_TRUE(def.IsObservationState1(&obs));
    EXPECT_FALSE(def.IsObservationUsed(&obs));
    def.UseObservation(&obs);
    EXPECT_TRUE(def.IsObservationUsed(3));
    def.ExcludeObservation(&obs);
    EXPECT_TRUE(def.IsObservationExcluded(3));
    EXPECT_EQ(def.GetEntryCount(), 1);

    sAdjObsEntry* e = def.FindEntry(3);
    // The forms that take an entry return 1 when the state changed and 0 when it was already set.
    EXPECT_EQ(CAdjustDef::ExcludeObservation(e), 0); // unchanged
    EXPECT_EQ(CAdjustDef::UseObservation(e), 1);
    EXPECT_EQ(CAdjustDef::UseObservation(e), 0);
    EXPECT_EQ(CAdjustDef::SetObservationState1(e), 1);
    // The cast picks the overload for entries, since a bare nullptr would fit the one for
    // observations as well.
    EXPECT_EQ(CAdjustDef::UseObservation(static_cast<sAdjObsEntry*>(nullptr)), 0);
    EXPECT_TRUE(CAdjustDef::IsObservationState1(e));

    // An entry without an observation is in no state.
    sAdjObsEntry bare;
    // The state alone is not enough: pObs is still null, so the entry does not count as used.
    bare.rec.nState = kAdjStateUsed;
    EXPECT_FALSE(CAdjustDef::IsObservationUsed(&bare));
}

// The low limit is written after adding, so the raise seen here comes from UseObservation and not
// from the check made when an entry is added.
TEST(AdjustDef, UsingRaisesTheTimeLimitToTheMinimum)
{
    sObsDef obs = MakeObs(3, 50);
    CAdjustDef def;
    def.AddObservationRecord(&obs, nullptr);
    def.FindEntry(3)->rec.fTimeLimit = 2.0f;
    def.GetDef().fMinTimeLimit = 10.0f;
    def.UseObservation(&obs);
    EXPECT_EQ(def.FindEntry(3)->rec.fTimeLimit, 10.0f);
}

TEST(AdjustDef, ValidateRecord)
{
    // Each case pairs a change with a condition. The lambdas capture nothing, so they convert to
    // plain function pointers.
    struct Case {
        const char* what;
        void (*prepare)(sAdjustDef&);
        bool (*holds)(const sAdjustDef&);
    };
    // Limits outside 5 to 60 are cleared to 0, not moved to the nearest end, and both ends are
    // allowed. Priority 3 forces level 0; a negative priority turns level 0 into 1 and leaves
    // level 2 alone. The reference code falls from 25 to 0 for a kind 2 point at 6378137 from the
    // origin, but stays for the origin itself, for 7371001, and for kind 0.
    const Case cases[] = {
        {"limit 4.9 cleared", [](sAdjustDef& r) { r.fMinTimeLimit = 4.9f; },
         [](const sAdjustDef& r) { return r.fMinTimeLimit == 0.0f; }},
        {"limit 60.5 cleared", [](sAdjustDef& r) { r.fSecondLimit = 60.5f; },
         [](const sAdjustDef& r) { return r.fSecondLimit == 0.0f; }},
        {"limits 5 and 60 kept", [](sAdjustDef& r) { r.fMinTimeLimit = 5.0f; r.fSecondLimit = 60.0f; },
         [](const sAdjustDef& r) { return r.fMinTimeLimit == 5.0f && r.fSecondLimit == 60.0f; }},
        {"priority 3 sets level 0", [](sAdjustDef& r) { r.nPriority = 3; r.nLevel = 2; },
         [](const sAdjustDef& r) { return r.nLevel == 0; }},
        {"negative priority with level 0", [](sAdjustDef& r) { r.nPriority = -2; r.nLevel = 0; },
         [](const sAdjustDef& r) { return r.nLevel == 1; }},
        {"negative priority with level 2", [](sAdjustDef& r) { r.nPriority = -2; r.nLevel = 2; },
         [](const sAdjustDef& r) { return r.nLevel == 2; }},
        {"reference flag set", [](sAdjustDef&) {},
         [](const sAdjustDef& r) { return r.byRefSet == 1 && r.byRefCode == 25 && r.byRefKind == 2; }},
        {"field 96 below 1", [](sAdjustDef& r) { r.nSetting96 = 0; r.nSetting136 = 5; },
         [](const sAdjustDef& r) { return r.nSetting96 == 10000 && r.nSetting136 == -2; }},
        {"field 96 kept", [](sAdjustDef& r) { r.nSetting96 = 3; r.nSetting136 = 5; },
         [](const sAdjustDef& r) { return r.nSetting96 == 3 && r.nSetting136 == 5; }},
        {"earth-centred point clears code", [](sAdjustDef& r) { r.dRef[0] = 6378137.0; },
         [](const sAdjustDef& r) { return r.byRefCode == 0; }},
        {"origin keeps code", [](sAdjustDef&) {}, [](const sAdjustDef& r) { return r.byRefCode == 25; }},
        {"just outside the shell keeps code", [](sAdjustDef& r) { r.dRef[2] = 7371001.0; },
         [](const sAdjustDef& r) { return r.byRefCode == 25; }},
        {"geographic point keeps code",
         [](sAdjustDef& r) { r.byRefSet = 1; r.byRefCode = 25; r.byRefKind = 0; r.dRef[0] = 6378137.0; },
         [](const sAdjustDef& r) { return r.byRefCode == 25 && r.byRefKind == 0; }},
    };
    for (const Case& c : cases) {
        // Every case starts again from the defaults, so a change made by one case cannot affect
        // the next.
        sAdjustDef r;
        CAdjustDef::InitRecord(r, 1, "x");
        c.prepare(r);
        CAdjustDef::ValidateRecord(r);
        EXPECT_TRUE(c.holds(r)) << c.what;
    }
}

// The reference part is passed as a byte pointer to offset 96, where nSetting96 lies, so the
// layout of the record must not shift. The negative coordinate shows that the distance from the
// origin counts and not the sign.
TEST(AdjustDef, ValidateReferencePartWorksOnTheBytesFrom96)
{
    sAdjustDef r;
    CAdjustDef::InitRecord(r, 1, "x");
    r.dRef[1] = -6371000.0;
    CAdjustDef::ValidateReferencePart(reinterpret_cast<BYTE*>(&r) + 96);
    EXPECT_EQ(r.byRefSet, 1);
    EXPECT_EQ(r.byRefKind, 2);
    EXPECT_EQ(r.byRefCode, 0);
    EXPECT_EQ(r.nSetting96, 10000);
    EXPECT_EQ(r.nSetting136, -2);
}

// Reading the reference can write to the record: while byRefSet is 0, the call first fills in kind
// 2 and code 25 and sets the flag. The outputs start at 9 so that an output left unwritten would
// show.
TEST(AdjustDef, GetReferenceSetsTheFlagFirst)
{
    CAdjustDef def(1, "x");
    def.GetDef().dRef[0] = 1.0;
    def.GetDef().dRef[2] = 3.0;
    def.GetDef().nRefId = 12;
    double p[3] = {};
    LONG id = 0;
    BYTE kind = 9, code = 9;
    def.GetReference(p, id, kind, code);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[2], 3.0);
    EXPECT_EQ(id, 12);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(code, 25);
    EXPECT_EQ(def.GetDef().byRefSet, 1);
    // The flag is 1 by now, so the second read has to return kind 0 as stored instead of putting 2
    // back.
    def.GetDef().byRefKind = 0;
    def.GetReference(p, id, kind, code);
    EXPECT_EQ(kind, 0); // a set reference is not touched
}

// Being the primary system is a match of ids, and null never matches. Being a candidate depends on
// the system type alone: 2 and 10 to 12 qualify, while their neighbours 1, 3, 9 and 13 do not.
TEST(AdjustDef, PrimarySystem)
{
    CAdjustDef def;
    def.GetDef().nPrimarySystem = 4;
    sSysDef sys;
    sys.nId = 4;
    EXPECT_TRUE(def.IsPrimarySystem(&sys));
    sys.nId = 5;
    EXPECT_FALSE(def.IsPrimarySystem(&sys));
    EXPECT_FALSE(def.IsPrimarySystem(nullptr));
    for (LONG type : {1, 2, 3, 9, 10, 11, 12, 13}) {
        sys.nSystemType = type;
        EXPECT_EQ(CAdjustDef::IsPrimaryCandidate(&sys) != FALSE, type == 2 || (type >= 10 && type <= 12)) << type;
    }
}

// Gives each test two equal set-ups whose entries point at the same three observations. The
// observations are declared before a and b and so are destroyed after them.
class AdjustDefCompare : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (LONG i = 0; i < 3; ++i)
            obs[i] = MakeObs(i + 1, 50 + i);
        for (CAdjustDef* d : {&a, &b}) {
            d->SetRecord(1, "setup");
            for (sObsDef& o : obs)
                d->AddObservationRecord(&o, nullptr);
        }
    }
    sObsDef obs[3];
    CAdjustDef a, b;
};

TEST_F(AdjustDefCompare, EqualSetUpsAndCopies)
{
    EXPECT_EQ(a.Compare(b), 0);
    // Assignment makes new entries but shares the observations: the copy points at the same obs[1]
    // through an entry of its own. Assigning to itself must not free the entries before they are
    // copied, so three have to remain.
    CAdjustDef copy;
    copy = a;
    EXPECT_EQ(copy.Compare(a), 0);
    EXPECT_EQ(copy.FindEntry(2)->pObs, &obs[1]);
    EXPECT_NE(copy.FindEntry(2), a.FindEntry(2));
    copy = copy;
    EXPECT_EQ(copy.GetEntryCount(), 3);
}

TEST_F(AdjustDefCompare, EntriesDecideFirst)
{
    // With unequal counts the set-up with more entries is the greater: three against two gives 1,
    // and -1 the other way round. Equal counts with different observations give the settings code
    // instead, as there is no order between them.
    b.RemoveObservation(&obs[2]);
    EXPECT_EQ(a.CompareObservations(b), 1);
    EXPECT_EQ(b.CompareObservations(a), -1);
    sObsDef other = MakeObs(9, 50);
    b.AddObservationRecord(&other, nullptr);
    EXPECT_EQ(a.CompareObservations(b), kAdjCompareSettings);
    b.RemoveObservation(&other);
    b.AddObservationRecord(&obs[2], nullptr);
    // Order does not matter, bytes do.
    EXPECT_EQ(a.Compare(b), 0);
    // The same entry now holds limit 0 in a and 1 in b, so a is the smaller one.
    b.FindEntry(3)->rec.fTimeLimit = 1.0f;
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);
    b.GetDef().szName[0] = 'z'; // entries still decide
    EXPECT_EQ(a.Compare(b), -1);
    // CompareSettings leaves the entries out, so here the names decide, and "setup" sorts before
    // "zetup".
    EXPECT_EQ(a.CompareSettings(b) < 0, true);
}

TEST_F(AdjustDefCompare, SettingsNamesTextsAndReference)
{
    struct Case {
        const char* what;
        void (*change)(sAdjustDef&);
        int sign; // expected sign of a.Compare(b), or the code
    };
    // Names and texts give an order, other settings a fixed code, and the reference fields from 96
    // on a code of their own. The last two rows expect 0, because the bytes at 132 and the
    // reference id take no part in the comparison.
    const Case cases[] = {
        {"name", [](sAdjustDef& r) { r.szName[0] = 'z'; }, -1},
        {"id", [](sAdjustDef& r) { r.nId = 2; }, kAdjCompareSettings},
        {"primary", [](sAdjustDef& r) { r.nPrimarySystem = 3; }, kAdjCompareSettings},
        {"float 84", [](sAdjustDef& r) { r.fSetting84 = 2.0f; }, kAdjCompareSettings},
        {"limit 92", [](sAdjustDef& r) { r.fSecondLimit = 6.0f; }, kAdjCompareSettings},
        {"priority", [](sAdjustDef& r) { r.nPriority = 0; }, kAdjCompareSettings},
        {"byte 173", [](sAdjustDef& r) { r.reserved173[0] = 1; }, kAdjCompareSettings},
        {"text", [](sAdjustDef& r) { std::strcpy(r.szText, "b"); }, -1},
        {"field 100", [](sAdjustDef& r) { r.nSetting100 = 1; }, kAdjCompareReference},
        {"field 136", [](sAdjustDef& r) { r.nSetting136 = 1; }, kAdjCompareReference},
        {"reference z", [](sAdjustDef& r) { r.dRef[2] = 1.0; }, kAdjCompareReference},
        {"uninterpreted 132", [](sAdjustDef& r) { r.reserved132[0] = 1; }, 0},
        {"reference id", [](sAdjustDef& r) { r.nRefId = 4; }, 0},
    };
    for (const Case& c : cases) {
        // Builds both set-ups again, so a change such as the name starting with z does not reach
        // the later cases.
        SetUp();
        b.SetRecord(1, "setup");
        c.change(b.GetDef());
        const int r = a.Compare(b);
        const int settings = a.CompareSettings(b);
        // For -1 only the sign is checked, since a text comparison may return any negative number.
        // The other expected values are codes and have to match exactly. Compare and
        // CompareSettings agree throughout because the entries are equal.
        if (c.sign == -1) {
            EXPECT_LT(r, 0) << c.what;
            EXPECT_LT(settings, 0) << c.what;
        } else {
            EXPECT_EQ(r, c.sign) << c.what;
            EXPECT_EQ(settings, c.sign) << c.what;
        }
        a.RemoveAllObservations();
        b.RemoveAllObservations();
    }
}

// A set-up holding a NaN differs even from itself, so these fields must be compared as numbers; a
// comparison of bytes would find them equal.
TEST_F(AdjustDefCompare, NotANumberNeverComparesEqual)
{
    a.GetDef().fSetting80 = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(a.CompareSettings(a), kAdjCompareSettings);
    // Settings are compared before the reference, so the first NaN has to go before the reference
    // code can show.
    a.GetDef().fSetting80 = 80.0f;
    a.GetDef().dRef[0] = std::nan("");
    EXPECT_EQ(a.CompareSettings(a), kAdjCompareReference);
}

// The records behind the pointers are compared, not the addresses, so two separate but equal
// observations give 0. The order is the leading fields of the entry such as fValue, then the
// observation, then the nodes, then later fields such as fValue52.
TEST(AdjustDefEntries, CompareEntriesWalksRecordsInOrder)
{
    sObsDef o1 = MakeObs(1, 50), o2 = MakeObs(1, 50);
    sNodeDef n1, n2;
    sAdjObsEntry a, b;
    a.pObs = &o1;
    b.pObs = &o2;
    EXPECT_EQ(CAdjustDef::CompareEntries(&a, &b), 0);
    o2.dScale = 1.0;
    EXPECT_EQ(CAdjustDef::CompareEntries(&a, &b), -1);
    o2.dScale = 0.0;
    a.rec.fValue52 = 1.0f;
    EXPECT_EQ(CAdjustDef::CompareEntries(&a, &b), 1);
    // The first bytes come before the observation records.
    o1.nType = 51;
    // The larger type in o1 would make a the greater, but fValue is looked at earlier, and 0
    // against 2 gives -1.
    b.rec.fValue = 2.0f;
    EXPECT_EQ(CAdjustDef::CompareEntries(&a, &b), -1);
    b.rec.fValue = 0.0f;
    EXPECT_EQ(CAdjustDef::CompareEntries(&a, &b), 1);
    o1.nType = 50;
    // A node on one side only ends the comparison as equal, later bytes unseen.
    a.pFromNode = &n1;
    // fValue52 is still 1 in a and 0 in b, yet the result is 0, as the comparison stops at the
    // missing node before it gets that far.
    EXPECT_EQ(CAdjustDef::CompareEntries(&a, &b), 0);
    b.pFromNode = &n2;
    // With a node on both sides their records are compared, and type 3 in n2 makes a the smaller
    // before fValue52 could make it the greater.
    n2.nType = 3;
    EXPECT_EQ(CAdjustDef::CompareEntries(&a, &b), -1);
}

} // namespace
