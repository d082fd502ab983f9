// The object lists of dialogs: kinds, unnamed records, placeholders, the
// list control's columns.
#include "dtm_test_support.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"

namespace
{

using dtm_test::ProjectFixture;

// Fills string arrays, combo boxes, list boxes and a list control from the records of a project
// and compares rows, order and item data. Fixture builds one project with objects of each kind and
// keeps the record numbers of its SETs in the members, which the tests compare with the item data.
// A second, empty project shows what a control holds when nothing matches. The same control is
// often filled twice, so that leftovers of the first fill would show.
class ObjectListTest : public ProjectFixture
{
  protected:
    // A free point "P1", a SET "L1" of one segment, an unnamed SET, a SET
    // "R1" of two segments and a closed SET "Ring" of four, on layer "LINES".
    std::unique_ptr<CTMProjectFile> Fixture()
    {
        auto pf = Open(Path("lists.pro"));
        const int lines = pf->NewLayer("LINES");
        int number = 0, record = 0;
        pf->NewPointRecord(500.0, 500.0, 1.0, "P1", &number, &record, 0.0, 0, 0);
        const double x2[] = {0, 10}, y2[] = {0, 0}, z2[] = {0, 0};
        l1 = pf->NewSet(x2, y2, z2, 2, "L1", lines, -1);
        const double ux[] = {0, 0}, uy[] = {5, 15};
        unnamed = pf->NewSet(ux, uy, z2, 2, "", lines, -1);
        const double x3[] = {0, 10, 20}, y3[] = {20, 20, 30}, z3[] = {0, 0, 0};
        r1 = pf->NewSet(x3, y3, z3, 3, "R1", lines, -1);
        // The last vertex repeats the first, which closes the SET: five vertices give four
        // segments.
        const double xr[] = {0, 10, 10, 0, 0}, yr[] = {40, 40, 50, 50, 40}, zr[] = {0, 0, 0, 0, 0};
        ring = pf->NewSet(xr, yr, zr, 5, "Ring", lines, -1);
        return pf;
    }
    // Zero until Fixture has run, so a test must call it before using them.
    int l1 = 0, unnamed = 0, r1 = 0, ring = 0;
};

std::vector<std::string> Names(const CStringArray& names)
{
    std::vector<std::string> out;
    for (INT_PTR k = 0; k < names.GetSize(); ++k)
        out.emplace_back(names[k].GetString());
    return out;
}

TEST_F(ObjectListTest, KindsTakeTheirRecordsInRecordOrder)
{
    auto pf = Fixture();
    // A SET comes after its own points in the records: P1 is 1, the points of L1 are 2 and 3 and
    // L1 is 4, the next two points are 5 and 6, and so the unnamed SET is 7. The list texts below
    // rely on this number.
    ASSERT_EQ(unnamed, 7);
    struct Case {
        int kind;
        int includeUnnamed;
        std::vector<std::string> names;
    } cases[] = {
        {0, 0, {"P1"}}, // the SETs' points are not free
        {1, 1, {"L1", "noname (layer=LINES) (rec=   7)"}},
        {1, 0, {"L1"}},
        {2, 0, {"R1", "Ring"}},
        {-1, 0, {"L1", "R1", "Ring"}},
        {-3, 0, {"Ring"}},
    };
    for (const Case& c : cases) {
        CStringArray names;
        CDWordArray records;
        EXPECT_EQ(pf->CollectObjects(names, records, c.kind, c.includeUnnamed), static_cast<int>(c.names.size()));
        EXPECT_EQ(Names(names), c.names) << c.kind;
        // Names and records are parallel arrays: entry k of one belongs to entry k of the other.
        ASSERT_EQ(records.GetSize(), names.GetSize());
    }
    CStringArray names;
    CDWordArray records;
    pf->CollectObjects(names, records, 2, 0);
    EXPECT_EQ(static_cast<int>(records[0]), r1);
    EXPECT_EQ(static_cast<int>(records[1]), ring);
}

TEST_F(ObjectListTest, ComboBoxOfAProjectWithoutFreePointsShowsOneSelectedPlaceholder)
{
    auto pf = Open(Path("empty.pro"));
    CComboBox box;
    box.AddString("old");
    // The return value counts objects, not rows: it is 0 although the box then holds the
    // placeholder.
    EXPECT_EQ(pf->FillComboBox(&box, 0, 1), 0);
    ASSERT_EQ(box.GetCount(), 1);
    CString text;
    box.GetLBText(0, text);
    EXPECT_STREQ(text, " No Point found");
    EXPECT_EQ(box.GetCurSel(), 0);
    EXPECT_FALSE(box.IsWindowEnabled());

    auto full = Fixture();
    // Filling the same box again must remove the placeholder and enable the box.
    EXPECT_EQ(full->FillComboBox(&box, 2, 0), 2);
    ASSERT_EQ(box.GetCount(), 2);
    EXPECT_EQ(static_cast<int>(box.GetItemData(1)), ring);
    EXPECT_TRUE(box.IsWindowEnabled());
}

TEST_F(ObjectListTest, ListBoxWithoutSetsShowsTheRoutePlaceholderAndRedrawsAgain)
{
    auto pf = Open(Path("empty.pro"));
    CListBox box;
    EXPECT_EQ(pf->FillListBox(&box, -1, 1), 0);
    ASSERT_EQ(box.GetCount(), 1);
    CString text;
    box.GetText(0, text);
    EXPECT_STREQ(text, " No Route found");
    EXPECT_FALSE(box.IsWindowEnabled());
    // Redraw must be on again even when only the placeholder was added.
    EXPECT_TRUE(box.IsRedrawEnabled());

    auto full = Fixture();
    EXPECT_EQ(full->FillListBox(&box, 1, 1), 2);
    box.GetText(1, text);
    // The record number is padded to four places, hence the three blanks before the 7.
    EXPECT_STREQ(text, "noname (layer=LINES) (rec=   7)");
    EXPECT_EQ(static_cast<int>(box.GetItemData(1)), 7);
    EXPECT_TRUE(box.IsWindowEnabled());
}

TEST_F(ObjectListTest, ListControlColumnsAndEveryRecordForKindMinusOne)
{
    auto pf = Fixture();
    CListCtrl list;
    list.CreateEx(0, RECT{0, 0, 400, 120}, nullptr, 1);
    // Old columns and an old item, which the fill must remove before it adds its own.
    list.InsertColumn(0, "stale", LVCFMT_LEFT, 10);
    list.InsertColumn(1, "stale too", LVCFMT_LEFT, 10);
    list.InsertItem(0, "stale item");
    EXPECT_EQ(pf->FillListCtrl(&list, 2, 1, 0), 2);
    EXPECT_EQ(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    ASSERT_EQ(list.GetColumnCount(), 2);
    // The control is 400 wide: 0.6 of that is 240 for the object's column and 0.35 is 140 for the
    // layer's.
    EXPECT_EQ(list.GetColumnWidth(0), 240);
    EXPECT_EQ(list.GetColumnWidth(1), 140);
    char title[32] = {};
    // GetColumn copies the heading into title, and the size given here keeps it within the buffer.
    LVCOLUMNA column{LVCF_TEXT, 0, 0, title, sizeof title, 0};
    ASSERT_TRUE(list.GetColumn(0, &column));
    EXPECT_STREQ(title, "Route");
    ASSERT_TRUE(list.GetColumn(1, &column));
    EXPECT_STREQ(title, "Layer");
    EXPECT_STREQ(list.GetItemText(0, 0), "R1");
    EXPECT_STREQ(list.GetItemText(1, 1), "LINES");
    EXPECT_EQ(static_cast<int>(list.GetItemData(1)), ring);
    EXPECT_TRUE(list.IsWindowEnabled());

    // Without the layer column the kind's column takes w * 1.2; kind -1 every
    // named record: all but the unnamed SET.
    EXPECT_EQ(pf->FillListCtrl(&list, -1, 0, 0), pf->GetObjectCount() - 1);
    EXPECT_EQ(list.GetColumnCount(), 1);
    EXPECT_EQ(list.GetColumnWidth(0), 480);
    // P1 is record 1 and comes first. CollectObjects takes only SETs for kind -1, but here the
    // points are listed too.
    EXPECT_STREQ(list.GetItemText(0, 0), "P1");

    auto empty = Open(Path("empty.pro"));
    EXPECT_EQ(empty->FillListCtrl(&list, 0, 1, 1), 0);
    // Unlike the combo box and the list box, the control stays empty, so its item count can be
    // used as the object count.
    EXPECT_EQ(list.GetItemCount(), 0); // no placeholder
    EXPECT_FALSE(list.IsWindowEnabled());
}

} // namespace
