// The object definition list: lookups, master object, numbering, linked and
// observing objects, completion from the header list, shared settings, and
// the object settings stream against bytes assembled by
// tests/data/objects/make_settings_streams.py.
#include "definitions/ObjDefList.h"

#include "definitions/AdjDefList.h"
#include "definitions/HdrList.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObsDefList.h"
#include "definitions/TideSelection.h"
#include "definitions/tides.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace Hvl::Tides;

namespace
{

// A number of -1 means "not numbered", which is how GetMinNumber and RenumberObjects treat it.
sObjDef Obj(LONG id, LONG type = 0, LONG number = -1)
{
    sObjDef o;
    o.nId = id;
    o.nType = type;
    o.nNumber = number;
    return o;
}

// The default type 3 lets a node count as the origin in the observing and system lookups. The
// fixed kinds, types 1 and 2 in these tests, do not.
sNodeDef Node(LONG id, LONG number, LONG object, LONG type = 3)
{
    sNodeDef n;
    n.nId = id;
    n.nNumber = number;
    n.nObjId = object;
    n.nType = type;
    return n;
}

sObsDef LinkedObs(LONG id, LONG system, LONG from, LONG to, LONG type = 1)
{
    sObsDef o;
    o.nId = id;
    o.nSysId = system;
    o.nFromNode = from;
    o.nToNode = to;
    o.nType = type;
    return o;
}

// A list that owns heap copies of its records and deletes them at the end. Several such lists live
// side by side in the tests, so a method that appends from one to another has to add copies; a
// shared record would be deleted twice.
struct Objects : CObjDefList {
    Objects(std::initializer_list<sObjDef> records = {})
    {
        for (const sObjDef& r : records)
            AddTail(new sObjDef(r));
    }
    ~Objects() override { DeleteAll(); }
    // Gives the ids in list order, so that the tests check the order of appending as well as the
    // contents.
    std::vector<LONG> Ids() const
    {
        std::vector<LONG> ids;
        for (POSITION pos = GetHeadPosition(); pos;)
            ids.push_back(GetNextRecord(pos)->nId);
        return ids;
    }
    std::vector<LONG> Numbers() const
    {
        std::vector<LONG> numbers;
        for (POSITION pos = GetHeadPosition(); pos;)
            numbers.push_back(GetNextRecord(pos)->nNumber);
        return numbers;
    }
};

// Owns its nodes as Objects owns its records. Without arguments it is empty, which StreamContext
// uses.
struct Nodes : CNodeDefList {
    Nodes(std::initializer_list<sNodeDef> records = {})
    {
        for (const sNodeDef& r : records)
            AddTail(new sNodeDef(r));
    }
    ~Nodes() override { DeleteAll(); }
};

struct Observations : CObsDefList {
    Observations(std::initializer_list<sObsDef> records = {})
    {
        for (const sObsDef& r : records)
            AddTail(new sObsDef(r));
    }
    ~Observations() override { DeleteAll(); }
};

// A header record whose data are the given words.
void AddWords(CHdrList& headers, int32_t type, int32_t size, std::initializer_list<LONG> words)
{
    // Words that are not given read as 0. The size must hold all the given words, four bytes each,
    // as the copy below does not check it.
    std::vector<BYTE> data(static_cast<size_t>(size), 0);
    size_t at = 0;
    for (LONG w : words) {
        std::memcpy(data.data() + at, &w, 4);
        at += 4;
    }
    headers.AddEntry(type, size, data.data());
}

// The two words are node numbers, not node ids: {2, 1} links the nodes with nNumber 2 and 1, which
// have the ids 11 and 10 in the test below.
void AddNodeLink(CHdrList& headers, LONG a, LONG b)
{
    AddWords(headers, 230, 112, {a, b});
}

TEST(ObjDefList, MasterObject)
{
    // Id 1 wins if it is a vessel, even at the end of the list. Failing that, another vessel is
    // taken, where types 0 and 10 both count, and without any vessel the sole object 3 is still
    // returned.
    Objects all{Obj(3, 1), Obj(7, 10), Obj(1, 0)};
    EXPECT_EQ(all.GetMasterObject()->nId, 1);
    Objects noOne{Obj(3, 1), Obj(7, 10)};
    EXPECT_EQ(noOne.GetMasterObject()->nId, 7);
    Objects noVessel{Obj(3, 1)};
    EXPECT_EQ(noVessel.GetMasterObject()->nId, 3);
    Objects idOneNoVessel{Obj(1, 2), Obj(4, 0)};
    EXPECT_EQ(idOneNoVessel.GetMasterObject()->nId, 4); // id 1 counts only for a vessel
    Objects none;
    EXPECT_EQ(none.GetMasterObject(), nullptr);
}

TEST(ObjDefList, RenumberObjects)
{
    struct Case {
        const char* legend;
        std::vector<sObjDef> objects;
        std::vector<LONG> expected;
    };
    // Valid numbers run from 0 to the object count less 1, and the first holder of a number keeps
    // it. In the first case the second 0 is a duplicate and 5 is beyond 2. In the second case 7 is
    // out of range, so no valid number is left and counting restarts: the master, id 1, gets 0 and
    // the others follow in list order.
    const Case cases[] = {
        {"duplicates and out of range become -1", {Obj(1, 0, 0), Obj(2, 0, 0), Obj(3, 0, 5)}, {0, -1, -1}},
        {"no valid number: afresh from the master", {Obj(3, 1, -1), Obj(7, 10, 7), Obj(1, 0, -1)}, {1, 2, 0}},
        {"a valid permutation stays", {Obj(1, 0, 2), Obj(2, 0, 0), Obj(3, 0, 1)}, {2, 0, 1}},
        {"one valid number keeps the rest at -1", {Obj(1, 0, -4), Obj(2, 0, 1), Obj(3, 0, 3)}, {-1, 1, -1}},
        {"a single object is number 0", {Obj(5, 0, 9)}, {0}},
    };
    for (const Case& c : cases) {
        Objects list;
        for (const sObjDef& o : c.objects)
            list.AddTail(new sObjDef(o));
        list.RenumberObjects();
        EXPECT_EQ(list.Numbers(), c.expected) << c.legend;
    }
}

TEST(ObjDefList, Numbers)
{
    // The unnumbered object must not pull the minimum down to -1: with -1, 4 and 2 the result is
    // 2.
    Objects list{Obj(1, 0, -1), Obj(2, 0, 4), Obj(3, 0, 2)};
    EXPECT_EQ(list.GetMinNumber(), 2);
    EXPECT_EQ(list.GetMaxNumber(), 4);
    EXPECT_EQ(list.FindByNumber(2)->nId, 3);
    EXPECT_EQ(list.FindByNumber(-1), nullptr); // never a lookup of "not numbered"
    EXPECT_EQ(list.FindByNumber(3), nullptr);
    Objects unnumbered{Obj(1), Obj(2)};
    EXPECT_EQ(unnumbered.GetMinNumber(), -1);
    EXPECT_EQ(unnumbered.GetMaxNumber(), -1);
    // The two results differ for an empty list: the maximum is the lowest LONG, while the minimum
    // is -1 as in an unnumbered list. Code that adds 1 to the maximum has to expect both.
    Objects empty;
    EXPECT_EQ(empty.GetMaxNumber(), std::numeric_limits<LONG>::min());
    EXPECT_EQ(empty.GetMinNumber(), -1);
}

TEST(ObjDefList, Lookups)
{
    // Objects 5 and 6 are both pipe bundles, so "first" and "count" can be told apart. The Space
    // record has a negative id and reference node, which several lookups leave out although it is
    // listed.
    sObjDef bundle = Obj(5, 13);
    bundle.nRefNodeId = 11;
    bundle.SetName("Bundle");
    sObjDef space = Obj(-1, 102);
    space.nRefNodeId = -1;
    Objects list{Obj(1, 0), bundle, space, Obj(6, 13)};
    Nodes nodes{Node(10, 1, 1), Node(11, 2, 5), Node(12, 3, 8)};

    // The way goes from the node id to the node and from its object id to the object. A gap at
    // either step gives null.
    EXPECT_EQ(list.FindObjectOfNode(11, &nodes)->nId, 5);
    EXPECT_EQ(list.FindObjectOfNode(12, &nodes), nullptr); // object 8 not listed
    EXPECT_EQ(list.FindObjectOfNode(0, &nodes), nullptr);
    EXPECT_EQ(list.FindObjectOfNode(11, nullptr), nullptr);
    EXPECT_EQ(list.FindFirstPipeBundle()->nId, 5);
    EXPECT_EQ(list.CountObjectsOfType(13), 2);
    EXPECT_TRUE(list.HasObjectWithReferenceNode(11));
    EXPECT_FALSE(list.HasObjectWithReferenceNode(-1)); // below 0, though Space has it
    EXPECT_EQ(list.GetReferenceNodeOf(5, &nodes)->nId, 11);
    EXPECT_EQ(list.GetReferenceNodeOf(9, &nodes), nullptr);
    // The reference node itself has to be found in the node list, so an empty one gives null.
    // GetReferenceNodeId only reads the object record and still returns 11.
    Nodes noNodes;
    EXPECT_EQ(list.GetReferenceNodeOf(5, &noNodes), nullptr);
    EXPECT_EQ(list.GetReferenceNodeId(5), 11);
    EXPECT_EQ(list.GetReferenceNodeId(-1), -1); // below 1 even though listed
    EXPECT_EQ(list.GetObjectType(6), 13);
    EXPECT_EQ(list.GetObjectType(0), -1);

    CStringArray names;
    CDWordArray ids;
    // The stale entries show that both arrays are emptied first. Four objects give three entries,
    // because Space with its id of -1 is left out; a name and its id share the same index.
    names.Add("stale");
    ids.Add(77);
    list.GetNamesAndIds(names, ids);
    ASSERT_EQ(ids.GetSize(), 3);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 5u);
    EXPECT_EQ(ids[2], 6u);
    EXPECT_STREQ(names[1].GetString(), "Bundle");
}

