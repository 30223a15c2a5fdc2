#pragma once

#include "ai/pursuit/navigation/SearchNodePool.h"

#include <cstdint>

/// Where a search stands.
enum ESearchState : uint8_t
{
    ESearchState_Idle = 1,
    ESearchState_Searching = 2,
    ESearchState_Found = 3,
    ESearchState_Failed = 4,
    ESearchState_Exhausted = 5
};

/// Costs at or above this are impassable; the impassable cost itself.
inline constexpr float kSearchImpassable = 999998.0f;
inline constexpr float kSearchNoWay = 999999.0f;
/// An estimate above this counts as far: duplicates are then looked for.
inline constexpr float kSearchFarEstimate = 500000.0f;

/// A best-first search over a graph's states, advanced a bounded number of expansions per call and
/// taking its nodes from a shared pool. The graph answers
///   bool Equal(const State&, const State&) const,
///   float Estimate(const State& from, const State& goal) const and
///   bool Expand(PathSearch&, const State&, float g)
/// and adds each successor through AddSuccessor (false from Expand: the pool ran dry).
template <typename State, typename Graph>
class PathSearch
{
public:
    using Node = SearchNode<State>;
    using Pool = SearchNodePool<State>;

    static constexpr uint32_t kHeapCapacity = 600;
    static constexpr uint32_t kClosedCapacity = 300;
    static constexpr uint32_t kSuccessorCapacity = 10;
    static constexpr uint32_t kMaxPathNodes = 254;

    PathSearch() = default;
    PathSearch(const PathSearch&) = delete;
    PathSearch& operator=(const PathSearch&) = delete;
    ~PathSearch() { Release(); }

    void Bind(Graph* graph, Pool* pool)
    {
        Release();
        m_graph = graph;
        m_pool = pool;
        m_inUse = pool != nullptr ? pool->GetInUseCounter() : nullptr;
        m_state = ESearchState_Idle;
    }

    void Start(const State& start, const State& goal) { Start(start, start, goal, goal); }

    /// Starts a search from one or two starts toward one or two goals.
    void Start(const State& start, const State& secondStart, const State& goal, const State& secondGoal)
    {
        Release();
        if (m_graph == nullptr || m_pool == nullptr)
            return;
        const bool twoStarts = !m_graph->Equal(start, secondStart);
        const bool twoGoals = !m_graph->Equal(goal, secondGoal);
        m_goal = m_pool->Take(goal);
        m_secondGoal = twoGoals ? m_pool->Take(secondGoal) : m_goal;
        m_start = m_pool->Take(start);
        m_secondStart = twoStarts ? m_pool->Take(secondStart) : m_start;
        m_goalCount = twoGoals ? 2 : 1;
        m_expansions = 0;
        m_pathLength = 0;
        m_state = ESearchState_Searching;
        if (m_goal == nullptr || m_secondGoal == nullptr || m_start == nullptr || m_secondStart == nullptr)
        {
            // The pool ran dry: give back what was taken.
            GiveBackStartAndGoals();
            m_state = ESearchState_Exhausted;
            return;
        }
        Node* starts[2] = {m_start, m_secondStart};
        for (uint32_t i = 0; i < (twoStarts ? 2u : 1u); ++i)
        {
            starts[i]->m_g = 0.0f;
            starts[i]->m_h = starts[i]->m_f = EstimateToGoals(starts[i]->m_state);
            Push(starts[i]);
        }
        m_best = m_secondStart->m_h < m_start->m_h ? m_secondStart : m_start;
        m_fullBookkeeping = m_start->m_h > kSearchFarEstimate ? 1 : 0;
    }

    /// One expansion; answers the state.
    ESearchState Step()
    {
        if (m_state != ESearchState_Searching)
            return m_state;
        if (m_heapCount == 0)
            return m_state = ESearchState_Failed;
        ++m_expansions;
        Node* const node = Pop();
        if (m_graph->Equal(node->m_state, m_goal->m_state) || m_graph->Equal(node->m_state, m_secondGoal->m_state))
        {
            if (m_secondGoal == m_goal)
                m_secondGoal = node;
            m_pool->Give(m_goal);
            m_goal = node;
            return m_state = ExtractPath();
        }
        if (m_closedCount >= kClosedCapacity)
        {
            // No room to close it: the search ends here, the node kept where Release finds it.
            Push(node);
            return m_state = ESearchState_Exhausted;
        }
        m_successorCount = 0;
        if (!m_graph->Expand(*this, node->m_state, node->m_g))
        {
            for (uint32_t i = 0; i < m_successorCount; ++i)
                m_pool->Give(m_successors[i]);
            m_successorCount = 0;
            m_closed[m_closedCount++] = node;
            return m_state = ESearchState_Exhausted;
        }
        if (m_successorCount > 0 && node->m_h < m_best->m_h - 0.5f)
            m_best = node;
        for (uint32_t i = 0; i < m_successorCount; ++i)
        {
            Node* const successor = m_successors[i];
            if (m_fullBookkeeping != 0 && IsDuplicate(successor))
            {
                m_pool->Give(successor);
                continue;
            }
            successor->m_parent = node;
            successor->m_h = EstimateToGoals(successor->m_state);
            successor->m_f = successor->m_g + successor->m_h;
            if (m_heapCount >= kHeapCapacity)
            {
                m_pool->Give(successor);
                m_state = ESearchState_Exhausted;
                continue;
            }
            Push(successor);
        }
        m_successorCount = 0;
        m_closed[m_closedCount++] = node;
        return m_state;
    }

