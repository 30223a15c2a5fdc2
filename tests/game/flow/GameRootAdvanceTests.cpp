/*
 * Checks what GameRoot::Advance does with its time along the chain of current states from the root
 * down to the session controller. The fixture builds that chain from plain composites, registers
 * the root and the flow as services and enters both. An advance either carries out one pending
 * switch, the highest on the path, or passes its time to the session controller when that is
 * current. The tests therefore set up requests first, advance, and then read the log and the
 * controller's total.
 */
#include "core/app/flow/GameRoot.h"
#include "tests/game/GameFlowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// The play path as plain composites (132 over 133, 157 over 142 over 146 over 148 and 149), with
/// the fake session controller at 148.
class GameRootAdvanceTest : public GameFlowFixture
{
protected:
    GameRootAdvanceTest()
    {
        // The proxy only logs here and does not enter the flow, which is why the constructor
        // enters m_root and m_flow separately.
        RegisterLoggedState<EService_GameFlowProxyState>();
        RegisterService(&CreateOnHeap<CompositeGameState, GameState>, EService_InGameRootState);
        RegisterService(&CreateOnHeap<CompositeGameState, GameState>, EService_PlayState);
        RegisterLoggedState<EService_StreamingWaitState>();
        // m_gameRoot is given no pointers, so the root and the flow are put in the registry under
        // their service numbers.
        SetService<GameState>(EService_RootGameState, &m_root);
        SetService<GameState>(EService_GameFlowState, &m_flow);
        m_root.AddChild(EService_GameFlowProxyState);
        m_flow.AddChild(EService_InGameRootState);
        GetCompositeState(EService_InGameRootState)->AddChild(EService_PlayState);
        Play()->AddChild(EService_SessionController);
        Play()->AddChild(EService_StreamingWaitState);
        m_root.Enter();
        m_flow.Enter();
        FlowLog().clear();
    }
    ~GameRootAdvanceTest() override
    {
        // The flow is exited while its tree is whole, then children are removed from the innermost
        // outwards, since Play() and its parent are looked up through the registry until they are
        // removed.
        m_flow.Exit();
        Play()->RemoveChild(EService_StreamingWaitState);
        Play()->RemoveChild(EService_SessionController);
        GetCompositeState(EService_InGameRootState)->RemoveChild(EService_PlayState);
        m_flow.RemoveChild(EService_InGameRootState);
        m_root.Exit();
        m_root.RemoveChild(EService_GameFlowProxyState);
        SetService<GameState>(EService_RootGameState, nullptr);
        SetService<GameState>(EService_GameFlowState, nullptr);
    }

    static CompositeGameState* Play() { return GetCompositeState(EService_PlayState); }
    static FakeSessionController* Session()
    {
        // The cast is unchecked and relies on the fixture having registered its fake under this
        // number.
        return static_cast<FakeSessionController*>(GetService<GameState>(EService_SessionController));
    }

    CompositeGameState m_root;
    CompositeGameState m_flow;
    GameRoot m_gameRoot;
};
} // namespace

TEST_F(GameRootAdvanceTest, InPlayAnAdvanceStepsTheSessionTicker)
{
    m_gameRoot.Advance(250);
    m_gameRoot.Advance(50);

    // Both amounts arrive whole: 250 + 50 = 300.
    EXPECT_EQ(Session()->m_advanced, 300);
}

TEST_F(GameRootAdvanceTest, AnAdvanceThatAppliesASwitchDoesNotAdvanceTheSessionTicker)
{
    Play()->SwitchTo(EService_StreamingWaitState);

    // The switch uses up this advance, so its 250 is not passed on to either state.
    m_gameRoot.Advance(250);

    EXPECT_EQ(FlowLog(), (std::vector<std::string>{"exit 148", "enter 149"}));
    EXPECT_EQ(Session()->m_advanced, 0);
    m_gameRoot.Advance(250);
    EXPECT_EQ(Session()->m_advanced, 0) << "off the play path, advances reach nothing";

    // The streaming wait is now current, so this request stays pending through the advance below.
    Play()->RequestPrevious();
    m_gameRoot.Advance(250);
    EXPECT_EQ(Play()->GetCurrentStateId(), EService_StreamingWaitState)
        << "outside play the switch back waits for the game tick";
}

TEST_F(GameRootAdvanceTest, AHigherSwitchOnThePathComesFirstAndAloneInOneAdvance)
{
    constexpr int kOther = 190;
    RegisterLoggedState<kOther>();
    m_flow.AddChild(kOther);
    // Two requests wait at once, one at the flow and one at play beneath it.
    m_flow.SwitchTo(kOther);
    Play()->SwitchTo(EService_StreamingWaitState);

    m_gameRoot.Advance(250);

    EXPECT_EQ(m_flow.GetCurrentStateId(), kOther);
    // Leaving the in-game root takes play off the path, so play still has its old current child
    // and its own request has not been carried out.
    EXPECT_EQ(Play()->GetCurrentStateId(), EService_SessionController) << "play is exited before its own switch";
    EXPECT_EQ(Session()->m_advanced, 0);
    // The in-game root is made current again so that the extra child can be removed and the
    // destructor finds the tree as it was built.
    m_flow.SwitchTo(EService_InGameRootState);
    (void)m_flow.ApplyPendingSwitch();
    m_flow.RemoveChild(kOther);
}
