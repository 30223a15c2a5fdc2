// The go-to node on a seated driver's real car and the shared pilots of the behaviour manager: the
// trigger radius (9 m with "Flags" bit 16), the check every 60 ticks, the driving mode given back,
// two nodes on one chaser holding one pilot until both stop, and the failure of a pilot that
// cannot act or was never had.
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "missions/nodes/vehicles/AiGotoNode.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "vehicles/bodies/VehicleBody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// Where the fixture's vehicle record places the car.
constexpr float kCarX = 4.0f;
constexpr float kCarY = 0.5f;
// These three have to match the vehicle record, because BuildGoto places the target relative to
// them: 8 m ahead puts the point at z = -408.
constexpr float kCarZ = -416.0f;

class AiGotoTest : public LinkedCharacterNodeTest
{
protected:
    void SetUp() override
    {
        LinkedCharacterNodeTest::SetUp();
        m_behaviours = std::make_unique<AiBehaviourManagerService>();
        ServiceTable[EWorldService_AiBehaviourManager] = m_behaviours.get();
    }
    // The order matters: running nodes hand their pilots back while the system is destroyed, so
    // the manager and its table entry have to last until then.
    void TearDown() override
    {
        m_system.reset();
        ServiceTable[EWorldService_AiBehaviourManager] = nullptr;
        m_behaviours.reset();
        LinkedCharacterNodeTest::TearDown();
    }
    // The default chaser is the driver, actor 1. Another number can name an actor that the mission
    // does not have, which gives a node without a pilot.
    static MissionRecordSpec Goto(float radius, uint32_t flags, int32_t wires, int32_t chaser = 1)
    {
        return NodeRecord("MNTYPE_AI_GOTO",
                          {ActorProperty("Chaser", chaser), ActorProperty("Target", 2), ScalarProperty("Speed", 18.0f),
                           ScalarProperty("Trigger Radius", radius), FlagsProperty(flags), WiresProperty(wires)});
    }
    /// The car (actor 0), its driver (actor 1) and a point (actor 2) `ahead` metres in front of the
    /// car; the go-to nodes given, each success and failure into its own pair of sinks after them.
    bool BuildGoto(float ahead, std::vector<MissionRecordSpec> gotos)
    {
        const size_t count = gotos.size();
        std::vector<std::vector<std::pair<uint8_t, uint16_t>>> wires;
        for (size_t i = 0; i < count; ++i)
        {
            // Targets count from 1 and each node owns two sinks. With two nodes, node 0 gets 3 and
            // 4 and node 1 gets 5 and 6, which are Node(2) to Node(5).
            const auto success = uint16_t(count + 2 * i + 1);
            wires.push_back({{1, success}, {3, uint16_t(success + 1)}});
        }
        // The order within a pair, success and then failure, has to agree with the wires above and
        // with Succeeded and Failed below.
        for (size_t i = 0; i < count; ++i)
        {
            gotos.push_back(StartSink());
            gotos.push_back(StartSink());
        }
        if (Build({VehicleRecord(ESystemTestModel_Car),
                   CharacterAt(0, 0, 0, {ActorProperty("Initial Vehicle", 0), EnumProperty("Initial Vehicle Seat", 1)}),
                   PointRecord(kCarX, kCarY, kCarZ + ahead)},
                  std::move(gotos), {}, wires) == nullptr)
            return false;
        LinkActors();
        m_count = int32_t(count);
        return true;
    }
    // Sinks start after the m_count nodes under test, two for each, so node 1 of two has its
    // success tally at Node(4) and its failure tally at Node(5).
    int32_t Succeeded(int32_t n) const { return Node<TallyNode>(m_count + 2 * n)->GetCount(); }
    int32_t Failed(int32_t n) const { return Node<TallyNode>(m_count + 2 * n + 1)->GetCount(); }

    std::unique_ptr<AiBehaviourManagerService> m_behaviours;
    int32_t m_count = 0;
};

// A distance, a stored radius and the flags, with the number of successes expected from the first
// check: 1 also means the node has stopped, 0 that it still runs.
struct RadiusCase
{
    const char* m_name;
    float m_ahead;
    float m_radius;
    uint32_t m_flags;
    int32_t m_succeeded;
};

class AiGotoRadiusTest : public AiGotoTest, public ::testing::WithParamInterface<RadiusCase>
{
};

TEST_P(AiGotoRadiusTest, TheFirstCheckSucceedsWithinTheTriggerRadius)
{
    const RadiusCase& row = GetParam();
    ASSERT_TRUE(BuildGoto(row.m_ahead, {Goto(row.m_radius, row.m_flags, 0)}));
    Node(0)->Start();
    // One tick is enough, since the first check falls on the first tick after the start.
    WorldTick();
    EXPECT_EQ(Succeeded(0), row.m_succeeded);
    EXPECT_EQ(Failed(0), 0);
    EXPECT_EQ(Node(0)->IsRegistered(), row.m_succeeded == 0);
    EXPECT_EQ(m_behaviours->GetPilotCount(), row.m_succeeded == 0 ? 1u : 0u) << "released at the stop";
}

