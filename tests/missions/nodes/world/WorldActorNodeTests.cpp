/*
 * Runs mission nodes that teleport the player, place an actor at random and move a prop, and
 * checks what they ask for and when they end. The rows of one table pair a name with a function,
 * and a single parameterised test hands each function a new fixture. Helpers on the fixture build
 * a small mission, start node 0 and mostly return it, so a row has only to step time and look at
 * the result. The teleport rows share the global finished flag, which the fixture raises before a
 * row and lowers after it.
 */
#include "core/app/flow/GameFlowFlags.h"
#include "world/seams/MissionTeleport.h"
#include "missions/entities/ActorQueries.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/entities/PathInstance.h"
#include "missions/nodes/world/PropNodes.h"
#include "missions/nodes/world/RandomActorEnableNode.h"
#include "missions/nodes/world/TeleportNode.h"
#include "tests/missions/nodes/world/WorldNodeFixtures.h"

#include <cmath>
#include <functional>
#include <string>

namespace
{
/// The player's instance, alive: a character whose health the queries read.
class LivingPlayerInstance final : public EntityInstance, public ActorStateQuery
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_Character; }
    Vector4 GetActorPosition() const override { return Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    // Read from the field on each call, so a row can kill the player by zeroing m_health before it
    // starts a node.
    float GetActorHealth() const override { return m_health; }
    float m_health = 1.0f;
};

/// The teleports a mission asks for.
class RecordingTeleport final : public MissionTeleport
{
public:
    bool TeleportTo(const Matrix44& target, bool withVehicle) override
    {
        ++m_teleports;
        m_target = target;
        m_withVehicle = withVehicle;
        // Accepts the request but leaves the finished flag alone; a row raises that flag itself to
        // play the end of the teleport.
        return true;
    }
    bool TeleportIntoVehicle(VehicleBody* /*vehicle*/, int32_t /*seat*/) override
    {
        ++m_teleports;
        return true;
    }
    int32_t m_teleports = 0;
    Matrix44 m_target = Matrix44::Identity();
    bool m_withVehicle = false;
};

/// A point actor record placed at (x, y, z).
MissionRecordSpec PointRecord(float x, float y, float z)
{
    const int32_t type = FindMissionActorType("PointInstance");
    // The index must not be negative before it is narrowed to a byte. An ASSERT macro cannot be
    // used here because the function returns a value.
    EXPECT_GE(type, 0);
    return MissionRecordSpec{uint8_t(type), 0, 0, 0, {MatrixProperty(x, y, z)}};
}

// ActorCase names the fixture in its signature and the fixture takes ActorCase as its parameter
// type, so one of the two has to be declared ahead.
class WorldActorTableTest;

struct ActorCase
{
    const char* m_name;
    std::function<void(WorldActorTableTest&)> m_run;
};

class WorldActorTableTest : public WorldNodeTest, public testing::WithParamInterface<ActorCase>
{
public:
    void SetUp() override
    {
        WorldNodeTest::SetUp();
        MissionTeleport::Install(&m_teleport);
        m_world.SetPlayerInstance(&m_player);
        // Raised up front so that a row can see a start lower it.
        GameFlowFlags::Get().m_teleportFinished = true;
    }
    void TearDown() override
    {
        GameFlowFlags::Get().m_teleportFinished = false;
        MissionTeleport::Install(nullptr);
        WorldNodeTest::TearDown();
    }
    /// A teleport of `actor` to the point placed at (30, 0, -40), started.
    MissionNode* StartTeleport(int32_t actor, int32_t activity)
    {
        // The point is the mission's only actor record, so Target 0 names it. An `actor` of -2
        // means the player, while 0 means the point itself.
        Build({LogicNode("MNTYPE_TELEPORT",
                         {LogicEnum("Activity", activity), ActorProperty("Actor", actor), ActorProperty("Target", 0)})},
              {}, {PointRecord(30.0f, 0.0f, -40.0f)});
        Node(0)->Start();
        return Node(0);
    }

