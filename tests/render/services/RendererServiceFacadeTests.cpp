/*
 * Tests the renderer facade and its manager on the null backends, from single settings up to what
 * a whole frame draws. The first tests use a bare facade and compare it with the process-wide
 * tables behind it. Later ones use a fixture with a window and a ticker, where AddRenderer creates
 * the device and frames run from the ticker or from RenderFrame. Hooks attached to views issue the
 * draws, and results come back through the null device's log and present count or through an
 * executor set on the render queue. Registries, tables and service slots outlive a test, so
 * whatever is put there has to be taken out again.
 */
#include "render/services/RendererServiceFacade.h"

#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/services/RenderManagerService.h"
#include "render/core/RenderParameters.h"
#include "render/core/RenderTweakables.h"
#include "core/time/Ticker.h"
#include "platform/null/NullGraphicsDevice.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "platform/null/NullGraphicsObject.h"
#include "render/core/RenderTargetPair.h"
#include "render/core/RendererTextureObject.h"
#include "render/device/HandlePools.h"
#include "render/device/Texture.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/TextureReference.h"
#include "render/core/RenderView.h"
#include "render/effects/EffectDefinitions.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/NameId.h"
#include "render/effects/ParameterSet.h"
#include "render/effects/RenderPacket.h"
#include "render/core/ScreenCapture.h"
#include "render/resources/SharedTextureTable.h"
#include "render/passes/ParticleRecords.h"
#include "render/queue/DrawListEntry.h"
#include "render/queue/DrawSubmission.h"
#include "render/queue/RenderQueue.h"
#include "render/queue/RenderSortKey.h"
#include "render/resources/BuilderContainer.h"
#include "render/resources/SpoolableRenderResource.h"
#include "render/services/DrawRequest.h"
#include "tests/render/device/HandlePoolsTestDevice.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/NullPlatformScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/// A facade on the null backends, with the process's parameter block and settings table put back
/// to their starting values before and after.
class RendererServiceFacadeTest : public ::testing::Test
{
protected:
    // The block and the table belong to the process: resetting here guards against values an
    // earlier test left, and resetting in the destructor guards later tests.
    RendererServiceFacadeTest()
    {
        GetRenderParameterBlock().Reset();
        RendererTweakableTable::Instance().FillDefaults();
    }
    ~RendererServiceFacadeTest() override
    {
        GetRenderParameterBlock().Reset();
        RendererTweakableTable::Instance().FillDefaults();
    }

    ManualClockScope m_platform;
    RendererServiceFacade m_facade;
};

} // namespace

// The facade is itself the settings interface, and the equal record addresses show that it keeps
// no copy. The 77 settings are numbered 0 to 76, so 77 is the first number out of range: its value
// reads as 0 and its record as null.
TEST_F(RendererServiceFacadeTest, SettingsFaceEditsTheProcessTable)
{
    RendererTweakables& settings = m_facade;
    EXPECT_EQ(settings.GetCount(), 77);
    EXPECT_EQ(settings.GetRecord(ERendererTweakable_FullBrightBrightness),
              RendererTweakableTable::Instance().GetRecord(ERendererTweakable_FullBrightBrightness));
    EXPECT_EQ(settings.GetMaximum(ERendererTweakable_FullBrightBrightness), 200);
    EXPECT_EQ(settings.GetMinimum(ERendererTweakable_GlowFinalBlend), -1);
    settings.SetValue(ERendererTweakable_GlowFilterPassCount, 500);
    EXPECT_EQ(RendererTweakableTable::Instance().GetValue(ERendererTweakable_GlowFilterPassCount), 500);
    EXPECT_EQ(settings.GetValue(77), 0);
    EXPECT_EQ(settings.GetRecord(77), nullptr);
}

// The parameter's number decides how the data behind the pointer is read: the colour takes three
// floats and is stored with w at 0.
TEST_F(RendererServiceFacadeTest, RenderParametersReachTheBlockAndUnknownNumbersAreIgnored)
{
    const float colour[3] = {1.0f, 2.0f, 3.0f};
    m_facade.SetRenderParameter(ERenderParameter_CarSpecularColour, colour);
    const Vector4 stored = GetRenderParameterBlock().GetVector(ERenderParameter_CarSpecularColour);
    EXPECT_EQ(stored.x, 1.0f);
    EXPECT_EQ(stored.y, 2.0f);
    EXPECT_EQ(stored.z, 3.0f);
    EXPECT_EQ(stored.w, 0.0f);

    // Only one byte is passed, so the flag must be read as a byte; it comes back as the integer 1.
    const uint8_t on = 1;
    m_facade.SetRenderParameter(ERenderParameter_MoviePlaying, &on);
    EXPECT_EQ(GetRenderParameterBlock().GetInteger(ERenderParameter_MoviePlaying), 1);

    const float intensity = 99.0f;
    // Numbers 0 and 28 name no parameter. The 99 must show up in neither of the parameters read
    // below, which still hold their starting values of 32 and 0.
    m_facade.SetRenderParameter(0, &intensity);
    m_facade.SetRenderParameter(28, &intensity);
    EXPECT_EQ(GetRenderParameterBlock().GetFloat(ERenderParameter_CarSpecularIntensity), 32.0f);
    EXPECT_EQ(GetRenderParameterBlock().GetFloat(ERenderParameter_NightTimeLighting), 0.0f);
}

