/*
 * Fills combo boxes, some with a leftover entry, and checks that the fill functions replace it,
 * list the choices in order with their numbers as item data, return the count and, where checked,
 * leave nothing selected. The boxes are compared as pairs of text and number, so a number attached
 * to the wrong text is caught.
 */
#include "corelink/ReplayDef.h"
#include "corelink/Session.h"
#include "platform/ui/ComboBox.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using Choices = std::vector<std::pair<std::string, DWORD_PTR>>;

Choices Read(const CComboBox& combo)
{
    Choices out;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString text;
        combo.GetLBText(i, text);
        out.emplace_back(text.GetString(), combo.GetItemData(i));
    }
    return out;
}

// A box with leftovers, as a dialog re-filling its choices has one.
void Preload(CComboBox& combo)
{
    combo.AddString("stale");
    combo.SetItemData(0, 77);
    combo.SetCurSel(0);
}

TEST(SessionCombosTest, ReplayModesInOrderWithTheirNumbers)
{
    CComboBox combo;
    Preload(combo);
    EXPECT_EQ(CReplayDef::FillModeCombo(combo), 3);
    EXPECT_EQ(Read(combo),
              (Choices{{"Entire Database", 0}, {"Partial (Fixrange)", 1}, {"Partial (Timespan)", 2}}));
    // The preload had selected entry 0, so this shows that the selection went with the old entry.
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

TEST(SessionCombosTest, NextLineDirections)
{
    CComboBox combo;
    Preload(combo);
    EXPECT_EQ(CSession::FillNextLineDirectionCombo(combo), 3);
    EXPECT_EQ(Read(combo), (Choices{{"Planning", 0}, {"Same as previous", 1}, {"Opposite to previous", 2}}));
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

TEST(SessionCombosTest, AutoSurveyTypesWhateverTheSessionsOwnType)
{
    CSession session;
    // A type already chosen must not shorten or reorder the list.
    session.m_autoSurvey.Type = CAutoSurvey::TypeTime;
    CComboBox combo;
    Preload(combo);
    EXPECT_EQ(session.FillAutoSurveyTypeCombo(combo), 6);
    EXPECT_EQ(Read(combo), (Choices{{"Disabled", 0},
                                    {"Fix based", 1},
                                    {"Distance based", 2},
                                    {"MP based", 3},
                                    {"Time based", 4},
                                    {"Area based", 5}}));
}

TEST(SessionCombosTest, DataFollowsTheTextInASortedBox)
{
    // A dialog may give the box the sorted style; each number must still
    // stay with its own text.
    CComboBox combo;
    ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | CBS_SORT, RECT{}, nullptr, 1));
    EXPECT_EQ(CSession::FillNextLineDirectionCombo(combo), 3);
    // Added third, the opposite direction sorts to position 0 and pushes the others down; a number
    // set by counting the additions would land on the wrong text.
    EXPECT_EQ(Read(combo), (Choices{{"Opposite to previous", 2}, {"Planning", 0}, {"Same as previous", 1}}));
}

} // namespace
