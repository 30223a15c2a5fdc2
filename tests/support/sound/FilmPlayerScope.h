#pragma once

// What a film player runs in: the null platform with a recording sound device and synthetic films,
// a game folder and file system, a started sound system, the platform service (audio language of
// our choosing) and the renderer's device on the null graphics backend, so that video textures are
// real device textures whose pixels can be read back.
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "platform/DeviceTexture.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/NullParts.h"
#include "platform/null/NullVideoSystem.h"
#include "platform/null/RecordingAudioDevice.h"
#include "render/device/HandlePools.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderSettings.h"
#include "render/device/Texture.h"
#include "render/resources/VideoTexture.h"
#include "sound/SoundSystem.h"
#include "tests/support/FileSystemTestScope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

/// The platform service with the audio and text languages a test sets.
class FilmLanguages final : public PlatformService
{
public:
    int AudioLanguage() const override { return m_audio; }
    int TextLanguage() const override { return m_text; }

    int m_audio = 0;
    int m_text = 0;
};

class FilmPlayerScope
{
public:
    FilmPlayerScope() : m_log(std::make_shared<AudioCallLog>()), m_scope(Parts(m_log))
    {
        m_previousPlatformService = GetService<PlatformService>(EService_PlatformService);
        SetService<PlatformService>(EService_PlatformService, &m_languages);
        m_sound = std::make_unique<SoundSystem>();
        EXPECT_TRUE(m_sound->Start());
        m_previousSound = GetService<SoundSystem>(EService_SoundSystem);
        SetService<SoundSystem>(EService_SoundSystem, m_sound.get());
        RenderSettings::RestoreLoadValues();
        EXPECT_TRUE(GpuHandlePools::Instance().Reserve());
        static int s_window;
        EXPECT_EQ(GetRenderDevice().Initialise(reinterpret_cast<WindowHandle>(&s_window)), kDeviceOk);
        EXPECT_EQ(GetRenderDevice().CreateDevice(0, 0, true), kDeviceOk);
    }

    ~FilmPlayerScope()
    {
        GpuHandlePools::Instance().Reserve();
        GetRenderDevice().Shutdown();
        SetService<SoundSystem>(EService_SoundSystem, m_previousSound);
        m_sound.reset();
        SetService<PlatformService>(EService_PlatformService, m_previousPlatformService);
    }

    FilmPlayerScope(const FilmPlayerScope&) = delete;
    FilmPlayerScope& operator=(const FilmPlayerScope&) = delete;

    NullVideoSystem& Video() { return static_cast<NullVideoSystem&>(*GetPlatform()->GetVideo()); }
    ManualHostClock& Clock() { return static_cast<ManualHostClock&>(GetPlatform()->GetClock()); }
    SoundSystem& Sound() { return *m_sound; }
    FilmLanguages& Languages() { return m_languages; }
    FileSystemTestScope& Files() { return m_scope; }

    /// The pixel at (x, y) of a pooled video texture as a little-endian word (0xAARRGGBB); 0 when
    /// it cannot be read.
    static uint32_t TexturePixel(PoolHandle handle, uint32_t x, uint32_t y)
    {
        GpuTexture* const texture = GpuHandlePools::Instance().GetTexture(handle);
        DeviceTexture* const device = texture != nullptr ? texture->GetTexture() : nullptr;
        LockedRect locked;
        if (device == nullptr || device->LockRect(0, locked, 0) < 0)
            return 0;
        uint32_t pixel = 0;
        std::memcpy(&pixel, static_cast<const uint8_t*>(locked.m_bits) + size_t(y) * uint32_t(locked.m_pitch) + x * 4u,
                    4);
        device->UnlockRect(0);
        return pixel;
    }

private:
    static PlatformParts Parts(const std::shared_ptr<AudioCallLog>& log)
    {
        PlatformParts parts = MakeNullParts();
        parts.m_audio = std::make_unique<NullAudioSystem>(log);
        return parts;
    }

    std::shared_ptr<AudioCallLog> m_log;
    FileSystemTestScope m_scope;
    FilmLanguages m_languages;
    PlatformService* m_previousPlatformService = nullptr;
    std::unique_ptr<SoundSystem> m_sound;
    SoundSystem* m_previousSound = nullptr;
};
