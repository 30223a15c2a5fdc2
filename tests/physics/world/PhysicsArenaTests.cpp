/*
 * Checks an allocator that hands out pieces of one fixed block from front to back. Pieces start on
 * 16-byte boundaries, and a piece that does not fit is refused with a null pointer and no change
 * to the cursor. The fixture owns the block and the arena only points into it; giving back a piece
 * does not make room again.
 */
#include "physics/world/PhysicsArena.h"
#include "physics/world/PhysicsResult.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
/// An arena over a 16-aligned buffer of `size` bytes filled with a non-zero pattern beforehand.
class PhysicsArenaTest : public ::testing::Test
{
protected:
    static constexpr size_t kSize = 256;

    void SetUp() override
    {
        // Without the pattern, storage that happened to be zero already would pass the zero-fill
        // check.
        for (uint8_t& byte : m_storage)
        {
            byte = 0xAB;
        }
        m_arena.Initialise(m_storage, kSize);
    }

    // Aligned here because the tests expect the first piece both at the very start of the block
    // and on a 16-byte boundary.
    alignas(16) uint8_t m_storage[kSize];
    PhysicsArena m_arena;
};

TEST_F(PhysicsArenaTest, InitialiseCoversAndZeroFillsTheBlock)
{
    EXPECT_EQ(m_arena.m_base, m_storage);
    EXPECT_EQ(m_arena.m_cursor, m_storage);
    EXPECT_EQ(m_arena.m_end, m_storage + kSize);
    EXPECT_EQ(m_arena.m_size, kSize);
    for (const uint8_t byte : m_storage)
    {
        ASSERT_EQ(byte, 0);
    }
}

struct AllocationCase
{
    size_t m_size;
    ptrdiff_t m_cursorMove;
};

// Only the parameter interface is added, as the fixture already derives from Test; TestWithParam
// would bring in a second Test base.
class PhysicsArenaAllocationTest : public PhysicsArenaTest, public ::testing::WithParamInterface<AllocationCase>
{
};

TEST_P(PhysicsArenaAllocationTest, AnswersTheCursorAndRoundsItUpTo16)
{
    void* piece = nullptr;
    EXPECT_EQ(m_arena.Allocate(GetParam().m_size, piece), EPhysicsResult_Success);
    EXPECT_EQ(piece, m_storage);
    EXPECT_EQ(m_arena.m_cursor - m_storage, GetParam().m_cursorMove);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PhysicsArenaAllocationTest,
                         ::testing::Values(AllocationCase{0, 0}, AllocationCase{1, 16}, AllocationCase{15, 16},
                                           AllocationCase{16, 16}, AllocationCase{17, 32}, AllocationCase{100, 112}),
                         [](const testing::TestParamInfo<AllocationCase>& entry) {
                             return TestNames::Join("Size", entry.param.m_size, "CursorMove", entry.param.m_cursorMove);
                         });

TEST_F(PhysicsArenaTest, APieceEndingExactlyAtTheEndFitsAndOneByteMoreDoesNot)
{
    void* first = nullptr;
    ASSERT_EQ(m_arena.Allocate(100, first), EPhysicsResult_Success);
    const size_t left = m_arena.GetFreeBytes();
    // 100 bytes move the cursor by 112 and leave 144, so 145 must be refused and 144 must fit.
    ASSERT_EQ(left, kSize - 112);

    // Starts non-null to show that a refusal writes null.
    void* tooBig = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_arena.Allocate(left + 1, tooBig), EPhysicsResult_ArenaFull);
    EXPECT_EQ(tooBig, nullptr);
    EXPECT_EQ(m_arena.GetFreeBytes(), left) << "a refused piece leaves the cursor alone";

    void* exact = nullptr;
    EXPECT_EQ(m_arena.Allocate(left, exact), EPhysicsResult_Success);
    EXPECT_EQ(exact, m_storage + 112);
    EXPECT_EQ(m_arena.m_cursor, m_arena.m_end);

    void* empty = nullptr;
    EXPECT_EQ(m_arena.Allocate(0, empty), EPhysicsResult_Success) << "nothing still fits at the end";
    void* one = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_arena.Allocate(1, one), EPhysicsResult_ArenaFull);
    EXPECT_EQ(one, nullptr);
}

TEST_F(PhysicsArenaTest, AHugeSizeIsRefusedInsteadOfWrappingTheCursor)
{
    void* piece = reinterpret_cast<void*>(1);
    // Rounding this size up adds 15, which would wrap to 6 and mask down to 0, so an unchecked sum
    // would look like an empty piece that fits.
    EXPECT_EQ(m_arena.Allocate(SIZE_MAX - 8, piece), EPhysicsResult_ArenaFull);
    EXPECT_EQ(piece, nullptr);
    EXPECT_EQ(m_arena.m_cursor, m_storage);
}

TEST_F(PhysicsArenaTest, EveryPieceStarts16AlignedAndPiecesDoNotOverlap)
{
    std::vector<uint8_t*> pieces;
    // The pieces start at offsets 0, 16, 32, 80, 96 and 96: the empty one takes no room, so the
    // piece after it shares its address.
    for (const size_t size : {3u, 16u, 33u, 1u, 0u, 47u})
    {
        void* piece = nullptr;
        ASSERT_EQ(m_arena.Allocate(size, piece), EPhysicsResult_Success);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(piece) % PhysicsArena::kAlignment, 0u);
        if (!pieces.empty())
        {
            EXPECT_GE(static_cast<uint8_t*>(piece), pieces.back());
        }
        // Keeps the end of the piece, not its start, for the comparison in the next round.
        pieces.push_back(static_cast<uint8_t*>(piece) + size);
    }
}

TEST_F(PhysicsArenaTest, ReleaseKeepsTheCursorAndClearForgetsTheBlock)
{
    void* piece = nullptr;
    ASSERT_EQ(m_arena.Allocate(40, piece), EPhysicsResult_Success);
    uint8_t* const cursor = m_arena.m_cursor;
    m_arena.Release(piece);
    EXPECT_EQ(m_arena.m_cursor, cursor);

    m_arena.Clear();
    EXPECT_EQ(m_arena.m_base, nullptr);
    EXPECT_EQ(m_arena.m_cursor, nullptr);
    EXPECT_EQ(m_arena.m_end, nullptr);
    EXPECT_EQ(m_arena.m_size, 0u);
    void* after = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_arena.Allocate(1, after), EPhysicsResult_ArenaFull);
    EXPECT_EQ(after, nullptr);
}
} // namespace
