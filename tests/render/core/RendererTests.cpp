/*
 * Checks the renderer's services around the frame: device creation and its error messages,
 * viewport sizing, render modes, screen capture, resource and view slots, the console command and
 * view statistics. Failures are provoked by changing the null backend or the window before
 * CreateDevice is called. Most tests use the fixture's renderer with its own RendererState, but
 * the two tests of the capture texture build a default Renderer, because that texture lives in
 * process-wide pools and tables. The render mode switches and the occluder switch are global too,
 * so tests that depend on them set them first.
 */
#include "tests/render/core/RendererTestFixture.h"

#include "core/app/application/ApplicationGlobals.h"
#include "platform/graphics/DeviceSurface.h"
#include "render/device/DynamicRing.h"
#include "render/device/HandlePools.h"
#include "render/device/Texture.h"
#include "platform/graphics/DeviceTexture.h"
#include "tests/support/TestNames.h"

// ---- Device creation ----------------------------------------------------------------------------

struct CreationFailureCase
{
    // Becomes the generated test's name, so it has to be unique and made of characters GoogleTest
    // accepts there.
    const char* m_name;
    // A plain function pointer, so the lambdas below cannot capture; whatever they change has to
    // come in through the two arguments.
    void (*m_arrange)(RendererTest& test, NullGraphicsConfig& config);
    const char* m_text;
    // Whether the message box is expected to have the game window as its owner. This is false just
    // for the case that takes the window away.
    bool m_owned;
};

// The helpers are public because the case lambdas stand outside the class and could not reach the
// fixture's protected members. The lambdas cast RendererTest down to this type, which holds
// because the suite is instantiated with this fixture alone.
class RendererCreationFailureTest : public RendererTest, public testing::WithParamInterface<CreationFailureCase>
{
public:
    // Undoes the registration made by the fixture's constructor. m_window keeps its handle, so the
    // test can still tell the window from a null owner.
    void ClearWindow() { SetRendererWindow(nullptr); }
    // Leaves the adapter and its modes as configured, so it is the CreateDevice call itself that
    // answers with a failure.
    void RefuseDevice() { Graphics().QueueResult(EGraphicsCall_CreateDevice, kDeviceNotAvailable); }
};

