// Fuzz entry: the header list read from the core's settings buffer. The
// first 4 bytes are the block's record count (little-endian; it may claim
// more entries than the block holds), the rest are the block's data as the
// core wrote them. The entries read are inspected as the driver does, then
// written into a second block and read back: that must give the same
// entries (the address slot aside, which the writer sets to 0).
#include "corelink/IpcBuffer.h"
#include "definitions/HdrList.h"
#include "definitions/fuzz/hdr_entries.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

CIpcBuffer& Buffer()
{
    // Never destroyed: the fuzzer ends the process without unwinding.
    static CIpcBuffer* buffer = [] {
        if (!std::getenv("HVL_KERNEL_NAMESPACE"))
            setenv("HVL_KERNEL_NAMESPACE", ("hdrfuzz" + std::to_string(getpid())).c_str(), 1);
        return new CIpcBuffer(("FUZZ_HDR_" + std::to_string(getpid())).c_str(), 1);
    }();
    return *buffer;
}

bool SameEntries(const CHdrList& a, const CHdrList& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (POSITION pa = a.GetHeadPosition(), pb = b.GetHeadPosition(); pa && pb;) {
        const auto* x = static_cast<const sHdrEntry*>(a.GetNext(pa));
        const auto* y = static_cast<const sHdrEntry*>(b.GetNext(pb));
        if (x->nRecId != y->nRecId || x->nSize != y->nSize || x->nFirstEvent != y->nFirstEvent ||
            x->nLastEvent != y->nLastEvent || x->nLinkPos != y->nLinkPos || x->nFlags != y->nFlags ||
            std::memcmp(x->reserved, y->reserved, sizeof x->reserved) != 0 ||
            (x->nSize > 0 && std::memcmp(x->pData, y->pData, static_cast<size_t>(x->nSize)) != 0))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t count = 0;
    std::memcpy(&count, data, 4);
    CIpcBuffer& buffer = Buffer();
    if (!buffer.Lock())
        return 0;
    buffer.RemoveBlocksFrom(1);
    const DWORD ids[] = {23, 24}, sizes[] = {4, 4}, records[] = {1, 1};
    buffer.AddBlocks(2, ids, sizes, records);
    Hvl::MultiIPCBuffer& shared = buffer.Buffer();
    shared.ResizeBlock(0, static_cast<uint32_t>(size - 4), true);
    if (size > 4)
        std::memcpy(shared.GetBlockData(0), data + 4, size - 4);
    shared.SetRecordCount(0, count);

    CHdrList list;
    list.ReadFromIpcBuffer(buffer, 1);
    InspectHdrEntries(list);
    list.GetLeapSeconds();
    list.WriteToIpcBuffer(buffer, 2);
    CHdrList back;
    back.ReadFromIpcBuffer(buffer, 2);
    buffer.Unlock();
    if (!SameEntries(list, back))
        std::abort();
    return 0;
}
