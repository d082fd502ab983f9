// Named shared-memory buffers of numbered blocks of fixed-size records, opened
// by name from any process and guarded by a cross-process reader-writer lock.
#pragma once

#include "corelink/inter_process_rw_lock.h"
#include "corelink/ipc_layout.h"
#include "corelink/lockable.h"
#include "corelink/shared_memory_segment.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace Hvl {

namespace IpcBuffer {

// A data segment of the new size could not be made; the buffer is unchanged.
class ResizeError : public std::exception {
public:
    explicit ResizeError(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// A ring block or ring record could not be added because resizing failed.
class AddError : public std::exception {
public:
    explicit AddError(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

} // namespace IpcBuffer

// The current data segment and the lock of a buffer.
class BaseIPCBuffer {
public:
    explicit BaseIPCBuffer(const std::string& name) : m_lock(name) {}
    virtual ~BaseIPCBuffer() = default;
    BaseIPCBuffer(const BaseIPCBuffer&) = delete;
    BaseIPCBuffer& operator=(const BaseIPCBuffer&) = delete;

protected:
    std::unique_ptr<SharedMemorySegment> m_segment; // none before the first mapping
    InterProcessRWLock m_lock;
};

// A buffer whose data segment can be replaced by one of another size while
// other processes have it open. "<name>_MNGT" names the current segment
// "<name>_<generation>"; other processes follow at their next lock. The
// current segment is kept by the management segment, so that it outlives the
// process that made it for as long as any process has the buffer open.
class ResizableIPCBuffer : private BaseIPCBuffer, public virtual ILockable {
public:
    explicit ResizableIPCBuffer(const std::string& name);
    ~ResizableIPCBuffer() override = default;

    bool ExclusiveLock(DWORD timeout) override;
    bool SharedLock(DWORD timeout) override;
    void Unlock() override;
    bool IsLocked() const override { return m_lock.IsLocked(); }

    // Size and generation of the current data segment, as the management
    // segment has them.
    uint32_t GetSize() const;
    uint32_t GetGeneration() const;
    // Replaces the data segment by one of the new size that starts with the
    // first min(old, new) bytes. Under the exclusive lock. Throws
    // IpcBuffer::ResizeError.
    void Resize(uint32_t new_size);

protected:
    // Follows another process's resize: maps the current generation. When the
    // current segment is missing (or not of the size the record names) the
    // object keeps what it mapped before, if anything, and CurrentLost() is
    // true until a refresh finds the current segment or a commit makes one.
    void Refresh();
    bool CurrentLost() const { return m_current_lost; }
    // The generation this object maps, 0 before the first mapping.
    uint32_t MappedGeneration() const { return m_generation; }
    // The resize step: a new segment of the next generation, not yet current.
    std::unique_ptr<SharedMemorySegment> CreateNextSegment(uint64_t new_size) const;
    // Makes the new segment current and releases the old one. The new one is
    // complete before: a writer that ends at any point leaves either layout.
    void CommitSegment(std::unique_ptr<SharedMemorySegment> segment, uint32_t new_size);
    const std::string& Name() const { return m_name; }

    unsigned char* View() const;
    uint32_t MappedSize() const { return m_mapped_size; }
    InterProcessRWLock& Lock() { return m_lock; }
    const InterProcessRWLock& Lock() const { return m_lock; }

private:
    // {size, generation} is read and published as one 64-bit word.
    IpcBuffer::sManagement LoadManagement() const;
    void StoreManagement(const IpcBuffer::sManagement& management);
    std::string SegmentName(uint64_t generation) const;

    std::unique_ptr<SharedMemorySegment> m_management;
    std::string m_name;
    uint32_t m_generation = 0; // generation mapped by this object, 0 = none yet
    uint32_t m_mapped_size = 0;
    bool m_current_lost = false;
    uint32_t m_reported_lost = 0; // the lost generation already reported
};

// The buffer of numbered blocks. Block indexes are 0-based. Every operation
// except construction and locking expects the caller to hold the lock: shared
// for reading, exclusive for any change. One object is used by one thread at
// a time.
class MultiIPCBuffer : private ResizableIPCBuffer, public virtual ILockable {
public:
    // Creates the buffer (management segment, "<name>_1" with an empty header)
    // or opens it.
    explicit MultiIPCBuffer(const std::string& name);
    ~MultiIPCBuffer() override = default;

    bool ExclusiveLock(DWORD timeout) override;
    bool SharedLock(DWORD timeout) override;
    // After an exclusive hold that changed a block, raises the header change
    // counter first.
    void Unlock() override;
    bool IsLocked() const override { return Lock().IsLocked(); }

    uint32_t GetBlockCount() const;
    uint32_t GetHeaderSize() const;
    IpcBuffer::sBlockDescriptor* GetDescriptor(uint32_t i) const;
    uint32_t GetChangeCounter() const;
    uint32_t GetBlockId(uint32_t i) const;
    uint32_t GetBlockDataSize(uint32_t i) const;
    uint32_t GetBlockChangeCounter(uint32_t i) const;
    uint32_t GetRecordCount(uint32_t i) const;
    void SetRecordCount(uint32_t i, uint32_t n);
    uint32_t GetRecordSize(uint32_t i) const;
    void SetRecordSize(uint32_t i, uint32_t n);
    bool IsRingBlock(uint32_t i) const;
    uint32_t GetCapacity(uint32_t i) const;
    unsigned char* GetBlockData(uint32_t i);
    unsigned char* GetRecordPtr(uint32_t i, uint32_t r);
    sHVLTime* GetTime() const;
    sHVLTime* GetBlockTime(uint32_t i) const;
    void SetBlockTime(uint32_t i, const sHVLTime& time);
    uint32_t FindBlock(uint32_t id) const;

    uint32_t AddBlock(uint32_t id, uint32_t data_size, uint32_t record_size);
    uint32_t AddRingBlock(uint32_t id, uint32_t data_size, uint32_t record_size);
    void RemoveBlock(uint32_t i);
    void ResizeBlock(uint32_t i, uint32_t new_data_size, bool keep_record_size);
    void AppendRingRecord(uint32_t i, const void* data, uint32_t size);
    void AppendRingRecord(uint32_t i, const void* data1, uint32_t size1, const void* data2, uint32_t size2);
    uint32_t GetNewestRingIndex(uint32_t i) const;
    void SetNewestRingIndex(uint32_t i, uint32_t r);

    // A stamp of the buffer's content that moves with every completed change
    // (the header's change counter, raised before a writer lets go of the
    // lock) and with every new data segment (the generation). PeekChangeStamp
    // reads it without the lock, so that a reader can tell that nothing is
    // new without taking the cross-process lock; it gives kUnknownStamp while
    // this object does not map the current segment yet. GetChangeStamp is the
    // stamp of what the holder of the lock sees.
    static constexpr uint64_t kUnknownStamp = ~uint64_t{0};
    uint64_t PeekChangeStamp() const;
    uint64_t GetChangeStamp() const;

    // Whether bytes [address, address + length) lie inside the mapped data
    // segment; the record wrapper copies nothing that does not.
    bool InsideSegment(const void* address, uint64_t length) const;

    // The size and generation of the current data segment.
    using ResizableIPCBuffer::GetGeneration;
    using ResizableIPCBuffer::GetSize;

private:
    IpcBuffer::sHeader* Header() const;
    // Counts a change of block i when this object holds the lock exclusively.
    void Touch(IpcBuffer::sBlockDescriptor& d);
    // Throws when the layout other processes left is not sound to copy.
    void CheckLayout() const;
    // Appends a block with the given flags; the new segment is complete when
    // it becomes current.
    uint32_t AppendBlock(uint32_t id, uint32_t data_size, uint32_t record_size, uint32_t flags);
    // A new current segment with an empty header.
    void CommitEmptyLayout();
    // Under the exclusive lock, after a refresh found the current segment
    // missing: what this object still maps, when sound, becomes current
    // again, otherwise an empty layout does; either way it is reported.
    void RepublishLostLayout();

    bool m_changed = false;
};

} // namespace Hvl
