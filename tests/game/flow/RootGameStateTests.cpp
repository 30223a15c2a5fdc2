#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/GameShutdownFlag.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/files/SaveStorage.h"
#include "core/input/InputService.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "core/time/Job.h"
#include "game/flow/RootGameState.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/AutosaveTrigger.h"
#include "game/profile/ProfileAutosaveState.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "sound/SoundBank.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "world/seams/LoadingScreen.h"
#include "sound/music/MusicControl.h"
#include "world/resident/ResidentArchiveLoader.h"
#include "world/levels/VehicleNameTable.h"
#include "tests/game/GameFlowFixture.h"

#include "control/input/UiActionDefinitions.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

/// A job that is unfinished until it is released.
class HeldJob final : public Job
{
public:
    bool Poll() override { return m_released; }
    bool m_released = false;
};

/// The start-up load as the root's forced start sees it: entering it makes the renderer's archive
/// loaders and the loading screen.
class FakeStartupLoad final : public LoggedState<EService_StartupLoadState>
{
public:
    void Enter() override
    {
        LoggedState::Enter();
        StoreCreatedService(EService_RendererSfxLoader);
        StoreCreatedService(EService_WhiteTextureLoader);
        StoreCreatedService(EService_LoadingScreenState);
    }
};

/// A resident archive loader (of a file no test has) that logs its creation and destruction.
template <int Id>
class LoggedArchiveLoader final : public ResidentArchiveLoader
{
public:
    LoggedArchiveLoader() : ResidentArchiveLoader("NONE\\ARCHIVE.GFX") { LogFlow("create " + std::to_string(Id)); }
    ~LoggedArchiveLoader() override { LogFlow("destroy " + std::to_string(Id)); }
};

/// The per-tick front-end services, logging their tick.
class TickedAutosave final : public AutosaveTrigger
{
public:
    void UpdateNotice() override { LogFlow("autosave notice"); }
};
class TickedCountdown final : public CountdownTimer
{
public:
    void Update() override { LogFlow("countdown"); }
};
class TickedActions final : public FrontendActionFlags
{
public:
    void Update() override { LogFlow("frontend actions"); }
};
class TickedKeyMapping final : public KeyMappingScreen
{
public:
    void Update() override { LogFlow("key mapping"); }
};

/// Every service the root makes, logging its creation and destruction.
void RegisterLoggedFrontEnd()
{
    RegisterLogged<TextRenderer, EService_TextRenderer>();
    RegisterLogged<StringTableManager, EService_StringTableManager>();
    RegisterLogged<InputService, EService_InputService>();
    RegisterLogged<SaveStorage, EService_SaveStorage>();
    RegisterLogged<ProfileAutosaveState, EService_ProfileAutosaveState>();
    RegisterLogged<AutosaveTrigger, EService_AutosaveTrigger>();
    RegisterLogged<ViewportUpdater, EService_ViewportUpdater>();
    RegisterLogged<SoundBank, EService_SoundBank>();
    RegisterLogged<MusicControl, EService_MusicControl>();
    RegisterLogged<UiActionDefinitions, EService_InputActionMap>();
    RegisterLogged<KeyMappingScreen, EService_KeyMappingScreen>();
    RegisterLogged<PlayerProfile, EService_PlayerProfile>();
    RegisterLogged<FrontendActionFlags, EService_FrontendActionFlags>();
    RegisterLogged<LevelList, EService_LevelList>();
    RegisterLogged<CountdownTimer, EService_CountdownTimer>();
    RegisterLogged<MenuManager, EService_MenuManager>();
    RegisterLogged<GuiQueryChannel, EService_GuiQueryChannel>();
    RegisterLogged<LoadingScreen, EService_LoadingScreenState>();
    RegisterService(&CreateOnHeap<LoggedArchiveLoader<EService_WhiteTextureLoader>, ResidentArchiveLoader>,
                    EService_WhiteTextureLoader);
    RegisterService(&CreateOnHeap<LoggedArchiveLoader<EService_RendererSfxLoader>, ResidentArchiveLoader>,
                    EService_RendererSfxLoader);
    RegisterLoggedState<EService_GameFlowProxyState>();
    RegisterLoggedState<EService_FmvPlaybackState>();
    RegisterLoggedState<EService_GameFlowState>();
    RegisterService(&CreateOnHeap<FakeStartupLoad, GameState>, EService_StartupLoadState);
}

