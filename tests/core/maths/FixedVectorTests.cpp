/*
 * Checks containers of fixed capacity that keep their elements side by side: a plain vector, a map
 * held as a row of pairs, and a sorted array. Elements stay packed from the start, so an erase
 * moves the later ones down, and an insertion beyond the capacity is refused without disturbing
 * what is there. They differ in the slot an erase frees: the vector leaves its old content in
 * place, while the map and the sorted array reset it.
 */
#include "core/maths/FixedPairMap.h"
#include "core/maths/FixedVector.h"
#include "core/maths/SortedFixedArray.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

template <typename Container>
std::vector<int> Values(const Container& container)
{
    return std::vector<int>(container.begin(), container.end());
}

TEST(FixedVector, AFullVectorRefusesAPushAndKeepsItsElements)
{
    FixedVector<int, 3> vector;
    EXPECT_TRUE(vector.PushBack(1));
    EXPECT_TRUE(vector.PushBack(2));
    EXPECT_TRUE(vector.PushBack(3));
    EXPECT_TRUE(vector.IsFull());
    EXPECT_FALSE(vector.PushBack(4));
    EXPECT_EQ(vector.Count(), 3u);
    EXPECT_EQ(Values(vector), (std::vector<int>{1, 2, 3}));
}

TEST(FixedVector, EraseMovesLaterElementsDownAndTheVacatedSlotKeepsItsOldContent)
{
    FixedVector<int, 5> vector;
    for (int value : {10, 20, 30, 40})
    {
        vector.PushBack(value);
    }
    int* const position = vector.Erase(vector.begin() + 1);
    EXPECT_EQ(position, vector.begin() + 1);
    EXPECT_EQ(*position, 30);
    EXPECT_EQ(Values(vector), (std::vector<int>{10, 30, 40}));
    // Index 3 is past the count of 3 but inside the room for 5. The 40 went down to index 2 and
    // its old slot was not cleared.
    EXPECT_EQ(vector[3], 40);
}

TEST(FixedVector, ErasingTheEndOrOutsideChangesNothing)
{
    FixedVector<int, 4> vector;
    vector.PushBack(1);
    vector.PushBack(2);
    EXPECT_EQ(vector.Erase(vector.end()), nullptr);
    // This lies inside the room for four but past the two elements, so the limit is the count and
    // not the capacity. A refused erase answers null, whereas a failed Find answers end().
    EXPECT_EQ(vector.Erase(vector.begin() + 3), nullptr);
    EXPECT_EQ(vector.Erase(vector.begin() - 1), nullptr);
    EXPECT_EQ(Values(vector), (std::vector<int>{1, 2}));
}

TEST(FixedVector, FindAnswersTheFirstEqualElementOrTheEnd)
{
    FixedVector<int, 4> vector;
    for (int value : {4, 6, 4})
    {
        vector.PushBack(value);
    }
    EXPECT_EQ(vector.Find(4), vector.begin());
    EXPECT_EQ(vector.Find(6), vector.begin() + 1);
    EXPECT_EQ(vector.Find(5), vector.end());
}

TEST(FixedVector, ForEachTakesTheEndOnceBeforeTheFirstCall)
{
    FixedVector<int, 8> vector;
    vector.PushBack(1);
    vector.PushBack(2);
    std::vector<int> visited;
    vector.ForEach([&](int& value) {
        visited.push_back(value);
        // Were the end read again at each step, the pushed values would be visited as well: 10
        // would push 100, and so on until the vector held 8.
        vector.PushBack(value * 10);
    });
    EXPECT_EQ(visited, (std::vector<int>{1, 2}));
    EXPECT_EQ(Values(vector), (std::vector<int>{1, 2, 10, 20}));
}

// ---------------------------------------------------------------------------------------------

using Map = FixedPairMap<int, int, 4>;

std::vector<std::pair<int, int>> Pairs(Map& map)
{
    std::vector<std::pair<int, int>> pairs;
    for (const auto& pair : map)
    {
        pairs.emplace_back(pair.m_key, pair.m_value);
    }
    return pairs;
}

TEST(FixedPairMap, SettingAnExistingKeyKeepsItsPosition)
{
    Map map;
    EXPECT_TRUE(map.Set(3, 30));
    EXPECT_TRUE(map.Set(1, 10));
    EXPECT_TRUE(map.Set(3, 33));
    // Pairs stay in the order of their first insertion, not sorted: 3 comes before 1, and the
    // update to 33 happens in place.
    EXPECT_EQ(Pairs(map), (std::vector<std::pair<int, int>>{{3, 33}, {1, 10}}));
    ASSERT_NE(map.Find(3), nullptr);
    EXPECT_EQ(*map.Find(3), 33);
    EXPECT_EQ(map.Find(2), nullptr);
}

