// The movement nodes: a path walked back and forth or to its end, the turn on the spot before the
// first step, the walk round a vehicle's footprint to its door and the failures of the entry, the
// path attack and the free attack under the on-foot steering.
#include "missions/actors/VehicleInstance.h"
#include "missions/nodes/characters/CharacterAttackNodes.h"
#include "missions/nodes/characters/CharacterMotion.h"
#include "missions/nodes/characters/CharacterMoveNodes.h"
#include "tests/missions/nodes/characters/CharacterNodeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Pi/4, that is 45 degrees: the largest heading error with which the tests below expect a path
// move to take its first step.
constexpr float kQuarterTurn = 0.7853982f;

/// A straight path 10 m along +z from the origin (parameter 0.1 per metre).
MissionRecordSpec StraightPath()
{
    return MissionRecordSpec{10, 0, 0, 0, {PathProperty(2, {Vector4{0, 0, 0, 1}, Vector4{0, 0, 10, 1}})}};
}

std::vector<MissionPropertySpec> PathMoveKeys(float start, float end, int32_t repeat)
{
    return {ActorProperty("Character", 0),
            ActorProperty("Path", 1),
            ScalarProperty("Start Path Parameter", start),
            ScalarProperty("End Path Parameter", end),
            EnumProperty("Repeat", repeat),
            EnumProperty("Speed Type", 1),
            WiresProperty(0)};
}

class CharacterMoveTest : public CharacterNodeTest
{
};

TEST_F(CharacterMoveTest, RepeatOneFromPointEightToPointTwoStartsInReverseAndGoesBackAndForth)
{
    ASSERT_NE(Build({CharacterAt(0, 0, 8), StraightPath()},
                    {NodeRecord("MNTYPE_CHARACTERPATHMOVE", PathMoveKeys(0.8f, 0.2f, 1))}),
              nullptr);
    auto* const node = Node<CharacterPathMoveNode>(0);
    node->Start();
    EXPECT_TRUE(node->IsReversed());
    // StepFollowing carries position and heading from one tick to the next, so both must begin
    // where CharacterAt put the character.
    Vector4 position{0.0f, 0.0f, 8.0f, 1.0f};
    float heading = 0.0f;
    int turns = 0;
    // Begins at the state asserted just after the start, so the first reversal counted is a real
    // change and not the initial direction.
    bool reversed = true;
    float least = 8.0f;
    float most = 8.0f;
    for (int i = 0; i < 120 * 20; ++i)
    {
        StepFollowing(*Character(0), position, heading);
        // A flip means that an end of the range was reached. Four flips are the ends at z = 2, 8,
        // 2 and 8 in turn, which takes 24 m of walking within the 2400 ticks.
        if (node->IsReversed() != reversed)
        {
            reversed = node->IsReversed();
            ++turns;
        }
        least = std::min(least, position.z);
        most = std::max(most, position.z);
    }
    EXPECT_TRUE(node->IsRegistered());
    EXPECT_GE(turns, 4);
    // The extremes prove both halves of the rule: the walk gets to each end of the range, and it
    // turns there instead of running on to the path's own ends at z = 0 and z = 10.
    EXPECT_NEAR(least, 2.0f, 0.1f);
    EXPECT_NEAR(most, 8.0f, 0.1f);
}

