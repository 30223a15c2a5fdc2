#pragma once

#include "platform/audio/SoundBuffer.h"

#include <cstdint>
#include <memory>

class SoundSystem;
class Voice;

/// One sound of a registered bank.
struct SampleEntry
{
    const uint8_t* m_data = nullptr;
    uint32_t m_bytes = 0;
    std::unique_ptr<SoundBuffer> m_master;   ///< none without a device
    uint32_t m_rate = 0;
    uint32_t m_frames = 0;                   ///< sample frames (bytes / 2 per channel)
    bool m_looping = false;
    uint8_t m_flags = 0;
    uint8_t m_priority = 0;
    int m_useCount = 0;                      ///< voices bound to it
};

/// One bank slot of the sound system: at most 16 sounds.
struct BankRecord
{
    static constexpr int kMaxSounds = 16;
    int m_count = 0;
    SampleEntry m_samples[kMaxSounds];
};

/// One device channel: a copy of a master buffer playing one voice. Without a device the
/// channel only keeps time.
struct SoundChannel
{
    std::unique_ptr<SoundBuffer> m_buffer;
    Voice* m_voice = nullptr;
    SampleEntry* m_sample = nullptr;
    uint32_t m_frequency = 0;
    int m_volume = 0;
    int m_pan = 0;
    bool m_playLooping = false;
    bool m_deviceless = false;
    uint32_t m_frames = 0;         ///< device-less: the sample's length in frames
    uint32_t m_startTick = 0;      ///< device-less: milliseconds when play began
    float m_lengthSeconds = 0.0f;  ///< device-less: how long one play lasts
    bool m_playIssued = false;
    bool m_paused = false;
};