TEST_F(RendererServiceFacadeTest, FixedAnswersAndServiceLookUp)
{
    EXPECT_FALSE(m_facade.QueryFalse());
    EXPECT_TRUE(m_facade.QueryTrue());
    // Starts non-zero to prove that the call writes 0 into it as well as returning 0.
    uint32_t handle = 0xDEADBEEF;
    EXPECT_EQ(m_facade.GetNullTextureHandle(handle), 0u);
    EXPECT_EQ(handle, 0u);

    // The facade look-up follows whatever the slot holds at that moment and gives null when it is
    // empty. The slot must get its old value back, since m_facade dies with the fixture.
    RendererService* const previous = GetService<RendererService>(EService_RendererService);
    SetService<RendererService>(EService_RendererService, &m_facade);
    EXPECT_EQ(GetRendererServiceFacade(), &m_facade);
    SetService<RendererService>(EService_RendererService, nullptr);
    EXPECT_EQ(GetRendererServiceFacade(), nullptr);
    SetService<RendererService>(EService_RendererService, previous);
}

// Nothing is registered in this test: the creators must already be in place when it runs. The
// casts check the concrete classes, and both service 4 and the further renderer type must give a
// facade.
TEST(RenderManagerServices, LinkingTheRendererRegistersTheManagerTheFacadeAndTheNullService)
{
    ManualClockScope platform;
    RenderManager* const manager = CreateService<RenderManager>(EService_RenderManager);
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(dynamic_cast<RenderManagerService*>(manager), nullptr);
    RendererService* const renderer = CreateService<RendererService>(EService_RendererService);
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(dynamic_cast<RendererServiceFacade*>(renderer), nullptr);
    RendererService* const further = CreateObjectOfType<RendererService>(RenderManagerService::kFurtherRendererType);
    ASSERT_NE(further, nullptr);
    EXPECT_NE(dynamic_cast<RendererServiceFacade*>(further), nullptr);
    NullService* const nothing = CreateService<NullService>(NullService::kServiceNumber);
    ASSERT_NE(nothing, nullptr);
    // The arguments are arbitrary; the call has only to return.
    nothing->First(1, 2, 3, 4);
    DeleteObject(nothing);
    DeleteObject(further);
    DeleteObject(renderer);
    DeleteObject(manager);
}

namespace
{

/// The manager with the real renderer behind service 4, on the null backends with a game window.
class RenderManagerWithRendererTest : public ::testing::Test
{
protected:
    static constexpr int64_t kStartPeriod = 1'000'000; ///< ticks at 10 Hz on the 10 MHz clock

    // The order matters: the window is set before a renderer is added, and the test's ticker is in
    // its slot before Start, which joins the manager to it.
    void SetUp() override
    {
        ASSERT_TRUE(m_platform.Windows().RegisterWindowClass("RenderManagerTest", 0, nullptr));
        m_window = m_platform.Windows().CreateMainWindow("RenderManagerTest", "Renderer", 800, 600);
        ASSERT_NE(m_window, nullptr);
        SetRendererWindow(m_window);
        m_previousTicker = GetService<Ticker>(EService_Ticker);
        m_previousRenderer = GetService<RendererService>(EService_RendererService);
        SetService<Ticker>(EService_Ticker, &m_ticker);
        SetService<RendererService>(EService_RendererService, nullptr);
        // Registering here makes the fixture independent of creators that another test left in the
        // registry.
        RegisterRenderManagerServices();
        m_manager.Start();
    }

