/*
 * Checks what Application::StartUp leaves behind when the renderer or its manager cannot be made,
 * and how WaitForDirect3D probes for a graphics device. The fixture prepares a window and a
 * WindowService on the null platform but leaves creating the Application to the test, so a test
 * can first swap a service's factory or script probe answers. StartUp goes through the device wait
 * before making the renderer, and the later tests call that wait directly.
 */
#include "core/app/application/Application.h"
#include "core/app/application/MainWindowProc.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/app/application/WindowService.h"
#include "tests/core/app/ApplicationFixture.h"
#include "tests/support/NullPlatformScope.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/// A renderer whose device can never be made.
class DevicelessRenderer final : public RendererService
{
public:
    // False makes QuietRenderManager::AddRenderer destroy the renderer again and return null,
    // which is how the renderer's slot comes to be empty after StartUp.
    bool CreateDevice() override { return false; }
    void RenderFrame() override {}
    void Detach() override {}
    int32_t Resize(int /*width*/, int /*height*/) override { return 0; }
    uint32_t GetFrameCounter() const override { return 0; }
    bool SetRenderMode(uint32_t /*mode*/) override { return true; }
    uint32_t GetRenderMode() const override { return ERenderMode_Normal; }
};

/// The framework services the application makes at start-up (the render manager's renderer
/// aside), and the AssetKindService its construction makes.
constexpr int kFrameworkServices[] = {
    EService_AssetKindService, EService_EventDispatcher, EService_FileSystem, EService_JobQueue,
    EService_Ticker,           EService_RenderManager,   EService_UiPointerRouter, EService_EventNameTable,
    EService_ForwardingSlot,   EService_PointerState,
};

class ApplicationStartUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRendererDoubles();
        ASSERT_TRUE(m_platform.Windows().RegisterWindowClass("GorbinMainWnd", 101, &m_windowProc));
        m_window = m_platform.Windows().CreateMainWindow("GorbinMainWnd", "Tamsol: Pelorand", 640, 480);
        WindowService* windows = StoreCreatedService<WindowService>(EService_WindowService);
        ASSERT_NE(windows, nullptr);
        windows->Init(m_window, nullptr);
    }
    void TearDown() override
    {
        // This also runs when the slot is already empty: one test destroys its application itself,
        // and the device wait tests make none.
        DestroyService<Application>(EService_Application);
        DestroyService<WindowService>(EService_WindowService);
    }

    NullPlatformScope m_platform;
    ServiceRegistryScope m_registry;
    MainWindowProc m_windowProc;
    WindowHandle m_window = nullptr;
};
} // namespace

TEST_F(ApplicationStartUpTest, WithoutARendererStartUpFailsButEveryServiceIsStillMadeAndDestroyed)
{
    // Replaces the factory that SetUp registered. It has to happen before StartUp, since that is
    // when the renderer is made from it.
    RegisterService(&CreateOnHeap<DevicelessRenderer, RendererService>, EService_RendererService);
    Application* application = StoreCreatedService<Application>(EService_Application);
    ASSERT_NE(application, nullptr);

    EXPECT_FALSE(application->StartUp());

    EXPECT_EQ(GetService<RendererService>(EService_RendererService), nullptr);
    for (int service : kFrameworkServices)
    {
        EXPECT_NE(ServiceTable[service], nullptr) << service;
    }
    EXPECT_NE(ObjectPool::Table().Descriptor(EObjectPool_FileDevices).m_block, nullptr);

    DestroyService<Application>(EService_Application);

    // The same list is checked again after destruction, so a service that start-up makes but the
    // Application does not destroy would show here by its number.
    for (int service : kFrameworkServices)
    {
        EXPECT_EQ(ServiceTable[service], nullptr) << service;
    }
    EXPECT_EQ(ObjectPool::Table().Descriptor(EObjectPool_FileDevices).m_block, nullptr);
}

