// The chase, wander and race-track nodes on a seated driver's real car and the behaviour manager's
// shared pilots: the chase target's flags, the failure of a pilot that cannot act, the race-track
// driving mode kept every 120 ticks, and each node's stop dropping only its own reference.
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/nodes/vehicles/AiDrivingNodes.h"
#include "missions/nodes/vehicles/AiGotoNode.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/StreamingArea.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The chase node's "Flags" and pursuit mode, the target flags before the call, and the target
// flags expected after it.
struct ChaseFlagsCase
{
    uint32_t m_flags;
    int32_t m_mode;
    uint8_t m_current;
    uint8_t m_expected;
};

class ChaseFlagsTest : public ::testing::TestWithParam<ChaseFlagsCase>
{
};

// TargetFlags works on its arguments alone, so these rows need no mission, car or behaviour
// manager.
TEST_P(ChaseFlagsTest, TheFlagsAndThePursuitModeSetTheChaseTargetsFlags)
{
    const ChaseFlagsCase& row = GetParam();
    EXPECT_EQ(AiChaseNode::TargetFlags(row.m_current, row.m_flags, row.m_mode), row.m_expected);
}

// Bit 16 gives 0x04, bit 17 gives 0x08, and modes 2, 3 and 4 give 0x10, 0x20 and 0x40. The fourth
// row adds up to 0x04 + 0x08 + 0x10 = 0x1C. In the last row neither bit is set, so 0x0F loses 0x0C
// and keeps 0x03.
INSTANTIATE_TEST_SUITE_P(Flags, ChaseFlagsTest,
                         ::testing::Values(ChaseFlagsCase{0u, 0, 0x00, 0x00}, ChaseFlagsCase{1u << 16, 0, 0x00, 0x04},
                                           ChaseFlagsCase{1u << 17, 0, 0x00, 0x08},
                                           ChaseFlagsCase{(1u << 16) | (1u << 17), 2, 0x00, 0x1C},
                                           ChaseFlagsCase{0u, 3, 0x00, 0x20}, ChaseFlagsCase{0u, 4, 0x00, 0x40},
                                           ChaseFlagsCase{0u, 5, 0x00, 0x00},
                                           // Bits 16 and 17 clear what they set; the rest is kept.
                                           ChaseFlagsCase{0u, 0, 0x0F, 0x03}));

class DrivingNodeTest : public LinkedCharacterNodeTest
{
protected:
    void SetUp() override
    {
        LinkedCharacterNodeTest::SetUp();
        m_behaviours = std::make_unique<AiBehaviourManagerService>();
        ServiceTable[EWorldService_AiBehaviourManager] = m_behaviours.get();
    }
    // A test may end with nodes still running, so the mission system is destroyed while the
    // behaviour manager is still there to take their pilots back.
    void TearDown() override
    {
        m_system.reset();
        ServiceTable[EWorldService_AiBehaviourManager] = nullptr;
        m_behaviours.reset();
        LinkedCharacterNodeTest::TearDown();
    }
    /// The car (actor 0), its driver (actor 1) and a point (actor 2); the nodes, each failure into
    /// its own sink after them.
    bool BuildOnDriver(std::vector<MissionRecordSpec> nodes)
    {
        // Taken before the sinks are appended: `nodes` grows inside the loop, and both the loop's
        // end and the sink positions depend on the number of nodes under test.
        const size_t count = nodes.size();
        std::vector<std::vector<std::pair<uint8_t, uint16_t>>> wires;
        for (size_t i = 0; i < count; ++i)
        {
            // Wire targets count from 1, while Node() counts from 0. With two nodes, the failure
            // of node 0 is wired to 3, which is Node(2), the first sink.
            wires.push_back({{3, uint16_t(count + i + 1)}});
            nodes.push_back(StartSink());
        }
        if (Build({VehicleRecord(ESystemTestModel_Car),
                   CharacterAt(0, 0, 0, {ActorProperty("Initial Vehicle", 0), EnumProperty("Initial Vehicle Seat", 1)}),
                   PointRecord(0, 0, 300)},
                  std::move(nodes), {}, wires) == nullptr)
            return false;
        LinkActors();
        m_count = int32_t(count);
        return true;
    }
    // The sinks follow the tested nodes in the same order, so sink n sits at m_count + n. The
    // tally tells a single failure from a repeated one.
    int32_t FailedNode(int32_t n) const { return Node<TallyNode>(m_count + n)->GetCount(); }
    // Both the character and its linked counterpart are set to zero health. Nothing fails at once:
    // a node notices at its next check, so tests tick the world afterwards.
    void KillDriver()
    {
        Character(1)->SetHealth(0.0f);
        Linked(1)->SetHealth(0.0f);
    }

