// Storage for the small arrays of records a file holds by the million (a
// ping's footprints, its source info): reading places them side by side in
// large blocks of a CRecordArena instead of a heap block each.
//
// A block lives while any array holds storage in it (a count of holders),
// so an array taken from a block stays sound wherever its ping goes and
// whatever becomes of the arena. An array that must grow beyond its room,
// or a copy of one, takes storage of its own from the heap.
//
// Released blocks, and the large arrays of a document (a transducer's pings,
// through KeptAllocator), wait for the next document instead of going back
// to the system, up to MostKeptBytes in all: glibc unmaps a freed region of
// that size, and the kernel would clear every page of it again when the next
// file is read. Their pages are advised free (MADV_FREE), so the kernel may
// still take them back when memory runs short; until then reuse costs no
// page fault.
#pragma once

#include "platform/mfc/Afx.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace RecordStorage {

// The header of a block; its room follows.
struct alignas(16) Block {
    std::atomic<size_t> holders{1};
    size_t size = 0; // bytes of room after the header
    size_t used = 0;
};

// Drops n holders (one unless told); the last one frees the block.
void Release(Block* block, size_t n = 1) noexcept;
// Room of its own for bytes: a kept region of at least that size (and not
// twice as large) where there is one. ReleaseRoom gives it back.
void* TakeRoom(size_t bytes);
void ReleaseRoom(void* room) noexcept;

// The bytes kept for reuse now, and the most that are: 512 MB, or an eighth
// of the physical memory where that is less.
size_t KeptBytes() noexcept;
size_t MostKeptBytes() noexcept;

// Room from this size up is kept whatever its size; below it, only blocks
// of the sizes an arena takes.
constexpr size_t LargeRoom = size_t{2} << 20;

// The allocator of a document's large arrays: storage of LargeRoom and more
// is TakeRoom's, smaller storage the heap's.
template <typename T>
class KeptAllocator {
public:
    static_assert(alignof(T) <= alignof(Block), "room is aligned as a block header");
    using value_type = T;

    KeptAllocator() = default;
    template <typename U>
    KeptAllocator(const KeptAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes >= LargeRoom ? TakeRoom(bytes) : ::operator new(bytes));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n * sizeof(T) >= LargeRoom)
            ReleaseRoom(p);
        else
            ::operator delete(p);
    }

    // An element made without arguments runs its constructor alone, not
    // zeroed first as value-initialisation would: a reader fills each ping
    // it adds, and a ping's members all have initialisers.
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const KeptAllocator&, const KeptAllocator&) noexcept { return true; }
};

} // namespace RecordStorage

class CRecordArena {
public:
    CRecordArena() = default;
    // An arena for the arrays of about n records (a transducer's pings):
    // its blocks start at the size that holds 16 bytes for each, so that a
    // long read fills large blocks from its start.
    explicit CRecordArena(size_t nRecords);
    CRecordArena(const CRecordArena&) = delete;
    CRecordArena& operator=(const CRecordArena&) = delete;
    ~CRecordArena();

    // Room for bytes (a multiple of 8) in a block, which gains a holder for
    // the caller; a request the current block cannot hold takes a fresh one
    // of at least its size, and one larger than a quarter of the largest
    // block a block of its own.
    void* Take(size_t bytes, RecordStorage::Block*& block)
    {
        if (bytes > LargestBlockSize / 4)
            return TakeOwn(bytes, block);
        if (!m_pBlock || m_pBlock->size - m_pBlock->used < bytes)
            NextBlock(bytes);
        if (m_nHoldsLeft > 0)
            --m_nHoldsLeft;
        else // requests of no bytes only
            m_pBlock->holders.fetch_add(1, std::memory_order_relaxed);
        block = m_pBlock;
        void* p = reinterpret_cast<char*>(m_pBlock + 1) + m_pBlock->used;
        m_pBlock->used += bytes;
        return p;
    }

    // Blocks start small, so that a short read takes little, and double up
    // to the largest; those of 2 MB and more are advised for huge pages.
    static constexpr size_t FirstBlockSize = size_t{64} << 10;
    static constexpr size_t LargestBlockSize = size_t{8} << 20;

private:
    // The current block is held for every array it could still give (one
    // per 8 bytes of its room) as well as for the arena: an array taken
    // from it then counts without a write to the shared count, and the
    // holds not given are dropped when the arena leaves it.
    void Leave() noexcept;
    // A fresh block that holds at least bytes becomes the current one.
    void NextBlock(size_t bytes);
    // Room of its own, for a request larger than a quarter of the largest block.
    static void* TakeOwn(size_t bytes, RecordStorage::Block*& block);