TEST_P(RendererCreationFailureTest, ShowsItsMessageOverTheWindowAndAnswersFalse)
{
    // Has to come before CreateDevice, which meets the altered window, configuration or queued
    // result.
    GetParam().m_arrange(*this, Graphics().GetConfig());

    EXPECT_FALSE(m_renderer.CreateDevice());

    // Exactly one box: a failed creation reports itself once, whatever step it stopped at.
    ASSERT_EQ(Windows().GetMessageBoxes().size(), 1u);
    const RecordedMessageBox& box = Windows().GetMessageBoxes()[0];
    EXPECT_EQ(box.m_text, GetParam().m_text);
    EXPECT_EQ(box.m_caption, "ERROR");
    EXPECT_EQ(box.m_icon, EMessageBoxIcon_Error);
    EXPECT_EQ(box.m_owner, GetParam().m_owned ? m_window : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RendererCreationFailureTest,
    testing::Values(
        CreationFailureCase{"NoWindow",
                            [](RendererTest& test, NullGraphicsConfig&) {
                                static_cast<RendererCreationFailureTest&>(test).ClearWindow();
                            },
                            "Failed to create DirectX.\n\nUnknown error occurred.", false},
        CreationFailureCase{"NoAdapter", [](RendererTest&, NullGraphicsConfig& config) { config.m_adapters.clear(); },
                            "Failed to create DirectX.\n\nNo supported display adapter present.", true},
        CreationFailureCase{"NoModeInRange",
                            [](RendererTest&, NullGraphicsConfig& config) {
                                // The mode list is not empty, yet its single 320 x 200 entry does
                                // not qualify, and the user sees the same text as with no adapter
                                // at all.
                                config.m_adapters[0].m_modes = {DisplayMode{320, 200, 60, EFormat_X8R8G8B8}};
                            },
                            "Failed to create DirectX.\n\nNo supported display adapter present.", true},
        CreationFailureCase{"DeviceRefused",
                            [](RendererTest& test, NullGraphicsConfig&) {
                                static_cast<RendererCreationFailureTest&>(test).RefuseDevice();
                            },
                            "Failed to create DirectX.\n\nNo supported display adapter present.", true},
        CreationFailureCase{"NoCompressedFiltering",
                            [](RendererTest&, NullGraphicsConfig& config) {
                                // One refusal for each compressed format, limited to the filter
                                // query on textures. The adapter and its modes stay usable, so
                                // creation gets as far as the filtering message.
                                for (EFormat format : {EFormat_Dxt1, EFormat_Dxt2, EFormat_Dxt3, EFormat_Dxt4, EFormat_Dxt5})
                                    config.m_adapters[0].m_formatAnswers.push_back(NullFormatAnswer{
                                        format, EUsage_QueryFilter, EResourceType_Texture, kDeviceNotAvailable});
                            },
                            "Failed to create DirectX.\n\nYour display adapter does not support the required filtering "
                            "levels.",
                            true},
        CreationFailureCase{"NoShaders",
                            [](RendererTest&, NullGraphicsConfig& config) {
                                // Version 1.0 lies just under the 1.1 that the message asks for,
                                // which tests the boundary rather than an absent shader unit.
                                config.m_adapters[0].m_caps.m_pixelShaderVersion = PixelShaderVersion(1, 0);
                            },
                            "Failed to create DirectX.\n\nYour display adapter does not support pixel shader v1.1 or "
                            "higher.",
                            true}),
    [](const testing::TestParamInfo<CreationFailureCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(RendererTest, WindowedCreationSizesTheViewportToTheClientArea)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    // An empty list tells a clean start from one that succeeded but still showed an error.
    EXPECT_TRUE(Windows().GetMessageBoxes().empty());
    EXPECT_EQ(m_renderer.GetWindowHandle(), m_window);
    const RenderViewport& viewport = m_renderer.GetViewport();
    EXPECT_EQ(viewport.m_x, 0u);
    EXPECT_EQ(viewport.m_width, uint32_t(kWindowWidth));
    EXPECT_EQ(viewport.m_height, uint32_t(kWindowHeight));
    EXPECT_EQ(viewport.m_maxZ, 1.0f);
}

TEST_F(RendererTest, TheDynamicRingsExistAsSoonAsTheDeviceIsMade)
{
    // Memory-drawn packets (sprites, particles, screen passes) go through the rings: without them
    // nothing of the kind is drawn until the first reset.
    ASSERT_TRUE(m_renderer.CreateDevice());
    EXPECT_NE(DynamicBufferRings::Instance().GetVertexRing(), nullptr);
    EXPECT_NE(DynamicBufferRings::Instance().GetIndexRing(), nullptr);
}

TEST_F(RendererTest, FullScreenTakesThe1024x768ModeWhenListed)
{
    // The wanted mode stands second on purpose: a renderer that simply took the first entry would
    // report index 0 and 800 x 600, and fail.
    Adapter().m_modes = {DisplayMode{800, 600, 60, EFormat_X8R8G8B8}, DisplayMode{1024, 768, 60, EFormat_X8R8G8B8}};
    // Set before CreateDevice, since creation picks the windowed or the full-screen path from it.
    WindowedMode = false;
    ASSERT_TRUE(m_renderer.CreateDevice());
    EXPECT_EQ(m_renderer.GetDisplayModeIndex(), 1u);
    EXPECT_EQ(m_renderer.GetViewport().m_width, 1024u);
    EXPECT_EQ(m_renderer.GetViewport().m_height, 768u);
}

TEST_F(RendererTest, FullScreenWithout1024x768SizesTheViewportToModeZero)
{
    // The larger second mode shows that the fallback is entry 0 and not the biggest or the nearest
    // one.
    Adapter().m_modes = {DisplayMode{800, 600, 60, EFormat_X8R8G8B8}, DisplayMode{1280, 1024, 60, EFormat_X8R8G8B8}};
    WindowedMode = false;
    ASSERT_TRUE(m_renderer.CreateDevice());
    EXPECT_EQ(m_renderer.GetDisplayModeIndex(), 0u);
    EXPECT_EQ(m_renderer.GetViewport().m_width, 800u);
    EXPECT_EQ(m_renderer.GetViewport().m_height, 600u);
}

TEST_F(RendererTest, ResizeIsIgnoredFullScreenAndStoredWindowed)
{
    WindowedMode = false;
    ASSERT_TRUE(m_renderer.CreateDevice());
    // Held as a value, so a later change to the renderer's viewport could not alter what it is
    // compared with.
    const RenderViewport before = m_renderer.GetViewport();
    // The answer tells the two outcomes apart: 0 for a request that was ignored, 1 for one that
    // was stored.
    EXPECT_EQ(m_renderer.Resize(800, 600), 0);
    EXPECT_EQ(m_renderer.GetViewport().m_width, before.m_width);

    // The device is not made again. Resize reads the flag at the time of the call, so the same
    // renderer now accepts the size.
    WindowedMode = true;
    EXPECT_EQ(m_renderer.Resize(640, 400), 1);
    EXPECT_EQ(m_renderer.GetViewport().m_width, 640u);
    EXPECT_EQ(m_renderer.GetViewport().m_height, 400u);
}

TEST_F(RendererTest, DetachLetsGoOfTheWindowAndTheDeviceMadeOnIt)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    // Makes the null checks after Detach meaningful by showing that there was a device to lose.
    ASSERT_NE(Graphics().GetDevice(), nullptr);

    m_renderer.Detach();

    EXPECT_EQ(m_renderer.GetWindowHandle(), nullptr);
    // Checked on both sides: the render device must drop its pointer and the backend must no
    // longer have a live device.
    EXPECT_EQ(m_device.GetDevice(), nullptr);
    EXPECT_EQ(Graphics().GetDevice(), nullptr) << "the device went with the window";
    // A frame after Detach has to return without touching the device.
    m_renderer.RenderFrame();
    EXPECT_EQ(Log().Count(EGraphicsCall_Present), 0u) << "nothing is drawn without a device";
}

// ---- Render modes -------------------------------------------------------------------------------

/// A capture whose texture the device still uses.
struct ModeCase
{
    // The test enters m_from with both switches off and then requests m_to. The remaining fields
    // are the expected answer and state after that second request.
    uint32_t m_from;
    uint32_t m_to;
    bool m_answer;
    // Differs from m_to where a request is answered with true but does not become the mode, as for
    // 4 and 5.
    uint32_t m_modeAfter;
    bool m_creationAfter;
    bool m_unloadAfter;
};

class RendererModeTest : public RendererTest, public testing::WithParamInterface<ModeCase>
{
protected:
    // The switches belong to the process, not to the renderer, so they are put back for the tests
    // that follow.
    ~RendererModeTest() override
    {
        RenderModeSwitches::ImmediateCreation() = false;
        RenderModeSwitches::ImmediateUnload() = false;
    }
};

TEST_P(RendererModeTest, ModeTable)
{
    const ModeCase& c = GetParam();
    // Cleared before entering m_from, so that a switch found on afterwards was turned on by one of
    // the two mode changes in this test.
    RenderModeSwitches::ImmediateCreation() = false;
    RenderModeSwitches::ImmediateUnload() = false;
    ASSERT_TRUE(m_renderer.SetRenderMode(c.m_from));
    EXPECT_EQ(m_renderer.SetRenderMode(c.m_to), c.m_answer);
    EXPECT_EQ(m_renderer.GetRenderMode(), c.m_modeAfter);
    EXPECT_EQ(RenderModeSwitches::ImmediateCreation(), c.m_creationAfter);
    EXPECT_EQ(RenderModeSwitches::ImmediateUnload(), c.m_unloadAfter);
}

// Mode 2 turns immediate creation on and mode 3 immediate unload. From 2 to 1 the creation switch
// stays on, while from 3 to 0 the unload switch goes off. Requests 4 and 5 leave the current mode
// and its switch as they were, and 9 is stored although nothing else reacts to it. Each row
// answers true; the refusal is covered by the locked capture texture test.
INSTANTIATE_TEST_SUITE_P(Modes, RendererModeTest,
                         testing::Values(ModeCase{6, 0, true, 0, false, false}, ModeCase{6, 1, true, 1, false, false},
                                         ModeCase{6, 2, true, 2, true, false}, ModeCase{6, 3, true, 3, false, true},
                                         ModeCase{2, 4, true, 2, true, false}, ModeCase{3, 5, true, 3, false, true},
                                         ModeCase{2, 1, true, 1, true, false}, ModeCase{3, 0, true, 0, false, false},
                                         ModeCase{0, 9, true, 9, false, false}),
                         [](const testing::TestParamInfo<ModeCase>& entry) {
                             // Spells out all six fields, so a failing row can be read from the
                             // test's name. Editing a row therefore renames its test.
                             return TestNames::Join("From", entry.param.m_from, "To", entry.param.m_to, "Answer",
                                                    entry.param.m_answer, "ModeAfter", entry.param.m_modeAfter,
                                                    "CreationAfter", entry.param.m_creationAfter, "UnloadAfter",
                                                    entry.param.m_unloadAfter);
                         });

TEST_F(RendererTest, ConstructedInMode6)
{
    // The mode table starts four of its rows from this value.
    EXPECT_EQ(m_renderer.GetRenderMode(), uint32_t(ERenderMode_Initial));
    EXPECT_EQ(m_renderer.GetTextureFilterLevel(), 1u);
}

TEST_F(RendererTest, ModeOneNotifiesTheCaptureListenerEveryFrame)
{
    struct CountingListener : ScreenCaptureListener
    {
        void OnCaptureFrame(ScreenCapture&) override { ++m_calls; }
        int m_calls = 0;
    } listener;
    ASSERT_TRUE(m_renderer.CreateDevice());
    ScreenCapture* capture = nullptr;
    m_renderer.GetScreenCapture(capture, &listener);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->GetUserWord(), 0u);

    // This frame runs in the initial mode and shows that registering a listener is not enough. The
    // two frames after the mode change then account for the count of 2.
    m_renderer.RenderFrame();
    EXPECT_EQ(listener.m_calls, 0);
    ASSERT_TRUE(m_renderer.SetRenderMode(ERenderMode_ScreenCapture));
    m_renderer.RenderFrame();
    m_renderer.RenderFrame();
    EXPECT_EQ(listener.m_calls, 2);
}