// The crouch node belongs to another character and is wired to the path move's success, so its
// registration shows which way the move ended and not merely that it ended.
TEST_F(CharacterMoveTest, RepeatZeroSucceedsAtTheEndAfterTurningOnTheSpot)
{
    ASSERT_NE(Build({CharacterAt(0, 0, 8), StraightPath(), CharacterAt(5, 0, 5)},
                    {NodeRecord("MNTYPE_CHARACTERPATHMOVE", PathMoveKeys(0.8f, 0.2f, 0)),
                     NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 2)})},
                    {}, {{{1, 2}}}),
              nullptr);
    auto* const node = Node<CharacterPathMoveNode>(0);
    node->Start();
    Vector4 position{0.0f, 0.0f, 8.0f, 1.0f};
    float heading = 0.0f;
    int ticks = 0;
    // Stays -1 until z first changes. A character that never moves therefore also fails the check
    // for more than 30 ticks below.
    int firstStep = -1;
    while (node->IsRegistered() && ticks < 120 * 10)
    {
        const float before = position.z;
        StepFollowing(*Character(0), position, heading);
        ++ticks;
        if (firstStep < 0 && position.z != before)
        {
            firstStep = ticks;
            // The character starts at heading 0, facing +z, while the way from z = 8 to z = 2 runs
            // at heading pi. The heading read here may already include this tick's turn, so one
            // turn step of 0.07 is allowed on top of the 45 degrees.
            EXPECT_LT(std::fabs(FoldAngle(std::numbers::pi_v<float> - heading)), kQuarterTurn + 0.07f)
                << "it steps only once within 45 degrees of the way";
        }
    }
    EXPECT_FALSE(node->IsRegistered());
    EXPECT_TRUE(Node(1)->IsRegistered()) << "success";
    // The error has to shrink from pi to pi/4, about 2.36 rad, which at 0.07 rad per tick takes
    // about 34 ticks. The bound of 30 leaves some slack.
    EXPECT_GT(firstStep, 30) << "a half turn at 0.07 rad per tick first";
    EXPECT_NEAR(position.z, 2.0f, 0.1f);
    // Once it has ended, the node must leave no move target controller behind on the character, or
    // the finished walk would go on answering for it.
    EXPECT_EQ(Character(0)->GetControllers().Count(ECharacterAspect_MoveTarget), 0u);
}

// Both ways lead straight along +z from z = 3, so a heading of minus pi/4 gives the same error to
// both nodes. Only the treatment of the exact limit differs: the path move still answers a step of
// zero, while the get-out walk already moves forward.
TEST_F(CharacterMoveTest, AHeadingErrorOfExactlyFortyFiveDegreesHoldsAPathMoveButNotAGetOutWalk)
{
    ASSERT_NE(Build({CharacterAt(0, 0, 3), StraightPath(), PointRecord(0, 0, 8)},
                    {NodeRecord("MNTYPE_CHARACTERPATHMOVE", PathMoveKeys(0.3f, 0.9f, 0)),
                     NodeRecord("MNTYPE_CHARACTERGETOUTOFVEHICLE",
                                {ActorProperty("Character", 0), ActorProperty("Target", 2)})}),
              nullptr);
    CharacterInstance& walker = *Character(0);
    walker.Place(Vector4{0.0f, 0.0f, 3.0f, 1.0f}, -kQuarterTurn);
    Node(0)->Start();
    Step();
    EXPECT_EQ(Answer(walker, ECharacterAspect_MoveStep, m_clock.m_worldTickCount).m_vector.z, 0.0f);
    // Both nodes drive character 0. The first has to stop before the second starts, or the answer
    // read below could still come from the path move.
    Node(0)->Stop();

    auto* const out = Node<CharacterGetOutOfVehicleNode>(1);
    // Placed afresh so that the second node is judged from exactly the same position and heading
    // error as the first.
    walker.Place(Vector4{0.0f, 0.0f, 3.0f, 1.0f}, -kQuarterTurn);
    out->Start();
    Step();
    EXPECT_TRUE(out->IsWalking());
    EXPECT_GT(Answer(walker, ECharacterAspect_MoveStep, m_clock.m_worldTickCount).m_vector.z, 0.0f);
}

// Places are relative to the car, with x across it and z along it. An m_corner of -1 means that
// the character walks straight to the approach point; 0 to 3 names the footprint corner to head
// for first.
struct WalkCase
{
    Vector4 m_character;
    Vector4 m_approach;
    int32_t m_corner;
};

class FootprintWalkTest : public ::testing::TestWithParam<WalkCase>
{
};

