/*
 * Keeps private, equally sized copies of header data and moves them to and from a shared buffer.
 * Fill and the copying constructors go through AppendCopy, which cuts or zero-pads each source to
 * the wanted size, while ReadFromIpcBuffer allocates its blocks itself. The base list stores bare
 * pointers, so RemoveAll does the freeing, and m_size tells WriteToIpcBuffer how many bytes to
 * send per block.
 */
#include "definitions/HdrSubList.h"

#include "corelink/IpcBuffer.h"
#include "definitions/HdrList.h"

#include <algorithm>
#include <cstring>

CHdrSubList::CHdrSubList() : CPtrList(10) {}

// The source's m_size limits what is read: copying 12-byte blocks with size 20 gives 12 bytes of
// data and 8 zeros.
CHdrSubList::CHdrSubList(const CHdrSubList& other, int32_t size) : CPtrList(10)
{
    m_size = size;
    for (POSITION pos = other.GetHeadPosition(); pos;)
        AppendCopy(other.GetNext(pos), other.m_size, size);
}

CHdrSubList::CHdrSubList(int32_t type, const CHdrList& list, int32_t size) : CPtrList(10) { Fill(type, list, size); }

CHdrSubList::CHdrSubList(int32_t type1, int32_t type2, const CHdrList& list, int32_t size) : CPtrList(10)
{
    Fill(type1, type2, list, size);
}

CHdrSubList::~CHdrSubList() { RemoveAll(); }

void CHdrSubList::RemoveAll()
{
    // Every block comes from new BYTE[], so the cast back is needed for a matching delete[].
    while (!IsEmpty())
        delete[] static_cast<BYTE*>(RemoveHead());
}

void CHdrSubList::AppendCopy(const void* source, int32_t available, int32_t size)
{
    // A negative size counts as 0; an empty block is still added, so the number of blocks matches
    // the number of entries.
    const size_t n = static_cast<size_t>(std::max<int32_t>(size, 0));
    BYTE* block = new BYTE[n];
    std::memset(block, 0, n);
    // The source may be shorter than the caller's size (entries from the core
    // or of types the catalogue does not know): the rest stays zero.
    const size_t copy = std::min(n, static_cast<size_t>(std::max<int32_t>(available, 0)));
    if (source && copy > 0)
        std::memcpy(block, source, copy);
    AddTail(block);
}

void CHdrSubList::Fill(int32_t type, const CHdrList& list, int32_t size) { Fill(type, type, list, size); }

void CHdrSubList::Fill(int32_t type1, int32_t type2, const CHdrList& list, int32_t size)
{
    RemoveAll();
    m_size = size;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const sHdrEntry*>(list.GetNext(pos));
        // A single test with "or" copies an entry once even when both types are equal, as in the
        // one-type form.
        if (entry->nRecId == type1 || entry->nRecId == type2)
            AppendCopy(entry->pData, entry->nSize, size);
    }
}

const BYTE* CHdrSubList::GetBlock(int k) const
{
    // FindIndex counts from 0, hence k - 1.
    const POSITION pos = FindIndex(k - 1);
    return pos ? static_cast<const BYTE*>(GetAt(pos)) : nullptr;
}

int CHdrSubList::WriteToIpcBuffer(CIpcBuffer& buffer, int block) const
{
    int r = 0;
    for (POSITION pos = GetHeadPosition(); pos;)
        buffer.WriteRecord(block, ++r, GetNext(pos), static_cast<size_t>(std::max<int32_t>(m_size, 0)));
    // The count is set after the records, so an exception from WriteRecord leaves it untouched.
    // The buffer underneath numbers its blocks from 0.
    buffer.Buffer().SetRecordCount(static_cast<uint32_t>(block - 1), static_cast<uint32_t>(r));
    return 1;
}

int CHdrSubList::ReadFromIpcBuffer(CIpcBuffer& buffer, int block)
{
    Hvl::MultiIPCBuffer& shared = buffer.Buffer();
    const uint32_t index = static_cast<uint32_t>(block - 1);
    const uint32_t n = shared.GetRecordCount(index);
    const uint32_t s = shared.GetRecordSize(index);
    if (n == 0)
        return 1;
    // The count comes from another process: take no more records than the
    // block holds.
    const uint32_t capacity = shared.GetCapacity(index);
    m_size = static_cast<int32_t>(s);
    for (uint32_t r = 1; r <= std::min(n, capacity); ++r) {
        BYTE* data = new BYTE[s];
        std::memset(data, 0, s);
        buffer.ReadRecord(block, static_cast<int>(r), data, s);
        AddTail(data);
    }
    return 1;
}