    /// Steps until the search ends.
    ESearchState RunToEnd()
    {
        while (Step() == ESearchState_Searching)
        {
        }
        return m_state;
    }

    /// Steps at most `limit` times while the search runs.
    ESearchState Run(uint32_t limit)
    {
        for (uint32_t i = 0; i < limit && m_state == ESearchState_Searching; ++i)
            Step();
        return m_state;
    }

    /// Takes the path to the best node found so far as the result: 3, or 4 when it is too long.
    ESearchState TakeBestPartial(bool keepGoal)
    {
        if (m_state == ESearchState_Idle || m_state == ESearchState_Found || m_best == nullptr || m_goal == nullptr)
            return m_state;
        if (m_best == m_start || m_best == m_secondStart)
        {
            if (keepGoal)
                CopyInto(*m_goal, *m_best, false);
            m_goal->m_parent = nullptr;
            m_goal->m_child = nullptr;
            m_pathStart = m_goal;
            m_pathLength = 1;
            return m_state = ESearchState_Found;
        }
        CopyInto(*m_goal, *m_best, true);
        return m_state = ExtractPath();
    }

    /// The found path's first state, or null.
    const State* First()
    {
        m_cursor = m_state == ESearchState_Found ? m_pathStart : nullptr;
        return m_cursor != nullptr ? &m_cursor->m_state : nullptr;
    }
    /// The next state along the found path, or null at its end.
    const State* Next()
    {
        if (m_cursor == nullptr || m_cursor == m_goal)
        {
            m_cursor = nullptr;
            return nullptr;
        }
        m_cursor = m_cursor->m_child;
        return m_cursor != nullptr ? &m_cursor->m_state : nullptr;
    }

    /// Gives every node back to the pool; nothing happens while idle.
    void Release()
    {
        if (m_state == ESearchState_Idle)
            return;
        for (uint32_t i = 0; i < m_heapCount; ++i)
            m_pool->Give(m_heap[i]);
        for (uint32_t i = 0; i < m_closedCount; ++i)
            m_pool->Give(m_closed[i]);
        for (uint32_t i = 0; i < m_successorCount; ++i)
            m_pool->Give(m_successors[i]);
        for (uint32_t i = 0; i < m_orphanCount; ++i)
            m_pool->Give(m_orphans[i]);
        if (m_secondGoal != nullptr && m_secondGoal != m_goal && !IsListed(m_secondGoal))
            m_pool->Give(m_secondGoal);
        if (m_goal != nullptr && !IsListed(m_goal))
            m_pool->Give(m_goal);
        m_heapCount = m_closedCount = m_successorCount = m_orphanCount = 0;
        m_start = m_secondStart = m_goal = m_secondGoal = m_best = m_cursor = m_pathStart = nullptr;
        m_pathLength = 0;
        m_state = ESearchState_Idle;
    }

    /// Adds a successor of the state being expanded with its cost so far; false when the pool ran
    /// dry (the graph then ends its expansion with failure). Past ten successors nothing is added.
    bool AddSuccessor(const State& state, float g)
    {
        if (m_successorCount >= kSuccessorCapacity)
            return true;
        Node* const node = m_pool->Take(state);
        if (node == nullptr)
            return false;
        node->m_g = g;
        m_successors[m_successorCount++] = node;
        return true;
    }
    bool HasSuccessorRoom() const { return m_successorCount < kSuccessorCapacity; }

    ESearchState GetState() const { return m_state; }
    uint32_t GetExpansions() const { return m_expansions; }
    uint32_t GetPathLength() const { return m_pathLength; }
    uint32_t GetOpenCount() const { return m_heapCount; }
    uint32_t GetClosedCount() const { return m_closedCount; }
    uint32_t GetGoalCount() const { return m_goalCount; }
    const Node* GetBest() const { return m_best; }
    Graph* GetGraph() const { return m_graph; }
    /// The pool's count of nodes in use.
    uint32_t GetPoolInUse() const { return m_inUse != nullptr ? *m_inUse : 0; }

    /// Set by the owners: a search was started and not yet consumed.
    uint8_t m_pending = 0;

private:
    float EstimateToGoals(const State& state) const
    {
        const float toGoal = m_graph->Estimate(state, m_goal->m_state);
        const float toSecond = m_goalCount == 2 ? m_graph->Estimate(state, m_secondGoal->m_state) : kSearchNoWay;
        return toSecond < toGoal ? toSecond : toGoal;
    }

