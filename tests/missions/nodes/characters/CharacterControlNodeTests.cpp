// The character-control nodes on mission characters: which node's controllers answer, the fire
// cadence, targets that never end a node, the turn rule, speech, and dead characters.
#include "core/registry/ServiceTable.h"
#include "missions/graph/ActiveNodeSet.h"
#include "missions/graph/MissionNodeGraph.h"
#include "missions/nodes/characters/CharacterAttackNodes.h"
#include "missions/nodes/characters/CharacterClipNodes.h"
#include "missions/nodes/characters/CharacterMoveNodes.h"
#include "missions/nodes/characters/CharacterWatchNodes.h"
#include "missions/nodes/characters/CharacterPoseNodes.h"
#include "sound/game/CharacterSoundBank.h"
#include "world/GameWorld.h"
#include "tests/missions/nodes/characters/CharacterNodeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>

namespace
{
// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class CharacterControlTest : public CharacterNodeTest
{
};

TEST_F(CharacterControlTest, TheLaterNodeOfAKindAnswersAndStoppingItHandsBackAndASixthDropsTheOldest)
{
    // Nodes 0 and 1 turn the same character toward opposite points, actor 1 at x = 10 and actor 2
    // at x = -10, so the sign of the turn rate shows which node is answering.
    std::vector<MissionRecordSpec> nodes = {
        NodeRecord("MNTYPE_CHARACTERFACE", {ActorProperty("Character", 0), ActorProperty("Face Target", 1)}),
        NodeRecord("MNTYPE_CHARACTERFACE", {ActorProperty("Character", 0), ActorProperty("Face Target", 2)})};
    // These become nodes 2 to 7, one more than the five controllers a character keeps for an
    // aspect.
    for (int i = 0; i < 6; ++i)
        nodes.push_back(NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 0)}));
    ASSERT_NE(Build({CharacterAt(0, 0, 0), PointRecord(10, 0, 0), PointRecord(-10, 0, 0)}, nodes), nullptr);
    CharacterInstance& walker = *Character(0);

    Node(0)->Start();
    Node(1)->Start();
    // A face node attaches a controller for the heading and one for the turn rate, and the later
    // node must lead in both lists.
    EXPECT_EQ(Newest(walker, ECharacterAspect_Heading), Node<CharacterFaceNode>(1));
    EXPECT_EQ(Newest(walker, ECharacterAspect_TurnRate), Node<CharacterFaceNode>(1));
    Step();
    EXPECT_LT(Answer(walker, ECharacterAspect_TurnRate, m_clock.m_worldTickCount).m_value, 0.0f)
        << "turning toward the later node's target, on the -x side";
    // Node 0 stayed in the lists behind node 1, so stopping node 1 brings it back to the front
    // without a new start.
    Node(1)->Stop();
    EXPECT_EQ(Newest(walker, ECharacterAspect_Heading), Node<CharacterFaceNode>(0));
    Step();
    EXPECT_GT(Answer(walker, ECharacterAspect_TurnRate, m_clock.m_worldTickCount).m_value, 0.0f);

    for (int i = 2; i < 8; ++i)
        Node(i)->Start();
    // Six were started and five are held: node 7's arrival pushed out node 2's controller, the
    // oldest.
    EXPECT_EQ(walker.GetControllers().Count(ECharacterAspect_Crouch), 5u);
    EXPECT_EQ(Newest(walker, ECharacterAspect_Crouch), Node<CharacterCrouchNode>(7));
    // Stops nodes 3 to 7 and leaves node 2 running. Had its controller still been in the list, it
    // would now be the newest; null shows that a dropped controller does not come back.
    for (int i = 3; i < 8; ++i)
        Node(i)->Stop();
    EXPECT_EQ(Newest(walker, ECharacterAspect_Crouch), nullptr) << "the first was dropped by the sixth";
    Node(0)->Stop();
    EXPECT_EQ(Newest(walker, ECharacterAspect_Heading), nullptr);
}

// One "Shoot Speed" setting with the speed the node keeps and the smallest and largest countdown
// it may draw, both ends included. A larger speed means longer waits between shots.
struct CadenceCase
{
    // When false the property is not written at all, which is a different case from writing 0: a
    // missing speed is kept as 1, a written 0 as 5.
    bool m_given;
    float m_speed;
    float m_kept;
    int32_t m_least;
    int32_t m_most;
};

