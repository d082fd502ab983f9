// CIpcBuffer: record access to a named shared-memory buffer, blocks and
// records numbered from 1, as a writer (exclusive lock) or a reader (shared
// lock).
#pragma once

#include "corelink/multi_ipc_buffer.h"
#include "foundation/HVLTime.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <cstddef>
#include <memory>
#include <type_traits>

class CIpcBuffer {
public:
    // Mode 1 makes a writer, any other value a reader. Creates or opens the
    // buffer; its exceptions pass.
    CIpcBuffer(LPCSTR name, int mode);
    ~CIpcBuffer(); // does not unlock
    CIpcBuffer(const CIpcBuffer&) = delete;
    CIpcBuffer& operator=(const CIpcBuffer&) = delete;

    // Takes the lock without time-out; a reader does not keep it on a buffer
    // without blocks.
    bool Lock();
    void Unlock();
    bool IsLocked() const;
    bool HasBlocks();
    static bool BufferHasBlocks(LPCSTR name);

    // Record and block copies; the caller holds the lock. Copies never run
    // past either side: a read copies min(record size, destination size)
    // bytes and leaves the rest of the destination as the caller prepared it
    // (records of the core may be shorter or longer than the caller's); a
    // write copies min(record size, source size). Nothing is copied, and 0
    // returned, when the record does not lie in the buffer.
    int ReadRecord(int b, int r, void* destination, size_t destination_size);
    int WriteRecord(int b, int r, const void* source, size_t source_size);
    template <class T>
    int ReadRecord(int b, int r, T& destination)
    {
        static_assert(!std::is_pointer_v<T> && std::is_trivially_copyable_v<T>, "pass the record itself");
        return ReadRecord(b, r, &destination, sizeof(T));
    }
    template <class T>
    int WriteRecord(int b, int r, const T& source)
    {
        static_assert(!std::is_pointer_v<T> && std::is_trivially_copyable_v<T>, "pass the record itself");
        return WriteRecord(b, r, &source, sizeof(T));
    }
    void WriteRecordResize(int b, int r, const void* source, DWORD size);
    // Copies at most destination_size of the used bytes of block b.
    int ReadBlock(int b, void* destination, size_t destination_size);
    int WriteBlock(int b, const void* source, DWORD size);
    // 0 and nothing written when offset + size runs past block b's data.
    int WriteAtOffset(int b, DWORD offset, const void* source, DWORD size);
    DWORD GetBlockDataSize(int b);
    int GetLastRecordNumber(int b);
    int SetLastRecordNumber(int b, int r);
    int AddBlocks(int n, const DWORD* ids, const DWORD* data_sizes, const DWORD* record_sizes);
    int RemoveBlocksFrom(int b);
    int ClearAll();
    static int CopyBytes(void* destination, const void* source, size_t size);

    int GetTime(SYSTEMTIME& time);
    CHVLTime GetTime(CHVLTime& time);
    CHVLTime GetBlockTime(int b, CHVLTime& time);
    int GetBlockTime(int b, SYSTEMTIME& time);
    int SetBlockTime(int b, const SYSTEMTIME& time);
    int SetBlockTimeNow(int b);

    // Change stamps of the buffer (Hvl::MultiIPCBuffer::PeekChangeStamp):
    // the peek needs no lock, the other is taken under it.
    static constexpr uint64_t kUnknownStamp = Hvl::MultiIPCBuffer::kUnknownStamp;
    uint64_t PeekChangeStamp() const { return m_buffer->PeekChangeStamp(); }
    uint64_t GetChangeStamp() const { return m_buffer->GetChangeStamp(); }

    bool IsWriter() const { return m_writer; }
    const CString& GetName() const { return m_name; }
    Hvl::MultiIPCBuffer& Buffer() { return *m_buffer; }

private:
    bool m_writer;
    CString m_name;
    std::unique_ptr<Hvl::MultiIPCBuffer> m_buffer;
};
