/*
 * Exercises a doubly linked list with a fixed number of nodes, and a sorted list, looking both at
 * the values and at which nodes are handed out. A node comes from the chain of released nodes
 * first and from the never-used part after that; pushing takes a node and links it in, erasing
 * unlinks it and gives it back. End() returns a sentinel that stops a walk and stands for "not
 * found".
 */
#include "core/maths/FixedList.h"
#include "core/maths/SortedFixedList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using IntList = FixedList<int, 6>;
using Node = IntList::Node;

std::vector<int> Values(IntList& list)
{
    std::vector<int> values;
    for (int value : list)
    {
        values.push_back(value);
    }
    return values;
}

/// Index of a node in the list's inline array, found from the address of the first array node.
class FixedListTest : public ::testing::Test
{
protected:
    FixedListTest()
    {
        // The first node ever handed out is the first array node.
        m_firstNode = m_list.AllocateNode(0);
        // The list is empty again, but node 0 now sits on the released chain and the never-used
        // part begins at node 1. The next nodes handed out are still 0, 1, 2, so the tests can
        // count from 0.
        m_list.ReleaseNode(m_firstNode);
    }

    // Holds only for nodes of m_list's own array; subtracting the address of a node elsewhere is
    // undefined.
    long IndexOf(const Node* node) const { return node - m_firstNode; }

    IntList m_list;
    Node* m_firstNode = nullptr;
};

TEST_F(FixedListTest, AReleasedNodeIsReusedThenTheNeverUsedPartContinues)
{
    Node* const a = m_list.AllocateNode(1);
    Node* const b = m_list.AllocateNode(2);
    Node* const c = m_list.AllocateNode(3);
    EXPECT_EQ(IndexOf(a), 0);
    EXPECT_EQ(IndexOf(b), 1);
    EXPECT_EQ(IndexOf(c), 2);
    m_list.ReleaseNode(b);
    EXPECT_EQ(m_list.AllocateNode(4), b);
    EXPECT_EQ(IndexOf(m_list.AllocateNode(5)), 3);
    // None of these nodes was linked in, so the count follows allocation and release: five taken,
    // one given back.
    EXPECT_EQ(m_list.Count(), 4u);
}

TEST_F(FixedListTest, ARefilledListUsesReleasedNodesBeforeTheNeverUsedPart)
{
    for (int value = 1; value <= 3; ++value)
    {
        ASSERT_NE(m_list.PushBack(value), nullptr);
    }
    m_list.Clear();
    EXPECT_TRUE(m_list.IsEmpty());
    std::vector<long> indices;
    for (int value = 1; value <= 5; ++value)
    {
        indices.push_back(IndexOf(m_list.PushBack(value)));
    }
    // Clear erases head first, so the chain gives back the last node erased first.
    EXPECT_EQ(indices, (std::vector<long>{2, 1, 0, 3, 4}));
    // The order of the walk comes from the links alone, so it does not matter that the nodes lie
    // at 2, 1, 0, 3, 4.
    EXPECT_EQ(Values(m_list), (std::vector<int>{1, 2, 3, 4, 5}));
}

struct PushCase
{
    std::string m_name;
    std::string m_operations; ///< 'b' push back, 'f' push front, 'p' pop front; pushes use 1, 2, 3...
    std::vector<int> m_expected;
};

class FixedListOrderTest : public ::testing::TestWithParam<PushCase>
{
};

TEST_P(FixedListOrderTest, WalksFromTheHeadInTheExpectedOrder)
{
    IntList list;
    int next = 1;
    for (char operation : GetParam().m_operations)
    {
        if (operation == 'b')
        {
            ASSERT_NE(list.PushBack(next++), nullptr);
        }
        else if (operation == 'f')
        {
            ASSERT_NE(list.PushFront(next++), nullptr);
        }
        else
        {
            list.PopFront();
        }
    }
    EXPECT_EQ(Values(list), GetParam().m_expected);
    EXPECT_EQ(list.Count(), GetParam().m_expected.size());
    std::vector<int> backwards;
    // The walk back follows m_previous, so a push or pop that mends the links in one direction and
    // not the other is caught. Inserting at the front turns the values round for the comparison.
    for (Node* node = list.Tail(); node != list.End(); node = node->m_previous)
    {
        backwards.insert(backwards.begin(), node->m_value);
    }
    EXPECT_EQ(backwards, GetParam().m_expected);
}

// Worked through, bfbf builds 1, then 2 1, then 2 1 3, then 4 2 1 3. In ReuseAfterPops six pushes
// fill the list, so 7 fits only because two pops gave nodes back.
INSTANTIATE_TEST_SUITE_P(Operations, FixedListOrderTest,
                         ::testing::Values(PushCase{"BackKeepsPushOrder", "bbb", {1, 2, 3}},
                                           PushCase{"FrontReverses", "fff", {3, 2, 1}},
                                           PushCase{"Mixed", "bfbf", {4, 2, 1, 3}},
                                           PushCase{"PopFrontTakesTheHead", "bbbp", {2, 3}},
                                           PushCase{"PopOnEmptyDoesNothing", "pbp", {}},
                                           PushCase{"ReuseAfterPops", "bbbbbbppb", {3, 4, 5, 6, 7}}),
                         [](const auto& entry) { return entry.param.m_name; });

