// The game run over the demo tree on the null backends: in play the game world steps the in-game
// state once per world step, and the in-game view draws the main view every frame.
#include "app/GameMain.h"
#include "game/session/SessionController.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/services/RendererServiceFacade.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/frame/InGameView.h"
#include "world/WorldServiceIds.h"

#include <gtest/gtest.h>

namespace
{
/// What the run saw when play ended.
struct WorldRunSeen
{
    int m_views = 0;
    int32_t m_worldSteps = -1;
    int32_t m_clockSteps = -1;
    uint32_t m_framesWhileShown = 0;
    uint32_t m_drawnFrames = 0;
};
WorldRunSeen s_seen;

/// The in-game view, remembering at its end the frames rendered in its life, the frames it drew,
/// and the world steps the session controller and the game clock counted.
class WatchedInGameView final : public InGameView
{
public:
    void Initialise(uint32_t hudWord, bool suspended) override
    {
        InGameView::Initialise(hudWord, suspended);
        ++s_seen.m_views;
        if (const RendererServiceFacade* renderer = GetRendererServiceFacade())
            m_firstFrame = renderer->GetFrameCounter();
    }
    ~WatchedInGameView() override
    {
        if (const RendererServiceFacade* renderer = GetRendererServiceFacade())
            s_seen.m_framesWhileShown = renderer->GetFrameCounter() - m_firstFrame;
        s_seen.m_drawnFrames = GetGameViewFrames() + GetWaitingFrames();
        if (const GameClock* clock = GameClock::Get())
            s_seen.m_clockSteps = clock->m_worldTickCount;
        if (const auto* controller = dynamic_cast<const SessionController*>(
                GetService<GameState>(EService_SessionController)))
            s_seen.m_worldSteps = controller->GetWorldSteps();
    }

private:
    uint32_t m_firstFrame = 0;
};

/// World steps of play the run waits for before it quits.
constexpr int32_t kWorldRunSteps = 60;

/// Called once a frame: posts "quit" once play has taken its world steps; remembers where the run
/// stood.
struct WorldRunWatch
{
    void OnFrame()
    {
        const SessionController* const session = PlaySession();
        if (m_quitPosted || session == nullptr)
            return;
        m_stepsSeen = session->GetWorldSteps();
        if (m_stepsSeen >= kWorldRunSteps)
            PostQuitOnce(m_quitPosted);
    }

    int32_t m_stepsSeen = -1; ///< -1 while play has not begun
    bool m_quitPosted = false;
};
} // namespace

TEST(WorldRun, TheInGameStateStepsOncePerWorldStepAndTheViewDrawsEveryFrame)
{
    s_seen = WorldRunSeen{};
    WorldRunWatch watch;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0, [&watch] { watch.OnFrame(); }), kRunQuitFrameBound, [] {
        RegisterService(&CreateOnHeap<WatchedInGameView, InGameView>, EWorldService_InGameView);
    });

    ASSERT_TRUE(watch.m_quitPosted) << "the run ended by its frame bound with " << watch.m_stepsSeen
                                    << " world steps of play (-1: play never began)";
    EXPECT_EQ(s_seen.m_views, 1) << "one stretch of play";
    EXPECT_GE(s_seen.m_worldSteps, kWorldRunSteps) << "the world stepped in play";
    EXPECT_EQ(s_seen.m_clockSteps, s_seen.m_worldSteps) << "one in-game state update per world step";
    EXPECT_GT(s_seen.m_framesWhileShown, 0u);
    EXPECT_EQ(s_seen.m_drawnFrames, s_seen.m_framesWhileShown) << "the main view drew through the in-game view every frame";
}
