#include "definitions/AdjDefList.h"

#include "corelink/IpcBuffer.h"
#include "foundation/Units.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

namespace
{

// Status words of a result record.
constexpr DWORD kStatusPredictedBit = 1u << 28;
constexpr LONG kStatusAcceptedAtMode2 = 0x200000;

// The square of the ellipsoid's axis ratio, as the core uses it to turn an
// earth-centred reference into latitude.
constexpr double kAxisRatioSquared = 0.99330562000986;

LONG AbsPriority(const CAdjustDef* setup)
{
    return std::labs(setup->GetDef().nPriority);
}

// The pair loop shared by both header forms: each pair (h, h + 1) is read only
// while both blocks exist, so a lone last block or a short buffer ends the
// walk instead of running past the block count.
template <class THeader>
int ReadResultPairs(CIpcBuffer& buffer, LONG setupId, LONG nodeId, THeader* headerOut, sNodeResult* resultOut,
                    int mode, size_t idOffset)
{
    Hvl::MultiIPCBuffer& blocks = buffer.Buffer();
    const uint32_t count = blocks.GetBlockCount();
    for (uint32_t h = 1; h + 1 <= count; h += 2) {
        const uint32_t hi = h - 1; // 0-based index of the header block
        // The id must come from the buffer, not from the prepared bytes.
        if (blocks.GetRecordSize(hi) < idOffset + sizeof(LONG))
            continue;
        THeader header;
        std::memset(static_cast<void*>(&header), 0, sizeof header);
        if (!buffer.ReadRecord(static_cast<int>(h), 1, &header, sizeof header))
            continue;
        LONG id = 0;
        std::memcpy(&id, reinterpret_cast<const BYTE*>(&header) + idOffset, sizeof id);
        if (id != setupId)
            continue;

        const uint32_t ri = h; // 0-based index of the record block
        if (blocks.GetRecordSize(ri) < offsetof(sNodeResult, nStatus) + sizeof(DWORD))
            continue;
        const uint32_t records = std::min(blocks.GetRecordCount(ri), blocks.GetCapacity(ri));
        for (uint32_t r = 1; r <= records; ++r) {
            sNodeResult record;
            std::memset(static_cast<void*>(&record), 0, sizeof record);
            if (!buffer.ReadRecord(static_cast<int>(h + 1), static_cast<int>(r), record))
                continue;
            if (static_cast<LONG>(record.nId) != nodeId)
                continue;
            // The first record of the node decides this pair.
            if (!CAdjDefList::IsResultAcceptable(mode, static_cast<LONG>(record.nStatus)))
                break;
            if (headerOut)
                *headerOut = header;
            if (resultOut)
                *resultOut = record;
            return 1;
        }
    }
    return 0;
}

} // namespace

CAdjDefList::~CAdjDefList()
{
    DeleteAll();
}

void CAdjDefList::DeleteAll()
{
    while (!IsEmpty())
        delete static_cast<CAdjustDef*>(RemoveHead());
}

CAdjDefList& CAdjDefList::operator=(const CAdjDefList& other)
{
    if (this == &other)
        return *this;
    DeleteAll();
    for (POSITION pos = other.GetHeadPosition(); pos;) {
        auto copy = std::make_unique<CAdjustDef>();
        *copy = *other.GetNextSetup(pos);
        AddTail(copy.release());
    }
    return *this;
}

// --- Lookup ----------------------------------------------------------------------

CAdjustDef* CAdjDefList::FindById(LONG id) const
{
    POSITION pos = FindPosition(id);
    return pos ? static_cast<CAdjustDef*>(CPtrList::GetAt(pos)) : nullptr;
}

POSITION CAdjDefList::FindPosition(LONG id) const
{
    if (id < 1)
        return nullptr;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const POSITION current = pos;
        if (GetNextSetup(pos)->GetDef().nId == id)
            return current;
    }
    return nullptr;
}

int CAdjDefList::IndexOf(LONG id) const
{
    if (id < 1)
        return 0;
    int index = 0;
    for (POSITION pos = GetHeadPosition(); pos; ++index)
        if (GetNextSetup(pos)->GetDef().nId == id)
            return index;
    return -1;
}

