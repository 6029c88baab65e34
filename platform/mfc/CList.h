// The framework's doubly linked list template. A POSITION names one element until that element is
// removed; GetNext/GetPrev return the element at the position and move the position on (NULL past the end).
#pragma once

#include "platform/mfc/CObject.h"

// Keeps each element in its own heap node, linked both ways, with pointers to both ends and a
// running count. Insertion and removal relink neighbours without moving other elements, so
// positions and references to those stay valid. The head and tail pointers are both null exactly
// when the list is empty, and the adding and removing methods rely on InsertBefore, InsertAfter
// and RemoveAt to keep it so.
template <class TYPE, class ARG_TYPE = const TYPE&> class CList : public CObject {
    // Deriving from __POSITION lets a node's address serve directly as a POSITION.
    struct Node : __POSITION {
        Node* next = nullptr;
        Node* prev = nullptr;
        TYPE data;
        explicit Node(ARG_TYPE v) : data(v) {}
    };
    // The cast is unchecked: the position must come from a list of this same type and its node
    // must still exist.
    static Node* N(POSITION p) { return static_cast<Node*>(p); }

public:
    explicit CList(INT_PTR /*nBlockSize*/ = 10) {}
    ~CList() override { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // The list must not be empty for this and the other head and tail accessors, RemoveHead and
    // RemoveTail included, as they dereference the end pointer without a test.
    TYPE& GetHead() { return m_pHead->data; }
    const TYPE& GetHead() const { return m_pHead->data; }
    TYPE& GetTail() { return m_pTail->data; }
    const TYPE& GetTail() const { return m_pTail->data; }

    TYPE RemoveHead() {
        // Copied out first, because RemoveAt deletes the node that holds the value.
        TYPE v = m_pHead->data;
        RemoveAt(m_pHead);
        return v;
    }
    TYPE RemoveTail() {
        TYPE v = m_pTail->data;
        RemoveAt(m_pTail);
        return v;
    }
    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(m_pHead, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(m_pTail, newElement); }
    void AddTail(const CList* pNewList) {
        for (Node* n = pNewList->m_pHead; n; n = n->next)
            AddTail(n->data);
    }
    void AddHead(const CList* pNewList) {
        // Walks from the tail so that the added elements keep their order: putting 1, 2 before 3
        // adds 2, then 1, and gives 1, 2, 3.
        for (Node* n = pNewList->m_pTail; n; n = n->prev)
            AddHead(n->data);
    }
    void RemoveAll() {
        for (Node* n = m_pHead; n;) {
            // The link is read before the node holding it is deleted.
            Node* next = n->next;
            delete n;
            n = next;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return m_pHead; }
    POSITION GetTailPosition() const { return m_pTail; }
    TYPE& GetNext(POSITION& rPosition) {
        Node* n = N(rPosition);
        // The position has already moved on when the element is returned, so a caller that saved
        // the old position may remove that element and continue.
        rPosition = n->next;
        return n->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const { return const_cast<CList*>(this)->GetNext(rPosition); }
    TYPE& GetPrev(POSITION& rPosition) {
        Node* n = N(rPosition);
        rPosition = n->prev;
        return n->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const { return const_cast<CList*>(this)->GetPrev(rPosition); }
    TYPE& GetAt(POSITION position) { return N(position)->data; }
    const TYPE& GetAt(POSITION position) const { return N(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { N(pos)->data = newElement; }
    void RemoveAt(POSITION position) {
        // A node without a predecessor is the head and one without a successor is the tail, so in
        // those cases the list's own end pointer is updated instead of a neighbour's link.
        // Removing the sole element sets both to null.
        Node* n = N(position);
        (n->prev ? n->prev->next : m_pHead) = n->next;
        (n->next ? n->next->prev : m_pTail) = n->prev;
        delete n;
        --m_nCount;
    }
    // A NULL position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
        Node* at = position ? N(position) : m_pHead;
        // The node is created before any link changes, so if the allocation or the element's copy
        // throws, the list is unchanged.
        Node* n = new Node(newElement);
        // In an empty list "at" is null and the new node becomes both head and tail.
        n->next = at;
        n->prev = at ? at->prev : nullptr;
        (n->prev ? n->prev->next : m_pHead) = n;
        (at ? at->prev : m_pTail) = n;
        ++m_nCount;
        return n;
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
        Node* at = position ? N(position) : m_pTail;
        Node* n = new Node(newElement);
        n->prev = at;
        n->next = at ? at->next : nullptr;
        (n->next ? n->next->prev : m_pTail) = n;
        (at ? at->next : m_pHead) = n;
        ++m_nCount;
        return n;
    }
    // The first element equal to searchValue after startAfter (from the head when NULL).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
        // The search begins behind startAfter, so passing the last match finds the next one: in 5,
        // 7, 5 a second call for 5 returns the third element.
        for (Node* n = startAfter ? N(startAfter)->next : m_pHead; n; n = n->next)
            if (n->data == searchValue)
                return n;
        return nullptr;
    }
    POSITION FindIndex(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        Node* n = m_pHead;
        // Walks from the head, so the cost grows with the index; index 2 takes two steps.
        while (nIndex--)
            n = n->next;
        return n;
    }

private:
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};
