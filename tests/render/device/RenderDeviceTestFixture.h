#pragma once

#include "core/app/application/ApplicationGlobals.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/NullGraphicsDevice.h"
#include "platform/null/NullGraphicsSystem.h"
#include "render/device/OcclusionQueries.h"
#include "render/device/RenderDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// Writes what the device asks of every group of device-owned objects into one shared log
/// ("Rings lost", "StateCache reset" ...), and takes one-shot state requests like the state cache.
class RecordingDeviceClient final : public RenderDeviceStateCache
{
public:
    RecordingDeviceClient(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}

    void OnDeviceLost() override { m_log.push_back(m_name + " lost"); }
    void OnDeviceReset() override { m_log.push_back(m_name + " reset"); }
    void RequestRenderState(ERenderState state, uint32_t value) override
    {
        m_log.push_back(m_name + " request " + std::to_string(state) + "=" + std::to_string(value));
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

/// A render device on the null graphics backend (default adapter: modes up to 2048x1536 in
/// X8R8G8B8 and R5G6B5, shader model 3, multisampling up to 4 samples; a 640x480 window), the
/// manual clock, and a recording client on every loss/reset list.
class RenderDeviceTest : public testing::Test
{
protected:
    RenderDeviceTest()
        : m_backends(MakeNullParts()), m_previous(InstallPlatform(&m_backends))
    {
        PublishVisibleFraction(0.0f);
        m_device.SetStateCache(&m_clients[ERenderDeviceClient_StateCache]);
        for (int client = ERenderDeviceClient_Effects; client < ERenderDeviceClient_Count; ++client)
            m_device.SetListener(ERenderDeviceClient(client), &m_clients[client]);
    }
    ~RenderDeviceTest() override
    {
        m_device.Shutdown();
        EXPECT_EQ(Graphics().GetLiveObjectCount(), 0u) << "device objects left behind";
        WindowedMode = true;
        PublishVisibleFraction(0.0f);
        InstallPlatform(m_previous);
    }

    /// A window handle the device only passes on.
    static WindowHandle Window() { return reinterpret_cast<WindowHandle>(uintptr_t(0x1234)); }
    NullGraphicsSystem& Graphics() { return static_cast<NullGraphicsSystem&>(m_backends.GetGraphics()); }
    ManualHostClock& Clock() { return static_cast<ManualHostClock&>(m_backends.GetClock()); }
    RecordingCallLog& Log() { return Graphics().GetLog(); }
    NullAdapterConfig& Adapter() { return Graphics().GetConfig().m_adapters[0]; }
    NullGraphicsDevice& NullDevice() { return *Graphics().GetDevice(); }

    /// Initialises the device layer and makes a windowed device on adapter 0, mode 0.
    void CreateWindowedDevice()
    {
        ASSERT_EQ(m_device.Initialise(Window()), kDeviceOk);
        ASSERT_EQ(m_device.CreateDevice(0, 0, true), kDeviceOk);
        m_clientLog.clear();
        Log().Clear();
    }

    PlatformBackends m_backends;
    PlatformBackends* m_previous;
    std::vector<std::string> m_clientLog;
    RecordingDeviceClient m_clients[ERenderDeviceClient_Count] = {
        {m_clientLog, "StateCache"}, {m_clientLog, "Effects"},  {m_clientLog, "IndexBuffers"},
        {m_clientLog, "VertexBuffers"}, {m_clientLog, "Textures"}, {m_clientLog, "Rings"},
    };
    RenderDevice m_device;
};
