/*
 * Follows the real game flow state through its creation, its switches and its end by way of
 * children that log their service numbers. Creating the flow already builds its children and
 * enters the first, so the tests load the level list beforehand, with or without a forced level,
 * and compare FlowLog afterwards. The later fixture puts a plain composite flow under a real
 * RootGameState and its proxy, to show the order in which requests at two levels are carried out.
 * The log is shared and is cleared between phases.
 */
#include "core/time/Job.h"
#include "game/flow/GameFlowStates.h"
#include "game/flow/RootGameState.h"
#include "tests/game/GameFlowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

/// The game flow's possible children, logging.
void RegisterLoggedFlowChildren()
{
    // Registering creates nothing. All seven are made available so that the log shows which of
    // them the flow chooses to create.
    RegisterLoggedState<EService_LogoScreenState>();
    RegisterLoggedState<EService_LegalScreenState>();
    RegisterLoggedState<EService_StartupLoadState>();
    RegisterLoggedState<EService_MainFrontendState>();
    RegisterLoggedState<EService_DevMenuState>();
    RegisterLoggedState<EService_InGameRootState>();
    RegisterLoggedState<EService_FontReloadState>();
}

/// A job that never finishes; each poll lets a second of the manual clock go by.
class EndlessJob final : public Job
{
public:
    explicit EndlessJob(ManualHostClock& clock) : m_clock(clock) {}
    bool Poll() override
    {
        // The clock is manual, so time passes only through polling. A wait with a time limit
        // therefore reaches it after some polls, without any real delay.
        m_clock.AdvanceSeconds(1.0);
        return m_finished;
    }
    // Lets the test finish the job in the end, so that the queue gives it up.
    bool m_finished = false;

private:
    ManualHostClock& m_clock;
};

class GameFlowStateTest : public GameFlowFixture
{
protected:
    // The factories must exist before a flow is created. Level 0 of two is forced by default; a
    // test that needs another start loads the levels again.
    GameFlowStateTest()
    {
        RegisterLoggedFlowChildren();
        LoadTestLevels(2, 0);
    }
};
} // namespace

TEST_F(GameFlowStateTest, AForcedStartEntersTheInGameRootAtOnceAndMakesNoBootState)
{
    // Level 1 is forced, not 0, so that the index checked below cannot be a mere starting value.
    LoadTestLevels(2, 1);

    // No Enter follows: creating the service is enough to add the children and enter the first.
    StoreCreatedService<GameState>(EService_GameFlowState);

    EXPECT_EQ(FlowLog(), (Log{"create 142", "create 154", "enter 142"}));
    EXPECT_EQ(CurrentOf(EService_GameFlowState), EService_InGameRootState);
    EXPECT_EQ(LevelList::GetCurrentIndex(), 1) << "the forced level is selected";

    FlowLog().clear();
    DestroyService<GameState>(EService_GameFlowState);
    // The current child is exited first, then the children are destroyed in the reverse of the
    // order they were created in.
    EXPECT_EQ(FlowLog(), (Log{"exit 142", "destroy 154", "destroy 142"}));
}

TEST_F(GameFlowStateTest, WithoutAForcedStartTheBootStatesAreAddedAndTheFirstEntered)
{
    LoadTestLevels(2, LevelList::kNoLevel);

    StoreCreatedService<GameState>(EService_GameFlowState);

    EXPECT_EQ(FlowLog(), (Log{"create 134", "create 138", "create 137", "create 142", "create 154", "create 135",
                              "create 136", "enter 134"}));
    FlowLog().clear();
    DestroyService<GameState>(EService_GameFlowState);
    EXPECT_EQ(FlowLog(), (Log{"exit 134", "destroy 136", "destroy 135", "destroy 154", "destroy 142", "destroy 137",
                              "destroy 138", "destroy 134"}));
}

