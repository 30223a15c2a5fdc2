/*
 * Runs the path search over small artificial graphs whose shortest paths and node counts can be
 * worked out by hand. The graph supplies equality, estimates and expansion; the search calls back
 * into it, and the graph hands each neighbour to AddSuccessor. Nodes come from a pool that the rig
 * shares with the search, so the tests release the search and then check that the pool's count is
 * back where it began. Between them the cases reach the limits on path length, open nodes, closed
 * nodes and pool size, and take partial paths from searches that did not reach their goal.
 */
#include "ai/pursuit/navigation/PathSearch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
/// States 0..size-1 on a line, neighbours one apart, cost 1; or, with `m_fan`, a tree in which
/// every state has ten children and the estimate falls with depth, so the open heap only grows.
struct TestGraph
{
    using Search = PathSearch<int32_t, TestGraph>;

    // Exclusive upper end of the line of states; the fan and the grid do not look at it.
    int32_t m_size = 1000;
    bool m_fan = false;
    // Added alike to every estimate on the line or grid, the goal's own included, so it changes
    // the size of the numbers but not their order.
    float m_estimateOffset = 0.0f;
    int32_t m_width = 0; ///< non-zero: states form a grid of this width

    bool Equal(int32_t a, int32_t b) const { return a == b; }
    float Estimate(int32_t from, int32_t goal) const
    {
        // The goal is ignored here. Each level adds 1 to the path cost and takes 1 off the
        // estimate, so their sum stays 1000 at every depth.
        if (m_fan)
            return 1000.0f - float(Depth(from));
        if (m_width > 0)
            return float(std::abs(from % m_width - goal % m_width) + std::abs(from / m_width - goal / m_width)) +
                   m_estimateOffset;
        return float(std::abs(from - goal)) + m_estimateOffset;
    }
    // Counts the steps up to the root, where the parent of a state is (state - 1) / 10: 25 goes to
    // 2 and then to 0, so its depth is 2. Zero and negative states have depth 0.
    static int32_t Depth(int32_t state)
    {
        int32_t depth = 0;
        for (; state > 0; state = (state - 1) / 10)
            ++depth;
        return depth;
    }
    // Passes a refused AddSuccessor straight back as false, leaving the remaining neighbours
    // unoffered; true means that all neighbours in range were taken.
    bool Expand(Search& search, int32_t state, float g)
    {
        if (m_fan)
        {
            for (int32_t k = 1; k <= 10; ++k)
                if (!search.AddSuccessor(state * 10 + k, g + 1.0f))
                    return false;
            return true;
        }
        if (m_width > 0)
        {
            const int32_t x = state % m_width;
            const int32_t y = state / m_width;
            const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            // The range test comes before AddSuccessor because a cell off the side would turn into
            // a valid but wrong state: at width 12, state 12 is x 0, y 1, and its left neighbour
            // would become 11, the end of the row before.
            for (const auto& n : next)
                if (n[0] >= 0 && n[0] < m_width && n[1] >= 0 && n[1] < m_width &&
                    !search.AddSuccessor(n[1] * m_width + n[0], g + 1.0f))
                    return false;
            return true;
        }
        for (const int32_t next : {state - 1, state + 1})
            if (next >= 0 && next < m_size && !search.AddSuccessor(next, g + 1.0f))
                return false;
        return true;
    }
};

// The search is bound to the address of m_graph, so a rig must stay where it was built. Members
// are destroyed in reverse order, so the search goes before the pool and graph it points to.
struct SearchRig
{
    TestGraph m_graph;
    std::unique_ptr<SearchNodePool<int32_t>> m_pool = std::make_unique<SearchNodePool<int32_t>>();
    std::unique_ptr<TestGraph::Search> m_search = std::make_unique<TestGraph::Search>();
    SearchRig() { m_search->Bind(&m_graph, m_pool.get()); }

    // Walks the search's own cursor and copies the states, so the result can still be used after
    // Release. It is empty when First() gives null.
    std::vector<int32_t> Path()
    {
        std::vector<int32_t> states;
        for (const int32_t* state = m_search->First(); state != nullptr; state = m_search->Next())
            states.push_back(*state);
        return states;
    }
};
} // namespace