CAdjustDef* CAdjDefList::GetAt(int index) const
{
    const POSITION pos = FindIndex(index);
    return pos ? static_cast<CAdjustDef*>(CPtrList::GetAt(pos)) : nullptr;
}

CString CAdjDefList::GetName(LONG id) const
{
    const CAdjustDef* setup = FindById(id);
    if (!setup)
        return CString();
    char name[sAdjustDef::kNameLength + 1] = {};
    std::memcpy(name, setup->GetDef().szName, sAdjustDef::kNameLength);
    return CString(name);
}

LONG CAdjDefList::NextFreeId() const
{
    std::set<LONG> used;
    for (POSITION pos = GetHeadPosition(); pos;)
        used.insert(GetNextSetup(pos)->GetDef().nId);
    LONG id = 1;
    while (used.count(id))
        ++id;
    return id;
}

int CAdjDefList::CountAtLevel(LONG level) const
{
    int n = 0;
    for (POSITION pos = GetHeadPosition(); pos;)
        if (GetNextSetup(pos)->GetDef().nLevel <= level)
            ++n;
    return n;
}

CAdjustDef* CAdjDefList::FindByPriority(LONG priority, LONG level) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CAdjustDef* setup = GetNextSetup(pos);
        if (setup->GetDef().nLevel <= level && AbsPriority(setup) == priority)
            return setup;
    }
    return nullptr;
}

CString CAdjDefList::GetNameByPriority(LONG priority, LONG level) const
{
    const CAdjustDef* setup = FindByPriority(priority, level);
    return setup ? GetName(setup->GetDef().nId) : CString();
}

LONG CAdjDefList::GetIdByPriority(LONG priority, LONG level) const
{
    const CAdjustDef* setup = FindByPriority(priority, level);
    return setup ? setup->GetDef().nId : -1;
}

LONG CAdjDefList::MaxPriority(LONG level) const
{
    LONG m = -1;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CAdjustDef* setup = GetNextSetup(pos);
        if (setup->GetDef().nLevel <= level && AbsPriority(setup) > m)
            m = AbsPriority(setup);
    }
    return m;
}

sAdjObsEntry* CAdjDefList::FindEntry(LONG observationId, LONG setupId) const
{
    const CAdjustDef* setup = setupId < 1 ? FindByPriority(0, 0) : FindById(setupId);
    return setup ? setup->FindEntry(observationId) : nullptr;
}

sAdjObsEntry* CAdjDefList::FindEntry(const sObsDef* observation, LONG setupId) const
{
    return observation ? FindEntry(observation->nId, setupId) : nullptr;
}

sAdjObsEntry* CAdjDefList::FindEntryInAny(LONG observationId, LONG state) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CAdjustDef* setup = GetNextSetup(pos);
        const CPtrList& entries = setup->GetEntries();
        for (POSITION e = entries.GetHeadPosition(); e;) {
            auto* entry = static_cast<sAdjObsEntry*>(entries.GetNext(e));
            if (entry->pObs && entry->pObs->nId == observationId && (state < 0 || entry->rec.nState == state))
                return entry;
        }
    }
    return nullptr;
}

sAdjObsEntry* CAdjDefList::FindEntryInAny(const sObsDef* observation, LONG state) const
{
    return observation ? FindEntryInAny(observation->nId, state) : nullptr;
}

BOOL CAdjDefList::HasFlag(DWORD flag, LONG level) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sAdjustDef& def = GetNextSetup(pos)->GetDef();
        if (def.nLevel <= level && (def.dwContent & flag))
            return TRUE;
    }
    return FALSE;
}

// --- Choosing the result ------------------------------------------------------------

BOOL CAdjDefList::IsResultAcceptable(int mode, LONG status)
{
    if (mode <= 0)
        return TRUE;
    if (status == 0 || status == 1 || (static_cast<DWORD>(status) & kStatusPredictedBit))
        return TRUE;
    return mode >= 2 && status == kStatusAcceptedAtMode2;
}