TEST_F(RendererTest, TheCaptureTextureIsMadeOnFirstUseDrawsThroughItsHandleAndGoesAtShutdown)
{
    // The GPU handle pools make their device objects on the process's device: so does this renderer.
    Renderer renderer;
    ScreenCapture* capture = nullptr;
    renderer.GetScreenCapture(capture, nullptr);
    ASSERT_NE(capture, nullptr);
    // The last value is 640 * 480 * 4 = 1228800, four bytes for each pixel.
    const ScreenCaptureDescriptor descriptor{640, 480, 32, 22, 640 * 480 * 4};
    // The call fails but still records its descriptor, which the width check further down relies
    // on.
    EXPECT_EQ(capture->GetTexture(descriptor), nullptr) << "no device, no shared textures yet";
    EXPECT_EQ(capture->GetHandle(), 0u);

    ASSERT_TRUE(renderer.CreateDevice());
    // Passes an empty descriptor on purpose. The texture gets its fixed size from ScreenCapture,
    // and the 640 x 480 recorded earlier must not be overwritten.
    DeviceSurface* const surface = capture->GetTexture(ScreenCaptureDescriptor{});
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(capture->GetTexture(ScreenCaptureDescriptor{}), surface) << "one texture, made once";
    const SurfaceDesc desc = surface->GetDesc();
    EXPECT_EQ(desc.m_width, ScreenCapture::kTextureWidth);
    EXPECT_EQ(desc.m_height, ScreenCapture::kTextureHeight);
    EXPECT_EQ(desc.m_format, EFormat_X8R8G8B8);
    EXPECT_EQ(capture->GetHandle(), ScreenCapture::kHandle);
    EXPECT_EQ(capture->GetDescriptor().m_width, 640u) << "the first caller's descriptor is kept";
    // Taken from the process's renderer state, not from the fixture's m_state. The reference is
    // read again after Shutdown to see the slot emptied.
    const SharedTextureTable& table = GetRendererState().GetSharedTextures();
    EXPECT_NE(table.GetSlotTexture(ESharedTexture_ScreenCapture), kNoHandle);

    renderer.Shutdown();
    // The capture object can still be asked after Shutdown; it is its texture that has gone, which
    // shows as handle 0 and an empty slot.
    EXPECT_EQ(capture->GetHandle(), 0u);
    EXPECT_EQ(table.GetSlotTexture(ESharedTexture_ScreenCapture), kNoHandle);
}

