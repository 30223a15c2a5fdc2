#pragma once

#include <cstdint>

/// One node of a best-first search: its place in the found path, its costs and its state.
template <typename State>
struct SearchNode
{
    SearchNode* m_parent = nullptr;
    SearchNode* m_child = nullptr;
    float m_g = 0.0f;
    float m_h = 0.0f;
    float m_f = 0.0f;
    State m_state{};
    SearchNode* m_poolNext = nullptr;
    SearchNode* m_poolPrevious = nullptr;
};

/// A fixed pool of search nodes shared by every search of one kind; it never allocates.
template <typename State, uint32_t N = 1000>
class SearchNodePool
{
public:
    using Node = SearchNode<State>;
    static constexpr uint32_t kCapacity = N;

    SearchNodePool()
    {
        for (uint32_t i = 0; i < N; ++i)
        {
            m_nodes[i].m_poolNext = i + 1 < N ? &m_nodes[i + 1] : nullptr;
            m_nodes[i].m_poolPrevious = i > 0 ? &m_nodes[i - 1] : nullptr;
        }
        m_free = m_nodes;
    }
    SearchNodePool(const SearchNodePool&) = delete;
    SearchNodePool& operator=(const SearchNodePool&) = delete;

    /// A cleared node holding the state, or null when all are in use.
    Node* Take(const State& state)
    {
        Node* const node = m_free;
        if (node == nullptr)
            return nullptr;
        m_free = node->m_poolNext;
        if (m_free != nullptr)
            m_free->m_poolPrevious = nullptr;
        *node = Node{};
        node->m_state = state;
        ++m_inUse;
        return node;
    }

    /// Puts a node taken from this pool back.
    void Give(Node* node)
    {
        if (node == nullptr)
            return;
        node->m_poolPrevious = nullptr;
        node->m_poolNext = m_free;
        if (m_free != nullptr)
            m_free->m_poolPrevious = node;
        m_free = node;
        --m_inUse;
    }

    uint32_t GetInUse() const { return m_inUse; }
    const uint32_t* GetInUseCounter() const { return &m_inUse; }

private:
    Node m_nodes[N];
    Node* m_free = nullptr;
    uint32_t m_inUse = 0;
};
