// The tree items of definition records and the combo box and tree fillers of
// the observation and node lists, on the headless control model.
#include "definitions/DefRecordHelpers.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObsDefList.h"
#include "definitions/SysDefList.h"
#include "definitions/tests/owned_list.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/TreeCtrl.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// Takes the system before the type and leaves the to-node at the record's default.
sObsDef ControlObs(LONG id, LONG systemId, LONG type, LONG fromNode, const char* name)
{
    sObsDef o;
    o.nId = id;
    o.nSysId = systemId;
    o.nType = type;
    o.nFromNode = fromNode;
    o.SetName(name);
    return o;
}

sNodeDef Node(LONG id, LONG objectId, LONG type, const char* name)
{
    sNodeDef n;
    n.nId = id;
    n.nObjId = objectId;
    n.nType = type;
    n.SetName(name);
    return n;
}

using ObsList = OwnedList<CObsDefList, sObsDef>;

using NodeList = OwnedList<CNodeDefList, sNodeDef>;

// One tree item as a test sees it. The data pointer is compared by address, so an item has to
// carry the very record of the list and not an equal copy.
struct Shown {
    std::string text;
    int image;
    const void* data;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s)
{
    return os << "{" << s.text << ", " << s.image << ", " << s.data << "}";
}

// Collects the direct children in display order; deeper levels need a call of their own. It also
// checks that an item shows the same image whether selected or not, which lets Shown hold a single
// image.
std::vector<Shown> Children(const CTreeCtrl& tree, HTREEITEM parent)
{
    std::vector<Shown> out;
    for (HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h)) {
        int image = -1, selected = -1;
        tree.GetItemImage(h, image, selected);
        EXPECT_EQ(image, selected) << tree.GetItemText(h).GetString();
        out.push_back(
            {tree.GetItemText(h).GetString(), image, reinterpret_cast<const void*>(tree.GetItemData(h))});
    }
    return out;
}

// --- Tree items of single records ---------------------------------------------

TEST(DefTreeItems, ObservationItemIsLastWithNameImageAndRecord)
{
    CTreeCtrl tree;
    HTREEITEM parent = tree.InsertItem("system");
    tree.InsertItem("earlier", parent);
    const sObsDef bearing = ControlObs(1, 4, 11, 10, "Gyro");
    HTREEITEM item = InsertObsTreeItem(tree, parent, &bearing, 87);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tree.GetParentItem(item), parent);
    EXPECT_EQ(tree.GetNextSiblingItem(item), nullptr);
    EXPECT_EQ(Children(tree, parent).back(), (Shown{"Gyro", 87 + 8, &bearing})); // "Bearing (True)" image 8

    EXPECT_EQ(InsertObsTreeItem(tree, parent, nullptr, 87), nullptr);
    // Deleting the parent takes its children along. The count of 0 at the end therefore also shows
    // that the failed insert did not put its item at the root instead.
    tree.DeleteItem(parent);
    EXPECT_EQ(InsertObsTreeItem(tree, parent, &bearing, 87), nullptr); // parent gone
    EXPECT_EQ(tree.GetCount(), 0u);
}