int CAdjDefList::ReadResult(CIpcBuffer& buffer, LONG setupId, LONG nodeId, sNodeResultHeader* header,
                            sNodeResult* result, int mode)
{
    return ReadResultPairs(buffer, setupId, nodeId, header, result, mode, offsetof(sNodeResultHeader, nId));
}

int CAdjDefList::ReadResultShortHeader(CIpcBuffer& buffer, LONG setupId, LONG nodeId,
                                       sShortResultHeader* header, sNodeResult* result, int mode)
{
    return ReadResultPairs(buffer, setupId, nodeId, header, result, mode,
                           offsetof(sShortResultHeader, nSetupId));
}

CAdjustDef* CAdjDefList::FindByPriorityWithResult(CIpcBuffer& buffer, LONG nodeId, sNodeResultHeader* header,
                                                  sNodeResult* result, int mode) const
{
    const LONG m = MaxPriority(0);
    for (LONG p = 0; p <= m; ++p) {
        CAdjustDef* setup = FindByPriority(p, 0);
        if (setup && ReadResult(buffer, setup->GetDef().nId, nodeId, header, result, mode))
            return setup;
    }
    return nullptr;
}

CAdjustDef* CAdjDefList::FindFirstWithResult(CIpcBuffer& buffer, const CDWordArray& setupIds, LONG nodeId,
                                             sNodeResultHeader* header, sNodeResult* result, int mode) const
{
    for (INT_PTR i = 0; i < setupIds.GetSize(); ++i) {
        const LONG id = static_cast<LONG>(setupIds[i]);
        if (id < 1)
            continue;
        CAdjustDef* setup = FindById(id);
        if (setup && ReadResult(buffer, id, nodeId, header, result, mode))
            return setup;
    }
    return nullptr;
}

CAdjustDef* CAdjDefList::FindComputation(CIpcBuffer& buffer, LONG setupId, LONG nodeId,
                                         sNodeResultHeader* header, sNodeResult* result, int mode) const
{
    if (setupId == -1)
        return FindByPriorityWithResult(buffer, nodeId, header, result, mode);
    CAdjustDef* setup = nullptr;
    if (setupId >= 1)
        setup = FindById(setupId);
    else if (setupId == 0)
        setup = FindByPriority(0, 0);
    if (setup && ReadResult(buffer, setup->GetDef().nId, nodeId, header, result, mode))
        return setup;
    return nullptr;
}

BOOL CAdjDefList::GetPriorityResult(CIpcBuffer& buffer, LONG nodeId, sNodeResult* result, int mode) const
{
    if (!result)
        return FALSE;
    std::memset(static_cast<void*>(result), 0, sizeof *result);
    result->nStatus = 2;
    return FindByPriorityWithResult(buffer, nodeId, nullptr, result, mode) != nullptr;
}

// --- Comparing ----------------------------------------------------------------------

int CAdjDefList::Compare(const CAdjDefList& other) const
{
    const INT_PTR difference = GetCount() - other.GetCount();
    if (difference)
        return static_cast<int>(difference);
    POSITION b = other.GetHeadPosition();
    for (POSITION a = GetHeadPosition(); a;)
        if (int r = GetNextSetup(a)->Compare(*other.GetNextSetup(b)))
            return r;
    return 0;
}

// --- Reference point ----------------------------------------------------------------

int CAdjDefList::SetReference(const double point[3], LONG referenceId, BYTE kind, BYTE code)
{
    if (IsEmpty())
        return 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sAdjustDef& def = GetNextSetup(pos)->GetDef();
        for (int i = 0; i < 3; ++i)
            def.dRef[i] = point[i];
        def.nRefId = referenceId;
        def.byRefKind = kind;
        def.byRefCode = code;
        def.byRefSet = 1;
    }
    return 1;
}

BOOL CAdjDefList::GetReference(double point[3], LONG& referenceId, BYTE& kind, BYTE& code)
{
    if (IsEmpty())
        return FALSE;
    for (POSITION pos = GetHeadPosition(); pos;) {
        GetNextSetup(pos)->GetReference(point, referenceId, kind, code);
        if (point[0] != 0.0 || point[1] != 0.0)
            return TRUE;
    }
    // None has a point: the last set-up's reference stands.
    return TRUE;
}