TEST_F(FixedListTest, EraseAnswersTheFollowingNodeAndRemoveValueTakesEveryMatch)
{
    for (int value : {5, 7, 5, 9, 5})
    {
        m_list.PushBack(value);
    }
    Node* const seven = m_list.Head()->m_next;
    EXPECT_EQ(m_list.Erase(seven)->m_value, 5);
    EXPECT_EQ(m_list.Erase(m_list.Tail()), m_list.End());
    EXPECT_EQ(Values(m_list), (std::vector<int>{5, 5, 9}));
    m_list.RemoveValue(5);
    EXPECT_EQ(Values(m_list), (std::vector<int>{9}));
    EXPECT_EQ(m_list.Count(), 1u);
}

TEST_F(FixedListTest, FindAnswersTheFirstMatchOrTheSentinel)
{
    Node* const first = m_list.PushBack(4);
    m_list.PushBack(4);
    EXPECT_EQ(FindListNode(m_list, 4), first);
    EXPECT_EQ(FindListNode(m_list, 8), m_list.End());
}

TEST_F(FixedListTest, AFullListRefusesMoreAndStaysIntact)
{
    for (int value = 1; value <= 6; ++value)
    {
        ASSERT_NE(m_list.PushBack(value), nullptr);
    }
    // Six values fit in a list of six, so the sentinel does not use up one of the nodes.
    EXPECT_TRUE(m_list.IsFull());
    EXPECT_EQ(m_list.PushBack(7), nullptr);
    EXPECT_EQ(m_list.PushFront(0), nullptr);
    EXPECT_EQ(m_list.AllocateNode(8), nullptr);
    EXPECT_EQ(Values(m_list), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m_list.Count(), 6u);

    m_list.PopFront();
    EXPECT_NE(m_list.PushBack(7), nullptr);
    EXPECT_EQ(Values(m_list), (std::vector<int>{2, 3, 4, 5, 6, 7}));
}

TEST_F(FixedListTest, ErasingTheSentinelOrAForeignNodeChangesNothing)
{
    m_list.PushBack(1);
    IntList other;
    Node* const foreign = other.PushBack(2);
    // The result of a failed FindListNode can therefore be passed straight to Erase.
    EXPECT_EQ(m_list.Erase(m_list.End()), m_list.End());
    EXPECT_EQ(m_list.Erase(foreign), m_list.End());
    EXPECT_EQ(Values(m_list), (std::vector<int>{1}));
    EXPECT_EQ(Values(other), (std::vector<int>{2}));
}

// ---------------------------------------------------------------------------------------------

/// An entry sorted by its key.
struct KeyedEntry
{
    int m_key = 0;
    // Tells entries with equal keys apart; it takes no part in the ordering.
    char m_tag = 0;
    bool operator==(const KeyedEntry&) const = default;
};

struct KeyOfEntry
{
    int operator()(const KeyedEntry& entry) const { return entry.m_key; }
};

using SortedList = SortedFixedList<KeyedEntry, 8, KeyOfEntry>;

struct RangeCase
{
    std::string m_name;
    int m_key;
    std::string m_range; ///< tags from the first node up to (not including) the second
    char m_firstTag;     ///< tag of the first node of the range, 0 for the sentinel
};

class SortedFixedListTest : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(SortedFixedListTest, EqualRangeBoundsTheNodesOfTheKey)
{
    SortedList list;
    // Inserted out of order; equal keys keep insertion order.
    for (KeyedEntry entry : {KeyedEntry{5, 'd'}, KeyedEntry{1, 'a'}, KeyedEntry{3, 'b'}, KeyedEntry{3, 'c'}})
    {
        ASSERT_NE(list.Insert(entry), nullptr);
    }
    // The range is half open. In a b c d, key 3 gives first = b and last = d; the missing key 4
    // gives d for both, the place where it would go, and 9 gives the sentinel for both.
    const auto [first, last] = list.EqualRange(GetParam().m_key);
    std::string range;
    for (SortedList::Node* node = first; node != last; node = node->m_next)
    {
        range += node->m_value.m_tag;
    }
    EXPECT_EQ(range, GetParam().m_range);
    // The sentinel is tested before the value is read, because it stands for no entry.
    EXPECT_EQ(first == list.End() ? 0 : first->m_value.m_tag, GetParam().m_firstTag);
}

INSTANTIATE_TEST_SUITE_P(Keys, SortedFixedListTest,
                         ::testing::Values(RangeCase{"TwoNodes", 3, "bc", 'b'}, RangeCase{"OneNode", 1, "a", 'a'},
                                           RangeCase{"MissingBetween", 4, "", 'd'},
                                           RangeCase{"MissingBelowAll", 0, "", 'a'},
                                           RangeCase{"MissingAboveAll", 9, "", 0}),
                         [](const auto& entry) { return entry.param.m_name; });

} // namespace
