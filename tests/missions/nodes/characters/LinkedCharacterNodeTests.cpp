// Character nodes on characters linked into the world: a seated character taken out of its car by
// the get-out node, and one that got in staying seated; the crouched watch and the alerted watch on
// a character that really crouches; the approach to a motorbike lying down and the failure at a car
// on its side; a car and its driver taken out of play and brought back by actor-creation nodes.
#include "missions/nodes/characters/CharacterMoveNodes.h"
#include "missions/nodes/characters/CharacterWatchNodes.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
constexpr int kSecond = 120;

TEST_F(LinkedCharacterNodeTest, AGetOutNodeTakesASeatedCharacterOutOfItsCarForGood)
{
    // The driver of the mission car; the get-out node's success wire starts a crouch node on
    // another character.
    ASSERT_NE(
        Build({VehicleRecord(ESystemTestModel_Car),
               CharacterAt(0, 0, 0, {ActorProperty("Initial Vehicle", 0), EnumProperty("Initial Vehicle Seat", 1)}),
               CharacterAt(9, 0, 9)},
              {NodeRecord("MNTYPE_CHARACTERGETOUTOFVEHICLE", {ActorProperty("Character", 1), WiresProperty(0)}),
               NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 2)})},
              {}, {{{1, 2}}}),
        nullptr);
    LinkActors();
    ::Character* const driver = Linked(1);
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->GetCurrentVehicle(), Body(0));
    for (int i = 0; i < 2 * kSecond; ++i)
        WorldTick();
    EXPECT_EQ(driver->GetState(), ECharacterState_Seated) << "nothing asks it out";
    EXPECT_EQ(driver->GetCurrentVehicle(), Body(0));

    Node(0)->Start();
    int ticks = 0;
    while (Node(0)->IsRegistered() && ticks < 2 * kSecond)
    {
        WorldTick();
        ++ticks;
    }
    EXPECT_FALSE(Node(0)->IsRegistered());
    EXPECT_TRUE(Node(1)->IsRegistered()) << "success";
    EXPECT_EQ(driver->GetState(), ECharacterState_OnFoot);
    EXPECT_EQ(driver->GetCurrentVehicle(), nullptr);
    EXPECT_FALSE(Character(1)->IsInOrAtVehicle()) << "the car is no longer its own";

    // With the node gone nothing asks for the car: the character stays out.
    for (int i = 0; i < 2 * kSecond; ++i)
        WorldTick();
    EXPECT_EQ(driver->GetState(), ECharacterState_OnFoot);
    EXPECT_EQ(driver->GetCurrentVehicle(), nullptr);
    EXPECT_EQ(driver->GetLinkedVehicle(), nullptr);
}

TEST_F(LinkedCharacterNodeTest, ACharacterThatGotInStaysSeatedOnceTheNodeHasGone)
{
    // The character stands at the driver's door of the car, facing it; the node's success wire
    // starts the in-vehicle watch (at the wheel of that car).
    ASSERT_NE(
        Build({VehicleRecord(ESystemTestModel_Car), CharacterAt(-6, 0, -430)},
              {NodeRecord("MNTYPE_CHARACTERGETINTOVEHICLE", {ActorProperty("Character", 1), ActorProperty("Vehicle", 0),
                                                             EnumProperty("Speed Type", 1), WiresProperty(0)}),
               NodeRecord("MNTYPE_CHARACTER_WATCH_IS_IN_VEHICLE",
                          {ActorProperty("Character", 1), ActorProperty("Vehicle", 0), EnumProperty("Position", 1)})},
              {}, {{{1, 2}}}),
        nullptr);
    LinkActors();
    ::Character* const walker = Linked(1);
    ASSERT_NE(walker, nullptr);
    const DoorApproach door = GetDoorApproach(*static_cast<VehicleInstance*>(m_mission->Actors().GetInstance(0)), 0,
                                              m_clock.m_worldTickCount);
    Character(1)->Place(door.m_point, door.m_heading);
    Node(0)->Start();
    int ticks = 0;
    while (Node(0)->IsRegistered() && ticks < 10 * kSecond)
    {
        WorldTick();
        ++ticks;
    }
    ASSERT_FALSE(Node(0)->IsRegistered());
    EXPECT_EQ(walker->GetCurrentVehicle(), Body(0));
    EXPECT_EQ(walker->GetSeatType(), 0);
    EXPECT_TRUE(Node(1)->IsRegistered()) << "success";

    // Its car is its own now: with no node left it stays in it.
    for (int i = 0; i < 3 * kSecond; ++i)
        WorldTick();
    EXPECT_EQ(walker->GetState(), ECharacterState_Seated);
    EXPECT_EQ(walker->GetCurrentVehicle(), Body(0));
    EXPECT_TRUE(Character(1)->IsInOrAtVehicle());
    EXPECT_TRUE(Node<CharacterWatchInVehicleNode>(1)->GetLastValue());
}