// The near flag replaces the stored radius with 9 m in both directions: 8 m ahead succeeds
// although the radius is only 2, and 10 m ahead does not although it is 50.
INSTANTIATE_TEST_SUITE_P(Radii, AiGotoRadiusTest,
                         ::testing::Values(RadiusCase{"Within", 8.0f, 10.0f, 0u, 1},
                                           RadiusCase{"Outside", 8.0f, 2.0f, 0u, 0},
                                           RadiusCase{"NearFlagWithin", 8.0f, 2.0f, AiGotoNode::kNearFlag, 1},
                                           RadiusCase{"NearFlagOutside", 10.0f, 50.0f, AiGotoNode::kNearFlag, 0}),
                         [](const ::testing::TestParamInfo<RadiusCase>& row) { return std::string(row.param.m_name); });

// No tick runs before the checks, so the start itself has to write these settings. The four flag
// bits are tried together, and the road class mask ends up as 0x09.
TEST_F(AiGotoTest, TheStartWritesThePilotSettingsAndTheTargetOptions)
{
    const uint32_t flags = (1u << 17) | (1u << 19) | (1u << 20) | (1u << 23);
    ASSERT_TRUE(BuildGoto(200.0f, {Goto(5.0f, flags, 0)}));
    Node(0)->Start();
    AiPilot* const pilot = Node<AiGotoNode>(0)->GetPilot();
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(pilot->GetRecord().m_speed, 18.0f);
    EXPECT_EQ(pilot->GetRecord().m_trafficFollow, 1);
    EXPECT_EQ(pilot->GetRecord().m_roadClassMask, 0x01 | 0x08);
    EXPECT_EQ(pilot->GetRecord().m_handlingMode, 1);
}

TEST_F(AiGotoTest, TheArrivalIsCheckedEverySixtyTicksAndTheDrivingModeIsGivenBack)
{
    ASSERT_TRUE(BuildGoto(200.0f, {Goto(5.0f, 0u, 0)}));
    // Mode 5 is in place before the start, so it is the one to be given back. The 2 set during the
    // run must not survive.
    Body(0)->SetAiMode(5);
    Node(0)->Start();
    WorldTick();
    AiPilot* const pilot = Node<AiGotoNode>(0)->GetPilot();
    ASSERT_NE(pilot, nullptr);
    // The vehicle AI reports the arrival, and drives the car in a mode of its own meanwhile.
    pilot->GetRecord().m_arrived = 1;
    Body(0)->SetAiMode(2);
    int32_t ticks = 1;
    // The first check, on tick 1, came before the arrival was reported, so the next one, on tick
    // 61, is the first to see it. The limit of 200 ends the loop if no success ever comes.
    while (Succeeded(0) == 0 && ticks < 200)
    {
        WorldTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 61);
    EXPECT_EQ(Body(0)->GetAiMode(), 5);
}

// Both nodes name the same chaser and target, so the manager hands out one pilot with two
// references. Only the second stop may remove the pilot and the chase target.
TEST_F(AiGotoTest, TwoNodesOnOneChaserHoldItsPilotUntilBothHaveStopped)
{
    ASSERT_TRUE(BuildGoto(200.0f, {Goto(5.0f, 0u, 0), Goto(5.0f, 0u, 1)}));
    Node(0)->Start();
    Node(1)->Start();
    AiPilot* const pilot = Node<AiGotoNode>(0)->GetPilot();
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(Node<AiGotoNode>(1)->GetPilot(), pilot);
    EXPECT_EQ(pilot->GetReferences(), 2);
    Node(0)->Stop();
    EXPECT_EQ(m_behaviours->GetPilotCount(), 1u);
    EXPECT_EQ(pilot->GetReferences(), 1);
    Node(1)->Stop();
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);
    EXPECT_EQ(m_behaviours->GetChaseTargetCount(), 0u);
}

TEST_F(AiGotoTest, APilotThatCannotActOrWasNeverHadFailsTheFirstCheck)
{
    // The second node names actor 7, but the mission has only actors 0 to 2, so it starts without
    // a pilot. It still runs until its first check and fails there.
    ASSERT_TRUE(BuildGoto(200.0f, {Goto(5.0f, 0u, 0), Goto(5.0f, 0u, 1, 7)}));
    Node(0)->Start();
    Node(1)->Start();
    // The driver dies after the start, so node 0 already holds a pilot and its failure comes from
    // the check, not from a missing chaser.
    Character(1)->SetHealth(0.0f);
    Linked(1)->SetHealth(0.0f);
    WorldTick();
    EXPECT_EQ(Failed(1), 1) << "no chaser: no pilot";
    EXPECT_FALSE(Node(1)->IsRegistered());
    EXPECT_EQ(Failed(0), 1) << "a dead driver";
    EXPECT_EQ(Succeeded(0), 0);
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);
}

TEST_F(AiGotoTest, DestroyingARunningNodeGivesThePilotBack)
{
    // At 200 m with a radius of 5 the node cannot succeed on the tick below, so it is still
    // running when the mission is deactivated.
    ASSERT_TRUE(BuildGoto(200.0f, {Goto(5.0f, 0u, 0)}));
    Node(0)->Start();
    WorldTick();
    ASSERT_EQ(m_behaviours->GetPilotCount(), 1u);
    m_system->DeactivateMission(*m_mission, false);
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);
    EXPECT_EQ(m_behaviours->GetChaseTargetCount(), 0u);
}
} // namespace
