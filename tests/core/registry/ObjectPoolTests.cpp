/*
 * Tests the pool table from the declaration of object sizes to the release of the blocks.
 * Declarations come first, since Reserve derives the element size and alignment of a pool from
 * them; Allocate and Free then work inside the reserved block, and FindPoolOf maps an address back
 * to its pool. The declaration list is also tested by itself, for rounding, duplicates, order and
 * refusals. Each test builds its own list or table, so nothing declared or reserved here reaches
 * the process-wide one.
 */
#include "core/registry/ObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

/// A private pool table whose reserved pools are released when the test ends.
class ObjectPoolTableTest : public ::testing::Test
{
protected:
    // Goes through every index, so a test need not note which pools it reserved. Release must
    // therefore accept a pool that was never reserved or is already released.
    void TearDown() override
    {
        for (int pool = 0; pool < kObjectPoolCount; ++pool)
        {
            m_pools.Release(pool);
        }
    }

    // Reads the element size from the descriptor, so it is usable only while m_pool is reserved.
    // An index equal to the capacity gives the address just past the block.
    std::byte* Element(std::byte* block, int index) const
    {
        return block + index * m_pools.Descriptor(m_pool).m_elementSize;
    }

    ObjectPoolTable m_pools;
    const int m_pool = 5;
};

// ---------------------------------------------------------------------------------------------
// Element sizes from the declarations of the types sharing a pool.

struct Declaration
{
    int m_pool;
    uint32_t m_size;
    uint32_t m_alignment;
};

struct ElementSizeCase
{
    std::string m_name;
    std::vector<Declaration> m_declarations;
    uint32_t m_size;
    uint32_t m_alignment;
};

// Each case feeds its declarations to a fresh list and asks for pool 3. The largest size and the
// largest alignment may come from different types, and neither result falls below 4. Sizes 6 and 3
// with alignments 2 and 1 give alignment 4, and 6 rounds up to 8; size 20 at alignment 16 becomes
// 32, while 48 is already a multiple of 16 and stays.
class ElementSizeTest : public ::testing::TestWithParam<ElementSizeCase>
{
};

TEST_P(ElementSizeTest, IsTheLargestDeclaredSizeRoundedToTheLargestAlignment)
{
    ObjectSizeRequestList requests;
    for (const Declaration& declaration : GetParam().m_declarations)
    {
        ASSERT_TRUE(requests.Declare(declaration.m_pool, declaration.m_size, declaration.m_alignment));
    }
    const ObjectElementSize element = requests.ElementSize(3);
    EXPECT_EQ(element.m_size, GetParam().m_size);
    EXPECT_EQ(element.m_alignment, GetParam().m_alignment);
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, ElementSizeTest,
    ::testing::Values(
        ElementSizeCase{"Sizes36And64Align4", {{3, 36, 4}, {3, 64, 4}}, 64, 4},
        ElementSizeCase{"Size48Align16AndSize20Align4", {{3, 48, 16}, {3, 20, 4}}, 48, 16},
        ElementSizeCase{"Size20Align16RoundsUp", {{3, 20, 16}}, 32, 16},
        ElementSizeCase{"TinyTypeGetsFourBytes", {{3, 1, 1}}, 4, 4},
        ElementSizeCase{"SixBytesAlign2RoundsToEight", {{3, 6, 2}, {3, 3, 1}}, 8, 4},
        ElementSizeCase{"UndeclaredPool", {}, 4, 4},
        ElementSizeCase{"OtherPoolsDoNotCount", {{2, 128, 64}, {3, 24, 8}, {4, 96, 32}}, 24, 8}),
    [](const auto& entry) { return entry.param.m_name; });