TEST_P(FootprintWalkTest, TheDoorIsWalkedToStraightFromItsSideAndRoundTheCornersFromTheFarSide)
{
    // A 2 x 5 m car; the approach point beside its left front door.
    const WalkCase& c = GetParam();
    const FootprintWalk walk = PlanFootprintWalk(c.m_character, c.m_approach, 2.0f, 5.0f, false);
    EXPECT_EQ(walk.m_corner, c.m_corner);
    // The goal is compared only for a straight walk, where it has to be the approach point itself.
    // For a walk round the car the corner index alone is checked.
    if (c.m_corner < 0)
    {
        EXPECT_FLOAT_EQ(walk.m_goal.x, c.m_approach.x);
        EXPECT_FLOAT_EQ(walk.m_goal.z, c.m_approach.z);
    }
    // The last argument overrides the footprint: even the places that need a corner above must now
    // give -1.
    EXPECT_EQ(PlanFootprintWalk(c.m_character, c.m_approach, 2.0f, 5.0f, true).m_corner, -1)
        << "a motorbike lying down is approached straight";
}

// With the car centred on the origin its body spans x from -1 to 1 and z from -2.5 to 2.5, so the
// approach point at x = -1.2 is 0.2 m outside the left side. A character at x = 3 has the body
// between itself and the door.
INSTANTIATE_TEST_SUITE_P(
    Places, FootprintWalkTest,
    ::testing::Values(
        // Beside the door, ahead of it and behind it on its side: straight; from just inside the
        // enlarged footprint's corner, on the door's side of both diagonals, straight too.
        WalkCase{Vector4{-3.0f, 0, 2.0f, 1}, Vector4{-1.2f, 0, 2.0f, 1}, -1},
        WalkCase{Vector4{-1.15f, 0, 2.85f, 1}, Vector4{-1.2f, 0, 2.0f, 1}, -1},
        WalkCase{Vector4{-3.0f, 0, -2.0f, 1}, Vector4{-1.2f, 0, 2.0f, 1}, -1},
        WalkCase{Vector4{-1.5f, 0, -2.6f, 1}, Vector4{-1.2f, 0, 2.0f, 1}, -1},
        // From the far side: the door's sector is 6 (x < 0, z > 0, -x beyond z k): corners 3, 1, 0, 2;
        // from beyond +x level with the car, corner 3 is not usable and 0 is.
        WalkCase{Vector4{3.0f, 0, 0.0f, 1}, Vector4{-1.2f, 0, 2.0f, 1}, 0},
        // From behind on the far side: corner 1 first usable, behind the car.
        WalkCase{Vector4{3.0f, 0, -4.0f, 1}, Vector4{-1.2f, 0, 2.0f, 1}, 1},
        // From ahead on the far side: corner 3 straight away.
        WalkCase{Vector4{3.0f, 0, 4.0f, 1}, Vector4{-1.2f, 0, 2.0f, 1}, 3}));

class GetIntoVehicleTest : public CharacterNodeTest
{
protected:
    // Sets up the character at the given place, the vehicle as record 1 and a second character
    // whose crouch node is wired to the entry's failure, so Node(1) being registered tells a
    // failure from any other end. It returns void because the gtest ASSERT macros require that.
    void BuildEntry(float x, float z)
    {
        ASSERT_NE(Build({CharacterAt(x, 0, z), VehicleRecord(12), CharacterAt(9, 0, 9)},
                        {NodeRecord("MNTYPE_CHARACTERGETINTOVEHICLE",
                                    {ActorProperty("Character", 0), ActorProperty("Vehicle", 1),
                                     EnumProperty("Speed Type", 1), WiresProperty(0)}),
                         NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 2)})},
                        {}, {{{3, 2}}}),
                  nullptr);
    }
};

