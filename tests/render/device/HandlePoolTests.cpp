/*
 * Checks a pool of fixed capacity that stores object pointers and names each by the index of its
 * item. Adding takes the most recently freed item first, then the next one never used, and answers
 * kNoHandle when neither is left. Removing puts an item on the chain of free ones, and reserving
 * again empties the pool and sets a new capacity.
 */
#include "render/device/HandlePool.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Counter
{
    int m_visits = 0;
};

TEST(HandlePoolTest, AddAppendsInOrderAndAFullPoolAnswersNoHandle)
{
    HandlePool<Counter> pool;
    ASSERT_TRUE(pool.Reserve(3));
    Counter a, b, c, d;
    EXPECT_EQ(pool.Add(&a, 10), 0);
    EXPECT_EQ(pool.Add(&b, 11), 1);
    EXPECT_EQ(pool.Add(&c, 12), 2);
    EXPECT_EQ(pool.Add(&d, 13), kNoHandle);
    EXPECT_EQ(pool.GetObject(1), &b);
    ASSERT_NE(pool.Get(2), nullptr);
    EXPECT_EQ(pool.Get(2)->m_aux, 12);
    EXPECT_EQ(pool.GetLiveCount(), 3);
}

TEST(HandlePoolTest, AddReusesTheMostRecentlyFreedItemBeforeNeverUsedOnes)
{
    HandlePool<Counter> pool;
    ASSERT_TRUE(pool.Reserve(8));
    Counter objects[6];
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(pool.Add(&objects[i], 0), i);
    // Freed in the order 1, 3, 0, the items come back as 0, 3, 1, since the chain gives out its
    // newest entry first.
    pool.Remove(1);
    pool.Remove(3);
    pool.Remove(0);
    EXPECT_TRUE(pool.IsFree(0));
    EXPECT_TRUE(pool.IsFree(3));
    EXPECT_FALSE(pool.IsFree(2));
    EXPECT_EQ(pool.GetObject(3), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 3);

    EXPECT_EQ(pool.Add(&objects[4], 0), 0);
    EXPECT_EQ(pool.Add(&objects[5], 0), 3);
    EXPECT_EQ(pool.Add(&objects[0], 0), 1);
    EXPECT_EQ(pool.Add(&objects[1], 0), 4);   // the chain is used up: the never-used tail follows
    EXPECT_EQ(pool.GetFreeCount(), 0);
    EXPECT_EQ(pool.GetObject(3), &objects[5]);
}

TEST(HandlePoolTest, RemovingAFreeOrForeignHandleChangesNothing)
{
    HandlePool<Counter> pool;
    ASSERT_TRUE(pool.Reserve(4));
    Counter a, b;
    ASSERT_EQ(pool.Add(&a, 0), 0);
    ASSERT_EQ(pool.Add(&b, 0), 1);
    pool.Remove(0);
    pool.Remove(0);      // a second release must not put the item on the chain twice
    pool.Remove(kNoHandle);
    pool.Remove(7);
    pool.Remove(2);      // never used
    EXPECT_EQ(pool.GetFreeCount(), 1);
    EXPECT_EQ(pool.Add(&a, 0), 0);
    // Getting 2 here shows that item 0 was on the chain just once, and that removing the unused
    // item 2 did not disturb the tail.
    EXPECT_EQ(pool.Add(&a, 0), 2);
    EXPECT_EQ(pool.GetObject(1), &b);
    EXPECT_EQ(pool.Get(kNoHandle), nullptr);
    EXPECT_EQ(pool.Get(99), nullptr);
}

TEST(HandlePoolTest, TheWalkerSkipsFreeItemsAndItemsWithoutAnObject)
{
    HandlePool<Counter> pool;
    ASSERT_TRUE(pool.Reserve(6));
    Counter objects[4];
    pool.Add(&objects[0], 0);
    // A null object still takes item 1, so the later objects sit in items 2 and 3.
    pool.Add(nullptr, 0);
    pool.Add(&objects[1], 0);
    pool.Add(&objects[2], 0);
    pool.Remove(2);
    std::vector<Counter*> visited;
    pool.ForEachObject([&](Counter& object) {
        ++object.m_visits;
        visited.push_back(&object);
    });
    // Item 1 holds no object and item 2 was freed, which leaves items 0 and 3.
    EXPECT_EQ(visited, (std::vector<Counter*>{&objects[0], &objects[2]}));
    EXPECT_EQ(objects[1].m_visits, 0);
}

TEST(HandlePoolTest, ReserveEmptiesThePool)
{
    HandlePool<Counter> pool;
    ASSERT_TRUE(pool.Reserve(2));
    Counter a;
    pool.Add(&a, 0);
    pool.Add(&a, 0);
    pool.Remove(0);
    // The old pool had a used item and a freed one; neither the chain nor the used count may carry
    // over.
    ASSERT_TRUE(pool.Reserve(5));
    EXPECT_EQ(pool.GetCapacity(), 5);
    EXPECT_EQ(pool.GetUsedCount(), 0);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    EXPECT_TRUE(pool.IsFree(0));
    EXPECT_EQ(pool.Add(&a, 0), 0);
    // A capacity of 0 is accepted, and the pool is then full from the start.
    EXPECT_TRUE(pool.Reserve(0));
    EXPECT_EQ(pool.Add(&a, 0), kNoHandle);
}
}
