// The litter: kinds from the "LTDT" bytes, patches and groups, vehicles lifting and kicking pieces,
// the table limits, and groups let go far behind the viewer.
#include "core/app/timing/GameClock.h"
#include "core/maths/RandomGenerator.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderView.h"
#include "world/static/Litter.h"
#include "world/static/StaticBatchList.h"
#include "world/static/StaticDrawOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// A flat w × d patch centred at (x, y, z), with `count` pieces wanted.
LitterPatch MakeLitterRectangle(float x, float y, float z, float w, float d, uint32_t count)
{
    LitterPatch patch;
    patch.m_origin = {x - w * 0.5f, y, z - d * 0.5f, 1.0f};
    patch.m_startSide = {0.0f, 0.0f, d, 0.0f};
    patch.m_endSide = patch.m_startSide;
    patch.m_edge = {w, 0.0f, 0.0f, 0.0f};
    patch.m_count = count;
    return patch;
}

/// A litter service with one kind (of the built-in kind `kind`), drawing from its own generator,
/// and the game clock in its slot.
class LitterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_clock = GameClock{0.0f, 1};
        // The slot points at a member of this fixture, so TearDown clears it before that member
        // goes away.
        ServiceTable[EService_GameClock] = &m_clock;
        m_litter = std::make_unique<Litter>();
        // The fixed seed repeats the same piece positions on each run.
        m_litter->SetRandom(&m_random);
    }
    void TearDown() override { ServiceTable[EService_GameClock] = nullptr; }

    // A failed assertion here leaves only this helper; the test goes on, which is why some tests
    // check the kind count themselves.
    void UseKinds(std::vector<uint8_t> bytes) { ASSERT_TRUE(m_litter->TakeKinds(bytes.data(), uint32_t(bytes.size()))); }

    void PlaceOne(const LitterPatch& patch)
    {
        // PlacePatches takes a pointer it may write through, so the caller's patch is copied
        // first.
        LitterPatch copy = patch;
        m_litter->PlacePatches(&copy, 1);
    }

    /// The index of the flying piece launched from (x, z), or -1.
    int FindFlyingFrom(float x, float z) const
    {
        for (uint32_t i = 0; i < m_litter->GetFlyingCount(); ++i)
        {
            // Exact comparison works because a launched piece starts at the very x and z where it
            // lay. This holds only until MoveFlying has moved it.
            const FlyingLitter& piece = m_litter->GetFlying(i);
            if (piece.m_position.x == x && piece.m_position.z == z)
                return int(i);
        }
        return -1;
    }

    GameClock m_clock{};
    RandomGenerator m_random{77};
    std::unique_ptr<Litter> m_litter;
};

