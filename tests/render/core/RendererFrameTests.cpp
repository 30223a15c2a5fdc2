/*
 * Runs whole frames on the null backend and checks the order of their steps. The draw hook, the
 * render queue and the target resolver append to one shared vector of strings, so a single
 * comparison shows how drawing, sorting, target switches and execution interleave, while device
 * calls are counted apart through Log(). The frame-order tests create the device and the views
 * first, then clear the text log, so that it holds just the frame under test. The last test needs
 * no renderer and steps the frame counter of a RendererState by hand.
 */
#include "tests/render/core/RendererTestFixture.h"

#include "render/effects/binders/BinderViewSource.h"

#include <algorithm>
#include <map>

namespace
{
/// Logs every target the frame switches to ("target <key>"); the surfaces stay the current ones.
class LoggingTargetResolver final : public RenderTargetResolver
{
public:
    explicit LoggingTargetResolver(std::vector<std::string>& log) : m_log(log) {}
    bool Resolve(uint64_t key, PoolHandle& colour, PoolHandle& depth) override
    {
        m_log.push_back("target " + std::to_string(key));
        colour = kNoHandle;
        depth = kNoHandle;
        return true;
    }

private:
    std::vector<std::string>& m_log;
};
}

class RendererFrameTest : public RendererTest
{
protected:
    // The base class has already built m_renderer, and the queue and resolver below are built
    // before this body runs, so complete objects are handed over.
    RendererFrameTest()
    {
        m_renderer.SetFrameQueue(&m_queue);
        m_renderer.SetTargetResolver(&m_resolver);
    }

    // Must stay ahead of the three loggers: each takes a reference to it in its initialiser.
    std::vector<std::string> m_log;
    LoggingDrawHook m_hook{m_log};
    LoggingFrameQueue m_queue{m_log};
    LoggingTargetResolver m_resolver{m_log};
};

TEST_F(RendererFrameTest, ViewsRenderLowestFirstAndExecuteHighestFirst)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    RenderView* views[3] = {};
    for (RenderView*& view : views)
        m_renderer.CreateBackBufferView(view, &m_hook);
    // Leaves a gap at id 1, which both the drawing pass and the execution pass have to skip.
    m_renderer.DestroyView(views[1]);
    m_log.clear();

    m_renderer.RenderFrame();

    // The back buffer's views name the screen's render-target pair.
    const uint64_t screenKey = m_renderer.GetBackBuffer().m_targetKey;
    // With a key of 0 the list below would also match a frame that switched to target 0.
    EXPECT_NE(screenKey, 0u);
    const std::string screen = "target " + std::to_string(screenKey);
    // Views 0 and 2 share the screen's key, so the target is switched once, before "execute 2",
    // and not again for view 0.
    const std::vector<std::string> expected = {"reset ids", "clear",     "draw 0 first", "draw 2",    "commands",
                                               "reset buffers", "sort", screen, "execute 2", "execute 0", "end views"};
    EXPECT_EQ(m_log, expected);
    // The hook keeps just the viewport of its latest call, here the one for view 2.
    EXPECT_EQ(m_hook.m_lastViewport.m_width, uint32_t(kWindowWidth));
    EXPECT_EQ(Log().Count(EGraphicsCall_Present), 1u);
    EXPECT_EQ(m_state.GetFrameCounter(), 1u);
    m_renderer.DestroyView(views[0]);
    m_renderer.DestroyView(views[2]);
}

