/*
 * Checks how the wait for streamed data and the start of play treat the HUD, the overlays and the
 * loading screen. The logging HUD and overlays write their calls to the flow log, so a test can
 * drive a state through Enter, Update and Exit and compare the log with the calls it expects. The
 * fake spooler's status stands for the streaming progress and decides whether a state keeps
 * waiting.
 */
#include "game/ingame/PlayStates.h"
#include "ui/hud/OverlayManager.h"
#include "world/seams/LoadingScreen.h"
#include "ui/hud/HudItemSet.h"
#include "tests/game/GameFlowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

class LoggingHud final : public HudItemSet
{
public:
    void Suppress() override { LogFlow("suppress"); }
    void Unsuppress() override { LogFlow("unsuppress"); }
};

class LoggingOverlays final : public OverlayManager
{
public:
    void ChangeVisibility(bool visible) override { LogFlow(visible ? "show overlays" : "hide overlays"); }
    void ChangeHudScreenVisibility(bool visible) override { LogFlow(visible ? "show hud screen" : "hide hud screen"); }
    HudItemSet* GetHudItemSet() override { return &m_hud; }
    LoggingHud m_hud;
};

/// Whether the loading screen is shown when the wait is entered; the HUD calls made by three
/// updates, and by the exit.
struct StreamingWaitCase
{
    const char* m_name;
    bool m_loadingShown;
    Log m_updates;
    Log m_exit;
    bool m_loadingShownAfter;
};

// In plain play three updates log one suppress, so a wait that suppressed again on a later update
// would fail the second row.
const StreamingWaitCase kStreamingWaitCases[] = {
    {"UnderTheLoadingScreen", true, {}, {}, false},
    {"InPlainPlay", false, {"suppress"}, {"unsuppress"}, false},
};

class StreamingWaitTest : public GameFlowFixture, public ::testing::WithParamInterface<StreamingWaitCase>
{
protected:
    StreamingWaitTest()
    {
        StoreCreatedService(EService_SpoolableResourceManager);
        SetService<LoadingScreen>(EService_LoadingScreenState, &m_loading);
        SetService<OverlayManager>(EService_OverlayManager, &m_overlays);
        // The wait is not added as a child, but it needs the parent link to ask for a switch when
        // the data is there.
        m_wait.SetParent(&m_play);
    }
    // The body runs before the members are destroyed, so the service table has let go of m_loading
    // and m_overlays by the time they die.
    ~StreamingWaitTest() override
    {
        DestroyService<SpoolableResourceManager>(EService_SpoolableResourceManager);
        SetService<LoadingScreen>(EService_LoadingScreenState, nullptr);
        SetService<OverlayManager>(EService_OverlayManager, nullptr);
    }

    LoadingScreen m_loading;
    LoggingOverlays m_overlays;
    CompositeGameState m_play;
    StreamingWaitState m_wait;
};
} // namespace

TEST_P(StreamingWaitTest, TheHudIsSuppressedOnlyOutsideTheLoadingScreen)
{
    TheFakeSpooler()->SetStatus(ESpoolStatus_RequiredDataNotPresent);
    if (GetParam().m_loadingShown)
        m_loading.Show(false);

    m_wait.Enter();
    for (int i = 0; i < 3; ++i)
        m_wait.Update();
    // The log is not cleared after Enter, so a HUD call made on entry would show up here too.
    EXPECT_EQ(FlowLog(), GetParam().m_updates);

    FlowLog().clear();
    m_wait.Exit();
    EXPECT_EQ(FlowLog(), GetParam().m_exit);
    // The first row shows the loading screen beforehand and still expects false, so Exit has to
    // take it down.
    EXPECT_EQ(m_loading.IsShown(), GetParam().m_loadingShownAfter);
}

INSTANTIATE_TEST_SUITE_P(Screens, StreamingWaitTest, ::testing::ValuesIn(kStreamingWaitCases),
                         [](const ::testing::TestParamInfo<StreamingWaitCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

TEST_F(StreamingWaitTest, OnceTheRequiredDataIsThereTheWaitGoesBackToTheStateBeforeIt)
{
    constexpr int kSession = 190;
    constexpr int kWait = 191;
    RegisterLoggedState<kSession>();
    RegisterLoggedState<kWait>();
    m_play.AddChild(kSession);
    m_play.AddChild(kWait);
    m_play.Enter();
    m_play.SwitchTo(kWait);
    ASSERT_TRUE(m_play.ApplyPendingSwitch());
    // Loads may still be pending; it is enough that the status no longer reports required data as
    // missing.
    TheFakeSpooler()->SetStatus(ESpoolStatus_LoadsPending);

    // The test updates m_wait by hand while the logged state kWait is the current child, so the
    // switch it requests leads from kWait back to kSession.
    m_wait.Update();

    EXPECT_TRUE(m_play.ApplyPendingSwitch());
    EXPECT_EQ(m_play.GetCurrentStateId(), kSession);
    m_play.Exit();
    m_play.RemoveChild(kWait);
    m_play.RemoveChild(kSession);
}

TEST_F(StreamingWaitTest, ThePlayStartHidesTheOverlaysUnderTheLoadingScreenUntilTheDataIsThere)
{
    PlayStartState start;
    start.SetParent(&m_play);
    TheFakeSpooler()->SetStatus(ESpoolStatus_RequiredDataNotPresent);

    start.Enter();
    start.Update();
    EXPECT_EQ(FlowLog(), (Log{"hide overlays", "hide hud screen"}));
    EXPECT_TRUE(m_loading.IsShown());

    FlowLog().clear();
    start.Exit();
    EXPECT_EQ(FlowLog(), (Log{"show overlays", "show hud screen"}));
}