TEST_F(GameFlowStateTest, AJobThatNeverFinishesDoesNotHangTheEndOfTheGameFlow)
{
    StoreCreatedService<GameState>(EService_GameFlowState);
    EndlessJob job(m_clock.Clock());
    ASSERT_TRUE(m_jobs.AddJob(&job));

    // Destroying the flow waits for the job queue. The wait must end by itself and leave exactly
    // one report.
    DestroyService<GameState>(EService_GameFlowState);

    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports().front().find("gave up waiting for the job queue"), std::string::npos) << Reports().front();
    EXPECT_FALSE(m_jobs.IsIdle()) << "the job is left where it is, not freed";
    // The job lives on this function's stack and is still queued, so it has to finish and leave
    // the queue before the function returns.
    job.m_finished = true;
    m_jobs.Run();
}

TEST_F(GameFlowStateTest, TheProxyForwardsTheTickAndTheSwitchesToTheGameFlow)
{
    LoadTestLevels(2, LevelList::kNoLevel);
    StoreCreatedService<GameState>(EService_GameFlowState);
    StoreCreatedService<GameState>(EService_GameFlowProxyState);
    GameState* const proxy = GetService<GameState>(EService_GameFlowProxyState);
    // The request is made on the flow itself and left pending, so that it is the proxy's
    // ApplyPendingSwitch that carries it out. The second call finds nothing pending and returns
    // false.
    GetCompositeState(EService_GameFlowState)->SwitchTo(EService_MainFrontendState);
    FlowLog().clear();

    proxy->Enter();
    EXPECT_TRUE(FlowLog().empty()) << "entering the proxy enters nothing";
    EXPECT_TRUE(proxy->ApplyPendingSwitch());
    EXPECT_EQ(FlowLog(), (Log{"exit 134", "enter 137"}));
    EXPECT_FALSE(proxy->ApplyPendingSwitch());

    // The proxy goes first, while the flow it forwards to still exists.
    DestroyService<GameState>(EService_GameFlowProxyState);
    DestroyService<GameState>(EService_GameFlowState);
}

namespace
{
/// A root with the real proxy and a logging video state, over a game flow with two logging children.
class TwoLevelRequestTest : public GameFlowFixture
{
protected:
    // These numbers also stand as text in the expected logs, so the two have to change together.
    static constexpr int kFirst = 190;
    static constexpr int kSecond = 191;

    TwoLevelRequestTest()
    {
        RegisterLoggedState<EService_FmvPlaybackState>();
        RegisterLoggedState<kFirst>();
        RegisterLoggedState<kSecond>();
        // The flow is a member and not made by the registry. It is registered by hand for the real
        // proxy to find, and the destructor withdraws it.
        SetService<GameState>(EService_GameFlowState, &m_flow);
        m_flow.AddChild(kFirst);
        m_flow.AddChild(kSecond);
        m_flow.Enter();
        m_root.AddChild(EService_GameFlowProxyState);
        m_root.AddChild(EService_FmvPlaybackState);
        // The qualified call runs the base class's Enter and passes by any override in
        // RootGameState. The destructor exits in the same way.
        m_root.CompositeGameState::Enter();
        FlowLog().clear();
    }
    ~TwoLevelRequestTest() override
    {
        m_root.CompositeGameState::Exit();
        m_root.RemoveChild(EService_FmvPlaybackState);
        m_root.RemoveChild(EService_GameFlowProxyState);
        m_flow.Exit();
        m_flow.RemoveChild(kSecond);
        m_flow.RemoveChild(kFirst);
        SetService<GameState>(EService_GameFlowState, nullptr);
    }

    CompositeGameState m_flow;
    RootGameState m_root;
};
} // namespace

TEST_F(TwoLevelRequestTest, ARootAndALowerRequestInOneTickSwitchTheRootFirst)
{
    m_root.SwitchTo(EService_FmvPlaybackState);
    m_flow.SwitchTo(kSecond);

    // The root's switch takes the proxy off the path before the flow's request is looked at. Only
    // "enter 156" is logged, because the real proxy writes no entry when it is left.
    m_root.Update();
    EXPECT_EQ(FlowLog(), (Log{"enter 156"})) << "the game flow is off the current path: its request waits";
    EXPECT_EQ(m_flow.GetCurrentStateId(), kFirst);

    m_root.SwitchTo(EService_GameFlowProxyState);
    FlowLog().clear();
    m_root.Update();
    EXPECT_EQ(FlowLog(), (Log{"exit 156", "exit 190", "enter 191"}))
        << "back on the path, the waiting request is carried out in the next pass of the same tick";
}
