// The train's run along its track: turning round through zero, braking towards its target, how
// often it is placed at a distance from the viewer, the list of 32, and a track of length 0.
#include "missions/entities/TrackInstance.h"
#include "tests/missions/entities/EntityFixtures.h"
#include "world/WorldServiceIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace track_instance_tests
{
// Checks a train's motion first as bare numbers and then inside a running mission. The motion
// tests set up a TrainMotion through RunningAt, step it with Advance and read its fields, where
// position is a parameter along the track. Two more tests cover the static side of TrackInstance:
// the placement countdown, and the shared list that tracks join when constructed and leave when
// destroyed. The last test builds a track actor from a mission record and steps it through the
// entity update lists.
constexpr uint8_t kTrackActor = 116;

// SetSpeed comes last because it takes the braking distance from the scale and limits the speed by
// the distance left to the target, so those fields must already be set.
TrainMotion RunningAt(float scale, float parameter, float target, float speed)
{
    TrainMotion motion;
    motion.m_scale = scale;
    motion.m_parameter = parameter;
    motion.m_target = target;
    motion.SetSpeed(speed);
    return motion;
}

TEST(TrainMotion, ATargetBehindTurnsTheTrainRoundThroughZero)
{
    TrainMotion motion = RunningAt(1000.0f, 0.5f, 0.9f, 30.0f);
    for (int i = 0; i < 120; ++i)
        motion.Advance();
    const float before = motion.m_parameter;
    EXPECT_GT(before, 0.5f);
    // Speed counts along the direction. When the direction flips to -1 the speed flips from 30 to
    // -30, so the real movement is unchanged at that moment and braking has to bring it through
    // zero.
    motion.SetTarget(0.2f);
    EXPECT_FLOAT_EQ(motion.m_direction, -1.0f) << "reversed at once";
    EXPECT_FLOAT_EQ(motion.m_speed, -30.0f) << "still running the old way, braking";
    float furthest = before;
    bool crossedZero = false;
    // The step limit keeps a train that never arrives from hanging the test. The check after the
    // loop wants the target itself, so an overshoot fails.
    for (int i = 0; i < 20000 && motion.m_parameter > 0.2f; ++i)
    {
        const float speed = motion.m_speed;
        motion.Advance();
        crossedZero = crossedZero || (speed < 0.0f && motion.m_speed >= 0.0f);
        furthest = std::max(furthest, motion.m_parameter);
    }
    EXPECT_TRUE(crossedZero);
    EXPECT_GT(furthest, before) << "it ran on while braking";
    EXPECT_FLOAT_EQ(motion.m_parameter, 0.2f) << "and then came back to the target";
}

TEST(TrainMotion, SetSpeedWithinTheBrakingDistanceGivesALowerSpeedNeverBelowTheLeast)
{
    struct Case
    {
        float m_scale;
        float m_distance;
        float m_speed;
        float m_expected;
    };
    // Braking distance v x v x 0.25 / s: 0.225 on a 1 km track, 2.25 on 100 m.
    const Case cases[] = {{1000.0f, 0.1f, 30.0f, 0.1f / 0.225f * 30.0f},
                          {100.0f, 0.02f, 30.0f, TrainMotion::kLeastBrakingSpeed},
                          {1000.0f, 0.5f, 30.0f, 30.0f},
                          {1000.0f, 0.0f, 30.0f, 0.0f}};
    // Row one has 0.1 of the needed 0.225, giving 13.33. Row two would give 0.02 / 2.25 x 30,
    // about 0.27, so the least speed applies. Row three has room for the full 30. With no distance
    // left the speed is 0, not the least speed.
    for (const Case& test : cases)
    {
        const TrainMotion motion = RunningAt(test.m_scale, 0.3f, 0.3f + test.m_distance, test.m_speed);
        EXPECT_NEAR(motion.m_speed, test.m_expected, 1e-4f) << test.m_scale << " " << test.m_distance;
        EXPECT_FLOAT_EQ(motion.m_cruiseSpeed, test.m_speed);
    }
}

TEST(TrainMotion, ATrackOfLengthZeroMovesNothing)
{
    TrainMotion motion = RunningAt(0.0f, 0.0f, 0.5f, 30.0f);
    // With a scale of 0 the braking formula would divide by zero, so the distance must come out as
    // 0.
    EXPECT_FLOAT_EQ(motion.m_brakingDistance, 0.0f);
    for (int i = 0; i < 10; ++i)
        motion.Advance();
    EXPECT_FLOAT_EQ(motion.m_parameter, 0.0f);
}

TEST(TrackInstance, IsPlacedEveryStepNearTheViewerAndEverySixtiethFarAway)
{
    const std::pair<float, int32_t> cases[] = {{0.0f, 1},    {50.0f, 1},   {100.0f, 1},
                                               {200.0f, 30}, {300.0f, 60}, {2000.0f, 60}};
    for (const auto& [distance, steps] : cases)
        EXPECT_EQ(TrackInstance::PlacementCountdown(distance), steps) << distance;
}

TEST(TrackInstance, AThirtyThirdTrackIsNotListed)
{
    const uint32_t before = TrackInstance::GetListedCount();
    std::vector<std::unique_ptr<TrackInstance>> tracks;
    // The bound is inclusive, so one track more than the free places is made, 33 if the list
    // starts empty. The last is left out and the one before it takes the last place.
    for (uint32_t i = before; i <= TrackInstance::kMaxListed; ++i)
        tracks.push_back(std::make_unique<TrackInstance>());
    EXPECT_EQ(TrackInstance::GetListedCount(), TrackInstance::kMaxListed);
    EXPECT_EQ(TrackInstance::GetListed(TrackInstance::kMaxListed - 1), tracks[tracks.size() - 2].get());
    EXPECT_EQ(TrackInstance::GetListed(TrackInstance::kMaxListed), nullptr);
    // The count drops by one, so the track left out does not move up into the free place.
    // Destroying that unlisted track later must not lower the count again.
    tracks.front().reset();
    EXPECT_EQ(TrackInstance::GetListedCount(), TrackInstance::kMaxListed - 1) << "a destroyed track leaves";
    tracks.clear();
    EXPECT_EQ(TrackInstance::GetListedCount(), before);
}

class TrackMissionTest : public EntityMissionTest
{
};

TEST_F(TrackMissionTest, WithoutATrackTheTrainStaysAtItsPlacement)
{
    MissionSpec spec;
    spec.m_id = 71;
    spec.m_actors = {MissionRecordSpec{
        kTrackActor,
        0,
        0,
        0,
        {MatrixProperty(30.0f, 0.5f, -40.0f), Property("Track", EPropertyType_Enum, ValueBytes<int32_t>(0))}}};
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const track = dynamic_cast<TrackInstance*>(mission->Actors().GetInstance(0));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetRouteIndex(), 1u) << "\"Track\" 0 is the second track";
    ASSERT_TRUE(track->Activate());
    track->SetTarget(0.7f);
    track->SetSpeed(20.0f);
    auto* const lists = GetService<EntityUpdateLists>(EWorldService_EntityUpdateLists);
    for (int i = 0; i < 30; ++i)
        lists->UpdateAll();
    EXPECT_FLOAT_EQ(track->GetMotion().m_parameter, 0.0f);
    const auto* const locatable = static_cast<LocatableInterface*>(track->QueryInterface(EInterfaceKind_Locatable));
    ASSERT_NE(locatable, nullptr);
    EXPECT_FLOAT_EQ(locatable->GetPosition().x, 30.0f);
    EXPECT_FLOAT_EQ(locatable->GetPosition().z, -40.0f);
    const auto* const positioned = static_cast<PositionedObject*>(track->QueryInterface(EInterfaceKind_Positioned));
    ASSERT_NE(positioned, nullptr);
    EXPECT_FLOAT_EQ(positioned->GetLength(), TrackInstance::kLength);
}
} // namespace track_instance_tests
