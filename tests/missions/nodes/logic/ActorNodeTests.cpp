// The actor nodes: the proximity check's report at start (bits 2 and 3) and on a change, a missing
// key disabling it; the actor creation's activation and its retries; the vehicle editor's launch.
#include "core/registry/ServiceIds.h"
#include "core/time/EventDispatcher.h"
#include "missions/files/MissionFileLayout.h"
#include "missions/nodes/logic/ActorNodes.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// The player (actor -2) checked against a drop-off volume of radius 4 at (10, 0, 0).
std::vector<MissionRecordSpec> DropOff()
{
    // The tests pass this list to Build as the mission's actors, so its single record is actor 0,
    // the one ProximityKeys names as Second Actor.
    return {MissionRecordSpec{4,
                              0,
                              0,
                              0,
                              {Property("Attach To", EPropertyType_ActorReference, ValueBytes<int32_t>(-1)),
                               ShapeProperty(1, 4, 0, 4), MatrixProperty(10.0f, 0.0f, 0.0f)}}};
}

// Check type 1 holds when the two actors are near and type 2 when they are far apart; type 4 does
// not hold even at the centre of the volume. The node needs all six keys, and the missing-key test
// drops them one at a time by their place in this list.
std::vector<MissionPropertySpec> ProximityKeys(int32_t checkType, uint32_t flags)
{
    return {ActorProperty("First Actor", MissionFileLayout::kPlayerActor),
            ActorProperty("Second Actor", 0),
            ScalarProperty("Threshold", 5.0f),
            FlagsProperty(flags),
            LogicEnum("Check Type", checkType),
            LogicWires(0)};
}

struct ProximityCase
{
    const char* m_name;
    int32_t m_checkType;
    uint32_t m_flags;
    float m_startX;
    /// The sinks' counts (success, failure) right after the start, and whether it registered.
    int32_t m_success;
    int32_t m_failure;
    bool m_registered;
};

class ProximityCheckTest : public LogicNodeTest, public ::testing::WithParamInterface<ProximityCase>
{
};

TEST_P(ProximityCheckTest, BitsTwoAndThreeReportTheCheckAtStart)
{
    const ProximityCase& c = GetParam();
    // Outcome 1 is wired to the sink at node 1 and outcome 3 to the one at node 2, so the two
    // counts tell success from failure. Wire targets count from one.
    ASSERT_NE(Build({LogicNode("MNTYPE_PROXIMITY_CHECK", ProximityKeys(c.m_checkType, c.m_flags)), StartSink(),
                     StartSink()},
                    {{{1, 2}, {3, 3}}}, DropOff()),
              nullptr);
    // The player has to be in place before the start, as the report at start is about the position
    // found then.
    m_playerInstance.m_position = Vector4{c.m_startX, 0.0f, 0.0f, 1.0f};
    Node(0)->Start();
    Step();
    EXPECT_EQ(Sunk(1), c.m_success);
    EXPECT_EQ(Sunk(2), c.m_failure);
    EXPECT_EQ(Node(0)->IsRegistered(), c.m_registered);
}

constexpr uint32_t kStop = ProximityCheckNode::kStopOnChange;
constexpr uint32_t kTrue = ProximityCheckNode::kReportTrueAtStart;
constexpr uint32_t kFalse = ProximityCheckNode::kReportFalseAtStart;