TEST(ObjDefList, ObjectOfSystem)
{
    Objects list{Obj(1), Obj(2)};
    // The third argument is the object and the fourth the type: node 10 is the fixed kind, and
    // node 12 belongs to object 9, which the list does not have.
    Nodes nodes{Node(10, 1, 1, 1), Node(11, 2, 2, 3), Node(12, 3, 9, 4), Node(13, 4, 1, 0)};
    Observations observations{
        LinkedObs(1, 4, -1, 11), // from-node not set
        LinkedObs(2, 4, 10, 11), // from a fixed-kind node
        LinkedObs(3, 4, 99, 11), // from-node missing
        LinkedObs(4, 5, 11, 10), // another system
        LinkedObs(5, 4, 13, 11), // qualifies: object 1
        LinkedObs(6, 4, 11, 10), // later, not looked at
        LinkedObs(7, 6, 12, 10), // object 9 is not in the list
        LinkedObs(8, 6, 11, 10),
    };
    EXPECT_EQ(list.FindObjectOfSystem(4, &observations, &nodes)->nId, 1);
    EXPECT_EQ(list.FindObjectOfSystem(5, &observations, &nodes)->nId, 2);
    // Observation 7 qualifies through node 12, whose object 9 is missing. The search ends there
    // with null and does not go on to observation 8, which would give object 2.
    EXPECT_EQ(list.FindObjectOfSystem(6, &observations, &nodes), nullptr); // the first qualifying decides
    EXPECT_EQ(list.FindObjectOfSystem(0, &observations, &nodes), nullptr);
    EXPECT_EQ(list.FindObjectOfSystem(4, nullptr, &nodes), nullptr);
    // The overload for a system record looks only at its id, so system 5 gives object 2 as above.
    sSysDef system;
    system.nId = 5;
    EXPECT_EQ(list.FindObjectOfSystem(&system, &observations, &nodes)->nId, 2);
    EXPECT_EQ(list.FindObjectOfSystem(static_cast<const sSysDef*>(nullptr), &observations, &nodes), nullptr);
}

