// The records of a project, by index, in blocks that never move, and the
// arrays the records hold, in a pool of the store's own.
//
// An import adds records by the million. In one growing array every
// doubling moves all records made so far into fresh memory, and each page of
// fresh memory costs a fault when it is first written: here each record is
// made once, where it stays. A block of full size is one huge page where the
// system offers them (a fault for 2 MB instead of one for each 4 KB); the
// first block grows from a few records, so that a small project holds
// little. The records' arrays (vertices, values, entries) come from the
// store's pool, whose memory is taken in blocks of the same kind; a record
// copied out of the store takes its arrays from the heap again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <new>
#include <utility>
#include <vector>

namespace dtm_engine {

// The bytes of a block of full size: a huge page.
inline constexpr size_t kStoreBlockBytes = size_t{2} << 20;
// A block of kStoreBlockBytes, aligned to its size; bad_alloc where none is had.
void* take_store_block();
void release_store_block(void* block) noexcept;

// The memory of a store's arrays: a pool of sizes over blocks as above.
struct array_pool;
struct array_pool_deleter {
    void operator()(array_pool* pool) const noexcept;
};
using array_pool_ptr = std::unique_ptr<array_pool, array_pool_deleter>;
array_pool_ptr make_array_pool();
std::pmr::memory_resource* resource_of(array_pool& pool) noexcept;

// Whether a store's records take their arrays from its pool. A build with
// AddressSanitizer gives each array a heap block of its own instead, so that
// a read or write past an array's end is caught there as before.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooledArrays = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPooledArrays = false;
#else
inline constexpr bool kPooledArrays = true;
#endif
#else
inline constexpr bool kPooledArrays = true;
#endif

// T is made with the memory resource its arrays are to take.

template <typename T>
class block_store {
public:
    static constexpr size_t per_block = kStoreBlockBytes / sizeof(T);
    // The first block's sizes: 16 records, then four times as many up to this.
    static constexpr size_t kLargestSmallBlock = 256;
    static_assert(per_block > kLargestSmallBlock && alignof(T) <= alignof(std::max_align_t));

    block_store() = default;
    block_store(const block_store& other)
    {
        for (const T& r : other) push_back(r);
    }
    block_store(block_store&& other) noexcept
        : m_blocks(std::move(other.m_blocks)), m_size(std::exchange(other.m_size, 0)), m_pool(std::move(other.m_pool))
    {
        other.m_blocks.clear();
    }
    block_store& operator=(const block_store& other)
    {
        if (this != &other) {
            block_store copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    block_store& operator=(block_store&& other) noexcept
    {
        if (this != &other) {
            release();
            m_blocks = std::move(other.m_blocks);
            other.m_blocks.clear();
            m_size = std::exchange(other.m_size, 0);
            m_pool = std::move(other.m_pool);
        }
        return *this;
    }
    ~block_store() { release(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t k) { return m_blocks[k / per_block].data[k % per_block]; }
    const T& operator[](size_t k) const { return m_blocks[k / per_block].data[k % per_block]; }

    // The memory of the store's arrays: a record made with it before it is
    // added hands its arrays over as they are.
    std::pmr::memory_resource* arrays()
    {
        if constexpr (!kPooledArrays) return std::pmr::new_delete_resource();
        if (!m_pool) m_pool = make_array_pool();
        return resource_of(*m_pool);
    }

    void push_back(T&& r) { place(std::move(r)); }
    void push_back(const T& r) { place(r); }
    // Drops the records from index n on (n not above size()); blocks left
    // empty go, but the first.
    void truncate(size_t n)
    {
        while (m_size > n) std::destroy_at(&(*this)[--m_size]);
        const size_t keep = std::max<size_t>((m_size + per_block - 1) / per_block, 1);
        while (m_blocks.size() > keep) {
            release_store_block(m_blocks.back().data);
            m_blocks.pop_back();
        }
    }
    void clear() { truncate(0); }

    template <typename Store, typename Item>
    class basic_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Item*;
        using reference = Item&;

        basic_iterator() = default;
        basic_iterator(Store* s, size_t k) : m_store(s), m_index(k) {}
        Item& operator*() const { return (*m_store)[m_index]; }
        Item* operator->() const { return &(*m_store)[m_index]; }
        basic_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        basic_iterator operator++(int)
        {
            basic_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const basic_iterator& o) const { return m_index == o.m_index; }

    private:
        Store* m_store = nullptr;
        size_t m_index = 0;
    };
    using iterator = basic_iterator<block_store, T>;
    using const_iterator = basic_iterator<const block_store, const T>;

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    struct block {
        T* data = nullptr;
        size_t capacity = 0;  // records it has room for
    };

    // A block of full size is a huge page of its own, a smaller first block
    // the heap's.
    static T* allocate(size_t capacity)
    {
        if (capacity == per_block) return static_cast<T*>(take_store_block());
        return static_cast<T*>(::operator new(capacity * sizeof(T)));
    }
    static void deallocate(T* data, size_t capacity) noexcept
    {
        if (capacity == per_block)
            release_store_block(data);
        else
            ::operator delete(data);
    }

    // The record made in its slot with the pool's arrays, then given r's
    // content (arrays of another memory have their elements copied over).
    template <typename R>
    void place(R&& r)
    {
        // A record of the first block itself goes over by a copy: growing
        // the block moves it.
        if (!m_blocks.empty() && m_blocks[0].capacity < per_block && &r >= m_blocks[0].data &&
            &r < m_blocks[0].data + m_blocks[0].capacity) {
            T copy(std::forward<R>(r));
            place(std::move(copy));
            return;
        }
        T* slot = next_slot();
        T* made = ::new (static_cast<void*>(slot)) T(arrays());
        try {
            *made = std::forward<R>(r);
        } catch (...) {
            std::destroy_at(made);
            throw;
        }
        ++m_size;
    }

    // Room for the next record: the first block grown (its records moved
    // while it is small), or a new block once the last is full.
    T* next_slot()
    {
        if (!m_blocks.empty() && m_size < m_blocks.size() * per_block) {
            block& last = m_blocks.back();
            const size_t at = m_size % per_block;
            if (at < last.capacity) return last.data + at;
            // Only the first block is ever smaller than full; past a few
            // hundred records it takes a huge page at once, whose one fault
            // costs less than those of the small pages it would fill.
            const size_t capacity = last.capacity < kLargestSmallBlock ? last.capacity * 4 : per_block;
            T* data = allocate(capacity);
            std::uninitialized_move(last.data, last.data + at, data);
            std::destroy(last.data, last.data + at);
            deallocate(last.data, last.capacity);
            last = {data, capacity};
            return data + at;
        }
        if (m_blocks.size() == m_blocks.capacity()) m_blocks.reserve(std::max<size_t>(2 * m_blocks.size(), 4));
        const size_t capacity = m_blocks.empty() ? 16 : per_block;
        m_blocks.push_back({allocate(capacity), capacity});
        return m_blocks.back().data;
    }

    void release() noexcept
    {
        for (size_t k = 0; k < m_size; ++k) std::destroy_at(&(*this)[k]);
        for (const block& b : m_blocks) deallocate(b.data, b.capacity);
        m_blocks.clear();
        m_size = 0;
        m_pool.reset();
    }

    std::vector<block> m_blocks;
    size_t m_size = 0;
    array_pool_ptr m_pool;
};

}  // namespace dtm_engine