TEST_F(RendererTest, CaptureModeIsKeptWhileTheCaptureTextureIsLocked)
{
    // The capture texture lives in the process's shared texture table: so does this renderer's.
    Renderer renderer;
    ASSERT_TRUE(renderer.CreateDevice());
    ScreenCapture* capture = nullptr;
    renderer.GetScreenCapture(capture, nullptr);
    ASSERT_NE(capture, nullptr);
    EXPECT_FALSE(capture->IsBusy()) << "no texture yet";
    ASSERT_NE(capture->GetTexture(ScreenCaptureDescriptor{}), nullptr);
    // Follows the slot's handle through the pool to the device texture, because the test has to
    // lock the very texture that IsBusy looks at.
    const GpuTexture* const texture = GpuHandlePools::Instance().GetTexture(
        GetRendererState().GetSharedTextures().GetSlotTexture(ESharedTexture_ScreenCapture));
    ASSERT_NE(texture, nullptr);
    DeviceTexture* const device = texture->GetTexture();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(capture->IsBusy());

    ASSERT_TRUE(renderer.SetRenderMode(ERenderMode_ScreenCapture));
    LockedRect locked;
    // The lock stands in for a capture still in progress: from here until UnlockRect the capture
    // reports busy.
    ASSERT_EQ(device->LockRect(0, locked, 0), kDeviceOk);
    EXPECT_TRUE(capture->IsBusy());
    // The refused request must leave the mode untouched, not just answer false.
    EXPECT_FALSE(renderer.SetRenderMode(ERenderMode_Normal));
    EXPECT_EQ(renderer.GetRenderMode(), uint32_t(ERenderMode_ScreenCapture));
    EXPECT_TRUE(renderer.SetRenderMode(ERenderMode_ImmediateCreate)) << "only the way back to normal waits";
    // Back to capture mode, since the last part repeats the refused change from the same starting
    // point.
    ASSERT_TRUE(renderer.SetRenderMode(ERenderMode_ScreenCapture));

    ASSERT_EQ(device->UnlockRect(0), kDeviceOk);
    EXPECT_FALSE(capture->IsBusy());
    EXPECT_TRUE(renderer.SetRenderMode(ERenderMode_Normal));
    EXPECT_EQ(renderer.GetRenderMode(), uint32_t(ERenderMode_Normal));
    // The shared table outlives this local renderer, so the texture is given back before the test
    // ends.
    renderer.Shutdown();
}

