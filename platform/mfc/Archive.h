// CArchive: a buffered binary stream over a CFile, in one direction (load or
// store). Values are little-endian with no padding; CString takes a length
// prefix (see AfxWriteStringLength) and its bytes without a terminator.
//
// Loading from a file that offers direct access (CFile::bufferDirect, as a
// CMemFile does), the archive reads the file's own bytes in place instead of
// copying them into its buffer; such a file must not be written, resized or
// closed while the archive loads from it.
//
// Failures: an insertion into a loading archive raises CArchiveException
// readOnly, an extraction from a storing archive writeOnly, a typed
// extraction past the end of the file endOfFile; file errors pass through as
// CFileException. Exceptions carry the file's path as their file name.
#pragma once

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/mfc/String.h"

#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };

    // nBufSize below 128 is raised to 128. A caller's lpBuf of nBufSize bytes
    // is used as the buffer and stays the caller's.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // A storing archive that is still open writes its buffer out, unless
    // made with bNoFlushOnDelete; errors of that write are dropped.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }

    // Schema of the object being loaded; GetObjectSchema hands it out once
    // and then reports (UINT)-1.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // Raw bytes. Read returns fewer than nMax only at the end of the file.
    UINT Read(void* lpBuf, UINT nMax)
    {
        // Bytes already buffered are taken here; the rest goes through ReadMore.
        if (const BYTE* p = lpBuf ? TakeBuffered(nMax) : nullptr) {
            std::memcpy(lpBuf, p, nMax);
            return nMax;
        }
        return ReadMore(lpBuf, nMax);
    }
    void Write(const void* lpBuf, UINT nMax);
    // For readers that decode in place. Loading: the next nCount bytes where
    // they stand in the buffer, or null when fewer are buffered (Read then
    // serves); GetBuffered leaves them to be read, TakeBuffered moves the
    // archive past them.
    const BYTE* GetBuffered(UINT nCount) const
    {
        if (!m_pFile || !IsLoading() || static_cast<size_t>(m_lpBufMax - m_lpBufCur) < nCount)
            return nullptr;
        return m_lpBufCur;
    }
    const BYTE* TakeBuffered(UINT nCount)
    {
        const BYTE* p = GetBuffered(nCount);
        if (p)
            m_lpBufCur += nCount;
        return p;
    }
    // The little-endian integer (of up to eight bytes) stored at b.
    template <typename U>
    static U FromLE(const BYTE* b)
    {
        static_assert(std::is_integral_v<U> && sizeof(U) <= sizeof(ULONGLONG));
        U v;
        if constexpr (std::endian::native == std::endian::little) {
            // The bytes are the value's own: one load instead of one per byte.
            std::memcpy(&v, b, sizeof(U));
        } else {
            ULONGLONG x = 0;
            for (size_t i = 0; i < sizeof(U); ++i)
                x |= static_cast<ULONGLONG>(b[i]) << (8 * i);
            v = static_cast<U>(x);
        }
        return v;
    }

    // Text lines: WriteString puts the characters without a terminator or
    // prefix; ReadString takes a line up to LF (CR LF or LF removed) and
    // gives FALSE at the end of the file.
    void WriteString(LPCSTR lpsz);
    BOOL ReadString(CString& rString);
    // At most nMax - 1 characters (nMax >= 1), the LF kept; null at the end.
    LPSTR ReadString(LPSTR lpsz, UINT nMax);

    // Element counts: a WORD below 0xFFFF, else 0xFFFF and a DWORD (and for
    // counts of 0xFFFFFFFF and above, 0xFFFFFFFF and a 64-bit count).
    void WriteCount(DWORD_PTR dwCount);
    DWORD_PTR ReadCount();

    // Storing: writes the buffer to the file. Loading: drops what is buffered
    // and moves the file back to the archive's position.
    void Flush();
    // Makes nBytesNeeded more bytes available in the buffer, or raises
    // endOfFile. More than the buffer can hold raises CInvalidArgException,
    // except where the archive reads a file's bytes in place.
    void FillBuffer(UINT nBytesNeeded);
    // Loading: the bytes still to be read, buffered ones included (the file's
    // length minus its position plus the buffer's rest). Readers check stored
    // counts against it before sizing anything. Storing: 0.
    ULONGLONG GetBytesLeft() const
    {
        if (m_bFileBytesLeftKnown)
            return m_nFileBytesLeft + static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur);
        return LookUpBytesLeft();
    }
    // Flushes and detaches from the file (the file stays open).
    void Close();
    // Detaches without writing anything; never raises.
    void Abort();

    // Typed values.
    CArchive& operator<<(BYTE v) { return PutLE(v); }
    CArchive& operator<<(char v) { return PutLE(static_cast<BYTE>(v)); }
    CArchive& operator<<(signed char v) { return PutLE(static_cast<BYTE>(v)); }
    CArchive& operator<<(bool v) { return PutLE(static_cast<BYTE>(v ? 1 : 0)); }
    CArchive& operator<<(WORD v) { return PutLE(v); }
    CArchive& operator<<(short v) { return PutLE(static_cast<WORD>(v)); }
    CArchive& operator<<(DWORD v) { return PutLE(v); }    // also UINT
    CArchive& operator<<(LONG v) { return PutLE(static_cast<DWORD>(v)); } // also int
    CArchive& operator<<(ULONGLONG v) { return PutLE(v); }
    CArchive& operator<<(LONGLONG v) { return PutLE(static_cast<ULONGLONG>(v)); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    // A pointer would turn into bool and be written as one byte; write the
    // text through CString, the bytes through Write.
    template <typename T>
    CArchive& operator<<(const T*) = delete;

    CArchive& operator>>(BYTE& v) { return GetLE(v); }
    CArchive& operator>>(char& v) { return GetAs<BYTE>(v); }
    CArchive& operator>>(signed char& v) { return GetAs<BYTE>(v); }
    CArchive& operator>>(bool& v);
    CArchive& operator>>(WORD& v) { return GetLE(v); }
    CArchive& operator>>(short& v) { return GetAs<WORD>(v); }
    CArchive& operator>>(DWORD& v) { return GetLE(v); }
    CArchive& operator>>(LONG& v) { return GetAs<DWORD>(v); }
    CArchive& operator>>(ULONGLONG& v) { return GetLE(v); }
    CArchive& operator>>(LONGLONG& v) { return GetAs<ULONGLONG>(v); }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);

    // Objects with their class. Our own form (no file format we read holds
    // one): a null object is the WORD 0; a class new to this archive is the
    // WORD 0xFFFF, the WORD schema and the class name as a CString; a class
    // already written in this archive is the WORD 0x8000 | n, n its 1-based
    // place among the classes seen. Then the object's own Serialize.
    void WriteObject(const CObject* pOb);
    // A new object of the stored class, or null for a null tag. A class that
    // is not registered, has no dynamic creation or is not of the kind asked
    // for raises badClass; a stored schema other than the class's raises
    // badSchema; an unknown back-reference raises badIndex. An object whose
    // Serialize fails is deleted before the exception passes on.
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);

    // The archive's idea of the file name in its exceptions.
    CString GetArchiveName() const;
    [[noreturn]] void ThrowArchive(int cause) const;

