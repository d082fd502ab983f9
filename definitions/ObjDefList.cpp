/*
 * Finds objects through the nodes, observations and header records that refer to them, completes
 * and renumbers the object records, and saves and restores their settings as a binary stream. The
 * collectors take a full object list and add copies of matching records to this one, each positive
 * id once. WriteSettingsStream lays down the field order that ReadCurrentEntry reads back, while
 * ReadOldEntry decodes versions 1 to 4 and leaves their tide definition to CTideSelection. Stream
 * entries are matched to objects by id, so the list must hold its objects before
 * ReadSettingsStream runs.
 */
#include "definitions/ObjDefList.h"

#include "definitions/DefPredicates.h"
#include "definitions/HdrList.h"
#include "definitions/HdrSubList.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObsDefList.h"
#include "definitions/TideSelection.h"
#include "definitions/records/DefRecords.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace
{

constexpr int32_t kHdrReferencePoint = 197;
constexpr int32_t kHdrSquatModel = 213;
constexpr int32_t kHdrNodeLink = 230;
constexpr int32_t kNodeLinkSize = 112;
constexpr LONG kObjTypePipeBundle = 13;
// Third-block entries are made from second-block values from this one on.
constexpr LONG kParamsLinkedFrom = 1000001;

// Copies the bits of the word into a float; a numeric cast would turn the pattern 0x3F800000 into
// 1065353216.0 instead of 1.0.
float EntryFloat(const sHdrEntry& entry, int n)
{
    const LONG bits = HdrEntryWordOr0(entry, n);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The first header record of the type whose word 0 is the object id.
const sHdrEntry* FindObjectRecord(const CHdrList& headers, int32_t type, LONG objectId)
{
    for (POSITION pos = headers.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const sHdrEntry*>(headers.GetNext(pos));
        if (entry && entry->nRecId == type && entry->pData && entry->nSize >= 4 &&
            HdrEntryWordOr0(*entry, 0) == objectId)
            return entry;
    }
    return nullptr;
}

// Ids of 0 or less never count as held, so AppendCopyOnce adds such records each time.
bool HoldsObject(const CObjDefList& list, LONG id)
{
    return id > 0 && list.FindById(id) != nullptr;
}

void AppendCopyOnce(CObjDefList& list, const sObjDef& record, BOOL& added)
{
    if (HoldsObject(list, record.nId))
        return;
    list.AddTail(new sObjDef(record));
    added = TRUE;
}

// The object ids joined to the object by "Node Link" records, in record
// order, each once.
std::vector<LONG> LinkedObjectIds(LONG objectId, const CNodeDefList& nodes, const CHdrList& headers)
{
    std::vector<LONG> ids;
    CHdrSubList links(kHdrNodeLink, headers, kNodeLinkSize);
    for (int k = 1; k <= links.GetCount(); ++k) {
        const BYTE* block = links.GetBlock(k);
        const LONG a = HdrBlockWord(block, 0);
        const LONG b = HdrBlockWord(block, 1);
        if (a <= 0)
            continue;
        const sNodeDef* nodeA = nodes.FindByNumber(a);
        const sNodeDef* nodeB = nodes.FindByNumber(b);
        if (!nodeA || !nodeB || nodeA->nObjId == nodeB->nObjId)
            continue;
        LONG other = 0;
        if (nodeA->nObjId == objectId)
            other = nodeB->nObjId;
        else if (nodeB->nObjId == objectId)
            other = nodeA->nObjId;
        else
            continue;
        bool seen = false;
        for (LONG id : ids)
            seen = seen || id == other;
        if (!seen)
            ids.push_back(other);
    }
    return ids;
}

// The observing from-node of an observation: its to-node (id 1 or more)
// lies on the object, its from-node moves with another object (the
// observer, when one above 0 is given). Null when the observation does not
// observe the object.
const sNodeDef* ObservingNode(const sObsDef& observation, LONG objectId, LONG observerId,
                              const CNodeDefList& nodes)
{
    if (observation.nToNode < 1)
        return nullptr;
    const sNodeDef* to = nodes.FindById(observation.nToNode);
    if (!to || to->nObjId != objectId)
        return nullptr;
    const sNodeDef* from = nodes.FindById(observation.nFromNode);
    if (!from || !NodeIsMovableKind(from) || from->nObjId == objectId)
        return nullptr;
    if (observerId > 0 && from->nObjId != observerId)
        return nullptr;
    return from;
}

// Little-endian stream entries, packed and unpacked field by field.
class EntryWriter
{
  public:
    explicit EntryWriter(std::vector<BYTE>& bytes) : m_bytes(bytes) {}
    void Put(const void* data, size_t n)
    {
        const auto* p = static_cast<const BYTE*>(data);
        m_bytes.insert(m_bytes.end(), p, p + n);
    }
    template <class T> void Put(const T& value) { Put(&value, sizeof value); }

  private:
    std::vector<BYTE>& m_bytes;
};

// Reads one entry held in memory from front to back. The position never passes the size: Get
// throws before it would, and Skip stops at the end, which makes a later Get throw. The bytes are
// borrowed and must outlive the reader.
class EntryReader
{
  public:
    EntryReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
    void Get(void* target, size_t n)
    {
        // The entry was read whole, by its version's size; a layout longer
        // than that size is a fault of this file.
        if (m_at + n > m_size)
            AfxThrowArchiveException(CArchiveException::genericException);
        std::memcpy(target, m_data + m_at, n);
        m_at += n;
    }
    template <class T> void Get(T& value) { Get(&value, sizeof value); }
    void Skip(size_t n) { m_at = n > m_size - m_at ? m_size : m_at + n; }
    size_t Position() const { return m_at; }

  private:
    const BYTE* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Versions 1 to 4 up to the tide definition's last three words: blocks 52,
// 92 and 132, the first 1076 bytes of the tide definition, words 212 to
// 220, a dropped int32 and double, the double at 240.
constexpr UINT kOldEntryBase = 120 + 1076 + 12 + 12 + 8;
// Version 2 adds the words at 248 and 252.
constexpr UINT kOldEntryV2 = kOldEntryBase + 8;
// Versions 3 and 4 add the rest up to the environment group and some
// bytes of their own.
constexpr UINT kOldEntryV3 = kOldEntryV2 + 12 + 40 + 8 + 4 + 4 + 1 + 4 + 20 + 39;
// Both layouts end in 39 bytes: version 3 skips them all, version 4 reads 12 and skips 27. With
// 1228 bytes for version 1 and 1236 for version 2, both come to 1368, the id not included.
constexpr UINT kOldEntryV4 = kOldEntryV2 + 12 + 40 + 8 + 4 + 4 + 1 + 4 + 20 + 12 + 27;
static_assert(kOldEntryV3 == kOldEntryV4);

// Each version extends the one before, so reading stops where the given version ends and the
// remaining fields of the object keep their values. The tide definition goes to the caller's
// structure and not into the object, because it must first be turned into a strategy.
void ReadOldEntry(EntryReader& in, int version, sObjDef& o, sTideDefinition& tide)
{
    in.Get(o.nParams1);
    in.Get(o.nParams2);
    in.Get(o.nParams3);
    static_assert(offsetof(sTideDefinition, fComputedValue) == 1076);
    // Fills the structure only up to fComputedValue; the three fields read at the end of version 4
    // otherwise keep what the caller's structure held.
    in.Get(&tide, offsetof(sTideDefinition, fComputedValue));
    in.Get(o.nSquatModel);
    in.Get(o.nSettings216[0]);
    in.Get(o.nSettings216[1]);
    in.Skip(4 + 8);
    in.Get(o.dValue);
    if (version < 2)
        return;
    in.Get(o.nNumber);
    in.Get(o.nSetting252);
    if (version < 3)
        return;
    in.Get(o.nRefPointState);
    in.Get(o.nSetting260);
    in.Get(o.nSetting264);
    in.Get(o.byParams268);
    in.Skip(8);
    in.Get(o.nEnvSetting);
    in.Get(o.fEnvPressure);
    // These layouts give the switch one byte, so it is read into a BYTE and then assigned; Get on
    // the field itself would take as many bytes as the field has.
    BYTE envSwitch = 0;
    in.Get(envSwitch);
    o.nEnvSwitch = envSwitch;
    in.Get(o.fEnvValue328);
    in.Skip(20);
    if (version == 3) {
        in.Skip(3 + 36);
        return;
    }
    in.Get(tide.fComputedValue);
    in.Get(tide.nComputedOption);
    in.Get(tide.nComputedOption3);
    in.Skip(3 + 24);
}

// Must follow the field order of WriteSettingsStream exactly. The skipped places are written there
// too, so leaving out a Skip would shift every later field.
void ReadCurrentEntry(EntryReader& in, sObjDef& o)
{
    in.Get(o.nParams1);
    in.Get(o.nParams2);
    in.Get(o.nParams3);
    in.Get(o.nTideParams);
    in.Get(o.nSquatModel);
    in.Get(o.nSettings216[0]);
    in.Get(o.nSettings216[1]);
    in.Skip(4 + 8); // 224 and 232 stay as the list has them
    in.Get(o.dValue);
    in.Get(o.nNumber);
    in.Get(o.nSetting252);
    in.Get(o.nRefPointState);
    in.Get(o.nSetting260);
    in.Get(o.nSetting264);
    in.Get(o.byParams268);
    in.Skip(8); // type and count stay
    in.Get(o.nEnvSetting);
    in.Get(o.fEnvPressure);
    in.Get(o.nEnvSwitch);
    in.Get(o.fEnvValue328);
    in.Skip(20); // 332 to 348 stay
    in.Get(o.reserved352);
}

[[noreturn]] void ThrowArchive(int cause, const CFile& file)
{
    AfxThrowArchiveException(cause, file.GetFilePath());
}

} // namespace

// --- Lookups ------------------------------------------------------------------------

sObjDef* CObjDefList::FindObjectOfNode(LONG nodeId, const CNodeDefList* nodes)
{
    if (nodeId < 1 || !nodes)
        return nullptr;
    const sNodeDef* node = nodes->FindById(nodeId);
    return node ? FindById(node->nObjId) : nullptr;
}

// The first observation of the system whose from-node is known and not of the fixed kind decides.
// The search does not go on if that node's object is missing from this list; the result is then
// null.
sObjDef* CObjDefList::FindObjectOfSystem(LONG systemId, const CObsDefList* observations,
                                         const CNodeDefList* nodes)
{
    if (systemId < 1 || !observations || !nodes)
        return nullptr;
    for (POSITION pos = observations->GetHeadPosition(); pos;) {
        const sObsDef* observation = observations->GetNextRecord(pos);
        if (observation->nSysId != systemId || observation->nFromNode == -1)
            continue;
        const sNodeDef* from = nodes->FindById(observation->nFromNode);
        if (!from || NodeIsFixedKind(from))
            continue;
        return FindById(from->nObjId);
    }
    return nullptr;
}

sObjDef* CObjDefList::FindObjectOfSystem(const sSysDef* system, const CObsDefList* observations,
                                         const CNodeDefList* nodes)
{
    return system ? FindObjectOfSystem(system->nId, observations, nodes) : nullptr;
}

// Prefers the vessel with id 1, then the first vessel in list order, then the first object of any
// kind. Null comes back only for an empty list, which RenumberObjects relies on.
sObjDef* CObjDefList::GetMasterObject()
{
    sObjDef* firstVessel = nullptr;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObjDef* o = GetNextRecord(pos);
        if (!ObjIsVessel(o))
            continue;
        if (o->nId == 1)
            return o;
        if (!firstVessel)
            firstVessel = o;
    }
    if (firstVessel)
        return firstVessel;
    return IsEmpty() ? nullptr : static_cast<sObjDef*>(GetHead());
}

sObjDef* CObjDefList::FindFirstPipeBundle()
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObjDef* o = GetNextRecord(pos);
        if (o->nType == kObjTypePipeBundle)
            return o;
    }
    return nullptr;
}

