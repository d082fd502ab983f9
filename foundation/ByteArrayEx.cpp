/*
 * Extends a byte array with searching, hex conversion and splitting, wraps a queue of such arrays
 * in a lock, and copies pointer and byte collections. The splitters put a delimiter on both sides
 * of a copy of the data, so that every piece lies between two marks; splitting on a sequence walks
 * that copy with FindSequence. The pointer collection copies duplicate the blocks pointed to, and
 * whoever holds the destination has to free them.
 */
#include "foundation/ByteArrayEx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// ---- CByteArrayEx ----

CByteArrayEx::CByteArrayEx(const BYTE* data, int n)
{
    SetBytes(data, n);
}

CByteArrayEx::CByteArrayEx(const CByteArray& other) : CByteArray(other)
{
    FreeExtra();
}

CByteArrayEx::CByteArrayEx(const CByteArrayEx& other) : CByteArray(other)
{
    FreeExtra();
}

CByteArrayEx::CByteArrayEx(const CString& text)
{
    // Takes the length from the string, so zero bytes inside the text are kept and the terminator
    // is not copied.
    SetBytes(reinterpret_cast<const BYTE*>(text.GetString()), text.GetLength());
}

CByteArrayEx& CByteArrayEx::operator=(const CByteArrayEx& other)
{
    Assign(other);
    return *this;
}

CByteArrayEx::~CByteArrayEx() = default;

void CByteArrayEx::Assign(const CByteArray& other)
{
    Copy(other);
    FreeExtra();
}

// Null data or a count of 0 or less empties the array. The data must not point into this array,
// because its storage may be overwritten or moved during the assignment.
void CByteArrayEx::SetBytes(const BYTE* data, int n)
{
    if (!data || n <= 0) {
        m_data.clear();
    } else {
        m_data.assign(data, data + n);
    }
    FreeExtra();
}

// Returns the new size, or the unchanged one when there is nothing to append. Unlike SetBytes it
// does not call FreeExtra, so a run of appends need not reallocate each time.
int CByteArrayEx::Append(const BYTE* data, int n)
{
    if (data && n > 0)
        m_data.insert(m_data.end(), data, data + n);
    return static_cast<int>(GetSize());
}

bool CByteArrayEx::operator==(const CByteArray& other) const
{
    // memcmp must not be given a null pointer even for a length of 0, so two empty arrays are
    // settled by their sizes alone.
    return GetSize() == other.GetSize() &&
           (GetSize() == 0 || std::memcmp(GetData(), other.GetData(), static_cast<size_t>(GetSize())) == 0);
}

namespace {

// An empty array has no valid start, so even a search from 0 ends with -1 there.
bool StartOutside(const CByteArray& array, int start)
{
    return array.GetSize() == 0 || start < 0 || start > array.GetSize() - 1;
}

} // namespace

// In reverse, start is checked for range but does not limit the scan, which runs from the last
// byte down to the first. In the bytes 1 2 1, a reverse search for 1 from 0 gives 2.
int CByteArrayEx::Find(BYTE value, int start, bool reverse) const
{
    if (StartOutside(*this, start))
        return -1;
    const int size = static_cast<int>(GetSize());
    if (reverse) {
        for (int p = size - 1; p >= 0; --p)
            if (m_data[static_cast<size_t>(p)] == value)
                return p;
        return -1;
    }
    for (int p = start; p < size; ++p)
        if (m_data[static_cast<size_t>(p)] == value)
            return p;
    return -1;
}

int CByteArrayEx::FindOneOf(const CByteArray& set, int start) const
{
    if (StartOutside(*this, start) || set.GetSize() == 0)
        return -1;
    const BYTE* first = set.GetData();
    const BYTE* last = first + set.GetSize();
    for (int p = start; p < static_cast<int>(GetSize()); ++p)
        if (std::find(first, last, m_data[static_cast<size_t>(p)]) != last)
            return p;
    return -1;
}