private:
    template <typename U>
    CArchive& PutLE(U v)
    {
        BYTE b[sizeof(U)];
        for (size_t i = 0; i < sizeof(U); ++i)
            b[i] = static_cast<BYTE>(static_cast<ULONGLONG>(v) >> (8 * i));
        PutBytes(b, sizeof(U));
        return *this;
    }
    // Bytes already buffered are taken here, in line; the rest goes through
    // GetBytes.
    template <typename U>
    [[gnu::always_inline]] CArchive& GetLE(U& v)
    {
        if (const BYTE* p = TakeBuffered(sizeof(U)))
            v = FromLE<U>(p);
        else
            GetLEMore(v);
        return *this;
    }
    template <typename U>
    void GetLEMore(U& v)
    {
        BYTE b[sizeof(U)];
        GetBytes(b, sizeof(U));
        v = FromLE<U>(b);
    }
    template <typename U, typename T>
    CArchive& GetAs(T& v)
    {
        U u;
        GetLE(u);
        v = static_cast<T>(u);
        return *this;
    }
    void PutBytes(const BYTE* p, UINT n); // n no larger than 8
    void GetBytes(BYTE* p, UINT n);       // n no larger than 8; endOfFile when short
    UINT ReadMore(void* lpBuf, UINT nMax);
    ULONGLONG LookUpBytesLeft() const;
    // The file's Read, keeping the count of bytes left in the file.
    UINT ReadFromFile(void* lpBuf, UINT nMax);
    // Direct reading: the file's bytes from its position on become the buffer.
    void TakeDirectWindow();

    CFile* m_pFile;
    UINT m_nMode;
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    BOOL m_bUserBuf;
    BOOL m_bDirectBuffer = FALSE; // the buffer is the file's own bytes
    // Loading: the file's length minus its position, as last asked of the
    // file. Only the archive moves a loading file, so it holds until the
    // archive reads, seeks or flushes again; GetBytesLeft, which stored
    // counts are checked against, then asks no system call per count.
    mutable ULONGLONG m_nFileBytesLeft = 0;
    mutable bool m_bFileBytesLeftKnown = false;
    UINT m_nBufSize;
    BYTE* m_lpBufStart;
    BYTE* m_lpBufCur;
    BYTE* m_lpBufMax; // loading: end of the buffered bytes; storing: end of the buffer
    std::vector<const CRuntimeClass*> m_classes; // classes written or read, for back-references
};

// The length prefix of a string: below 255 one byte; else 0xFF and a WORD
// below 0xFFFE; else 0xFF, 0xFFFF and a DWORD below 0xFFFFFFFF; else 0xFF,
// 0xFFFF, 0xFFFFFFFF and a 64-bit length. bUnicode puts 0xFF 0xFFFE first
// (the string then takes two bytes a character).
void AfxWriteStringLength(CArchive& ar, ULONGLONG nLength, BOOL bUnicode);
// Reads a prefix written as above; nCharSize becomes 1 or 2.
ULONGLONG AfxReadStringLength(CArchive& ar, int& nCharSize);

// A UTF-16 string in the archive is converted to cp1252 on loading.
CArchive& operator<<(CArchive& ar, const CString& s);
CArchive& operator>>(CArchive& ar, CString& s);