// Negative numbers are refused because -1 marks an object without a number and would match the
// first such object.
sObjDef* CObjDefList::FindByNumber(LONG number)
{
    if (number < 0)
        return nullptr;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObjDef* o = GetNextRecord(pos);
        if (o->nNumber == number)
            return o;
    }
    return nullptr;
}

// An empty list gives the smallest LONG, not -1, and unnumbered objects take part with their -1.
LONG CObjDefList::GetMaxNumber() const
{
    LONG largest = std::numeric_limits<LONG>::min();
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObjDef* o = GetNextRecord(pos);
        if (o->nNumber > largest)
            largest = o->nNumber;
    }
    return largest;
}

// Leaves out unnumbered objects. The flag is needed because the start value of -1 would otherwise
// stay the minimum against numbers from 0 up.
LONG CObjDefList::GetMinNumber() const
{
    bool any = false;
    LONG smallest = -1;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObjDef* o = GetNextRecord(pos);
        if (o->nNumber == -1)
            continue;
        if (!any || o->nNumber < smallest)
            smallest = o->nNumber;
        any = true;
    }
    return smallest;
}

LONG CObjDefList::CountObjectsOfType(LONG type) const
{
    LONG count = 0;
    for (POSITION pos = GetHeadPosition(); pos;)
        count += GetNextRecord(pos)->nType == type;
    return count;
}