TEST(PathSearch, StartEqualToGoalGivesTheSingleNode)
{
    SearchRig rig;
    rig.m_search->Start(7, 7);
    // One step is enough, since the start is recognised as the goal when it is popped, before
    // anything is expanded.
    EXPECT_EQ(rig.m_search->Step(), ESearchState_Found);
    EXPECT_EQ(rig.Path(), std::vector<int32_t>{7});
    rig.m_search->Release();
    EXPECT_EQ(rig.m_pool->GetInUse(), 0u);
}

TEST(PathSearch, TwoStartsAndGoalsStopAtTheFirstGoalPopped)
{
    SearchRig rig;
    // The arguments are two starts and then two goals. From 100 to 95 is 5 steps and from 0 to 10
    // is 10, so the second pair wins.
    rig.m_search->Start(0, 100, 10, 95);
    EXPECT_EQ(rig.m_search->RunToEnd(), ESearchState_Found);
    EXPECT_EQ(rig.Path(), (std::vector<int32_t>{100, 99, 98, 97, 96, 95}));
    rig.m_search->Release();
    EXPECT_EQ(rig.m_pool->GetInUse(), 0u);
}

TEST(PathSearch, PathsOf254NodesAreAcceptedAnd255Fail)
{
    // Goal 253 makes a path of the 254 states 0 to 253, and goal 254 needs one more. Both stay
    // below 300 closed nodes, so the path length alone decides.
    for (const auto& [goal, expected] : {std::pair{253, ESearchState_Found}, std::pair{254, ESearchState_Failed}})
    {
        SearchRig rig;
        rig.m_search->Start(0, goal);
        EXPECT_EQ(rig.m_search->RunToEnd(), expected) << goal;
        if (expected == ESearchState_Found)
        {
            EXPECT_EQ(rig.m_search->GetPathLength(), 254u);
            EXPECT_EQ(rig.Path().size(), 254u);
        }
        rig.m_search->Release();
        EXPECT_EQ(rig.m_pool->GetInUse(), 0u);
    }
}

TEST(PathSearch, The601stOpenNodeExhaustsAndTheBestPartialPathStillAnswers)
{
    SearchRig rig;
    rig.m_graph.m_fan = true;
    // Goal -1 can never be reached, as children are numbered from 1 up. Each full expansion pops
    // one node and adds ten, a gain of nine, so about 67 steps fill the 600 places while few nodes
    // are closed.
    rig.m_search->Start(0, -1);
    ESearchState state = ESearchState_Searching;
    uint32_t steps = 0;
    while (state == ESearchState_Searching)
    {
        EXPECT_LE(rig.m_search->GetOpenCount(), 600u);
        state = rig.m_search->Step();
        ++steps;
    }
    EXPECT_EQ(state, ESearchState_Exhausted);
    EXPECT_EQ(rig.m_search->GetOpenCount(), 600u);
    EXPECT_LT(rig.m_search->GetClosedCount(), 300u);
    // Taking the best partial path turns the exhausted search into a found one, after which First
    // and Next work as for a complete path.
    EXPECT_EQ(rig.m_search->TakeBestPartial(false), ESearchState_Found);
    const std::vector<int32_t> path = rig.Path();
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path.front(), 0);
    for (size_t i = 1; i < path.size(); ++i)
        EXPECT_EQ((path[i] - 1) / 10, path[i - 1]) << "each node a child of the one before";
    rig.m_search->Release();
    EXPECT_EQ(rig.m_pool->GetInUse(), 0u);
}