TEST_F(GetIntoVehicleTest, ACarDrivenMoreThanFourMetresAwayFailsTheNode)
{
    BuildEntry(0.0f, -420.0f);
    auto* const node = Node<CharacterGetIntoVehicleNode>(0);
    auto* const car = InstanceOf<VehicleInstance>(*m_mission, 1);
    node->Start();
    Vector4 position{0.0f, 0.0f, -420.0f, 1.0f};
    float heading = 0.0f;
    StepFollowing(*Character(0), position, heading);
    // Both later places are measured from this one spot. The second move is a hop of only 0.2 m,
    // from 3.9 to 4.1, yet it must fail the node, so the limit applies to the total distance from
    // where the car stood and not to the movement in one tick.
    const Vector4 stood = car->GetPositionAt(m_clock.m_worldTickCount);
    car->Place(Vector4{stood.x + 3.9f, stood.y, stood.z, 1.0f}, 0.0f);
    StepFollowing(*Character(0), position, heading);
    EXPECT_TRUE(node->IsRegistered()) << "3.9 m";
    car->Place(Vector4{stood.x + 4.1f, stood.y, stood.z, 1.0f}, 0.0f);
    StepFollowing(*Character(0), position, heading);
    EXPECT_FALSE(node->IsRegistered());
    EXPECT_TRUE(Node(1)->IsRegistered()) << "failure";
}

TEST_F(GetIntoVehicleTest, TheCharacterWalksToTheDoorFacesItAndThreeHundredUpdatesOfEntryFailIt)
{
    BuildEntry(-6.0f, -430.0f);
    auto* const node = Node<CharacterGetIntoVehicleNode>(0);
    auto* const car = InstanceOf<VehicleInstance>(*m_mission, 1);
    node->Start();
    Vector4 position{-6.0f, 0.5f, -430.0f, 1.0f};
    float heading = 0.0f;
    int ticks = 0;
    // The cap of 3600 ticks keeps a character that never reaches the door from hanging the test;
    // the assertion after the loop then reports it.
    while (!node->IsEntering() && ticks < 120 * 30)
    {
        StepFollowing(*Character(0), position, heading);
        ++ticks;
    }
    ASSERT_TRUE(node->IsEntering());
    const DoorApproach door = GetDoorApproach(*car, 0, m_clock.m_worldTickCount);
    // The distance is taken in the ground plane only; height does not count. The heading limit on
    // the next line is pi/32, about 5.6 degrees.
    EXPECT_LT(std::hypot(position.x - door.m_point.x, position.z - door.m_point.z), 0.4f);
    EXPECT_LT(std::fabs(FoldAngle(door.m_heading - heading)), 0.09817477f);
    Step();
    EXPECT_EQ(Answer(*Character(0), ECharacterAspect_TargetVehicle, m_clock.m_worldTickCount).m_object,
              static_cast<void*>(nullptr))
        << "no world object for the car here";
    // Starts at 1 because the Step above was already the first update of the entry. The loop adds
    // 299 more to reach 300, and its cap of 400 makes a node that never fails show up as a wrong
    // count.
    int entry = 1;
    while (node->IsRegistered() && entry < 400)
    {
        Step();
        ++entry;
    }
    EXPECT_EQ(entry, 300);
    EXPECT_TRUE(Node(1)->IsRegistered()) << "failure";
}
} // namespace

