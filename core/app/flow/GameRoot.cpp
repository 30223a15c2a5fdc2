/*
 * Connects the main Ticker to the tree of game states. Start enters the root state and registers
 * this object; from then on Fire updates the tree, while Advance applies pending switches and
 * drives the session's ticker. Stop undoes this, and the pools reserved in the constructor are
 * held until destruction.
 */
#include "core/app/flow/GameRoot.h"

#include "core/app/flow/GameState.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/flow/SessionTickerOwner.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/Ticker.h"

#include <iterator>

namespace
{
constexpr int kVideoPlayerPool = 4;
constexpr int kSubtitleStreamPool = 5;
constexpr int kExtrasMoviePlayerPool = 26;
} // namespace

// The position in this table is also the index into m_reserved, so the constructor and destructor
// must walk the same rows.
const GameRoot::PoolReservation GameRoot::kPoolReservations[kPoolReservationCount] = {
    {EObjectPool_InputDescribers, 50}, {EObjectPool_InputContexts, 10}, {kVideoPlayerPool, 1},
    {kExtrasMoviePlayerPool, 1},       {kSubtitleStreamPool, 2},
};

GameRoot::GameRoot()
{
    for (int i = 0; i < kPoolReservationCount; ++i)
    {
        // A null result leaves the flag false, and the destructor then skips that pool.
        m_reserved[i] = ObjectPool::Reserve(kPoolReservations[i].m_pool, kPoolReservations[i].m_count) != nullptr;
    }
}

GameRoot::~GameRoot()
{
    for (int i = kPoolReservationCount - 1; i >= 0; --i)
    {
        if (m_reserved[i])
        {
            ObjectPool::Release(kPoolReservations[i].m_pool);
        }
    }
}

void GameRoot::Start()
{
    m_rootState = StoreCreatedService<GameState>(EService_RootGameState);
    if (m_rootState != nullptr)
    {
        // The root is entered before the tick entry is added, so the first Fire finds a state that
        // has been entered.
        m_rootState->Enter();
    }
    if (Ticker* ticker = GetService<Ticker>(EService_Ticker))
    {
        ticker->AddEntry(*this, kTickRate);
    }
}

void GameRoot::Stop()
{
    if (m_rootState != nullptr)
    {
        m_rootState->Exit();
    }
    if (Ticker* ticker = GetService<Ticker>(EService_Ticker))
    {
        ticker->RemoveEntry(*this);
    }
    // The state is destroyed only after its Exit and after the entry has left the ticker; clearing
    // the pointer makes a later Fire skip the update.
    m_rootState = nullptr;
    DestroyService<GameState>(EService_RootGameState);
}

void GameRoot::Fire()
{
    if (m_rootState != nullptr)
    {
        m_rootState->Update();
    }
    if (const Ticker* ticker = GetService<Ticker>(EService_Ticker))
    {
        // Recorded after the update, so states asking IsFirstTickOfFrame during it compare with
        // the previous tick. If the count goes from 6 to 7 and two ticks run, the first sees 6
        // against 7 and answers true, the second sees 7 against 7 and answers false.
        m_lastTickFrame = ticker->GetTickCalls();
        m_ticked = true;
    }
}

bool GameRoot::IsFirstTickOfFrame() const
{
    const Ticker* const ticker = GetService<Ticker>(EService_Ticker);
    return ticker == nullptr || !m_ticked || ticker->GetTickCalls() != m_lastTickFrame;
}

void GameRoot::Advance(int64_t step)
{
    // The composites on the way to play, each with the child that must be current below it.
    struct PathStep
    {
        int m_composite;
        int m_current;
    };
    // The rows run from the top down. The root's current child must be the proxy, while the next
    // row looks up the game flow state itself.
    static constexpr PathStep kPlayPath[] = {
        {EService_RootGameState, EService_GameFlowProxyState},
        {EService_GameFlowState, EService_InGameRootState},
        {EService_InGameRootState, EService_PlayState},
        {EService_PlayState, EService_SessionController},
    };
    CompositeGameState* composites[std::size(kPlayPath)] = {};
    for (size_t i = 0; i < std::size(kPlayPath); ++i)
    {
        composites[i] = GetCompositeState(kPlayPath[i].m_composite);
        // The whole path is checked before anything is applied, so outside play this call changes
        // nothing.
        if (composites[i] == nullptr || composites[i]->GetCurrentStateId() != kPlayPath[i].m_current)
        {
            return;
        }
    }
    for (CompositeGameState* composite : composites)
    {
        // One switch ends the advance, because the path checked above may no longer hold; the
        // session's ticker does not move on this call.
        if (composite->ApplyPendingSwitch())
        {
            return;
        }
    }
    // The cast goes sideways from GameState to another base of the same object, and gives null
    // when the state lacks that base or the slot is empty.
    if (auto* session = dynamic_cast<SessionTickerOwner*>(GetService<GameState>(EService_SessionController)))
    {
        session->AdvanceSessionTicker(step);
    }
}

static const StaticRegistration s_registration{[] { RegisterService(&CreateOnHeap<GameRoot>, EService_GameRoot); }};