TEST_F(LitterFixture, KindsComeFromTheChunkBytesAndBadChunksKeepThePreviousOnes)
{
    // The first byte is the number of kinds and one byte for each follows: three kinds named 1, 0
    // and 7.
    UseKinds({3, 1, 0, 7});
    ASSERT_EQ(m_litter->GetKindCount(), 3u);
    EXPECT_EQ(m_litter->GetKind(0).m_model, 0x400000u);
    EXPECT_EQ(m_litter->GetKind(2).m_model, 0x400002u);
    EXPECT_EQ(m_litter->GetKind(0).m_kind, &LitterKind::BuiltIn(1));
    EXPECT_EQ(m_litter->GetKind(1).m_kind, &LitterKind::BuiltIn(0));
    // Any byte but 1 names kind 0.
    EXPECT_EQ(m_litter->GetKind(2).m_kind, &LitterKind::BuiltIn(0));

    // The ten kinds come with all their bytes, so it is the count that gets this chunk refused and
    // not its length.
    const uint8_t tooMany[11] = {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(m_litter->TakeKinds(tooMany, sizeof(tooMany)));
    // Says three kinds but holds the byte of only one.
    const uint8_t cutShort[2] = {3, 1};
    EXPECT_FALSE(m_litter->TakeKinds(cutShort, sizeof(cutShort)));
    EXPECT_FALSE(m_litter->TakeKinds(cutShort, 0));
    // Each refusal came before anything was changed, so the three kinds from the first chunk are
    // still there.
    EXPECT_EQ(m_litter->GetKindCount(), 3u);

    m_litter->DetachChunk();
    EXPECT_EQ(m_litter->GetKindCount(), 0u);
}

TEST_F(LitterFixture, NoKindsPlaceNothing)
{
    PlaceOne(MakeLitterRectangle(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 20));
    // Without kinds a patch does not even take a group slot.
    EXPECT_EQ(m_litter->GetGroupsInUse(), 0u);
    EXPECT_EQ(m_litter->GetPieceCount(), 0u);
}

TEST_F(LitterFixture, BoxWithHalfAxesFiveFifthAndFourGivesTenByEightPatchOfEight)
{
    UseKinds({2, 0, 1});
    // The rows are the box's half axes. The shortest, 0.2 m, is dropped, and the other two span
    // the patch at full length, 10 by 8 m. The count is 0.4 × 5 × 4 = 8.
    Matrix44 axes = Matrix44::Identity();
    axes.m_rows[0] = {5.0f, 0.0f, 0.0f, 0.0f};
    axes.m_rows[1] = {0.0f, 0.2f, 0.0f, 0.0f};
    axes.m_rows[2] = {0.0f, 0.0f, 4.0f, 0.0f};
    LitterPatch patch;
    ASSERT_TRUE(LitterPatch::FromBox({30.0f, 2.0f, -20.0f, 1.0f}, axes, patch));
    EXPECT_EQ(patch.m_type, 0u);
    EXPECT_EQ(patch.m_count, 8u);
    EXPECT_FLOAT_EQ(patch.m_startSide.Length3(), 10.0f);
    EXPECT_FLOAT_EQ(patch.m_edge.Length3(), 8.0f);
    const Vector4 centre = patch.Centre();
    EXPECT_FLOAT_EQ(centre.x, 30.0f);
    EXPECT_FLOAT_EQ(centre.z, -20.0f);

    m_litter->PlacePatches(&patch, 1);
    ASSERT_EQ(m_litter->GetGroupsInUse(), 1u);
    const LitterGroup& group = m_litter->GetGroup(0);
    EXPECT_EQ(group.m_span, 8u);
    EXPECT_EQ(group.m_resting, 8u);
    EXPECT_FLOAT_EQ(group.m_normal.y, 1.0f);
    // The half diagonal squared, 25 + 16 = 41, so the circle reaches the patch's corners.
    EXPECT_FLOAT_EQ(group.m_radiusSquared, 25.0f + 16.0f);
    for (uint32_t i = 0; i < m_litter->GetPieceCount(); ++i)
    {
        const LitterPiece& piece = m_litter->GetPiece(i);
        EXPECT_GE(piece.m_x, 25.0f);
        EXPECT_LE(piece.m_x, 35.0f);
        EXPECT_GE(piece.m_z, -24.0f);
        EXPECT_LE(piece.m_z, -16.0f);
        // The pieces' ground is the plane through the box's centre at 2.0, not its upper face at
        // 2.2.
        EXPECT_FLOAT_EQ(group.GroundHeight(piece.m_x, piece.m_z), 2.0f);
    }

    // The same patch again is not placed twice.
    LitterPatch again;
    ASSERT_TRUE(LitterPatch::FromBox({30.0f, 2.0f, -20.0f, 1.0f}, axes, again));
    m_litter->PlacePatches(&again, 1);
    EXPECT_EQ(m_litter->GetGroupsInUse(), 1u);
    // Neither a second group nor more pieces: a patch that already has its group is passed over.
    EXPECT_EQ(m_litter->GetPieceCount(), 8u);
}

TEST_F(LitterFixture, ThinBoxKeepsItsTwoLongestAxesAndTinyBoxGivesNoPatch)
{
    Matrix44 axes = Matrix44::Identity();
    // Now x is the thin axis. The kept half axes of 3 and 5 m give 0.4 × 3 × 5 = 6 pieces.
    axes.m_rows[0] = {0.1f, 0.0f, 0.0f, 0.0f};
    axes.m_rows[1] = {0.0f, 3.0f, 0.0f, 0.0f};
    axes.m_rows[2] = {0.0f, 0.0f, 5.0f, 0.0f};
    LitterPatch patch;
    ASSERT_TRUE(LitterPatch::FromBox({0.0f, 0.0f, 0.0f, 1.0f}, axes, patch));
    EXPECT_EQ(patch.m_count, 6u);
    // The start side comes from y although z is longer: the kept axes stay in row order and are
    // not sorted by length.
    EXPECT_FLOAT_EQ(patch.m_startSide.y, 6.0f);

    // The two longest half axes are now 0.4 and 2.0, and 0.4 × 0.4 × 2.0 = 0.32 leaves no whole
    // piece, so there is no patch.
    axes.m_rows[1] = {0.0f, 0.4f, 0.0f, 0.0f};
    axes.m_rows[2] = {0.0f, 0.0f, 2.0f, 0.0f};
    EXPECT_FALSE(LitterPatch::FromBox({0.0f, 0.0f, 0.0f, 1.0f}, axes, patch));
}

TEST_F(LitterFixture, PatchesWithNoAreaOrStandingOnEdgeAreLeftBare)
{
    UseKinds({1, 0});
    LitterPatch patches[3] = {MakeLitterRectangle(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 5),
                              MakeLitterRectangle(40.0f, 0.0f, 0.0f, 10.0f, 10.0f, 5),
                              MakeLitterRectangle(80.0f, 0.0f, 0.0f, 10.0f, 10.0f, 5)};
    // A zero edge leaves no area and so no normal to stand a ground plane on.
    patches[0].m_edge = {0.0f, 0.0f, 0.0f, 0.0f};
    // This patch stands in the x-y plane. Its normal has no upward part, and working out a ground
    // height would divide by zero.
    patches[1].m_startSide = {0.0f, 10.0f, 0.0f, 0.0f};
    patches[1].m_endSide = patches[1].m_startSide;
    m_litter->PlacePatches(patches, 3);
    // The patches left bare use up no slot: the third one, at x = 80, takes group 0.
    ASSERT_EQ(m_litter->GetGroupsInUse(), 1u);
    EXPECT_FLOAT_EQ(m_litter->GetGroup(0).m_centre.x, 80.0f);
    EXPECT_EQ(m_litter->GetPieceCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(std::isfinite(m_litter->GetGroup(0).GroundHeight(m_litter->GetPiece(i).m_x, m_litter->GetPiece(i).m_z)));
}

/// A vehicle's reach for one kind at one speed.
struct LitterReachCase
{
    const char* m_name;
    uint8_t m_kindByte;
    float m_speed;
    float m_reach;
};

// Adds the parameter interface to the fixture. TestWithParam would bring in a second Test base
// beside the one LitterFixture already has.
class LitterReachTest : public LitterFixture, public ::testing::WithParamInterface<LitterReachCase>
{
};

TEST_P(LitterReachTest, PieceJustInsideTheReachIsLiftedAndJustOutsideStays)
{
    const LitterReachCase& reachCase = GetParam();
    UseKinds({1, reachCase.m_kindByte});
    // Tries the same reach from 1 cm inside and 1 cm outside.
    for (const float offset : {-0.01f, 0.01f})
    {
        // Empties the tables, so the second pass starts again with 20 resting pieces and none in
        // the air.
        m_litter->ResetAt({0.0f, 0.0f, 0.0f, 1.0f});
        PlaceOne(MakeLitterRectangle(0.0f, 0.0f, 0.0f, 16.0f, 16.0f, 20));
        ASSERT_EQ(m_litter->GetPieceCount(), 20u);
        // The piece nearest the middle, so that the vehicle stays over the patch.
        uint32_t nearest = 0;
        for (uint32_t i = 1; i < 20; ++i)
        {
            const LitterPiece& piece = m_litter->GetPiece(i);
            const LitterPiece& best = m_litter->GetPiece(nearest);
            if (piece.m_x * piece.m_x + piece.m_z * piece.m_z < best.m_x * best.m_x + best.m_z * best.m_z)
                nearest = i;
        }
        // A copy, because lifting the piece changes the table that GetPiece refers into.
        const LitterPiece target = m_litter->GetPiece(nearest);
        LitterDisturber car;
        // Puts the car on the side towards the middle. From a piece near the edge, the other side
        // could leave it off the patch.
        const float side = target.m_x > 0.0f ? -1.0f : 1.0f;
        car.m_position = {target.m_x + side * (reachCase.m_reach + offset), 0.0f, target.m_z, 1.0f};
        // The car drives along z while the piece lies to its side along x, so the distance tested
        // is exactly the reach plus the offset.
        car.m_velocity = {0.0f, 0.0f, reachCase.m_speed, 0.0f};
        m_litter->Disturb(&car, 1);
        const bool lifted = FindFlyingFrom(target.m_x, target.m_z) >= 0;
        EXPECT_EQ(lifted, offset < 0.0f) << "offset " << offset;
        for (uint32_t i = 0; i < m_litter->GetFlyingCount(); ++i)
        {
            const Vector4 at = m_litter->GetFlying(i).m_position;
            // Other pieces may be lifted too, but none from beyond the reach.
            EXPECT_LE(std::hypot(at.x - car.m_position.x, at.z - car.m_position.z), reachCase.m_reach + 1e-4f);
        }
        const LitterGroup& group = m_litter->GetGroup(0);
        // Lifting only moves pieces from one count to the other; the group's total stays at 20.
        EXPECT_EQ(group.m_resting + group.m_flying, 20u);
        EXPECT_EQ(group.m_flying, m_litter->GetFlyingCount());
    }
}

// The reach depends on kind and speed: the flat kind reaches three times as far as paper, and
// going from 10 to 50 makes both 3.5 times longer, 0.5 to 1.75 and 1.5 to 5.25.
INSTANTIATE_TEST_SUITE_P(Speeds, LitterReachTest,
                         ::testing::Values(LitterReachCase{"Paper10", 0, 10.0f, 0.5f},
                                           LitterReachCase{"Flat10", 1, 10.0f, 1.5f},
                                           LitterReachCase{"Paper50", 0, 50.0f, 1.75f},
                                           LitterReachCase{"Flat50", 1, 50.0f, 5.25f}),
                         [](const ::testing::TestParamInfo<LitterReachCase>& reachInfo) { return std::string(reachInfo.param.m_name); });

TEST_F(LitterFixture, ThirtyPiecesInTheAirStopFurtherLaunches)
{
    UseKinds({1, 1});
    // A small patch with many pieces: even its corners are only about 4.2 m from the car, so more
    // than 30 pieces lie within reach.
    PlaceOne(MakeLitterRectangle(0.0f, 0.0f, 0.0f, 6.0f, 6.0f, 50));
    LitterDisturber car;
    car.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    car.m_velocity = {35.0f, 0.0f, 0.0f, 0.0f};
    m_litter->Disturb(&car, 1);
    EXPECT_EQ(m_litter->GetFlyingCount(), 30u);
    EXPECT_EQ(m_litter->GetGroup(0).m_resting, 20u);
    // With the air full, a second pass must leave the rest lying and the counts as they were, not
    // drop or replace pieces.
    m_litter->Disturb(&car, 1);
    EXPECT_EQ(m_litter->GetFlyingCount(), 30u);
    EXPECT_EQ(m_litter->GetGroup(0).m_resting, 20u);
    EXPECT_EQ(m_litter->GetGroup(0).m_flying, 30u);
}

TEST_F(LitterFixture, KickedPieceFliesAwayFromTheCarAndOneUnderItGoesStraightUp)
{
    UseKinds({1, 0});
    PlaceOne(MakeLitterRectangle(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10));
    const LitterPiece target = m_litter->GetPiece(0);
    LitterDisturber car;
    // The car stands 0.3 m to the -x side and moves along z, so a push away from the car, along
    // +x, can be told from one along its travel.
    car.m_position = {target.m_x - 0.3f, 0.0f, target.m_z, 1.0f};
    car.m_velocity = {0.0f, 0.0f, 10.0f, 0.0f};
    m_litter->Disturb(&car, 1);
    const int away = FindFlyingFrom(target.m_x, target.m_z);
    ASSERT_GE(away, 0);
    const Vector4 velocity = m_litter->GetFlying(uint32_t(away)).m_velocity;
    // Strength max(0.5 - 0.3, 1) × 10 = 10; the speed factor 0.005 × 10.
    EXPECT_NEAR(velocity.x, 0.05f, 1e-5f);
    EXPECT_NEAR(velocity.z, 0.0f, 1e-6f);
    EXPECT_GE(velocity.y, 0.0f);
    // The upward part has a random share, so only its range is checked: from 0 to below 0.05 ×
    // 0.05 = 0.0025.
    EXPECT_LT(velocity.y, 0.005f * 10.0f * 0.05f);

    m_litter->ResetAt({0.0f, 0.0f, 0.0f, 1.0f});
    PlaceOne(MakeLitterRectangle(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10));
    const LitterPiece under = m_litter->GetPiece(3);
    // The car is exactly over the piece, so the direction away from it has no length. Dividing by
    // that length would give NaN; the sideways speed must be plain zero.
    car.m_position = {under.m_x, 0.0f, under.m_z, 1.0f};
    m_litter->Disturb(&car, 1);
    const int up = FindFlyingFrom(under.m_x, under.m_z);
    ASSERT_GE(up, 0);
    const FlyingLitter& piece = m_litter->GetFlying(uint32_t(up));
    EXPECT_EQ(piece.m_velocity.x, 0.0f);
    EXPECT_EQ(piece.m_velocity.z, 0.0f);
    EXPECT_TRUE(std::isfinite(piece.m_velocity.y));
    EXPECT_GE(piece.m_velocity.y, 0.0f);
}

TEST_F(LitterFixture, KickedPiecesFallBackAndReturnToTheirGroup)
{
    UseKinds({1, 1});
    PlaceOne(MakeLitterRectangle(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10));
    LitterDisturber car;
    car.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    car.m_velocity = {30.0f, 0.0f, 0.0f, 0.0f};
    m_litter->Disturb(&car, 1);
    const uint32_t launched = m_litter->GetFlyingCount();
    ASSERT_GT(launched, 0u);
    // Enough steps for each launched piece to come down. Landed pieces stay in the flying table
    // until Tidy, so the loop below can still read all of them.
    for (int step = 0; step < 600; ++step)
        m_litter->MoveFlying();
    for (uint32_t i = 0; i < launched; ++i)
        EXPECT_GE(m_litter->GetFlying(i).m_position.y, 0.0f);
    // Tidy moves the landed pieces back among the resting ones of their group, so the group is
    // whole again with ten.
    m_litter->Tidy({0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(m_litter->GetFlyingCount(), 0u);
    EXPECT_EQ(m_litter->GetGroup(0).m_resting, 10u);
    EXPECT_EQ(m_litter->GetGroup(0).m_flying, 0u);
    // A piece tumbles in the air, and its heading must be of unit length again once it lies down.
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_NEAR(m_litter->GetPiece(i).m_heading.Length3(), 1.0f, 1e-5f);
}

TEST_F(LitterFixture, PiecesFallenThroughTheGroundAreDropped)
{
    UseKinds({1, 0});
    PlaceOne(MakeLitterRectangle(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10));
    LitterDisturber car;
    car.m_velocity = {0.0f, 0.0f, 10.0f, 0.0f};
    const LitterPiece target = m_litter->GetPiece(0);
    car.m_position = {target.m_x, 0.0f, target.m_z, 1.0f};
    m_litter->Disturb(&car, 1);
    ASSERT_GE(m_litter->GetFlyingCount(), 1u);
    // Puts the piece below the patch's ground at 0 by hand, instead of waiting for a flight that
    // would do it.
    m_litter->GetFlying(0).m_position.y = -1.0f;
    const uint32_t flying = m_litter->GetFlyingCount();
    m_litter->Tidy({0.0f, 0.0f, 0.0f, 1.0f});
    // Exactly one piece goes. The group's flying count must fall with the table's, or the group
    // would wait for a piece that no longer exists.
    EXPECT_EQ(m_litter->GetFlyingCount(), flying - 1);
    EXPECT_EQ(m_litter->GetGroup(0).m_flying, flying - 1);
}

TEST_F(LitterFixture, PatchFarBehindGoesAtTheMarkWithItsPiecesAndLaterGroupsMoveDown)
{
    UseKinds({1, 0});
    m_litter->ResetAt({0.0f, 0.0f, 0.0f, 1.0f});
    LitterPatch patches[2] = {MakeLitterRectangle(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 6),
                              MakeLitterRectangle(100.0f, 0.0f, 0.0f, 10.0f, 10.0f, 4)};
    m_litter->PlacePatches(patches, 2);
    ASSERT_EQ(m_litter->GetGroupsInUse(), 2u);
    LitterDisturber car;
    car.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    car.m_velocity = {30.0f, 0.0f, 0.0f, 0.0f};
    m_litter->Disturb(&car, 1);
    ASSERT_GT(m_litter->GetFlyingCount(), 0u);
    // The first patch has slots 0 to 5, so slot 6 is the second patch's first piece. Its position
    // is kept to recognise it after the move.
    const float laterX = m_litter->GetPiece(6).m_x;

    // The viewer at x = 50.5 looks ahead to 101: the first patch lies 101 m behind, the second 1 m.
    const Vector4 viewer{50.5f, 0.0f, 0.0f, 1.0f};
    // Steps at ticks 1 to 59 leave both groups alone, although the first is already far enough
    // behind. The loop ends with the count at 60, and the next Step at that tick lets the group
    // go.
    for (m_clock.m_worldTickCount = 1; m_clock.m_worldTickCount < 60; ++m_clock.m_worldTickCount)
        m_litter->Step(viewer);
    EXPECT_EQ(m_litter->GetGroupsInUse(), 2u);
    m_litter->Step(viewer);
    ASSERT_EQ(m_litter->GetGroupsInUse(), 1u);
    // Pieces of the released group that were still in the air go with it, as they have no group to
    // return to.
    EXPECT_EQ(m_litter->GetFlyingCount(), 0u);
    EXPECT_EQ(m_litter->GetPieceCount(), 4u);
    // The second group keeps slot 1, but its pieces slide down from 6 to 0, so its first index has
    // to be lowered by the six removed.
    const LitterGroup& left = m_litter->GetGroup(1);
    EXPECT_EQ(left.m_first, 0u);
    EXPECT_EQ(m_litter->GetPiece(0).m_x, laterX);
}

TEST_F(LitterFixture, PlacementStopsAtTheTableSizeWhilePiecesAreInTheAir)
{
    UseKinds({1, 1});
    // 200 + 190 = 390 pieces, ten short of the table's 400.
    LitterPatch first[2] = {MakeLitterRectangle(0.0f, 0.0f, 0.0f, 6.0f, 6.0f, 200),
                            MakeLitterRectangle(50.0f, 0.0f, 0.0f, 10.0f, 10.0f, 190)};
    m_litter->PlacePatches(first, 2);
    ASSERT_EQ(m_litter->GetPieceCount(), 390u);
    LitterDisturber car;
    car.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    car.m_velocity = {35.0f, 0.0f, 0.0f, 0.0f};
    m_litter->Disturb(&car, 1);
    ASSERT_EQ(m_litter->GetFlyingCount(), 30u);
    // Launched pieces leave the resting count but keep their table slots for the return. Free room
    // therefore has to be reckoned from the 390 slots, not from the 360 resting pieces.
    ASSERT_EQ(m_litter->GetRestingCount(), 360u);

    // 40 resting slots are free but only 10 table slots: the new patch gets 10.
    LitterPatch more = MakeLitterRectangle(-50.0f, 0.0f, 0.0f, 10.0f, 10.0f, 40);
    m_litter->PlacePatches(&more, 1);
    EXPECT_EQ(m_litter->GetPieceCount(), 400u);
    ASSERT_EQ(m_litter->GetGroupsInUse(), 3u);
    // A patch that wants 40 is cut to the ten slots left, and its span records what it really got.
    EXPECT_EQ(m_litter->GetGroup(2).m_span, 10u);

    // Full: a further patch gets no pieces, and the groups' slots still add up to the table.
    LitterPatch full = MakeLitterRectangle(-90.0f, 0.0f, 0.0f, 10.0f, 10.0f, 40);
    m_litter->PlacePatches(&full, 1);
    EXPECT_EQ(m_litter->GetPieceCount(), 400u);
    for (uint32_t i = 0; i < 300; ++i)
        m_litter->MoveFlying();
    m_litter->Tidy({0.0f, 0.0f, 0.0f, 1.0f});
    uint32_t spans = 0;
    for (uint32_t g = 0; g < Litter::kMaxGroups; ++g)
    {
        const LitterGroup& group = m_litter->GetGroup(g);
        // A span is the number of slots a group holds. Resting and flying pieces together may be
        // fewer, when some were dropped, but not more.
        EXPECT_LE(group.m_resting + group.m_flying, group.m_span) << "group " << g;
        spans += group.m_span;
    }
    // The spans add up to the whole table, so no slot is shared or left without a group after the
    // landed pieces have returned.
    EXPECT_EQ(spans, m_litter->GetPieceCount());
}
} // namespace

namespace
{
/// Keeps what the litter hands to the batch draw.
class LitterDrawRecorder final : public StaticDrawOutput
{
public:
    void DrawLit(const DrawRequest&, const DrawLightInstance&) override {}
    void DrawBatch(StaticBatchRecord* records, uint32_t count) override
    {
        m_batchSizes.push_back(count);
        // Copies each request out, since the records belong to the caller and may be reused for
        // the next batch.
        for (uint32_t i = 0; i < count; ++i)
            m_requests.push_back(records[i].m_request);
    }
    // Reports each box as visible, so what is missing from the draw was left out by the litter's
    // own test against the near plane.
    bool IsBoxVisible(const Vector4 (&)[8]) override { return true; }

    std::vector<uint32_t> m_batchSizes;
    std::vector<DrawRequest> m_requests;
};

/// A camera at (x, 1, z) looking along +x.
Matrix44 LitterCameraAlongX(float x, float z)
{
    Matrix44 camera = Matrix44::Identity();
    // Rows are right, up, forward and position. Looking along +x puts the right-hand side at -z.
    camera.m_rows[0] = {0.0f, 0.0f, -1.0f, 0.0f};
    camera.m_rows[2] = {1.0f, 0.0f, 0.0f, 0.0f};
    camera.m_rows[3] = {x, 1.0f, z, 1.0f};
    return camera;
}

TEST_F(LitterFixture, DrawSubmitsPiecesBeforeTheNearPlaneInBatchesOfSixtyFour)
{
    UseKinds({2, 0, 1});
    PlaceOne(MakeLitterRectangle(0.0f, 0.5f, 0.0f, 20.0f, 20.0f, 150));
    ASSERT_EQ(m_litter->GetPieceCount(), 150u);
    // Works out the expected number independently: the camera at x = -5 looks along +x, so a piece
    // counts when it lies farther ahead than the near plane.
    uint32_t ahead = 0;
    for (uint32_t i = 0; i < 150; ++i)
        ahead += m_litter->GetPiece(i).m_x > -5.0f + RenderView::kNearRectangleDepth ? 1 : 0;
    // Checks that the scene is worth testing: more than one batch has to be filled, and some
    // pieces must be left out.
    ASSERT_GT(ahead, 64u);
    ASSERT_LT(ahead, 150u);

    LitterDrawRecorder recorder;
    m_litter->DrawInto(recorder, LitterCameraAlongX(-5.0f, 0.0f));
    ASSERT_EQ(recorder.m_requests.size(), ahead);
    // A batch is handed over when it reaches 64, so the first one is full and the remainder comes
    // last.
    EXPECT_EQ(recorder.m_batchSizes.front(), 64u);
    for (const uint32_t size : recorder.m_batchSizes)
        EXPECT_LE(size, 64u);
    for (const DrawRequest& request : recorder.m_requests)
    {
        EXPECT_EQ(request.m_flags, Litter::kDrawFlags);
        EXPECT_TRUE(request.m_handle == 0x400000u || request.m_handle == 0x400001u);
        // Each model is raised above its ground by its own amount, so on this patch at 0.5 the two
        // kinds are drawn at 0.61 and 0.6.
        const float lift = request.m_handle == 0x400000u ? 0.11f : 0.1f;
        EXPECT_FLOAT_EQ(request.m_world.m_rows[3].y, 0.5f + lift);
        // The patch is level, so a piece's up row is straight up.
        EXPECT_FLOAT_EQ(request.m_world.m_rows[1].y, 1.0f);
        // The first row is the third turned a quarter about y.
        EXPECT_FLOAT_EQ(request.m_world.m_rows[0].x, request.m_world.m_rows[2].z);
        EXPECT_FLOAT_EQ(request.m_world.m_rows[0].z, -request.m_world.m_rows[2].x);
    }

    // Without kinds there are no models to name, so drawing the same placed patch submits nothing.
    m_litter->DetachChunk();
    LitterDrawRecorder none;
    m_litter->DrawInto(none, LitterCameraAlongX(-5.0f, 0.0f));
    EXPECT_TRUE(none.m_requests.empty());
}
} // namespace