// A forward match returns the position of its last byte, a reverse match that of its first. For
// the pattern 0D 0A in 41 0D 0A this is 2 forward and 1 in reverse. Callers that need the other
// end must allow for the pattern length.
int CByteArrayEx::FindSequence(const CByteArray& pattern, int start, int minDistance, bool reverse) const
{
    if (StartOutside(*this, start) || pattern.GetSize() == 0)
        return -1;
    const int size = static_cast<int>(GetSize());
    const int len = static_cast<int>(pattern.GetSize());
    const BYTE* pat = pattern.GetData();
    auto matchesAt = [&](int p) {
        return p >= 0 && p + len <= size && std::memcmp(m_data.data() + p, pat, static_cast<size_t>(len)) == 0;
    };
    if (reverse) {
        for (int p = size - len; p >= 0; --p)
            if (matchesAt(p))
                return p;
        return -1;
    }
    for (int p = start; p + len <= size; ++p) {
        if (!matchesAt(p))
            continue;
        const int end = p + len - 1;
        // The distance runs from start to the last byte of the match, and -1 switches the test
        // off. With start 0 and a minimum of 3, a match ending at 2 is passed over and the scan
        // goes on one byte further.
        if (minDistance == -1 || end - start >= minDistance)
            return end;
    }
    return -1;
}

// Reads two digits per byte and ignores an odd last digit. A pair that does not start with a hex
// digit keeps the 0 assigned beforehand, so 1AZZ3 becomes 1A 00.
void CByteArrayEx::FromHexString(const CString& hex)
{
    m_data.clear();
    const int n = hex.GetLength() / 2;
    m_data.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const char pair[3] = {hex[2 * i], hex[2 * i + 1], '\0'};
        unsigned int value = 0;
        if (std::sscanf(pair, "%2X", &value) == 1)
            m_data[static_cast<size_t>(i)] = static_cast<BYTE>(value & 0xFF);
    }
    FreeExtra();
}

void CByteArrayEx::HexDump(CString& text, int bytesPerLine, bool withOffsets) const
{
    text.Empty();
    const int size = static_cast<int>(GetSize());
    if (size == 0)
        return;
    // Without a line length the digits follow each other with no spaces or breaks, the form that
    // FromHexString reads back.
    if (bytesPerLine <= 0) {
        for (BYTE b : m_data)
            text.AppendFormat("%02X", b);
        return;
    }
    int width = 1; // decimal digits of the size
    for (int s = size; s >= 10; s /= 10)
        ++width;
    CString offsetFormat;
    // Builds the format for the offsets from the digits of the size, so that all lines align. For
    // 200 bytes the width is 3 and the format "%3d %03X: ", which prints offset 16 as " 16 010: ".
    offsetFormat.Format("%%%dd %%0%dX: ", width, width);
    for (int line = 0; line < size; line += bytesPerLine) {
        if (withOffsets) {
            CString offset;
            offset.Format(offsetFormat.GetString(), line, line);
            text += offset;
        }
        const int end = std::min(size, line + bytesPerLine);
        for (int p = line; p < end; ++p)
            text.AppendFormat("%02X ", m_data[static_cast<size_t>(p)]);
        text += '\n';
    }
}

// ---- CByteArrayExArray ----

namespace {

// The pieces strictly between consecutive marked positions, empty ones dropped.
template <typename IsDelimiter>
int SplitAt(CByteArrayExArray& pieces, const CByteArray& framed, IsDelimiter isDelimiter)
{
    const BYTE* bytes = framed.GetData();
    const int size = static_cast<int>(framed.GetSize());
    int previous = -1;
    for (int p = 0; p < size; ++p) {
        if (!isDelimiter(bytes[p]))
            continue;
        // Nothing is taken before the first mark, and neighbouring marks enclose no bytes. For
        // a,,b framed as ,a,,b, the marks are at 0, 2, 3 and 5, which leaves the pieces a and b.
        if (previous >= 0 && p - previous > 1) {
            CByteArrayEx piece(bytes + previous + 1, p - previous - 1);
            pieces.Add(piece);
        }
        previous = p;
    }
    return static_cast<int>(pieces.GetSize());
}

CByteArrayEx Framed(const CByteArray& data, const BYTE* frame, int frameLength)
{
    CByteArrayEx copy(frame, frameLength);
    copy.Append(data.GetData(), static_cast<int>(data.GetSize()));
    copy.Append(frame, frameLength);
    return copy;
}

} // namespace