TEST(FixedPairMap, RemovingAKeyMovesLaterPairsDownAndClearsTheFreedSlot)
{
    Map map;
    map.Set(1, 10);
    map.Set(2, 20);
    map.Set(3, 30);
    EXPECT_TRUE(map.Remove(1));
    EXPECT_EQ(Pairs(map), (std::vector<std::pair<int, int>>{{2, 20}, {3, 30}}));
    EXPECT_EQ(map.Slot(2).m_key, 0);
    EXPECT_EQ(map.Slot(2).m_value, 0);
    EXPECT_FALSE(map.Remove(7));
    EXPECT_EQ(map.Count(), 2u);
}

TEST(FixedPairMap, AFullMapRefusesANewKeyButStillUpdates)
{
    Map map;
    for (int key = 1; key <= 4; ++key)
    {
        ASSERT_TRUE(map.Set(key, key));
    }
    EXPECT_FALSE(map.Set(5, 5));
    // The existing key has to be looked for before the room is checked, or this update would be
    // refused like key 5.
    EXPECT_TRUE(map.Set(4, 44));
    EXPECT_EQ(map.Count(), 4u);
    EXPECT_EQ(*map.Find(4), 44);
}

// ---------------------------------------------------------------------------------------------

using SortedInts = SortedFixedArray<int, 6, std::less<int>>;

// m_lower and m_upper are distances from begin(): to the first element not below m_value and to
// the first one above it.
struct BoundCase
{
    int m_value;
    long m_lower;
    long m_upper;
};

/// The array 3, 3, 5, 7, 9 in a room for six, filled out of order.
class SortedFixedArrayTest : public ::testing::Test
{
protected:
    SortedFixedArrayTest()
    {
        for (int value : {7, 3, 5, 3, 9})
        {
            m_array.Insert(value);
        }
    }
    SortedInts m_array;
};

// WithParamInterface adds the parameter to a fixture that already derives from Test; TestWithParam
// would bring in Test a second time.
class SortedFixedArrayBoundTest : public SortedFixedArrayTest, public ::testing::WithParamInterface<BoundCase>
{
};

TEST_P(SortedFixedArrayBoundTest, BoundsFindTheRangeOfEqualElements)
{
    ASSERT_EQ(Values(m_array), (std::vector<int>{3, 3, 5, 7, 9}));
    EXPECT_EQ(m_array.LowerBound(GetParam().m_value) - m_array.begin(), GetParam().m_lower);
    EXPECT_EQ(m_array.UpperBound(GetParam().m_value) - m_array.begin(), GetParam().m_upper);
    const auto [first, last] = m_array.EqualRange(GetParam().m_value);
    EXPECT_EQ(first - m_array.begin(), GetParam().m_lower);
    EXPECT_EQ(last - m_array.begin(), GetParam().m_upper);
}

// 3 occupies indices 0 and 1, hence 0 and 2. For the missing 6 both bounds are 3, where it would
// go in before 7; for 10 both are 5, the end.
INSTANTIATE_TEST_SUITE_P(Values, SortedFixedArrayBoundTest,
                         ::testing::Values(BoundCase{3, 0, 2}, BoundCase{5, 2, 3}, BoundCase{6, 3, 3},
                                           BoundCase{1, 0, 0}, BoundCase{9, 4, 5}, BoundCase{10, 5, 5}),
                         [](const testing::TestParamInfo<BoundCase>& entry) {
                             return TestNames::Join("Value", entry.param.m_value, "Lower", entry.param.m_lower, "Upper",
                                                    entry.param.m_upper);
                         });

TEST_F(SortedFixedArrayTest, EraseClearsTheFreedSlotAndAFullArrayRefusesAnInsert)
{
    m_array.Erase(m_array.LowerBound(5));
    EXPECT_EQ(Values(m_array), (std::vector<int>{3, 3, 7, 9}));
    EXPECT_EQ(m_array[4], 0);
    ASSERT_NE(m_array.Insert(4), nullptr);
    ASSERT_NE(m_array.Insert(8), nullptr);
    // 4 and 8 have brought the count to six, so even a value that belongs at the front is refused.
    EXPECT_EQ(m_array.Insert(1), nullptr);
    EXPECT_EQ(Values(m_array), (std::vector<int>{3, 3, 4, 7, 8, 9}));
}

} // namespace