TEST(DefTreeItems, NodeObjectAndSystemImagesByType)
{
    // The image is the base plus an offset chosen by node type: type 1 with base 20 gives 23.
    // Types 3 and 4 share an offset, and types outside the table, such as 6 and -1, fall back to
    // offset 0.
    struct NodeCase {
        LONG type;
        int offset;
    } nodeCases[] = {{0, 0}, {1, 3}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {6, 0}, {-1, 0}};
    for (const NodeCase& c : nodeCases) {
        CTreeCtrl tree;
        const sNodeDef node = Node(10, 1, c.type, "Antenna");
        HTREEITEM item = InsertNodeTreeItem(tree, TVI_ROOT, &node, 20);
        EXPECT_EQ(Children(tree, TVI_ROOT), (std::vector<Shown>{{"Antenna", 20 + c.offset, &node}}))
            << c.type;
        EXPECT_EQ(tree.GetParentItem(item), nullptr);
    }

    // For type 0 the id decides as well: id 1 gets offset 7, the same as type 10, while id 2 gets
    // 3. The unknown type 99 falls back to 0.
    struct ObjectCase {
        LONG type;
        LONG id;
        int offset;
    } objectCases[] = {{0, 1, 7}, {0, 2, 3}, {10, 1, 7}, {12, 5, 8}, {101, -2, 1}, {99, 3, 0}};
    for (const ObjectCase& c : objectCases) {
        CTreeCtrl tree;
        sObjDef object;
        object.nId = c.id;
        object.nType = c.type;
        object.SetName("Ship");
        // A null parent stands for the root here, as the item is then found below TVI_ROOT.
        InsertObjectTreeItem(tree, nullptr, &object, 100);
        EXPECT_EQ(Children(tree, TVI_ROOT), (std::vector<Shown>{{"Ship", 100 + c.offset, &object}}))
            << c.type << " " << c.id;
    }

    CTreeCtrl tree;
    sSysDef system;
    system.nId = 3;
    // For a system the offset is the type itself: 40 + 16 = 56.
    system.nSystemType = 16;
    system.SetName("Offsets");
    InsertSystemTreeItem(tree, TVI_ROOT, &system, 40);
    EXPECT_EQ(Children(tree, TVI_ROOT), (std::vector<Shown>{{"Offsets", 56, &system}}));
    EXPECT_EQ(InsertNodeTreeItem(tree, TVI_ROOT, nullptr, 0), nullptr);
    EXPECT_EQ(InsertObjectTreeItem(tree, TVI_ROOT, nullptr, 0), nullptr);
    EXPECT_EQ(InsertSystemTreeItem(tree, TVI_ROOT, nullptr, 0), nullptr);
    EXPECT_EQ(tree.GetCount(), 1u);
}

// --- Observation list trees ---------------------------------------------------

TEST(ObsDefListControls, FromNodeLeavesOutDifferentialCorrections)
{
    // Only the from-node and the type decide. The gyro belongs to another system and is still
    // shown, the type 33 record is dropped although it comes from node 10, and Range B comes from
    // node 11. With base 87 the images are 87 + 1 and 87 + 8.
    ObsList list{ControlObs(1, 4, 1, 10, "Range A"), ControlObs(2, 4, 33, 10, "DGPS"), ControlObs(3, 5, 11, 10, "Gyro"),
                 ControlObs(4, 4, 1, 11, "Range B")};
    CTreeCtrl tree;
    HTREEITEM parent = tree.InsertItem("node 10");
    list.InsertObservationsFromNode(tree, parent, 10, 87);
    const sObsDef* r1 = list.FindById(1);
    const sObsDef* r3 = list.FindById(3);
    EXPECT_EQ(Children(tree, parent), (std::vector<Shown>{{"Range A", 88, r1}, {"Gyro", 95, r3}}));
}

