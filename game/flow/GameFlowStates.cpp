/*
 * Builds the game flow's set of child states once, in the constructor, and takes it down in the
 * destructor; in between, the proxy passes the root's tick and pending switches on to it. A forced
 * start level picks a short list of two children, otherwise the full boot list is used.
 */
#include "game/flow/GameFlowStates.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "game/flow/FlowServices.h"
#include "world/levels/LevelList.h"

#include <iterator>

void GameFlowProxyState::Update()
{
    if (GameState* flow = GetService<GameState>(EService_GameFlowState))
        flow->Update();
}

bool GameFlowProxyState::ApplyPendingSwitch()
{
    GameState* const flow = GetService<GameState>(EService_GameFlowState);
    // Without a game flow there is no switch to apply, so the answer is false.
    return flow != nullptr && flow->ApplyPendingSwitch();
}

GameFlowState::GameFlowState()
{
    // Seven entries fill m_children exactly; an eighth needs a larger kMaxChildren.
    static constexpr int kBootChildren[] = {
        EService_LogoScreenState, EService_DevMenuState,     EService_MainFrontendState, EService_InGameRootState,
        EService_FontReloadState, EService_LegalScreenState, EService_StartupLoadState,
    };
    const int forced = LevelList::GetForcedStartLevel();
    if (forced != LevelList::kNoLevel)
    {
        // The font reload follows the in-game root so that leaving a level (to reload it, to
        // switch levels or for the front end) comes back through it to the in-game root.
        LevelData::Get().SelectLevel(forced);
        m_children[m_childCount++] = EService_InGameRootState;
        m_children[m_childCount++] = EService_FontReloadState;
    }
    else
    {
        for (int child : kBootChildren)
            m_children[m_childCount++] = child;
    }
    for (int i = 0; i < m_childCount; ++i)
        AddChild(m_children[i]);
    CompositeGameState::Enter();
}

GameFlowState::~GameFlowState()
{
    // The exit comes first, while the children are still there; the jobs run last, so that any
    // queued during the exit are covered too.
    CompositeGameState::Exit();
    for (int i = m_childCount - 1; i >= 0; --i)
        RemoveChild(m_children[i]);
    RunJobsUntilIdle("the job queue as the game flow ends");
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<GameFlowProxyState, GameState>, EService_GameFlowProxyState);
    RegisterService(&CreateOnHeap<GameFlowState, GameState>, EService_GameFlowState);
}};
