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
#include "tests/support/ManualClockScope.h"
#include "tests/support/NullPlatformScope.h"

#include <gtest/gtest.h>

namespace
{

/// A facade on the null backends, with the process's parameter block and settings table put back
/// to their starting values before and after.
class RendererServiceFacadeTest : public ::testing::Test
{
protected:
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

TEST_F(RendererServiceFacadeTest, RenderParametersReachTheBlockAndUnknownNumbersAreIgnored)
{
    const float colour[3] = {1.0f, 2.0f, 3.0f};
    m_facade.SetRenderParameter(ERenderParameter_CarSpecularColour, colour);
    const Vector4 stored = GetRenderParameterBlock().GetVector(ERenderParameter_CarSpecularColour);
    EXPECT_EQ(stored.x, 1.0f);
    EXPECT_EQ(stored.y, 2.0f);
    EXPECT_EQ(stored.z, 3.0f);
    EXPECT_EQ(stored.w, 0.0f);

    const uint8_t on = 1;
    m_facade.SetRenderParameter(ERenderParameter_MoviePlaying, &on);
    EXPECT_EQ(GetRenderParameterBlock().GetInteger(ERenderParameter_MoviePlaying), 1);

    const float intensity = 99.0f;
    m_facade.SetRenderParameter(0, &intensity);
    m_facade.SetRenderParameter(28, &intensity);
    EXPECT_EQ(GetRenderParameterBlock().GetFloat(ERenderParameter_CarSpecularIntensity), 32.0f);
    EXPECT_EQ(GetRenderParameterBlock().GetFloat(ERenderParameter_NightTimeLighting), 0.0f);
}

TEST_F(RendererServiceFacadeTest, FixedAnswersAndServiceLookUp)
{
    EXPECT_FALSE(m_facade.QueryFalse());
    EXPECT_TRUE(m_facade.QueryTrue());
    uint32_t handle = 0xDEADBEEF;
    EXPECT_EQ(m_facade.GetNullTextureHandle(handle), 0u);
    EXPECT_EQ(handle, 0u);

    void* const previous = ServiceTable[EService_RendererService];
    ServiceTable[EService_RendererService] = static_cast<RendererService*>(&m_facade);
    EXPECT_EQ(GetRendererServiceFacade(), &m_facade);
    ServiceTable[EService_RendererService] = nullptr;
    EXPECT_EQ(GetRendererServiceFacade(), nullptr);
    ServiceTable[EService_RendererService] = previous;
}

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
    static constexpr int64_t kStartPeriod = 1'000'000;   ///< ticks at 10 Hz on the 10 MHz clock

    void SetUp() override
    {
        ASSERT_TRUE(m_platform.Windows().RegisterWindowClass("RenderManagerTest", 0, nullptr));
        m_window = m_platform.Windows().CreateMainWindow("RenderManagerTest", "Renderer", 800, 600);
        ASSERT_NE(m_window, nullptr);
        SetRendererWindow(m_window);
        m_previousTicker = ServiceTable[EService_Ticker];
        m_previousRenderer = ServiceTable[EService_RendererService];
        ServiceTable[EService_Ticker] = &m_ticker;
        ServiceTable[EService_RendererService] = nullptr;
        RegisterRenderManagerServices();
        m_manager.Start();
    }

    void TearDown() override
    {
        if (RendererService* renderer = m_manager.GetPrimaryRenderer())
        {
            m_manager.RemoveRenderer(renderer);
        }
        SetRendererWindow(nullptr);
        m_platform.Windows().DestroyMainWindow(m_window);
        m_platform.Windows().UnregisterWindowClass("RenderManagerTest");
        ServiceTable[EService_Ticker] = m_previousTicker;
        ServiceTable[EService_RendererService] = m_previousRenderer;
    }

    NullPlatformScope m_platform;
    Ticker m_ticker;
    RenderManagerService m_manager;
    WindowHandle m_window = nullptr;
    void* m_previousTicker = nullptr;
    void* m_previousRenderer = nullptr;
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
    const size_t presentsBefore = device->GetPresentCount();
    m_platform.Clock().AdvanceSeconds(0.002);
    m_ticker.Tick(kStartPeriod);
    EXPECT_EQ(device->GetPresentCount(), presentsBefore + 1);
    // A 2 ms frame asks for 501 Hz.
    EXPECT_NEAR(m_manager.GetCurrentRate(), 501.0f, 1.0f);

    m_manager.RemoveRenderer(renderer);
    EXPECT_EQ(ServiceTable[EService_RendererService], nullptr);
}

TEST_F(RenderManagerWithRendererTest, RefusedDeviceLeavesNoRenderer)
{
    m_platform.Graphics().QueueResult(EGraphicsCall_CreateDevice, kDeviceNotAvailable);
    EXPECT_EQ(m_manager.AddRenderer(), nullptr);
    EXPECT_EQ(ServiceTable[EService_RendererService], nullptr);
    EXPECT_EQ(m_manager.GetRendererCount(), 0u);
    EXPECT_EQ(m_platform.Windows().GetMessageBoxes().size(), 1u);
}
