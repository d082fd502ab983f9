#include "definitions/DefRecordHelpers.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObsDefList.h"
#include "platform/ui/TreeCtrl.h"

#include <set>

namespace
{

// "Differential Correction": delivered for a reference station, so the tree
// shows the station's node rather than the observation.
constexpr LONG kObsTypeDifferentialCorrection = 33;

} // namespace

void CObsDefList::InsertObservationsFromNode(CTreeCtrl& tree, HTREEITEM parent, LONG nodeId, int imageBase)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObsDef* obs = GetNextRecord(pos);
        if (obs->nFromNode == nodeId && obs->nType != kObsTypeDifferentialCorrection)
            InsertObsTreeItem(tree, parent, obs, imageBase);
    }
}

void CObsDefList::InsertObservationsOfSystem(CTreeCtrl& tree, HTREEITEM parent, LONG systemId, int imageBase,
                                             CNodeDefList& nodes, int nodeImageBase)
{
    std::set<LONG> shownNodes;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObsDef* obs = GetNextRecord(pos);
        if (obs->nSysId != systemId)
            continue;
        if (obs->nType != kObsTypeDifferentialCorrection) {
            InsertObsTreeItem(tree, parent, obs, imageBase);
            continue;
        }
        const sNodeDef* node = nodes.FindById(obs->nFromNode);
        if (node && shownNodes.insert(node->nId).second)
            InsertNodeTreeItem(tree, parent, node, nodeImageBase);
    }
}

void CObsDefList::InsertAllOfSystem(CTreeCtrl& tree, HTREEITEM parent, LONG systemId, int imageBase)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObsDef* obs = GetNextRecord(pos);
        if (obs->nSysId == systemId)
            InsertObsTreeItem(tree, parent, obs, imageBase);
    }
}
