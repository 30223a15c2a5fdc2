/*
 * Checks an allocator that serves requests of up to 64 bytes from fixed arrays of 16, 32 and 64
 * byte blocks. A request takes a block of the smallest class that fits and moves on to larger ones
 * when that class is used up. The tests identify blocks by BlockSizeOf and by the distance between
 * addresses. Most use a fresh allocator, because the results depend on which blocks were taken and
 * freed before; the last one works on the process-wide instance.
 */
#include "core/registry/SmallBlockAllocator.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace
{

/// A fresh allocator per test (the process-wide one keeps its state between tests).
class SmallBlockAllocatorTest : public ::testing::Test
{
protected:
    std::unique_ptr<SmallBlockAllocator> m_allocator = std::make_unique<SmallBlockAllocator>();
};

struct RequestCase
{
    size_t m_size;
    uint32_t m_blockSize; ///< 0: refused
};

class SmallBlockRequestTest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(SmallBlockRequestTest, TakesTheSmallestSizeClassThatFits)
{
    SmallBlockAllocator allocator;
    void* const block = allocator.Allocate(GetParam().m_size);
    // Also covers refused requests: the block is null then, and its size must be 0.
    EXPECT_EQ(allocator.BlockSizeOf(block), GetParam().m_blockSize);
    EXPECT_EQ(block == nullptr, GetParam().m_blockSize == 0);
}

// The sizes sit on both sides of each class limit: 16 still fits a 16 byte block and 17 needs 32.
// A request for 0 bytes gets a real block, and 65 is the first size refused.
INSTANTIATE_TEST_SUITE_P(Sizes, SmallBlockRequestTest,
                         ::testing::Values(RequestCase{0, 16}, RequestCase{1, 16}, RequestCase{16, 16},
                                           RequestCase{17, 32}, RequestCase{32, 32}, RequestCase{33, 64},
                                           RequestCase{64, 64}, RequestCase{65, 0}, RequestCase{4096, 0}),
                         [](const testing::TestParamInfo<RequestCase>& entry) {
                             return TestNames::Join("Size", entry.param.m_size, "BlockSize", entry.param.m_blockSize);
                         });

TEST_F(SmallBlockAllocatorTest, ASmallRequestFallsBackToLargerBlocksUntilAllAreGone)
{
    std::vector<uint32_t> sizes;
    while (void* const block = m_allocator->Allocate(10))
    {
        sizes.push_back(m_allocator->BlockSizeOf(block));
        // Ends the loop if the allocator never runs out, since it holds 80 + 32 + 64 = 176 blocks.
        ASSERT_LE(sizes.size(), 176u);
    }
    ASSERT_EQ(sizes.size(), 80u + 32u + 64u);
    EXPECT_EQ(std::count(sizes.begin(), sizes.begin() + 80, 16u), 80);
    EXPECT_EQ(std::count(sizes.begin() + 80, sizes.begin() + 112, 32u), 32);
    EXPECT_EQ(std::count(sizes.begin() + 112, sizes.end(), 64u), 64);
    // With every class used up, even the smallest request gets null.
    EXPECT_EQ(m_allocator->Allocate(1), nullptr);
}

TEST_F(SmallBlockAllocatorTest, BlocksAreHandedOutInArrayOrderAndDoNotOverlap)
{
    auto* const first = static_cast<std::byte*>(m_allocator->Allocate(16));
    auto* const second = static_cast<std::byte*>(m_allocator->Allocate(16));
    EXPECT_EQ(second - first, 16);
    // A request for 40 bytes also takes a 64 byte block, so this one and the next are neighbours
    // in the same array.
    auto* const firstLarge = static_cast<std::byte*>(m_allocator->Allocate(40));
    auto* const secondLarge = static_cast<std::byte*>(m_allocator->Allocate(64));
    EXPECT_EQ(secondLarge - firstLarge, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % alignof(std::max_align_t), 0u);
}

TEST_F(SmallBlockAllocatorTest, AFreedBlockIsTakenBackWholeAndReusedFirst)
{
    void* const first = m_allocator->Allocate(30);
    void* const second = m_allocator->Allocate(30);
    // Address 17 is inside the 32 byte block, not at its start. Free has to find the block that
    // contains it.
    m_allocator->Free(static_cast<std::byte*>(first) + 17);
    EXPECT_EQ(m_allocator->Allocate(20), first);
    m_allocator->Free(second);
    m_allocator->Free(first);
    // Freed in the order second, first; handed out again in the order first, second.
    EXPECT_EQ(m_allocator->Allocate(32), first);
    EXPECT_EQ(m_allocator->Allocate(32), second);
}

TEST_F(SmallBlockAllocatorTest, AFreedSmallBlockIsPreferredOverLargerOnes)
{
    std::vector<void*> small;
    for (int i = 0; i < 80; ++i)
    {
        small.push_back(m_allocator->Allocate(8));
    }
    // The 80 small blocks are gone, so this request has moved on to the 32 byte class.
    ASSERT_EQ(m_allocator->BlockSizeOf(m_allocator->Allocate(8)), 32u);
    m_allocator->Free(small[41]);
    EXPECT_EQ(m_allocator->Allocate(8), small[41]);
}

TEST_F(SmallBlockAllocatorTest, AddressesOutsideItsArraysAreIgnored)
{
    int elsewhere = 0;
    void* const first = m_allocator->Allocate(16);
    m_allocator->Free(&elsewhere);
    m_allocator->Free(nullptr);
    EXPECT_EQ(m_allocator->BlockSizeOf(&elsewhere), 0u);
    void* const second = m_allocator->Allocate(16);
    // Neighbouring addresses show that the two ignored calls to Free did not disturb the order of
    // the free blocks.
    EXPECT_EQ(static_cast<std::byte*>(second) - static_cast<std::byte*>(first), 16);
}

TEST(SmallBlockAllocator, TheProcessAllocatorHandsOutAndTakesBackBlocks)
{
    SmallBlockAllocator& allocator = SmallBlockAllocator::Instance();
    void* const block = allocator.Allocate(24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(SmallBlockAllocator::Instance().BlockSizeOf(block), 32u);
    allocator.Free(block);
    EXPECT_EQ(allocator.Allocate(24), block);
    // Gives the block back, as this allocator outlives the test.
    allocator.Free(block);
}

} // namespace