class FireCadenceTest : public CharacterNodeTest, public ::testing::WithParamInterface<CadenceCase>
{
};

// Checks the cadence twice: first by drawing countdowns straight from it, then by timing the shots
// the running node asks of the character.
TEST_P(FireCadenceTest, ShotsComeAtTheCountdownsTheSpeedGives)
{
    const CadenceCase& c = GetParam();
    std::vector<MissionPropertySpec> keys = {ActorProperty("Character", 0)};
    if (c.m_given)
        keys.push_back(ScalarProperty("Shoot Speed", c.m_speed));
    ASSERT_NE(Build({CharacterAt(0, 0, 0)}, {NodeRecord("MNTYPE_CHARACTERSHOOT", keys)}), nullptr);
    auto* const node = Node<CharacterShootNode>(0);
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->GetCadence().GetSpeed(), c.m_kept);

    // The countdowns drawn after a shot cover exactly [least, most].
    RandomGenerator random(77);
    // Starting values outside any expected countdown, so the first draw replaces both.
    int32_t least = 1 << 30;
    int32_t most = -1;
    // The equalities below need both ends of the range to turn up. The widest range, 112 to 186,
    // has 75 values, so 5000 draws leave ample room for that.
    for (int i = 0; i < 5000; ++i)
    {
        const int32_t countdown = node->GetCadence().Draw(random);
        least = std::min(least, countdown);
        most = std::max(most, countdown);
    }
    EXPECT_EQ(least, c.m_least);
    EXPECT_EQ(most, c.m_most);

    // On the character: the first update fires, then a shot every countdown + 1 updates.
    node->Start();
    ASSERT_TRUE(node->IsRegistered());
    std::vector<int32_t> shots;
    // Even the longest gap, 187 updates, fits eight times into 1500, so the slowest case still
    // gives several gaps to measure.
    for (int i = 0; i < 1500; ++i)
    {
        Step();
        if (Answer(*Character(0), ECharacterAspect_Fire, m_clock.m_worldTickCount).m_flag)
            shots.push_back(m_clock.m_worldTickCount);
    }
    // Fatal because front() on an empty vector is undefined and the loop below needs at least one
    // pair.
    ASSERT_GE(shots.size(), 2u);
    // The first shot falls on the first tick: no countdown is waited out before it.
    EXPECT_EQ(shots.front(), 1);
    for (size_t i = 1; i < shots.size(); ++i)
    {
        // The gap is one more than the countdown, since the shot comes on the update after it has
        // run out. A countdown of 22 gives shots 23 ticks apart, and a countdown of 0 gives a shot
        // on each tick.
        EXPECT_GE(shots[i] - shots[i - 1], c.m_least + 1) << i;
        EXPECT_LE(shots[i] - shots[i - 1], c.m_most + 1) << i;
    }
}

// Written speeds of 0 and 25 are both kept as 5, while 0.01 is kept as it is. Shots then come 23
// to 37 ticks apart without the property, 113 to 187 apart at 5, and on each tick at 0.01.
INSTANTIATE_TEST_SUITE_P(Speeds, FireCadenceTest,
                         ::testing::Values(CadenceCase{false, 0.0f, 1.0f, 22, 36},
                                           CadenceCase{true, 0.0f, 5.0f, 112, 186},
                                           CadenceCase{true, 25.0f, 5.0f, 112, 186},
                                           // int(T / 2) is 0 here: the countdown is int(3T / 4), 0.
                                           CadenceCase{true, 0.01f, 0.01f, 0, 0}));

TEST_F(CharacterControlTest, AShootingSetWithNoMembersFiresNobody)
{
    // The third argument gives the mission one actor set with no members, and the node names it by
    // index 0 instead of naming a character.
    ASSERT_NE(Build({CharacterAt(0, 0, 0)},
                    {NodeRecord("MNTYPE_CHARACTERSHOOT", {IntegerProperty("Character Actor Set Index", 0)})}, {{}}),
              nullptr);
    auto* const node = Node<CharacterShootNode>(0);
    node->Start();
    // At the default speed shots are at most 37 updates apart, so 40 updates cover more than one
    // moment at which a member would have fired.
    for (int i = 0; i < 40; ++i)
    {
        Step();
        // -1 means that no member is firing. The node must also stay registered: an empty set
        // neither fails nor finishes it.
        EXPECT_EQ(node->GetFiringMember(), -1);
    }
    EXPECT_TRUE(node->IsRegistered());
}