    RecordStorage::Block* m_pBlock = nullptr;
    size_t m_nHoldsLeft = 0;
    size_t m_nNextSize = FirstBlockSize;
};

// A growable array with the indexing of CArray (an index outside the array
// raises CInvalidArgException), whose storage is its own or part of an
// arena's block. Its counts are 31-bit, and storage in a block is known by
// its distance from the block's header, so that the array costs its owner
// 16 bytes: a ping holds three.
template <typename TYPE>
class CRecordArray {
public:
    CRecordArray() = default;
    CRecordArray(const CRecordArray& other) { CopyFrom(other); }
    CRecordArray(CRecordArray&& other) noexcept
        : m_pData(std::exchange(other.m_pData, nullptr)), m_nSize(std::exchange(other.m_nSize, 0)),
          m_nPlace(std::exchange(other.m_nPlace, 0))
    {
    }
    CRecordArray& operator=(const CRecordArray& other)
    {
        if (this != &other) {
            CRecordArray copy(other);
            Swap(copy);
        }
        return *this;
    }
    CRecordArray& operator=(CRecordArray&& other) noexcept
    {
        if (this != &other) {
            CRecordArray gone(std::move(other));
            Swap(gone);
        }
        return *this;
    }
    ~CRecordArray() { Free(); }

    void Swap(CRecordArray& other) noexcept
    {
        std::swap(m_pData, other.m_pData);
        std::swap(m_nSize, other.m_nSize);
        std::swap(m_nPlace, other.m_nPlace);
    }

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_nSize); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_nSize == 0; }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }

    const TYPE* GetData() const { return m_pData; }
    TYPE* GetData() { return m_pData; }
    const TYPE& GetAt(INT_PTR i) const { return m_pData[Check(i)]; }
    TYPE& GetAt(INT_PTR i) { return m_pData[Check(i)]; }
    const TYPE& ElementAt(INT_PTR i) const { return m_pData[Check(i)]; }
    TYPE& ElementAt(INT_PTR i) { return m_pData[Check(i)]; }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return GetAt(i); }
    void SetAt(INT_PTR i, const TYPE& value) { m_pData[Check(i)] = value; }
    TYPE* begin() { return m_pData; }
    TYPE* end() { return m_pData + m_nSize; }
    const TYPE* begin() const { return m_pData; }
    const TYPE* end() const { return m_pData + m_nSize; }
    operator std::span<const TYPE>() const { return {m_pData, m_nSize}; }

    // nGrowBy is kept for the callers' sake.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        (void)nGrowBy;
        if (nNewSize < 0 || static_cast<ULONGLONG>(nNewSize) > MaxCount)
            AfxThrowInvalidArgException();
        const auto n = static_cast<Count>(nNewSize);
        Reserve(n);
        for (; m_nSize < n; ++m_nSize)
            new (m_pData + m_nSize) TYPE();
        while (m_nSize > n)
            m_pData[--m_nSize].~TYPE();
    }
    // Empties the array and gives it n default elements in arena's storage;
    // the array is left empty where that room cannot be had.
    void SetSizeIn(CRecordArena& arena, size_t n)
    {
        Counted(n); // refused before the array lets go of anything
        Free();
        if (n == 0)
            return;
        RecordStorage::Block* block = nullptr;
        m_pData = static_cast<TYPE*>(arena.Take(Rounded(n * sizeof(TYPE)), block));
        const auto distance = reinterpret_cast<char*>(m_pData) - reinterpret_cast<char*>(block);
        m_nPlace = InBlock | static_cast<std::uint32_t>(distance / 8);
        // A record class runs its constructor alone (its members have
        // initialisers; the reader fills them): zeroing it first would
        // write every footprint twice. Plain records are zeroed.
        for (; m_nSize < n; ++m_nSize)
            if constexpr (std::is_trivially_default_constructible_v<TYPE>)
                new (m_pData + m_nSize) TYPE();
            else
                new (m_pData + m_nSize) TYPE;
    }
    void RemoveAll()
    {
        while (m_nSize > 0)
            m_pData[--m_nSize].~TYPE();
    }
    void FreeExtra()
    {
        if (!IsInBlock() && m_nPlace > m_nSize)
            Move(m_nSize);
    }
    void Reserve(size_t n)
    {
        const size_t room = Room();
        if (n > room)
            Move(Counted(std::max<size_t>(n, std::min<size_t>(room + room / 2, MaxCount))));
    }

    // The index of the new element.
    INT_PTR Add(const TYPE& value)
    {
        if (m_nSize == Room()) {
            TYPE copy(value); // the element may live in this array
            Reserve(size_t{m_nSize} + 1);
            new (m_pData + m_nSize) TYPE(std::move(copy));
        } else {
            new (m_pData + m_nSize) TYPE(value);
        }
        ++m_nSize;
        return GetUpperBound();
    }
    // Inserts the count values of first at nIndex (at most the size).
    void InsertAt(INT_PTR nIndex, const TYPE* first, size_t count)
    {
        if (nIndex < 0 || nIndex > GetSize())
            AfxThrowInvalidArgException();
        if (count == 0)
            return;
        CRecordArray copy;
        copy.Reserve(count);
        for (size_t k = 0; k < count; ++k)
            copy.Add(first[k]); // the values may live in this array
        Reserve(m_nSize + count);
        const auto at = static_cast<size_t>(nIndex);
        for (size_t k = 0; k < count; ++k)
            new (m_pData + m_nSize + k) TYPE();
        std::move_backward(m_pData + at, m_pData + m_nSize, m_pData + m_nSize + count);
        std::move(copy.begin(), copy.end(), m_pData + at);
        m_nSize += static_cast<Count>(count);
    }
    void InsertAt(INT_PTR nIndex, const TYPE& value) { InsertAt(nIndex, &value, 1); }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize())
            AfxThrowInvalidArgException();
        std::move(m_pData + nIndex + nCount, m_pData + m_nSize, m_pData + nIndex);
        for (INT_PTR k = 0; k < nCount; ++k)
            m_pData[--m_nSize].~TYPE();
    }

