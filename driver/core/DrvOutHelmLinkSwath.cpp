// The swath sample of a cycle: the outer beams of the newest pings in the
// core's multibeam result buffer.
#include "driver/core/DrvOutHelmLink.h"

#include "definitions/DriverDefLists.h"
#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "geometry/Arcs.h"

#include <algorithm>

namespace
{

constexpr DWORD kPingBlockId = 94;
constexpr LONG kMultiTransducerEchosounder = 26;

// Records of block b (1-based) that lie in the block.
uint32_t RecordsIn(Hvl::MultiIPCBuffer& blocks, int b)
{
    // A count above the capacity is cut to it, so 300 records announced in a block of 256 count as
    // 256.
    const uint32_t i = static_cast<uint32_t>(b - 1);
    return std::min(blocks.GetRecordCount(i), blocks.GetCapacity(i));
}

bool RecordsHold(Hvl::MultiIPCBuffer& blocks, int b, size_t size)
{
    return blocks.GetRecordSize(static_cast<uint32_t>(b - 1)) >= size;
}

} // namespace

// Each ping is a group of four consecutive blocks: g holds the ids, g + 1 and g + 3 a node result
// each, and g + 2 the beams. The buffer stays locked for the whole walk, so every way out after
// the lock must unlock it.
bool CDrvOutHelmLink::CollectSwathSample(sCoverageSample& sample)
{
    if (!m_mbeBuffer || !m_mbeResults)
        return false;
    CIpcBuffer& buffer = *m_mbeBuffer;
    const CHVLTime kept = m_mbeResults->GetTime();
    if (!buffer.Lock())
        return false;
    CHVLTime changed;
    buffer.GetTime(changed);
    // A buffer no newer than the one last handled is skipped. An invalid change time cannot be
    // compared, so the groups are then examined and their own ping times decide.
    if (changed.IsValid() && changed <= kept) {
        buffer.Unlock();
        return false;
    }
    // Stored before the groups are read, so a buffer without a usable ping is not walked again
    // until its time moves on.
    m_mbeResults->SetTime(changed);

    std::map<LONG, bool> systemUse;
    m_dialog->Shared().Settings.GetSystemUse(systemUse);
    CSysDefList& systems = m_frameworkLists->Systems();

    Hvl::MultiIPCBuffer& blocks = buffer.Buffer();
    const int blockCount = static_cast<int>(blocks.GetBlockCount());
    bool usable = false;
    std::vector<sXYZData> beams;
    // Block numbers start at 1 here, as ReadRecord takes them, while the block queries on the
    // buffer itself take g - 1.
    for (int g = 1; g <= blockCount; ++g) {
        if (blocks.GetBlockId(static_cast<uint32_t>(g - 1)) != kPingBlockId || RecordsIn(blocks, g) < 1)
            continue;
        // A group the core has not finished, or whose records are shorter
        // than the records read from them, is left alone.
        if (g + 3 > blockCount || RecordsIn(blocks, g) < 4 || !RecordsHold(blocks, g, sizeof(DWORD)) ||
            !RecordsHold(blocks, g + 1, sizeof(sNodeResult)) || !RecordsHold(blocks, g + 2, sizeof(sXYZData)) ||
            !RecordsHold(blocks, g + 3, sizeof(sNodeResult)) || RecordsIn(blocks, g + 1) < 1 ||
            RecordsIn(blocks, g + 3) < 1)
            continue;
        DWORD resultId = 0, beamCount = 0, systemId = 0;
        buffer.ReadRecord(g, 1, resultId);
        buffer.ReadRecord(g, 2, beamCount);
        buffer.ReadRecord(g, 4, systemId);
        CHVLTime pingTime;
        buffer.GetBlockTime(g + 2, pingTime);
        // Times are compared per result id, so a ping already entered through SetEntry below is
        // not taken twice, and one system's newer ping does not hide another's.
        if (resultId == 0 || pingTime <= m_mbeResults->GetEntryTime(resultId))
            continue;
        // The beams the block holds, whatever count the core gave.
        beamCount = std::min<DWORD>(beamCount, RecordsIn(blocks, g + 2));
        if (beamCount == 0)
            continue;
        const auto use = systemUse.find(static_cast<LONG>(systemId));
        // A system missing from the settings is treated like one switched off.
        if (use == systemUse.end() || !use->second)
            continue;
        sNodeResult single, reference;
        buffer.ReadRecord(g + 1, 1, single);
        buffer.ReadRecord(g + 3, 1, reference);
        if (!IsResultValid(single.nStatus) || !IsResultValid(reference.nStatus))
            continue;
        const sSysDef* system = systems.FindById(static_cast<LONG>(systemId));
        // The node result of block g + 3 serves only for this system type; an unknown system falls
        // back to the one in g + 1.
        const sNodeResult& node =
            system && system->nSystemType == kMultiTransducerEchosounder ? reference : single;
        beams.assign(beamCount, sXYZData());
        for (DWORD j = 0; j < beamCount; ++j)
            buffer.ReadRecord(g + 2, static_cast<int>(j + 1), beams[j]);
        int port = 0, starboard = 0;
        // The indexes are checked against the beams actually read before they are used on the
        // vector.
        if (!FindOuterBeams(system, node, beams, port, starboard) || port < 0 || starboard < 0 ||
            static_cast<DWORD>(port) >= beamCount || static_cast<DWORD>(starboard) >= beamCount)
            continue;

        const sXYZData& p = beams[static_cast<size_t>(port)];
        const sXYZData& s = beams[static_cast<size_t>(starboard)];
        const CMbeResultEntry entry(resultId, p.dX, p.dY, s.dX, s.dY, (p.dZ + s.dZ) / 2.0, pingTime);
        // Each accepted group overwrites these fields, so the sample ends up describing the last
        // one, whereas the widths below keep the largest value of all groups.
        sample.ReferenceResult = reference;
        sample.SwathNodeResult = node;
        sample.Entry = entry;
        sample.ResultId = resultId;
        const double nx = node.GetField<double>(NodeResultField::Easting);
        const double ny = node.GetField<double>(NodeResultField::Northing);
        sample.SwathWidth = std::max(sample.SwathWidth, PlaneDistance(p.dX, p.dY, s.dX, s.dY));
        sample.PortHalfWidth = std::max(sample.PortHalfWidth, PlaneDistance(p.dX, p.dY, nx, ny));
        sample.StarboardHalfWidth = std::max(sample.StarboardHalfWidth, PlaneDistance(s.dX, s.dY, nx, ny));
        m_mbeResults->SetEntry(entry);
        // The swath must be wider than either half. Halves of 60 and 50 with a width of 110 pass;
        // a node outside its beams, with 120 and 10 for the same width, does not. The last
        // accepted group sets the final answer.
        usable = sample.SwathWidth > sample.PortHalfWidth && sample.SwathWidth > sample.StarboardHalfWidth;
    }
    buffer.Unlock();
    return usable;
}