BOOL CObjDefList::HasObjectWithReferenceNode(LONG nodeId) const
{
    if (nodeId < 0)
        return FALSE;
    for (POSITION pos = GetHeadPosition(); pos;)
        if (GetNextRecord(pos)->nRefNodeId == nodeId)
            return TRUE;
    return FALSE;
}

sNodeDef* CObjDefList::GetReferenceNodeOf(LONG objectId, CNodeDefList* nodes)
{
    if (!nodes || nodes->IsEmpty())
        return nullptr;
    const sObjDef* o = FindById(objectId);
    return o ? nodes->FindById(o->nRefNodeId) : nullptr;
}

LONG CObjDefList::GetReferenceNodeId(LONG objectId) const
{
    const sObjDef* o = FindById(objectId);
    return o ? o->nRefNodeId : -1;
}

LONG CObjDefList::GetObjectType(LONG objectId) const
{
    const sObjDef* o = FindById(objectId);
    return o ? o->nType : -1;
}

void CObjDefList::GetNamesAndIds(CStringArray& names, CDWordArray& ids) const
{
    names.RemoveAll();
    ids.RemoveAll();
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObjDef* o = GetNextRecord(pos);
        if (o->nId < 1)
            continue;
        names.Add(CString(o->GetName().c_str()));
        ids.Add(static_cast<DWORD>(o->nId));
    }
}