int CAdjDefList::SetReferenceFrom(CAdjustDef* setup)
{
    if (IsEmpty())
        return 0;
    double point[3] = {};
    LONG id = 0;
    BYTE kind = 0;
    BYTE code = 0;
    if (setup)
        setup->GetReference(point, id, kind, code);
    else
        GetReference(point, id, kind, code);
    SetReference(point, id, kind, code);
    return 1;
}

BOOL CAdjDefList::GetReferenceLatLon(double& latitude, double& longitude, BOOL radians)
{
    latitude = 0.0;
    longitude = 0.0;
    double point[3] = {};
    LONG id = 0;
    BYTE kind = 0;
    BYTE code = 0;
    if (!GetReference(point, id, kind, code) || (point[0] == 0.0 && point[1] == 0.0))
        return FALSE;
    if (kind == 0) {
        latitude = point[0];
        longitude = point[1];
        if (radians)
            DegreesToRadiansPair(latitude, longitude);
        return TRUE;
    }
    if (kind == 2) {
        const double x = point[0];
        const double y = point[1];
        const double z = point[2];
        latitude = std::atan2(z, std::sqrt(x * x + y * y) * kAxisRatioSquared);
        longitude = std::atan2(y, x);
        if (!radians)
            RadiansToDegreesPair(latitude, longitude);
        return TRUE;
    }
    return FALSE;
}

// --- Building and priorities ----------------------------------------------------------

int CAdjDefList::AddFixedNodesSetup(const CDefList<sNodeDef>* nodes, CDefList<sObsDef>* records)
{
    if (!nodes || !records)
        return 0;
    auto setup = std::make_unique<CAdjustDef>(-1, kFixedNodesSetupName);
    for (POSITION pos = nodes->GetHeadPosition(); pos;) {
        const sNodeDef* node = nodes->GetNextRecord(pos);
        if (node->nType != 2)
            continue;
        auto observation = std::make_unique<sObsDef>();
        observation->nId = node->nId;
        observation->nFromNode = node->nId;
        auto entry = std::make_unique<sAdjObsEntry>();
        std::memset(static_cast<void*>(&entry->rec), 0, sizeof entry->rec);
        entry->pObs = observation.get();
        entry->pFromNode = const_cast<sNodeDef*>(node);
        records->AddTail(observation.release());
        // Appended as made: the entry's settings stay zero, unnormalised.
        setup->GetEntries().AddTail(entry.release());
    }
    if (setup->GetEntryCount() > 0)
        AddHead(setup.release());
    return 1;
}

LONG CAdjDefList::NormalisePriorities()
{
    // Every set-up may be numbered behind the highest level-0 priority, so a
    // priority above the top of the 32-bit range less the set-up count (only a
    // damaged file holds one) would run the numbering past the range. Such a
    // priority is out of range: it does not count as the highest and its
    // set-up is numbered behind the highest at level 0, before the other levels.
    const long long top = static_cast<long long>(std::numeric_limits<LONG>::max()) - GetCount();
    auto outOfRange = [top](const sAdjustDef& def) {
        return def.nLevel <= 0 && std::llabs(static_cast<long long>(def.nPriority)) > top;
    };
    LONG m = -1;
    bool renumber = false;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sAdjustDef& def = GetNextSetup(pos)->GetDef();
        if (outOfRange(def))
            renumber = true;
        else if (def.nLevel <= 0)
            m = std::max(m, static_cast<LONG>(std::labs(def.nPriority)));
    }
    if (m < 0) {
        if (IsEmpty())
            return m;
        sAdjustDef& first = static_cast<CAdjustDef*>(GetHead())->GetDef();
        first.nPriority = 0;
        first.nLevel = 0;
        m = 0;
    } else if (!renumber && m_version >= 5 && m + 1 == GetCount()) {
        return m;
    }
    if (renumber) {
        for (POSITION pos = GetHeadPosition(); pos;) {
            sAdjustDef& def = GetNextSetup(pos)->GetDef();
            if (outOfRange(def)) {
                def.nPriority = ++m;
                def.nLevel = 0; // a priority of 0 or more is level 0
            }
        }
    }
    for (LONG level = 1; level <= 2; ++level) {
        for (POSITION pos = GetHeadPosition(); pos;) {
            sAdjustDef& def = GetNextSetup(pos)->GetDef();
            if (def.nLevel == level && def.nPriority < 0) {
                def.nPriority = -(m + 1);
                ++m;
            }
        }
    }
    if (m_version < 5)
        m_version = 5;
    return m;
}