TEST(ObsDefListControls, SystemShowsEachCorrectionStationOnce)
{
    // Type 33 observations are replaced by the node they come from, placed where its first
    // correction stands in the list. Observations 2 and 4 share node 10 and give one item, 5 is
    // left out because node 99 is unknown, and 7 adds node 11. That node also sends ordinary
    // observations, which does not count as having been shown.
    NodeList nodes{Node(10, 1, 2, "Reference station"), Node(11, 1, 5, "SV 12")};
    ObsList list{
        ControlObs(1, 4, 1, 11, "Range"),   ControlObs(2, 4, 33, 10, "DGPS 1"),          ControlObs(3, 5, 11, 11, "Other system"),
        ControlObs(4, 4, 33, 10, "DGPS 2"), ControlObs(5, 4, 33, 99, "Unknown station"), ControlObs(6, 4, 20, 11, "PR"),
        ControlObs(7, 4, 33, 11, "DGPS 3")};
    CTreeCtrl tree;
    HTREEITEM parent = tree.InsertItem("system 4");
    // Two image bases are needed because the result mixes record kinds: observations count from 87
    // and nodes from 20, so the type 2 station gets 21 and the type 5 one gets 24.
    list.InsertObservationsOfSystem(tree, parent, 4, 87, nodes, 20);
    EXPECT_EQ(Children(tree, parent), (std::vector<Shown>{{"Range", 88, list.FindById(1)},
                                                          {"Reference station", 21, nodes.FindById(10)},
                                                          {"PR", 96, list.FindById(6)},
                                                          {"SV 12", 24, nodes.FindById(11)}}));

    // Every observation of the system, corrections included, in list order.
    CTreeCtrl all;
    list.InsertAllOfSystem(all, TVI_ROOT, 4, 0);
    std::vector<std::string> texts;
    for (const Shown& s : Children(all, TVI_ROOT))
        texts.push_back(s.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Range", "DGPS 1", "DGPS 2", "Unknown station", "PR", "DGPS 3"}));

    CTreeCtrl none;
    list.InsertAllOfSystem(none, TVI_ROOT, 8, 0);
    list.InsertObservationsOfSystem(none, TVI_ROOT, 8, 0, nodes, 0);
    EXPECT_EQ(none.GetCount(), 0u);
}

sSysDef Sys(LONG id, LONG type, const char* name)
{
    sSysDef s;
    s.nId = id;
    s.nSystemType = type;
    s.SetName(name);
    return s;
}

using SysList = OwnedList<CSysDefList, sSysDef>;

TEST(DefTreeItems, FillSystemTreeLeavesOutEmptyAndExcludedSystems)
{
    // One system for each outcome: 3 is left out for its type although it has an observation, 4
    // because it has none, and 2 only when offsets are skipped.
    SysList systems{Sys(1, 11, "GPS"), Sys(2, 16, "Offsets"), Sys(3, 18, "Clock"), Sys(4, 1, "Echosounder"),
                    Sys(5, 12, "Gyro")};
    ObsList obs{ControlObs(1, 1, 20, 10, "PR"), ControlObs(2, 2, 1, 10, "Offset range"), ControlObs(3, 3, 1, 10, "Clock range"),
                ControlObs(4, 5, 11, 10, "Heading"), ControlObs(5, 1, 33, 10, "DGPS")};

    // The item count checked below is the parent, the systems and their observations: 1 + 3 + 4 =
    // 8 with offsets, and 1 + 2 + 3 = 6 without them. The clock's observation is in neither sum.
    struct Case {
        BOOL skipOffsets;
        std::vector<std::string> systems;
    } cases[] = {{FALSE, {"GPS", "Offsets", "Gyro"}}, {TRUE, {"GPS", "Gyro"}}};
    for (const Case& c : cases) {
        CTreeCtrl tree;
        HTREEITEM parent = tree.InsertItem("Systems");
        FillSystemTree(0, parent, tree, &obs, nullptr, &systems, c.skipOffsets);
        std::vector<std::string> shown;
        for (const Shown& s : Children(tree, parent))
            shown.push_back(s.text);
        EXPECT_EQ(shown, c.systems) << c.skipOffsets;
        // The echosounder has no observations: no item of it stays behind,
        // below the parent or anywhere else.
        EXPECT_EQ(tree.GetCount(), 1u + c.systems.size() + 4u - (c.skipOffsets ? 1u : 0u));
        EXPECT_EQ(Children(tree, TVI_ROOT), (std::vector<Shown>{{"Systems", 0, nullptr}}));
        HTREEITEM gps = tree.GetChildItem(parent);
        // Unlike InsertObservationsOfSystem, this tree shows the DGPS correction as an observation
        // of its own. No node list is passed that could supply a station.
        EXPECT_EQ(Children(tree, gps),
                  (std::vector<Shown>{{"PR", 96, obs.FindById(1)}, {"DGPS", 98, obs.FindById(5)}}));
        int image = 0, selected = 0;
        tree.GetItemImage(gps, image, selected);
        EXPECT_EQ(image, 51);
        EXPECT_EQ(tree.GetItemData(gps), reinterpret_cast<DWORD_PTR>(systems.FindById(1)));
    }

    CTreeCtrl flat;
    // Mode 1 lists the observations directly below the parent and needs no system list. All five
    // appear, including those whose systems mode 0 leaves out.
    FillSystemTree(1, TVI_ROOT, flat, &obs, nullptr, nullptr, FALSE);
    EXPECT_EQ(flat.GetCount(), 5u);
    EXPECT_EQ(Children(flat, TVI_ROOT)[3], (Shown{"Heading", 95, obs.FindById(4)}));

    CTreeCtrl nothing;
    // Each call lacks something: a mode that is handled, the observations, or the systems that
    // mode 0 groups by. None of them may leave an item behind.
    FillSystemTree(2, TVI_ROOT, nothing, &obs, nullptr, &systems, FALSE);
    FillSystemTree(0, TVI_ROOT, nothing, nullptr, nullptr, &systems, FALSE);
    FillSystemTree(0, TVI_ROOT, nothing, &obs, nullptr, nullptr, FALSE);
    EXPECT_EQ(nothing.GetCount(), 0u);
}

// --- Node list combo box and tree ----------------------------------------------

struct ComboEntry {
    std::string text;
    DWORD_PTR id;
    bool operator==(const ComboEntry&) const = default;
};

// Reads the box in its display order, which in a sorted box differs from the order of insertion.
std::vector<ComboEntry> Entries(const CComboBox& combo)
{
    std::vector<ComboEntry> out;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString text;
        combo.GetLBText(i, text);
        out.push_back({text.GetString(), combo.GetItemData(i)});
    }
    return out;
}