    /// A prop move at the speed along a path through the points, started; the prop (actor 0, a
    /// key naming no world prop) stands at the origin.
    MissionNode* StartPropMove(float speed, std::vector<Vector4> points)
    {
        // The order of the records fixes the indices: the prop is actor 0 and the path is actor 1.
        Build({LogicNode("MNTYPE_PROP_MOVE",
                         {ActorProperty("Prop", 0), ActorProperty("Path", 1), WorldScalar("Speed", speed)})},
              {},
              {MissionRecordSpec{uint8_t(FindMissionActorType("AnimatedPropInstance")), 0, 0, 0, {}},
               MissionRecordSpec{uint8_t(FindMissionActorType("PathInstance")), 0, 0, 0, {}}});
        // The path instance exists only after Build, and its points have to be in before Start,
        // where a path without length already ends the move.
        auto* const path = dynamic_cast<PathInstance*>(m_mission->Actors().GetInstance(1));
        EXPECT_NE(path, nullptr);
        if (path != nullptr)
            path->SetPoints(points.data(), uint32_t(points.size()));
        Node(0)->Start();
        return Node(0);
    }

    /// The spot a random placement of a character within 20 m of the player draws with the seed.
    Vector4 RandomSpot(uint32_t seed)
    {
        s_seed = seed;
        // The lambda captures nothing, so the seed reaches it through the static member.
        RandomActorEnableNode::SetSeedSource([] { return s_seed; });
        Build({LogicNode("MNTYPE_RANDOM_ACTOR_ENABLE",
                         {ActorProperty("Actor", 0), WorldScalar("Creation Radius", 20.0f)})},
              {}, {CharacterRecord(1)});
        Node(0)->Start();
        auto* const node = Node<RandomActorEnableNode>(0);
        EXPECT_TRUE(node->IsDrawn());
        // Copied out, since the next call builds another mission and the node may not outlast
        // that.
        const Vector4 spot = node->GetPoint();
        RandomActorEnableNode::SetSeedSource(nullptr);
        return spot;
    }

    static inline uint32_t s_seed = 0;
    RecordingTeleport m_teleport;
    LivingPlayerInstance m_player;
};

const std::vector<Vector4> kFiftyMetres{Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 50.0f, 1.0f}};

