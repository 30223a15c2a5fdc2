// The game run on the null graphics backend with the real renderer: the root of the game flow keeps
// the viewport updater, whose screen view the renderer makes and draws every frame.
#include "app/GameMain.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/services/RendererServiceFacade.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/PlaySessionScript.h"

#include <gtest/gtest.h>

namespace
{
/// What the updater of the last run saw.
struct ViewportRunSeen
{
    bool m_made = false;
    RenderView* m_view = nullptr;
    bool m_viewIsTheRenderers = false;
    bool m_screenType = false;
    float m_top = -1.0f;
    float m_height = -1.0f;
    int m_draws = 0;
    bool m_drewItsOwnView = true;
    bool m_destroyed = false;
};
ViewportRunSeen s_viewportSeen;

/// Counts the frames in which the updater hands it the view, and ends the game after a few.
class CountingHook final : public ViewDrawHook
{
public:
    static constexpr int kDrawsBeforeQuit = 3;

    void Draw(RenderView* view) override
    {
        ++s_viewportSeen.m_draws;
        s_viewportSeen.m_drewItsOwnView = s_viewportSeen.m_drewItsOwnView && view == s_viewportSeen.m_view;
        if (s_viewportSeen.m_draws == kDrawsBeforeQuit)
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};

/// The game's own viewport updater with one hook added: everything else is the real service.
class ObservedViewportUpdater final : public ViewportUpdater
{
public:
    ObservedViewportUpdater()
    {
        s_viewportSeen.m_made = true;
        s_viewportSeen.m_view = GetView();
        if (RendererServiceFacade* renderer = GetRendererServiceFacade(); renderer != nullptr && GetView() != nullptr)
        {
            s_viewportSeen.m_viewIsTheRenderers = renderer->GetRenderer().GetView(GetView()->GetId()) == GetView();
            s_viewportSeen.m_screenType = GetView()->GetType() == RenderView::kTypeScreen;
            s_viewportSeen.m_top = GetView()->GetViewportY();
            s_viewportSeen.m_height = GetView()->GetViewportHeight();
        }
        AddHook(&m_hook);
    }
    ~ObservedViewportUpdater() override
    {
        RemoveHook(&m_hook);
        s_viewportSeen.m_destroyed = true;
    }

private:
    CountingHook m_hook;
};

/// The window stays in front and time moves a fixed step each frame: the game plays through its
/// level load, which pauses the game behind other windows again when it ends.
class ViewportUpdaterRunTest : public GameMainFixture
{
protected:
    ViewportUpdaterRunTest() : GameMainFixture(FrameClockedParts(1.0 / 60.0)) {}

    void SetUp() override
    {
        s_viewportSeen = ViewportRunSeen{};
        RegisterService(&CreateOnHeap<ObservedViewportUpdater, ViewportUpdater>, EService_ViewportUpdater);
        FrameLimitVariable::Set(kRunQuitFrameBound);
    }
};
} // namespace

TEST_F(ViewportUpdaterRunTest, TheGameRootsUpdaterMakesItsScreenViewThroughTheRendererAndItsHooksDraw)
{
    EXPECT_EQ(GameMain(), 0);

    ASSERT_TRUE(s_viewportSeen.m_made) << "the root of the game flow makes the viewport updater";
    ASSERT_NE(s_viewportSeen.m_view, nullptr) << "the renderer service makes the updater's screen view";
    EXPECT_TRUE(s_viewportSeen.m_viewIsTheRenderers);
    EXPECT_TRUE(s_viewportSeen.m_screenType);
    // The platform's display aspect is 4:3 unless set: the letterbox band.
    EXPECT_EQ(s_viewportSeen.m_top, ViewportUpdater::kLetterboxTop);
    EXPECT_EQ(s_viewportSeen.m_height, ViewportUpdater::kLetterboxHeight);
    EXPECT_GE(s_viewportSeen.m_draws, CountingHook::kDrawsBeforeQuit) << "the renderer draws the view through the hooks";
    EXPECT_TRUE(s_viewportSeen.m_drewItsOwnView);
    EXPECT_TRUE(s_viewportSeen.m_destroyed) << "leaving the root takes the updater away";
    EXPECT_EQ(GetService<ViewportUpdater>(EService_ViewportUpdater), nullptr);
}
