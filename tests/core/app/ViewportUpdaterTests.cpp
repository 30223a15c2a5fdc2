/*
 * Checks that ViewportUpdater makes a screen view, places it for the display aspect and draws its
 * hooks through it. The fixture puts a recording renderer, an event dispatcher and a platform
 * service into their slots before an updater is built, since the updater works with them from its
 * constructor on. After that an aspect change takes effect only when the update event is posted.
 * Frames run from the renderer to the hook it got with the view, and from there to the hooks added
 * to the updater.
 */
#include "core/time/EventDispatcher.h"
#include "core/files/FileSystemLocale.h"
#include "core/platform/PlatformService.h"
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/app/views/ViewportUpdater.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An invented address, which is only compared and recorded here.
RenderView* const kScreenView = reinterpret_cast<RenderView*>(uintptr_t{0x5C});

/// A renderer that makes one screen view and records what is done to it.
class RecordingRenderer final : public RendererService, public ScreenViewRenderer
{
public:
    bool CreateDevice() override { return true; }
    // Draws through the hook handed over in CreateScreenView, so a test can run a frame by hand.
    // Without a view there is nothing to call.
    void RenderFrame() override
    {
        if (m_hook != nullptr && m_view != nullptr)
            m_hook->Draw(m_view);
    }
    void Detach() override {}
    int32_t Resize(int, int) override { return 0; }
    uint32_t GetFrameCounter() const override { return 0; }
    bool SetRenderMode(uint32_t /*mode*/) override { return true; }
    uint32_t GetRenderMode() const override { return ERenderMode_Normal; }

    RenderView* CreateScreenView(ViewDrawHook* hook) override
    {
        ++m_created;
        m_hook = hook;
        m_view = kScreenView;
        return m_view;
    }
    // Takes the address of the caller's pointer and nulls it, so a second call with the same
    // pointer returns early and is not recorded twice.
    void DestroyView(RenderView** view) override
    {
        if (view == nullptr || *view == nullptr)
            return;
        // Recorded before the pointer is cleared, as the address would be lost afterwards.
        m_destroyed.push_back(*view);
        *view = nullptr;
        m_view = nullptr;
        m_hook = nullptr;
    }
    void SetViewportOrigin(RenderView* view, float x, float y) override
    {
        EXPECT_EQ(view, m_view);
        m_originX = x;
        m_originY = y;
        ++m_placements;
    }
    void SetViewportSize(RenderView* view, float width, float height) override
    {
        EXPECT_EQ(view, m_view);
        m_width = width;
        m_height = height;
    }

    int m_created = 0;
    // Counts origin calls only, so placing a view once adds one even though the size is set as
    // well.
    int m_placements = 0;
    std::vector<RenderView*> m_destroyed;
    ViewDrawHook* m_hook = nullptr;
    RenderView* m_view = nullptr;
    // Values of -1 match neither the letterbox nor the full screen, so a placement that did not
    // happen cannot pass for one.
    float m_originX = -1.0f, m_originY = -1.0f, m_width = -1.0f, m_height = -1.0f;
};

// Adds its letter to a shared string, which then spells out the drawing order.
class RecordingHook final : public ViewDrawHook
{
public:
    RecordingHook(char name, std::string& log) : m_name(name), m_log(log) {}
    void Draw(RenderView* view) override
    {
        EXPECT_EQ(view, kScreenView);
        m_log += m_name;
    }

private:
    char m_name;
    std::string& m_log;
};

/// Renderer, event dispatcher and platform service in their slots.
class ViewportUpdaterTest : public testing::Test
{
protected:
    // Remembers what the slots held before replacing it. m_previousLocale is declared ahead of
    // m_platform, so the locale is read before the fixture's platform service is constructed.
    ViewportUpdaterTest()
        : m_previousLocale(GetFileSystemLocale()), m_previousRenderer(GetService<RendererService>(EService_RendererService)),
          m_previousEvents(GetService<EventDispatcher>(EService_EventDispatcher)),
          m_previousPlatform(GetService<PlatformService>(EService_PlatformService))
    {
        SetService<RendererService>(EService_RendererService, &m_renderer);
        SetService<EventDispatcher>(EService_EventDispatcher, &m_events);
        SetService<PlatformService>(EService_PlatformService, &m_platform);
    }
    ~ViewportUpdaterTest() override
    {
        // The slots are restored while the fixture's own services are still alive; the members are
        // destroyed only after this body.
        SetService<RendererService>(EService_RendererService, m_previousRenderer);
        SetService<EventDispatcher>(EService_EventDispatcher, m_previousEvents);
        SetService<PlatformService>(EService_PlatformService, m_previousPlatform);
        InstallFileSystemLocale(m_previousLocale);
    }

    // Exact comparison is fine here, since 0.125 and 0.75 have exact binary values. The height is
    // that of a 16:9 picture on a 4:3 screen: (4/3) / (16/9) = 0.75, which leaves (1 - 0.75) / 2 =
    // 0.125 above and below.
    bool IsLetterboxed() const
    {
        return m_renderer.m_originX == 0.0f && m_renderer.m_originY == 0.125f && m_renderer.m_width == 1.0f &&
               m_renderer.m_height == 0.75f;
    }
    bool IsFullScreen() const
    {
        return m_renderer.m_originX == 0.0f && m_renderer.m_originY == 0.0f && m_renderer.m_width == 1.0f &&
               m_renderer.m_height == 1.0f;
    }

