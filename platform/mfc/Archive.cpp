/*
 * Moves typed values, raw bytes, strings and objects between a program and a CFile through one
 * buffer. Three pointers hold the state: unread or free bytes lie between m_lpBufCur and
 * m_lpBufMax, and pending stored bytes between m_lpBufStart and m_lpBufCur. Storing goes through
 * PutBytes or Write and reaches the file by Flush; loading goes through GetBytes and FillBuffer,
 * or through ReadMore. With direct access the pointers look into the file's own memory, and
 * TakeDirectWindow renews them. While loading, the file usually stands ahead of the archive, so
 * handing the file back at the right position needs a Flush.
 */
#include "platform/mfc/Archive.h"

#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Typed values take at most 8 bytes, so an empty buffer of this size has room for any of them.
constexpr UINT kMinBufSize = 128;
// Strings are read in steps of this size, so that a stored length that
// promises more than the file holds costs no more memory than the file has.
constexpr UINT kStringChunk = 64 * 1024;
// The longest length that a CString's int can express.
constexpr ULONGLONG kMaxStringLength = 0x7FFFFFFF;
// Where a direct window is empty the buffer pointers rest here, never null.
BYTE g_emptyWindow[1];

} // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pFile(pFile), m_nMode(nMode)
{
    if (!pFile)
        AfxThrowInvalidArgException();
    m_nBufSize = nBufSize < static_cast<int>(kMinBufSize) ? kMinBufSize : static_cast<UINT>(nBufSize);
    // Direct mode owns no memory. It starts with an empty window, so the first read goes to the
    // file for its bytes.
    if (IsLoading() && (pFile->GetBufferPtr(CFile::bufferCheck) & CFile::bufferDirect)) {
        m_bDirectBuffer = TRUE;
        m_bUserBuf = FALSE;
        m_lpBufStart = m_lpBufCur = m_lpBufMax = g_emptyWindow;
        return;
    }
    // A caller's buffer below the minimum is left unused, because m_nBufSize has been raised to
    // 128 and filling it would overrun the caller's memory.
    m_bUserBuf = lpBuf != nullptr && nBufSize >= static_cast<int>(kMinBufSize);
    m_lpBufStart = m_bUserBuf ? static_cast<BYTE*>(lpBuf) : new BYTE[m_nBufSize];
    m_lpBufCur = m_lpBufStart;
    // Loading starts with nothing buffered, which makes the first read fill the buffer. Storing
    // starts with the whole buffer free.
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

CArchive::~CArchive()
{
    if (m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
        // An exception that leaves a destructor ends the program, so a failed last write is
        // swallowed here. Call Close first to learn of the error.
        try {
            Flush();
        } catch (CException* e) {
            e->Delete();
        }
    }
    m_pFile = nullptr;
    // A caller's buffer and a direct window belong to others; only memory from the constructor's
    // new is released.
    if (!m_bUserBuf && !m_bDirectBuffer)
        delete[] m_lpBufStart;
}

UINT CArchive::GetObjectSchema()
{
    UINT n = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return n;
}

CString CArchive::GetArchiveName() const
{
    // After Close or Abort there is no file to ask, so the name is empty.
    return m_pFile ? m_pFile->GetFilePath() : CString();
}

void CArchive::ThrowArchive(int cause) const
{
    AfxThrowArchiveException(cause, GetArchiveName());
}

void CArchive::PutBytes(const BYTE* p, UINT n)
{
    if (!m_pFile)
        AfxThrowInvalidArgException();
    if (IsLoading())
        ThrowArchive(CArchiveException::readOnly);
    // Flush empties the whole buffer, and n is at most 8, so the copy below fits afterwards.
    if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < n)
        Flush();
    std::memcpy(m_lpBufCur, p, n);
    m_lpBufCur += n;
}

