// The fail node's retry prompt on the demo HUD: the countdown on item 87 from 8, the failure after
// it (status 4, success wires, the checkpoint forgotten), the retry on the restart key ("restart",
// failure wires), and no outcome at all while the player is dead.
#include "control/camera/CameraEffectManager.h"
#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "core/app/flow/RespawnPoint.h"
#include "core/input/InputActions.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/time/EventDispatcher.h"
#include "missions/nodes/logic/FailMissionNode.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "tests/support/NullPlatformScope.h"
#include "tools/content/DemoHudData.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayItem.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/OverlaySet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
/// F9's key code.
constexpr uint8_t kRestartKey = 67;

/// The overlays of the "Now" era as the content builder writes them, with their HUD built.
class DemoHudOverlays final : public OverlayManager
{
public:
    // Builds the overlay file in memory and reads it back through the set. An ASSERT cannot be
    // used in a constructor, so the outcome is kept in m_read and SetUp asserts it before a test
    // goes on.
    DemoHudOverlays()
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // The read is tried only if the build succeeded, since the bytes mean nothing otherwise.
        m_read = DemoHudData::BuildOverlayFile(TAMSOL_DATA_SRC_DIR, 1, bytes, error) &&
                 m_set.ReadImage(bytes.data(), bytes.size());
        EXPECT_TRUE(m_read) << error;
        m_hud.Build(m_set, 1);
    }
    HudItemSet* GetHudItemSet() override { return &m_hud; }
    // Finds the very item the node works on, so the tests see the same number and visibility the
    // node sets.
    const OverlayItem* Prompt() { return m_set.FindText(FailMissionNode::kPromptItem); }

    bool m_read = false;
    OverlaySet m_set;
    // Declared after the set it is built from, so it is destroyed first.
    HudItemSet m_hud;
};

// Keeps the names of the events in the order they were posted. Their arguments are dropped.
class EventNames final : public EventListener
{
public:
    void OnEvent(const char* name, const char* /*argument*/) override { m_names.emplace_back(name); }
    std::vector<std::string> m_names;
};

// Puts real input, overlay, camera effect and event services around the fail node. Several of them
// live in global tables, so SetUp saves or fills those entries and TearDown must put them back for
// the tests that follow.
class FailMissionTest : public LogicNodeTest
{
protected:
    void SetUp() override
    {
        LogicNodeTest::SetUp();
        // The binding table is global and SetUp is about to change it, so a raw copy is taken
        // first and copied back at the end.
        std::memcpy(&m_savedBindings, &GetGlobalBindingTable(), sizeof m_savedBindings);
        m_savedPlatformService = GetService<PlatformService>(EService_PlatformService);
        SetService<PlatformService>(EService_PlatformService, &m_platformService);
        SetService<InputService>(EService_InputService, &m_input);
        // Clearing the domain first leaves the restart key as its only binding.
        GetGlobalActionMap().ResetDomain(EInputDomain_Simulation);
        GetGlobalActionMap().SetButtonBinding(EInputDomain_Simulation, "RestartMission", kRestartKey, 0x8001);
        ASSERT_TRUE(m_input.Start());
        m_simulation.Reset();
        m_visuals.Reset();
        // The service table holds bare pointers to members of this fixture, so these entries must
        // be cleared before the fixture goes.
        ServiceTable[EService_SimulationActionFlags] = &m_simulation;
        ServiceTable[EService_VisualsActionFlags] = &m_visuals;
        ServiceTable[EService_OverlayManager] = &m_overlays;
        ServiceTable[EService_CameraEffectManager] = &m_effects;
        ServiceTable[EService_EventDispatcher] = &m_events;
        m_events.Subscribe(&m_eventNames);
        // A checkpoint has to exist at the start, or a failure that forgets it could not be told
        // from a retry that keeps it.
        RespawnPoint::Get().m_available = true;
        ASSERT_TRUE(m_overlays.m_read);
    }
    void TearDown() override
    {
        // The base tear-down runs first, while the services are still in the table, so anything it
        // ends can still reach them.
        LogicNodeTest::TearDown();
        RespawnPoint::Get().m_available = false;
        for (const int id : {int(EService_SimulationActionFlags), int(EService_VisualsActionFlags),
                             int(EService_OverlayManager), int(EService_CameraEffectManager),
                             int(EService_EventDispatcher)})
            ServiceTable[id] = nullptr;
        m_input.Stop();
        SetService<InputService>(EService_InputService, nullptr);
        SetService<PlatformService>(EService_PlatformService, m_savedPlatformService);
        std::memcpy(&GetGlobalBindingTable(), &m_savedBindings, sizeof m_savedBindings);
    }
    /// The fail node (node 0) with its success wire to sink 1 and its failure wire to sink 2, in a
    /// mission whose status is `status` (none for -1).
    void BuildFail(int32_t status, uint32_t flags = 0)
    {
        // Written straight into the map and not through SetStatus, so m_changes does not record it
        // and the tests there see what came later.
        if (status >= 0)
            m_tree->m_statuses[kMissionId] = status;
        ASSERT_NE(Build({LogicNode("MNTYPE_FAIL_MISSION", {LogicWires(0), FlagsProperty(flags)}), StartSink(),
                         StartSink()},
                        {{{1, 2}, {3, 3}}}),
                  nullptr);
    }
    /// One world step with the keys read first, as the in-game state reads them.
    void PlayStep()
    {
        m_platform.Clock().AdvanceSeconds(0.008);
        // The order matters: queued keys are read, then turned into action flags, then the node
        // runs. That is how a key pressed at step 300 gives its outcome in step 300.
        m_input.Update();
        m_simulation.UpdateInGameActions();
        Step();
    }
    void Key(bool down)
    {
        // The cast holds because the null platform of this fixture supplies the scripted device.
        // The key is only queued here and takes effect at the next input update.
        static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueKey(kRestartKey, down);
    }
    int32_t PromptNumber() { return m_overlays.Prompt()->Argument(0).GetNumber(); }
    bool PromptShown() { return m_overlays.Prompt()->m_visible; }
    bool CameraChangeEnabled() const { return m_visuals.IsEnabled(EInputAction_Camera_Change); }

