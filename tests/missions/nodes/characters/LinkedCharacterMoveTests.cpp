// Mission characters linked into the world go where and as fast as their nodes ask: a path walked,
// run or sprinted at its speed type's speed, also with the other movement mode; a free attacker
// closing on its attackee.
#include "missions/nodes/characters/CharacterMoveNodes.h"
#include "missions/nodes/characters/CharacterWatchNodes.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr int kTicksPerSecond = 120;

/// A straight path 80 m along +z from the origin.
MissionRecordSpec LongPath()
{
    return StraightPathRecord(Vector4{0, 0, 0, 1}, Vector4{0, 0, 80, 1});
}

struct PathSpeedCase
{
    const char* m_name;
    int32_t m_speedType;
    uint32_t m_flags;
    /// How far the pace may stray from the speed: a character other than the player walking on
    /// its walk clip alone keeps a pace of its own, up to a tenth either side.
    float m_tolerance;
};

class LinkedPathSpeedTest : public LinkedAnimatedCharacterTest, public ::testing::WithParamInterface<PathSpeedCase>
{
};

TEST_P(LinkedPathSpeedTest, TheCharacterKeepsToThePathAtItsSpeedTypesSpeed)
{
    const PathSpeedCase& c = GetParam();
    ASSERT_NE(
        Build({CharacterAt(0, 0, 0), LongPath()},
              {NodeRecord("MNTYPE_CHARACTERPATHMOVE",
                          {ActorProperty("Character", 0), ActorProperty("Path", 1),
                           ScalarProperty("Start Path Parameter", 0.0f), ScalarProperty("End Path Parameter", 1.0f),
                           EnumProperty("Speed Type", c.m_speedType), FlagsProperty(c.m_flags)})}),
        nullptr);
    LinkActors();
    ::Character* const walker = Linked(0);
    ASSERT_NE(walker, nullptr);
    Node(0)->Start();
    // Up to speed first, then three seconds measured.
    for (int i = 0; i < 2 * kTicksPerSecond; ++i)
        WorldTick();
    const Vector4 from = Character(0)->GetPosition();
    float widest = 0.0f;
    for (int i = 0; i < 3 * kTicksPerSecond; ++i)
    {
        WorldTick();
        widest = std::fmax(widest, std::fabs(Character(0)->GetPosition().x));
    }
    const Vector4 to = Character(0)->GetPosition();
    EXPECT_TRUE(Node(0)->IsRegistered()) << "still on its way";
    // The speed of the speed type is the character's own (its movement types 2 walk, 3 run,
    // 4 sprint).
    const float speed = Character(0)->GetSpeedOfType(c.m_speedType + 1);
    ASSERT_GT(speed, 0.0f);
    EXPECT_NEAR((to.z - from.z) / 3.0f, speed, speed * c.m_tolerance);
    EXPECT_LT(widest, 0.3f) << "off the path";
}

INSTANTIATE_TEST_SUITE_P(SpeedTypes, LinkedPathSpeedTest,
                         ::testing::Values(PathSpeedCase{"walk", 1, 0, 0.15f}, PathSpeedCase{"run", 2, 0, 0.05f},
                                           PathSpeedCase{"sprint", 3, 0, 0.05f},
                                           PathSpeedCase{"run_other_mode", 2, CharacterPathMoveNode::kModeFlag, 0.05f}),
                         CaseName<PathSpeedCase>);

TEST_F(LinkedAnimatedCharacterTest, AFreeAttackerClosesOnItsAttackee)
{
    // The attackee stands 40 m up +z of the attacker.
    ASSERT_NE(Build({CharacterAt(0, 0, 0), CharacterAt(0, 0, 40)},
                    {NodeRecord("MNTYPE_CHARACTERATTACK",
                                {ActorProperty("Attacker Character", 0), ActorProperty("Attackee Character", 1),
                                 ScalarProperty("Accuracy", 0.0f)})}),
              nullptr);
    LinkActors();
    ASSERT_NE(Linked(0), nullptr);
    Node(0)->Start();
    for (int i = 0; i < 10 * kTicksPerSecond; ++i)
        WorldTick();
    const Vector4 attacker = Character(0)->GetPosition();
    const Vector4 attackee = Character(1)->GetPosition();
    EXPECT_LT(std::hypot(attackee.x - attacker.x, attackee.z - attacker.z), 15.0f);
}

TEST_F(LinkedAnimatedCharacterTest, APathWalkerTakenDownIsHeldUntilItIsUpAgain)
{
    // The one that takes it down stands ahead on its way, so that it still faces along the path.
    ASSERT_NE(Build({CharacterAt(0, 0, 0), LongPath(), CharacterAt(0, 0, 8)},
                    {NodeRecord("MNTYPE_CHARACTERPATHMOVE",
                                {ActorProperty("Character", 0), ActorProperty("Path", 1),
                                 ScalarProperty("Start Path Parameter", 0.0f),
                                 ScalarProperty("End Path Parameter", 1.0f), EnumProperty("Speed Type", 1)})}),
              nullptr);
    LinkActors();
    ::Character* const walker = Linked(0);
    ASSERT_NE(walker, nullptr);
    Node(0)->Start();
    for (int i = 0; i < kTicksPerSecond; ++i)
        WorldTick();
    ASSERT_GT(Answer(*Character(0), ECharacterAspect_MoveStep, m_clock.m_worldTickCount).m_vector.z, 0.0f);

    // Another character takes it down.
    walker->GetBody().m_attacker = Linked(2);
    int heldTicks = 0;
    for (int i = 0; i < 4 * kTicksPerSecond; ++i)
    {
        // The node sees the state from its next update on.
        const bool down = walker->IsTakenDown();
        WorldTick();
        if (!down || !walker->IsTakenDown())
            continue;
        ++heldTicks;
        const Vector4 step = Answer(*Character(0), ECharacterAspect_MoveStep, m_clock.m_worldTickCount).m_vector;
        EXPECT_EQ(step.x, 0.0f) << i;
        EXPECT_EQ(step.z, 0.0f) << i;
    }
    EXPECT_GT(heldTicks, 0) << "taken down";
}
} // namespace

