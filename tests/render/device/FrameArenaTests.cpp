/*
 * Checks a bump allocator that hands out memory from one of two equal blocks and keeps a single
 * offset for both. Allocations move the offset forward, a flip swaps the blocks without touching
 * it, and a reset takes it back to 0, so starting a fresh frame takes both calls. A reservation
 * shows the next address without taking it and blocks other requests until it ends. Tagged
 * requests choose between heap and arena, and one free call accepts pointers from either.
 */
#include "render/device/FrameArena.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
struct PlacementCase
{
    uint32_t m_startOffset;   ///< bytes taken before the allocation
    uint32_t m_size;
    uint32_t m_alignment;
    uint32_t m_expectedAt;    ///< offset of the answer from the base
    uint32_t m_expectedEnd;   ///< offset after it
};

class FrameArenaPlacementTest : public testing::TestWithParam<PlacementCase>
{
};

TEST_P(FrameArenaPlacementTest, PadsToTheAlignmentWithAWholeStepWhenAlreadyAligned)
{
    const PlacementCase& c = GetParam();
    FrameArena arena;
    if (c.m_startOffset != 0)
    {
        // Alignment 1 adds no padding, so the offset lands exactly on the start the case asks for.
        ASSERT_NE(arena.Allocate(c.m_startOffset, 1), nullptr);
    }
    uint8_t* const at = static_cast<uint8_t*>(arena.Allocate(c.m_size, c.m_alignment));
    EXPECT_EQ(at, arena.GetBase() + c.m_expectedAt);
    EXPECT_EQ(arena.GetOffset(), c.m_expectedEnd);
}

INSTANTIATE_TEST_SUITE_P(Placements, FrameArenaPlacementTest,
                         testing::Values(PlacementCase{0, 16, 16, 16, 32}, // aligned offset still steps
                                         PlacementCase{0, 8, 0, 0, 8},     // alignment 0 and 1 do not pad
                                         PlacementCase{0, 8, 1, 0, 8}, PlacementCase{5, 4, 4, 8, 12},
                                         PlacementCase{20, 10, 16, 32, 42}, PlacementCase{3, 1, 3, 6, 7}),
                         [](const testing::TestParamInfo<PlacementCase>& entry) {
                             // Test names must be unique within the suite, so the name is built
                             // from all five fields.
                             return TestNames::Join("StartOffset", entry.param.m_startOffset, "Size",
                                                    entry.param.m_size, "Alignment", entry.param.m_alignment,
                                                    "ExpectedAt", entry.param.m_expectedAt, "ExpectedEnd",
                                                    entry.param.m_expectedEnd);
                         }); // any alignment, not only powers of two

TEST(FrameArenaTest, AnAllocationThatDoesNotFitAnswersNullAndTakesNothing)
{
    FrameArena arena;
    ASSERT_NE(arena.Allocate(FrameArena::kBlockBytes - 100, 0), nullptr);
    EXPECT_EQ(arena.Allocate(101, 0), nullptr);
    EXPECT_EQ(arena.GetOffset(), FrameArena::kBlockBytes - 100);
    // The padding counts: 97 bytes fit alone but not after the 4 bytes that align the offset.
    EXPECT_EQ(arena.Allocate(97, 16), nullptr);
    // The two refusals took nothing, so the last 100 bytes are still there and fill the block to
    // its end.
    EXPECT_NE(arena.Allocate(100, 0), nullptr);
    EXPECT_EQ(arena.GetOffset(), FrameArena::kBlockBytes);
    // A huge alignment must not wrap the arithmetic round into a fit.
    arena.Reset();
    EXPECT_EQ(arena.Allocate(0xFFFFFFF0u, 0x0FFFFFFF), nullptr);
}

TEST(FrameArenaTest, AReservationAnswersTheNextAddressAndBlocksAllocationsUntilItEnds)
{
    FrameArena arena;
    ASSERT_NE(arena.Allocate(10, 0), nullptr);
    uint8_t* const reserved = static_cast<uint8_t*>(arena.Reserve(64, 16));
    EXPECT_EQ(reserved, arena.GetBase() + 16);
    // The answer is 16, the next multiple after 10, but the offset stays at 10 because a
    // reservation takes no bytes.
    EXPECT_EQ(arena.GetOffset(), 10u);
    EXPECT_TRUE(arena.IsReservationOpen());
    // Four bytes would fit easily; the open reservation alone is the reason for the null.
    EXPECT_EQ(arena.Allocate(4, 0), nullptr);
    EXPECT_EQ(arena.Reserve(4, 0), nullptr);

    arena.EndReservation();
    EXPECT_FALSE(arena.IsReservationOpen());
    EXPECT_EQ(arena.GetOffset(), 10u);
    // Ending a reservation does not claim its memory. An allocation of the same size and alignment
    // does, and gets the same address because the offset has not moved.
    EXPECT_EQ(arena.Allocate(64, 16), reserved);
}

