// The grid's accessible object: child ids, names, values, roles, states,
// focus, locations and hit tests, and the ids it leaves to the default.
#include "driver/controls/GridAccessible.h"

#include <gtest/gtest.h>

namespace
{

class GridAccessibleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dialog.CreateEx(WS_VISIBLE, RECT{100, 200, 500, 600}, nullptr, 0);
        grid.Create(RECT{10, 20, 310, 220}, &dialog, 5007);
        grid.SetColumnCount(3);
        grid.SetRowCount(2);
        for (int c = 0; c < 3; ++c)
            grid.SetColumnWidth(c, 50);
        for (int r = 0; r < 2; ++r)
            grid.SetRowHeight(r, 20);
        grid.SetItemText(1, 1, "12.5 m");
    }
    CWnd dialog;
    CGridCtrl grid;
    CGridAccessible acc{grid};
};

TEST_F(GridAccessibleTest, ChildIdsNameTheGridAndItsCells)
{
    EXPECT_EQ(acc.GetChildCount(), 6);
    struct Case {
        long long id;
        const char* name;
        const char* description;
        LONG role;
    } cases[] = {
        {0, "MFCGridCtrl", "HVL Grid Control", ROLE_SYSTEM_TABLE},
        {1, "Row0Col0", "Grid Control Cell", ROLE_SYSTEM_CELL},
        {5, "Row1Col1", "Grid Control Cell", ROLE_SYSTEM_CELL},
        {6, "Row1Col2", "Grid Control Cell", ROLE_SYSTEM_CELL},
    };
    for (const auto& c : cases) {
        const auto name = acc.GetName({true, c.id});
        ASSERT_TRUE(name.handled) << c.id;
        EXPECT_EQ(name.value, c.name);
        EXPECT_EQ(acc.GetDescription({true, c.id}).value, c.description);
        EXPECT_EQ(acc.GetRole({true, c.id}).value, c.role);
    }
    EXPECT_EQ(acc.GetValue({true, 5}).value, "12.5 m");
    EXPECT_EQ(acc.GetValue({true, 0}).value, "");
    EXPECT_FALSE(acc.HasChildObject({true, 5}));
}

TEST_F(GridAccessibleTest, OtherIdsGoToTheDefault)
{
    for (AccChildId id : {AccChildId{true, 7}, AccChildId{true, -1}, AccChildId{true, 1LL << 33},
                          AccChildId{false, 1}}) {
        EXPECT_FALSE(acc.GetName(id).handled) << id.value;
        EXPECT_FALSE(acc.GetValue(id).handled);
        EXPECT_FALSE(acc.GetLocation(id).handled);
    }
}

TEST_F(GridAccessibleTest, StatesFocusLocationAndHitTest)
{
    EXPECT_EQ(acc.GetFocus(), 0);
    grid.SetFocusCell(1, 1);
    grid.SetSelectedRange(1, 1, 1, 1);
    grid.SetItemState(1, 2, GVIS_READONLY);
    EXPECT_EQ(acc.GetFocus(), 5);
    EXPECT_EQ(acc.GetState({true, 5}).value,
              STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED);
    EXPECT_EQ(acc.GetState({true, 6}).value, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_READONLY);
    grid.SetEditable(FALSE);
    EXPECT_TRUE(acc.GetState({true, 1}).value & STATE_SYSTEM_READONLY);

    const AccLocation loc = acc.GetLocation({true, 5}).value;
    EXPECT_EQ(loc.left, 100 + 10 + 50);
    EXPECT_EQ(loc.top, 200 + 20 + 20);
    EXPECT_EQ(loc.width, 50);
    EXPECT_EQ(loc.height, 20);

    EXPECT_EQ(acc.HitTest(POINT{165, 245}).value, 5);
    const auto beside = acc.HitTest(POINT{100 + 10 + 200, 225}); // inside, beyond the columns
    EXPECT_TRUE(beside.handled);
    EXPECT_EQ(beside.value, 0);
    EXPECT_FALSE(acc.HitTest(POINT{50, 50}).handled); // outside the client area

    acc.Disconnect();
    EXPECT_FALSE(acc.GetName({true, 0}).handled);
    EXPECT_EQ(acc.GetChildCount(), 0);
}

} // namespace