void CArchive::GetBytes(BYTE* p, UINT n)
{
    if (!m_pFile)
        AfxThrowInvalidArgException();
    if (IsStoring())
        ThrowArchive(CArchiveException::writeOnly);
    size_t have = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
    // Only the shortfall is requested: with 3 bytes buffered of an 8-byte value, FillBuffer is
    // asked for 5. It either raises or leaves all 8 side by side.
    if (have < n)
        FillBuffer(static_cast<UINT>(n - have));
    std::memcpy(p, m_lpBufCur, n);
    m_lpBufCur += n;
}

CArchive& CArchive::operator<<(float v)
{
    DWORD bits;
    static_assert(sizeof bits == sizeof v);
    // The value travels as its bit pattern in an integer, so PutLE gives it the same byte order as
    // the integers. Loading reverses this.
    std::memcpy(&bits, &v, sizeof bits);
    return PutLE(bits);
}

CArchive& CArchive::operator<<(double v)
{
    ULONGLONG bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    return PutLE(bits);
}

CArchive& CArchive::operator>>(bool& v)
{
    BYTE b;
    GetLE(b);
    v = b != 0;
    return *this;
}

CArchive& CArchive::operator>>(float& v)
{
    DWORD bits;
    GetLE(bits);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    ULONGLONG bits;
    GetLE(bits);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

namespace {

// A stored tag is 0, 0xFFFF or a back-reference with the top bit set. Values from 1 to 0x7FFF fit
// none of these and raise badIndex.
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassIndexFlag = 0x8000;
// The highest back-reference is 0x8000 | 0x7FFE = 0xFFFE. One more class would give 0xFFFF, which
// already announces a new class.
constexpr size_t kMaxClassIndex = 0x7FFE;

} // namespace

void CArchive::WriteObject(const CObject* pOb)
{
    if (!pOb) {
        *this << kNullTag;
        return;
    }
    const CRuntimeClass* pClass = pOb->GetRuntimeClass();
    auto it = std::find(m_classes.begin(), m_classes.end(), pClass);
    // Places count from 1, so the first class is referred to as 0x8001.
    if (it != m_classes.end()) {
        *this << static_cast<WORD>(kClassIndexFlag | (it - m_classes.begin() + 1));
    } else {
        *this << kNewClassTag << static_cast<WORD>(pClass->m_wSchema) << CString(pClass->m_lpszClassName);
        // Once the list is full, further classes are written out by name each time. ReadObject
        // applies the same limit; the two must agree or the numbering drifts apart.
        if (m_classes.size() < kMaxClassIndex)
            m_classes.push_back(pClass);
    }
    // Serialize serves both directions and so isn't const. The class is listed before this call,
    // because nested objects add their own classes during it.
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    WORD tag;
    *this >> tag;
    if (tag == kNullTag)
        return nullptr;
    const CRuntimeClass* pClass = nullptr;
    if (tag == kNewClassTag) {
        WORD schema;
        CString name;
        *this >> schema >> name;
        pClass = CRuntimeClass::FromName(name);
        if (!pClass || !pClass->m_pfnCreateObject ||
            (pClassRefRequested && !pClass->IsDerivedFrom(pClassRefRequested)))
            ThrowArchive(CArchiveException::badClass);
        if (schema != pClass->m_wSchema)
            ThrowArchive(CArchiveException::badSchema);
        // Listed before the object's Serialize runs, as in WriteObject, so that classes met inside
        // nested objects get the same places.
        if (m_classes.size() < kMaxClassIndex)
            m_classes.push_back(pClass);
    } else if (tag & kClassIndexFlag) {
        size_t n = tag & ~kClassIndexFlag;
        // With three classes known, 0x8001 to 0x8003 are valid; 0x8000 and 0x8004 raise badIndex.
        if (n == 0 || n > m_classes.size())
            ThrowArchive(CArchiveException::badIndex);
        pClass = m_classes[n - 1];
        if (pClassRefRequested && !pClass->IsDerivedFrom(pClassRefRequested))
            ThrowArchive(CArchiveException::badClass);
    } else {
        ThrowArchive(CArchiveException::badIndex);
    }
    CObject* pOb = pClass->CreateObject();
    if (!pOb)
        ThrowArchive(CArchiveException::badClass);
    try {
        // Set just before Serialize, which may ask for it through GetObjectSchema.
        SetObjectSchema(pClass->m_wSchema);
        pOb->Serialize(*this);
    } catch (...) {
        delete pOb;
        throw;
    }
    return pOb;
}

ULONGLONG CArchive::LookUpBytesLeft() const
{
    if (!m_pFile || IsStoring())
        return 0;
    ULONGLONG length = m_pFile->GetLength();
    ULONGLONG position = m_pFile->GetPosition();
    // A position past the end counts as nothing left instead of wrapping around. With length 1000,
    // position 400 and 100 unread buffered bytes, the result is 700.
    m_nFileBytesLeft = length > position ? length - position : 0;
    m_bFileBytesLeftKnown = true;
    return m_nFileBytesLeft + static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur);
}