// ---- Resources ----------------------------------------------------------------------------------

class CountingResourceListener final : public RenderResourceListener
{
public:
    void OnRenderResourceFrame(SpoolableRenderResource&) override { ++m_calls; }
    int m_calls = 0;
};

TEST_F(RendererTest, DynamicResourcesHearOfEveryFrameStaticOnesDoNot)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    CountingResourceListener listeners[3];
    SpoolableRenderResource* resources[3] = {};
    // Type 0 is the static kind, 1 and 2 are the dynamic ones. Each resource gets the listener
    // with its own index, so the counts can be read by type.
    for (uint32_t type = 0; type < 3; ++type)
    {
        ASSERT_NE(m_renderer.CreateRenderResource(resources[type], type, 0), nullptr);
        resources[type]->SetListener(&listeners[type]);
    }
    m_renderer.RenderFrame();
    m_renderer.RenderFrame();
    EXPECT_EQ(listeners[0].m_calls, 0);
    EXPECT_EQ(listeners[1].m_calls, 2);
    EXPECT_EQ(listeners[2].m_calls, 2);

    // Releasing type 1 between frames has to end its notifications without disturbing type 2:
    // after the third frame the counts are 2 and 3.
    m_renderer.ReleaseRenderResource(resources[1]);
    EXPECT_EQ(resources[1], nullptr) << "the caller's variable must not dangle";
    m_renderer.RenderFrame();
    EXPECT_EQ(listeners[1].m_calls, 2);
    EXPECT_EQ(listeners[2].m_calls, 3);
    m_renderer.ReleaseRenderResource(resources[0]);
    m_renderer.ReleaseRenderResource(resources[2]);
}