    void TearDown() override
    {
        // The manager is a member and is destroyed only after TearDown, when the window is gone,
        // so its renderer has to be removed here. Tests that have removed it already, or were
        // refused one, find null.
        if (RendererService* renderer = m_manager.GetPrimaryRenderer())
        {
            m_manager.RemoveRenderer(renderer);
        }
        // Clear the renderer's window before destroying it, so that no dead handle stays behind.
        SetRendererWindow(nullptr);
        m_platform.Windows().DestroyMainWindow(m_window);
        m_platform.Windows().UnregisterWindowClass("RenderManagerTest");
        SetService<Ticker>(EService_Ticker, m_previousTicker);
        SetService<RendererService>(EService_RendererService, m_previousRenderer);
    }

    // Declared first and therefore destroyed last: the manager goes before the ticker, and both go
    // before the platform.
    NullPlatformScope m_platform;
    Ticker m_ticker;
    RenderManagerService m_manager;
    WindowHandle m_window = nullptr;
    Ticker* m_previousTicker = nullptr;
    RendererService* m_previousRenderer = nullptr;
};

} // namespace

TEST_F(RenderManagerWithRendererTest, FirstRendererGetsItsDeviceAndPresentsOnEachFiring)
{
    RendererService* const renderer = m_manager.AddRenderer();
    ASSERT_NE(renderer, nullptr);
    RendererServiceFacade* const facade = GetRendererServiceFacade();
    ASSERT_EQ(facade, renderer);
    EXPECT_EQ(facade->GetWindowHandle(), m_window);

    NullGraphicsDevice* const device = m_platform.Graphics().GetDevice();
    ASSERT_NE(device, nullptr);
    // Only the difference counts, so presents made before the firing do not matter.
    const size_t presentsBefore = device->GetPresentCount();
    m_platform.Clock().AdvanceSeconds(0.002);
    // The ticker gets a full starting period and fires once, while the clock has moved only 2 ms;
    // the rate follows the clock, 1 / 0.002 + 1 = 501.
    m_ticker.Tick(kStartPeriod);
    EXPECT_EQ(device->GetPresentCount(), presentsBefore + 1);
    // A 2 ms frame asks for 501 Hz.
    EXPECT_NEAR(m_manager.GetCurrentRate(), 501.0f, 1.0f);

    m_manager.RemoveRenderer(renderer);
    EXPECT_EQ(GetService<RendererService>(EService_RendererService), nullptr);
}

TEST_F(RenderManagerWithRendererTest, RefusedDeviceLeavesNoRenderer)
{
    // The queued failure is what the device creation inside AddRenderer gets back. The user sees
    // one message box, and neither the list nor the service slot keeps the renderer.
    m_platform.Graphics().QueueResult(EGraphicsCall_CreateDevice, kDeviceNotAvailable);
    EXPECT_EQ(m_manager.AddRenderer(), nullptr);
    EXPECT_EQ(GetService<RendererService>(EService_RendererService), nullptr);
    EXPECT_EQ(m_manager.GetRendererCount(), 0u);
    EXPECT_EQ(m_platform.Windows().GetMessageBoxes().size(), 1u);
}

namespace
{
/// A container with one material list of one material in bin 14.
class OneListContainer final : public RenderContainer
{
public:
    // The id becomes the upper 16 bits of the material keys that find this container: 0x0123
    // answers to 0x01230000.
    explicit OneListContainer(uint16_t id)
    {
        SetId(id);
        m_material.m_renderBin = 14;
        m_material.m_texture = 77;
    }
    RenderMaterialList* GetMaterialList(uint32_t index) override { return index == 0 ? &m_list : nullptr; }

private:
    RenderMaterial m_material;
    // Points into this same object, so a container must not be copied, and must be unregistered
    // before it dies.
    RenderMaterialList m_list{&m_material, 1};
};
} // namespace

// The setting swaps the texture but must keep the bin, because the bin decides where in the frame
// the draw is sorted.
TEST_F(RenderManagerWithRendererTest, TheDrawUntexturedSettingGivesDrawsTheWhiteMaterialInTheirOwnBin)
{
    RendererService* const renderer = m_manager.AddRenderer();
    ASSERT_NE(renderer, nullptr);
    RendererTweakables& settings = *GetRendererServiceFacade();
    RendererState& state = GetRendererState();
    OneListContainer container(0x0123);
    state.RegisterContainer(container);

    // Both look-ups and the unregistering come before the first ASSERT. A failed ASSERT returns at
    // once and would otherwise leave a destroyed container registered.
    settings.SetValue(ERendererTweakable_DrawUntextured, 1);
    const RenderMaterial* untextured = state.GetMaterial(0x01230000u, 0, false);
    settings.SetValue(ERendererTweakable_DrawUntextured, 0);
    const RenderMaterial* textured = state.GetMaterial(0x01230000u, 0, false);
    state.UnregisterContainer(container);

    // This material is read after the setting was switched off and another material fetched, so
    // the look-up must not hand out storage that the second call overwrites.
    ASSERT_NE(untextured, nullptr);
    EXPECT_EQ(untextured->m_renderBin, 14u);
    EXPECT_EQ(PoolHandle(untextured->m_texture), state.GetWhiteTexture());
    ASSERT_NE(textured, nullptr);
    EXPECT_EQ(textured->m_texture, 77u);
}

