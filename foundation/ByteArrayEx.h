// Byte buffers over the framework's collections: CByteArrayEx (a byte array
// with search, hex text and hex dump), CByteArrayExArray (pieces of a buffer
// split at delimiters), the queues CByteArrayFifo and CByteArrayFifoSync,
// and helpers that copy the pointer and value collections.
//
// Sizes and positions are int; a search that finds nothing, or starts
// outside the array, gives -1.
#pragma once

#include "platform/mfc/Afx.h"

class CByteArrayEx : public CByteArray {
public:
    CByteArrayEx() = default;
    // n bytes from data; nothing for a null pointer or n <= 0.
    CByteArrayEx(const BYTE* data, int n);
    CByteArrayEx(const CByteArray& other);
    CByteArrayEx(const CByteArrayEx& other);
    // The characters of the text, without a terminator.
    explicit CByteArrayEx(const CString& text);
    CByteArrayEx& operator=(const CByteArrayEx& other);
    ~CByteArrayEx() override;

    // A copy of the other array's bytes, without spare capacity.
    void Assign(const CByteArray& other);
    // The array becomes exactly the n bytes.
    void SetBytes(const BYTE* data, int n);
    using CByteArray::Append;
    // Appends n bytes and returns the new size.
    int Append(const BYTE* data, int n);

    bool operator==(const CByteArray& other) const;
    bool operator!=(const CByteArray& other) const { return !(*this == other); }

    // Forward: the first position at or after start holding value. Reverse:
    // the last position in the whole array holding it (start only has to
    // lie in the array).
    int Find(BYTE value, int start = 0, bool reverse = false) const;
    // The first position at or after start whose byte is one of set.
    int FindOneOf(const CByteArray& set, int start = 0) const;
    // Forward: the position of the last byte of the first occurrence at or
    // after start that ends at least minDistance bytes behind start (-1
    // takes any). Reverse: the position of the first byte of the last
    // occurrence in the whole array.
    int FindSequence(const CByteArray& pattern, int start = 0, int minDistance = -1, bool reverse = false) const;

    // Two characters a byte, read as "%2X"; a pair that does not scan gives
    // 0 and an odd last character is ignored.
    void FromHexString(const CString& hex);
    // bytesPerLine 0: every byte as two digits in one line. Otherwise lines
    // of bytesPerLine bytes "XX " each ending in a line feed, with
    // withOffsets led by the first byte's offset in decimal and hex, as
    // wide as the number of decimal digits of the size.
    void HexDump(CString& text, int bytesPerLine = 16, bool withOffsets = true) const;
};

class CByteArrayExArray : public CArray<CByteArrayEx, CByteArrayEx&> {
public:
    // Each empties the array first and gives the number of pieces, or -1 for
    // empty data (or delimiters, or separator). Empty pieces are dropped.
    int Split(const CByteArray& data, BYTE delimiter);
    int SplitAny(const CByteArray& data, const CByteArray& delimiters);
    // An occurrence of separator closer than minDistance to the start of a
    // piece (FindSequence's rule) stays inside the piece; the end of the data
    // always closes the last piece.
    int SplitSequence(const CByteArray& data, const CByteArray& separator, int minDistance = -1);
};

// An unbounded queue of buffers: AddTail with RemoveHead is first in, first out.
class CByteArrayFifo : public CList<CByteArrayEx, CByteArrayEx&> {
public:
    CByteArrayFifo() : CList<CByteArrayEx, CByteArrayEx&>(10) {}
};

// The queue for several threads: every operation holds the critical section
// from its first to its last access, the copy of a returned entry included.
// A caller may hold the lock across several calls (Lock/Unlock).
class CByteArrayFifoSync : public CByteArrayFifo, public CCriticalSection {
public:
    CByteArrayFifoSync() = default;

    POSITION AddTail(const CByteArray& data);
    POSITION AddHead(const CByteArray& data);
    // Raise CInvalidArgException on an empty queue, which stays unchanged.
    CByteArrayEx RemoveHead();
    CByteArrayEx RemoveTail();
};

// Deep copies of pointer collections: each element is a block of blockSize
// bytes, copied into a block of new BYTE[blockSize]. A null element stays null.
// 0 for blockSize 0 or a failed append, else 1 (also for an empty source).
BOOL CopyPtrList(CPtrList& destination, const CPtrList& source, UINT blockSize);
// Sets the destination's value for every source key; 0 for blockSize 0.
BOOL CopyPtrMap(CMapPtrToPtr& destination, const CMapPtrToPtr& source, UINT blockSize);
// The destination takes the source's count; 0 for blockSize 0.
BOOL CopyPtrArray(CPtrArray& destination, const CPtrArray& source, UINT blockSize);
BOOL CopyDWordArray(CDWordArray& destination, const CDWordArray& source);
// The count copied.
int CopyByteArray(CByteArray& destination, const CByteArray& source);
// The array becomes the n bytes and n is returned; 0 for a null pointer
// (the array unchanged).
int SetByteArray(CByteArray& array, const BYTE* data, int n);
// The new size; the old one for n <= 0 or a null pointer.
int AppendToByteArray(CByteArray& array, const BYTE* data, int n);
void ReverseByteArray(CByteArray& array);
// Nothing for a null pointer or n <= 0.
void ReverseBytes(BYTE* data, int n);