void CArchive::FillBuffer(UINT nBytesNeeded)
{
    if (!m_pFile)
        AfxThrowInvalidArgException();
    if (IsStoring())
        ThrowArchive(CArchiveException::writeOnly);
    size_t have = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
    if (m_bDirectBuffer) {
        m_bFileBytesLeftKnown = false;
        // The unread bytes are taken again from the file with what follows
        // them, so nothing is moved and a block that moved is followed.
        if (have)
            m_pFile->Seek(-static_cast<LONGLONG>(have), CFile::current);
        TakeDirectWindow();
        // The new window starts with the old unread bytes, so it must cover both those and the new
        // ones.
        if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < have + nBytesNeeded)
            ThrowArchive(CArchiveException::endOfFile);
        return;
    }
    // Added in 64 bits so the sum can't wrap. With a 4096-byte buffer and 100 unread bytes, 3996
    // more are accepted and 3997 are refused, before anything has moved.
    if (static_cast<ULONGLONG>(have) + nBytesNeeded > m_nBufSize)
        AfxThrowInvalidArgException(); // more than the buffer can ever hold
    // Keep the unread bytes, at the start of the buffer.
    if (have && m_lpBufCur != m_lpBufStart)
        std::memmove(m_lpBufStart, m_lpBufCur, have);
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart + have;
    size_t want = have + nBytesNeeded;
    // A single Read may return less than asked, so reading goes on until enough has arrived or the
    // file gives nothing. Each call asks for all the free room, which reads ahead for later
    // values.
    while (static_cast<size_t>(m_lpBufMax - m_lpBufStart) < want) {
        UINT room = static_cast<UINT>(m_nBufSize - static_cast<size_t>(m_lpBufMax - m_lpBufStart));
        UINT got = ReadFromFile(m_lpBufMax, room);
        if (got == 0)
            break;
        m_lpBufMax += got;
    }
    if (static_cast<size_t>(m_lpBufMax - m_lpBufStart) < want)
        ThrowArchive(CArchiveException::endOfFile);
}

UINT CArchive::ReadFromFile(void* lpBuf, UINT nMax)
{
    UINT got = m_pFile->Read(lpBuf, nMax);
    // The bytes left in the file stay known across reads, so that counts
    // checked against them cost no look-up of the file's length each time.
    if (m_bFileBytesLeftKnown) {
        if (got <= m_nFileBytesLeft)
            m_nFileBytesLeft -= got;
        else
            m_bFileBytesLeftKnown = false; // the file grew: look again
    }
    return got;
}

