/*
 * Shows nodes in dialog controls: one method fills a combo box with names and ids, the other hangs
 * nodes under a tree item, both walking the list from its head.
 */
#include "definitions/DefRecordHelpers.h"
#include "definitions/DefTypes.h"
#include "definitions/NodeDefList.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/TreeCtrl.h"

LONG CNodeDefList::FillComboBox(CComboBox& combo, LONG selectedId, LONG objectId) const
{
    combo.SendMessage(CB_RESETCONTENT);
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sNodeDef* node = GetNextRecord(pos);
        if (objectId > 0 && node->nObjId != objectId)
            continue;
        const CString name = GetNodeDefName(node);
        const LRESULT index = combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetString()));
        if (index < 0)
            continue;
        // The item data must go to the index CB_ADDSTRING returned, because a sorted combo box may
        // insert the name anywhere.
        combo.SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(node->nId));
        if (node->nId == selectedId)
            combo.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
    }
    return static_cast<LONG>(combo.SendMessage(CB_GETCOUNT));
}

// The tree items refer to the records themselves, so the records must outlive them.
void CNodeDefList::InsertNodesOfObject(CTreeCtrl& tree, HTREEITEM parent, LONG objectId, int imageBase)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sNodeDef* node = GetNextRecord(pos);
        if (node->nObjId == objectId)
            InsertNodeTreeItem(tree, parent, node, imageBase);
    }
}