namespace
{
class PathAttackTest : public CharacterNodeTest
{
};

// The path's vertices are at z = 0 and z = 10. With the target at z = -5 they are 5 m and 15 m
// away from it, so the character leaves z = 5 for z = 10, away from its target.
TEST_F(PathAttackTest, DistanceModeOneKeepsToTheFarthestVertexAndMovesOnlyBeyondItsThreshold)
{
    ASSERT_NE(
        Build({CharacterAt(0, 0, 5), StraightPath(), CharacterAt(0, 0, -5)},
              {NodeRecord("MNTYPE_CHARACTERPATHATTACK",
                          {ActorProperty("Character", 0), ActorProperty("Path", 1),
                           ScalarProperty("Start Path Parameter", 0.0f), ScalarProperty("End Path Parameter", 1.0f),
                           ActorProperty("Attack", 2), EnumProperty("Distance Mode", 1)})}),
        nullptr);
    auto* const node = Node<CharacterPathAttackNode>(0);
    node->Start();
    Vector4 position{0.0f, 0.0f, 5.0f, 1.0f};
    float heading = 0.0f;
    for (int i = 0; i < 600 && !node->IsInPosition(); ++i)
        StepFollowing(*Character(0), position, heading);
    ASSERT_TRUE(node->IsInPosition());
    EXPECT_NEAR(position.z, 10.0f, 0.06f) << "the vertex farthest from the target";
    EXPECT_GE(node->GetThreshold(), 1.0f);
    EXPECT_LE(node->GetThreshold(), 16.0f);

    // The target moves but the farthest vertex stays: the character stands still.
    Character(2)->Place(Vector4{1.0f, 0.0f, -3.0f, 1.0f}, 0.0f);
    // From the target at (1, -3) the vertices are about 3.2 m and 13.0 m away, so z = 10 is still
    // the farthest and there is no reason to leave it.
    for (int i = 0; i < 60; ++i)
        StepFollowing(*Character(0), position, heading);
    EXPECT_TRUE(node->IsInPosition());
    EXPECT_NEAR(position.z, 10.0f, 0.06f);

    // Past the path's far end the other vertex is farthest, 10 m away: beyond any threshold.
    Character(2)->Place(Vector4{0.0f, 0.0f, 15.0f, 1.0f}, 0.0f);
    // With the target at z = 15 the distances become 15 m to z = 0 and 5 m to z = 10, so the
    // choice flips. A single update has to be enough to take the node out of position.
    StepFollowing(*Character(0), position, heading);
    EXPECT_FALSE(node->IsInPosition());
    for (int i = 0; i < 120 * 5; ++i)
        StepFollowing(*Character(0), position, heading);
    EXPECT_NEAR(position.z, 0.0f, 0.06f);
    EXPECT_TRUE(node->IsRegistered()) << "a path attack never succeeds";
}
} // namespace