int CAdjDefList::BuildPriorityOrder(CPtrArray& order)
{
    const INT_PTR size = GetCount();
    order.RemoveAll();
    order.SetSize(size);
    INT_PTR numbered = 0;
    for (LONG level = 0; level <= 2; ++level) {
        for (POSITION pos = GetHeadPosition(); pos;) {
            CAdjustDef* setup = GetNextSetup(pos);
            if (setup->GetDef().nLevel != level)
                continue;
            const INT_PTR index = AbsPriority(setup);
            // Of two set-ups with one |priority| the first in list order keeps
            // the index; the other goes behind.
            if (index >= numbered && index < size && (index >= order.GetSize() || !order[index]))
                order.SetAtGrow(index, setup);
            else
                order.Add(setup);
        }
        // Close the gaps behind the numbered slots and number what is left.
        INT_PTR write = numbered;
        for (INT_PTR read = numbered; read < order.GetSize(); ++read)
            if (order[read])
                order[write++] = order[read];
        order.SetSize(write);
        for (INT_PTR i = numbered; i < write; ++i) {
            sAdjustDef& def = static_cast<CAdjustDef*>(order[i])->GetDef();
            def.nPriority = def.nLevel == 0 ? static_cast<LONG>(i) : -static_cast<LONG>(i);
            if (def.nPriority >= 0)
                def.nLevel = 0;
            else if (def.nLevel == 0)
                def.nLevel = 1;
        }
        numbered = write;
    }
    order.SetSize(std::min<INT_PTR>(order.GetSize(), size));
    return static_cast<int>(order.GetSize()) - 1;
}

int CAdjDefList::AssignObjectPriorities(const CDefList<sObjDef>* objects,
                                        const CDefList<sObsDef>* observations,
                                        const CDefList<sNodeDef>* nodes)
{
    if (!objects || !nodes)
        return 0;
    LONG m = MaxPriority(0);
    for (POSITION pos = GetHeadPosition(); pos;) {
        CAdjustDef* setup = GetNextSetup(pos);
        if (setup->GetDef().nPriority >= 0)
            continue;
        for (POSITION o = objects->GetHeadPosition(); o;) {
            const sObjDef* object = objects->GetNextRecord(o);
            if (object->nNumber == -1 || !setup->UsesObject(object->nId, nodes))
                continue;
            ++m;
            setup->GetDef().nPriority = m;
            setup->GetDef().nLevel = 0;
        }
    }
    m_version = 1;
    NormalisePriorities();
    ScaleUnits(observations);
    return 1;
}

BOOL CAdjDefList::FindComputationForObject(const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                                           LONG& setupId, LONG& value) const
{
    setupId = -1;
    value = -1;
    if (!objects)
        return FALSE;
    const sObjDef* object = nullptr;
    for (POSITION o = objects->GetHeadPosition(); o && !object;) {
        const sObjDef* candidate = objects->GetNextRecord(o);
        if (candidate->nNumber == 0)
            object = candidate;
    }
    if (!object)
        return FALSE;
    value = object->nSetting252;
    const CAdjustDef* best = nullptr;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CAdjustDef* setup = GetNextSetup(pos);
        const LONG priority = setup->GetDef().nPriority;
        if (priority < 0 || !setup->UsesObject(object->nId, nodes))
            continue;
        if (!best || priority < best->GetDef().nPriority)
            best = setup;
    }
    if (!best)
        return FALSE;
    setupId = best->GetDef().nId;
    return TRUE;
}