UINT CArchive::ReadMore(void* lpBuf, UINT nMax)
{
    if (nMax == 0)
        return 0;
    if (!lpBuf || !m_pFile)
        AfxThrowInvalidArgException();
    if (IsStoring())
        ThrowArchive(CArchiveException::writeOnly);
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    size_t have = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
    // What is buffered goes out first, since it precedes the file's position.
    UINT n = static_cast<UINT>(std::min<size_t>(have, nMax));
    std::memcpy(out, m_lpBufCur, n);
    m_lpBufCur += n;
    done += n;
    if (done == nMax)
        return done;
    UINT rest = nMax - done;
    // The old window is used up here, so a new one is taken from the file's position without the
    // seek back that FillBuffer needs.
    if (m_bDirectBuffer) {
        TakeDirectWindow();
        n = static_cast<UINT>(std::min<size_t>(static_cast<size_t>(m_lpBufMax - m_lpBufCur), rest));
        std::memcpy(out + done, m_lpBufCur, n);
        m_lpBufCur += n;
        return done + n;
    }
    // The buffer is empty now. Large remainders go straight from the file;
    // the rest of a small one refills the buffer.
    if (rest >= m_nBufSize) {
        // Whole multiples of the buffer size skip the buffer. With a 4096-byte buffer, 100 bytes
        // buffered and 10000 asked for, 9900 remain: 8192 are read directly and 1708 come through
        // the buffer.
        UINT direct = rest - rest % m_nBufSize;
        UINT got = ReadFromFile(out + done, direct);
        done += got;
        if (got < direct)
            return done;
        rest = nMax - done;
    }
    if (rest) {
        m_lpBufCur = m_lpBufStart;
        m_lpBufMax = m_lpBufStart;
        // Reads ahead as FillBuffer does, but a shortfall only shortens the result instead of
        // raising endOfFile.
        while (static_cast<size_t>(m_lpBufMax - m_lpBufStart) < rest) {
            UINT room = static_cast<UINT>(m_nBufSize - static_cast<size_t>(m_lpBufMax - m_lpBufStart));
            UINT got = ReadFromFile(m_lpBufMax, room);
            if (got == 0)
                break;
            m_lpBufMax += got;
        }
        n = static_cast<UINT>(std::min<size_t>(static_cast<size_t>(m_lpBufMax - m_lpBufCur), rest));
        std::memcpy(out + done, m_lpBufCur, n);
        m_lpBufCur += n;
        done += n;
    }
    return done;
}

void CArchive::TakeDirectWindow()
{
    m_bFileBytesLeftKnown = false;
    void* start = nullptr;
    void* max = nullptr;
    // Asks for as much as the file can show at once. FillBuffer and Flush seek back by the unread
    // count, so they rely on the file standing at the window's end after this.
    UINT got = m_pFile->GetBufferPtr(CFile::bufferRead, 0xFFFFFFFFu, &start, &max);
    if (got == 0 || !start) {
        m_lpBufStart = m_lpBufCur = m_lpBufMax = g_emptyWindow;
        return;
    }
    m_lpBufStart = m_lpBufCur = static_cast<BYTE*>(start);
    m_lpBufMax = static_cast<BYTE*>(max);
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (nMax == 0)
        return;
    if (!lpBuf || !m_pFile)
        AfxThrowInvalidArgException();
    if (IsLoading())
        ThrowArchive(CArchiveException::readOnly);
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    size_t room = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
    if (nMax <= room) {
        std::memcpy(m_lpBufCur, in, nMax);
        m_lpBufCur += nMax;
        return;
    }
    // Earlier bytes must reach the file before these, above all when the block below bypasses the
    // buffer.
    Flush();
    // A block that would fill the buffer completely gains nothing from being copied into it first.
    if (nMax >= m_nBufSize) {
        m_pFile->Write(in, nMax);
        return;
    }
    std::memcpy(m_lpBufCur, in, nMax);
    m_lpBufCur += nMax;
}