TEST_F(RendererTest, AFullResourceTableRefusesAndAFreedEntryIsReused)
{
    // Takes all entries, so the next creation has nowhere to go.
    std::vector<SpoolableRenderResource*> made(Renderer::kResourceCount, nullptr);
    for (SpoolableRenderResource*& resource : made)
        ASSERT_NE(m_renderer.CreateDefaultRenderResource(resource), nullptr);
    // A non-null value that is never dereferenced. It lets the test see that the refused call
    // itself writes null into the caller's variable.
    SpoolableRenderResource* extra = reinterpret_cast<SpoolableRenderResource*>(uintptr_t(1));
    EXPECT_EQ(m_renderer.CreateRenderResource(extra, 1, 0), nullptr);
    EXPECT_EQ(extra, nullptr);

    // Saved first, because the release below nulls made[10]. Comparing it with entry 10 also shows
    // that entries are filled in creation order.
    SpoolableRenderResource* freedAt = made[10];
    EXPECT_EQ(m_renderer.GetResourceEntry(10), freedAt);
    m_renderer.ReleaseRenderResource(made[10]);
    EXPECT_EQ(m_renderer.GetResourceEntry(10), nullptr);
    // Kind 2 keeps its parameter word as it is given.
    ASSERT_NE(m_renderer.CreateRenderResource(extra, SpoolableRenderResource::kTypeDynamicIndices, 7), nullptr);
    // Entry 10 is the one gap in a full table, so the new resource can land nowhere else.
    EXPECT_EQ(m_renderer.GetResourceEntry(10), extra);
    EXPECT_EQ(extra->GetParameter(), 7u);
    // made[10] is already null here, so the loop also passes an empty pointer to the release. The
    // resource now in entry 10 belongs to extra and is released after the loop.
    for (SpoolableRenderResource*& resource : made)
        m_renderer.ReleaseRenderResource(resource);
    m_renderer.ReleaseRenderResource(extra);
}

// ---- Views --------------------------------------------------------------------------------------

TEST_F(RendererTest, ViewsTakeTheirIdsAsSlotsAndTextureTargetsAre256Square)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    TextureObject target{0x1234, 1, 2};
    // CreateView takes the address of a texture pointer, hence the named variable.
    TextureObject* targetPointer = &target;
    RenderView* main = nullptr;
    RenderView* offscreen = nullptr;
    RenderView* screen = nullptr;
    m_renderer.CreateBackBufferView(main, nullptr);
    m_renderer.CreateView(offscreen, nullptr, &targetPointer);
    m_renderer.CreateScreenView(screen, nullptr);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(offscreen, nullptr);
    ASSERT_NE(screen, nullptr);
    // Ids are handed out from 0 in creation order, and the id is also the index GetView expects.
    EXPECT_EQ(m_renderer.GetView(0), main);
    EXPECT_EQ(m_renderer.GetView(1), offscreen);
    EXPECT_EQ(m_renderer.GetView(2), screen);
    EXPECT_EQ(screen->GetType(), RenderView::kTypeScreen);
    EXPECT_EQ(main->GetParameters().GetTargetWidth(), uint32_t(kWindowWidth));
    EXPECT_EQ(offscreen->GetParameters().GetRenderTargetKey(), 0x1234u);
    // The size does not follow the 800 x 600 window, unlike that of the back buffer view checked
    // above.
    EXPECT_EQ(offscreen->GetParameters().GetTargetWidth(), 256u);
    EXPECT_EQ(offscreen->GetParameters().GetTargetHeight(), 256u);

    m_renderer.DestroyView(offscreen);
    EXPECT_EQ(offscreen, nullptr) << "the caller's variable must not dangle";
    EXPECT_EQ(m_renderer.GetView(1), nullptr);
    // Destroying a view has to empty two places, the renderer's slot and the submitter kept under
    // the same id in the renderer state.
    EXPECT_EQ(m_state.GetSubmitter(1), nullptr);
    m_renderer.DestroyView(main);
    m_renderer.DestroyViewAlias(screen);
}

