// The character watches: the watch cycle's report at start, the view angle of the faced watch, the
// aim segment and its latch, the alerted watch's timer, the in-vehicle watch's seat and class, and
// the line of sight through the physics world's walls.
#include "missions/nodes/characters/CharacterPoseNodes.h"
#include "missions/nodes/characters/CharacterWatchNodes.h"
#include "tests/missions/nodes/characters/CharacterNodeFixtures.h"
#include "tests/physics/queries/RayQueryTestScene.h"
#include "vehicle_use/weapons/MountedGunState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Equals 3.1415 / 180, slightly under the exact factor, so 180 degrees becomes 3.1415 radians. The
// error is far smaller than the half degree between the nearest cases and the limit.
constexpr float kRadiansPerDegree = 0.017452778f;

class CharacterWatchTest : public CharacterNodeTest
{
};

TEST_F(CharacterWatchTest, AWatchTrueAtStartWithReportAndStopFiresAtOnceAndNeverRegisters)
{
    // A weapon-drawn watch on a character whose draw-weapon node has run: its success wire starts a
    // crouch node on another character.
    const uint32_t flags = WatchNode::kReportTrueAtStart | WatchNode::kStopOnChange;
    // The wire {1, 3} is of the success kind (1) and leads to mission node 3. That is Node(2)
    // here, because Build puts a node of its own first and Node(n) reads n + 1.
    ASSERT_NE(Build({CharacterAt(0, 0, 0), CharacterAt(4, 0, 0)},
                    {NodeRecord("MNTYPE_CHARACTERDRAWWEAPON", {ActorProperty("Character", 0)}),
                     NodeRecord("MNTYPE_CHARACTERWATCHWEAPONDRAWN",
                                {ActorProperty("Character", 0), FlagsProperty(flags), WiresProperty(0)}),
                     NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 1)})},
                    {}, {{{1, 3}}}),
              nullptr);
    // m_weaponDrawn changes in the collection that ends a step, so the step has to come between
    // the two starts; the watch would otherwise be judged before the weapon counts as drawn.
    Node(0)->Start();
    Step();
    ASSERT_TRUE(Character(0)->GetValues().m_weaponDrawn);
    // No step follows this start: the value is judged inside Start, which also fires the wire and
    // leaves the watch stopped.
    Node(1)->Start();
    EXPECT_TRUE(Node(2)->IsRegistered()) << "the success wire fired at start";
    EXPECT_FALSE(Node(1)->IsRegistered());
    EXPECT_EQ(Node(1)->GetState(), EMissionNodeState_Stopped);

    // Without the start report the watch registers and fires on the change.
    Node(0)->Stop();
    Step();
    EXPECT_FALSE(Character(0)->GetValues().m_weaponDrawn);
}

struct FacedCase
{
    // Bearing of the watched point from the targeter, measured from +z towards +x; negative values
    // lie on the -x side.
    float m_degrees;
    bool m_faced;
};

class FacedWatchTest : public CharacterNodeTest, public ::testing::WithParamInterface<FacedCase>
{
};

TEST_P(FacedWatchTest, AViewAngleOfNinetyIsTrueOnlyWithinTwentyTwoAndAHalfDegrees)
{
    const float angle = GetParam().m_degrees * kRadiansPerDegree;
    // The targeter has heading 0 and faces +z, so the point's bearing is also its angle off the
    // facing. For 22 degrees the point is at about (3.75, 0, 9.27).
    ASSERT_NE(Build({CharacterAt(0, 0, 0), PointRecord(10.0f * std::sin(angle), 0, 10.0f * std::cos(angle))},
                    {NodeRecord("MNTYPE_CHARACTERWATCHFACEDBYPLAYER",
                                {ActorProperty("Targeted", 1), ActorProperty("Targeter", 0)})}),
              nullptr);
    auto* const watch = Node<CharacterWatchFacedByPlayerNode>(0);
    // The record carries no view angle, so 90 is the node's own default; the limit on either side
    // is a quarter of it.
    EXPECT_FLOAT_EQ(watch->GetViewAngle(), 90.0f);
    watch->Start();
    EXPECT_EQ(watch->GetLastValue(), GetParam().m_faced);
    EXPECT_TRUE(watch->IsRegistered());
}

