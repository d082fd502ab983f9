// The tree items that show definition records. Each item carries the
// record's address as its data, so the tree must not outlive the list that
// holds the records.
#include "definitions/DefRecordHelpers.h"
#include "definitions/DefTypes.h"
#include "definitions/ObsDefList.h"
#include "definitions/SysDefList.h"
#include "platform/ui/TreeCtrl.h"

namespace
{

// The system tree's image list: system images from 40 on, observation
// images from 87 on.
constexpr int kSystemImageBase = 40;
constexpr int kObservationImageBase = 87;
// System types the system tree leaves out.
constexpr LONG kSysTypeOffset = 16;
constexpr LONG kSysTypeTimeSynchronization = 18;

HTREEITEM InsertRecordItem(CTreeCtrl& tree, HTREEITEM parent, const CString& text, int image,
                           const void* record)
{
    HTREEITEM item = tree.InsertItem(text, image, image, parent, TVI_LAST);
    if (item)
        tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(record));
    return item;
}

} // namespace

HTREEITEM InsertObsTreeItem(CTreeCtrl& tree, HTREEITEM parent, const sObsDef* record, int imageBase)
{
    if (!record)
        return nullptr;
    return InsertRecordItem(tree, parent, GetObsDefName(record), imageBase + GetObsTypeImage(record->nType),
                            record);
}

HTREEITEM InsertNodeTreeItem(CTreeCtrl& tree, HTREEITEM parent, const sNodeDef* record, int imageBase)
{
    if (!record)
        return nullptr;
    // Without either flag the node offsets are those of the plain node types.
    return InsertRecordItem(tree, parent, GetNodeDefName(record),
                            imageBase + GetNodeTypeImage(record->nType, FALSE, FALSE), record);
}

HTREEITEM InsertObjectTreeItem(CTreeCtrl& tree, HTREEITEM parent, const sObjDef* record, int imageBase)
{
    if (!record)
        return nullptr;
    return InsertRecordItem(tree, parent, GetObjDefName(record),
                            imageBase + GetObjectTypeImage(record->nType, record->nId), record);
}

HTREEITEM InsertSystemTreeItem(CTreeCtrl& tree, HTREEITEM parent, const sSysDef* record, int imageBase)
{
    if (!record)
        return nullptr;
    return InsertRecordItem(tree, parent, GetSysDefName(record), imageBase + record->nSystemType, record);
}

void FillSystemTree(int mode, HTREEITEM parent, CTreeCtrl& tree, CObsDefList* observations,
                    const void* /*unused*/, CSysDefList* systems, BOOL skipOffsetSystems)
{
    if (!observations)
        return;
    if (mode == 0) {
        if (!systems)
            return;
        for (POSITION pos = systems->GetHeadPosition(); pos;) {
            const sSysDef* system = systems->GetNextRecord(pos);
            if (system->nSystemType == kSysTypeTimeSynchronization ||
                (skipOffsetSystems && system->nSystemType == kSysTypeOffset))
                continue;
            HTREEITEM item = InsertSystemTreeItem(tree, parent, system, kSystemImageBase);
            if (!item)
                continue;
            observations->InsertAllOfSystem(tree, item, system->nId, kObservationImageBase);
            if (!tree.ItemHasChildren(item))
                tree.DeleteItem(item);
        }
    } else if (mode == 1) {
        for (POSITION pos = observations->GetHeadPosition(); pos;)
            InsertObsTreeItem(tree, parent, observations->GetNextRecord(pos), kObservationImageBase);
    }
}
