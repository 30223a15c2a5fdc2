// Vehicle instances: what they read and keep, the seat points of the default size, and the model
// request held by policy (at creation, or only while active).
#include "missions/actors/MissionVehicle.h"
#include "tests/missions/actors/ActorFixtures.h"
#include "world/GameRandom.h"

#include <gtest/gtest.h>

namespace
{
// Builds vehicle records, has the fixture activate a mission from them and looks up the resulting
// instances by record index. The checks cover values read from properties, seat geometry, the
// count of model requests and the entries held by an entity tracker. Two of the tests install a
// local object in a global slot before activation, because the instances use it while they are
// being created, and empty the slot again at the end.
class VehicleInstanceTest : public ActorMissionTest
{
};
} // namespace

TEST_F(VehicleInstanceTest, TintAndSoftnessAreKeptInRange)
{
    // Pairs of given and kept tint: -5 is raised to -1, which is the lower bound and itself a
    // valid value, while 3 passes unchanged.
    const std::pair<int32_t, int32_t> tints[] = {{-5, -1}, {3, 3}, {-1, -1}};
    std::vector<MissionRecordSpec> records;
    for (const auto& [given, kept] : tints)
        records.push_back(VehicleRecord(12, {Property("Tint Value", EPropertyType_Integer, ValueBytes<int32_t>(given)),
                                             ScalarProperty("Impact Softness", -0.5f)}));
    // A record without properties, placed after the three tint records and so found at index 3,
    // shows the defaults.
    records.push_back(MissionRecordSpec{3, 0, 0, 0, {}});
    MissionInstance* const mission = ActivateActors(records);
    ASSERT_NE(mission, nullptr);
    for (size_t n = 0; n < std::size(tints); ++n)
    {
        const VehicleInstance& vehicle = *InstanceOf<VehicleInstance>(*mission, int32_t(n));
        EXPECT_EQ(vehicle.GetTint(), tints[n].second) << n;
        EXPECT_FLOAT_EQ(vehicle.GetImpactSoftness(), 0.0f) << n;
    }
    const VehicleInstance& bare = *InstanceOf<VehicleInstance>(*mission, 3);
    EXPECT_EQ(bare.GetFlags(), 1u) << "flags default to activate on creation";
    EXPECT_FLOAT_EQ(bare.GetInitialSpeed(), 0.0f);
    EXPECT_FLOAT_EQ(bare.GetInitialFelony(), 0.0f);
    EXPECT_EQ(bare.GetAttachedVehicle(), nullptr);
    EXPECT_FLOAT_EQ(bare.GetImpactSoftness(), 1.0f);
}

TEST_F(VehicleInstanceTest, ARandomTintIsAlwaysOneOfTheFifteen)
{
    GameRandom random;
    ServiceTable[EWorldService_GameRandom] = &random;
    for (uint32_t seed = 0; seed < 100; ++seed)
    {
        // Spreads the seeds and keeps them above zero: 0 gives 1, 1 gives 7920 and 99 gives
        // 783982.
        random.Seed(seed * 7919u + 1u);
        // Bit 17 asks for the random tint; no tint property is passed along with it.
        MissionInstance* const mission = ActivateActors({VehicleRecord(12, {FlagsProperty(1u << 17)})});
        ASSERT_NE(mission, nullptr);
        const int32_t tint = InstanceOf<VehicleInstance>(*mission, 0)->GetTint();
        EXPECT_GE(tint, 0) << seed;
        EXPECT_LE(tint, 14) << seed;
        // Resetting first destroys the old service before the new one is constructed; assignment
        // alone would have both alive for a moment.
        m_system.reset();
        m_system = std::make_unique<MissionSystemService>();
    }
    ServiceTable[EWorldService_GameRandom] = nullptr;
}