// 22 and 23 degrees bracket the limit on both sides. No case sits on 22.5 itself, where rounding
// could decide the result.
INSTANTIATE_TEST_SUITE_P(Angles, FacedWatchTest,
                         ::testing::Values(FacedCase{0.0f, true}, FacedCase{22.0f, true}, FacedCase{-22.0f, true},
                                           FacedCase{23.0f, false}, FacedCase{-23.0f, false}, FacedCase{90.0f, false},
                                           FacedCase{180.0f, false}));

TEST_F(CharacterWatchTest, ATargetedWatchTestsAPointAndItsLatchHoldsTrueForOneHundredAndTwentyTicks)
{
    // The targeter aims (a target node) with its weapon drawn at a point 10 m ahead; the watched point
    // lies there, within 0.325 m of the aim.
    const uint32_t latch = CharacterWatchTargetedByPlayerNode::kLatchFlag;
    // Actor 1 is the watched point, 0.2 m beside the first aim point (actor 2). The second aim
    // point (actor 3) is about 6.9 m from it in plan, well outside the 0.325 m. The two watches
    // differ in the latch flag alone.
    ASSERT_NE(Build({CharacterAt(0, 0, 0), PointRecord(0.2f, 0, 10), PointRecord(0, 0, 10), PointRecord(5, 0, 5)},
                    {NodeRecord("MNTYPE_CHARACTERDRAWWEAPON", {ActorProperty("Character", 0)}),
                     NodeRecord("MNTYPE_CHARACTERTARGET", {ActorProperty("Character", 0), ActorProperty("Target", 2)}),
                     NodeRecord("MNTYPE_CHARACTERTARGET", {ActorProperty("Character", 0), ActorProperty("Target", 3)}),
                     NodeRecord("MNTYPE_CHARACTERWATCHTARGETEDBYPLAYER",
                                {ActorProperty("Targeter", 0), ActorProperty("Targeted", 1)}),
                     NodeRecord("MNTYPE_CHARACTERWATCHTARGETEDBYPLAYER",
                                {ActorProperty("Targeter", 0), ActorProperty("Targeted", 1), FlagsProperty(latch)})}),
              nullptr);
    // The drawn weapon and the aim reach the character in the step's collection, and the watches
    // take their first value in Start, so this order is what makes both true at once.
    Node(0)->Start();
    Node(1)->Start();
    Step();
    auto* const plain = Node<CharacterWatchTargetedByPlayerNode>(3);
    auto* const latched = Node<CharacterWatchTargetedByPlayerNode>(4);
    plain->Start();
    latched->Start();
    EXPECT_TRUE(plain->GetLastValue()) << "the point 0.2 m off the aim";
    EXPECT_TRUE(latched->GetLastValue());

    // The aim swings away: the plain watch turns false at once, the latched one 120 ticks after its
    // first true value, the one at start.
    const int32_t latchedAt = m_clock.m_worldTickCount;
    // The first target node is left running; the aim passes to the node started later.
    Node(2)->Start();
    int32_t plainFalse = -1;
    int32_t latchFalse = -1;
    // 200 ticks leave room beyond the expected 120, so a latch that holds too long shows up as a
    // wrong tick, or as -1 if it outlasts the loop.
    for (int i = 0; i < 200 && latchFalse < 0; ++i)
    {
        Step();
        if (plainFalse < 0 && !plain->GetLastValue())
            plainFalse = m_clock.m_worldTickCount;
        if (latchFalse < 0 && !latched->GetLastValue())
            latchFalse = m_clock.m_worldTickCount;
    }
    // A step updates the nodes before it collects. With latchedAt 1, the update of tick 2 still
    // sees the old aim, that tick's collection takes the new one, and the update of tick 3 turns
    // the watch false.
    EXPECT_EQ(plainFalse, latchedAt + 2) << "the aim moves on the next collection";
    // The aim is still on the point at latchedAt + 1, yet the hold ends at + 120 and not + 121: a
    // further true value does not restart the count.
    EXPECT_EQ(latchFalse, latchedAt + 120);
}