// The list is built directly in the caller's object, so the records it owns are neither copied nor
// deleted twice.
NodeList SampleNodes()
{
    return NodeList{Node(10001, 1, 2, "GPS antenna"), Node(10002, 2, 3, "Fish"),
                    Node(10003, 1, 4, "Transducer"), Node(10004, 3, 5, "SV 7")};
}

TEST(NodeDefListControls, FillComboBoxByObjectWithSelection)
{
    NodeList nodes = SampleNodes();
    // Object ids 0 and -1 both mean all nodes, while 9 matches none. The selection is the position
    // in the filtered box: node 10003 is third in the list but gets index 1 for object 1.
    struct Case {
        LONG selectedId;
        LONG objectId;
        std::vector<ComboEntry> entries;
        int selection;
    } cases[] = {
        {10003, 1, {{"GPS antenna", 10001}, {"Transducer", 10003}}, 1},
        {10002,
         1,
         {{"GPS antenna", 10001}, {"Transducer", 10003}},
         CB_ERR}, // selected node on another object
        {10002, 0, {{"GPS antenna", 10001}, {"Fish", 10002}, {"Transducer", 10003}, {"SV 7", 10004}}, 1},
        {0, -1, {{"GPS antenna", 10001}, {"Fish", 10002}, {"Transducer", 10003}, {"SV 7", 10004}}, CB_ERR},
        {10004, 9, {}, CB_ERR},
    };
    for (const Case& c : cases) {
        CComboBox combo;
        // The old entry and its selection must be gone after the fill, or the entries and the
        // CB_ERR cases would not match.
        combo.AddString("left over");
        combo.SetCurSel(0);
        EXPECT_EQ(nodes.FillComboBox(combo, c.selectedId, c.objectId), static_cast<LONG>(c.entries.size()));
        EXPECT_EQ(Entries(combo), c.entries) << c.objectId;
        EXPECT_EQ(combo.GetCurSel(), c.selection) << c.selectedId << " " << c.objectId;
    }
}

TEST(NodeDefListControls, SelectionStaysWithTheNodeInASortedBox)
{
    NodeList nodes = SampleNodes();
    CComboBox combo;
    // Sorting gives Fish, GPS antenna, SV 7, Transducer. Transducer goes in at index 2 and moves
    // to 3 when SV 7 is added, so an index remembered at insertion would select the wrong node.
    // The test therefore goes by item data.
    ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | CBS_SORT, RECT{}, nullptr, 1));
    EXPECT_EQ(nodes.FillComboBox(combo, 10003, 0), 4);
    ASSERT_NE(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), 10003u);
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, "Transducer");
}

TEST(NodeDefListControls, InsertNodesOfObject)
{
    NodeList nodes = SampleNodes();
    CTreeCtrl tree;
    HTREEITEM parent = tree.InsertItem("Vessel");
    nodes.InsertNodesOfObject(tree, parent, 1, 20);
    EXPECT_EQ(Children(tree, parent), (std::vector<Shown>{{"GPS antenna", 21, nodes.FindById(10001)},
                                                          {"Transducer", 22, nodes.FindById(10003)}}));
    // Here 0 is an ordinary object id, not the "all nodes" of FillComboBox, so the tree keeps the
    // parent and its two nodes.
    nodes.InsertNodesOfObject(tree, parent, 0, 20); // no node has object 0
    EXPECT_EQ(tree.GetCount(), 3u);
}

} // namespace