/// One row: whether a level is forced at start, and the root's Enter and Exit as logged.
struct RootOrderCase
{
    const char* m_name;
    bool m_forcedStart;
    Log m_enter;
    Log m_exit;
};

const Log kCreatedFrontEnd = {
    "create 133", "create 156", "create 10",  "create 11",  "create 33",  "create 34",  "create 188",
    "create 193", "create 128", "create 28",  "create 30",  "create 164", "create 163", "create 162",
    "create 119", "create 79",  "create 194", "create 80",  "create 82",
};

Log Concat(Log a, const Log& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const RootOrderCase kRootOrderCases[] = {
    {"ForcedStart",
     true,
     Concat(kCreatedFrontEnd, {"create 136", "enter 136", "create 168", "create 167", "create 160", "destroy 136",
                               "create 157", "enter 133"}),
     {"exit 133",    "destroy 157", "destroy 82",  "destroy 80",  "destroy 194", "destroy 167",
      "destroy 168", "destroy 79",  "destroy 119", "destroy 162", "destroy 163", "destroy 164",
      "destroy 30",  "destroy 28",  "destroy 160", "destroy 128", "destroy 193", "destroy 188",
      "destroy 34",  "destroy 33",  "destroy 11",  "destroy 10",  "destroy 156", "destroy 133"}},
    {"Boot",
     false,
     Concat(kCreatedFrontEnd, {"create 157", "enter 133"}),
     {"exit 133",    "destroy 157", "destroy 82",  "destroy 80", "destroy 194", "destroy 79",  "destroy 119",
      "destroy 162", "destroy 163", "destroy 164", "destroy 30", "destroy 28",  "destroy 128", "destroy 193",
      "destroy 188", "destroy 34",  "destroy 33",  "destroy 11", "destroy 10",  "destroy 156", "destroy 133"}},
};

class RootOrderTest : public GameFlowFixture, public ::testing::WithParamInterface<RootOrderCase>
{
};
} // namespace

TEST_P(RootOrderTest, EnterAndExitMakeAndDestroyTheFrontEndInTheirOrders)
{
    RegisterLoggedFrontEnd();
    LoadTestLevels(2, GetParam().m_forcedStart ? 0 : LevelList::kNoLevel);
    SetGameShuttingDown(true);
    RootGameState root;

    root.Enter();
    EXPECT_EQ(FlowLog(), GetParam().m_enter);
    EXPECT_EQ(root.GetCurrentStateId(), EService_GameFlowProxyState);
    EXPECT_FALSE(IsGameShuttingDown()) << "entering the root clears the shut-down flag";
    EXPECT_TRUE(VehicleNameTable::IsAllocated());
    EXPECT_TRUE(root.AreJobsIdle());
    EXPECT_EQ(GetService<GameState>(EService_StartupLoadState), nullptr) << "the start-up load is made and destroyed";

    FlowLog().clear();
    root.Exit();
    EXPECT_EQ(FlowLog(), GetParam().m_exit);
    EXPECT_TRUE(IsGameShuttingDown());
    EXPECT_FALSE(VehicleNameTable::IsAllocated());
    for (int service :
         {10, 11, 33, 34, 79, 80, 82, 119, 128, 133, 156, 157, 160, 162, 163, 164, 167, 168, 188, 193, 194})
        EXPECT_EQ(ServiceTable[service], nullptr) << service;
}