TEST_F(RenderManagerWithRendererTest, TheFrameworksScreenViewsAreMadePlacedAndDrawnByTheFacade)
{
    RendererService* const renderer = m_manager.AddRenderer();
    ASSERT_NE(renderer, nullptr);
    ScreenViewRenderer* const screens = ScreenViewRenderer::Get();
    // The interface is a base of the facade and may lie at another address inside it, so the
    // facade is converted before the pointers are compared.
    ASSERT_EQ(screens, static_cast<ScreenViewRenderer*>(GetRendererServiceFacade()));
    EXPECT_EQ(ScreenRectangleRenderer::Get(), static_cast<ScreenRectangleRenderer*>(GetRendererServiceFacade()))
        << "the facade draws the camera effects' rectangles too";

    // Notes each view it is called for, so the list shows both which views were drawn and how
    // often.
    struct Hook final : ViewDrawHook
    {
        void Draw(RenderView* view) override { m_views.push_back(view); }
        std::vector<RenderView*> m_views;
    } hook;
    RenderView* view = screens->CreateScreenView(&hook);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetType(), RenderView::kTypeScreen);
    screens->SetViewportOrigin(view, 0.0f, 0.125f);
    screens->SetViewportSize(view, 1.0f, 0.75f);
    EXPECT_EQ(view->GetViewportY(), 0.125f);
    EXPECT_EQ(view->GetViewportHeight(), 0.75f);

    GetRendererServiceFacade()->RenderFrame();
    EXPECT_EQ(hook.m_views, std::vector<RenderView*>{view});

    // Read the id now: DestroyView nulls the pointer, and the id is then used to show that the
    // renderer has forgotten the view.
    const uint32_t id = view->GetId();
    screens->DestroyView(&view);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(GetRendererServiceFacade()->GetRenderer().GetView(id), nullptr);
    // The count must stay at 1. A destroyed view that still called its hook would reach a local
    // object of this test.
    GetRendererServiceFacade()->RenderFrame();
    EXPECT_EQ(hook.m_views.size(), 1u);
}

namespace
{
/// The surface ids the frame made current, in order.
std::vector<uint32_t> TargetsSet(const RecordingCallLog& log)
{
    // Repeats are kept, so the length of the list is also the number of target changes.
    std::vector<uint32_t> targets;
    for (const RecordedCall& call : log.GetCalls())
        if (call.m_call == EGraphicsCall_SetRenderTarget)
            targets.push_back(call.Word(0));
    return targets;
}

// Gives 0 when the handle has no texture or the texture has no surface, so callers must treat 0 as
// no surface and not as an id.
uint32_t SurfaceId(PoolHandle texture)
{
    const GpuTexture* const object = GpuHandlePools::Instance().GetTexture(texture);
    DeviceSurface* const surface = object != nullptr ? object->GetSurface() : nullptr;
    if (surface == nullptr)
        return 0;
    const uint32_t id = GetNullObjectId(surface);
    // GetSurface hands out a reference that has to be given back, and the id must be read before
    // that.
    surface->Release();
    return id;
}
} // namespace

