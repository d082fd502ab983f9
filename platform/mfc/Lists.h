// CList<TYPE, ARG_TYPE>, the doubly linked list of the collection classes,
// and CPtrList, its form for untyped pointers. A POSITION names one node and
// stays valid until that node is removed; a null POSITION is the end.
// Taking or removing the head or tail of an empty list, and a null POSITION
// where a node is required, raise CInvalidArgException.
#pragma once

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Object.h"

struct HvlListPosition;
using POSITION = HvlListPosition*;

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct Node {
        Node* next;
        Node* prev;
        TYPE data;
    };

public:
    // The node block size of the framework's allocator; nodes are allocated
    // one by one here, the value is kept for the callers' sake.
    explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pTail)->data; }

    // The removed element; the list is unchanged when it was empty.
    TYPE RemoveHead()
    {
        Node* node = NonEmpty(m_pHead);
        TYPE value(node->data);
        Unlink(node);
        return value;
    }
    TYPE RemoveTail()
    {
        Node* node = NonEmpty(m_pTail);
        TYPE value(node->data);
        Unlink(node);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertNode(nullptr, m_pHead, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertNode(m_pTail, nullptr, newElement); }
    // Copies of the other list's elements, in their order.
    void AddHead(const CList* pNewList)
    {
        if (!pNewList)
            AfxThrowInvalidArgException();
        for (Node* n = pNewList->m_pTail; n; n = n->prev)
            AddHead(n->data);
    }
    void AddTail(const CList* pNewList)
    {
        if (!pNewList)
            AfxThrowInvalidArgException();
        for (Node* n = pNewList->m_pHead; n; n = n->next)
            AddTail(n->data);
    }
    void RemoveAll()
    {
        Node* n = m_pHead;
        while (n) {
            Node* next = n->next;
            delete n;
            n = next;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return ToPos(m_pHead); }
    POSITION GetTailPosition() const { return ToPos(m_pTail); }
    // The element at rPosition; rPosition moves on (null after the last).
    TYPE& GetNext(POSITION& rPosition)
    {
        Node* n = FromPos(rPosition);
        rPosition = ToPos(n->next);
        return n->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        Node* n = FromPos(rPosition);
        rPosition = ToPos(n->next);
        return n->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        Node* n = FromPos(rPosition);
        rPosition = ToPos(n->prev);
        return n->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        Node* n = FromPos(rPosition);
        rPosition = ToPos(n->prev);
        return n->data;
    }
    TYPE& GetAt(POSITION position) { return FromPos(position)->data; }
    const TYPE& GetAt(POSITION position) const { return FromPos(position)->data; }
    void SetAt(POSITION position, ARG_TYPE newElement) { FromPos(position)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(FromPos(position)); }
    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        if (!position)
            return AddHead(newElement);
        Node* n = FromPos(position);
        return InsertNode(n->prev, n, newElement);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        if (!position)
            return AddTail(newElement);
        Node* n = FromPos(position);
        return InsertNode(n, n->next, newElement);
    }

    // The first element equal to searchValue after startAfter (from the head
    // when null), or null.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        Node* n = startAfter ? FromPos(startAfter)->next : m_pHead;
        for (; n; n = n->next)
            if (n->data == searchValue)
                return ToPos(n);
        return nullptr;
    }
    // The position of the element with the 0-based index, or null.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        Node* n = m_pHead;
        while (nIndex-- > 0)
            n = n->next;
        return ToPos(n);
    }

    INT_PTR GetBlockSize() const { return m_nBlockSize; }

private:
    static POSITION ToPos(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* FromPos(POSITION p)
    {
        if (!p)
            AfxThrowInvalidArgException();
        return reinterpret_cast<Node*>(p);
    }
    static Node* NonEmpty(Node* n)
    {
        if (!n)
            AfxThrowInvalidArgException();
        return n;
    }
    POSITION InsertNode(Node* prev, Node* next, ARG_TYPE value)
    {
        Node* n = new Node{next, prev, TYPE(value)};
        (prev ? prev->next : m_pHead) = n;
        (next ? next->prev : m_pTail) = n;
        ++m_nCount;
        return ToPos(n);
    }
    void Unlink(Node* n)
    {
        (n->prev ? n->prev->next : m_pHead) = n->next;
        (n->next ? n->next->prev : m_pTail) = n->prev;
        delete n;
        --m_nCount;
    }

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};

// A list of untyped pointers; the pointed-to memory stays the caller's.
class CPtrList : public CList<void*, void*> {
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList<void*, void*>(nBlockSize) {}
};