TEST_F(CharacterControlTest, WithoutAnActorTheCharactersOwnWeaponFiresAtTheCadenceAndCoolsDown)
{
    // The pistol (type 0), unlimited: each shot takes a round from the clip and starts the
    // cooldown, which runs out again between shots.
    ASSERT_NE(Build({CharacterAt(0, 0, 0, {EnumProperty("Weapon", 0)})},
                    {NodeRecord("MNTYPE_CHARACTERSHOOT", {ActorProperty("Character", 0)})}),
              nullptr);
    // A reference, so the loops below read the weapon's current state after each step.
    const Weapon& weapon = Character(0)->GetOwnWeapon();
    ASSERT_EQ(weapon.GetWeaponType(), 0);
    EXPECT_TRUE(weapon.IsUnlimited());
    EXPECT_EQ(weapon.GetAmmunition(), Weapon::kUnlimitedAmmunition);
    EXPECT_EQ(Character(0)->GetHeldWeapon().GetWeaponType(), 0) << "held without an actor";
    const uint32_t full = weapon.GetRoundsInClip();
    Node(0)->Start();
    bool cooling = false;
    // Ends as soon as two rounds have left the clip, or after 360 steps. The 2 is added to the
    // count instead of being taken from full because the counts are unsigned and a subtraction
    // could wrap.
    for (int i = 0; i < 3 * 120 && weapon.GetRoundsInClip() + 2 > full; ++i)
    {
        Step();
        // Remembers that a cooldown was seen at some step, as it may be back at zero when the loop
        // ends.
        cooling = cooling || weapon.GetCooldown() > 0;
    }
    EXPECT_LE(weapon.GetRoundsInClip() + 2, full) << "two shots within three seconds";
    EXPECT_TRUE(cooling);
    // The node is still firing, so this stops at the first zero; a fixed number of steps could end
    // just after another shot.
    for (int i = 0; i < 120 && weapon.GetCooldown() > 0; ++i)
        Step();
    EXPECT_EQ(weapon.GetCooldown(), 0);
}

class PointTargetTest : public CharacterNodeTest, public ::testing::WithParamInterface<const char*>
{
};

// Runs for each of three node types that aim at a target. A point cannot die or leave, so the node
// has to be running still after 300 steps.
TEST_P(PointTargetTest, APointIsTrackedAsAPointAndNeverEndsTheNode)
{
    ASSERT_NE(Build({CharacterAt(0, 0, 0), PointRecord(3, 1, 4)},
                    {NodeRecord(GetParam(), {ActorProperty("Character", 0), ActorProperty("Target", 1)})}),
              nullptr);
    MissionNode* const node = Node(0);
    node->Start();
    for (int i = 0; i < 300; ++i)
        Step();
    EXPECT_TRUE(node->IsRegistered());
    // The types under test offer GetTarget through two different classes, so the cast decides
    // which one to ask.
    const MissionTarget& target = dynamic_cast<CharacterTargetNode*>(node) != nullptr
                                      ? Node<CharacterTargetNode>(0)->GetTarget()
                                      : Node<CharacterFaceDrawTargetNode>(0)->GetTarget();
    EXPECT_EQ(target.GetMode(), EMissionTargetMode_Point);
    // The answer must be the point's own position, (3, 1, 4), with no offset added for height.
    const Vector4 aim = Answer(*Character(0), ECharacterAspect_AimTarget, m_clock.m_worldTickCount).m_vector;
    EXPECT_FLOAT_EQ(aim.x, 3.0f);
    EXPECT_FLOAT_EQ(aim.y, 1.0f);
    EXPECT_FLOAT_EQ(aim.z, 4.0f);
}

INSTANTIATE_TEST_SUITE_P(Nodes, PointTargetTest,
                         ::testing::Values("MNTYPE_CHARACTERTARGET", "MNTYPE_CHARACTER_FACE_DRAW_TARGET",
                                           "MNTYPE_CHARACTER_FACE_DRAW_TARGET_SHOOT"));