TEST_F(LinkedCharacterNodeTest, ACrouchedWatchStartedOnACrouchedCharacterReportsAtOnceAndNeverRegisters)
{
    // Two watches with the same flags, on a character a crouch node crouches and on one standing;
    // their success wires start a crouch node on a third character.
    const uint32_t flags = WatchNode::kReportTrueAtStart | WatchNode::kStopOnChange;
    ASSERT_NE(Build({CharacterAt(0, 0, 0), CharacterAt(4, 0, 0), CharacterAt(9, 0, 9)},
                    {NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 0)}),
                     NodeRecord("MNTYPE_CHARACTERWATCHCROUCHED",
                                {ActorProperty("Character", 0), FlagsProperty(flags), WiresProperty(0)}),
                     NodeRecord("MNTYPE_CHARACTERWATCHCROUCHED",
                                {ActorProperty("Character", 1), FlagsProperty(flags), WiresProperty(0)}),
                     NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 2)})},
                    {}, {{{1, 4}}}),
              nullptr);
    LinkActors();
    Node(0)->Start();
    for (int i = 0; i < kSecond; ++i)
        WorldTick();
    ASSERT_TRUE(Linked(0)->IsCrouching()) << "the crouch node crouches the character";
    ASSERT_FALSE(Linked(1)->IsCrouching());

    auto* const standing = Node<CharacterWatchCrouchedNode>(2);
    standing->Start();
    EXPECT_TRUE(standing->IsRegistered()) << "false at start: nothing to report";
    EXPECT_FALSE(Node(3)->IsRegistered());

    auto* const crouched = Node<CharacterWatchCrouchedNode>(1);
    crouched->Start();
    EXPECT_TRUE(Node(3)->IsRegistered()) << "the success wire fired at start";
    EXPECT_FALSE(crouched->IsRegistered());
    EXPECT_EQ(crouched->GetState(), EMissionNodeState_Stopped);

    // The crouch node stopped, the character stands up again.
    Node(0)->Stop();
    for (int i = 0; i < kSecond; ++i)
        WorldTick();
    EXPECT_FALSE(Linked(0)->IsCrouching());
}

TEST_F(LinkedCharacterNodeTest, ACrouchedTargetBehindTheGuardGoesUnnoticedUntilTheGuardIsHurt)
{
    // The guard at the origin faces +z; the target crouches 5 m behind it, within "Distance".
    ASSERT_NE(Build({CharacterAt(0, 0, 0), CharacterAt(0, 0, -5)},
                    {NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 1)}),
                     NodeRecord("MNTYPE_CHARACTERWATCH_ALERTED",
                                {ActorProperty("Guard", 0), ActorProperty("Target", 1), ScalarProperty("Distance", 10),
                                 ScalarProperty("TimeUntilReset", 2.0f)})}),
              nullptr);
    LinkActors();
    Node(0)->Start();
    for (int i = 0; i < kSecond; ++i)
        WorldTick();
    ASSERT_TRUE(Linked(1)->IsCrouching());
    auto* const watch = Node<CharacterWatchAlertedNode>(1);
    watch->Start();
    for (int i = 0; i < 3 * kSecond; ++i)
    {
        WorldTick();
        ASSERT_FALSE(watch->GetLastValue()) << "tick " << i;
    }

    // Hurt, the guard is alerted for two seconds; the target still unnoticed behind it.
    Character(0)->SetHealth(0.5f);
    int alerted = 0;
    for (int i = 0; i < 4 * kSecond; ++i)
    {
        WorldTick();
        alerted += watch->GetLastValue() ? 1 : 0;
    }
    EXPECT_EQ(alerted, 2 * kSecond);

    // Standing up behind the guard it is noticed.
    Node(0)->Stop();
    for (int i = 0; i < kSecond && !watch->GetLastValue(); ++i)
        WorldTick();
    EXPECT_FALSE(Linked(1)->IsCrouching());
    EXPECT_TRUE(watch->GetLastValue());
}
} // namespace