TEST_F(CharacterWatchTest, HurtingTheGuardAlertsItForTheResetTime)
{
    // The target stands 30 m behind the guard against a distance of 10, so it cannot raise the
    // alert itself and the later one comes from the injury.
    ASSERT_NE(Build({CharacterAt(0, 0, 0), CharacterAt(0, 0, -30)},
                    {NodeRecord("MNTYPE_CHARACTERWATCH_ALERTED",
                                {ActorProperty("Guard", 0), ActorProperty("Target", 1), ScalarProperty("Distance", 10),
                                 ScalarProperty("TimeUntilReset", 2.0f)})}),
              nullptr);
    auto* const watch = Node<CharacterWatchAlertedNode>(0);
    watch->Start();
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_FALSE(watch->GetLastValue()) << "the target is beyond the distance";
    Character(0)->SetHealth(0.5f);
    int ticks = 0;
    // 400 updates outlast the 240 expected alerted ones, so the count also shows that the alert
    // ends and does not return while the health stays at 0.5: the drop raises it, not the low
    // level.
    for (int i = 0; i < 400; ++i)
    {
        Step();
        ticks += watch->GetLastValue() ? 1 : 0;
    }
    // The world runs 120 updates a second, so a TimeUntilReset of 2.0 gives 2 x 120 = 240.
    EXPECT_EQ(ticks, 240) << "two seconds of updates";
}

TEST_F(CharacterWatchTest, AnAlertedWatchOverAnEmptySetAlertsNobody)
{
    // The guard is named by set index instead of by actor, and the trailing {{}} is one set
    // without members, so index 0 is valid but yields no guard. The target is a real character,
    // which leaves the empty set as the reason for false.
    ASSERT_NE(Build({CharacterAt(0, 0, 0)},
                    {NodeRecord("MNTYPE_CHARACTERWATCH_ALERTED",
                                {IntegerProperty("Guard Actor Set Index", 0), ActorProperty("Target", 0),
                                 ScalarProperty("Distance", 10)})},
                    {{}}),
              nullptr);
    auto* const watch = Node<CharacterWatchAlertedNode>(0);
    watch->Start();
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_FALSE(watch->GetLastValue());
}

TEST(CharacterWatchInVehicle, PositionAndVehicleClassSelectAsTheirTablesSay)
{
    // "Position" 1-6 against seats 0-3 (-1: no seat).
    const bool seats[8][5] = {
        // seat: -1     0      1      2      3
        {false, false, false, false, false}, // 0
        {false, true, false, false, false},  // 1 at the wheel
        {false, false, true, false, false},  // 2 seat 1
        {false, false, false, true, false},  // 3 seat 2
        {false, false, false, false, true},  // 4 seat 3
        {false, true, true, true, true},     // 5 any
        {false, false, true, true, true},    // 6 any but the wheel
        {false, false, false, false, false}, // 7 never
    };
    // Positions 0 and 7 lie outside the table's 1-6 and match no seat. Seat -1 is column 0, hence
    // the seat + 1.
    for (int32_t position = 0; position < 8; ++position)
        for (int32_t seat = -1; seat < 4; ++seat)
            EXPECT_EQ(CharacterWatchInVehicleNode::SeatMatches(position, seat), seats[position][seat + 1])
                << position << " " << seat;
    // Entry wanted - 1 is the one vehicle class that the choice accepts: 3, for example, accepts
    // class 6 and refuses the other fifteen.
    const int32_t classes[7] = {1, 4, 6, 10, 11, 12, 13};
    for (int32_t wanted = 1; wanted <= 7; ++wanted)
        for (int32_t vehicleClass = 0; vehicleClass < 16; ++vehicleClass)
            EXPECT_EQ(CharacterWatchInVehicleNode::ClassMatches(wanted, vehicleClass),
                      vehicleClass == classes[wanted - 1])
                << wanted << " " << vehicleClass;
    // Unlike a position, a wanted class outside 1-7 accepts the vehicle. Class 7 is in no table
    // entry, so true can come only from that rule.
    EXPECT_TRUE(CharacterWatchInVehicleNode::ClassMatches(0, 7));
    EXPECT_TRUE(CharacterWatchInVehicleNode::ClassMatches(8, 7));
}
} // namespace

