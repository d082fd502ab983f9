// The blocks of the record store: regions of their own, aligned to a huge
// page and advised as such.
#include "record_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace dtm_engine {

void* take_store_block()
{
    // Mapped twice as large, then cut to the aligned block within.
    const size_t span = 2 * kStoreBlockBytes;
    void* region = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(region);
    const uintptr_t aligned = (start + kStoreBlockBytes - 1) & ~(uintptr_t{kStoreBlockBytes} - 1);
    if (aligned > start) ::munmap(region, aligned - start);
    const uintptr_t end = aligned + kStoreBlockBytes;
    if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
    void* block = reinterpret_cast<void*>(aligned);
    // Advice only: where huge pages are not offered the block takes small ones.
    ::madvise(block, kStoreBlockBytes, MADV_HUGEPAGE);
    return block;
}

void release_store_block(void* block) noexcept
{
    if (block) ::munmap(block, kStoreBlockBytes);
}

}  // namespace dtm_engine

namespace dtm_engine {

namespace {

// The pool's memory: its chunks carved from blocks (the first one 64 KB
// from the heap, the next ones huge pages), each block given back
// once nothing carved from it is held; a request of a quarter of a block or
// more has memory of its own. Every piece is preceded by a head that says
// where it came from.
class block_memory final : public std::pmr::memory_resource {
public:
    block_memory() = default;
    block_memory(const block_memory&) = delete;
    block_memory& operator=(const block_memory&) = delete;
    ~block_memory() override
    {
        if (m_current && m_current->holders == 0) free_block(m_current);
    }

private:
    struct block {
        size_t size;  // bytes, this header included
        size_t used;
        size_t holders;
    };
    struct head {
        block* owner;  // null: memory of its own
        void* base;
        size_t span;
    };
    static constexpr size_t kFirstBlock = size_t{64} << 10;
    static constexpr size_t kHeader = sizeof(block);

    static uintptr_t align_up(uintptr_t n, size_t align) { return (n + align - 1) & ~(uintptr_t{align} - 1); }

    void* do_allocate(size_t bytes, size_t align) override
    {
        align = std::max(align, alignof(std::max_align_t));
        if (bytes >= kStoreBlockBytes / 4) return own(bytes, align);
        // The blocks grow until one has room: a block of full size has.
        for (;;) {
            if (void* p = carve(bytes, align)) return p;
            if (m_current && m_current->holders == 0) free_block(m_current);
            m_current = nullptr;
            m_current = new_block();
        }
    }

    // From the current block, or null where it has no room.
    void* carve(size_t bytes, size_t align)
    {
        if (!m_current) return nullptr;
        const auto base = reinterpret_cast<uintptr_t>(m_current);
        const uintptr_t payload = align_up(base + m_current->used + sizeof(head), align);
        if (payload + bytes > base + m_current->size) return nullptr;
        *reinterpret_cast<head*>(payload - sizeof(head)) = {m_current, nullptr, 0};
        m_current->used = payload + bytes - base;
        ++m_current->holders;
        return reinterpret_cast<void*>(payload);
    }

    void do_deallocate(void* p, size_t, size_t) noexcept override
    {
        const head h = *reinterpret_cast<head*>(static_cast<char*>(p) - sizeof(head));
        if (!h.owner) {
            if (h.span == 0)
                ::operator delete(h.base);
            else if (h.span == kStoreBlockBytes)
                release_store_block(h.base);
            else
                ::munmap(h.base, h.span);
            return;
        }
        if (--h.owner->holders > 0) return;
        if (h.owner == m_current)
            m_current->used = kHeader;
        else
            free_block(h.owner);
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    // Memory of its own: a huge-page mapping where it takes half a block or more.
    static void* own(size_t bytes, size_t align)
    {
        if (bytes > size_t(-1) / 2) throw std::bad_alloc();
        const size_t need = bytes + sizeof(head) + align;
        void* base = nullptr;
        size_t span = 0;
        if (need < kStoreBlockBytes / 2) {
            base = ::operator new(need);
        } else if (need <= kStoreBlockBytes) {
            base = take_store_block();
            span = kStoreBlockBytes;
        } else {
            span = static_cast<size_t>(align_up(need, kStoreBlockBytes));
            base = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (base == MAP_FAILED) throw std::bad_alloc();
            ::madvise(base, span, MADV_HUGEPAGE);
        }
        const uintptr_t payload = align_up(reinterpret_cast<uintptr_t>(base) + sizeof(head), align);
        *reinterpret_cast<head*>(payload - sizeof(head)) = {nullptr, base, span};
        return reinterpret_cast<void*>(payload);
    }

    block* new_block()
    {
        const size_t size = m_next;
        void* memory = size == kStoreBlockBytes ? take_store_block() : ::operator new(size);
        m_next = kStoreBlockBytes;
        return ::new (memory) block{size, kHeader, 0};
    }

    static void free_block(block* b) noexcept
    {
        if (b->size == kStoreBlockBytes)
            release_store_block(b);
        else
            ::operator delete(b);
    }

    block* m_current = nullptr;
    size_t m_next = kFirstBlock;
};

}  // namespace

// The memory first, so that the pool, which gives back its chunks when it
// goes, goes before it.
struct array_pool {
    block_memory memory;
    std::pmr::unsynchronized_pool_resource pool{
        std::pmr::pool_options{.max_blocks_per_chunk = 1 << 16, .largest_required_pool_block = 4096}, &memory};
};

void array_pool_deleter::operator()(array_pool* pool) const noexcept
{
    delete pool;
}

array_pool_ptr make_array_pool()
{
    return array_pool_ptr(new array_pool);
}

std::pmr::memory_resource* resource_of(array_pool& pool) noexcept
{
    return &pool.pool;
}

}  // namespace dtm_engine