TEST_F(ApplicationStartUpTest, WithoutARenderManagerStartUpFails)
{
    // A factory that returns null leaves the slot empty. With no manager there is nothing to call
    // AddRenderer on, so the renderer's slot stays empty as well, though its factory is
    // registered.
    RegisterService([]() -> void* { return nullptr; }, EService_RenderManager);
    Application* application = StoreCreatedService<Application>(EService_Application);
    ASSERT_NE(application, nullptr);

    EXPECT_FALSE(application->StartUp());

    EXPECT_EQ(GetService<RenderManager>(EService_RenderManager), nullptr);
    EXPECT_EQ(GetService<RendererService>(EService_RendererService), nullptr);
    EXPECT_NE(GetService<PointerState>(EService_PointerState), nullptr) << "the services after the renderer are still made";
}

TEST_F(ApplicationStartUpTest, StartUpWaitsForTheDeviceThenMakesTheRenderer)
{
    m_platform.Graphics().QueueProbeResult(kDeviceFail);
    Application* application = StoreCreatedService<Application>(EService_Application);
    ASSERT_NE(application, nullptr);

    EXPECT_TRUE(application->StartUp());

    EXPECT_EQ(m_platform.Graphics().GetProbeCount(), 2);
    EXPECT_NE(GetService<RendererService>(EService_RendererService), nullptr);
    EXPECT_NE(application->GetTicker(), nullptr);
}

/// A script of device probe answers, and what the wait makes of it.
struct DeviceWaitCase
{
    const char* m_name;
    // Answers handed out in order; once they run out the probe succeeds, so an empty list means
    // success at the first try.
    std::vector<DeviceResult> m_probes;
    bool m_result;
    int m_probeCount;
    // One 50 ms sleep lies between two probes, so this is 50 times one less than the probe count:
    // 3 probes give 100. An answer that ends the wait is not followed by a sleep.
    uint64_t m_sleptMs;
};

class DeviceWaitTest : public ApplicationStartUpTest, public ::testing::WithParamInterface<DeviceWaitCase>
{
};

TEST_P(DeviceWaitTest, ProbesEvery50MsUntilADeviceIsMadeOrNeverCanBe)
{
    for (DeviceResult result : GetParam().m_probes)
    {
        m_platform.Graphics().QueueProbeResult(result);
    }

    EXPECT_EQ(WaitForDirect3D(), GetParam().m_result);

    EXPECT_EQ(m_platform.Graphics().GetProbeCount(), GetParam().m_probeCount);
    EXPECT_EQ(m_platform.Graphics().GetProbedWindow(), m_window);
    EXPECT_EQ(m_platform.Clock().GetSleptMilliseconds(), GetParam().m_sleptMs);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, DeviceWaitTest,
    ::testing::Values(DeviceWaitCase{"AtOnce", {}, true, 1, 0},
                      DeviceWaitCase{"AfterTwoFailures", {kDeviceFail, kDeviceFail}, true, 3, 100},
                      DeviceWaitCase{"NotAvailable", {kDeviceNotAvailable}, false, 1, 0},
                      DeviceWaitCase{"NotAvailableLater", {kDeviceFail, kDeviceNotAvailable}, false, 2, 50},
                      DeviceWaitCase{"PositiveIsSuccess", {1}, true, 1, 0}),
    [](const ::testing::TestParamInfo<DeviceWaitCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(ApplicationStartUpTest, TheDeviceWaitPumpsWaitingMessagesFirstAndEndsOnQuit)
{
    // Of the three queued messages the first is pumped and the second ends the wait before a probe
    // is made, so the size message is the one left in the queue.
    m_platform.Windows().QueueMessage(EScriptedMessage_BatteryLow);
    m_platform.Windows().QueueMessage(EScriptedMessage_Quit);
    m_platform.Windows().QueueSize(800, 600);

    EXPECT_FALSE(WaitForDirect3D());

    EXPECT_EQ(m_platform.Graphics().GetProbeCount(), 0);
    EXPECT_EQ(m_platform.Windows().GetQueuedCount(), 1u) << "nothing after the quit message is taken";
}