    std::unique_ptr<AiBehaviourManagerService> m_behaviours;
    int32_t m_count = 0;
};

// `wires` picks the wire list and has to equal the node's place in the list given to
// BuildOnDriver; otherwise its failure would be tallied in another node's sink.
MissionRecordSpec ChaseNode(int32_t wires)
{
    return NodeRecord("MNTYPE_AI_CHASE",
                      {ActorProperty("Chaser", 1), ActorProperty("Chase Target", 2), ScalarProperty("Speed", 25.0f),
                       EnumProperty("Pusuit Mode", 3), FlagsProperty(1u << 16), WiresProperty(wires)});
}

TEST_F(DrivingNodeTest, AChaseSetsItsTargetsFlagsAndFailsOnceThePilotCannotAct)
{
    ASSERT_TRUE(BuildOnDriver({ChaseNode(0)}));
    Node(0)->Start();
    auto* const chase = Node<AiChaseNode>(0);
    ASSERT_NE(chase->GetPilot(), nullptr);
    ASSERT_NE(chase->GetChaseTarget(), nullptr);
    // Bit 16 and pursuit mode 3 act together here; each is tried alone in the flag rows above.
    EXPECT_EQ(chase->GetChaseTarget()->GetTargetRef().m_flags,
              EPursuitTargetFlag_CloseInEntity | EPursuitTargetFlag_Tactics);
    EXPECT_EQ(chase->GetPilot()->GetRecord().m_speed, 25.0f);
    // A living driver must come through these ticks without a failure, so the one counted later is
    // due to the death.
    for (int i = 0; i < 130; ++i)
        WorldTick();
    EXPECT_EQ(FailedNode(0), 0);
    KillDriver();
    for (int i = 0; i < 60; ++i)
        WorldTick();
    // Exactly one: the node leaves the registry when it fails, so later ticks cannot fire the wire
    // again.
    EXPECT_EQ(FailedNode(0), 1);
    EXPECT_FALSE(Node(0)->IsRegistered());
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);
    EXPECT_EQ(m_behaviours->GetChaseTargetCount(), 0u);
}

TEST_F(DrivingNodeTest, AWanderersStopDropsOnlyItsOwnReferenceOnASharedPilot)
{
    ASSERT_TRUE(BuildOnDriver({NodeRecord("MNTYPE_AI_WANDER", {ActorProperty("Wanderer", 1),
                                                               ScalarProperty("Speed", 12.0f), WiresProperty(0)}),
                               ChaseNode(1)}));
    // The chase starts first on purpose. Its speed of 25 is then overwritten by the wander's 12 on
    // the pilot they share, which shows that the last start decides the settings.
    Node(1)->Start();
    Node(0)->Start();
    AiPilot* const pilot = Node<AiWanderNode>(0)->GetPilot();
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(pilot, Node<AiChaseNode>(1)->GetPilot());
    EXPECT_EQ(pilot->GetRecord().m_speed, 12.0f) << "the later settings win";
    Node(0)->Stop();
    EXPECT_EQ(m_behaviours->GetPilotCount(), 1u) << "the chase still drives with it";
    // Reading through the pointer is still valid, since the chase holds the remaining reference.
    EXPECT_EQ(pilot->GetReferences(), 1);
    Node(1)->Stop();
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);
}