    // Declared first, so it is constructed before the services below it and destroyed after them.
    NullPlatformScope m_platform;
    PlatformService m_platformService;
    PlatformService* m_savedPlatformService = nullptr;
    InputService m_input;
    InputBindingTable m_savedBindings{};
    SimulationActionFlags m_simulation;
    VisualsActionFlags m_visuals;
    DemoHudOverlays m_overlays;
    CameraEffectManager m_effects;
    EventDispatcher m_events;
    EventNames m_eventNames;
};

TEST_F(FailMissionTest, TheDemoHudHoldsTheHiddenPromptWithOneNumber)
{
    const OverlayItem* const prompt = m_overlays.Prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(prompt->m_visible);
    EXPECT_EQ(prompt->m_stringId, int32_t(DemoHudData::kRetryTextId));
}

TEST_F(FailMissionTest, ThePromptShowsEightAtOnceAndCountsDownASecondAtATime)
{
    // Status 5 is what the progress tree takes as a running mission, the state in which the node
    // prompts and does not fail at once.
    BuildFail(5);
    Node(0)->Start();
    EXPECT_TRUE(PromptShown());
    EXPECT_EQ(PromptNumber(), 8) << "never the resting 5";
    EXPECT_GE(m_effects.GetActiveCount(), 1u) << "the screen dims";
    EXPECT_FALSE(CameraChangeEnabled());
    // The result is already set to restart while the prompt is up, before the player has chosen
    // anything.
    EXPECT_EQ(m_mission->GetRunState().m_result, EMissionResult_Restart);
    std::vector<int32_t> changes;
    int32_t last = PromptNumber();
    for (int32_t step = 1; step <= 960; ++step)
    {
        PlayStep();
        if (PromptNumber() != last)
        {
            last = PromptNumber();
            changes.push_back(step);
        }
    }
    // Each number lasts 120 steps, and the first change comes on step 121. Seven changes lead from
    // 8 to 1, the last at 841, and the 1 then stays through step 960. The failure follows on 961,
    // as the outcome cases show.
    EXPECT_EQ(changes, (std::vector<int32_t>{121, 241, 361, 481, 601, 721, 841}));
    EXPECT_EQ(PromptNumber(), 1);
    EXPECT_TRUE(PromptShown());
}

// One course of events and what it must leave behind. Steps count from 1, so -1 can stand for an
// event that never happens.
struct FailCase
{
    const char* m_name;
    int32_t m_status;       ///< the mission's status at the start, -1 none
    bool m_deadAtStart;
    int32_t m_pressAt;      ///< the step F9 goes down, -1 never
    int32_t m_dieAt;        ///< the step the player dies, -1 never
    // An outcome during the start itself also reads as 1, because the sinks are first looked at
    // after the first step.
    int32_t m_outcomeStep;  ///< the step the wires fire, -1 never
    bool m_success;
    bool m_statusFour;
    bool m_restartPosted;
    bool m_checkpointKept;
};