TEST_F(CharacterControlTest, AFaceNodeTurnsAtTheFixedRateThenClosesAQuarterOfTheRest)
{
    ASSERT_NE(
        Build({CharacterAt(0, 0, 0), PointRecord(10, 0, 0)},
              {NodeRecord("MNTYPE_CHARACTERFACE", {ActorProperty("Character", 0), ActorProperty("Face Target", 1)})}),
        nullptr);
    CharacterInstance& walker = *Character(0);
    Node(0)->Start();
    // From the origin the point at x = 10 lies at a heading of pi/2, a quarter turn from the
    // starting heading of 0.
    const float wanted = std::numbers::pi_v<float> * 0.5f;
    // The character turns by what it is told each tick.
    float heading = 0.0f;
    int fast = 0;
    int slow = 0;
    for (int i = 0; i < 60; ++i)
    {
        // The test stands in for the character's own movement: it places the character at the
        // heading summed so far before each step, so the node sees the result of its last answer.
        walker.Place(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, heading);
        Step();
        const float rate = Answer(walker, ECharacterAspect_TurnRate, m_clock.m_worldTickCount).m_value;
        const float error = wanted - heading;
        // The two rules meet at 0.28, where a quarter of the error is exactly the fixed 0.07, so
        // the rate does not jump when the node changes from one to the other.
        if (error > 0.28f)
        {
            EXPECT_FLOAT_EQ(rate, 0.07f) << i;
            ++fast;
        }
        else
        {
            EXPECT_NEAR(rate, error * 0.25f, 1e-5f) << i;
            ++slow;
        }
        heading += rate;
    }
    // (1.5708 - 0.28) / 0.07 is about 18.4, so the 19th tick is the last at the fixed rate. It
    // leaves an error of about 0.24, which the other 41 ticks cut to three quarters each time, far
    // below the tolerance of 0.001.
    EXPECT_EQ(fast, 19) << "(pi/2 - 0.28) / 0.07 ticks at the fixed rate";
    EXPECT_EQ(slow, 41);
    EXPECT_NEAR(heading, wanted, 1e-3f);
}

TEST_F(CharacterControlTest, SpeechIsSwitchedOffWithoutAnActivityAndOnByAnotherActivity)
{
    CharacterSoundBank bank;
    // Set before the nodes are built and started, because this is where the bank is made known to
    // the game code.
    ServiceTable[EService_CharacterSoundBank] = &bank;
    ASSERT_NE(Build({}, {NodeRecord("MNTYPE_CHARACTER_SOUND_CONTROL", {}),
                         NodeRecord("MNTYPE_CHARACTER_SOUND_CONTROL", {EnumProperty("Activity", 2)})}),
              nullptr);
    // Switched on first, so that node 0 switching it off is a visible change. Node 1 then has to
    // switch it on again while node 0 is still running.
    bank.SetSpeechEnabled(true);
    Node(0)->Start();
    EXPECT_FALSE(bank.IsSpeechEnabled());
    EXPECT_TRUE(Node(0)->IsRegistered());
    Node(1)->Start();
    EXPECT_TRUE(bank.IsSpeechEnabled());
    // The bank is a local of this test, so the table must not keep its address.
    ServiceTable[EService_CharacterSoundBank] = nullptr;
}

class DeadCharacterTest : public CharacterNodeTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(DeadCharacterTest, ADeadCharacterFailsEveryNodeButSpeech)
{
    // The node's success wire starts probe 1, its failure wire probe 2 (crouch nodes on a live one).
    std::vector<MissionPropertySpec> keys = {ActorProperty("Character", 0), ActorProperty("Target", 2),
                                             ActorProperty("Face Target", 2), WiresProperty(0)};
    // The keys hold both "Target" and "Face Target", so one set serves all the node types. Wire
    // kind 1 starts its target on success and kind 3 on failure; targets 2 and 3 are the nodes
    // that Node(1) and Node(2) return.
    ASSERT_NE(
        Build({CharacterAt(0, 0, 0, {ScalarProperty("Initial Health", 0.0f)}), CharacterAt(5, 0, 5),
               PointRecord(1, 0, 1)},
              {NodeRecord(GetParam(), keys), NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 1)}),
               NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 1)})},
              {}, {{{1, 2}, {3, 3}}}),
        nullptr);
    // No Step follows: the outcome and the wires it fires must both happen inside Start.
    Node(0)->Start();
    // Compared as a std::string, since == on two const char pointers would compare addresses.
    const bool speech = std::string(GetParam()) == "MNTYPE_CHARACTER_SOUND_CONTROL";
    // A probe is registered once a wire has started it, so exactly one of the two shows which
    // outcome was fired. The sound node succeeds on a dead character and keeps running; the others
    // fail and are not registered.
    EXPECT_EQ(Node(1)->IsRegistered(), speech) << "success";
    EXPECT_EQ(Node(2)->IsRegistered(), !speech) << "failure";
    EXPECT_EQ(Node(0)->IsRegistered(), speech);
    // A node that failed must not have left a controller on the dead character.
    EXPECT_EQ(Character(0)->GetControllers().Count(ECharacterAspect_Heading), 0u);
}