TEST_F(VehicleInstanceTest, WithoutAWorldObjectItAnswersFromTheDefaultSize)
{
    MissionInstance* const mission = ActivateActors({VehicleRecord(12)});
    ASSERT_NE(mission, nullptr);
    const VehicleInstance& vehicle = *InstanceOf<VehicleInstance>(*mission, 0);
    // For the default width 2.0 and length 5.0, the points lie 0.2 outside the half width (1.0 +
    // 0.2) and 0.5 inside the half length (2.5 - 0.5). Seats 9 and -1 fall back to the origin. The
    // loop compares x and z alone.
    const std::pair<int32_t, Vector4> seats[] = {{0, {-1.2f, 0.0f, 2.0f, 1.0f}},  {3, {1.2f, 0.0f, 2.0f, 1.0f}},
                                                 {6, {-1.2f, 0.0f, -2.0f, 1.0f}}, {7, {1.2f, 0.0f, -2.0f, 1.0f}},
                                                 {9, {0.0f, 0.0f, 0.0f, 1.0f}},   {-1, {0.0f, 0.0f, 0.0f, 1.0f}}};
    for (const auto& [seat, point] : seats)
    {
        const Vector4 local = vehicle.GetSeatPoint(seat);
        EXPECT_FLOAT_EQ(local.x, point.x) << seat;
        EXPECT_FLOAT_EQ(local.z, point.z) << seat;
    }
    // The local point of seat 3 is added to the record's position: x is 4 + 1.2 = 5.2 and z is
    // -416 + 2 = -414.
    const Vector4 world = vehicle.GetWorldSeatPoint(3, 0);
    EXPECT_NEAR(world.x, 4.0f + 1.2f, 1e-5f);
    EXPECT_NEAR(world.z, -416.0f + 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(vehicle.GetWidth(), 2.0f);
    EXPECT_FLOAT_EQ(vehicle.GetHeight(), 1.5f);
    EXPECT_FLOAT_EQ(vehicle.GetLength(), 5.0f);
    EXPECT_EQ(vehicle.GetVehicle(), nullptr);
}

TEST_F(VehicleInstanceTest, TheModelIsRequestedOnceAndOnlyWhileActiveWithBit25)
{
    // A flags word holding just bit 25 leaves bit 0 clear, so creation does not activate the
    // second and third vehicles. The third stays inactive throughout.
    MissionInstance* const mission = ActivateActors({VehicleRecord(12), VehicleRecord(13, {FlagsProperty(1u << 25)}),
                                                     VehicleRecord(14, {FlagsProperty(1u << 25)})});
    ASSERT_NE(mission, nullptr);
    auto* const plain = InstanceOf<VehicleInstance>(*mission, 0);
    auto* const onDemand = InstanceOf<VehicleInstance>(*mission, 1);
    EXPECT_EQ(Requests(EResourceKind_Vehicle, 12), 1);
    EXPECT_EQ(Requests(EResourceKind_Vehicle, 13), 0) << "not before its first activation";
    plain->Activate();
    plain->Activate();
    EXPECT_EQ(Requests(EResourceKind_Vehicle, 12), 1) << "activating twice requests once";
    onDemand->Activate();
    onDemand->Activate();
    EXPECT_EQ(Requests(EResourceKind_Vehicle, 13), 1);
    // One call drops the request although Activate ran twice, so activations do not nest.
    onDemand->Deactivate();
    EXPECT_EQ(Requests(EResourceKind_Vehicle, 13), 0);
    // Leaves the request held again, so that the end of the mission has something to release for
    // this instance.
    onDemand->Activate();
    EXPECT_EQ(Requests(EResourceKind_Vehicle, 13), 1);

    // The mission's end lets go of every request, the never-activated instances' too.
    plain->Activate();
    mission->Deactivate(false);
    EXPECT_EQ(Requests(EResourceKind_Vehicle, 12), 0);
    EXPECT_EQ(Requests(EResourceKind_Vehicle, 13), 0);
    EXPECT_EQ(Requests(EResourceKind_Vehicle, 14), 0);
}

namespace
{
/// Keeps the pending instances and their blocking flags.
class PendingTracker final : public MissionEntityTracker
{
public:
    void AddPendingInstance(EntityInstance* instance, bool blocking) override
    {
        m_pending.push_back({instance, blocking});
    }
    void RemovePendingInstance(EntityInstance* instance) override
    {
        // Drops every entry of the instance, whatever its blocking flag, and does nothing if there
        // is none.
        std::erase_if(m_pending, [&](const auto& entry) { return entry.first == instance; });
    }
    std::vector<std::pair<EntityInstance*, bool>> m_pending;
};
} // namespace

TEST_F(VehicleInstanceTest, InstancesWaitAtTheTrackerForTheirWorldObjectsUntilTheyGo)
{
    PendingTracker tracker;
    // Must come before ActivateActors, since the instances register while the mission is being
    // activated.
    MissionEntityTracker::Set(&tracker);
    MissionInstance* const mission =
        ActivateActors({VehicleRecord(12), VehicleRecord(13, {FlagsProperty(0)}), CharacterRecord(88)});
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(tracker.m_pending.size(), 3u);
    EXPECT_EQ(tracker.m_pending[0], std::make_pair(mission->Actors().GetInstance(0), true)) << "bit 0 blocks";
    EXPECT_EQ(tracker.m_pending[1], std::make_pair(mission->Actors().GetInstance(1), false));
    EXPECT_EQ(tracker.m_pending[2], std::make_pair(mission->Actors().GetInstance(2), false));
    // The tracker is still installed here, because the instances take themselves off it as the
    // mission ends.
    mission->Deactivate(false);
    EXPECT_TRUE(tracker.m_pending.empty());
    MissionEntityTracker::Set(nullptr);
}
