#include "definitions/ObsDefList.h"

#include "definitions/DefPredicates.h"
#include "definitions/NodeDefList.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

constexpr LONG kObsBearingTrue = 11;
constexpr LONG kObsRovDepth = 51;
constexpr LONG kObsDraft = 88;
constexpr LONG kObsPressure = 91;
constexpr LONG kObsLayback = 97;

bool Matches(const sObsDef& o, LONG type, LONG fromNode, LONG toNode)
{
    return (type <= 0 || o.nType == type) && (fromNode <= 0 || o.nFromNode == fromNode) &&
           (toNode < 1 || o.nToNode == toNode);
}

template <size_t N> bool LabelIs(const char (&label)[N], const char* text)
{
    char copy[N + 1] = {};
    std::memcpy(copy, label, N);
    return strcasecmp(copy, text) == 0;
}

template <class List, class Pred> auto* FindFirst(List& list, Pred pred)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        auto* record = list.GetNextRecord(pos);
        if (pred(*record))
            return record;
    }
    return static_cast<decltype(list.GetNextRecord(std::declval<POSITION&>()))>(nullptr);
}

void AppendCopyTo(CObsDefList& destination, const sObsDef& record)
{
    destination.AddTail(new sObsDef(record));
}

} // namespace

sObsDef* CObsDefList::FindByLinkNumber(LONG link)
{
    if (link == 0)
        return nullptr;
    return FindFirst(*this, [link](const sObsDef& o) { return o.nLink == link; });
}

sObsDef* CObsDefList::FindNthOfSystem(LONG systemId, LONG type, int n)
{
    if (systemId < 1)
        return nullptr;
    int seen = 0;
    return FindFirst(*this, [&](const sObsDef& o) {
        return o.nSysId == systemId && (type <= 0 || o.nType == type) && ++seen == n;
    });
}

sObsDef* CObsDefList::FindNthOfType(LONG type, int n)
{
    int seen = 0;
    return FindFirst(*this, [&](const sObsDef& o) { return o.nType == type && ++seen == n; });
}

sObsDef* CObsDefList::FindBySystemAndNodes(LONG systemId, LONG type, LONG fromNode, LONG toNode)
{
    if (systemId < 1)
        return nullptr;
    return FindFirst(*this, [&](const sObsDef& o) { return o.nSysId == systemId && Matches(o, type, fromNode, toNode); });
}

sObsDef* CObsDefList::FindByTypeAndNodes(LONG type, LONG fromNode, LONG toNode)
{
    return FindFirst(*this, [&](const sObsDef& o) { return Matches(o, type, fromNode, toNode); });
}

sObsDef* CObsDefList::FindNegativeLinkBySystemAndNodes(LONG systemId, LONG type, LONG fromNode, LONG toNode)
{
    if (systemId < 1)
        return nullptr;
    return FindFirst(*this, [&](const sObsDef& o) {
        return o.nSysId == systemId && ObsHasNegativeLink(&o) && Matches(o, type, fromNode, toNode);
    });
}

sObsDef* CObsDefList::FindNegativeLinkByTypeAndNodes(LONG type, LONG fromNode, LONG toNode)
{
    return FindFirst(*this,
                     [&](const sObsDef& o) { return ObsHasNegativeLink(&o) && Matches(o, type, fromNode, toNode); });
}

sObsDef* CObsDefList::FindAtNode(const sNodeDef* node, BOOL matchFrom, BOOL matchTo)
{
    if (!node)
        return nullptr;
    return FindFirst(*this, [&](const sObsDef& o) {
        return (matchFrom && o.nFromNode == node->nId) || (matchTo && o.nToNode == node->nId);
    });
}

sObsDef* CObsDefList::FindPartner(const sObsDef* observation)
{
    if (!observation)
        return nullptr;
    const LONG link = -observation->nLink;
    return FindFirst(*this, [link](const sObsDef& o) { return o.nLink == link; });
}

sObsDef* CObsDefList::FindSensorPartner(const sObsDef* observation)
{
    if (!observation)
        return nullptr;
    const LONG link = -observation->nLink;
    auto ofType = [&](LONG type) {
        return FindFirst(*this, [&](const sObsDef& o) { return o.nType == type && o.nLink == link; });
    };
    if (observation->nType == kObsPressure) {
        sObsDef* depth = FindFirst(*this, [&](const sObsDef& o) {
            return (o.nType == kObsRovDepth || o.nType == kObsDraft) && o.nLink == link;
        });
        return depth ? depth : ofType(kObsBearingTrue);
    }
    if (observation->nType == kObsLayback)
        return ofType(kObsBearingTrue);
    return nullptr;
}