TEST(ObjDefList, LinkedObjectsAndPipeBundles)
{
    Objects all{Obj(1, 0), Obj(2, 13), Obj(3, 1), Obj(4, 13), Obj(5, 3)};
    // Nodes 11 and 13 both belong to bundle 2, so links through either one count for it, and a
    // link between the two joins the object to itself.
    Nodes nodes{Node(10, 1, 1), Node(11, 2, 2), Node(12, 3, 3),
                Node(13, 4, 2), Node(14, 5, 4), Node(15, 6, 5)};
    CHdrList headers;
    AddNodeLink(headers, 2, 1);  // bundle 2 - vessel 1
    AddNodeLink(headers, 4, 3);  // bundle 2 - streamer 3
    AddNodeLink(headers, 2, 4);  // same object: nothing
    AddNodeLink(headers, 1, 4);  // vessel 1 - bundle 2 again
    AddNodeLink(headers, 0, 2);  // a of 0 is skipped
    AddNodeLink(headers, 2, 77); // no node 77
    AddNodeLink(headers, 5, 6);  // bundle 4 - towed object 5

    // Bundle 2 has links to vessel 1, to streamer 3 and again to vessel 1. Distinct objects are
    // counted, so the result is 2.
    EXPECT_EQ(all.CountLinkedObjects(2, &nodes, &headers), 2);
    EXPECT_EQ(all.CountLinkedObjects(1, &nodes, &headers), 1);
    // Links are followed as before, but the objects at the far end are not in this list and do not
    // count.
    Objects one{Obj(2, 13)};
    EXPECT_EQ(one.CountLinkedObjects(2, &nodes, &headers), 0);
    CHdrList noLinks;
    EXPECT_EQ(all.CountLinkedObjects(2, &nodes, &noLinks), 0);

    // With FALSE as the last argument the list is emptied first, so 99 disappears. With TRUE the
    // content stays and only objects not yet present are added; the result tells whether anything
    // was added. The call for object 8 finds nothing but has already emptied the list.
    Objects linked{Obj(99)};
    EXPECT_TRUE(linked.AppendLinkedObjects(2, &all, &nodes, &headers, FALSE));
    EXPECT_EQ(linked.Ids(), (std::vector<LONG>{1, 3}));
    EXPECT_FALSE(linked.AppendLinkedObjects(2, &all, &nodes, &headers, TRUE)); // all present
    EXPECT_FALSE(linked.AppendLinkedObjects(8, &all, &nodes, &headers, FALSE));
    EXPECT_TRUE(linked.IsEmpty());

    Objects bundles{Obj(98)};
    // Each bundle is followed by the objects linked to it: 2 with 1 and 3, then 4 with 5.
    EXPECT_TRUE(bundles.CollectPipeBundles(&all, &nodes, &headers, FALSE));
    EXPECT_EQ(bundles.Ids(), (std::vector<LONG>{2, 1, 3, 4, 5}));

    Objects vessels{Obj(97)};
    EXPECT_TRUE(vessels.AppendObjectsOfType(0, &all, TRUE));
    EXPECT_EQ(vessels.Ids(), (std::vector<LONG>{97, 1}));
    EXPECT_FALSE(vessels.AppendObjectsOfType(0, &all, TRUE));
}