INSTANTIATE_TEST_SUITE_P(Nodes, DeadCharacterTest,
                         ::testing::Values("MNTYPE_CHARACTERDRAWWEAPON", "MNTYPE_CHARACTERSHOOT",
                                           "MNTYPE_CHARACTERTARGET", "MNTYPE_CHARACTERFACE", "MNTYPE_CHARACTERCROUCH",
                                           "MNTYPE_CHARACTER_FACE_DRAW_TARGET",
                                           "MNTYPE_CHARACTER_FACE_DRAW_TARGET_SHOOT",
                                           "MNTYPE_CHARACTER_ANIMATION_CONTROL", "MNTYPE_CHARACTER_SOUND_CONTROL"));

TEST_F(CharacterControlTest, DeactivationDetachesTheNodesFromACharacterThatOutlivesThem)
{
    // A standing character instance outside the mission, as the player's is: the mission's nodes
    // join its lists, and the mission goes without stopping them.
    ASSERT_NE(Build({CharacterAt(0, 0, 0), PointRecord(10, 0, 0)},
                    {NodeRecord("MNTYPE_CHARACTER_FACE_DRAW_TARGET_SHOOT",
                                {ActorProperty("Character", 0), ActorProperty("Target", 1)})}),
              nullptr);
    CharacterInstance& walker = *Character(0);
    Node(0)->Start();
    ASSERT_EQ(walker.GetControllers().Count(ECharacterAspect_Fire), 1u);
    // What the deactivation does to the nodes, with the character kept.
    m_system->EmptyActiveNodes(*m_mission);
    // The character's lists refer to controllers belonging to the nodes, so the nodes have to take
    // them out as they go; any left behind would point at freed memory.
    DestroyNodes(m_mission->Nodes(), m_mission->WireCollections());
    // Looks through each aspect and not just Fire, as one node can attach controllers to several.
    for (int32_t aspect = 0; aspect < ECharacterAspect_Count; ++aspect)
        EXPECT_EQ(walker.GetControllers().Count(aspect), 0u) << aspect;
    walker.Collect(1);
}
} // namespace

namespace
{
class NodeClassTest : public CharacterNodeTest
{
};

// Its instances are plain functions with one signature, so a table can pair each type name with
// its check. A null node gives false, and a class derived from T also passes.
template <typename T>
bool Is(MissionNode* node)
{
    return dynamic_cast<T*>(node) != nullptr;
}

TEST_F(NodeClassTest, EachTypeByteMakesItsClass)
{
    const std::pair<const char*, bool (*)(MissionNode*)> types[] = {
        {"MNTYPE_CHARACTERDRAWWEAPON", &Is<CharacterDrawWeaponNode>},
        {"MNTYPE_CHARACTERSHOOT", &Is<CharacterShootNode>},
        {"MNTYPE_CHARACTERTARGET", &Is<CharacterTargetNode>},
        {"MNTYPE_CHARACTERFACE", &Is<CharacterFaceNode>},
        {"MNTYPE_CHARACTERCROUCH", &Is<CharacterCrouchNode>},
        {"MNTYPE_CHARACTER_FACE_DRAW_TARGET", &Is<CharacterFaceDrawTargetNode>},
        {"MNTYPE_CHARACTER_FACE_DRAW_TARGET_SHOOT", &Is<CharacterFaceDrawTargetShootNode>},
        {"MNTYPE_CHARACTER_ANIMATION_CONTROL", &Is<CharacterAnimationControlNode>},
        {"MNTYPE_CHARACTER_SOUND_CONTROL", &Is<CharacterSoundControlNode>},
        {"MNTYPE_CHARACTERWATCHCROUCHED", &Is<CharacterWatchCrouchedNode>},
        {"MNTYPE_CHARACTERWATCHTARGETEDBYPLAYER", &Is<CharacterWatchTargetedByPlayerNode>},
        {"MNTYPE_CHARACTERWATCHWEAPONDRAWN", &Is<CharacterWatchWeaponDrawnNode>},
        {"MNTYPE_CHARACTERWATCHFACEDBYPLAYER", &Is<CharacterWatchFacedByPlayerNode>},
        {"MNTYPE_CHARACTER_WATCH_IS_IN_VEHICLE", &Is<CharacterWatchInVehicleNode>},
        {"MNTYPE_CHARACTERWATCHLINEOFSIGHT", &Is<CharacterWatchLineOfSightNode>},
        {"MNTYPE_CHARACTERWATCHRELOADING", &Is<CharacterWatchReloadingNode>},
        {"MNTYPE_CHARACTERWATCH_ALERTED", &Is<CharacterWatchAlertedNode>},
        {"MNTYPE_CHARACTERWATCH_SHOOTING", &Is<CharacterWatchShootingNode>},
        {"MNTYPE_CHARACTERPATHMOVE", &Is<CharacterPathMoveNode>},
        {"MNTYPE_CHARACTERGETINTOVEHICLE", &Is<CharacterGetIntoVehicleNode>},
        {"MNTYPE_CHARACTERGETOUTOFVEHICLE", &Is<CharacterGetOutOfVehicleNode>},
        {"MNTYPE_CHARACTERPATHATTACK", &Is<CharacterPathAttackNode>},
        {"MNTYPE_CHARACTERATTACK", &Is<CharacterAttackNode>},
    };
    // One node without properties for each row, in table order, so that node i belongs to row i.
    // It also shows that these nodes can be created and initialised with no keys set.
    std::vector<MissionRecordSpec> nodes;
    for (const auto& [name, is] : types)
        nodes.push_back(NodeRecord(name, {}));
    ASSERT_NE(Build({}, nodes), nullptr);
    for (size_t i = 0; i < std::size(types); ++i)
        EXPECT_TRUE(types[i].second(Node(int32_t(i)))) << types[i].first;
}
} // namespace