// --- Links between objects ----------------------------------------------------------

LONG CObjDefList::CountLinkedObjects(LONG objectId, const CNodeDefList* nodes, const CHdrList* headers) const
{
    if (GetCount() < 2 || !nodes || !headers)
        return 0;
    // Counts distinct partner objects, not links: three links to one object give 1. The partners
    // come from the nodes and need not be in this list.
    return static_cast<LONG>(LinkedObjectIds(objectId, *nodes, *headers).size());
}

LONG CObjDefList::FindObservingNodeId(LONG objectId, LONG observerId, const CNodeDefList* nodes,
                                      const CObsDefList* observations) const
{
    if (IsEmpty() || FindById(objectId) || (observerId > 0 && !FindById(observerId)))
        return 0;
    if (!nodes || !observations)
        return -1;
    for (POSITION pos = observations->GetHeadPosition(); pos;)
        if (const sNodeDef* from =
                ObservingNode(*observations->GetNextRecord(pos), objectId, observerId, *nodes))
            return from->nId;
    return -1;
}

// With append 0 the list is emptied before the arguments are checked, so it ends up empty even
// when the call returns FALSE, and all must then be another list. An observer without a record in
// all is dropped.
BOOL CObjDefList::AppendObservingObjects(LONG objectId, const CObjDefList* all, const CNodeDefList* nodes,
                                         const CObsDefList* observations, BOOL append)
{
    if (!append)
        DeleteAll();
    if (!all || all->GetCount() < 2 || !all->FindById(objectId) || !nodes || !observations)
        return FALSE;
    BOOL added = FALSE;
    for (POSITION pos = observations->GetHeadPosition(); pos;) {
        const sNodeDef* from = ObservingNode(*observations->GetNextRecord(pos), objectId, 0, *nodes);
        if (!from)
            continue;
        if (const sObjDef* observer = all->FindById(from->nObjId))
            AppendCopyOnce(*this, *observer, added);
    }
    return added;
}