namespace
{
enum EApproach
{
    EApproach_RoundACorner,
    EApproach_Straight,
    EApproach_Fails,
};

struct LyingCase
{
    const char* m_what;
    uint32_t m_model;
    bool m_lying;
    EApproach m_approach;
};

class LyingVehicleTest : public LinkedCharacterNodeTest, public ::testing::WithParamInterface<LyingCase>
{
};

TEST_P(LyingVehicleTest, AMotorbikeLyingDownIsApproachedStraightAndACarOnItsSideFailsTheNode)
{
    // The vehicle (sized as its model's box) stands or lies on its side at (4, -416) facing +z; the
    // character stands 5 m ahead of it, on the far side of a diagonal from the driver's door, and
    // the way there crosses the footprint: round a corner unless a motorbike lies down. The node's
    // failure wire starts a crouch node on another character.
    const LyingCase& c = GetParam();
    ASSERT_NE(
        Build({VehicleRecord(c.m_model), CharacterAt(4, 0, -411), CharacterAt(9, 0, 9)},
              {NodeRecord("MNTYPE_CHARACTERGETINTOVEHICLE", {ActorProperty("Character", 1), ActorProperty("Vehicle", 0),
                                                             EnumProperty("Speed Type", 1), WiresProperty(0)}),
               NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 2)})},
              {}, {{{3, 2}}}),
        nullptr);
    LinkActors();
    auto* const body = static_cast<SystemTestBody*>(Body(0));
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->GetDefinition(), nullptr);
    body->m_dimensions = body->GetDefinition()->GetBoxSize();
    if (c.m_lying)
        body->m_orientation = Quaternion::FromAxisAngle(Vector4{0.0f, 0.0f, 1.0f, 0.0f}, -1.5707964f);
    auto* const node = Node<CharacterGetIntoVehicleNode>(0);
    node->Start();
    WorldTick();
    if (c.m_approach == EApproach_Fails)
    {
        EXPECT_FALSE(node->IsRegistered());
        EXPECT_TRUE(Node(1)->IsRegistered()) << "failure";
        return;
    }
    ASSERT_TRUE(node->IsRegistered());
    EXPECT_FALSE(Node(1)->IsRegistered());
    EXPECT_EQ(node->GetWalk().m_lyingBike, c.m_lying);
    if (c.m_approach == EApproach_Straight)
        EXPECT_EQ(node->GetWalk().m_corner, -1);
    else
        EXPECT_GE(node->GetWalk().m_corner, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Vehicles, LyingVehicleTest,
    ::testing::Values(LyingCase{"bike upright", ESystemTestModel_Bike, false, EApproach_RoundACorner},
                      LyingCase{"bike lying", ESystemTestModel_Bike, true, EApproach_Straight},
                      LyingCase{"car upright", ESystemTestModel_Car, false, EApproach_RoundACorner},
                      LyingCase{"car on its side", ESystemTestModel_Car, true, EApproach_Fails}),
    [](const ::testing::TestParamInfo<LyingCase>& param) {
        std::string name = param.param.m_what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });
} // namespace

namespace
{
class LinkedCreationDriverTest : public LinkedCharacterNodeTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LinkedCreationDriverTest, ACarAndItsDriverTakenOutAndBroughtBackByActorCreationHaveTheDriverAtTheWheel)
{
    // Chase's car and its driver: actor-creation nodes take both out of play ("Activity" 2), the
    // car or the driver first, then bring the car and then the driver back ("Activity" 1); as the
    // mission streaming links them again, the driver is at the wheel.
    const bool carFirst = GetParam();
    const auto creation = [](int32_t actor, int32_t activity) {
        return NodeRecord("MNTYPE_ACTOR_CREATION", {ActorProperty("Actor", actor), EnumProperty("Activity", activity)});
    };
    ASSERT_NE(
        Build({VehicleRecord(ESystemTestModel_Car),
               CharacterAt(0, 0, 0, {ActorProperty("Initial Vehicle", 0), EnumProperty("Initial Vehicle Seat", 1)})},
              {creation(0, 2), creation(1, 2), creation(0, 1), creation(1, 1)}),
        nullptr);
    LinkActors();
    auto* const car = static_cast<VehicleInstance*>(m_mission->Actors().GetInstance(0));
    ASSERT_EQ(Linked(1)->GetCurrentVehicle(), Body(0));
    ASSERT_EQ(Linked(1)->GetSeatType(), 0);

    Node(carFirst ? 0 : 1)->Start();
    Node(carFirst ? 1 : 0)->Start();
    WorldTick();
    EXPECT_EQ(Body(0), nullptr) << "the car is out of play";
    EXPECT_EQ(Linked(1), nullptr) << "and its driver";

    Node(2)->Start();
    ASSERT_TRUE(car->GetWorldObject()->Link());
    Node(3)->Start();
    ASSERT_TRUE(Character(1)->GetActor()->Link());
    ::Character* const driver = Linked(1);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetCurrentVehicle(), Body(0));
    EXPECT_EQ(driver->GetSeatType(), 0) << "at the wheel";
}

INSTANTIATE_TEST_SUITE_P(Order, LinkedCreationDriverTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "CarFirst" : "DriverFirst");
                         });
} // namespace