TEST(ObjectSizeRequestList, TheSameTripleFromTwoFilesKeepsOneRecord)
{
    ObjectSizeRequestList requests;
    ASSERT_TRUE(requests.Declare(9, 40, 8));
    ASSERT_TRUE(requests.Declare(9, 40, 8));
    ASSERT_TRUE(requests.Declare(9, 40, 4));
    ASSERT_EQ(requests.Count(), 2u);
    // The record declared last comes first, because the list is kept sorted and alignment 4
    // precedes 8. The repeated triple did not add a record but raised the extra count of the first
    // one to 1.
    EXPECT_EQ(requests.begin()[0].m_alignment, 4u);
    EXPECT_EQ(requests.begin()[0].m_extraDeclarations, 0u);
    EXPECT_EQ(requests.begin()[1].m_alignment, 8u);
    EXPECT_EQ(requests.begin()[1].m_extraDeclarations, 1u);
}

TEST(ObjectSizeRequestList, TheOrderOfDeclarationsChangesNothing)
{
    std::array<Declaration, 5> declarations{{{7, 36, 4}, {2, 64, 4}, {7, 48, 16}, {7, 20, 4}, {7, 36, 4}}};
    // next_permutation visits every arrangement only when it starts from the sorted one. The
    // comparison looks at the size alone, which is enough here because the only two equal sizes
    // belong to identical triples. That leaves 5!/2 = 60 arrangements: the sorted one builds the
    // reference and the other 59 are compared with it.
    std::sort(declarations.begin(), declarations.end(),
              [](const Declaration& a, const Declaration& b) { return a.m_size < b.m_size; });
    ObjectSizeRequestList reference;
    for (const Declaration& declaration : declarations)
    {
        reference.Declare(declaration.m_pool, declaration.m_size, declaration.m_alignment);
    }
    // Five declarations leave four records, as the triple of pool 7, size 36 and alignment 4
    // occurs twice.
    ASSERT_EQ(reference.Count(), 4u);
    while (std::next_permutation(declarations.begin(), declarations.end(),
                                 [](const Declaration& a, const Declaration& b) { return a.m_size < b.m_size; }))
    {
        ObjectSizeRequestList requests;
        for (const Declaration& declaration : declarations)
        {
            requests.Declare(declaration.m_pool, declaration.m_size, declaration.m_alignment);
        }
        ASSERT_EQ(requests.Count(), reference.Count());
        for (uint32_t i = 0; i < reference.Count(); ++i)
        {
            const ObjectSizeRequest& a = requests.begin()[i];
            const ObjectSizeRequest& b = reference.begin()[i];
            EXPECT_EQ(a.m_pool, b.m_pool);
            EXPECT_EQ(a.m_alignment, b.m_alignment);
            EXPECT_EQ(a.m_size, b.m_size);
            EXPECT_EQ(a.m_extraDeclarations, b.m_extraDeclarations);
        }
        EXPECT_EQ(requests.ElementSize(7).m_size, 48u);
    }
    // Records come in the order of pool, then alignment, then size.
    EXPECT_EQ(reference.begin()[0].m_pool, 2);
    EXPECT_EQ(reference.begin()[1].m_size, 20u);
    EXPECT_EQ(reference.begin()[2].m_size, 36u);
    EXPECT_EQ(reference.begin()[2].m_extraDeclarations, 1u);
    EXPECT_EQ(reference.begin()[3].m_alignment, 16u);
}

// The pool index must lie from 0 to kObjectPoolCount - 1, and the alignment must be a power of
// two, which rules out 0 and 12. A refused declaration leaves no record behind.
TEST(ObjectSizeRequestList, InvalidDeclarationsAreRefused)
{
    ObjectSizeRequestList requests;
    EXPECT_FALSE(requests.Declare(-1, 16, 4));
    EXPECT_FALSE(requests.Declare(kObjectPoolCount, 16, 4));
    EXPECT_FALSE(requests.Declare(3, 16, 0));
    EXPECT_FALSE(requests.Declare(3, 16, 12));
    EXPECT_EQ(requests.Count(), 0u);
}