// One creation call must publish three things: the two textures under the descriptor's keys and
// the pair under the object's target key. The test follows them from the registry into a frame and
// then checks that destruction withdraws the textures.
TEST_F(RenderManagerWithRendererTest, ATextureObjectRegistersItsTexturesAndPairAndAViewDrawsIntoIt)
{
    ASSERT_NE(m_manager.AddRenderer(), nullptr);
    RendererServiceFacade& facade = *GetRendererServiceFacade();
    const TextureObjectDescriptor descriptor{128, 64, 0, uint8_t(EFormat_X8R8G8B8), 0x7100, 0x7101};
    TextureObject* object = nullptr;
    ASSERT_NE(facade.CreateTextureObject(object, descriptor), nullptr);
    ASSERT_NE(object, nullptr);
    ResourceRegistry& registry = ResourceRegistry::Get();
    // The registry takes a 64-bit key as two halves, the low 32 bits first.
    const auto* pair = static_cast<const RenderTargetPair*>(registry.Find(
        uint32_t(object->m_targetKey), uint32_t(object->m_targetKey >> 32), EResourceCategory_RenderTargetPair));
    ASSERT_NE(pair, nullptr);
    const auto* colour =
        static_cast<const TextureReference*>(registry.Find(0x7100, 0, EResourceCategory_TextureReference));
    ASSERT_NE(colour, nullptr);
    // The reference and the pair must name the same texture object, or a reader would sample
    // something other than what the view drew.
    EXPECT_EQ(colour->m_texture, GpuHandlePools::Instance().GetTexture(pair->m_colour));
    EXPECT_EQ(colour->m_texture->GetWidth(), 128u);
    EXPECT_EQ(colour->m_texture->GetHeight(), 64u);
    EXPECT_NE(registry.Find(0x7101, 0, EResourceCategory_TextureReference), nullptr);

    // The back buffer is a pair too: the views that draw to the screen name it.
    const uint64_t screenKey = facade.GetRenderer().GetBackBuffer().m_targetKey;
    EXPECT_NE(registry.Find(uint32_t(screenKey), uint32_t(screenKey >> 32), EResourceCategory_RenderTargetPair),
              nullptr);

    RenderView* screen = nullptr;
    RenderView* offScreen = nullptr;
    // The creation order gives the numbers: the screen view is 0 and the texture view is 1. The
    // higher one executes first, so the texture is filled before the back buffer is drawn.
    facade.CreateBackBufferView(screen, nullptr);
    facade.CreateView(offScreen, nullptr, &object);
    ASSERT_NE(offScreen, nullptr);
    EXPECT_EQ(offScreen->GetParameters().GetRenderTargetKey(), object->m_targetKey);
    // Cleared after the set-up, so that the log holds only this frame's calls.
    m_platform.Graphics().GetLog().Clear();
    facade.RenderFrame();
    // View 1 (the texture) executes first, then view 0 on the back buffer.
    const std::vector<uint32_t> targets = TargetsSet(m_platform.Graphics().GetLog());
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], SurfaceId(pair->m_colour));
    EXPECT_NE(targets[1], targets[0]);
    // Zero would mean no surface, so this proves that the second target is a real one.
    EXPECT_NE(targets[1], 0u);

    // The views go before the texture object, since one of them draws into it.
    facade.DestroyView(offScreen);
    facade.DestroyView(screen);
    facade.DestroyTextureObject(object);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(registry.Find(0x7100, 0, EResourceCategory_TextureReference), nullptr);
    EXPECT_EQ(registry.Find(0x7101, 0, EResourceCategory_TextureReference), nullptr);
    // Searching any category shows that nothing at all is left under the colour key.
    EXPECT_EQ(registry.Find(uint32_t(descriptor.m_colourKey), 0, EResourceCategory_Any), nullptr);
}

namespace
{
/// A material of one variant whose six records draw in one bin, published under its key while it lives.
struct PublishedMaterial
{
    // The registry and m_set hold pointers into this object, so it must stay where it was built;
    // its destructor withdraws the entry before the members die.
    PublishedMaterial(uint32_t key, uint32_t bin) : m_set(key, 0)
    {
        // Each pass gets the same bin, so the bin found in the queue does not depend on the pass
        // drawn. The uber effect is only a starting value: the particle test expects registration
        // to replace it.
        for (MaterialPassBlock& block : m_blocks)
        {
            block.m_renderBin = bin;
            block.m_effectKey = EffectKey(0, EEffectType_Uber);
        }
        m_set.m_variantCount = 1;
        m_set.m_passBlocks = m_blocks;
        EXPECT_TRUE(ResourceRegistry::Get().Insert(EResourceCategory_ParameterSet, &m_set));
    }
    ~PublishedMaterial() { ResourceRegistry::Get().Remove(m_set.GetKeyLow(), m_set.GetKeyHigh()); }