TEST(ObjDefList, ObservingObjects)
{
    Objects all{Obj(1), Obj(2), Obj(3), Obj(4)};
    // Node 20 belongs to object 2 and is the target in all the observations that have a to-node.
    // The others are possible origins, one for each object.
    Nodes nodes{Node(10, 1, 1, 3), Node(11, 2, 2, 4), Node(12, 3, 3, 2), Node(13, 4, 4, 3),
                Node(20, 9, 2, 0)};
    Observations observations{
        LinkedObs(1, 1, 12, 20), // from a fixed-kind node
        LinkedObs(2, 1, 11, 20), // from object 2 itself
        LinkedObs(3, 1, 13, 20), // object 4 observes object 2
        LinkedObs(4, 1, 10, 20), // object 1 observes object 2
        LinkedObs(5, 1, 10, 0),  // no to-node
        LinkedObs(6, 1, 13, 20), // object 4 again
    };
    Objects collected{Obj(1), Obj(3)};
    // An observer of 0 accepts any observing object, even object 4, which is not in this list.
    // Naming an observer requires it to be listed. A result of -1 means that the search found
    // nothing, while 0 means that the question did not apply to this list.
    EXPECT_EQ(collected.FindObservingNodeId(2, 0, &nodes, &observations), 13);
    EXPECT_EQ(collected.FindObservingNodeId(2, 1, &nodes, &observations), 10);
    EXPECT_EQ(collected.FindObservingNodeId(2, 3, &nodes, &observations), -1); // object 3 does not observe
    EXPECT_EQ(collected.FindObservingNodeId(2, 4, &nodes, &observations), 0);  // observer not in the list
    EXPECT_EQ(collected.FindObservingNodeId(1, 0, &nodes, &observations), 0);  // already in the list
    // An empty list also answers 0, although observations of object 2 exist.
    Objects empty;
    EXPECT_EQ(empty.FindObservingNodeId(2, 0, &nodes, &observations), 0);

    Objects observers{Obj(9)};
    EXPECT_TRUE(observers.AppendObservingObjects(2, &all, &nodes, &observations, FALSE));
    // The order is that of the observations, 4 before 1, and the second observation from object 4
    // adds nothing.
    EXPECT_EQ(observers.Ids(), (std::vector<LONG>{4, 1}));
    // The observing objects are looked up in the given list, which holds neither 4 nor 1. The
    // result is therefore FALSE, and the list has been emptied all the same.
    Objects few{Obj(2)};
    EXPECT_FALSE(observers.AppendObservingObjects(2, &few, &nodes, &observations, FALSE));
    EXPECT_TRUE(observers.IsEmpty());
}