TEST_F(ObjectPoolTableTest, AFullDeclarationListRefusesAndKeepsThePoolFromBeingReserved)
{
    // Every size differs, so each declaration takes a record of its own and the last one fills the
    // list.
    for (uint32_t size = 1; size <= ObjectSizeRequestList::kCapacity; ++size)
    {
        ASSERT_TRUE(m_pools.DeclareObjectSize(2, size, 4));
    }
    EXPECT_TRUE(m_pools.DeclareObjectSize(2, 1, 4)); // already listed: only counted
    EXPECT_FALSE(m_pools.DeclareObjectSize(9, 400, 4));
    // A pool without declarations can normally be reserved with four-byte elements. Here the table
    // must remember the refused declaration, or pool 9 would get elements too small for its
    // 400-byte type. Pool 2 lost nothing and stays usable.
    EXPECT_EQ(m_pools.Reserve(9, 3), nullptr);
    EXPECT_NE(m_pools.Reserve(2, 3), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Reservation, allocation and freeing.

TEST_F(ObjectPoolTableTest, AFreedElementIsAnsweredAgainThenTheNeverUsedTailContinues)
{
    m_pools.DeclareObjectSize(m_pool, 24, 8);
    auto* const block = static_cast<std::byte*>(m_pools.Reserve(m_pool, 5));
    ASSERT_NE(block, nullptr);
    std::byte* const first = static_cast<std::byte*>(m_pools.Allocate(m_pool));
    std::byte* const second = static_cast<std::byte*>(m_pools.Allocate(m_pool));
    std::byte* const third = static_cast<std::byte*>(m_pools.Allocate(m_pool));
    EXPECT_EQ(first, Element(block, 0));
    EXPECT_EQ(second, Element(block, 1));
    EXPECT_EQ(third, Element(block, 2));

    // With 24-byte elements the three in use start at offsets 0, 24 and 48. Freeing the one at 24
    // makes it the next answer; only then does the pool go on to offset 72.
    ASSERT_TRUE(m_pools.Free(m_pool, second));
    EXPECT_EQ(m_pools.Allocate(m_pool), second);
    EXPECT_EQ(m_pools.Allocate(m_pool), Element(block, 3));
}

// Freed elements form a last-in, first-out chain that is used up before the untouched tail: after
// freeing 0 and then 2, the answers are 2, 0 and 3.
TEST_F(ObjectPoolTableTest, FreedElementsComeBackNewestFirst)
{
    auto* const block = static_cast<std::byte*>(m_pools.Reserve(m_pool, 4));
    for (int i = 0; i < 3; ++i)
    {
        m_pools.Allocate(m_pool);
    }
    m_pools.Free(m_pool, Element(block, 0));
    m_pools.Free(m_pool, Element(block, 2));
    EXPECT_EQ(m_pools.Allocate(m_pool), Element(block, 2));
    EXPECT_EQ(m_pools.Allocate(m_pool), Element(block, 0));
    EXPECT_EQ(m_pools.Allocate(m_pool), Element(block, 3));
}

TEST_F(ObjectPoolTableTest, AnAddressInsideAnElementFreesTheWholeElement)
{
    m_pools.DeclareObjectSize(m_pool, 40, 8);
    auto* const block = static_cast<std::byte*>(m_pools.Reserve(m_pool, 3));
    m_pools.Allocate(m_pool);
    std::byte* const second = static_cast<std::byte*>(m_pools.Allocate(m_pool));
    // The address is 79 bytes into the block, and 79 / 40 gives element 1. The next Allocate must
    // answer the start of that element, not the address passed to Free.
    ASSERT_TRUE(m_pools.Free(m_pool, second + 39));
    EXPECT_EQ(m_pools.Allocate(m_pool), second);
    EXPECT_EQ(m_pools.Allocate(m_pool), Element(block, 2));
}

TEST_F(ObjectPoolTableTest, AllocationPastTheReservedCountIsRefused)
{
    m_pools.DeclareObjectSize(m_pool, 16, 4);
    auto* const block = static_cast<std::byte*>(m_pools.Reserve(m_pool, 2));
    EXPECT_EQ(m_pools.FreeCount(m_pool), 2);
    ASSERT_NE(m_pools.Allocate(m_pool), nullptr);
    ASSERT_NE(m_pools.Allocate(m_pool), nullptr);
    EXPECT_EQ(m_pools.FreeCount(m_pool), 0);
    EXPECT_EQ(m_pools.Allocate(m_pool), nullptr);
    // A refused allocation must leave the count alone, or the Free below would not bring it to 1.
    EXPECT_EQ(m_pools.FreeCount(m_pool), 0);

    ASSERT_TRUE(m_pools.Free(m_pool, Element(block, 1)));
    EXPECT_EQ(m_pools.FreeCount(m_pool), 1);
    EXPECT_EQ(m_pools.Allocate(m_pool), Element(block, 1));
    EXPECT_EQ(m_pools.Allocate(m_pool), nullptr);
}

TEST_F(ObjectPoolTableTest, AnUnreservedPoolAnswersNothing)
{
    EXPECT_EQ(m_pools.Allocate(m_pool), nullptr);
    EXPECT_EQ(m_pools.FreeCount(m_pool), 0);
    EXPECT_EQ(m_pools.Allocate(-1), nullptr);
    EXPECT_EQ(m_pools.Allocate(kObjectPoolCount), nullptr);
}

TEST_F(ObjectPoolTableTest, FreeingAnAddressOutsideThePoolChangesNothing)
{
    auto* const block = static_cast<std::byte*>(m_pools.Reserve(m_pool, 2));
    int elsewhere = 0;
    EXPECT_FALSE(m_pools.Free(m_pool, Element(block, 0))); // nothing in use yet
    m_pools.Allocate(m_pool);
    EXPECT_FALSE(m_pools.Free(m_pool, &elsewhere));
    // Index 2 is the first address behind a block of two elements. The next line passes a valid
    // element, but under the index of a pool that is not reserved.
    EXPECT_FALSE(m_pools.Free(m_pool, Element(block, 2)));
    EXPECT_FALSE(m_pools.Free(m_pool + 1, Element(block, 0)));
    EXPECT_EQ(m_pools.FreeCount(m_pool), 1);
    EXPECT_EQ(m_pools.Allocate(m_pool), Element(block, 1));
}

TEST_F(ObjectPoolTableTest, FindPoolOfTellsEveryReservedPoolApart)
{
    std::byte* blocks[kObjectPoolCount] = {};
    for (int pool = 0; pool < kObjectPoolCount; ++pool)
    {
        // Sizes run from 8 to 40 bytes and counts from 1 to 3, so neighbouring pools differ in
        // length. Pool 7 gets two elements of 24 bytes, 48 in all. Each size is a multiple of the
        // alignment, so no rounding enters the byte count computed below.
        m_pools.DeclareObjectSize(pool, uint32_t(8 * (pool % 5 + 1)), 8);
        blocks[pool] = static_cast<std::byte*>(m_pools.Reserve(pool, pool % 3 + 1));
        ASSERT_NE(blocks[pool], nullptr);
    }
    for (int round = 0; round < 2; ++round)
    {
        for (int pool = 0; pool < kObjectPoolCount; ++pool)
        {
            const ObjectPoolDescriptor& descriptor = m_pools.Descriptor(pool);
            const bool reserved = round == 0 || pool % 2 == 0;
            const size_t bytes = size_t(pool % 3 + 1) * (8 * (pool % 5 + 1));
            EXPECT_EQ(m_pools.FindPoolOf(blocks[pool]), reserved ? pool : kNoObjectPool) << pool;
            EXPECT_EQ(m_pools.FindPoolOf(blocks[pool] + bytes - 1), reserved ? pool : kNoObjectPool) << pool;
            // The block of another pool may begin right here, so the test only rules out this pool
            // instead of expecting none.
            EXPECT_NE(m_pools.FindPoolOf(blocks[pool] + bytes), pool) << pool;
            EXPECT_EQ(descriptor.m_block != nullptr, reserved);
        }
        // Second round: the odd pools are released.
        for (int pool = 1; pool < kObjectPoolCount; pool += 2)
        {
            m_pools.Release(pool);
        }
    }
}

struct ReserveCase
{
    std::string m_name;
    int m_pool;
    int m_count;
};

class ReserveRefusalTest : public ::testing::TestWithParam<ReserveCase>
{
};

TEST_P(ReserveRefusalTest, LeavesThePoolUnreserved)
{
    ObjectPoolTable pools;
    EXPECT_EQ(pools.Reserve(GetParam().m_pool, GetParam().m_count), nullptr);
    for (int pool = 0; pool < kObjectPoolCount; ++pool)
    {
        EXPECT_EQ(pools.Descriptor(pool).m_block, nullptr);
    }
}

// The index 48 must not fall below kObjectPoolCount, or that case would reserve a real pool. The
// last count, 2^30 elements of the four bytes an undeclared pool gets, would come to 2^32 bytes.
INSTANTIATE_TEST_SUITE_P(Arguments, ReserveRefusalTest,
                         ::testing::Values(ReserveCase{"NegativePool", -1, 4}, ReserveCase{"PoolPastTheLast", 48, 4},
                                           ReserveCase{"NegativeCount", 3, -1},
                                           ReserveCase{"MoreThanLinksCanAddress", 3, 0x40000000}),
                         [](const auto& entry) { return entry.param.m_name; });

TEST_F(ObjectPoolTableTest, ReservingAReservedPoolIsRefusedAndKeepsItsElements)
{
    void* const block = m_pools.Reserve(m_pool, 2);
    void* const element = m_pools.Allocate(m_pool);
    EXPECT_EQ(m_pools.Reserve(m_pool, 10), nullptr);
    EXPECT_EQ(m_pools.Descriptor(m_pool).m_block, block);
    EXPECT_EQ(m_pools.FindPoolOf(element), m_pool);
    // One free element of two shows that the refused call changed neither the capacity nor the
    // elements in use.
    EXPECT_EQ(m_pools.FreeCount(m_pool), 1);
}

TEST_F(ObjectPoolTableTest, TheBlockHasTheLargestDeclaredAlignment)
{
    m_pools.DeclareObjectSize(m_pool, 8, 4);
    m_pools.DeclareObjectSize(m_pool, 80, 64);
    void* const block = m_pools.Reserve(m_pool, 3);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    // 80 rounds up to the next multiple of 64, so every element, not just the first, starts on a
    // 64-byte boundary.
    EXPECT_EQ(m_pools.Descriptor(m_pool).m_elementSize, 128u);
    EXPECT_EQ(m_pools.Descriptor(m_pool).m_capacity, 3u);
}

TEST_F(ObjectPoolTableTest, FindPoolOfSeesOnlyReservedRanges)
{
    m_pools.DeclareObjectSize(m_pool, 16, 4);
    auto* const block = static_cast<std::byte*>(m_pools.Reserve(m_pool, 4));
    auto* const other = static_cast<std::byte*>(m_pools.Reserve(m_pool + 10, 1));
    EXPECT_EQ(m_pools.FindPoolOf(block), m_pool);
    // Four elements of 16 bytes make offset 63 the last one inside the block and 64 the first one
    // outside.
    EXPECT_EQ(m_pools.FindPoolOf(block + 63), m_pool);
    EXPECT_EQ(m_pools.FindPoolOf(block + 64), kNoObjectPool);
    EXPECT_EQ(m_pools.FindPoolOf(other), m_pool + 10);
    EXPECT_EQ(m_pools.FindPoolOf(nullptr), kNoObjectPool);

    m_pools.Release(m_pool);
    EXPECT_EQ(m_pools.FindPoolOf(block), kNoObjectPool);
    const ObjectPoolDescriptor& released = m_pools.Descriptor(m_pool);
    // Release clears the whole descriptor, so its size and capacity mean something only while the
    // pool is reserved.
    EXPECT_EQ(released.m_block, nullptr);
    EXPECT_EQ(released.m_capacity, 0u);
    EXPECT_EQ(released.m_elementSize, 0u);
    // A released pool can be reserved again.
    EXPECT_NE(m_pools.Reserve(m_pool, 1), nullptr);
}

} // namespace
