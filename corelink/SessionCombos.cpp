/*
 * Refills combo boxes from empty and stores each choice's number as item data, so callers can read
 * the value from the entry instead of relying on its position.
 */
#include "corelink/Session.h"
#include "corelink/SessionResources.h"
#include "platform/ui/ComboBox.h"

#include <iterator>

namespace
{

// Adds the text with its number as item data.
void AddChoice(CComboBox& combo, const CString& text, DWORD_PTR value)
{
    // The index can differ from the value when the box sorts its entries, and is negative when
    // adding failed.
    const int index = combo.AddString(text);
    if (index >= 0)
        combo.SetItemData(index, value);
}

} // namespace

int CSession::FillNextLineDirectionCombo(CComboBox& combo)
{
    combo.ResetContent();
    const UINT ids[] = {IDS_NEXTLINE_PLANNING, IDS_NEXTLINE_SAME_AS_PREVIOUS,
                        IDS_NEXTLINE_OPPOSITE_TO_PREVIOUS};
    // The position in ids is the stored number, so reordering the array changes what a choice
    // means.
    for (DWORD_PTR value = 0; value < std::size(ids); ++value)
        AddChoice(combo, GetSessionResourceText(ids[value]), value);
    return combo.GetCount();
}

int CSession::FillAutoSurveyTypeCombo(CComboBox& combo) const
{
    combo.ResetContent();
    for (int type = 0; type <= CAutoSurvey::TypeArea; ++type)
        AddChoice(combo, m_autoSurvey.GetTypeText(type), static_cast<DWORD_PTR>(type));
    return combo.GetCount();
}