TEST_F(DrivingNodeTest, ARaceTrackKeepsItsDrivingModeEvery120TicksAndFailsWithADeadDriver)
{
    ASSERT_TRUE(BuildOnDriver({NodeRecord(
        "MNTYPE_AI_RACETRACK", {ActorProperty("Character", 1), ScalarProperty("Speed", 30.0f), WiresProperty(0)})}));
    Node(0)->Start();
    auto* const track = Node<AiRaceTrackNode>(0);
    ASSERT_NE(track->GetPilot(), nullptr);
    EXPECT_EQ(Body(0)->GetAiMode(), AiRaceTrackNode::kRaceTrackMode);
    EXPECT_EQ(track->GetPilot()->GetRecord().m_handlingMode, 0) << "the race track's active word";
    WorldTick();
    // Any mode other than the race track's would do; it shows when the node next writes its own.
    Body(0)->SetAiMode(1);
    // The tick before this loop was the first check. These 119 bring the total to 120 and leave
    // mode 1 alone; the next, tick 121, is the second check and restores the mode.
    for (int i = 0; i < 119; ++i)
        WorldTick();
    EXPECT_EQ(Body(0)->GetAiMode(), 1);
    WorldTick();
    EXPECT_EQ(Body(0)->GetAiMode(), AiRaceTrackNode::kRaceTrackMode);
    KillDriver();
    // The last check was on tick 121, so 120 more ticks reach the one on tick 241, which finds the
    // dead driver.
    for (int i = 0; i < 120; ++i)
        WorldTick();
    EXPECT_EQ(FailedNode(0), 1);
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);
}
} // namespace

namespace
{
/// A race track, and a chase in the mission whose chasers keep their areas, make the driver's car its
/// streaming area's spawner (the area follows the car); a chase elsewhere does not.
struct AreaCase
{
    const char* m_name;
    bool m_raceTrack;
    uint16_t m_missionId;
    bool m_kept;
};

class CarAreaTest : public DrivingNodeTest, public ::testing::WithParamInterface<AreaCase>
{
};

TEST_P(CarAreaTest, TheCarKeepsItsAreaWhereTheNodeAsksIt)
{
    const AreaCase& c = GetParam();
    // Set before the build, so that the mission is made with the row's id; the chase's outcome
    // depends on it.
    m_missionId = c.m_missionId;
    ASSERT_TRUE(BuildOnDriver(
        {c.m_raceTrack ? NodeRecord("MNTYPE_AI_RACETRACK",
                                    {ActorProperty("Character", 1), ScalarProperty("Speed", 30.0f), WiresProperty(0)})
                       : ChaseNode(0)}));
    auto* const car = static_cast<VehicleInstance*>(m_mission->Actors().GetInstance(0));
    ASSERT_NE(car->GetWorldObject(), nullptr);
    const StreamingAreaObject* const area = car->GetWorldObject()->GetStreamingAreaLink().GetArea();
    ASSERT_NE(area, nullptr);
    // With no spawner beforehand, a match after the start can only come from the node.
    ASSERT_EQ(area->GetSpawner(), nullptr);
    Node(0)->Start();
    // Comparing with m_kept tests both directions: the row for mission 13 passes only if the car
    // has not become the spawner.
    EXPECT_EQ(area->GetSpawner() == car->GetWorldObject(), c.m_kept);
}

// The two chase rows differ only in mission id, 146 against 13, so the id alone decides between
// them. The race track keeps the area in mission 12.
INSTANTIATE_TEST_SUITE_P(Nodes, CarAreaTest,
                         ::testing::Values(AreaCase{"RaceTrack", true, 12, true},
                                           AreaCase{"ChaseInMission146", false, 146, true},
                                           AreaCase{"ChaseInMission13", false, 13, false}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });
} // namespace
