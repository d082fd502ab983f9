#include "datafiles/RecordArena.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace RecordStorage {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// The sizes an arena's blocks take in turn: FirstBlockSize doubling up to
// LargestBlockSize.
constexpr size_t kSizes = 8;
static_assert(CRecordArena::FirstBlockSize << (kSizes - 1) == CRecordArena::LargestBlockSize);

// The place of a block of size bytes among those sizes; kSizes for another size.
size_t SizeClass(size_t size)
{
    for (size_t k = 0; k < kSizes; ++k)
        if (size == CRecordArena::FirstBlockSize << k)
            return k;
    return kSizes;
}

// Blocks of those sizes whose last holder let go wait here for the next
// arena, up to MostKeptBytes in all: reading one file after another then
// reuses memory already in place, where the allocator would map and clear
// fresh pages for each block and unmap them again.
class KeptBlocks {
public:
    static constexpr size_t MostKeptBytes = size_t{32} << 20;

    Block* Take(size_t size)
    {
        const size_t k = SizeClass(size);
        if (k == kSizes)
            return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_blocks[k].empty())
            return nullptr;
        Block* block = m_blocks[k].back();
        m_blocks[k].pop_back();
        m_nBytes -= size;
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        return block;
    }
    // False where the block is not of those sizes or there is no room for it.
    bool Keep(Block* block) noexcept
    {
        const size_t size = sizeof(Block) + block->size;
        const size_t k = SizeClass(size);
        if (k == kSizes)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_nBytes + size > MostKeptBytes || m_blocks[k].size() == m_blocks[k].capacity())
            return false;
        m_blocks[k].push_back(block);
        m_nBytes += size;
        // Under the address sanitizer, a kept block is out of bounds until taken again.
        ASAN_POISON_MEMORY_REGION(block, size);
        return true;
    }

    KeptBlocks()
    {
        // Room for every block that can be kept, so that keeping one never allocates.
        for (size_t k = 0; k < kSizes; ++k)
            m_blocks[k].reserve(MostKeptBytes / (CRecordArena::FirstBlockSize << k));
    }

private:
    std::mutex m_mutex;
    std::vector<Block*> m_blocks[kSizes];
    size_t m_nBytes = 0;
};

// Never destroyed: blocks are released until the process's very end.
KeptBlocks& Kept()
{
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
}

// A block of size bytes in all, its header first. A large one starts on a
// huge page and is advised for huge pages, so that all of it can be served
// by them.
Block* NewBlock(size_t size)
{
    void* p = Kept().Take(size);
    if (!p) {
        if (size >= 2 * kHugePage) {
            if (posix_memalign(&p, kHugePage, size) != 0)
                p = nullptr;
        } else {
            p = std::malloc(size);
        }
        if (!p)
            throw std::bad_alloc();
        if (size >= 2 * kHugePage)
            AdviseLargePages(p, size);
    }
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
    if (!Kept().Keep(block))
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