class FailOutcomeTest : public FailMissionTest, public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(FailOutcomeTest, TheCountdownFailsTheRestartKeyRetriesAndADeadPlayerGivesNoOutcome)
{
    const FailCase& c = GetParam();
    BuildFail(c.m_status, FailMissionNode::kFinishFlag);
    m_player.m_character.m_dead = c.m_deadAtStart;
    Node(0)->Start();
    int32_t outcomeStep = -1;
    // Runs well past the countdown's end at 961, so a second firing would show in the sink counts.
    for (int32_t step = 1; step <= 1100; ++step)
    {
        if (step == c.m_pressAt)
            Key(true);
        // For a key never pressed (-1) this queues a lone release at step 4, which must not lead
        // to a retry.
        if (step == c.m_pressAt + 5)
            Key(false);
        if (step == c.m_dieAt)
            m_player.m_character.m_dead = true;
        PlayStep();
        // Only the first firing is kept. Later steps leave the recorded number alone.
        if (outcomeStep < 0 && Sunk(1) + Sunk(2) > 0)
            outcomeStep = step;
    }
    EXPECT_EQ(outcomeStep, c.m_outcomeStep);
    if (c.m_outcomeStep > 0)
    {
        EXPECT_EQ(Sunk(1), c.m_success ? 1 : 0);
        EXPECT_EQ(Sunk(2), c.m_success ? 0 : 1);
        EXPECT_FALSE(Node(0)->IsRegistered());
        EXPECT_TRUE(CameraChangeEnabled()) << "given back at the stop";
    }
    else
    {
        EXPECT_EQ(Sunk(1) + Sunk(2), 0);
        EXPECT_TRUE(Node(0)->IsRegistered()) << "the respawn takes over";
        // A dead player leaves the node registered but idle, and it asks for its next update after
        // the dead interval.
        EXPECT_EQ(Node(0)->Update(), FailMissionNode::kDeadInterval);
    }
    // The empty test must come first, since back() on an empty vector is undefined. A starting
    // status is not among the changes, so a 4 here was set during the run.
    const bool statusFour = !m_tree->m_changes.empty() && m_tree->m_changes.back().m_status == 4;
    EXPECT_EQ(statusFour, c.m_statusFour);
    EXPECT_EQ(m_mission->GetRunState().m_finishPending, c.m_statusFour) << "bit 1 finishes a failure";
    const bool posted = std::find(m_eventNames.m_names.begin(), m_eventNames.m_names.end(), "restart") !=
                        m_eventNames.m_names.end();
    EXPECT_EQ(posted, c.m_restartPosted);
    EXPECT_EQ(RespawnPoint::Get().m_available, c.m_checkpointKept);
    EXPECT_FALSE(PromptShown());
}

// The checkpoint is forgotten only when the countdown runs out; a mission that is not running
// fails at once and keeps it. Keys after the outcome or after a death change nothing: F9 at 300
// follows a failure at step 1 in one case, and F9 at 500 follows a death at 400 in another.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FailOutcomeTest,
    ::testing::Values(FailCase{"CountdownEndsInFailure", 5, false, -1, -1, 961, true, true, false, false},
                      FailCase{"RunningAgainPromptsToo", 6, false, -1, -1, 961, true, true, false, false},
                      FailCase{"RestartKeyRetries", 5, false, 300, -1, 300, false, false, true, true},
                      FailCase{"NotRunningFailsAtOnce", 3, false, -1, -1, 1, true, true, false, true},
                      FailCase{"WithoutStatusFailsAtOnce", -1, false, 300, -1, 1, true, true, false, true},
                      FailCase{"DeadAtStartNoOutcome", 5, true, 300, -1, -1, false, false, false, true},
                      FailCase{"DyingDuringThePromptNoOutcome", 5, false, 500, 400, -1, false, false, false, true}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(FailMissionTest, AMissionAlreadyRestartingIsLeftAlone)
{
    BuildFail(5);
    // The same result a prompt sets when it opens. Finding it already there, the node must end at
    // once without prompting or switching off the camera change.
    m_mission->GetRunState().SetResult(EMissionResult_Restart);
    Node(0)->Start();
    EXPECT_FALSE(Node(0)->IsRegistered());
    EXPECT_FALSE(PromptShown());
    EXPECT_TRUE(CameraChangeEnabled());
}
} // namespace