sObsDef* CObsDefList::FindNthSensorObservation(LONG systemId, int n)
{
    if (systemId < 1)
        return nullptr;
    int seen = 0;
    return FindFirst(*this, [&](const sObsDef& o) {
        return o.nSysId == systemId && (ObsIsSoundingSensor(&o) || ObsIsSidescan(&o)) && ++seen == n;
    });
}

LONG CObsDefList::CountOfType(LONG type) const
{
    if (type < 0)
        return -1;
    LONG count = 0;
    for (POSITION pos = GetHeadPosition(); pos;)
        count += GetNextRecord(pos)->nType == type;
    return count;
}

LONG CObsDefList::CountOfSystem(LONG systemId) const
{
    if (systemId < 1)
        return -1;
    LONG count = 0;
    for (POSITION pos = GetHeadPosition(); pos;)
        count += GetNextRecord(pos)->nSysId == systemId;
    return count;
}

LONG CObsDefList::CountFromNode(LONG fromNode, LONG toNode) const
{
    if (fromNode < 1)
        return -1;
    LONG count = 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObsDef* o = GetNextRecord(pos);
        count += o->nFromNode == fromNode && (toNode < 1 || o->nToNode == toNode);
    }
    return count;
}

void CObsDefList::CopyOfSystem(CObsDefList& destination, LONG systemId) const
{
    destination.DeleteAll();
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObsDef* o = GetNextRecord(pos);
        if (o->nSysId == systemId)
            AppendCopyTo(destination, *o);
    }
}

void CObsDefList::CopyOfType(CObsDefList& destination, LONG type) const
{
    destination.DeleteAll();
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObsDef* o = GetNextRecord(pos);
        if (o->nType == type)
            AppendCopyTo(destination, *o);
    }
}

void CObsDefList::CopyOfTypeOnObject(CObsDefList& destination, const CNodeDefList& nodes, LONG type,
                                     LONG objectId) const
{
    destination.DeleteAll();
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObsDef* o = GetNextRecord(pos);
        if (o->nType != type || o->nFromNode < 1)
            continue;
        const sNodeDef* from = nodes.FindById(o->nFromNode);
        if (from && from->nObjId == objectId)
            AppendCopyTo(destination, *o);
    }
}

namespace {

void CopyBetweenObjects(const CObsDefList& source, CObsDefList& destination, const CNodeDefList& nodes,
                        LONG objectId, bool fromEnd)
{
    destination.DeleteAll();
    for (POSITION pos = source.GetHeadPosition(); pos;) {
        const sObsDef* o = source.GetNextRecord(pos);
        if (o->nFromNode < 1 || o->nToNode < 1)
            continue;
        const sNodeDef* from = nodes.FindById(o->nFromNode);
        const sNodeDef* to = nodes.FindById(o->nToNode);
        if (!from || !to || from->nObjId == to->nObjId)
            continue;
        if ((fromEnd ? from : to)->nObjId == objectId)
            AppendCopyTo(destination, *o);
    }
}

} // namespace

void CObsDefList::CopyBetweenObjectsFrom(CObsDefList& destination, const CNodeDefList& nodes, LONG objectId) const
{
    CopyBetweenObjects(*this, destination, nodes, objectId, true);
}

void CObsDefList::CopyBetweenObjectsTo(CObsDefList& destination, const CNodeDefList& nodes, LONG objectId) const
{
    CopyBetweenObjects(*this, destination, nodes, objectId, false);
}

void CObsDefList::CopyWithThirdLabel(CObsDefList& destination, const char* text) const
{
    destination.DeleteAll();
    if (!text)
        return;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObsDef* o = GetNextRecord(pos);
        if (std::strncmp(o->szLabel3, text, sizeof o->szLabel3) == 0 && std::strlen(text) < sizeof o->szLabel3)
            AppendCopyTo(destination, *o);
    }
}

void CObsDefList::CollectBetween(CObsDefList& destination, const sNodeDef* from, const sNodeDef* to)
{
    destination.RemoveAll();
    if (!from || !to)
        return;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObsDef* o = GetNextRecord(pos);
        if (o->nFromNode == from->nId && o->nToNode == to->nId)
            destination.AddTail(o);
    }
}