TEST(ObjDefList, CompleteFromHeaders)
{
    // The start values are chosen so that completion has to replace them: the reference state -1,
    // the squat model 3 and the environment value 0. The entries of nParams2 lie apart from each
    // other, to show where they end up in nParams3.
    sObjDef vessel = Obj(1, 0);
    vessel.nRefPointState = -1;
    vessel.nSquatModel = 3;
    vessel.nParams2[1] = 1000001;
    vessel.nParams2[3] = 5;
    vessel.nParams2[4] = 2000000;
    vessel.nParams2[6] = std::numeric_limits<LONG>::max();
    vessel.nParams3[5] = 77;
    vessel.fEnvValue328 = 0.0f;
    sObjDef streamer = Obj(250, 0);
    streamer.nRefPointState = 4;
    streamer.nSquatModel = 3;
    sObjDef squatUnset = Obj(7, 10);
    squatUnset.nSquatModel = -1;
    // The first word of nParams3 is already set, so the 9 has to survive although nParams2 holds a
    // large value.
    sObjDef keepsThird = Obj(8, 0);
    keepsThird.nParams2[0] = 1000001;
    keepsThird.nParams3[0] = 9;
    sObjDef typed = Obj(300, 0);
    Objects list{vessel, streamer, squatUnset, keepsThird, typed};

    CHdrList headers;
    // The header stores the float's bit pattern in an integer word. A cast would store the number
    // 2 instead, so the bytes are copied.
    float value = 2.5f;
    LONG bits = 0;
    std::memcpy(&bits, &value, 4);
    AddWords(headers, 197, 104, {1, 0, 0, bits});
    AddWords(headers, 197, 104, {1, 3, 0, 0});   // a second record: not looked at
    AddWords(headers, 197, 104, {300, 0, 0, 0}); // type 0 in it: from the id
    AddWords(headers, 197, 104, {8, 10, 0, 0});
    AddWords(headers, 197, 4, {7}); // short: its words read as 0
    // The eighth word of this record is the squat model. Objects 1, 7 and 250 have one, but only
    // object 1 takes it: 7 has its model unset and 250 does not end up as a vessel.
    AddWords(headers, 213, 32, {1, 0, 0, 0, 0, 0, 0, 42});
    AddWords(headers, 213, 32, {7, 0, 0, 0, 0, 0, 0, 42});
    AddWords(headers, 213, 32, {250, 0, 0, 0, 0, 0, 0, 42});

    list.CompleteFromHeaders(&headers);
    const sObjDef* o = list.FindById(1);
    EXPECT_EQ(o->nType, 0);
    EXPECT_EQ(o->nRefPointState, 0);
    EXPECT_EQ(o->dRefPointValue, 2.5);
    EXPECT_EQ(o->nSquatModel, 42);
    // Large entries of nParams2 are raised by 2 and packed to the front in their order: 1000001
    // becomes 1000003 and 2000000 becomes 2000002. The largest LONG wraps round to the lowest plus
    // 1. The small value 5 is not moved, and the 77 already in place at index 5 stays.
    const LONG third[10] = {1000003, 2000002, std::numeric_limits<LONG>::min() + 1, 0, 0, 77, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(o->nParams3, third, sizeof third), 0);
    EXPECT_EQ(o->fEnvValue328, 1000.0f);

    // There is no 197 record for object 250, so its type comes from the id and the reference state
    // 4 is reset to -1.
    o = list.FindById(250);
    EXPECT_EQ(o->nType, 1);
    EXPECT_EQ(o->nRefPointState, -1);
    EXPECT_EQ(o->nSquatModel, -1); // not a vessel

    // The short record still counts as found: its missing words read as 0, which gives state 0 and
    // value 0.0 rather than -1.
    o = list.FindById(7);
    EXPECT_EQ(o->nRefPointState, 0);
    EXPECT_EQ(o->dRefPointValue, 0.0);
    EXPECT_EQ(o->nSquatModel, -1); // unset stays unset

    o = list.FindById(8);
    EXPECT_EQ(o->nType, 10);
    EXPECT_EQ(o->nParams3[0], 9);
    EXPECT_EQ(o->nSquatModel, -1); // no squat record

    EXPECT_EQ(list.FindById(300)->nType, 2);
    EXPECT_EQ(list.FindById(300)->nRefPointState, -1);
}

TEST(ObjDefList, PropagateEnvironment)
{
    // Without a source record the list looks for a member with settings other than the defaults.
    // Both 1.0 and 1000.0 count as defaults, so nothing is found, and the 1.0 is not evened out to
    // 1000.0 either.
    sObjDef a = Obj(1);
    a.fEnvValue328 = 1.0f; // 1.0 counts as a default as well
    Objects defaults{a, Obj(2)};
    EXPECT_FALSE(defaults.PropagateEnvironment(nullptr));
    EXPECT_EQ(defaults.FindById(1)->fEnvValue328, 1.0f);
    EXPECT_EQ(defaults.FindById(2)->fEnvValue328, 1000.0f);

    // The only object with settings of its own stands in the middle, so the values have to reach
    // the records before and after it. The extra value in nSettings332 must not travel with them.
    sObjDef b = Obj(2);
    b.nEnvSwitch = 1;
    b.fEnvPressure = 1.2f;
    b.nEnvSetting = 3;
    b.fEnvValue328 = 1025.0f;
    b.nSettings332[0] = 5;
    Objects list{Obj(1), b, Obj(3)};
    EXPECT_TRUE(list.PropagateEnvironment(nullptr));
    for (LONG id : {1, 3}) {
        const sObjDef* o = list.FindById(id);
        EXPECT_EQ(o->nEnvSetting, 3);
        EXPECT_EQ(o->fEnvPressure, 1.2f);
        EXPECT_EQ(o->nEnvSwitch, 1);
        EXPECT_EQ(o->fEnvValue328, 1025.0f);
        EXPECT_EQ(o->nSettings332[0], 0); // only the four words
    }
    // A source that is passed in is used even if it holds only defaults: object 2 goes back from
    // 1025 to 1000. Only an empty list makes the call fail.
    sObjDef source = Obj(9);
    EXPECT_TRUE(list.PropagateEnvironment(&source)); // a record from outside the list
    EXPECT_EQ(list.FindById(2)->fEnvValue328, 1000.0f);
    Objects empty;
    EXPECT_FALSE(empty.PropagateEnvironment(&source));
}