namespace
{
class UnsetKeysTest : public CharacterNodeTest
{
};

TEST_F(UnsetKeysTest, AFaceNodeWithoutATargetHoldsItsHeadingAndAnUnknownAnimationTypePlaysClipTypeZero)
{
    // Nodes 1 and 2 differ just in "Animation Type": 3 is the unknown value and 2 a known one.
    ASSERT_NE(
        Build({CharacterAt(0, 0, 0)}, {NodeRecord("MNTYPE_CHARACTERFACE", {ActorProperty("Character", 0)}),
                                       NodeRecord("MNTYPE_CHARACTER_ANIMATION_CONTROL",
                                                  {ActorProperty("Character", 0), IntegerProperty("Animation Clip", 7),
                                                   EnumProperty("Animation Type", 3)}),
                                       NodeRecord("MNTYPE_CHARACTER_ANIMATION_CONTROL",
                                                  {ActorProperty("Character", 0), IntegerProperty("Animation Clip", 7),
                                                   EnumProperty("Animation Type", 2)})}),
        nullptr);
    CharacterInstance& walker = *Character(0);
    // A heading other than 0 lets the test tell a node that holds the character's own heading from
    // one that answers a default of 0.
    walker.Place(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f);
    Node(0)->Start();
    for (int i = 0; i < 10; ++i)
    {
        Step();
        EXPECT_EQ(Answer(walker, ECharacterAspect_TurnRate, m_clock.m_worldTickCount).m_value, 0.0f);
        EXPECT_FLOAT_EQ(Answer(walker, ECharacterAspect_Heading, m_clock.m_worldTickCount).m_value, 0.5f);
    }
    // The unknown 3 falls back to 0, while 2 gives 1, which shows that 0 is not simply the answer
    // to any value.
    EXPECT_EQ(Node<CharacterAnimationControlNode>(1)->GetClipType(), 0);
    EXPECT_EQ(Node<CharacterAnimationControlNode>(2)->GetClipType(), 1);
}
} // namespace

namespace
{
/// The player's character belongs to one mission; another mission's nodes steer it. The player's
/// actor reference is -2.
class OutlivingCharacterTest : public CharacterNodeTest
{
protected:
    static constexpr int32_t kPlayerReference = -2;
    void SetUp() override
    {
        // The base is set up first, and the world is in the table before a test builds a mission,
        // so the player's character can be found through m_world from the start.
        CharacterNodeTest::SetUp();
        ServiceTable[EWorldService_GameWorld] = &m_world;
    }
    void TearDown() override
    {
        // The base goes first, while the table still points at m_world, so that what it takes down
        // can still reach the world. The player and the table entry are cleared after that.
        CharacterNodeTest::TearDown();
        m_world.ClearPlayer();
        ServiceTable[EWorldService_GameWorld] = nullptr;
    }
    // Sums over all aspects, so a node counts once for each controller it attached: a crouch node
    // gives 1 and a face node 2.
    static int32_t ControllerCount(const CharacterInstance& character)
    {
        int32_t count = 0;
        for (int32_t aspect = 0; aspect < ECharacterAspect_Count; ++aspect)
            count += int32_t(character.GetControllers().Count(aspect));
        return count;
    }