    MaterialPassBlock m_blocks[MaterialParameterSet::kPassCount];
    MaterialParameterSet m_set;
};

/// What the queue executed of a frame: every entry's bin, primitives and material, and the texture
/// its parameter sets give the diffuse sampler (null when they give none).
class ExecutedEntries final : public DrawRangeExecutor
{
public:
    // Bin and primitive count are copied, but the material and the diffuse value remain pointers
    // into data owned elsewhere, so read them before that data goes away.
    struct Executed
    {
        uint32_t m_bin;
        uint32_t m_primitives;
        const MaterialParameterSet* m_material;
        const ParameterValue* m_diffuse;
    };
    void ExecuteRange(DrawListEntry* first, DrawListEntry* last) override
    {
        // The range is half open: last itself is not executed.
        for (DrawListEntry* entry = first; entry != last; ++entry)
        {
            // An entry without a packet is left out, so the number of recorded entries counts only
            // entries that carry one.
            const RenderPacket* const packet = entry->GetPacket();
            if (packet == nullptr)
                continue;
            const ParameterValue* diffuse = nullptr;
            // The loop does not stop at the first match, so a later set overrides an earlier one:
            // if sets 0 and 2 both give the sampler, the value of set 2 is recorded.
            if (const ParameterSetList* sets = packet->Get<EPacketComponent_ParameterBlock>())
                for (uint32_t i = 0; i < sets->GetCount(); ++i)
                    if (const ParameterValue* value = sets->GetSet(i)->Find(NameId("g_samDiffuse")))
                        diffuse = value;
            m_entries.push_back(
                {GetSortKeyBin(entry->m_key), entry->GetGeometry()->m_primitiveCount, entry->m_material, diffuse});
        }
    }
    std::vector<Executed> m_entries;
};

/// Renders one frame of the facade's renderer, recording what the queue executes.
std::vector<ExecutedEntries::Executed> RenderRecordedFrame(RendererServiceFacade& facade)
{
    ExecutedEntries executed;
    // The executor is a local, so the queue must drop it before this function returns; nullptr
    // takes it off again.
    RenderQueue::Instance().SetRangeExecutor(&executed);
    facade.RenderFrame();
    RenderQueue::Instance().SetRangeExecutor(nullptr);
    return executed.m_entries;
}

/// A parameterised case's name: its own.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    // GoogleTest accepts only letters, digits and underscores here and needs distinct names, so
    // m_name must keep to that.
    return info.param.m_name;
}

/// Draws one particle system's range with the material registered with it.
class ParticleHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        ParticleDrawRequest request;
        request.m_handle = m_handle;
        // Lies before the end time of 4 that the test gives its sprite records, so those particles
        // are still alive when drawn.
        request.m_time = 2.0f;
        view.DrawParticles(request);
    }
    uint32_t m_handle = 0;
};

struct ParticleSystemCase
{
    const char* m_name;
    EParticleKind m_kind;
    uint32_t m_primitives; ///< of two particles
    EEffectType m_effect;
};

class RenderedParticleTest : public RenderManagerWithRendererTest,
                             public testing::WithParamInterface<ParticleSystemCase>
{
};

} // namespace

// Follows a particle system from its material key to the queue. AddPrimitive registers the key and
// reserves the range, CreateBuffers makes the storage, and only then can records be uploaded. The
// hook later draws by the handle alone, so material, bin and primitive count must all be found
// from it.
TEST_P(RenderedParticleTest, AParticleSystemsRangeInItsBuilderContainerIsDrawnWithItsRegisteredMaterial)
{
    static constexpr uint32_t kMaterialKey = 0x00C0FFEEu;
    static constexpr uint32_t kBin = 44;
    const ParticleSystemCase& c = GetParam();
    ASSERT_NE(m_manager.AddRenderer(), nullptr);
    RendererServiceFacade& facade = *GetRendererServiceFacade();
    // Published before the primitive is added, so that the key can be found when it is registered.
    PublishedMaterial material(kMaterialKey, kBin);
    SpoolableRenderResource* particles = nullptr;
    ASSERT_NE(facade.CreateRenderResource(particles, SpoolableRenderResource::kTypeDynamicIndices, 0), nullptr);
    const uint32_t handle = particles->AddPrimitive(ParticleElementDesc{kMaterialKey, 2, uint32_t(c.m_kind)});
    ASSERT_NE(handle, BuilderContainer::kNoPrimitive);
    ASSERT_TRUE(particles->CreateBuffers());
    if (c.m_kind == EParticleKind_Sprite)
    {
        SpriteParticleRecord records[2] = {};
        records[0].m_endTime = records[1].m_endTime = 4.0f;
        // The upload returns four per sprite and two per line: 8 and 4 for two records.
        EXPECT_EQ(particles->UploadPrimitives(handle, ParticleRecordList<SpriteParticleRecord>{2, records}), 8u);
    }
    else
    {
        LineParticleRecord records[2] = {};
        EXPECT_EQ(particles->UploadPrimitives(handle, ParticleRecordList<LineParticleRecord>{2, records}), 4u);
    }

    ParticleHook hook;
    hook.m_handle = handle;
    RenderView* view = nullptr;
    facade.CreateBackBufferView(view, &hook);
    ASSERT_NE(view, nullptr);
    const std::vector<ExecutedEntries::Executed> executed = RenderRecordedFrame(facade);

    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].m_bin, kBin);
    EXPECT_EQ(executed[0].m_primitives, c.m_primitives);
    EXPECT_EQ(executed[0].m_material, &material.m_set);
    // The material was built with the uber effect; finding the particle kind's own effect here
    // shows that adding the primitive changed it in the published set itself.
    EXPECT_EQ(material.m_set.GetPassBlock(0, 0)->m_effectKey, PlainEffectKey(c.m_effect));

    // The view goes first, because its hook draws from the resource released next.
    facade.DestroyView(view);
    facade.ReleaseRenderResource(particles);
}