// At x = 8 the player is 2 from the centre, inside the radius of 4. At x = -8 the distance is 18,
// beyond radius and threshold together. A check that reports and has the stop flag unregisters.
// One without the flag, or whose result its flags do not report, stays registered and goes on
// checking.
INSTANTIATE_TEST_SUITE_P(
    Reports, ProximityCheckTest,
    ::testing::Values(ProximityCase{"NearWithBitTwo", 1, kTrue | kStop, 8.0f, 1, 0, false},
                      ProximityCase{"NearWithBitTwoGoesOn", 1, kTrue, 8.0f, 1, 0, true},
                      ProximityCase{"FarWithBitThree", 1, kFalse | kStop, -8.0f, 0, 1, false},
                      ProximityCase{"FarWithoutBitThree", 1, kTrue, -8.0f, 0, 0, true},
                      ProximityCase{"FarCheckHoldsFarAway", 2, kTrue | kStop, -8.0f, 1, 0, false},
                      ProximityCase{"OtherCheckNeverHolds", 4, kFalse | kStop, 10.0f, 0, 1, false}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(LogicNodeTest, AProximityCheckReportsTheChangeWithinTenSteps)
{
    // Neither report flag is set, so the far result at the start stays silent and only the later
    // change may reach a sink.
    ASSERT_NE(Build({LogicNode("MNTYPE_PROXIMITY_CHECK", ProximityKeys(1, kStop)), StartSink(), StartSink()},
                    {{{1, 2}, {3, 3}}}, DropOff()),
              nullptr);
    m_playerInstance.m_position = Vector4{-20.0f, 0.0f, 0.0f, 1.0f};
    Node(0)->Start();
    Steps(30);
    // The check has to have settled on far first, or the move below would not count as a change.
    ASSERT_EQ(Node<ProximityCheckNode>(0)->GetCheckState(), ProximityCheckNode::EState_Far);
    EXPECT_EQ(Sunk(1) + Sunk(2), 0);
    // About 1.7 from the centre of the volume, so well inside it.
    m_playerInstance.m_position = Vector4{11.0f, 1.0f, -1.0f, 1.0f};
    Steps(10);
    EXPECT_EQ(Sunk(1), 1) << "the player walked onto it";
    // One more step is allowed before the node must be gone from the update list.
    Steps(1);
    EXPECT_FALSE(Node(0)->IsRegistered());
}

TEST_F(LogicNodeTest, AProximityCheckMissingAKeyStaysDisabled)
{
    // Node n lacks key n; all would report the player standing in the volume to the sink.
    const std::vector<MissionPropertySpec> keys = ProximityKeys(1, kTrue);
    std::vector<MissionRecordSpec> nodes;
    for (size_t missing = 0; missing < keys.size(); ++missing)
    {
        std::vector<MissionPropertySpec> some = keys;
        some.erase(some.begin() + std::ptrdiff_t(missing));
        nodes.push_back(LogicNode("MNTYPE_PROXIMITY_CHECK", some));
    }
    nodes.push_back(StartSink());
    // Six keys make six checks at nodes 0 to 5, so the sink is node 6 and its wire target is 7.
    const uint16_t sink = uint16_t(keys.size() + 1);
    ASSERT_NE(Build(std::move(nodes), {{{1, sink}}}, DropOff()), nullptr);
    m_playerInstance.m_position = Vector4{10.0f, 0.0f, 0.0f, 1.0f};
    for (size_t missing = 0; missing < keys.size(); ++missing)
    {
        auto* const check = Node<ProximityCheckNode>(int32_t(missing));
        // The node is disabled as soon as it is built, before any start.
        EXPECT_EQ(check->GetCheckState(), ProximityCheckNode::EState_Disabled) << keys[missing].m_name;
        check->Start();
        // Longer than the ten steps within which a working check reports a change, so a check that
        // was still polling would have had its turn.
        Steps(12);
        EXPECT_FALSE(check->IsRegistered()) << keys[missing].m_name;
    }
    EXPECT_EQ(Sunk(int32_t(keys.size())), 0);
}

struct CreationCase
{
    const char* m_name;
    int32_t m_activity;
    // How many activation attempts the player turns down before it accepts one.
    int32_t m_refusals;
    /// Steps after the start until the success wires fire (0: at the start).
    int32_t m_stepsToSuccess;
    // Counts every attempt, the refused ones included.
    int32_t m_activations;
    int32_t m_deactivations;
};

class ActorCreationTest : public LogicNodeTest, public ::testing::WithParamInterface<CreationCase>
{
};

TEST_P(ActorCreationTest, TheActorIsActivatedUntilItAnswersOrDeactivated)
{
    const CreationCase& c = GetParam();
    ASSERT_NE(Build({LogicNode("MNTYPE_ACTOR_CREATION", {LogicWires(0), ActorProperty("Actor", MissionFileLayout::kPlayerActor),
                                                         LogicEnum("Activity", c.m_activity)}),
                     StartSink()},
                    {{{1, 2}}}),
              nullptr);
    m_playerInstance.m_refusals = c.m_refusals;
    Node(0)->Start();
    int32_t steps = 0;
    // The limit ends the loop if the success wire never fires, and the count check below then
    // fails.
    while (Sunk(1) == 0 && steps < 20)
    {
        Step();
        ++steps;
    }
    EXPECT_EQ(Sunk(1), 1);
    EXPECT_EQ(steps, c.m_stepsToSuccess);
    // Further steps show that the node stops trying once the actor has answered; another attempt
    // would raise the activation count.
    Steps(5);
    EXPECT_EQ(m_playerInstance.m_activations, c.m_activations);
    EXPECT_EQ(m_playerInstance.m_deactivations, c.m_deactivations);
    EXPECT_FALSE(Node(0)->IsRegistered());
}

// With two refusals the attempt at the start and the first retry fail and the second retry
// succeeds: two steps and three activations. Deactivating succeeds at the start without an
// activation.
INSTANTIATE_TEST_SUITE_P(Activities, ActorCreationTest,
                         ::testing::Values(CreationCase{"ActivatedAtOnce", 1, 0, 0, 1, 0},
                                           CreationCase{"ActivatedOnTheSecondRetry", 1, 2, 2, 3, 0},
                                           CreationCase{"Deactivated", 0, 0, 0, 0, 1}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

class EventRecorder final : public EventListener
{
public:
    // Copies the name into a string, so the record does not depend on how long the sender's text
    // lives.
    void OnEvent(const char* name, const char* /*argument*/) override { m_names.emplace_back(name); }
    std::vector<std::string> m_names;
};

TEST_F(LogicNodeTest, LaunchingTheVehicleEditorPostsItsEventFromANodeMadeOnItsOwn)
{
    EventDispatcher events;
    EventRecorder recorder;
    events.Subscribe(&recorder);
    // The node is given no dispatcher of its own, so the table entry has to be there before it
    // starts.
    ServiceTable[EService_EventDispatcher] = &events;
    ASSERT_NE(Build({LogicNode("MNTYPE_LAUNCH_VEDIT")}), nullptr);
    auto* const launch = Node<LaunchVeditNode>(0);
    ASSERT_NE(launch, nullptr);
    EXPECT_FALSE(launch->IsLaunched());
    launch->Start();
    EXPECT_TRUE(launch->IsLaunched());
    EXPECT_EQ(recorder.m_names, std::vector<std::string>{"vedit_enter"});
    // Launching does not end the node's updates: it still asks to be called again after the usual
    // interval.
    EXPECT_EQ(launch->Update(), MissionNode::kPollInterval);
    ServiceTable[EService_EventDispatcher] = nullptr;
}
} // namespace
