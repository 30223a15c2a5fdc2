/*
 * Links records through their own members, so adding and removing take constant time, and a record
 * can be in only one list at a time.
 */
#pragma once

#include <cstdint>

/// A doubly linked list through the m_prev / m_next links of its records; it owns none of them.
template <typename T>
struct ParticleList
{
    T* m_first = nullptr;
    T* m_last = nullptr;
    uint32_t m_count = 0;

    bool IsEmpty() const { return m_first == nullptr; }

    void PushBack(T* node)
    {
        node->m_prev = m_last;
        node->m_next = nullptr;
        if (m_last != nullptr)
            m_last->m_next = node;
        else
            m_first = node;
        m_last = node;
        ++m_count;
    }

    // The node must be in this list; nothing checks it, and the ends and count depend on it.
    void Remove(T* node)
    {
        if (node->m_prev != nullptr)
            node->m_prev->m_next = node->m_next;
        else
            m_first = node->m_next;
        if (node->m_next != nullptr)
            node->m_next->m_prev = node->m_prev;
        else
            m_last = node->m_prev;
        node->m_prev = node->m_next = nullptr;
        --m_count;
    }

    // Leaves the nodes' own links as they were.
    void Clear()
    {
        m_first = m_last = nullptr;
        m_count = 0;
    }
};