int CByteArrayExArray::Split(const CByteArray& data, BYTE delimiter)
{
    // Cleared before the data is checked, so a failed split leaves no old pieces behind; the data
    // must therefore not be an element of this array. The result is -1 for empty data, but 0 for
    // data made up of delimiters alone.
    RemoveAll();
    if (data.GetSize() == 0)
        return -1;
    return SplitAt(*this, Framed(data, &delimiter, 1), [delimiter](BYTE b) { return b == delimiter; });
}

int CByteArrayExArray::SplitAny(const CByteArray& data, const CByteArray& delimiters)
{
    RemoveAll();
    if (data.GetSize() == 0 || delimiters.GetSize() == 0)
        return -1;
    const BYTE* first = delimiters.GetData();
    const BYTE* last = first + delimiters.GetSize();
    // One delimiter is enough for the frame, whichever it is, since the test accepts each byte of
    // the set.
    return SplitAt(*this, Framed(data, first, 1), [first, last](BYTE b) { return std::find(first, last, b) != last; });
}

int CByteArrayExArray::SplitSequence(const CByteArray& data, const CByteArray& separator, int minDistance)
{
    RemoveAll();
    if (data.GetSize() == 0 || separator.GetSize() == 0)
        return -1;
    const int len = static_cast<int>(separator.GetSize());
    const CByteArrayEx framed = Framed(data, separator.GetData(), len);
    const BYTE* bytes = framed.GetData();
    // FindSequence returns the last byte of a separator, so a piece starts one further on. With
    // the separator -- the data a--b is framed as --a--b--; the first end is 1, the next 4, and
    // the piece covers position 2 only. With a minDistance of 3 the separator ending at 4 is too
    // close to 2 and the result is the single piece a--b.
    int end = framed.FindSequence(separator, 0, -1, false);
    while (end >= 0 && end + 1 < static_cast<int>(framed.GetSize())) {
        const int start = end + 1;
        int next = framed.FindSequence(separator, start, minDistance, false);
        // The separator added at the end is no data: it closes the last
        // piece even when that piece is shorter than minDistance.
        if (next < 0)
            next = static_cast<int>(framed.GetSize()) - 1;
        const int pieceEnd = next - len + 1; // first byte of the next occurrence
        if (pieceEnd > start) {
            CByteArrayEx piece(bytes + start, pieceEnd - start);
            Add(piece);
        }
        end = next;
    }
    return static_cast<int>(GetSize());
}

// ---- CByteArrayFifoSync ----

POSITION CByteArrayFifoSync::AddTail(const CByteArray& data)
{
    // The queue is its own lock, taken here and released when the function returns. It covers this
    // one call, so several calls in a row are not one atomic step.
    CSingleLock lock(this, TRUE);
    CByteArrayEx copy(data);
    return CByteArrayFifo::AddTail(copy);
}

POSITION CByteArrayFifoSync::AddHead(const CByteArray& data)
{
    CSingleLock lock(this, TRUE);
    CByteArrayEx copy(data);
    return CByteArrayFifo::AddHead(copy);
}

CByteArrayEx CByteArrayFifoSync::RemoveHead()
{
    // The return value is built before the lock is released, so the removal and the copy out of
    // the queue are both protected.
    CSingleLock lock(this, TRUE);
    return CByteArrayFifo::RemoveHead();
}

CByteArrayEx CByteArrayFifoSync::RemoveTail()
{
    CSingleLock lock(this, TRUE);
    return CByteArrayFifo::RemoveTail();
}