const ActorCase kActorCases[] = {
    {"RandomDrawIsTakenUnsigned",
     [](WorldActorTableTest&) {
         // The draw behaves as an unsigned remainder: 2147483648 % 5 is 3, where a signed reading
         // would give -3. A range of 0 answers 0 instead of dividing by zero.
         EXPECT_EQ(RandomActorEnableNode::Offset(0x80000000u, 5), 3);
         EXPECT_EQ(RandomActorEnableNode::Offset(0xFFFFFFFFu, 5), 0);
         EXPECT_EQ(RandomActorEnableNode::Offset(7u, 5), 2);
         EXPECT_EQ(RandomActorEnableNode::Offset(7u, 0), 0);
     }},
    {"RandomSpotFollowsTheInjectedSeed",
     [](WorldActorTableTest& t) {
         Vector4 player{0.0f, 0.0f, 0.0f, 1.0f};
         t.m_world.GetPlayerPosition(player);
         const Vector4 first = t.RandomSpot(77);
         const Vector4 again = t.RandomSpot(77);
         const Vector4 other = t.RandomSpot(4001);
         EXPECT_EQ(first.x, again.x);
         EXPECT_EQ(first.z, again.z);
         EXPECT_TRUE(first.x != other.x || first.z != other.z);
         // The radius bounds x and z separately, so a spot may lie anywhere in a square of 40 m
         // around the player. The height is the player's own, unchanged.
         for (const Vector4& spot : {first, other})
         {
             EXPECT_LE(std::fabs(spot.x - player.x), 20.0f);
             EXPECT_LE(std::fabs(spot.z - player.z), 20.0f);
             EXPECT_EQ(spot.y, player.y);
         }
     }},
    {"PropMoveAtTenOverFiftyMetresEndsAfterSixHundredSteps",
     [](WorldActorTableTest& t) {
         // 50 m at 10 m/s take 5 s, which is 600 steps at 120 steps a second. After 599 steps the
         // prop has gone about 49.9 m, so the node must still be running.
         MissionNode* const node = t.StartPropMove(10.0f, kFiftyMetres);
         t.Steps(599);
         EXPECT_TRUE(node->IsRegistered());
         EXPECT_LT(static_cast<PropMoveNode*>(node)->GetParameter(), 1.0);
         t.Steps(1);
         EXPECT_FALSE(node->IsRegistered());
     }},
    {"PropMoveAtSpeedZeroSucceedsAtOnce",
     [](WorldActorTableTest& t) {
         MissionNode* const node = t.StartPropMove(0.0f, kFiftyMetres);
         // No step has run yet, so the node must have ended inside Start.
         EXPECT_FALSE(node->IsRegistered());
         EXPECT_EQ(node->GetState(), EMissionNodeState_Stopped);
     }},
    {"PropMoveBackwardSpeedSucceedsAtOnce",
     [](WorldActorTableTest& t) {
         MissionNode* const node = t.StartPropMove(-5.0f, kFiftyMetres);
         EXPECT_EQ(node->GetState(), EMissionNodeState_Stopped);
     }},
    {"PropMoveOnAPathOfNoLengthSucceedsAtOnce",
     [](WorldActorTableTest& t) {
         // A single point makes a path of length zero, which must end at once rather than divide
         // by that length or wait.
         MissionNode* const node = t.StartPropMove(10.0f, {Vector4{3.0f, 0.0f, 3.0f, 1.0f}});
         EXPECT_EQ(node->GetState(), EMissionNodeState_Stopped);
     }},
    {"VehicleSeatsMapToSeatIndices",
     [](WorldActorTableTest&) {
         // Seats 1 to 4, 7 and 8 map to the number one below. 0, 5, 6 and numbers outside the
         // range give -1.
         const int32_t expected[] = {-1, 0, 1, 2, 3, -1, -1, 6, 7, -1};
         for (int32_t seat = 0; seat < 10; ++seat)
             EXPECT_EQ(TeleportNode::SeatOf(seat), expected[seat]) << seat;
         EXPECT_EQ(TeleportNode::SeatOf(-1), -1);
     }},
    {"TeleportOfAnotherActorNeverTeleportsAndWaits",
     [](WorldActorTableTest& t) {
         MissionNode* const node = t.StartTeleport(0, 0);
         t.Steps(600);
         EXPECT_EQ(t.m_teleport.m_teleports, 0);
         EXPECT_TRUE(node->IsRegistered());
     }},
    {"TeleportOfADeadPlayerWaits",
     [](WorldActorTableTest& t) {
         t.m_player.m_health = 0.0f;
         MissionNode* const node = t.StartTeleport(-2, 0);
         t.Steps(10);
         EXPECT_EQ(t.m_teleport.m_teleports, 0);
         EXPECT_TRUE(node->IsRegistered());
     }},
    {"TeleportOfThePlayerToAPointWaitsForTheFinish",
     [](WorldActorTableTest& t) {
         MissionNode* const node = t.StartTeleport(-2, 0);
         EXPECT_FALSE(GameFlowFlags::Get().m_teleportFinished);
         // Stops the row here if no teleport came, as the target below would still be the identity
         // matrix.
         ASSERT_EQ(t.m_teleport.m_teleports, 1);
         EXPECT_FLOAT_EQ(t.m_teleport.m_target.m_rows[3].x, 30.0f);
         EXPECT_FLOAT_EQ(t.m_teleport.m_target.m_rows[3].z, -40.0f);
         EXPECT_TRUE(t.m_teleport.m_withVehicle);
         t.Steps(5);
         EXPECT_TRUE(node->IsRegistered());
         // Plays the end of the teleport. The node sees it on the next step and must not have
         // asked for a second teleport while waiting.
         GameFlowFlags::Get().m_teleportFinished = true;
         t.Steps(1);
         EXPECT_FALSE(node->IsRegistered());
         EXPECT_EQ(t.m_teleport.m_teleports, 1);
     }},
    {"TeleportActivityOneLeavesTheVehicle",
     [](WorldActorTableTest& t) {
         t.StartTeleport(-2, 1);
         // m_withVehicle starts as false, so the check below means something only once a teleport
         // has been recorded.
         ASSERT_EQ(t.m_teleport.m_teleports, 1);
         EXPECT_FALSE(t.m_teleport.m_withVehicle);
     }},
};

TEST_P(WorldActorTableTest, Holds)
{
    GetParam().m_run(*this);
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(WorldActorNodes, WorldActorTableTest, testing::ValuesIn(kActorCases),
                         [](const testing::TestParamInfo<ActorCase>& row) { return std::string(row.param.m_name); });
} // namespace