void CArchive::WriteString(LPCSTR lpsz)
{
    if (!lpsz)
        AfxThrowInvalidArgException();
    Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

BOOL CArchive::ReadString(CString& rString)
{
    rString.Empty();
    std::string line;
    bool any = false;
    for (;;) {
        BYTE ch;
        if (Read(&ch, 1) == 0)
            break;
        // Tells an empty line from the end of the file: a lone LF gives TRUE with an empty string,
        // and a last line without LF still gives TRUE.
        any = true;
        if (ch == '\n')
            break;
        line += static_cast<char>(ch);
    }
    // Only one CR at the very end is dropped; a CR inside the line stays.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    rString = line;
    return any ? TRUE : FALSE;
}

LPSTR CArchive::ReadString(LPSTR lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        AfxThrowInvalidArgException();
    UINT n = 0;
    // Leaves room for the terminator. With nMax 4, the text "hello" gives "hel", and the next call
    // goes on at "lo".
    while (n + 1 < nMax) {
        BYTE ch;
        if (Read(&ch, 1) == 0)
            break;
        lpsz[n++] = static_cast<char>(ch);
        if (ch == '\n')
            break;
    }
    lpsz[n] = '\0';
    // With nMax 1 nothing could be read, so the empty string is returned rather than null, which
    // means the end of the file.
    return n == 0 && nMax > 1 ? nullptr : lpsz;
}

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    // 0xFFFF announces the longer form and can't stand for itself: 65534 is stored as FE FF, 65535
    // as FF FF followed by FF FF 00 00.
    if (dwCount < 0xFFFF) {
        *this << static_cast<WORD>(dwCount);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (dwCount < 0xFFFFFFFF) {
        *this << static_cast<DWORD>(dwCount);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFF);
    *this << static_cast<ULONGLONG>(dwCount);
}

DWORD_PTR CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD d;
    *this >> d;
    if (d != 0xFFFFFFFF)
        return d;
    ULONGLONG q;
    *this >> q;
    return static_cast<DWORD_PTR>(q);
}

void CArchive::Flush()
{
    // The file's position may change below, so the remembered count must be looked up again.
    m_bFileBytesLeftKnown = false;
    if (!m_pFile)
        return;
    if (IsStoring()) {
        UINT n = static_cast<UINT>(m_lpBufCur - m_lpBufStart);
        // The buffer counts as written before the file may fail, so that a
        // failing file is not written twice by a later Flush or the destructor.
        m_lpBufCur = m_lpBufStart;
        if (n)
            m_pFile->Write(m_lpBufStart, n);
    } else {
        // The file has been read ahead by this much. If 4096 bytes were buffered and 1000 used, it
        // moves back by 3096.
        size_t unread = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
        // The window is let go because the pointers must not outlast the file's memory behind
        // them.
        if (m_bDirectBuffer)
            m_lpBufStart = g_emptyWindow;
        m_lpBufCur = m_lpBufStart;
        m_lpBufMax = m_lpBufStart;
        if (unread)
            m_pFile->Seek(-static_cast<LONGLONG>(unread), CFile::current);
    }
}

void CArchive::Close()
{
    if (!m_pFile)
        return;
    // If this raises, the archive stays attached, but the buffer already counts as written, so the
    // destructor writes nothing more.
    if (IsStoring())
        Flush();
    m_pFile = nullptr;
    m_bFileBytesLeftKnown = false;
}