// ---- collection copies ----

namespace {

// Copies the bytes as they are: pointers inside a block still lead to the same targets, and no
// constructors run. The source must be at least blockSize long. A null entry stays null. The block
// comes from new BYTE[], so it has to be freed with delete[] as BYTE*.
std::unique_ptr<BYTE[]> CopyBlock(const void* source, UINT blockSize)
{
    if (!source)
        return nullptr;
    std::unique_ptr<BYTE[]> block(new BYTE[blockSize]);
    std::memcpy(block.get(), source, blockSize);
    return block;
}

} // namespace

// Appends to what the destination already holds. When memory runs out the result is FALSE, and the
// copies added up to then stay in the list for the caller to free.
BOOL CopyPtrList(CPtrList& destination, const CPtrList& source, UINT blockSize)
{
    if (blockSize == 0)
        return FALSE;
    try {
        for (POSITION p = source.GetHeadPosition(); p;) {
            std::unique_ptr<BYTE[]> block = CopyBlock(source.GetNext(p), blockSize);
            destination.AddTail(block.get());
            // Ownership is given up only once the list holds the pointer; if AddTail throws, the
            // block is still freed here.
            block.release();
        }
    } catch (const std::bad_alloc&) {
        return FALSE;
    } catch (CMemoryException* e) {
        // MFC exceptions are thrown as pointers, and the handler that ends them has to delete
        // them.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// Keys are taken over as they are and only the values are duplicated. A value already stored under
// the same key is replaced without being freed.
BOOL CopyPtrMap(CMapPtrToPtr& destination, const CMapPtrToPtr& source, UINT blockSize)
{
    if (blockSize == 0)
        return FALSE;
    for (POSITION p = source.GetStartPosition(); p;) {
        void* key;
        void* value;
        source.GetNextAssoc(p, key, value);
        std::unique_ptr<BYTE[]> block = CopyBlock(value, blockSize);
        destination.SetAt(key, block.get());
        block.release();
    }
    return TRUE;
}

BOOL CopyPtrArray(CPtrArray& destination, const CPtrArray& source, UINT blockSize)
{
    if (blockSize == 0)
        return FALSE;
    // Sized first so that each SetAt finds its slot. Pointers that the destination held before are
    // overwritten or cut off, not freed.
    destination.SetSize(source.GetSize());
    for (INT_PTR i = 0; i < source.GetSize(); ++i)
        destination.SetAt(i, CopyBlock(source.GetAt(i), blockSize).release());
    return TRUE;
}

BOOL CopyDWordArray(CDWordArray& destination, const CDWordArray& source)
{
    destination.Copy(source);
    return TRUE;
}

int CopyByteArray(CByteArray& destination, const CByteArray& source)
{
    destination.Copy(source);
    return static_cast<int>(destination.GetSize());
}

// Null data returns 0 and leaves the array as it was, whereas valid data with a count of 0 or less
// empties it.
int SetByteArray(CByteArray& array, const BYTE* data, int n)
{
    if (!data)
        return 0;
    const int count = std::max(n, 0);
    array.SetSize(count);
    if (count)
        std::memcpy(array.GetData(), data, static_cast<size_t>(count));
    return count;
}

int AppendToByteArray(CByteArray& array, const BYTE* data, int n)
{
    if (data && n > 0) {
        // The old size marks where the new bytes go and is lost once SetSize has run. GetData is
        // called after SetSize because growing may move the storage.
        const INT_PTR old = array.GetSize();
        array.SetSize(old + n);
        std::memcpy(array.GetData() + old, data, static_cast<size_t>(n));
    }
    return static_cast<int>(array.GetSize());
}

void ReverseByteArray(CByteArray& array)
{
    ReverseBytes(array.GetData(), static_cast<int>(array.GetSize()));
}

void ReverseBytes(BYTE* data, int n)
{
    if (data && n > 0)
        std::reverse(data, data + n);
}