TEST(ObjDefList, PropagateTideSettings)
{
    sObjDef a = Obj(1);
    // A first word of -1 marks the tide settings as unset, so the search passes over this record
    // and takes the second one.
    a.nTideParams[0] = -1;
    sObjDef b = Obj(2);
    for (int i = 0; i < 10; ++i)
        b.nTideParams[i] = 40 + i;
    Objects list{a, b, a};
    EXPECT_TRUE(list.PropagateTideSettings(nullptr));
    // Two records share id 1, and FindById could reach only one of them, so the test walks the
    // list by position.
    POSITION pos = list.GetHeadPosition();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(std::memcmp(list.GetNextRecord(pos)->nTideParams, b.nTideParams, 40), 0) << k;
    Objects unset{a, a};
    EXPECT_FALSE(unset.PropagateTideSettings(nullptr));
    EXPECT_EQ(unset.FindById(1)->nTideParams[0], -1);
}

// ------------------------------------------------------------ settings stream

std::vector<BYTE> Fixture(const std::string& name)
{
    // A missing fixture fails the expectation and yields an empty vector, so the test goes on to
    // fail at its comparison too.
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/objects/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<BYTE> Written(const CObjDefList& list)
{
    CMemFile file;
    list.WriteSettingsStream(file);
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    // Writing leaves the position at the end; without the step back the read would return no
    // bytes.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Object 3 as the fixtures' version-5 entry describes it, with the fields the
// stream does not carry set to the fixture's skipped values.
sObjDef FixtureObject(LONG id)
{
    // The fields get distinct values, so a field that is swapped, shifted or left out shows up in
    // the byte comparisons.
    sObjDef o = Obj(id);
    for (int i = 0; i < 10; ++i) {
        o.nParams1[i] = 100 + i;
        o.nParams2[i] = 200 + i;
        o.nParams3[i] = 300 + i;
        o.nTideParams[i] = 400 + i;
    }
    o.nSquatModel = 11;
    o.nSettings216[0] = 12;
    o.nSettings216[1] = 13;
    o.nSettings216[2] = 0x7777;
    o.dRefPointValue = 99.5;
    o.dValue = 2.25;
    o.nNumber = 1;
    o.nSetting252 = 21;
    o.nRefPointState = 31;
    o.nSetting260 = 32;
    o.nSetting264 = 33;
    for (int i = 0; i < 40; ++i)
        o.byParams268[i] = static_cast<BYTE>(0x40 + i);
    o.nType = 0x55;
    o.nCount = 0x56;
    o.nEnvSetting = 4;
    o.fEnvPressure = 1.5f;
    o.nEnvSwitch = 1;
    o.fEnvValue328 = 2.5f;
    for (int i = 0; i < 5; ++i)
        o.nSettings332[i] = 61 + i;
    for (int i = 0; i < 32; ++i)
        o.reserved352[i] = static_cast<BYTE>(0xa0 + i);
    return o;
}

// Fields the stream never carries, set apart from everything in the fixtures.
sObjDef ReadingObject(LONG id)
{
    // The values differ from those of FixtureObject, so that a field overwritten by mistake can be
    // told from one that was kept.
    sObjDef o = Obj(id, 20);
    o.SetName("Reader");
    o.nRefNodeId = 17;
    o.nSettings216[2] = -9;
    o.dRefPointValue = -3.0;
    o.nCount = 8;
    o.nReserved228 = 5;
    for (int i = 0; i < 10; ++i)
        o.nTideParams[i] = -1 - i;
    for (int i = 0; i < 5; ++i)
        o.nSettings332[i] = -20 - i;
    return o;
}

// What a read needs besides the object list. Each test makes a new one, so the tide settings start
// out empty. Observation 5 is the tide observation that the strategies of the older streams refer
// to.
struct StreamContext {
    Observations observations{LinkedObs(5, 0, 0, 0, kObsTypeTide)};
    Nodes nodes;
    CAdjDefList setups;
    CTideSettings tides;

    int Read(CObjDefList& list, const std::vector<BYTE>& bytes, BOOL hasVersion = TRUE)
    {
        // CMemFile works on a writable buffer that it does not copy, so the bytes are copied here.
        // The copy is declared first and thus outlives the file.
        std::vector<BYTE> copy = bytes;
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        return list.ReadSettingsStream(file, &nodes, &observations, &setups, &tides, hasVersion);
    }
    // The cause of the archive exception the read raises; -1 for none.
    int Failure(CObjDefList& list, const std::vector<BYTE>& bytes)
    {
        try {
            Read(list, bytes);
        } catch (CArchiveException* e) {
            // The cause has to be saved before Delete, which ends the life of the exception.
            const int cause = e->m_cause;
            e->Delete();
            return cause;
        }
        return -1;
    }
};

TEST(ObjSettingsStream, WritesTheVersion5Layout)
{
    Objects list{FixtureObject(3), FixtureObject(99)};
    EXPECT_EQ(Written(list), Fixture("objects_v5.bin"));
    EXPECT_EQ(CObjDefList::SettingsEntrySize(5) + 4, CObjDefList::kSettingsEntrySize);
}

TEST(ObjSettingsStream, Version5RoundTripKeepsWhatTheStreamDoesNotCarry)
{
    Objects written{FixtureObject(3)};
    // Object 4 has no entry in the stream. It is there to show that a read leaves unmentioned
    // objects alone, down to the last byte.
    Objects read{ReadingObject(3), ReadingObject(4)};
    const sObjDef before = *read.FindById(3);
    StreamContext context;
    EXPECT_EQ(context.Read(read, Written(written)), 1);

    // Starts from the written object and puts back the fields that the stream does not carry. What
    // is left, reserved352 and all ten tide words included, has to come from the stream.
    sObjDef expected = FixtureObject(3);
    // Kept from the reading list: name, reference node, 224, 228, 232, 308,
    // 312 and 332 to 348.
    std::memcpy(expected.szName, before.szName, sizeof expected.szName);
    expected.nRefNodeId = before.nRefNodeId;
    expected.nSettings216[2] = before.nSettings216[2];
    expected.nReserved228 = before.nReserved228;
    expected.dRefPointValue = before.dRefPointValue;
    expected.nType = before.nType;
    expected.nCount = before.nCount;
    std::memcpy(expected.nSettings332, before.nSettings332, sizeof expected.nSettings332);
    EXPECT_EQ(std::memcmp(read.FindById(3), &expected, sizeof expected), 0);
    const sObjDef untouched = ReadingObject(4);
    EXPECT_EQ(std::memcmp(read.FindById(4), &untouched, sizeof untouched), 0);
    EXPECT_TRUE(context.tides.GetStrategies().empty()); // version 5 selects nothing
}

TEST(ObjSettingsStream, OlderVersions)
{
    for (int version = 0; version <= 4; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        Objects list{ReadingObject(3)};
        const sObjDef before = *list.FindById(3);
        StreamContext context;
        ASSERT_EQ(context.Read(list, Fixture("objects_v" + std::to_string(version) + ".bin")), 1);
        const sObjDef& o = *list.FindById(3);
        // The expectation starts from the unread object and grows with the version, as each step
        // adds fields to those before. Version 0 therefore changes nothing. Up to version 4
        // reserved352 and the last nine tide words stay the reader's own.
        sObjDef expected = before;
        if (version >= 1) {
            const sObjDef fixture = FixtureObject(3);
            // One copy fills nParams1, nParams2 and nParams3, which relies on the three arrays of
            // 40 bytes lying next to each other in the record.
            std::memcpy(expected.nParams1, fixture.nParams1, 3 * sizeof fixture.nParams1);
            expected.nSquatModel = 11;
            expected.nSettings216[0] = 12;
            expected.nSettings216[1] = 13;
            expected.dValue = 2.25;
            // This word receives the id of the strategy created during the read, which is not
            // known beforehand. It is taken from the result for the byte comparison and tested
            // against the strategy's own id further down.
            expected.nTideParams[0] = o.nTideParams[0]; // checked below
        }
        if (version >= 2) {
            expected.nNumber = 1;
            expected.nSetting252 = 21;
        }
        if (version >= 3) {
            expected.nRefPointState = 31;
            expected.nSetting260 = 32;
            expected.nSetting264 = 33;
            std::memcpy(expected.byParams268, FixtureObject(3).byParams268, 40);
            expected.nEnvSetting = 4;
            expected.fEnvPressure = 1.5f;
            expected.nEnvSwitch = 1;
            expected.fEnvValue328 = 2.5f;
        }
        EXPECT_EQ(std::memcmp(&o, &expected, sizeof o), 0);

        // Object 99 is not in the list: its definition leaves nothing behind.
        if (version == 0) {
            EXPECT_TRUE(context.tides.GetStrategies().empty());
            continue;
        }
        ASSERT_EQ(context.tides.GetStrategies().size(), 1u);
        const CTideStrategyBase& strategy = *context.tides.GetStrategies()[0];
        EXPECT_EQ(static_cast<uint32_t>(o.nTideParams[0]), strategy.GetId());
        EXPECT_NE(o.nTideParams[0], 0);
        // Versions 1 to 3 describe a gauge, which also registers observation 5 as a source.
        // Version 4 describes a computed tide and registers none.
        if (version < 4) {
            ASSERT_EQ(strategy.GetType(), CTideStrategyGauge::type_code);
            EXPECT_EQ(static_cast<const CTideStrategyGauge&>(strategy).GetValue(), 0.5f);
            EXPECT_NE(context.tides.FindObservationSource(5), nullptr);
        } else {
            ASSERT_EQ(strategy.GetType(), CTideStrategyComputed::type_code);
            const auto& computed = static_cast<const CTideStrategyComputed&>(strategy);
            EXPECT_EQ(computed.GetValue2(), 7.5f);
            EXPECT_EQ(computed.GetOption2(), 3);
            EXPECT_EQ(computed.GetOption3(), 4);
            EXPECT_TRUE(context.tides.GetSources().empty());
        }
    }
}

TEST(ObjSettingsStream, WithoutVersionByteEntriesAreVersion0)
{
    // count 1, id 3, three dropped words
    const std::vector<BYTE> bytes = {1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    // The 20 bytes are the count, the id and 12 bytes of old data. Object 3 is matched, yet none
    // of its fields may change.
    Objects list{ReadingObject(3)};
    StreamContext context;
    EXPECT_EQ(context.Read(list, bytes, FALSE), 1);
    const sObjDef untouched = ReadingObject(3);
    EXPECT_EQ(std::memcmp(list.FindById(3), &untouched, sizeof untouched), 0);
}

TEST(ObjSettingsStream, DamagedStreamsFailBeforeChangingAnything)
{
    const std::vector<BYTE> good = Fixture("objects_v5.bin");
    struct Case {
        const char* legend;
        std::vector<BYTE> bytes;
        int cause;
    };
    // Byte 0 is the version and bytes 1 to 4 are the count, lowest byte first. The changes below
    // touch only these, except for the truncated stream.
    std::vector<BYTE> later = good;
    later[0] = 6;
    // The missing byte belongs to the entry of object 99, which the list does not even have, while
    // the entry of object 3 is complete. Object 3 must still stay as it was, so the length has to
    // be checked before the first entry is applied.
    std::vector<BYTE> truncated(good.begin(), good.end() - 1);
    std::vector<BYTE> hugeCount = good;
    // Gives a count of 0x7fffffff, still positive but far beyond the data. Setting only the top
    // byte to 0xff, as done next, makes the count negative, which is reported with a different
    // cause.
    hugeCount[1] = hugeCount[2] = hugeCount[3] = 0xff;
    hugeCount[4] = 0x7f;
    std::vector<BYTE> negativeCount = good;
    negativeCount[4] = 0xff;
    const Case cases[] = {
        {"a later version", later, CArchiveException::badSchema},
        {"the last entry cut short", truncated, CArchiveException::endOfFile},
        {"a count beyond the bytes left", hugeCount, CArchiveException::endOfFile},
        {"a negative count", negativeCount, CArchiveException::badIndex},
        {"no count", {5, 1, 0}, CArchiveException::endOfFile},
        {"nothing at all", {}, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        Objects list{ReadingObject(3)};
        StreamContext context;
        EXPECT_EQ(context.Failure(list, c.bytes), c.cause) << c.legend;
        const sObjDef untouched = ReadingObject(3);
        EXPECT_EQ(std::memcmp(list.FindById(3), &untouched, sizeof untouched), 0) << c.legend;
    }
}

TEST(ObjSettingsStream, EmptyListWritesAnEmptyStream)
{
    Objects empty;
    // The version byte and a count of 0. Reading this returns 1 as well, so the result means
    // success and not the number of entries.
    EXPECT_EQ(Written(empty), (std::vector<BYTE>{5, 0, 0, 0, 0}));
    StreamContext context;
    Objects list{ReadingObject(3)};
    EXPECT_EQ(context.Read(list, Written(empty)), 1);
}

} // namespace
