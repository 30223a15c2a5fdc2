#pragma once

#include "core/maths/FixedList.h"

#include <cstdint>
#include <utility>

/// A FixedList kept in ascending order of an integer key; KeyOf(element) gives the key. Elements of
/// equal key stay in the order they were inserted.
template <typename T, uint32_t N, typename KeyOf>
class SortedFixedList : public FixedList<T, N>
{
public:
    using Node = typename FixedList<T, N>::Node;

    /// Links the value after every node whose key is not above its own; null when the list is full.
    Node* Insert(const T& value) { return this->InsertBefore(EqualRange(KeyOf{}(value)).second, value); }

    /// The first node whose key is not below the key and the first node whose key is above it; both
    /// the same node when no node has the key.
    std::pair<Node*, Node*> EqualRange(int key)
    {
        Node* first = this->Head();
        while (first != this->End() && KeyOf{}(first->m_value) < key)
        {
            first = first->m_next;
        }
        Node* last = first;
        while (last != this->End() && !(key < KeyOf{}(last->m_value)))
        {
            last = last->m_next;
        }
        return {first, last};
    }

    // Only Insert keeps the order.
    Node* PushBack(const T&) = delete;
    Node* PushFront(const T&) = delete;
};