    static void CopyInto(Node& target, const Node& source, bool withParent)
    {
        target.m_g = source.m_g;
        target.m_h = source.m_h;
        target.m_f = source.m_f;
        target.m_state = source.m_state;
        target.m_parent = withParent ? source.m_parent : nullptr;
    }

    /// Walks the parents back from the goal, linking children; 3, or 4 past 254 nodes.
    ESearchState ExtractPath()
    {
        Node* node = m_goal;
        node->m_child = nullptr;
        uint32_t count = 1;
        while (node->m_parent != nullptr)
        {
            if (count >= kMaxPathNodes)
            {
                m_pathLength = 0;
                return ESearchState_Failed;
            }
            node->m_parent->m_child = node;
            node = node->m_parent;
            ++count;
        }
        m_pathStart = node;
        m_pathLength = count;
        return ESearchState_Found;
    }

    bool IsDuplicate(Node* successor)
    {
        for (uint32_t i = 0; i < m_heapCount; ++i)
        {
            Node* const open = m_heap[i];
            if (!m_graph->Equal(open->m_state, successor->m_state))
                continue;
            if (successor->m_g >= open->m_g)
                return true;
            m_heap[i] = m_heap[--m_heapCount];
            m_pool->Give(open);
            for (uint32_t j = m_heapCount / 2; j-- > 0;)
                SiftDown(j);
            return false;
        }
        for (uint32_t i = 0; i < m_closedCount; ++i)
        {
            Node* const closed = m_closed[i];
            if (!m_graph->Equal(closed->m_state, successor->m_state))
                continue;
            if (closed->m_g <= successor->m_g + 0.005f || m_orphanCount >= kClosedCapacity)
                return true;
            // The closed node may be a parent still: it leaves the list and stays out of the pool
            // until the search is released.
            m_closed[i] = m_closed[--m_closedCount];
            m_orphans[m_orphanCount++] = closed;
            return false;
        }
        return false;
    }

    bool IsListed(const Node* node) const
    {
        for (uint32_t i = 0; i < m_heapCount; ++i)
            if (m_heap[i] == node)
                return true;
        for (uint32_t i = 0; i < m_closedCount; ++i)
            if (m_closed[i] == node)
                return true;
        return false;
    }

    void GiveBackStartAndGoals()
    {
        if (m_secondGoal != m_goal)
            m_pool->Give(m_secondGoal);
        m_pool->Give(m_goal);
        if (m_secondStart != m_start)
            m_pool->Give(m_secondStart);
        m_pool->Give(m_start);
        m_start = m_secondStart = m_goal = m_secondGoal = nullptr;
    }

    void Push(Node* node)
    {
        uint32_t at = m_heapCount++;
        m_heap[at] = node;
        while (at > 0)
        {
            const uint32_t parent = (at - 1) / 2;
            if (!(m_heap[at]->m_f < m_heap[parent]->m_f))
                break;
            Swap(at, parent);
            at = parent;
        }
    }

    Node* Pop()
    {
        Node* const top = m_heap[0];
        m_heap[0] = m_heap[--m_heapCount];
        SiftDown(0);
        return top;
    }

    void SiftDown(uint32_t at)
    {
        for (;;)
        {
            const uint32_t left = at * 2 + 1;
            const uint32_t right = left + 1;
            uint32_t least = at;
            if (left < m_heapCount && m_heap[left]->m_f < m_heap[least]->m_f)
                least = left;
            if (right < m_heapCount && m_heap[right]->m_f < m_heap[least]->m_f)
                least = right;
            if (least == at)
                return;
            Swap(at, least);
            at = least;
        }
    }

    void Swap(uint32_t a, uint32_t b)
    {
        Node* const held = m_heap[a];
        m_heap[a] = m_heap[b];
        m_heap[b] = held;
    }

    Graph* m_graph = nullptr;
    Pool* m_pool = nullptr;
    const uint32_t* m_inUse = nullptr;
    Node* m_heap[kHeapCapacity] = {};
    uint32_t m_heapCount = 0;
    Node* m_closed[kClosedCapacity] = {};
    uint32_t m_closedCount = 0;
    Node* m_orphans[kClosedCapacity] = {};
    uint32_t m_orphanCount = 0;
    Node* m_successors[kSuccessorCapacity] = {};
    uint32_t m_successorCount = 0;
    Node* m_start = nullptr;
    Node* m_secondStart = nullptr;
    Node* m_goal = nullptr;
    Node* m_secondGoal = nullptr;
    Node* m_pathStart = nullptr;
    uint32_t m_goalCount = 1;
    ESearchState m_state = ESearchState_Idle;
    Node* m_cursor = nullptr;
    Node* m_best = nullptr;
    uint32_t m_expansions = 0;
    uint32_t m_pathLength = 0;
    uint8_t m_fullBookkeeping = 0;
};