void CArchive::Abort()
{
    // Without a file the destructor skips its flush, and later typed values raise
    // CInvalidArgException. Pending stored bytes are lost.
    m_pFile = nullptr;
    m_bFileBytesLeftKnown = false;
    if (m_bDirectBuffer)
        m_lpBufStart = g_emptyWindow;
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

void AfxWriteStringLength(CArchive& ar, ULONGLONG nLength, BOOL bUnicode)
{
    if (bUnicode) {
        // In the file the marker is the bytes FF FE FF, so a UTF-16 string of 5 characters starts
        // FF FE FF 05.
        ar << static_cast<BYTE>(0xFF);
        ar << static_cast<WORD>(0xFFFE);
    }
    if (nLength < 0xFF) {
        ar << static_cast<BYTE>(nLength);
        return;
    }
    ar << static_cast<BYTE>(0xFF);
    // The limit is 0xFFFE, not 0xFFFF, because that WORD is the UTF-16 marker. A length of 300 is
    // stored as FF 2C 01, while 65534 needs the DWORD form, FF FF FF FE FF 00 00.
    if (nLength < 0xFFFE) {
        ar << static_cast<WORD>(nLength);
        return;
    }
    ar << static_cast<WORD>(0xFFFF);
    if (nLength < 0xFFFFFFFF) {
        ar << static_cast<DWORD>(nLength);
        return;
    }
    ar << static_cast<DWORD>(0xFFFFFFFF);
    ar << static_cast<ULONGLONG>(nLength);
}

ULONGLONG AfxReadStringLength(CArchive& ar, int& nCharSize)
{
    nCharSize = 1;
    BYTE b;
    ar >> b;
    if (b < 0xFF)
        return b;
    WORD w;
    ar >> w;
    if (w == 0xFFFE) {
        // The UTF-16 marker; the real prefix follows.
        nCharSize = 2;
        ar >> b;
        if (b < 0xFF)
            return b;
        // Read into the same variable, so the checks below serve both character sizes.
        ar >> w;
    }
    if (w < 0xFFFF)
        return w;
    DWORD d;
    ar >> d;
    if (d < 0xFFFFFFFF)
        return d;
    ULONGLONG q;
    ar >> q;
    return q;
}

CArchive& operator<<(CArchive& ar, const CString& s)
{
    AfxWriteStringLength(ar, static_cast<ULONGLONG>(s.GetLength()), FALSE);
    // The length comes from the string and not from a search for a terminator, so embedded zero
    // bytes are kept.
    ar.Write(s.GetString(), static_cast<UINT>(s.GetLength()));
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& s)
{
    int nCharSize;
    ULONGLONG nLength = AfxReadStringLength(ar, nCharSize);
    // All in 64 bits: a stored length can never wrap into a small count.
    ULONGLONG nBytes = nLength * static_cast<ULONGLONG>(nCharSize);
    // Checked before nBytes is used. At the largest length with two bytes a character, nBytes is
    // 0xFFFFFFFE, which still fits 32 bits.
    if (nLength > kMaxStringLength)
        AfxThrowMemoryException();
    std::vector<BYTE> bytes;
    bytes.reserve(static_cast<size_t>(std::min<ULONGLONG>(nBytes, kStringChunk)));
    while (bytes.size() < nBytes) {
        // Memory grows only as data arrives: a prefix promising a billion bytes in a file with 100
        // left costs one 64 KB step before endOfFile is raised. The target string is still
        // unchanged then.
        size_t step = static_cast<size_t>(std::min<ULONGLONG>(nBytes - bytes.size(), kStringChunk));
        size_t at = bytes.size();
        bytes.resize(at + step);
        UINT got = ar.Read(bytes.data() + at, static_cast<UINT>(step));
        if (got < step)
            ar.ThrowArchive(CArchiveException::endOfFile);
    }
    if (nCharSize == 1) {
        s = CString(reinterpret_cast<LPCSTR>(bytes.data()), static_cast<int>(bytes.size()));
        return ar;
    }
    std::u16string wide(static_cast<size_t>(nLength), u'\0');
    // Each character is put together low byte first, so 41 00 becomes 'A' whatever the host's byte
    // order.
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // WideCharToMultiByte treats a length of zero as an error, so an empty string must be handled
    // before it.
    if (wide.empty()) {
        s.Empty();
        return ar;
    }
    // The first call only measures. With an explicit input length no terminator is counted, so n
    // is exactly the length of the result.
    int n = WideCharToMultiByte(CP_WINDOWS_1252, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    if (n <= 0)
        AfxThrowArchiveException(CArchiveException::genericException, ar.GetArchiveName());
    CString out;
    LPSTR p = out.GetBufferSetLength(n);
    WideCharToMultiByte(CP_WINDOWS_1252, 0, wide.data(), static_cast<int>(wide.size()), p, n, nullptr, nullptr);
    out.ReleaseBuffer(n);
    s = out;
    return ar;
}