namespace
{
// Without a wall, the height and the sight flag of a case are not used.
struct SightCase
{
    const char* m_what;
    bool m_wall;
    float m_wallHeight;
    bool m_wallBlocksSight;
    bool m_sees;
};

/// A physics world of its own (the current one while the test runs) for walls between characters.
class LineOfSightWorldTest : public CharacterNodeTest
{
protected:
    /// A wall 4 m wide and high, 1 m thick, across the way at z 5, its centre at the height.
    PhysicsBody* AddWall(float height, bool blocksSight)
    {
        // The box takes half extents: 2, 2 and 0.5 make the wall 4 m by 4 m by 1 m. It reaches 2 m
        // above and below its centre, so height 1 covers y -1 to 3.
        m_wallShapes.MakeBox(Vector4{2.0f, 2.0f, 0.5f, 0.0f}, 5);
        PhysicsBody* const wall = AddRayTestBody(*m_world.Get(), m_wallShapes.m_set, Vector4{0.0f, height, 5.0f, 0.0f});
        // Clearing the mask leaves the wall in the world as a body; it just no longer counts for
        // sight.
        if (wall != nullptr && !blocksSight)
            wall->m_flags &= ~CharacterWatchLineOfSightNode::kSightMask;
        return wall;
    }

    // Built with the fixture, before SetUp runs, so this world is already current when a test
    // calls Build.
    ScopedPhysicsWorld m_world;
    RayTestShapes m_wallShapes;
};

class LineOfSightTest : public LineOfSightWorldTest, public ::testing::WithParamInterface<SightCase>
{
};

TEST_P(LineOfSightTest, AWallOfTheSightFlagBetweenTheEyesHidesTheTarget)
{
    // The watcher at the origin, the target 10 m along +z; both eyes 1.6 m up.
    const SightCase& c = GetParam();
    ASSERT_EQ(PhysicsWorld::GetCurrent(), m_world.Get());
    ASSERT_NE(Build({CharacterAt(0, 0, 0), CharacterAt(0, 0, 10)},
                    {NodeRecord("MNTYPE_CHARACTERWATCHLINEOFSIGHT",
                                {ActorProperty("First Actor", 0), ActorProperty("Target Actor", 1)})}),
              nullptr);
    // The wall has to stand before Start, because the watch takes its first look there and no step
    // follows.
    if (c.m_wall)
    {
        ASSERT_NE(AddWall(c.m_wallHeight, c.m_wallBlocksSight), nullptr);
    }
    auto* const watch = Node<CharacterWatchLineOfSightNode>(0);
    watch->Start();
    EXPECT_EQ(watch->GetLastValue(), c.m_sees) << c.m_what;
}

// With the eyes at 1.6 m, the wall at height 1 (y -1 to 3) crosses the line between them, while
// the one at height 6 (y 4 to 8) leaves it free.
INSTANTIATE_TEST_SUITE_P(Walls, LineOfSightTest,
                         ::testing::Values(SightCase{"nothing between", false, 0.0f, true, true},
                                           SightCase{"a wall between", true, 1.0f, true, false},
                                           SightCase{"a wall without the sight flag", true, 1.0f, false, true},
                                           SightCase{"a wall above the eyes", true, 6.0f, true, true}));

struct AimViewCase
{
    // Becomes part of the test's name through CaseName, so it must be unique and hold only
    // letters, digits and underscores.
    const char* m_name;
    /// The target is the player's character; the player aims through the mounted gun's view.
    bool m_player;
    bool m_gunView;
    bool m_sees;
};

class LineOfSightAimViewTest : public LineOfSightWorldTest, public ::testing::WithParamInterface<AimViewCase>
{
protected:
    // The gun state is shared by the whole process. Resetting it here, not at the end of the test
    // body, also covers a test that a failed ASSERT cuts short.
    void TearDown() override
    {
        MountedGunState::Get() = MountedGunState{};
        LineOfSightWorldTest::TearDown();
    }
};

TEST_P(LineOfSightAimViewTest, ThePlayerAimingThroughTheGunsViewIsSeenWhereTheViewIs)
{
    // A wall between the eyes; the gun's view 8 m up over the target, above the wall's top (3 m).
    const AimViewCase& c = GetParam();
    std::vector<MissionPropertySpec> flags;
    if (c.m_player)
        flags.push_back(FlagsProperty(CharacterInstance::EFlag_Player));
    ASSERT_NE(Build({CharacterAt(0, 0, 0), CharacterAt(0, 0, 10, flags)},
                    {NodeRecord("MNTYPE_CHARACTERWATCHLINEOFSIGHT",
                                {ActorProperty("First Actor", 0), ActorProperty("Target Actor", 1)})}),
              nullptr);
    ASSERT_NE(AddWall(1.0f, true), nullptr);
    MountedGunState::Get().m_active = c.m_gunView;
    // The line from the watcher's eyes at 1.6 m to this point is about 4.8 m up at z 5, clear of
    // the wall's top. The position is set in every case, so m_active alone tells whether the view
    // is in use.
    MountedGunState::Get().m_cameraPosition = Vector4{0.0f, 8.0f, 10.0f, 1.0f};
    auto* const watch = Node<CharacterWatchLineOfSightNode>(0);
    watch->Start();
    EXPECT_EQ(watch->GetLastValue(), c.m_sees);
}

// The third case keeps the view active but makes the target an ordinary character, which is still
// looked for at its own eyes behind the wall.
INSTANTIATE_TEST_SUITE_P(Views, LineOfSightAimViewTest,
                         ::testing::Values(AimViewCase{"player_in_the_guns_view", true, true, true},
                                           AimViewCase{"player_on_foot", true, false, false},
                                           AimViewCase{"another_character_while_the_gun_is_in_use", false, true,
                                                       false}),
                         CaseName<AimViewCase>);

class LineOfSightCadenceTest : public LineOfSightWorldTest
{
};

TEST_F(LineOfSightCadenceTest, AWallPutUpAfterTheStartIsSeenAtTheNextLookThirtyTicksOn)
{
    // The watch's failure wire starts a crouch node on a third character.
    ASSERT_NE(Build({CharacterAt(0, 0, 0), CharacterAt(0, 0, 10), CharacterAt(9, 0, 9)},
                    {NodeRecord("MNTYPE_CHARACTERWATCHLINEOFSIGHT",
                                {ActorProperty("First Actor", 0), ActorProperty("Target Actor", 1), WiresProperty(0)}),
                     NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 2)})},
                    {}, {{{3, 2}}}),
              nullptr);
    auto* const watch = Node<CharacterWatchLineOfSightNode>(0);
    watch->Start();
    ASSERT_TRUE(watch->GetLastValue());
    // This step uses up the look of the first update while the way is still free; a wall added
    // before it would be seen at tick 1.
    Step();
    ASSERT_NE(AddWall(1.0f, true), nullptr);
    int32_t hiddenAt = -1;
    for (int i = 0; i < 90 && hiddenAt < 0; ++i)
    {
        Step();
        if (!watch->GetLastValue())
            hiddenAt = m_clock.m_worldTickCount;
    }
    // The change to false fires the wire {3, 2}: kind 3 is failure, and mission node 2 is Node(1).
    EXPECT_EQ(hiddenAt, 31) << "looked at on the first update (tick 1) and again 30 ticks on";
    EXPECT_TRUE(Node(1)->IsRegistered()) << "failure";
}
} // namespace