// Two sprites make four primitives, two triangles to a quad; two line particles make two, one line
// each.
INSTANTIATE_TEST_SUITE_P(Kinds, RenderedParticleTest,
                         testing::Values(ParticleSystemCase{"Sprites", EParticleKind_Sprite, 4, EEffectType_Particle},
                                         ParticleSystemCase{"Lines", EParticleKind_Line, 2, EEffectType_LineParticle}),
                         CaseName<ParticleSystemCase>);

namespace
{
/// A container with one list of two materials in bins 40 and 41, each with a texture of its own.
class TwoMaterialContainer final : public RenderContainer
{
public:
    static constexpr uint16_t kId = 0x0124;
    // Makes textures, so a renderer with a device must exist before this is built. It registers
    // itself last, when both materials are complete.
    explicit TwoMaterialContainer(bool animated)
    {
        SetId(kId);
        for (uint32_t i = 0; i < 2; ++i)
        {
            // The bins differ so that a recorded entry tells which material was picked, even
            // without its texture.
            m_materials[i].m_renderBin = uint8_t(40 + i);
            m_textures[i] = MakeTexture();
            m_materials[i].m_texture = uint32_t(m_textures[i]);
        }
        m_list.m_flags = animated ? RenderMaterialList::kFlagAnimated : 0;
        GetRendererState().RegisterContainer(*this);
    }
    ~TwoMaterialContainer() override
    {
        // Unregister before the textures go, so that no look-up can find a material whose texture
        // has been destroyed.
        GetRendererState().UnregisterContainer(*this);
        for (PoolHandle texture : m_textures)
            GpuHandlePools::Instance().DestroyTexture(texture);
    }
    RenderMaterialList* GetMaterialList(uint32_t index) override { return index == 0 ? &m_list : nullptr; }

    PoolHandle m_textures[2] = {kNoHandle, kNoHandle};

private:
    static PoolHandle MakeTexture() { return GpuHandlePools::Instance().CreateTextureHandle(ImageTextureDesc(2, 2)); }

    RenderMaterial m_materials[2];
    RenderMaterialList m_list{m_materials, 2};
};

/// Draws one sprite through the view's shared dynamic vertices with a material key and frame.
class SpriteHook final : public RenderViewDrawHook
{
public:
    // The corners stay zero: these tests look at the bin and texture chosen for the sprite and not
    // at where it lands. The request refers to the hook's own corners, so the hook must outlive
    // the draw.
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        SpriteDrawRequest request;
        request.m_materialKey = m_key;
        request.m_frame = m_frame;
        request.m_corners = m_corners;
        request.m_spriteCount = 1;
        view.DrawDynamicPrimitive(request);
    }
    uint32_t m_key = 0;
    uint32_t m_frame = 0;
    SpriteCorner m_corners[SpriteDrawRequest::kCornersPerSprite] = {};
};

// These values index the expected array in the sprite test, so both must keep the same order.
enum ESpriteTexture
{
    ESpriteTexture_First,
    ESpriteTexture_Second,
    ESpriteTexture_White,
    ESpriteTexture_Capture,
};

// Key, frame and the animated flag go in; the bin and the texture are what the recorded draw must
// show.
struct SpriteMaterialCase
{
    const char* m_name;
    uint32_t m_key;
    uint32_t m_frame;
    bool m_animated;
    uint32_t m_bin;
    ESpriteTexture m_texture;
};

class SpriteMaterialTest : public RenderManagerWithRendererTest, public testing::WithParamInterface<SpriteMaterialCase>
{
};

} // namespace