    GameWorld m_world;
};

TEST_F(OutlivingCharacterTest, AMissionThatGoesWhileItsNodesSteerAnotherMissionsCharacterLeavesItNoController)
{
    // This mission has no nodes; it is there to own the character that carries the player flag,
    // which m_world then returns as the player.
    MissionInstance* const owner = Build({CharacterAt(0, 0, 0, {FlagsProperty(CharacterInstance::EFlag_Player)})}, {});
    ASSERT_NE(owner, nullptr);
    auto* const player = dynamic_cast<CharacterInstance*>(m_world.GetPlayerInstance());
    ASSERT_NE(player, nullptr);

    // A different id lets the second mission be active beside the first. After the next Build,
    // Node(i) means a node of mission 21.
    m_missionId = 21;
    ASSERT_NE(Build({PointRecord(0, 0, 10)},
                    {NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", kPlayerReference)}),
                     NodeRecord("MNTYPE_CHARACTERFACE",
                                {ActorProperty("Character", kPlayerReference), ActorProperty("Face Target", 0)})}),
              nullptr);
    Node(0)->Start();
    Node(1)->Start();
    Step();
    ASSERT_TRUE(Node(0)->IsRegistered());
    ASSERT_TRUE(Node(1)->IsRegistered());
    // One controller from the crouch node and two from the face node. Without this check a count
    // of 0 at the end could mean that nothing was ever attached.
    ASSERT_EQ(ControllerCount(*player), 3) << "the crouch, the heading and the turn rate";

    // The mission goes with its nodes still running; the player's character stays.
    m_system->DeactivateMission(21, false);
    EXPECT_EQ(m_system->FindActiveMission(21), nullptr);
    // The same object as before, so the count below is read from a living character and not from a
    // new one.
    EXPECT_EQ(m_world.GetPlayerInstance(), player);
    EXPECT_EQ(ControllerCount(*player), 0) << "nothing of the mission left in the player's lists";
    EXPECT_EQ(Newest(*player, ECharacterAspect_Crouch), nullptr);
}

// Covers a node that holds a controller without being in the active set; cleaning up just the
// registered nodes would miss it.
TEST_F(OutlivingCharacterTest, ANodeWhoseRegistrationWasRefusedLetsGoOfTheCharacterWhenItGoes)
{
    ASSERT_NE(Build({CharacterAt(0, 0, 0, {FlagsProperty(CharacterInstance::EFlag_Player)})}, {}), nullptr);
    auto* const player = dynamic_cast<CharacterInstance*>(m_world.GetPlayerInstance());
    ASSERT_NE(player, nullptr);

    // As many crouch nodes on a character of the second mission as the active set takes in one
    // update, then one on the player: its controller is attached, its registration refused.
    m_missionId = 21;
    // These nodes fill the queue of the active set, and no Step runs between the starts to empty
    // it, so the next registration has no room.
    std::vector<MissionRecordSpec> nodes(ActiveNodeSet::kQueueCapacity,
                                         NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 0)}));
    nodes.push_back(NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", kPlayerReference)}));
    ASSERT_NE(Build({CharacterAt(5, 0, 5)}, std::move(nodes)), nullptr);
    // The <= is meant: it starts kQueueCapacity + 1 nodes, the last of them being the one on the
    // player.
    for (int32_t i = 0; i <= ActiveNodeSet::kQueueCapacity; ++i)
        Node(i)->Start();
    MissionNode* const refused = Node(ActiveNodeSet::kQueueCapacity);
    // Both halves matter: the node is not registered, yet its crouch controller is already in the
    // player's list.
    ASSERT_FALSE(refused->IsRegistered());
    ASSERT_EQ(ControllerCount(*player), 1);

    m_system->DeactivateMission(21, false);
    EXPECT_EQ(ControllerCount(*player), 0) << "the refused node's crouch left in the player's list";
}
} // namespace
