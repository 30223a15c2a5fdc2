// The game run over the demo tree on the null backends: in play the game world steps the in-game
// state once per world step, and the in-game view draws the main view every frame.
#include "app/GameMain.h"
#include "game/session/SessionController.h"
#include "core/app/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/services/RendererServiceFacade.h"
#include "tests/support/app/DemoTreeRunFixture.h"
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

class WorldRun : public DemoTreeRunFixture
{
};
} // namespace

TEST_F(WorldRun, TheInGameStateStepsOncePerWorldStepAndTheViewDrawsEveryFrame)
{
    s_seen = WorldRunSeen{};
    for (const DemoFile& file : DemoDataFiles())
        ASSERT_TRUE(AddTreeFile(file, ReadTreeFile(file)));
    RegisterService(&CreateOnHeap<WatchedInGameView, InGameView>, EWorldService_InGameView);
    FrameLimitVariable frames("120");

    EXPECT_EQ(GameMain(), 0);

    EXPECT_EQ(s_seen.m_views, 1) << "one stretch of play";
    EXPECT_GT(s_seen.m_worldSteps, 0) << "the world stepped in play";
    EXPECT_EQ(s_seen.m_clockSteps, s_seen.m_worldSteps) << "one in-game state update per world step";
    EXPECT_GT(s_seen.m_framesWhileShown, 0u);
    EXPECT_EQ(s_seen.m_drawnFrames, s_seen.m_framesWhileShown) << "the main view drew through the in-game view every frame";
}