// Sprites name their texture through a key, and the renderer has to turn it into a diffuse sampler
// value for the draw. The test draws one sprite per case and compares the handle in that value
// with the texture the key stands for.
TEST_P(SpriteMaterialTest, SpritesWithoutAMaterialOfTheirOwnDrawTheTextureOfTheirSpriteMaterial)
{
    const SpriteMaterialCase& c = GetParam();
    ASSERT_NE(m_manager.AddRenderer(), nullptr);
    RendererServiceFacade& facade = *GetRendererServiceFacade();
    TwoMaterialContainer container(c.m_animated);
    ScreenCapture* capture = nullptr;
    facade.GetScreenCapture(capture, nullptr);
    ASSERT_NE(capture, nullptr);
    // Asking for the texture creates it, which fills the shared slot that the capture case
    // compares with.
    ASSERT_NE(capture->GetTexture(ScreenCaptureDescriptor{}), nullptr);
    const SharedTextureTable& shared = GetRendererState().GetSharedTextures();

    SpriteHook hook;
    hook.m_key = c.m_key;
    hook.m_frame = c.m_frame;
    RenderView* view = nullptr;
    facade.CreateBackBufferView(view, &hook);
    ASSERT_NE(view, nullptr);
    const std::vector<ExecutedEntries::Executed> executed = RenderRecordedFrame(facade);
    // Destroyed before the checks, so that a failed ASSERT does not leave a view pointing at this
    // test's hook.
    facade.DestroyView(view);

    const PoolHandle expected[] = {container.m_textures[0], container.m_textures[1],
                                   GetRendererState().GetWhiteTexture(),
                                   shared.GetSlotTexture(ESharedTexture_ScreenCapture)};
    // Without this check, an expected texture that was never made could match a draw that binds
    // nothing.
    ASSERT_NE(expected[c.m_texture], kNoHandle);
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].m_bin, c.m_bin);
    const ParameterValue* value = executed[0].m_diffuse;
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->m_type, EParameterValueType_TextureHandle);
    EXPECT_EQ(PoolHandle(value->m_data.m_textureHandle), expected[c.m_texture]);
}

// The frame picks an entry modulo the length of the list. With two materials, frame 1 gives the
// second in bin 41, and frame 2 wraps to 2 % 2 = 0, the first in bin 40. An animated list ignores
// the sprite's frame, so frame 1 still gives bin 40.
INSTANTIATE_TEST_SUITE_P(Keys, SpriteMaterialTest,
                         testing::Values(SpriteMaterialCase{"FrameOfAList", TwoMaterialContainer::kId << 16, 1, false,
                                                            41, ESpriteTexture_Second},
                                         SpriteMaterialCase{"FrameWrapsRoundTheList", TwoMaterialContainer::kId << 16,
                                                            2, false, 40, ESpriteTexture_First},
                                         SpriteMaterialCase{"AnimatedListsPlayTheirFirstEntry",
                                                            TwoMaterialContainer::kId << 16, 1, true, 40,
                                                            ESpriteTexture_First},
                                         // Material type 47 draws in bin 56, with the white default.
                                         SpriteMaterialCase{"BinOnlyHandle", RenderHandle::kDefaultListKey | 47u, 0,
                                                            false, 56, ESpriteTexture_White},
                                         SpriteMaterialCase{"ScreenCapture", ScreenCapture::kHandle, 0, false,
                                                            RenderHandle::kScreenCaptureBin, ESpriteTexture_Capture}),
                         CaseName<SpriteMaterialCase>);

TEST_F(RenderManagerWithRendererTest, OnlyASpriteNamingAPictureTheRendererDoesNotHoldDrawsNothing)
{
    // The menu pointer's picture (texture group 44, picture 7) with no picture of that group
    // loaded: with nothing to bind, its quad would show whatever texture an earlier draw left bound.
    // The same picture of a held group draws, and so does a plain sprite (the flat panels behind
    // text), which names no picture.
    ASSERT_NE(m_manager.AddRenderer(), nullptr);
    RendererServiceFacade& facade = *GetRendererServiceFacade();
    // The only group these cases count as held: its id 0x0124 is the upper half of the second key,
    // while the first key has 44 there.
    TwoMaterialContainer container(false);
    const struct
    {
        uint32_t m_key;
        // The number of queue entries the frame must execute: 0 means that the sprite was dropped
        // before it was queued or executed.
        size_t m_draws;
    } cases[] = {
        {44u << 16 | 7u, 0}, {uint32_t(TwoMaterialContainer::kId) << 16 | 7u, 1}, {DrawSubmission::kPlainSpriteKey, 1}};
    // Each round makes and destroys its own hook and view, so no sprite of an earlier key adds to
    // the next count.
    for (const auto& c : cases)
    {
        SpriteHook hook;
        hook.m_key = c.m_key;
        RenderView* view = nullptr;
        facade.CreateBackBufferView(view, &hook);
        ASSERT_NE(view, nullptr);
        const std::vector<ExecutedEntries::Executed> executed = RenderRecordedFrame(facade);
        facade.DestroyView(view);
        EXPECT_EQ(executed.size(), c.m_draws) << "key " << std::hex << c.m_key;
    }
}
