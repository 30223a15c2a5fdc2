#pragma once

#include <cstdint>

/// A doubly linked list whose N nodes live inline; it never allocates. Released nodes go on a free
/// chain threaded through their first link, which ends in the never-used part of the array, so the
/// array needs no preparation and freed nodes are reused first. A sentinel node closes the ring.
/// Adding to a full list is refused (null).
template <typename T, uint32_t N>
class FixedList
{
public:
    /// One element and its two links.
    struct Node
    {
        Node* m_next = nullptr;
        Node* m_previous = nullptr;
        T m_value{};
    };

    /// Walks the nodes from the head to the sentinel.
    class Iterator
    {
    public:
        explicit Iterator(Node* node) : m_node(node) {}
        T& operator*() const { return m_node->m_value; }
        T* operator->() const { return &m_node->m_value; }
        Iterator& operator++()
        {
            m_node = m_node->m_next;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_node == other.m_node; }
        Node* GetNode() const { return m_node; }

    private:
        Node* m_node;
    };

    static constexpr uint32_t kCapacity = N;

    FixedList()
    {
        m_sentinel.m_next = &m_sentinel;
        m_sentinel.m_previous = &m_sentinel;
    }
    // Nodes point into the object itself.
    FixedList(const FixedList&) = delete;
    FixedList& operator=(const FixedList&) = delete;

    /// Takes the next node to hand out and stores the value in it; the node is not linked yet.
    /// Null when all N nodes are in use.
    Node* AllocateNode(const T& value)
    {
        Node* const node = m_nextToHandOut;
        if (m_freeCount > 0)
        {
            m_nextToHandOut = node->m_next;
            --m_freeCount;
        }
        else if (node == m_nodes + N)
        {
            return nullptr;
        }
        else
        {
            m_nextToHandOut = node + 1;
        }
        node->m_value = value;
        ++m_count;
        return node;
    }

    /// Puts an unlinked node at the head of the free chain.
    void ReleaseNode(Node* node)
    {
        node->m_next = m_nextToHandOut;
        m_nextToHandOut = node;
        ++m_freeCount;
        --m_count;
    }

    /// Links a new node before the position (a node of this list, or End()); null when full.
    Node* InsertBefore(Node* position, const T& value)
    {
        Node* const node = AllocateNode(value);
        if (node == nullptr)
        {
            return nullptr;
        }
        node->m_next = position;
        node->m_previous = position->m_previous;
        position->m_previous->m_next = node;
        position->m_previous = node;
        return node;
    }

    /// Links a new node at the tail; null (nothing added) when full.
    Node* PushBack(const T& value) { return InsertBefore(End(), value); }
    /// Links a new node at the head; null (nothing added) when full.
    Node* PushFront(const T& value) { return InsertBefore(Head(), value); }

    /// Unlinks and releases the node; answers the node after it. Erasing End(), or a node that is
    /// not one of this list's, changes nothing and answers End().
    Node* Erase(Node* node)
    {
        if (!IsArrayNode(node))
        {
            return End();
        }
        Node* const following = node->m_next;
        node->m_previous->m_next = following;
        following->m_previous = node->m_previous;
        ReleaseNode(node);
        return following;
    }

    /// Erases the head node; an empty list stays empty.
    void PopFront() { Erase(Head()); }

    /// Erases every node whose value equals the given one.
    void RemoveValue(const T& value)
    {
        for (Node* node = Head(); node != End();)
        {
            node = node->m_value == value ? Erase(node) : node->m_next;
        }
    }

    /// Erases every node.
    void Clear()
    {
        for (Node* node = Head(); node != End();)
        {
            node = Erase(node);
        }
    }

    /// The first node from the head whose value equals the given one, or End().
    Node* Find(const T& value)
    {
        Node* node = Head();
        while (node != End() && !(node->m_value == value))
        {
            node = node->m_next;
        }
        return node;
    }

    Node* Head() { return m_sentinel.m_next; }
    Node* Tail() { return m_sentinel.m_previous; }
    /// The sentinel: what walks and finds reach past the last node.
    Node* End() { return &m_sentinel; }

    Iterator begin() { return Iterator(Head()); }
    Iterator end() { return Iterator(End()); }

    uint32_t Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    bool IsFull() const { return m_count == N; }

private:
    bool IsArrayNode(const Node* node) const
    {
        const uintptr_t start = reinterpret_cast<uintptr_t>(m_nodes);
        const uintptr_t at = reinterpret_cast<uintptr_t>(node);
        return at >= start && at - start < sizeof m_nodes && (at - start) % sizeof(Node) == 0;
    }

    Node m_nodes[N];
    Node* m_nextToHandOut = m_nodes; ///< free-chain head while m_freeCount > 0, else the first never-used node
    uint32_t m_freeCount = 0;
    uint32_t m_count = 0;
    Node m_sentinel;
};

/// The first node from the head whose value equals the given one, or the list's sentinel.
template <typename T, uint32_t N>
typename FixedList<T, N>::Node* FindListNode(FixedList<T, N>& list, const T& value)
{
    return list.Find(value);
}
