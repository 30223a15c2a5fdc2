// What the dispatch cycle reckons without the world: sight and nearness, the road test on the demo
// ring, the units a felony calls for, the weights and how members are given out, pairing officers
// with free vehicles, and where police vehicles may come into the world.
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/police/OffenderRecord.h"
#include "ai/pursuit/police/PoliceDispatchPairing.h"
#include "ai/pursuit/police/PoliceDispatchPerception.h"
#include "ai/pursuit/police/PoliceDispatchSpawnPoints.h"
#include "ai/pursuit/police/PursuitAssignment.h"
#include "tests/ai/population/roads/RoadFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace Perception = PoliceDispatchPerception;

const Vector4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
const Vector4 kNorth{0.0f, 0.0f, 1.0f, 0.0f};

/// The offender `distance` metres away, `degrees` off the member's forward (north).
Vector4 At(float distance, float degrees)
{
    const float angle = degrees * 3.14159265f / 180.0f;
    return Vector4{distance * std::sin(angle), 0.0f, distance * std::cos(angle), 1.0f};
}

MemberSighting SightOf(const Vector4& offender, bool wide)
{
    return Perception::Sight(kOrigin, kNorth, offender, wide, [] { return true; });
}

AiPursuitTargetRef g_targets[6];
} // namespace

TEST(PoliceDispatchSight, RangesAndConesNarrowAndWide)
{
    struct Case
    {
        float m_distance;
        float m_degrees;
        bool m_wide;
        bool m_seen;
        bool m_near;
    };
    const Case cases[] = {
        {74.0f, 24.0f, false, true, false},  {76.0f, 0.0f, false, false, false},   {74.0f, 26.0f, false, false, false},
        {99.0f, 64.0f, true, true, false},   {101.0f, 0.0f, true, false, false},   {99.0f, 66.0f, true, false, false},
        {29.0f, 180.0f, false, false, true}, {31.0f, 180.0f, false, false, false}, {49.0f, 180.0f, true, false, true},
        {51.0f, 180.0f, true, false, false}, {24.0f, 180.0f, false, true, true},   {26.0f, 180.0f, true, false, true},
    };
    for (const Case& c : cases)
    {
        const MemberSighting sighting = SightOf(At(c.m_distance, c.m_degrees), c.m_wide);
        EXPECT_EQ(sighting.m_seen, c.m_seen) << c.m_distance << " m at " << c.m_degrees << " wide " << c.m_wide;
        EXPECT_EQ(sighting.m_near, c.m_near) << c.m_distance << " m at " << c.m_degrees << " wide " << c.m_wide;
    }
    // Looking steeply up or down is no sight; the road test hides what the cone would show.
    EXPECT_FALSE(SightOf(Vector4{0.0f, 40.0f, 35.0f, 1.0f}, false).m_seen);
    EXPECT_FALSE(Perception::Sight(kOrigin, kNorth, At(50.0f, 0.0f), false, [] { return false; }).m_seen);
    EXPECT_TRUE(Perception::Sight(kOrigin, kNorth, At(20.0f, 0.0f), false, [] { return false; }).m_seen);
}

TEST(PoliceDispatchSight, WeightFactorRunsFromOneInFrontToFourBehindAndAMemberOnTheOffenderFacesIt)
{
    EXPECT_FLOAT_EQ(SightOf(At(10.0f, 0.0f), false).m_weightFactor, 1.0f);
    EXPECT_FLOAT_EQ(SightOf(At(10.0f, 180.0f), false).m_weightFactor, 4.0f);
    EXPECT_NEAR(SightOf(At(10.0f, 90.0f), false).m_weightFactor, 2.5f, 1e-5f);
    EXPECT_FLOAT_EQ(Perception::MemberWeight(SightOf(At(10.0f, 180.0f), false), false), 1.0f / 400.0f);
    EXPECT_FLOAT_EQ(Perception::MemberWeight(SightOf(At(10.0f, 180.0f), false), true), 1.0f / 200.0f);

    for (const Vector4& offender : {kOrigin, Vector4{0.0f, 0.0f, 0.05f, 1.0f}})
    {
        const MemberSighting on = SightOf(offender, false);
        EXPECT_FLOAT_EQ(on.m_distanceSq, 0.01f);
        EXPECT_FLOAT_EQ(on.m_facing, 1.0f);
        EXPECT_TRUE(on.m_seen && on.m_near);
        EXPECT_TRUE(std::isfinite(Perception::MemberWeight(on, false)));
        EXPECT_FLOAT_EQ(Perception::MemberWeight(on, false), 100.0f);
    }
}