void CObsDefList::CollectAtNode(CObsDefList& destination, const sNodeDef* node, BOOL matchFrom, BOOL matchTo)
{
    destination.RemoveAll();
    if (!node)
        return;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObsDef* o = GetNextRecord(pos);
        if ((matchFrom && o->nFromNode == node->nId) || (matchTo && o->nToNode == node->nId))
            destination.AddTail(o);
    }
}

void CObsDefList::CollectSystemIds(CArray<UINT, UINT>& ids) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const UINT id = static_cast<UINT>(GetNextRecord(pos)->nSysId);
        bool held = false;
        for (INT_PTR k = 0; k < ids.GetSize() && !held; ++k)
            held = ids[k] == id;
        if (!held)
            ids.Add(id);
    }
}

LONG CObsDefList::CountLabelUses(LONG systemId, const char* text, LONG id1, LONG id2, LONG id3) const
{
    if (systemId < 1 || !text || !*text)
        return -1;
    LONG count = 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObsDef* o = GetNextRecord(pos);
        if (o->nSysId != systemId || o->nId == id1 || o->nId == id2 || o->nId == id3)
            continue;
        count += LabelIs(o->szLabel1, text);
        count += LabelIs(o->szLabel2, text);
    }
    return count;
}

void CObsDefList::ClearLabel(LONG systemId, const char* text)
{
    if (systemId < 1 || !text || !*text)
        return;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObsDef* o = GetNextRecord(pos);
        if (o->nSysId != systemId)
            continue;
        if (LabelIs(o->szLabel1, text))
            o->szLabel1[0] = 0;
        if (LabelIs(o->szLabel2, text))
            o->szLabel2[0] = 0;
    }
}

double CObsDefList::GetCorrectedValue(double raw, LONG observationId) const
{
    return observationId > 0 ? CorrectValue(raw, FindById(observationId)) : raw;
}

double CObsDefList::CorrectValue(double raw, const sObsDef* observation)
{
    if (!observation)
        return raw;
    return CorrectValue(raw, observation->dC1 + observation->dC2, observation->dScale, observation->dQuad);
}

double CObsDefList::CorrectValue(double raw, double correction, double scale, double quad)
{
    if (scale == 0.0)
        return raw + correction;
    double value = (raw + correction) * scale;
    if (quad != 0.0)
        value += quad * raw * raw;
    return value;
}

double CObsDefList::UncorrectValue(double corrected, const sObsDef* observation)
{
    if (!observation)
        return corrected;
    return UncorrectValue(corrected, observation->dC1 + observation->dC2, observation->dScale, observation->dQuad);
}

double CObsDefList::UncorrectValue(double corrected, double correction, double scale, double quad)
{
    if (scale == 0.0)
        return corrected - correction;
    if (quad == 0.0)
        return corrected / scale - correction;
    const double discriminant = 4.0 * quad * (corrected - correction * scale) + scale * scale;
    if (!(discriminant >= 0.0))
        return std::nan("");
    const double d = std::sqrt(discriminant);
    // The correction is a parabola in the raw value; its inverse is the root
    // on the side of the vertex where the slope 2Qr + S has the sign of S
    // (+d for r2, -d for r1), the branch that holds the raw values.
    const double r1 = -(scale + d) / (2.0 * quad);
    const double r2 = (d - scale) / (2.0 * quad);
    return scale > 0.0 ? r2 : r1;
}

double CObsDefList::GetScaledValue(double raw, LONG observationId) const
{
    return observationId > 0 ? ScaleValue(raw, FindById(observationId)) : raw;
}

double CObsDefList::ScaleValue(double raw, const sObsDef* observation)
{
    return observation ? ScaleValue(raw, observation->dScale) : raw;
}

double CObsDefList::ScaleValue(double raw, double scale)
{
    return scale != 0.0 ? raw * scale : raw;
}

double CObsDefList::ApplyRatioBA(double value, const sObsDef* observation)
{
    if (!observation || observation->dRatioA == 0.0 || observation->dRatioB == 0.0)
        return value;
    return value * observation->dRatioB / observation->dRatioA;
}

double CObsDefList::ApplyRatioAB(double value, const sObsDef* observation)
{
    if (!observation || observation->dRatioA == 0.0 || observation->dRatioB == 0.0)
        return value;
    return value * observation->dRatioA / observation->dRatioB;
}
