#include "datafiles/RecordArena.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace RecordStorage {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// A block of size bytes in all, its header first; a large one is advised
// for huge pages.
Block* NewBlock(size_t size)
{
    void* p = std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    if (size >= 2 * kHugePage)
        AdviseLargePages(p, size);
    Block* block = new (p) Block;
    block->size = size - sizeof(Block);
    return block;
}

} // namespace

void Hold(Block* block) noexcept
{
    block->holders.fetch_add(1, std::memory_order_relaxed);
}

void Release(Block* block) noexcept
{
    if (block->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    block->~Block();
    std::free(block);
}

void AdviseLargePages(void* p, size_t bytes) noexcept
{
    const auto start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    // Advice only; where it is not taken, pages come as they always do.
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace RecordStorage

CRecordArena::~CRecordArena()
{
    if (m_pBlock)
        RecordStorage::Release(m_pBlock);
}

void* CRecordArena::Take(size_t bytes, RecordStorage::Block*& block)
{
    using RecordStorage::Block;
    if (bytes > LargestBlockSize / 4) {
        block = RecordStorage::NewBlock(sizeof(Block) + bytes);
        block->used = bytes;
        return reinterpret_cast<char*>(block) + sizeof(Block);
    }
    if (!m_pBlock || m_pBlock->size - m_pBlock->used < bytes) {
        // A fresh block holds at least the request, whatever size is next.
        Block* fresh = RecordStorage::NewBlock(std::max(m_nNextSize, sizeof(Block) + bytes));
        m_nNextSize = std::min(m_nNextSize * 2, LargestBlockSize);
        if (m_pBlock)
            RecordStorage::Release(m_pBlock);
        m_pBlock = fresh;
    }
    RecordStorage::Hold(m_pBlock);
    block = m_pBlock;
    void* p = reinterpret_cast<char*>(m_pBlock) + sizeof(Block) + m_pBlock->used;
    m_pBlock->used += bytes;
    return p;
}