TEST_F(RendererFrameTest, ASharedTargetIsClearedOnceAndItsSceneStaysOpen)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    // The first member becomes the render-target key, which is why the log later reads "target 5".
    TextureObject texture{5, 0, 0};
    TextureObject* target = &texture;
    RenderView* views[4] = {};
    m_renderer.CreateBackBufferView(views[0], nullptr);   // id 0: back buffer (the screen's key)
    m_renderer.CreateView(views[1], nullptr, &target);    // id 1: key 5
    m_renderer.CreateView(views[2], nullptr, &target);    // id 2: key 5
    m_renderer.CreateBackBufferView(views[3], nullptr);   // id 3: back buffer again
    Log().Clear();
    m_log.clear();

    m_renderer.RenderFrame();

    // Drops the drawing half of the frame and "sort" itself, leaving the execution pass.
    std::vector<std::string> execution(std::find(m_log.begin(), m_log.end(), "sort") + 1, m_log.end());
    const std::string screen = "target " + std::to_string(m_renderer.GetBackBuffer().m_targetKey);
    // Ids 3, 2, 1, 0 carry the keys screen, 5, 5, screen. Equal neighbours share one switch and
    // one open scene, which gives three switches and three scene pairs. The second visit to the
    // screen for view 0 opens a scene but must not clear, or it would wipe what view 3 has drawn.
    const std::vector<std::string> expected = {screen, "execute 3", "target 5",  "execute 2",
                                               "execute 1", screen, "execute 0", "end views"};
    EXPECT_EQ(execution, expected);
    EXPECT_EQ(Log().Count(EGraphicsCall_BeginScene), 3u);
    EXPECT_EQ(Log().Count(EGraphicsCall_EndScene), 3u);
    EXPECT_EQ(Log().Count(EGraphicsCall_Clear), 2u) << "the back buffer and key 5, once each";
    for (RenderView*& view : views)
        m_renderer.DestroyView(view);
}

TEST_F(RendererFrameTest, EveryFrameEmptiesTheShadowFocusOfEachRegisteredView)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    RenderView* views[2] = {};
    for (RenderView*& view : views)
        m_renderer.CreateBackBufferView(view, nullptr);
    Matrix44 focus = Matrix44::Identity();
    focus.m_rows[3] = {5.0f, 0.0f, 5.0f, 1.0f};
    for (RenderView* view : views)
        view->AddShadowFocus(focus);
    // Without a stored focus beforehand, the zero expected after the frame would prove nothing.
    ASSERT_EQ(views[1]->GetParameters().GetShadowFocus().m_count, 1u);

    m_renderer.RenderFrame();

    for (RenderView* view : views)
        EXPECT_EQ(view->GetParameters().GetShadowFocus().m_count, 0u) << "view " << view->GetId();
    for (RenderView*& view : views)
        m_renderer.DestroyView(view);
}

TEST_F(RendererFrameTest, TheStartedRendererShowsTheBindersItsViewsUntilItShutsDown)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    RenderView* view = nullptr;
    m_renderer.CreateBackBufferView(view, nullptr);
    Matrix44 camera = Matrix44::Identity();
    camera.m_rows[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    view->SetCamera(camera);
    // Read from the view itself, so the test need not repeat the projection maths.
    const Matrix44 expected = view->GetParameters().GetCamera().m_worldToScreen;

    EXPECT_EQ(BinderViewSource::Get().GetCameraToWorld(view->GetId()).m_rows[3].z, 3.0f);
    EXPECT_EQ(BinderViewSource::Get().GetWorldToScreen(view->GetId()).m_rows[3].z, expected.m_rows[3].z);
    m_renderer.DestroyView(view);
    m_renderer.Shutdown();
    // The id is written as 0 because DestroyView has nulled the pointer; the view, being the first
    // one made, had that id.
    EXPECT_EQ(BinderViewSource::Get().GetCameraToWorld(0).m_rows[3].z, 0.0f) << "the default source again";
}

TEST(RendererStateFrameCounter, UnloadDelayCountsFramesAcrossTheWrap)
{
    RendererState state;
    for (int i = 0; i < 2; ++i)
        state.AdvanceFrameCounter();
    // Counter 2: a stamp taken 4 frames earlier (before the wrap) has passed, one 3 frames earlier has not.
    EXPECT_TRUE(state.HasFramesPassedSince(0xFFFFFFFEu));
    EXPECT_FALSE(state.HasFramesPassedSince(0xFFFFFFFFu));
    // A stamp equal to the counter is 0 frames old.
    EXPECT_FALSE(state.HasFramesPassedSince(2));
    state.AdvanceFrameCounter();
    state.AdvanceFrameCounter();
    // The counter is now 4, so a stamp of 0 is exactly 4 frames old and passes without any wrap.
    EXPECT_TRUE(state.HasFramesPassedSince(0));
}