    const FileSystemLocale* m_previousLocale;
    RendererService* m_previousRenderer;
    EventDispatcher* m_previousEvents;
    PlatformService* m_previousPlatform;
    RecordingRenderer m_renderer;
    EventDispatcher m_events;
    PlatformService m_platform;
};

TEST_F(ViewportUpdaterTest, MakesALetterboxedScreenViewAt4By3)
{
    ViewportUpdater updater;
    EXPECT_EQ(m_renderer.m_created, 1);
    EXPECT_EQ(updater.GetView(), kScreenView);
    EXPECT_TRUE(IsLetterboxed());
    // The band runs from 1/8 to 7/8 of the screen height.
    EXPECT_FLOAT_EQ(m_renderer.m_originY + m_renderer.m_height, 0.875f);
}

TEST_F(ViewportUpdaterTest, UpdateViewportsPlacesTheViewForTheCurrentAspect)
{
    ViewportUpdater updater;
    m_platform.SetDisplayAspect(EDisplayAspect_SixteenByNine);
    EXPECT_TRUE(IsLetterboxed());   // nothing changes until the event
    // Posted in capitals here and in small letters below; both must match, so the event name is
    // compared without regard to case.
    m_events.Post("UPDATE_VIEWPORTS");
    EXPECT_TRUE(IsFullScreen());

    m_platform.SetDisplayAspect(EDisplayAspect_Letterbox);
    m_events.Post("update_viewports");
    EXPECT_TRUE(IsLetterboxed());

    // Neither the name lacking its last letter nor the size event may place the view. The aspect
    // is changed first, so a wrong update would show as a full screen as well as in the count.
    const int placements = m_renderer.m_placements;
    m_platform.SetDisplayAspect(EDisplayAspect_SixteenByNine);
    m_events.Post("update_viewport");
    m_events.Post("window_size 800 600");
    EXPECT_EQ(m_renderer.m_placements, placements);
    EXPECT_TRUE(IsLetterboxed());
}

TEST_F(ViewportUpdaterTest, StartsFullScreenAt16By9)
{
    // Set before the updater exists, so the first placement must come from its constructor and not
    // from an event.
    m_platform.SetDisplayAspect(EDisplayAspect_SixteenByNine);
    ViewportUpdater updater;
    EXPECT_TRUE(IsFullScreen());
}

TEST_F(ViewportUpdaterTest, DrawsTheHooksInTheOrderAdded)
{
    std::string log;
    RecordingHook a('a', log), b('b', log), c('c', log);
    ViewportUpdater updater;
    // Added in an order that is not alphabetical, so sorting the hooks would be noticed. The
    // repeated b neither draws twice nor moves to the back.
    updater.AddHook(&b);
    updater.AddHook(&a);
    updater.AddHook(&b);   // already there
    updater.AddHook(&c);
    m_renderer.RenderFrame();
    EXPECT_EQ(log, "bac");

    updater.RemoveHook(&a);
    // Removing a hook that is already gone must leave the others alone.
    updater.RemoveHook(&a);
    m_renderer.RenderFrame();
    // The log was not cleared, so it holds "bac" from the first frame and "bc" from the second.
    EXPECT_EQ(log, "bacbc");
    EXPECT_EQ(updater.HookCount(), 2u);
}

TEST_F(ViewportUpdaterTest, DestructionReleasesTheViewAndStopsListening)
{
    {
        ViewportUpdater updater;
        EXPECT_EQ(m_events.ListenerCount(), 1u);
    }
    EXPECT_EQ(m_events.ListenerCount(), 0u);
    // Exactly one entry means the view was released once.
    EXPECT_EQ(m_renderer.m_destroyed, std::vector<RenderView*>{kScreenView});
    const int placements = m_renderer.m_placements;
    // With the listener gone, this post must not reach the destroyed updater.
    m_events.Post("update_viewports");
    EXPECT_EQ(m_renderer.m_placements, placements);
}

TEST_F(ViewportUpdaterTest, IsMadeByItsServiceNumber)
{
    ViewportUpdater* updater = StoreCreatedService<ViewportUpdater>(EService_ViewportUpdater);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->GetView(), kScreenView);
    // Destroying by service number has to run the updater's destructor, which is seen in the view
    // being released.
    DestroyService<ViewportUpdater>(EService_ViewportUpdater);
    EXPECT_EQ(m_renderer.m_destroyed.size(), 1u);
}

TEST(ViewportUpdaterWithoutRendererTest, HasNoViewAndDrawsNothing)
{
    RendererService* const previous = GetService<RendererService>(EService_RendererService);
    // The slot stays empty for the updater's whole life, so its construction, event handling and
    // destruction all have to cope without a renderer.
    SetService<RendererService>(EService_RendererService, nullptr);
    {
        ViewportUpdater updater;
        EXPECT_EQ(updater.GetView(), nullptr);
        // Called directly, so the handler runs whether or not the updater is registered with a
        // dispatcher.
        updater.OnEvent("update_viewports", "");
    }
    SetService<RendererService>(EService_RendererService, previous);
}
}  // namespace