private:
    static_assert(alignof(TYPE) <= 8, "arena storage is aligned to 8 bytes");
    static_assert(std::is_nothrow_move_constructible_v<TYPE>);

    using Count = std::uint32_t;
    static constexpr size_t MaxCount = 0x7FFFFFFFu;
    // Marks m_nPlace of storage in a block.
    static constexpr std::uint32_t InBlock = 0x80000000u;

    static size_t Rounded(size_t bytes) { return (bytes + 7) & ~size_t{7}; }
    // A count of elements, refused when 31 bits cannot hold it.
    static Count Counted(size_t n)
    {
        if (n > MaxCount)
            AfxThrowInvalidArgException();
        return static_cast<Count>(n);
    }
    bool IsInBlock() const { return (m_nPlace & InBlock) != 0; }
    // Storage in a block has no room beyond the elements it was taken for.
    size_t Room() const { return IsInBlock() ? m_nSize : m_nPlace; }
    RecordStorage::Block* BlockOfData() const
    {
        const size_t distance = size_t{m_nPlace & ~InBlock} * 8;
        return reinterpret_cast<RecordStorage::Block*>(reinterpret_cast<char*>(m_pData) - distance);
    }
    size_t Check(INT_PTR i) const
    {
        if (i < 0 || i >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(i);
    }
    // The elements moved into storage of its own for room elements.
    void Move(Count room)
    {
        auto* data = static_cast<TYPE*>(::operator new(room * sizeof(TYPE)));
        for (Count k = 0; k < m_nSize; ++k) {
            new (data + k) TYPE(std::move(m_pData[k]));
            m_pData[k].~TYPE();
        }
        ReleaseStorage();
        m_pData = data;
        m_nPlace = room;
    }
    void CopyFrom(const CRecordArray& other)
    {
        if (other.m_nSize == 0)
            return;
        m_pData = static_cast<TYPE*>(::operator new(other.m_nSize * sizeof(TYPE)));
        m_nPlace = other.m_nSize;
        for (; m_nSize < other.m_nSize; ++m_nSize)
            new (m_pData + m_nSize) TYPE(other.m_pData[m_nSize]);
    }
    void ReleaseStorage() noexcept
    {
        if (IsInBlock())
            RecordStorage::Release(BlockOfData());
        else if (m_pData)
            ::operator delete(m_pData);
        m_pData = nullptr;
        m_nPlace = 0;
    }
    void Free() noexcept
    {
        RemoveAll();
        ReleaseStorage();
    }

    TYPE* m_pData = nullptr;
    Count m_nSize = 0;
    // The room of storage of its own; for storage in a block, InBlock and
    // the distance back to the block's header in 8-byte units (an array
    // starts within a block's first 8 MB, or right after the header of a
    // block of its own).
    std::uint32_t m_nPlace = 0;
};

static_assert(sizeof(CRecordArray<double>) == 16);