namespace
{
class LinkedEntryWatchTest : public LinkedAnimatedCharacterTest, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(LinkedEntryWatchTest, ACharacterGettingIntoTheCarCountsOnlyWithEnteringOrExiting)
{
    // At the driver's door of the car, facing it; the watch asks for the seat at the wheel of that
    // car. While the character gets in it is not in the car yet: it counts only when "Entering or
    // Exiting" 1 lets the car it is getting into count.
    const int32_t enteringOrExiting = GetParam();
    ASSERT_NE(
        Build({VehicleRecord(ESystemTestModel_Car), CharacterAt(-6, 0, -430)},
              {NodeRecord("MNTYPE_CHARACTERGETINTOVEHICLE",
                          {ActorProperty("Character", 1), ActorProperty("Vehicle", 0), EnumProperty("Speed Type", 1)}),
               NodeRecord("MNTYPE_CHARACTER_WATCH_IS_IN_VEHICLE",
                          {ActorProperty("Character", 1), ActorProperty("Vehicle", 0), EnumProperty("Position", 1),
                           EnumProperty("Entering or Exiting", enteringOrExiting)})}),
        nullptr);
    LinkActors();
    ::Character* const walker = Linked(1);
    ASSERT_NE(walker, nullptr);
    const DoorApproach door = GetDoorApproach(*static_cast<VehicleInstance*>(m_mission->Actors().GetInstance(0)), 0,
                                              m_clock.m_worldTickCount);
    Character(1)->Place(door.m_point, door.m_heading);
    auto* const watch = Node<CharacterWatchInVehicleNode>(1);
    Node(0)->Start();
    for (int i = 0; i < 10 * kTicksPerSecond && walker->GetState() != ECharacterState_GettingIn; ++i)
        WorldTick();
    ASSERT_EQ(walker->GetState(), ECharacterState_GettingIn);
    watch->Start();
    EXPECT_EQ(watch->GetLastValue(), enteringOrExiting == 1);
}

INSTANTIATE_TEST_SUITE_P(EnteringOrExiting, LinkedEntryWatchTest, ::testing::Values(0, 1));
} // namespace

namespace
{
class LinkedDoorSeatTest : public LinkedAnimatedCharacterTest, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(LinkedDoorSeatTest, TheCharacterGetsInAtItsDoorAndSitsInThatSeat)
{
    // At the approach point of the node's "Door", facing it: the character gets in there and sits
    // in the seat of that number, the front passenger's too with nobody at the wheel; the
    // in-vehicle watch then fires for that seat ("Position" is the seat plus one up to the fourth
    // seat, "in any seat" past it).
    const int32_t door = GetParam();
    const int32_t position = door < 4 ? door + 1 : 5;
    ASSERT_NE(Build({VehicleRecord(ESystemTestModel_Car), CharacterAt(-6, 0, -430)},
                    {NodeRecord("MNTYPE_CHARACTERGETINTOVEHICLE",
                                {ActorProperty("Character", 1), ActorProperty("Vehicle", 0), EnumProperty("Door", door),
                                 EnumProperty("Speed Type", 1)}),
                     NodeRecord("MNTYPE_CHARACTER_WATCH_IS_IN_VEHICLE",
                                {ActorProperty("Character", 1), ActorProperty("Vehicle", 0),
                                 EnumProperty("Position", position)})}),
              nullptr);
    LinkActors();
    ::Character* const walker = Linked(1);
    ASSERT_NE(walker, nullptr);
    auto* const car = static_cast<VehicleInstance*>(m_mission->Actors().GetInstance(0));
    const DoorApproach approach = GetDoorApproach(*car, door, m_clock.m_worldTickCount);
    Character(1)->Place(approach.m_point, approach.m_heading);
    Node(0)->Start();
    for (int i = 0; i < 20 * kTicksPerSecond && walker->GetState() != ECharacterState_Seated; ++i)
        WorldTick();
    ASSERT_EQ(walker->GetState(), ECharacterState_Seated) << "door " << door;
    EXPECT_EQ(walker->GetCurrentVehicle(), car->GetVehicle());
    EXPECT_EQ(walker->GetSeatType(), door);
    auto* const watch = Node<CharacterWatchInVehicleNode>(1);
    watch->Start();
    EXPECT_TRUE(watch->GetLastValue()) << "\"Position\" " << position;
}

INSTANTIATE_TEST_SUITE_P(Doors, LinkedDoorSeatTest, ::testing::Range(0, 9));
} // namespace