TEST(FrameArenaTest, AReservationThatDoesNotFitOpensNothing)
{
    FrameArena arena;
    EXPECT_EQ(arena.Reserve(FrameArena::kBlockBytes + 1, 0), nullptr);
    EXPECT_FALSE(arena.IsReservationOpen());
    // A failed reservation must not leave the arena blocked, since its caller has nothing to end.
    EXPECT_NE(arena.Allocate(16, 0), nullptr);
}

TEST(FrameArenaTest, FlipMakesTheOtherBlockCurrentAndLeavesTheOffset)
{
    FrameArena arena;
    uint8_t* const first = arena.GetBase();
    ASSERT_NE(arena.Allocate(100, 0), nullptr);
    arena.Flip();
    EXPECT_NE(arena.GetBase(), first);
    EXPECT_EQ(arena.GetCurrentBlock(), 1);
    EXPECT_EQ(arena.GetOffset(), 100u);
    // The offset carries over, so the new block is used from byte 100 and not from its start.
    EXPECT_EQ(arena.Allocate(4, 0), arena.GetBase() + 100);
    arena.Reset();
    arena.Flip();
    EXPECT_EQ(arena.GetBase(), first);
    EXPECT_EQ(arena.GetOffset(), 0u);
}

TEST(FrameArenaTest, TagsChooseTheHeapTheArenaOrNothing)
{
    FrameArena arena;
    // A heap allocation lies outside both blocks and goes back to the heap (the sanitizers check it).
    uint8_t* const heap = static_cast<uint8_t*>(arena.AllocateTagged(48, 0x0FFFFFFF));
    ASSERT_NE(heap, nullptr);
    EXPECT_TRUE(heap < arena.GetBase() || heap >= arena.GetBase() + FrameArena::kBlockBytes);
    // Touches the last of the 48 bytes, so that a shorter heap block would be caught.
    heap[47] = 1;
    arena.Free(heap);

    uint8_t* const fromArena = static_cast<uint8_t*>(arena.AllocateTagged(8, 0x10000040));
    // Offset 0 counts as aligned and still moves a whole step of 64; the eight bytes then end at
    // 72.
    EXPECT_EQ(fromArena, arena.GetBase() + 64);   // alignment 0x40
    EXPECT_EQ(arena.GetOffset(), 72u);
    EXPECT_EQ(arena.AllocateTagged(4, 0x10000000), arena.GetBase() + 72);   // alignment 0: no padding
    EXPECT_EQ(arena.AllocateTagged(4, 0x1FFFFFFF), nullptr);                // an alignment larger than the block

    EXPECT_EQ(arena.AllocateTagged(8, 0x20000000), nullptr);
    EXPECT_EQ(arena.AllocateTagged(8, 0xFFFFFFFF), nullptr);
}

TEST(FrameArenaTest, FreeLeavesRecordsOfBothBlocksAlone)
{
    FrameArena arena;
    void* const previousFrame = arena.AllocateTagged(32, 0x10000010);
    ASSERT_NE(previousFrame, nullptr);
    arena.Flip();
    void* const thisFrame = arena.AllocateTagged(32, 0x10000010);
    ASSERT_NE(thisFrame, nullptr);
    // Handing either to the heap would be caught by the address sanitizer.
    arena.Free(thisFrame);
    // This pointer lies in the block that is no longer current, so the free call has to know both
    // address ranges.
    arena.Free(previousFrame);
    arena.Free(nullptr);
    EXPECT_NE(arena.Allocate(16, 16), nullptr);
}

TEST(FrameArenaTest, ShutdownFreesTheBlocksAndTheNextUseMakesThemAgain)
{
    FrameArena arena;
    ASSERT_NE(arena.Allocate(100, 0), nullptr);
    arena.Flip();
    arena.Shutdown();
    EXPECT_EQ(arena.GetOffset(), 0u);
    EXPECT_NE(arena.Allocate(16, 16), nullptr);
    // The flip before the shutdown had made block 1 current; starting over goes back to block 0.
    EXPECT_EQ(arena.GetCurrentBlock(), 0);
    EXPECT_EQ(arena.GetOffset(), 32u);
}
}
