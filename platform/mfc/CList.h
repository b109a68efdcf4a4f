// Doubly linked lists with POSITION iteration. A POSITION stays valid until its own element is
// removed, so the current element may be removed while iterating with GetNext:
//     POSITION pos = list.GetHeadPosition();
//     while (pos) { POSITION at = pos; if (Done(list.GetNext(pos))) list.RemoveAt(at); }
#pragma once

#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "mfc/Position.h"

#include <stdexcept>
#include <utility>

// Stores each element in its own heap node and hands out the node's address as an opaque POSITION.
// All insertions meet in Link and all removals in Unlink, which alone change the neighbour
// pointers, the two ends and the count. Since nodes never move, other positions survive both. The
// list owns its nodes, so an element held as a pointer is dropped without deleting what it points
// to.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    // The block size of the original allocator is accepted and not needed.
    explicit CList(INT_PTR = 10) {}
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return Checked(m_pNodeHead)->data; }
    const TYPE& GetHead() const { return Checked(m_pNodeHead)->data; }
    TYPE& GetTail() { return Checked(m_pNodeTail)->data; }
    const TYPE& GetTail() const { return Checked(m_pNodeTail)->data; }

    TYPE RemoveHead()
    {
        CNode* node = Checked(m_pNodeHead);
        // The value is moved out first because Unlink deletes the node. An empty list throws
        // before anything changes.
        TYPE value = std::move(node->data);
        Unlink(node);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* node = Checked(m_pNodeTail);
        TYPE value = std::move(node->data);
        Unlink(node);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(GetHeadPosition(), newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(GetTailPosition(), newElement); }
    void AddHead(const CList* pNewList)
    {
        // Walks the source backwards so its order is kept: adding [1, 2] before [3] puts in 2,
        // then 1, giving [1, 2, 3].
        for (POSITION pos = pNewList->GetTailPosition(); pos;)
            AddHead(pNewList->GetPrev(pos));
    }
    void AddTail(const CList* pNewList)
    {
        for (POSITION pos = pNewList->GetHeadPosition(); pos;)
            AddTail(pNewList->GetNext(pos));
    }

    void RemoveAll()
    {
        while (m_pNodeHead)
            Unlink(m_pNodeHead);
    }

    POSITION GetHeadPosition() const { return ToPos(m_pNodeHead); }
    POSITION GetTailPosition() const { return ToPos(m_pNodeTail); }
    TYPE& GetNext(POSITION& rPosition) { return Step(rPosition, true)->data; }
    const TYPE& GetNext(POSITION& rPosition) const { return Step(rPosition, true)->data; }
    TYPE& GetPrev(POSITION& rPosition) { return Step(rPosition, false)->data; }
    const TYPE& GetPrev(POSITION& rPosition) const { return Step(rPosition, false)->data; }

    TYPE& GetAt(POSITION position) { return Checked(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Checked(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Checked(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(Checked(position)); }

    // Null inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        // In an empty list next stays null, so the new node has no neighbours and Link makes it
        // both head and tail.
        CNode* next = position ? Checked(position) : m_pNodeHead;
        // The node is complete before it is linked, so if copying the element throws, the list is
        // unchanged.
        CNode* node = new CNode{next, next ? next->pPrev : nullptr, TYPE(newElement)};
        Link(node);
        return ToPos(node);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* prev = position ? Checked(position) : m_pNodeTail;
        CNode* node = new CNode{prev ? prev->pNext : nullptr, prev, TYPE(newElement)};
        Link(node);
        return ToPos(node);
    }

    // Searches after startAfter, or from the head.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        // The start element itself is skipped, so passing the last result back in finds the next
        // duplicate.
        for (CNode* node = startAfter ? Checked(startAfter)->pNext : m_pNodeHead; node; node = node->pNext)
            if (node->data == searchValue)
                return ToPos(node);
        return nullptr;
    }
    POSITION FindIndex(INT_PTR nIndex) const
    {
        // An index out of range gives null instead of throwing, so the result must be tested
        // before it goes to GetAt.
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* node = m_pNodeHead;
        // Takes exactly nIndex steps from the head, so the cost grows with the index; prefer
        // GetNext for a full walk.
        while (nIndex--)
            node = node->pNext;
        return ToPos(node);
    }

private:
    static POSITION ToPos(CNode* node) { return reinterpret_cast<POSITION>(node); }
    // Only null is detected. The caller must pass a position from this list whose element has not
    // been removed.
    static CNode* Checked(POSITION pos)
    {
        if (!pos)
            throw std::out_of_range("list position is null");
        return reinterpret_cast<CNode*>(pos);
    }
    static CNode* Step(POSITION& rPosition, bool forward)
    {
        CNode* node = Checked(rPosition);
        // The position moves on before the element is returned, which lets the caller remove that
        // element. Removing the neighbour it now names would leave it dangling. It becomes null
        // past either end.
        rPosition = ToPos(forward ? node->pNext : node->pPrev);
        return node;
    }
    static CNode* Checked(CNode* node)
    {
        if (!node)
            throw std::out_of_range("list is empty");
        return node;
    }
    // Expects the node's own pointers to be set already; it only makes the neighbours point back.
    // Where a neighbour is null, the head or tail pointer is updated in its place.
    void Link(CNode* node)
    {
        (node->pPrev ? node->pPrev->pNext : m_pNodeHead) = node;
        (node->pNext ? node->pNext->pPrev : m_pNodeTail) = node;
        ++m_nCount;
    }
    // Joins the two neighbours around the node: taking 2 out of [1, 2, 3] makes 1 and 3 adjacent.
    // Removing the only node sets both ends to null.
    void Unlink(CNode* node)
    {
        (node->pPrev ? node->pPrev->pNext : m_pNodeHead) = node->pNext;
        (node->pNext ? node->pNext->pPrev : m_pNodeTail) = node->pPrev;
        --m_nCount;
        delete node;
    }

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
};

// Lists of object pointers; the list does not own the objects.
class CObList : public CList<CObject*, CObject*> {
public:
    explicit CObList(INT_PTR nBlockSize = 10)
        : CList(nBlockSize)
    {
    }
};

// Holds untyped pointers, whose targets the caller must keep alive and free.
class CPtrList : public CList<void*, void*> {
public:
    explicit CPtrList(INT_PTR nBlockSize = 10)
        : CList(nBlockSize)
    {
    }
};

// Takes plain C strings but stores each as a CString element; Find compares that CString with the
// text, not two pointers.
class CStringList : public CList<CString, LPCSTR> {
public:
    explicit CStringList(INT_PTR nBlockSize = 10)
        : CList(nBlockSize)
    {
    }
};
