#include "datafiles/RecordArena.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

// Advice for the whole units (a power of two of bytes) within [p, p +
// bytes), so that an allocator's chunk headers beside them are left alone.
// Advice only: where it is not taken, the pages stay as they are.
void AdviseWithin(void* p, size_t bytes, uintptr_t unit, int advice) noexcept
{
    const auto start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = (start + unit - 1) & ~(unit - 1);
    const uintptr_t last = (start + bytes) & ~(unit - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, advice);
}

// Memory a reader is about to fill: where the system offers transparent
// huge pages, the whole 2 MB pages within it are first touched as such, a
// fault each instead of one per 4 KB page.
void AdviseLargePages(void* p, size_t bytes) noexcept
{
    AdviseWithin(p, bytes, kHugePage, MADV_HUGEPAGE);
}

// Pages the kernel may take back when it needs them; written again before,
// they stay as they are.
void AdviseFree(void* p, size_t bytes) noexcept
{
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    AdviseWithin(p, bytes, page, MADV_FREE);
}

// Memory released by its last holder waits here for the next document, up
// to MostKeptBytes() in all: blocks of the arena's sizes, each taken again
// for its own size, and regions of LargeRoom and more, each taken for a
// request of at least half its size.
class KeptMemory {
public:
    KeptMemory()
    {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long page = sysconf(_SC_PAGESIZE);
        if (pages > 0 && page > 0)
            m_nMost = std::min(m_nMost, static_cast<size_t>(pages) / 8 * static_cast<size_t>(page));
        // Room for every region that can be kept, so that keeping one never allocates.
        for (size_t k = 0; k < kSizes; ++k)
            m_kept[k].reserve(m_nMost / (CRecordArena::FirstBlockSize << k));
        m_kept[kSizes].reserve(m_nMost / LargeRoom);
    }

    // A kept region for size bytes, its own size in size; null where none fits.
    void* Take(size_t& size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Region>& kept = m_kept[SizeClass(size)];
        // The smallest that fits, the last kept of those of just the size.
        auto best = kept.end();
        for (auto it = kept.end(); it != kept.begin();) {
            --it;
            if (it->size < size || it->size / 2 > size || (best != kept.end() && it->size >= best->size))
                continue;
            best = it;
            if (it->size == size)
                break;
        }
        if (best == kept.end())
            return nullptr;
        const Region region = *best;
        *best = kept.back();
        kept.pop_back();
        m_nBytes -= region.size;
        ASAN_UNPOISON_MEMORY_REGION(region.p, region.size);
        size = region.size;
        return region.p;
    }
    // False where the region is not of the sizes kept or there is no room for it.
    bool Keep(void* p, size_t size) noexcept
    {
        std::vector<Region>& kept = m_kept[SizeClass(size)];
        if (&kept == &m_kept[kSizes] && size < LargeRoom)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_nBytes + size > m_nMost || kept.size() == kept.capacity())
            return false;
        // Advised before another thread can take it, so that no advice
        // follows that thread's writes.
        AdviseFree(p, size);
        // Under the address sanitizer, kept memory is out of bounds until taken again.
        ASAN_POISON_MEMORY_REGION(p, size);
        kept.push_back({p, size});
        m_nBytes += size;
        return true;
    }

    size_t Bytes() noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nBytes;
    }
    size_t Most() const noexcept { return m_nMost; }

private:
    struct Region {
        void* p;
        size_t size;
    };

    std::mutex m_mutex;
    // By size class; the last for every other size.
    std::vector<Region> m_kept[kSizes + 1];
    size_t m_nBytes = 0;
    size_t m_nMost = size_t{512} << 20;
};

// Never destroyed: memory is released until the process's very end.
KeptMemory& Kept()
{
    static KeptMemory* kept = new KeptMemory;
    return *kept;
}

// A block of at least size bytes in all, its header first. One of a huge
// page or more is made of whole huge pages, starts on one and is advised
// for them, so that all of it can be served by them.
Block* NewBlock(size_t size)
{
    const bool huge = size >= kHugePage;
    if (huge && size > size_t(-1) - kHugePage)
        throw std::bad_alloc();
    const size_t whole = huge ? (size + kHugePage - 1) & ~(kHugePage - 1) : size;
    size_t room = whole;
    void* p = Kept().Take(room);
    if (!p) {
        if (huge) {
            if (posix_memalign(&p, kHugePage, whole) != 0)
                p = nullptr;
        } else {
            p = std::malloc(whole);
        }
        if (!p)
            throw std::bad_alloc();
        if (huge)
            AdviseLargePages(p, whole);
    }
    Block* block = new (p) Block;
    block->size = room - sizeof(Block);
    return block;
}

} // namespace

void Release(Block* block, size_t n) noexcept
{
    if (block->holders.fetch_sub(n, std::memory_order_acq_rel) != n)
        return;
    const size_t size = sizeof(Block) + block->size;
    block->~Block();
    if (!Kept().Keep(block, size))
        std::free(block);
}

void* TakeRoom(size_t bytes)
{
    if (bytes > size_t(-1) - sizeof(Block))
        throw std::bad_alloc();
    Block* block = NewBlock(sizeof(Block) + bytes);
    block->used = bytes;
    return block + 1;
}

void ReleaseRoom(void* room) noexcept
{
    Release(static_cast<Block*>(room) - 1);
}

size_t KeptBytes() noexcept
{
    return Kept().Bytes();
}

size_t MostKeptBytes() noexcept
{
    return Kept().Most();
}

} // namespace RecordStorage

CRecordArena::CRecordArena(size_t nRecords)
{
    constexpr size_t kBytesEach = 16;
    const size_t bytes = nRecords > LargestBlockSize / kBytesEach ? LargestBlockSize : nRecords * kBytesEach;
    while (m_nNextSize < bytes && m_nNextSize < LargestBlockSize)
        m_nNextSize *= 2;
}

CRecordArena::~CRecordArena()
{
    Leave();
}

void CRecordArena::Leave() noexcept
{
    if (m_pBlock)
        RecordStorage::Release(m_pBlock, m_nHoldsLeft + 1);
    m_pBlock = nullptr;
    m_nHoldsLeft = 0;
}

void* CRecordArena::TakeOwn(size_t bytes, RecordStorage::Block*& block)
{
    void* room = RecordStorage::TakeRoom(bytes);
    block = static_cast<RecordStorage::Block*>(room) - 1;
    return room;
}

void CRecordArena::NextBlock(size_t bytes)
{
    using RecordStorage::Block;
    // A fresh block holds at least the request, whatever size is next.
    Block* fresh = RecordStorage::NewBlock(std::max(m_nNextSize, sizeof(Block) + bytes));
    m_nNextSize = std::min(m_nNextSize * 2, LargestBlockSize);
    Leave();
    // No other thread knows the block yet.
    m_nHoldsLeft = fresh->size / 8;
    fresh->holders.store(m_nHoldsLeft + 1, std::memory_order_relaxed);
    m_pBlock = fresh;
}