INSTANTIATE_TEST_SUITE_P(Starts, RootOrderTest, ::testing::ValuesIn(kRootOrderCases),
                         [](const ::testing::TestParamInfo<RootOrderCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

namespace
{
constexpr int kChildA = 190;
constexpr int kChildB = 191;

/// A root with two logging children, entered as a composite only (no front end), and the per-tick
/// services in their slots.
class RootUpdateTest : public GameFlowFixture
{
protected:
    RootUpdateTest()
    {
        RegisterLoggedState<kChildA>();
        RegisterLoggedState<kChildB>();
        SetService<AutosaveTrigger>(EService_AutosaveTrigger, &m_autosave);
        SetService<CountdownTimer>(EService_CountdownTimer, &m_countdown);
        SetService<FrontendActionFlags>(EService_FrontendActionFlags, &m_actions);
        SetService<KeyMappingScreen>(EService_KeyMappingScreen, &m_keyMapping);
        m_root.AddChild(kChildA);
        m_root.AddChild(kChildB);
        m_root.CompositeGameState::Enter();
        FlowLog().clear();
    }
    ~RootUpdateTest() override
    {
        m_root.CompositeGameState::Exit();
        m_root.RemoveChild(kChildB);
        m_root.RemoveChild(kChildA);
        for (int service : {EService_AutosaveTrigger, EService_CountdownTimer, EService_FrontendActionFlags,
                            EService_KeyMappingScreen})
            ServiceTable[service] = nullptr;
    }

    TickedAutosave m_autosave;
    TickedCountdown m_countdown;
    TickedActions m_actions;
    TickedKeyMapping m_keyMapping;
    RootGameState m_root;
};

const Log kPerTick = {"autosave notice", "countdown", "frontend actions", "key mapping"};
} // namespace

TEST_F(RootUpdateTest, ATickPollsItsServicesThenSwitchesThenUpdates)
{
    m_root.SwitchTo(kChildB);

    m_root.Update();

    EXPECT_EQ(FlowLog(), Concat(kPerTick, {"exit 190", "enter 191"}));
    EXPECT_EQ(m_root.GetCurrentStateId(), kChildB);
}

TEST_F(RootUpdateTest, WithJobsOutstandingATickOnlyPollsAndRunsJobs)
{
    HeldJob job;
    ASSERT_TRUE(m_jobs.AddJob(&job));
    m_root.SwitchTo(kChildB);

    m_root.Update();
    EXPECT_EQ(FlowLog(), kPerTick) << "nothing switches or updates";
    EXPECT_FALSE(m_root.AreJobsIdle());
    EXPECT_EQ(m_root.GetCurrentStateId(), kChildA);

    job.m_released = true;
    FlowLog().clear();
    m_root.Update();
    EXPECT_EQ(FlowLog(), Concat(kPerTick, {"exit 190", "enter 191"}))
        << "the job finishes in this tick's run, so the switch follows at once";
    EXPECT_TRUE(m_root.AreJobsIdle());
}

namespace
{
/// A child that queues a held job when it is entered.
class QueuingState final : public LoggedState<192>
{
public:
    void Enter() override
    {
        LoggedState::Enter();
        s_job.m_released = false;
        (void)GetService<JobQueue>(EService_JobQueue)->AddJob(&s_job);
    }
    static inline HeldJob s_job;
};
} // namespace

TEST_F(RootUpdateTest, AJobQueuedByTheEnteredChildStopsFurtherSwitchesAndTheUpdate)
{
    RegisterService(&CreateOnHeap<QueuingState, GameState>, 192);
    m_root.AddChild(192);
    m_root.SwitchTo(192);
    FlowLog().clear();

    m_root.Update();

    EXPECT_EQ(FlowLog(), Concat(kPerTick, {"exit 190", "enter 192"})) << "no update while the job runs";
    QueuingState::s_job.m_released = true;
    m_jobs.Run();
    m_root.RemoveChild(192);
}