TEST_F(RendererTest, MainViewHookGoesToTheLowestOccupiedSlotOnly)
{
    std::vector<std::string> log;
    // Given to all eight views at first, so a null hook found later must have been cleared and
    // cannot simply be unset.
    LoggingDrawHook old(log);
    LoggingDrawHook hook(log);
    RenderView* views[8] = {};
    for (RenderView*& view : views)
        m_renderer.CreateBackBufferView(view, &old);
    // Slots 3 and 7 remain. The lowest occupied one is thus not slot 0, which a fixed index would
    // have picked.
    for (int slot : {0, 1, 2, 4, 5, 6})
        m_renderer.DestroyView(views[slot]);

    RenderView* answered = nullptr;
    EXPECT_EQ(m_renderer.SetMainViewHook(answered, &hook), views[3]);
    EXPECT_EQ(answered, views[3]);
    EXPECT_EQ(views[3]->GetDrawHook(), &hook);
    // The other surviving view does not keep its old hook: setting the main view's hook takes it
    // away.
    EXPECT_EQ(views[7]->GetDrawHook(), nullptr);
    m_renderer.DestroyView(views[3]);
    m_renderer.DestroyView(views[7]);
}

TEST_F(RendererTest, SetDisplayModeResizesEveryViewUnlessTheIndexIsCurrent)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    RenderView* view = nullptr;
    m_renderer.CreateBackBufferView(view, nullptr);
    const uint32_t current = m_renderer.GetDisplayModeIndex();

    // The size differs from the current one, but the index alone decides: an unchanged index makes
    // the whole call a no-op.
    m_renderer.SetDisplayMode(1280, 1024, current);
    EXPECT_EQ(view->GetWidth(), uint32_t(kWindowWidth));
    EXPECT_EQ(m_renderer.GetViewport().m_width, uint32_t(kWindowWidth));

    // A new index passes the size on to the renderer's viewport and to the view that already
    // exists, including its target size.
    m_renderer.SetDisplayMode(1280, 1024, current + 1);
    EXPECT_EQ(m_renderer.GetDisplayModeIndex(), current + 1);
    EXPECT_EQ(view->GetWidth(), 1280u);
    EXPECT_EQ(view->GetParameters().GetTargetHeight(), 1024u);
    EXPECT_EQ(m_renderer.GetViewport().m_height, 1024u);
    m_renderer.DestroyView(view);
}

// ---- Console command ----------------------------------------------------------------------------

TEST_F(RendererTest, ToggleOccludersInAnyCaseFlipsTheSwitch)
{
    // The switch is global, so its starting value is set here and not assumed.
    SetOccluderSwitch(true);
    EXPECT_EQ(m_renderer.OnCommand("toggleOCCLUDERS", 0), 0);
    EXPECT_FALSE(GetOccluderSwitch());
    // One letter short of the command. A non-zero answer means the text was not recognised, and
    // the switch must stay as it was; 0 means the command was handled.
    EXPECT_NE(m_renderer.OnCommand("ToggleOccluder", 0), 0);
    EXPECT_NE(m_renderer.OnCommand("Wireframe", 0), 0);
    EXPECT_FALSE(GetOccluderSwitch());
    EXPECT_EQ(m_renderer.OnCommand("ToggleOccluders", 0), 0);
    EXPECT_TRUE(GetOccluderSwitch());
}

TEST_F(RendererTest, ViewStatisticsListEveryViewInSlotOrder)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    RenderView* first = nullptr;
    RenderView* second = nullptr;
    RenderView* third = nullptr;
    m_renderer.CreateBackBufferView(first, nullptr);
    m_renderer.CreateScreenView(second, nullptr);
    m_renderer.CreateScreenView(third, nullptr);
    // Opens a gap at slot 0, so the listing has to skip an empty slot before it reaches the two
    // live views.
    m_renderer.DestroyView(first);
    // These fractions are exact in binary floating point, so the checks below can compare with
    // plain equality.
    third->SetViewportOrigin(0.25f, 0.125f);
    third->SetViewportSize(0.5f, 0.75f);

    std::vector<ViewStatistics> list(1);   // the list is appended to
    m_renderer.CollectViewStatistics(list);
    // One entry was there already and two views are live, which makes 3. The views therefore start
    // at index 1, in slot order.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].m_view, second);
    // The second view keeps its default viewport, so it is compared with its own getter and not
    // with a fixed number.
    EXPECT_EQ(list[1].m_width, second->GetViewportWidth());
    EXPECT_EQ(list[2].m_view, third);
    EXPECT_EQ(list[2].m_originX, 0.25f);
    EXPECT_EQ(list[2].m_originY, 0.125f);
    EXPECT_EQ(list[2].m_width, 0.5f);
    EXPECT_EQ(list[2].m_height, 0.75f);
    m_renderer.DestroyView(second);
    m_renderer.DestroyView(third);
}