namespace
{
class FreeAttackTest : public CharacterNodeTest
{
protected:
    /// One tick of an attacker that takes the step its node answers.
    Vector4 StepAttacker(CharacterInstance& attacker, Vector4& position)
    {
        // The order matters: the attacker is put where the last step took it before the node
        // updates, and the answer is read at the tick that Step has just reached. The heading is
        // always set to 0, so a turn the node asks for is not carried out here.
        attacker.Place(position, 0.0f);
        Step();
        const Vector4 step = Answer(attacker, ECharacterAspect_MoveStep, m_clock.m_worldTickCount).m_vector;
        position = Vector4{position.x + step.x, position.y + step.y, position.z + step.z, 1.0f};
        return step;
    }
};

TEST_F(FreeAttackTest, FromAfarTheAttackerSprintsStraightAtTheAttackeeThenCirclesAndFiresInBursts)
{
    // The attackee stands 40 m up +z; the attacker draws, aims at it and does not walk a script.
    ASSERT_NE(Build({CharacterAt(0, 0, 0), CharacterAt(0, 0, 40)},
                    {NodeRecord("MNTYPE_CHARACTERATTACK",
                                {ActorProperty("Attacker Character", 0), ActorProperty("Attackee Character", 1),
                                 ScalarProperty("Accuracy", 0.0f)})}),
              nullptr);
    CharacterInstance& attacker = *Character(0);
    Node(0)->Start();
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    // Speeds are per second and the world runs 120 ticks a second, so the division gives the
    // length of one tick's step.
    const float sprint = attacker.GetSpeedOfType(4) / 120.0f;
    const float fourth = attacker.GetSpeedOfType(1) / 120.0f;
    int farTicks = 0;
    // The attackee is at z = 40, so z = 25 is the 15 m limit. Stopping one sprint step short of it
    // keeps each step checked in this loop, and the answers read after it, on the far side of the
    // limit.
    while (position.z < 25.0f - sprint && farTicks < 120 * 10)
    {
        const Vector4 step = StepAttacker(attacker, position);
        ++farTicks;
        ASSERT_NEAR(step.x, 0.0f, 1e-5f) << farTicks;
        ASSERT_NEAR(step.z, sprint, 1e-5f) << "beyond 15 m: straight at it, at a sprint";
    }
    const int32_t tick = m_clock.m_worldTickCount;
    EXPECT_TRUE(Answer(attacker, ECharacterAspect_DrawWeapon, tick).m_flag);
    EXPECT_FALSE(Answer(attacker, ECharacterAspect_ScriptedMove, tick).m_flag);
    EXPECT_EQ(Answer(attacker, ECharacterAspect_MovementMode, tick).m_first, 5);
    EXPECT_EQ(Answer(attacker, ECharacterAspect_MovementMode, tick).m_second, 0);
    const Vector4 aim = Answer(attacker, ECharacterAspect_AimTarget, tick).m_vector;
    EXPECT_NEAR(aim.z, 40.0f, 1e-4f);

    // Within 15 m it stops closing in: it stands, steps aside or back facing it (at its fourth
    // speed), or closes in at a sprint, and fires in bursts.
    int shots = 0;
    // Lies far enough in the past that the first shot gives a gap of at least 100 ticks and cannot
    // pass for the shortest one.
    int32_t lastShot = -100;
    int shortestGap = 1000;
    for (int i = 0; i < 120 * 20; ++i)
    {
        const Vector4 step = StepAttacker(attacker, position);
        const float length = std::hypot(step.x, step.z);
        const bool facing = Answer(attacker, ECharacterAspect_Strafe, m_clock.m_worldTickCount).m_flag;
        if (length > 0.0f)
        {
            // Speed and facing go together: a step made while facing the attackee has the slower
            // speed, any other step is a sprint. Standing still is allowed and is skipped by the
            // test for a length above 0.
            ASSERT_TRUE((facing && std::fabs(length - fourth) < 1e-4f) ||
                        (!facing && std::fabs(length - sprint) < 1e-4f))
                << i << " " << length;
        }
        if (Answer(attacker, ECharacterAspect_Fire, m_clock.m_worldTickCount).m_flag)
        {
            ++shots;
            shortestGap = std::min(shortestGap, m_clock.m_worldTickCount - lastShot);
            lastShot = m_clock.m_worldTickCount;
        }
    }
    EXPECT_GT(shots, 4) << "bursts of at least four";
    EXPECT_GE(shortestGap, 4) << "at least four updates between the shots of a burst";
    EXPECT_TRUE(Node(0)->IsRegistered()) << "a free attack never ends by itself";
}

// From the attacker at the origin the set's members are 3 m, 12 m and 8 m away. The nearest is
// dead, so the one at 8 m has to be chosen; picking by distance alone would give character 2.
TEST_F(FreeAttackTest, TheAttackeeIsChosenAgainOnTheThirtyFirstUpdateTheNearestLivingMemberOfTheSet)
{
    // The attackee dies at once; the set holds a dead character near by, one 12 m off and one 8 m
    // off.
    ASSERT_NE(Build({CharacterAt(0, 0, 0), CharacterAt(0, 0, 20), CharacterAt(3, 0, 0), CharacterAt(12, 0, 0),
                     CharacterAt(0, 0, -8)},
                    {NodeRecord("MNTYPE_CHARACTERATTACK",
                                {ActorProperty("Attacker Character", 0), ActorProperty("Attackee Character", 1),
                                 IntegerProperty("Attackee Set Index", 0), ScalarProperty("Accuracy", 0.0f)})},
                    {{2, 3, 4}}),
              nullptr);
    Character(2)->SetHealth(0.0f);
    auto* const node = Node<CharacterAttackNode>(0);
    node->Start();
    ASSERT_EQ(node->GetAttackee(), Character(1));
    // The attackee may die only after the start, once it is known to have been taken from its own
    // property and not from the set.
    Character(1)->SetHealth(0.0f);
    int updates = 0;
    while (node->GetAttackee() == Character(1) && updates < 100)
    {
        Step();
        ++updates;
    }
    // The count includes the update that makes the change: 30 updates keep the dead attackee and
    // the 31st replaces it. The aim must already follow the new attackee, at z = -8, in that same
    // update.
    EXPECT_EQ(updates, 31);
    EXPECT_EQ(node->GetAttackee(), Character(4)) << "the nearest living member";
    const Vector4 aim = Answer(*Character(0), ECharacterAspect_AimTarget, m_clock.m_worldTickCount).m_vector;
    EXPECT_NEAR(aim.z, -8.0f, 1e-4f);
}
} // namespace