BOOL CObjDefList::AppendLinkedObjects(LONG objectId, const CObjDefList* all, const CNodeDefList* nodes,
                                      const CHdrList* headers, BOOL append)
{
    if (!append)
        DeleteAll();
    if (!all || all->IsEmpty() || !all->FindById(objectId) || !nodes || !headers)
        return FALSE;
    BOOL added = FALSE;
    for (LONG id : LinkedObjectIds(objectId, *nodes, *headers))
        if (const sObjDef* linked = all->FindById(id))
            AppendCopyOnce(*this, *linked, added);
    return added;
}

BOOL CObjDefList::CollectPipeBundles(const CObjDefList* all, const CNodeDefList* nodes,
                                     const CHdrList* headers, BOOL append)
{
    if (!append)
        DeleteAll();
    if (!all)
        return FALSE;
    BOOL added = FALSE;
    for (POSITION pos = all->GetHeadPosition(); pos;) {
        const sObjDef* o = all->GetNextRecord(pos);
        // A bundle already held, from before the call or as the partner of an earlier bundle, is
        // passed over and its links are not followed.
        if (o->nType != kObjTypePipeBundle || HoldsObject(*this, o->nId))
            continue;
        AddTail(new sObjDef(*o));
        added = TRUE;
        // Append must be TRUE here, since FALSE would delete the bundles gathered so far. Null
        // nodes or headers only leave out the partners.
        AppendLinkedObjects(o->nId, all, nodes, headers, TRUE);
    }
    return added;
}

BOOL CObjDefList::AppendObjectsOfType(LONG type, const CObjDefList* source, BOOL append)
{
    if (!append)
        DeleteAll();
    if (!source)
        return FALSE;
    BOOL added = FALSE;
    for (POSITION pos = source->GetHeadPosition(); pos;) {
        const sObjDef* o = source->GetNextRecord(pos);
        if (o->nType == type)
            AppendCopyOnce(*this, *o, added);
    }
    return added;
}

// --- Completion and shared settings -------------------------------------------------

void CObjDefList::CompleteFromHeaders(const CHdrList* headers)
{
    if (!headers)
        return;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObjDef* o = GetNextRecord(pos);
        const sHdrEntry* reference = FindObjectRecord(*headers, kHdrReferencePoint, o->nId);
        const sHdrEntry* squat = FindObjectRecord(*headers, kHdrSquatModel, o->nId);

        // Settled first, so that the vessel tests below see the object with its final type. A word
        // 1 of 0 counts as no type, and ApplyTypeFromId then takes over.
        if (reference && HdrEntryWordOr0(*reference, 1) != 0)
            o->nType = HdrEntryWordOr0(*reference, 1);
        else
            o->ApplyTypeFromId();

        if (ObjIsVessel(o) && reference) {
            // Only a state of -1 is raised to 0; another state is kept, while the value is taken
            // from the header each time.
            if (o->nRefPointState == -1)
                o->nRefPointState = 0;
            o->dRefPointValue = static_cast<double>(EntryFloat(*reference, 3));
        } else {
            o->nRefPointState = -1;
        }

        if (ObjIsVessel(o) && squat) {
            // A stored -1 stays -1 even when the header has a record, so the record updates a
            // value that is set but does not set one that is not.
            if (o->nSquatModel != -1)
                o->nSquatModel = HdrEntryWordOr0(*squat, 7);
        } else {
            o->nSquatModel = -1;
        }

        // A first word of 0 marks the block as not filled yet, so a second call leaves it alone
        // once filled. Linked values move to the front without gaps: 5, 1000001 and 1000004 in the
        // second block give 1000003 and 1000006 in the third.
        if (o->nParams3[0] == 0) {
            int next = 0;
            for (LONG value : o->nParams2)
                if (value >= kParamsLinkedFrom)
                    // Wraps like the 32-bit word it is rather than overflowing.
                    o->nParams3[next++] = static_cast<LONG>(static_cast<uint32_t>(value) + 2u);
        }

        // HasOwnEnvironment treats 1000 as a default, so filling it in here does not make the
        // object a source for PropagateEnvironment.
        if (o->fEnvValue328 == 0.0f)
            o->fEnvValue328 = 1000.0f;
    }
}

