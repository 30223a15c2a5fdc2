#pragma once

// A started sound system on the recording audio device (or on none), with the manual clock.

#include "platform/null/NullParts.h"
#include "platform/null/RecordingAudioDevice.h"
#include "sound/SoundSystem.h"
#include "tests/support/NullPlatformScope.h"
#include "tests/support/sound/BankImages.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/// The null parts with an audio system that lists one recording device (or none).
inline PlatformParts PartsWithAudio(const std::shared_ptr<AudioCallLog>& log)
{
    PlatformParts parts = MakeNullParts();
    parts.m_audio = log != nullptr ? std::make_unique<NullAudioSystem>(log) : std::make_unique<NullAudioSystem>();
    return parts;
}

class SoundSystemFixture
{
public:
    explicit SoundSystemFixture(bool withDevice = true)
        : m_log(withDevice ? std::make_shared<AudioCallLog>() : nullptr), m_platform(PartsWithAudio(m_log))
    {
        m_system = std::make_unique<SoundSystem>();
        EXPECT_TRUE(m_system->Start());
        // The first tick only notes the time.
        m_system->Fire();
    }

    /// Registers a bank image kept alive by the fixture.
    bool Register(int slot, const std::vector<TestSound>& sounds)
    {
        m_images.push_back(std::make_unique<std::vector<uint8_t>>(MakeBankImage(sounds)));
        return m_system->RegisterBank(slot, m_images.back()->data(), uint32_t(m_images.back()->size()));
    }

    /// Sound ticks 1/25 s apart.
    void Tick(int count = 1)
    {
        for (int n = 0; n < count; ++n)
        {
            m_platform.Clock().AdvanceSeconds(0.04);
            m_system->Fire();
        }
    }

    std::shared_ptr<AudioCallLog> m_log;
    NullPlatformScope m_platform;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_images;
    std::unique_ptr<SoundSystem> m_system;
};
