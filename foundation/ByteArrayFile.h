// Memory files whose bytes live in a caller's buffer, so that a CArchive can
// write into, or read from, a byte array (CByteArrayFile) or a byte vector
// (ByteVectorFile):
//
//     CByteArrayFile file(4096);
//     file.Attach(&storage, TRUE);
//     CArchive ar(&file, CArchive::store, 4096);
//     ... ar.Close();
//     file.Detach();                 // storage now holds exactly the file
//
// The storage stays the caller's: it must outlive the attachment and nobody
// else may resize it meanwhile (the file points into its bytes). Growing the
// file resizes the storage in steps of the grow size, when growing is
// allowed; otherwise a write beyond the storage raises CMemoryException and
// the storage keeps what was written before.
//
// Closing or destroying an attached file detaches it: the storage keeps the
// file's bytes (sized to the file's length) and is never emptied or freed by
// the file. So an exception between Attach and Detach loses nothing written.
#pragma once

#include "platform/mfc/Afx.h"

#include <cstdint>
#include <vector>

namespace Hvl::detail {

// The memory-file hooks over a caller's storage; Storage is CByteArray or a
// byte vector.
template <typename Storage>
class StorageMemFile : public CMemFile {
public:
    explicit StorageMemFile(UINT growBytes) : CMemFile(growBytes), m_growBytes(growBytes) { m_bAutoDelete = TRUE; }
    // The storage is set but none of its bytes taken: the file starts empty.
    StorageMemFile(Storage* storage, UINT growBytes) : StorageMemFile(growBytes) { m_storage = storage; }
    ~StorageMemFile() override
    {
        // Only a file that has a buffer touches the storage; the base
        // destructor must find nothing left to free.
        if (m_lpBuffer)
            Detach();
        m_storage = nullptr;
    }

    // The storage's bytes become the file's buffer and content.
    void Attach(Storage* storage, BOOL growAllowed)
    {
        if (!storage)
            AfxThrowInvalidArgException();
        if (m_lpBuffer)
            Close();
        const size_t size = Size(*storage);
        CMemFile::Attach(size ? Data(*storage) : nullptr, static_cast<UINT>(size), 0);
        m_storage = storage;
        m_growAllowed = growAllowed;
        m_nGrowBytes = m_growBytes;
        m_bAutoDelete = TRUE; // growth goes through Realloc, i.e. the storage
    }

    // Sizes the storage to the file's length and lets go of it.
    Storage* Detach()
    {
        Storage* storage = m_storage;
        if (storage && m_lpBuffer)
            Resize(*storage, m_nFileSize);
        CMemFile::Detach();
        m_storage = nullptr;
        return storage;
    }

    // Detaches instead of freeing: the bytes are the caller's.
    void Close() override
    {
        if (m_lpBuffer)
            Detach();
        m_nPosition = 0;
    }
    void Abort() override { Close(); }

    BOOL GetGrowAllowed() const { return m_growAllowed; }
    Storage* GetStorage() const { return m_storage; }

protected:
    BYTE* Alloc(SIZE_T nBytes) override
    {
        if (!m_storage)
            return nullptr;
        Resize(*m_storage, nBytes);
        return nBytes ? Data(*m_storage) : nullptr;
    }
    BYTE* Realloc(BYTE*, SIZE_T nBytes) override
    {
        if (!m_growAllowed || !m_storage)
            return nullptr;
        Resize(*m_storage, nBytes);
        return Data(*m_storage);
    }
    // Never frees the caller's storage (see Close).
    void Free(BYTE*) override {}

private:
    static size_t Size(const CByteArray& s) { return static_cast<size_t>(s.GetSize()); }
    static size_t Size(const std::vector<uint8_t>& s) { return s.size(); }
    static BYTE* Data(CByteArray& s) { return s.GetData(); }
    static BYTE* Data(std::vector<uint8_t>& s) { return s.data(); }
    // New bytes are zero in both kinds of storage.
    static void Resize(CByteArray& s, SIZE_T n) { s.SetSize(static_cast<INT_PTR>(n)); }
    static void Resize(std::vector<uint8_t>& s, SIZE_T n) { s.resize(n); }

    Storage* m_storage = nullptr;
    BOOL m_growAllowed = TRUE;
    UINT m_growBytes;
};

} // namespace Hvl::detail

class CByteArrayFile : public Hvl::detail::StorageMemFile<CByteArray> {
    DECLARE_DYNAMIC(CByteArrayFile)
public:
    explicit CByteArrayFile(UINT growBytes = 1024) : StorageMemFile(growBytes) {}
    CByteArrayFile(CByteArray* storage, UINT growBytes) : StorageMemFile(storage, growBytes) {}
};

// Reports the run-time class of CMemFile.
class ByteVectorFile : public Hvl::detail::StorageMemFile<std::vector<uint8_t>> {
public:
    explicit ByteVectorFile(UINT growBytes = 1024) : StorageMemFile(growBytes) {}
    ByteVectorFile(std::vector<uint8_t>* storage, UINT growBytes) : StorageMemFile(storage, growBytes) {}
};