TEST(PoliceDispatchUnits, FelonyCallsForTwoFourSixOrEightUnitsByTheMode)
{
    struct Case
    {
        int32_t m_mode;
        float m_felony;
        uint8_t m_units;
    };
    for (const Case& c : {Case{0, 0.05f, 2}, Case{0, 0.89f, 2}, Case{0, 0.9f, 4}, Case{0, 1.2f, 8}, Case{2, 0.49f, 2},
                          Case{2, 0.6f, 4}, Case{2, 0.95f, 6}, Case{2, 1.1f, 8}})
        EXPECT_EQ(Perception::UnitsForFelony(c.m_felony, kPoliceModeParameters[c.m_mode]), c.m_units)
            << "mode " << c.m_mode << " felony " << c.m_felony;
}

TEST_F(DemoRingNetworkTest, PoliceRoadTestHidesWhatLiesOffTheStreetAndRoundTheCorner)
{
    struct Case
    {
        Vector4 m_member;
        Vector4 m_offender;
        bool m_passes;
    };
    // The south-west street runs east along z = -424 from x = -400 to -104, two lanes each way.
    const Case cases[] = {
        // In the street: along it, and straight across it. The first is the reason the test hides
        // only what lies off the street: an offender on the street, 100 m straight down it (much
        // farther along than the street is wide), stays in sight of the unit standing in it.
        {{-250.0f, 0.0f, -424.0f, 1.0f}, {-150.0f, 0.0f, -424.5f, 1.0f}, true},
        {{-250.0f, 0.0f, -424.0f, 1.0f}, {-250.0f, 0.0f, -380.0f, 1.0f}, true},
        // Off the street and further along than the street is wide: behind the houses.
        {{-250.0f, 0.0f, -424.0f, 1.0f}, {-150.0f, 0.0f, -380.0f, 1.0f}, false},
        // Past the street's west end: through the end of the street, and through the corner.
        {{-410.0f, 0.0f, -424.0f, 1.0f}, {-300.0f, 0.0f, -380.0f, 1.0f}, true},
        {{-410.0f, 0.0f, -424.0f, 1.0f}, {-390.0f, 0.0f, -300.0f, 1.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Perception::RoadTestPasses(&m_network, c.m_member, c.m_offender), c.m_passes)
            << c.m_member.x << "," << c.m_member.z << " -> " << c.m_offender.x << "," << c.m_offender.z;
    EXPECT_TRUE(Perception::RoadTestPasses(nullptr, cases[2].m_member, cases[2].m_offender));
}

TEST(PursuitAssignmentWeights, OneMemberHoldingTheWholeTotalGetsElevenAndNothingIsNotScaled)
{
    PursuitAssignment alone;
    alone.m_weights[3] = 0.002f;
    alone.ScaleWeightsTo(2.0f, true);
    EXPECT_FLOAT_EQ(alone.m_weights[3], 11.0f);

    PursuitAssignment shared;
    shared.m_weights[0] = 0.003f;
    shared.m_weights[1] = 0.001f;
    shared.ScaleWeightsTo(4.0f, true);
    EXPECT_FLOAT_EQ(shared.m_weights[0], 3.0f);
    EXPECT_FLOAT_EQ(shared.m_weights[1], 1.0f);

    PursuitAssignment none;
    none.ScaleWeightsTo(2.0f, true);
    for (float weight : none.m_weights)
        EXPECT_EQ(weight, 0.0f);
}

TEST(PursuitAssignmentWeights, AMemberGoesToItsHeaviestTargetTiesToPriorityAndFullTargetsClose)
{
    PursuitAssignments table;
    table.Clear();
    table[0].m_target = &g_targets[0];
    table[1].m_target = &g_targets[1];
    table[1].m_priority = 1;
    table[0].m_weights[0] = table[1].m_weights[0] = 0.5f;
    table[0].m_weights[1] = 0.7f;
    table[0].m_remaining = table[0].m_requested = 2;
    table[1].m_remaining = table[1].m_requested = 2;
    EXPECT_FLOAT_EQ(table.TotalFor(0), 1.0f);
    EXPECT_EQ(table.BestTargetFor(0), 1u);
    EXPECT_EQ(table.BestTargetFor(1), 0u);
    EXPECT_EQ(table.MostWanted(), 1u);

    table.Withdraw(0);
    EXPECT_EQ(table.TotalFor(0), 0.0f);
    table.CountSent(1, true);
    EXPECT_EQ(table[1].m_remaining, 0);
    EXPECT_EQ(table[1].m_assigned, 1);
    EXPECT_EQ(table[1].m_target, nullptr);

    // Offender 0 still wants two; member 1 alone holds it, so the rescale gives it 11.0 until
    // someone is assigned there.
    table.RescaleContested();
    EXPECT_FLOAT_EQ(table[0].m_weights[1], 11.0f);
    table.CountSent(0, false);
    EXPECT_EQ(table[0].m_remaining, 1);
    EXPECT_EQ(table[0].m_target, &g_targets[0]);
    table[0].m_weights[2] = 0.0003f;
    table[0].m_weights[1] = 0.0f;
    table.CountSent(0, false);
    EXPECT_EQ(table[0].m_remaining, 0);
    EXPECT_EQ(table[0].m_weights[2], 0.0f);
    EXPECT_EQ(table[0].m_target, nullptr);
    EXPECT_EQ(table.MostWanted(), PursuitAssignments::kNone);
}

TEST(PoliceDispatchPairingTest, OfficersBoardTheNearestFreeVehicleByTheScore625LessDistanceSquared)
{
    EXPECT_FLOAT_EQ(PoliceDispatchPairing::Score(kOrigin, Vector4{3.0f, 0.0f, 4.0f, 1.0f}), 600.0f);
    EXPECT_FLOAT_EQ(PoliceDispatchPairing::Score(kOrigin, Vector4{30.0f, 0.0f, 0.0f, 1.0f}), 0.0f);

    const Vector4 officers[] = {{0.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}, {100.0f, 0.0f, 0.0f, 1.0f}};
    // Vehicle 0 lies 6 m from officer 1 and 4 m from officer 0; vehicle 1 lies 20 m from officer 0.
    const Vector4 vehicles[] = {{4.0f, 0.0f, 0.0f, 1.0f}, {-20.0f, 0.0f, 0.0f, 1.0f}};
    uint32_t boards[3];
    // The best pair goes first (officer 0 with vehicle 0); officer 1 has nothing within 25 m left.
    EXPECT_EQ(PoliceDispatchPairing::Pair(officers, 3, vehicles, 2, boards), 1u);
    EXPECT_EQ(boards[0], 0u);
    EXPECT_EQ(boards[1], PoliceDispatchPairing::kUnpaired);
    EXPECT_EQ(boards[2], PoliceDispatchPairing::kUnpaired);
    const Vector4 nearBoth[] = {{-10.0f, 0.0f, 0.0f, 1.0f}, {6.0f, 0.0f, 0.0f, 1.0f}};
    EXPECT_EQ(PoliceDispatchPairing::Pair(nearBoth, 2, vehicles, 2, boards), 2u);
    EXPECT_EQ(boards[0], 1u);
    EXPECT_EQ(boards[1], 0u);
}

TEST_F(DemoRingNetworkTest, PoliceSpawnPointsLieWhereStreetsCrossTheCircleOnAnInwardLaneNearestAheadOfTheTarget)
{
    // The viewer at the ring's south-west corner: the 200 m circle crosses the west street at
    // z = -224 and the south-west street at x = -224.
    const Vector4 viewer{-424.0f, 0.0f, -424.0f, 1.0f};
    const Vector4 north{0.0f, 0.0f, 1.0f, 0.0f};
    const Vector4 ahead = PoliceDispatchSpawnPoints::AheadOfTarget(viewer, north);
    EXPECT_FLOAT_EQ(ahead.z, -324.0f);
    PoliceSpawnPoint points[PoliceDispatchSpawnPoints::kMaxCrossings];
    const uint32_t count = PoliceDispatchSpawnPoints::Gather(m_network, viewer, 0.0f, 0.0f, ahead, points, 64);
    ASSERT_EQ(count, 2u);
    // Best: the west street, ahead of the target going north; on its southbound lanes (west of
    // the centre line, the lanes keep right), facing south along the street.
    EXPECT_NEAR(points[0].m_position.z, -224.0f, 0.5f);
    EXPECT_LT(points[0].m_position.x, -424.0f);
    EXPECT_GT(points[0].m_position.x, -430.0f);
    EXPECT_NEAR(points[0].m_inward.z, -1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(points[0].m_heading), 3.1415927f, 1e-4f);
    // Then the south-west street, on its westbound lanes (north of the centre line), facing west.
    EXPECT_NEAR(points[1].m_position.x, -224.0f, 0.5f);
    EXPECT_GT(points[1].m_position.z, -424.0f);
    EXPECT_NEAR(points[1].m_inward.x, -1.0f, 1e-4f);
    EXPECT_LT(points[0].m_score, points[1].m_score);
    // In the middle of the south side the circle reaches both south streets, in other grid cells
    // than the viewer's: the one ahead of a target going west comes first.
    const Vector4 south{0.0f, 0.0f, -424.0f, 1.0f};
    const Vector4 west{-1.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_EQ(PoliceDispatchSpawnPoints::Gather(m_network, south, 0.0f, 0.0f,
                                                PoliceDispatchSpawnPoints::AheadOfTarget(south, west), points, 64),
              2u);
    EXPECT_NEAR(points[0].m_position.x, -200.0f, 0.5f);
    EXPECT_NEAR(points[1].m_position.x, 200.0f, 0.5f);
    EXPECT_NEAR(points[1].m_inward.x, -1.0f, 1e-4f);
    EXPECT_NEAR(points[0].m_inward.x, 1.0f, 1e-4f);
    // Driving fast south, the crossing to the north lies behind and no longer agrees.
    EXPECT_EQ(PoliceDispatchSpawnPoints::Gather(m_network, viewer, 0.0f, -40.0f, ahead, points, 64), 1u);
    EXPECT_NEAR(points[0].m_position.x, -224.0f, 0.5f);
}