TEST(PathSearch, The301stClosedNodeExhaustsWithEveryNodeReturned)
{
    SearchRig rig;
    // On a line few nodes are open at once, so the closed limit is met long before goal 900.
    rig.m_search->Start(0, 900);
    EXPECT_EQ(rig.m_search->RunToEnd(), ESearchState_Exhausted);
    EXPECT_EQ(rig.m_search->GetClosedCount(), 300u);
    // The best node lies 300 nodes from the start: too long a path to take.
    EXPECT_EQ(rig.m_search->TakeBestPartial(true), ESearchState_Failed);
    EXPECT_EQ(rig.m_search->First(), nullptr);
    rig.m_search->Release();
    EXPECT_EQ(rig.m_pool->GetInUse(), 0u);
}

TEST(PathSearch, ReleaseOnIdleDoesNothingAndThePoolCountReturns)
{
    SearchRig rig;
    // A node taken outside the search: the count must come back to 1 after each Release, which
    // shows that the search returns its own nodes and no others.
    SearchNodePool<int32_t>::Node* held = rig.m_pool->Take(5);
    ASSERT_NE(held, nullptr);
    rig.m_search->Release();
    EXPECT_EQ(rig.m_search->GetState(), ESearchState_Idle);
    EXPECT_EQ(rig.m_pool->GetInUse(), 1u);

    rig.m_search->Start(0, 2, 40, 45);
    rig.m_search->Run(10);
    EXPECT_GT(rig.m_search->GetPoolInUse(), 1u);
    rig.m_search->Release();
    EXPECT_EQ(rig.m_pool->GetInUse(), 1u);
    rig.m_search->Release();
    EXPECT_EQ(rig.m_pool->GetInUse(), 1u);
    rig.m_pool->Give(held);
    EXPECT_EQ(rig.m_pool->GetInUse(), 0u);
}

TEST(PathSearch, BestPartialFromTheStartKeepsOrReplacesTheGoal)
{
    for (const bool keepGoal : {true, false})
    {
        SearchRig rig;
        rig.m_search->Start(50, 80);
        ASSERT_EQ(rig.m_search->GetBest() != nullptr, true);
        // No step has run, so the best node is the start itself. With true the path ends at the
        // state actually reached, 50; with false the requested goal, 80, takes that node's place.
        EXPECT_EQ(rig.m_search->TakeBestPartial(keepGoal), ESearchState_Found);
        EXPECT_EQ(rig.Path(), std::vector<int32_t>{keepGoal ? 50 : 80});
        rig.m_search->Release();
        EXPECT_EQ(rig.m_pool->GetInUse(), 0u);
    }
}

TEST(PathSearch, FarGoalsDropDuplicatesAndStillFindTheShortestPath)
{
    // On a grid every cell is reached along many equal paths; with a far goal each cell is closed
    // at most once, and the shortest path is found.
    SearchRig rig;
    rig.m_graph.m_width = 12;
    // Floats of this size are 1/16 apart, so estimates that differ by a whole step still compare
    // correctly.
    rig.m_graph.m_estimateOffset = 600000.0f;
    rig.m_search->Start(0, 12 * 12 - 1);
    EXPECT_EQ(rig.m_search->RunToEnd(), ESearchState_Found);
    // From corner to corner is 11 + 11 = 22 moves, which makes 23 nodes.
    EXPECT_EQ(rig.m_search->GetPathLength(), 23u);
    EXPECT_LE(rig.m_search->GetClosedCount(), 144u);
    rig.m_search->Release();
    EXPECT_EQ(rig.m_pool->GetInUse(), 0u);
}

TEST(PathSearch, ADryPoolExhaustsTheSearch)
{
    SearchRig rig;
    std::vector<SearchNodePool<int32_t>::Node*> taken;
    // Leaves three nodes free, far fewer than the 51 states on the way to goal 50.
    while (rig.m_pool->GetInUse() < SearchNodePool<int32_t>::kCapacity - 3)
        taken.push_back(rig.m_pool->Take(0));
    rig.m_search->Start(0, 50);
    EXPECT_EQ(rig.m_search->RunToEnd(), ESearchState_Exhausted);
    rig.m_search->Release();
    EXPECT_EQ(rig.m_pool->GetInUse(), SearchNodePool<int32_t>::kCapacity - 3);
    for (auto* node : taken)
        rig.m_pool->Give(node);
}