// Keeps numbers that are unique and within 0 to n - 1, and marks the others -1. Only when none
// survives are all objects numbered afresh, the master with 0 and the rest from 1 in list order.
// Three objects with 0, 0 and 7 end as 0, -1 and -1; with 5, 6 and 7 they get 0, 1 and 2, the
// master taking the 0.
void CObjDefList::RenumberObjects()
{
    const INT_PTR n = GetCount();
    if (n == 0)
        return;
    if (n == 1) {
        static_cast<sObjDef*>(GetHead())->nNumber = 0;
        return;
    }
    std::set<LONG> taken;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObjDef* o = GetNextRecord(pos);
        // The insert comes last, so out-of-range numbers never enter the set; the first holder of
        // a duplicate keeps it.
        if (o->nNumber < 0 || o->nNumber >= n || !taken.insert(o->nNumber).second)
            o->nNumber = -1;
    }
    if (!taken.empty())
        return;
    sObjDef* master = GetMasterObject();
    master->nNumber = 0;
    LONG next = 1;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObjDef* o = GetNextRecord(pos);
        if (o != master)
            o->nNumber = next++;
    }
}

namespace
{

// Tells whether one of the four settings differs from what counts as a default: 0 or 1.01325 for
// the pressure, 0, 1 or 1000 for fEnvValue328, and 0 for the other two. The comparisons are exact,
// so a pressure of 1.0133 already counts as the object's own.
bool HasOwnEnvironment(const sObjDef& o)
{
    const bool pressureSet = o.fEnvPressure != 0.0f && o.fEnvPressure != 1.01325f;
    const bool valueSet = o.fEnvValue328 != 0.0f && o.fEnvValue328 != 1.0f && o.fEnvValue328 != 1000.0f;
    return pressureSet || valueSet || o.nEnvSwitch != 0 || o.nEnvSetting != 0;
}

template <class Pred> const sObjDef* FirstWhere(const CObjDefList& list, Pred pred)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const sObjDef* o = list.GetNextRecord(pos);
        if (pred(*o))
            return o;
    }
    return nullptr;
}

} // namespace

// Without a source, the first object in list order with settings of its own supplies them. A given
// source is not tested, so its defaults overwrite the settings of the others. It may also lie
// outside the list, and then every object is written.
BOOL CObjDefList::PropagateEnvironment(const sObjDef* source)
{
    if (IsEmpty())
        return FALSE;
    if (!source)
        source = FirstWhere(*this, HasOwnEnvironment);
    if (!source)
        return FALSE;
    const sObjDef from = *source;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObjDef* o = GetNextRecord(pos);
        if (o == source)
            continue;
        o->nEnvSetting = from.nEnvSetting;
        o->fEnvPressure = from.fEnvPressure;
        o->nEnvSwitch = from.nEnvSwitch;
        o->fEnvValue328 = from.fEnvValue328;
    }
    return TRUE;
}

BOOL CObjDefList::PropagateTideSettings(const sObjDef* source)
{
    if (IsEmpty())
        return FALSE;
    // A first word of -1 marks an object without tide settings. A given source is not tested, so
    // one with -1 passes that on to all the others.
    if (!source)
        source = FirstWhere(*this, [](const sObjDef& o) { return o.nTideParams[0] != -1; });
    if (!source)
        return FALSE;
    const sObjDef from = *source;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObjDef* o = GetNextRecord(pos);
        if (o != source)
            std::memcpy(o->nTideParams, from.nTideParams, sizeof o->nTideParams);
    }
    return TRUE;
}

// --- Object settings stream ---------------------------------------------------------

UINT CObjDefList::SettingsEntrySize(int version)
{
    switch (version) {
    case 0:
        return 12;
    case 1:
        return kOldEntryBase;
    case 2:
        return kOldEntryV2;
    case 3:
        return kOldEntryV3;
    case 4:
        return kOldEntryV4;
    case 5:
        return kSettingsEntrySize - 4;
    default:
        return 0;
    }
}

