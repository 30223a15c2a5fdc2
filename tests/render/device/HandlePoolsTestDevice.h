#pragma once

#include "platform/graphics/DeviceRef.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/null/NullGraphicsDevice.h"
#include "platform/null/NullGraphicsSystem.h"
#include "render/device/DynamicRing.h"
#include "render/device/HandlePools.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderSettings.h"
#include "render/device/RenderStateCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// A managed A8R8G8B8 image texture of one level and the given size, as the pools make it.
inline TextureDesc ImageTextureDesc(uint32_t width, uint32_t height)
{
    TextureDesc desc;
    desc.m_kind = ETextureKind_Image;
    desc.m_width = width;
    desc.m_height = height;
    desc.m_format = EFormat_A8R8G8B8;
    desc.m_levelCount = 1;
    return desc;
}

/// The process's render device made windowed on the null graphics backend, with the GPU handle
/// pools reserved and every GPU object of the renderer (state cache, pools, rings) on its loss and
/// reset lists. Everything is released again, and the backend must then hold no objects.
class GpuDeviceTest : public testing::Test
{
protected:
    /// Any address serves as the window of the null backend.
    static WindowHandle Window()
    {
        static int s_window;
        return reinterpret_cast<WindowHandle>(&s_window);
    }

    GpuDeviceTest()
        : m_backends(MakeNullParts()), m_previous(InstallPlatform(&m_backends))
    {
        RenderSettings::RestoreLoadValues();
        AttachGpuResourcesToDevice(GetRenderDevice());
        EXPECT_TRUE(GpuHandlePools::Instance().Reserve());
        EXPECT_EQ(GetRenderDevice().Initialise(Window()), kDeviceOk);
        EXPECT_EQ(GetRenderDevice().CreateDevice(0, 0, true), kDeviceOk);
        Log().Clear();
    }

    ~GpuDeviceTest() override
    {
        GpuHandlePools::Instance().Reserve();
        RenderStateCache::Instance().ReleaseAll();
        GetRenderDevice().Shutdown();
        EXPECT_EQ(Graphics().GetLiveObjectCount(), 0u) << "device objects left behind";
        RenderSettings::RestoreLoadValues();
        InstallPlatform(m_previous);
    }

    NullGraphicsSystem& Graphics() { return static_cast<NullGraphicsSystem&>(m_backends.GetGraphics()); }
    RecordingCallLog& Log() { return Graphics().GetLog(); }
    GraphicsDevice& Device() { return *GetRenderDevice().GetDevice(); }
    NullGraphicsDevice& NullDevice() { return *Graphics().GetDevice(); }
    NullGraphicsDrawContext& Context() { return NullDevice().GetNullDrawContext(); }
    GpuHandlePools& Pools() { return GpuHandlePools::Instance(); }

    /// Loses the device and presents until the device layer has reset it (it releases and makes
    /// again every group of device objects on the way).
    void LoseAndResetDevice()
    {
        const uint32_t resets = NullDevice().GetResetCount();
        Graphics().LoseDevice(1);
        for (int frame = 0; frame < 5 && NullDevice().GetResetCount() == resets; ++frame)
            GetRenderDevice().Present();
        ASSERT_EQ(NullDevice().GetResetCount(), resets + 1);
    }

    PlatformBackends m_backends;
    PlatformBackends* m_previous;
};
