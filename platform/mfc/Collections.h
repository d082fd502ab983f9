// The collection classes: CArray<TYPE, ARG_TYPE>, a growable array over
// std::vector (its allocator a third, optional argument), and CStringArray.
// Indexes are INT_PTR; an index outside the array raises
// CInvalidArgException (SetAtGrow and InsertAt grow instead).
// Further collections (byte, word and pointer arrays, lists, maps) go beside
// these, one class or template each.
#pragma once

#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"

#include <type_traits>
#include <utility>
#include <vector>

template <typename TYPE, typename ARG_TYPE = const TYPE&, typename ALLOC = std::allocator<TYPE>>
class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray&) = default;
    CArray& operator=(const CArray&) = default;
    // Moves cannot throw, so an array of arrays moves its elements when it grows.
    CArray(CArray&&) noexcept = default;
    CArray& operator=(CArray&&) noexcept = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // nGrowBy is kept for the callers' sake; growth is the vector's.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        (void)nGrowBy;
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[Check(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Check(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Check(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        TYPE copy(newElement); // the element may live in this array
        if (static_cast<size_t>(nIndex) >= m_data.size())
            m_data.resize(static_cast<size_t>(nIndex) + 1);
        m_data[static_cast<size_t>(nIndex)] = std::move(copy);
    }
    // The index of the new element.
    INT_PTR Add(ARG_TYPE newElement)
    {
        m_data.push_back(TYPE(newElement));
        return GetUpperBound();
    }
    // The index of the first appended element.
    INT_PTR Append(const CArray& src)
    {
        INT_PTR first = GetSize();
        Storage copy(src.m_data);
        m_data.insert(m_data.end(), copy.begin(), copy.end());
        return first;
    }
    void Copy(const CArray& src)
    {
        if (this != &src)
            m_data = src.m_data;
    }
    // nIndex beyond the end grows the array up to it.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            AfxThrowInvalidArgException();
        TYPE copy(newElement);
        if (static_cast<size_t>(nIndex) > m_data.size())
            m_data.resize(static_cast<size_t>(nIndex));
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), copy);
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (!pNewArray || nStartIndex < 0)
            AfxThrowInvalidArgException();
        Storage copy(pNewArray->m_data);
        if (static_cast<size_t>(nStartIndex) > m_data.size())
            m_data.resize(static_cast<size_t>(nStartIndex));
        m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize())
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

    // For elements stored as their bytes: the count (WriteCount/ReadCount),
    // then every element's bytes. A stored count larger than the bytes left
    // raises endOfFile before the array is sized. Other element types have
    // their owners serialise them.
    void Serialize(CArchive& ar) override
    {
        if constexpr (std::is_trivially_copyable_v<TYPE>) {
            if (ar.IsStoring()) {
                ar.WriteCount(static_cast<DWORD_PTR>(m_data.size()));
                for (const TYPE& e : m_data)
                    ar.Write(&e, static_cast<UINT>(sizeof(TYPE)));
                return;
            }
            DWORD_PTR n = ar.ReadCount();
            if (n > ar.GetBytesLeft() / sizeof(TYPE))
                ar.ThrowArchive(CArchiveException::endOfFile);
            Storage data(static_cast<size_t>(n));
            for (TYPE& e : data)
                if (ar.Read(&e, static_cast<UINT>(sizeof(TYPE))) != sizeof(TYPE))
                    ar.ThrowArchive(CArchiveException::endOfFile);
            m_data.swap(data);
        } else {
            (void)ar;
            AfxThrowNotSupportedException();
        }
    }

protected:
    size_t Check(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(nIndex);
    }

    using Storage = std::vector<TYPE, ALLOC>;
    Storage m_data;
};

class CStringArray : public CArray<CString, LPCSTR> {
    DECLARE_SERIAL(CStringArray)
public:
    CStringArray() = default;
    using CArray<CString, LPCSTR>::Add;
    INT_PTR Add(const CString& newElement)
    {
        m_data.push_back(newElement);
        return GetUpperBound();
    }
    using CArray<CString, LPCSTR>::SetAt;
    void SetAt(INT_PTR nIndex, const CString& newElement) { m_data[Check(nIndex)] = newElement; }

    // The count (WriteCount form), then each string.
    void Serialize(CArchive& ar) override;
};

// Arrays of 32-bit values and of untyped pointers (the memory pointed to
// stays the caller's).
class CDWordArray : public CArray<DWORD, DWORD> {};
class CPtrArray : public CArray<void*, void*> {};