// Gathers the whole stream in memory and writes it with one call. A field moved, added or widened
// here changes the layout, so it needs a new version together with changes to SettingsEntrySize
// and the readers.
void CObjDefList::WriteSettingsStream(CFile& file) const
{
    std::vector<BYTE> bytes;
    EntryWriter out(bytes);
    // Put writes as many bytes as the constant's type has, and the reader takes the version as one
    // byte, so the type must be one byte wide.
    out.Put(kSettingsStreamVersion);
    out.Put(static_cast<int32_t>(GetCount()));
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sObjDef* o = GetNextRecord(pos);
        out.Put(o->nId);
        out.Put(o->nParams1);
        out.Put(o->nParams2);
        out.Put(o->nParams3);
        out.Put(o->nTideParams);
        out.Put(o->nSquatModel);
        out.Put(o->nSettings216);
        out.Put(o->dRefPointValue);
        out.Put(o->dValue);
        out.Put(o->nNumber);
        out.Put(o->nSetting252);
        out.Put(o->nRefPointState);
        out.Put(o->nSetting260);
        out.Put(o->nSetting264);
        out.Put(o->byParams268);
        out.Put(o->nType);
        out.Put(o->nCount);
        out.Put(o->nEnvSetting);
        out.Put(o->fEnvPressure);
        out.Put(o->nEnvSwitch);
        out.Put(o->fEnvValue328);
        out.Put(o->nSettings332);
        out.Put(o->reserved352);
    }
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Restores settings into objects already in the list and adds none. Without a version byte the
// stream is read as version 0, whose entries are passed over. An exception inside the loop leaves
// the entries before it applied.
int CObjDefList::ReadSettingsStream(CFile& file, CNodeDefList* nodes, CObsDefList* observations,
                                    const CAdjDefList* setups, Hvl::Tides::CTideSettings* tides,
                                    BOOL hasVersion)
{
    int version = 0;
    if (hasVersion) {
        BYTE byte = 0;
        if (file.Read(&byte, 1) != 1)
            ThrowArchive(CArchiveException::endOfFile, file);
        version = byte;
    }
    // A later layout cannot be skipped entry by entry: refuse it rather
    // than read its bytes as entries of another layout.
    if (version > kSettingsStreamVersion)
        ThrowArchive(CArchiveException::badSchema, file);

    int32_t count = 0;
    if (file.Read(&count, sizeof count) != sizeof count)
        ThrowArchive(CArchiveException::endOfFile, file);
    if (count < 0)
        ThrowArchive(CArchiveException::badIndex, file);
    const UINT entrySize = 4 + SettingsEntrySize(version);
    const ULONGLONG length = file.GetLength();
    const ULONGLONG position = file.GetPosition();
    const ULONGLONG left = length > position ? length - position : 0;
    // Checks the count against the bytes left before the first entry is read. The product is
    // formed in 64 bits because it can exceed 32: 4,000,000 entries of 1232 bytes need
    // 4,928,000,000.
    if (static_cast<ULONGLONG>(count) * entrySize > left)
        ThrowArchive(CArchiveException::endOfFile, file);

    CTideSelection selection(nodes, observations, setups, tides);
    std::vector<BYTE> entry(entrySize);
    for (int32_t i = 0; i < count; ++i) {
        if (file.Read(entry.data(), entrySize) != entrySize)
            ThrowArchive(CArchiveException::endOfFile, file);
        LONG id = 0;
        std::memcpy(&id, entry.data(), sizeof id);
        sObjDef* target = FindById(id);
        // Entries of unknown objects are decoded into this throwaway record, so the readers need
        // no separate case for them.
        sObjDef scratch;
        sObjDef& o = target ? *target : scratch;
        EntryReader in(entry.data() + 4, entrySize - 4);
        if (version == 0)
            continue; // three words, dropped
        if (version == 5) {
            ReadCurrentEntry(in, o);
            continue;
        }
        sTideDefinition tide;
        ReadOldEntry(in, version, o, tide);
        // An entry of an object the list lacks must not leave strategies or
        // sources behind in the tide settings.
        if (target)
            o.nTideParams[0] = static_cast<LONG>(selection.SelectTideStrategy(tide));
    }
    return 1;
}
