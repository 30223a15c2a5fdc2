// The game run on the demo tree with the real renderer on the null backend, at noon, the camera
// looking at the sun: the HUD screen's two views come first, so the game's own view is the one the
// renderer post-processes; its occlusion query around the sun runs every frame, and the sky's flare
// takes the visible fraction the device answers.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "control/camera/modes/MainCamera.h"
#include "effects/world/DomeSkyRenderer.h"
#include "effects/world/MoodTimeOfDay.h"
#include "platform/null/NullGraphicsSystem.h"
#include "render/core/RenderView.h"
#include "render/device/OcclusionQueries.h"
#include "render/device/RenderDevice.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tools/content/DemoRing.h"
#include "world/frame/InGameView.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "ui/hud/HudScreen.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

namespace
{
/// Samples every query of the run answers.
constexpr uint32_t kSunSamples = 2000;
constexpr int kQueuedAnswers = 4000;

/// What one world step of play saw.
struct SunQuerySeen
{
    int32_t m_steps = 0;
    bool m_gameViewPostProcessed = true;
    bool m_hudViewsPlain = true;
    uint32_t m_completedQueries = 0;
    float m_visibleFraction = 0.0f;
    float m_flare = 0.0f;
    float m_expectedFlare = 0.0f;
    float m_backBufferArea = 0.0f;
};
SunQuerySeen s_sunQuery;

/// Above the start, looking towards the sun.
class SunFacingCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override
    {
        const Vector4 eye{DemoRing::kStartPosition[0], 6.0f, DemoRing::kStartPosition[2], 1.0f};
        const auto* const time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
        const Vector4 travel = time != nullptr ? time->GetSunDirection() : Vector4{0.0f, -1.0f, 0.0f, 0.0f};
        Matrix44 frame;
        frame.MakeLookAt(eye, eye.Subtract(travel.Scale3(100.0f)), {0.0f, 1.0f, 0.0f, 0.0f});
        frame.m_rows[3].w = 1.0f;
        return frame;
    }
};

/// Looks at the views, the queries and the sky at every world step of play.
class SunQueryCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        const auto* const view = GetService<InGameView>(EWorldService_InGameView);
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState || view == nullptr ||
            view->GetView() == nullptr)
            return;
        ++s_sunQuery.m_steps;
        s_sunQuery.m_gameViewPostProcessed &= view->GetView()->GetParameters().GetPostProcessing();
        auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        const auto* const hud = overlays != nullptr ? overlays->GetHudScreen() : nullptr;
        s_sunQuery.m_hudViewsPlain &= hud != nullptr && hud->GetScreenView() != nullptr && hud->GetMapView() != nullptr &&
                                      !hud->GetScreenView()->GetParameters().GetPostProcessing() &&
                                      !hud->GetMapView()->GetParameters().GetPostProcessing();
        s_sunQuery.m_completedQueries = GetRenderDevice().GetOcclusionQueries().GetCompletedCount();
        s_sunQuery.m_visibleFraction = GetPublishedVisibleFraction();
        s_sunQuery.m_backBufferArea =
            float(GetRenderDevice().GetBackBufferWidth()) * float(GetRenderDevice().GetBackBufferHeight());
        if (const auto* sky = dynamic_cast<const DomeSkyRenderer*>(GetServiceInSlot<SkyRenderer>(EService_SkyRenderer)))
        {
            s_sunQuery.m_flare = sky->GetLastFlareStrength();
            const Matrix44& flare = sky->GetFlarePoint().m_current;
            s_sunQuery.m_expectedFlare =
                DomeSkyRenderer::FlareStrength(view->GetView()->Project(flare.m_rows[3]), s_sunQuery.m_visibleFraction);
        }
    }
};
} // namespace

TEST(SunQueryRun, TheGamesOwnViewRunsTheSunsOcclusionQueryEveryFrameAndTheFlareTakesItsAnswer)
{
    s_sunQuery = {};
    PublishVisibleFraction(0.0f);
    LevelData::Get().Reset();
    PlatformParts parts = FrameClockedParts(1.0 / 60.0);
    auto& graphics = static_cast<NullGraphicsSystem&>(*parts.m_graphics);
    for (int i = 0; i < kQueuedAnswers; ++i)
        graphics.QueueOcclusionResult(kSunSamples);
    EnvironmentVariable noon(MoodTimeOfDay::kHourVariable, "12");
    RunGameOverDemoTree(std::move(parts), "90", [] {
        RegisterService(&CreateOnHeap<SunQueryCountdown, CountdownTimer>, EService_CountdownTimer);
        SetCameraFactory(+[]() -> Camera* { return new SunFacingCamera(); });
    });
    UseMainCamera();
    LevelData::Get().Reset();

    ASSERT_GT(s_sunQuery.m_steps, 20) << "play ran";
    EXPECT_TRUE(s_sunQuery.m_gameViewPostProcessed);
    EXPECT_TRUE(s_sunQuery.m_hudViewsPlain) << "the HUD screen's two views, made first, stay plain";
    EXPECT_GT(s_sunQuery.m_completedQueries, 10u) << "a query a frame, read a frame or more later";
    ASSERT_GT(s_sunQuery.m_backBufferArea, 0.0f);
    EXPECT_FLOAT_EQ(s_sunQuery.m_visibleFraction, float(kSunSamples) / s_sunQuery.m_backBufferArea);
    EXPECT_GT(s_sunQuery.m_flare, 0.0f) << "the sun in the middle of the view, visible";
    // The flare drawn between two mood steps stands a little off the latest placement.
    EXPECT_NEAR(s_sunQuery.m_flare, s_sunQuery.m_expectedFlare, 0.05f * s_sunQuery.m_expectedFlare);
    PublishVisibleFraction(0.0f);
}
