#pragma once

// What a film player runs in: the null platform with a recording sound device and synthetic films,
// a game folder and file system, a started sound system, the platform service (audio language of
// our choosing) and the renderer's device on the null graphics backend, so that video textures are
// real device textures whose pixels can be read back.
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/NullVideoSystem.h"
#include "platform/null/RecordingAudioDevice.h"
#include "render/device/HandlePools.h"
#include "render/resources/VideoTexture.h"
#include "sound/SoundSystem.h"
#include "tests/support/FileSystemTestScope.h"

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
    FilmPlayerScope();
    ~FilmPlayerScope();

    FilmPlayerScope(const FilmPlayerScope&) = delete;
    FilmPlayerScope& operator=(const FilmPlayerScope&) = delete;

    NullVideoSystem& Video() { return static_cast<NullVideoSystem&>(*GetPlatform()->GetVideo()); }
    ManualHostClock& Clock() { return static_cast<ManualHostClock&>(GetPlatform()->GetClock()); }
    SoundSystem& Sound() { return *m_sound; }
    FilmLanguages& Languages() { return m_languages; }
    FileSystemTestScope& Files() { return m_scope; }

    /// The pixel at (x, y) of a pooled video texture as a little-endian word (0xAARRGGBB); 0 when
    /// it cannot be read.
    static uint32_t TexturePixel(PoolHandle handle, uint32_t x, uint32_t y);

private:
    static PlatformParts Parts(const std::shared_ptr<AudioCallLog>& log);

    std::shared_ptr<AudioCallLog> m_log;
    FileSystemTestScope m_scope;
    FilmLanguages m_languages;
    PlatformService* m_previousPlatformService = nullptr;
    std::unique_ptr<SoundSystem> m_sound;
    SoundSystem* m_previousSound = nullptr;
};
