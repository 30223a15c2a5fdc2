/*
 * Gives film playback a platform without real devices: null parts whose audio system shares a call
 * log, a started sound system, a language service and a render device. The constructor builds
 * these in order of dependence, and the destructor puts back the services that were registered
 * before.
 */
#include "tests/support/sound/FilmPlayerScope.h"

#include "platform/graphics/DeviceTexture.h"
#include "platform/null/NullParts.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderSettings.h"
#include "render/device/Texture.h"

#include <gtest/gtest.h>

#include <cstring>

// Parts reads m_log, so the log has to be constructed before m_scope.
FilmPlayerScope::FilmPlayerScope() : m_log(std::make_shared<AudioCallLog>()), m_scope(Parts(m_log))
{
    m_previousPlatformService = GetService<PlatformService>(EService_PlatformService);
    SetService<PlatformService>(EService_PlatformService, &m_languages);
    m_sound = std::make_unique<SoundSystem>();
    EXPECT_TRUE(m_sound->Start());
    m_previousSound = GetService<SoundSystem>(EService_SoundSystem);
    SetService<SoundSystem>(EService_SoundSystem, m_sound.get());
    RenderSettings::RestoreLoadValues();
    EXPECT_TRUE(GpuHandlePools::Instance().Reserve());
    // Its address serves as a non-null window handle that stays valid for the whole program; no
    // window stands behind it.
    static int s_window;
    EXPECT_EQ(GetRenderDevice().Initialise(reinterpret_cast<WindowHandle>(&s_window)), kDeviceOk);
    EXPECT_EQ(GetRenderDevice().CreateDevice(0, 0, true), kDeviceOk);
}

FilmPlayerScope::~FilmPlayerScope()
{
    GpuHandlePools::Instance().Reserve();
    GetRenderDevice().Shutdown();
    // The earlier service goes back first, so the registry never points at a destroyed sound
    // system.
    SetService<SoundSystem>(EService_SoundSystem, m_previousSound);
    m_sound.reset();
    SetService<PlatformService>(EService_PlatformService, m_previousPlatformService);
}

uint32_t FilmPlayerScope::TexturePixel(PoolHandle handle, uint32_t x, uint32_t y)
{
    GpuTexture* const texture = GpuHandlePools::Instance().GetTexture(handle);
    DeviceTexture* const device = texture != nullptr ? texture->GetTexture() : nullptr;
    LockedRect locked;
    if (device == nullptr || device->LockRect(0, locked, 0) < 0)
        return 0;
    uint32_t pixel = 0;
    // The pitch is the byte distance between rows and can exceed the width times four: with a
    // pitch of 256, pixel (3, 2) lies at 2 * 256 + 12 = 524.
    std::memcpy(&pixel, static_cast<const uint8_t*>(locked.m_bits) + size_t(y) * uint32_t(locked.m_pitch) + x * 4u, 4);
    device->UnlockRect(0);
    return pixel;
}

PlatformParts FilmPlayerScope::Parts(const std::shared_ptr<AudioCallLog>& log)
{
    PlatformParts parts = MakeNullParts();
    parts.m_audio = std::make_unique<NullAudioSystem>(log);
    return parts;
}
