// The smoothing filter in the dialogs: its levels in a choice box, its
// settings in a tree.
#include "geometry/FilterButterworth.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/TreeCtrl.h"

int CFilterBase::FillSmoothingCombo(CComboBox*, int32_t) const
{
    return 0;
}

HTREEITEM CFilterBase::InsertIntoTree(CTreeCtrl*) const
{
    return nullptr;
}

int CFilterButterworth::FillSmoothingCombo(CComboBox* box, int32_t current) const
{
    if (!box)
        return 0;
    box->ResetContent();
    int last = 0;
    for (int32_t level = 0; level <= 7; ++level) {
        int item = box->AddString(GetSmoothingText(level));
        // Uses the index AddString returned, not the level, since a sorting box may place the text
        // elsewhere.
        last = box->SetItemData(item, static_cast<DWORD_PTR>(level));
        if (level == current)
            last = box->SetCurSel(item);
    }
    // With current 3 this is the SetItemData result for level 7; with current 7 it is the
    // SetCurSel result.
    return last;
}

HTREEITEM CFilterButterworth::InsertIntoTree(CTreeCtrl* tree) const
{
    if (!tree)
        return nullptr;
    HTREEITEM first = tree->InsertItem(GetTypeName(), 0, 0, TVI_ROOT, TVI_LAST);
    // A null parent means the root to a tree control, so without this test the level line would
    // land there.
    if (!first)
        return nullptr;
    CString text;
    text.Format("Smoothing: %s", static_cast<LPCSTR>(GetSmoothingText(m_nSmoothing)));
    tree->InsertItem(text, 0, 0, first, TVI_LAST);
    return first;
}
