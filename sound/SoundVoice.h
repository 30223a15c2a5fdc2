#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class SoundSystem;
struct SampleEntry;
struct SoundChannel;

/// Why a voice's owner is told about it: it stopped or ended (0), went out of range (1), came
/// back into range (2).
enum EVoiceReason : int
{
    EVoiceReason_Stopped = 0,
    EVoiceReason_OutOfRange = 1,
    EVoiceReason_InRange = 2,
};

/// Flag bits of a voice.
enum EVoiceFlags : uint32_t
{
    EVoiceFlags_GroupEffects = 0x01,
    EVoiceFlags_GroupSpeech = 0x02,
    EVoiceFlags_GroupAmbient = 0x04,
    EVoiceFlags_With3D = 0x08,
    EVoiceFlags_Is3D = 0x10,
    EVoiceFlags_PauseRequested = 0x20,
    EVoiceFlags_ResumeRequested = 0x40,
    EVoiceFlags_Paused = 0x80,
    EVoiceFlags_PlayRequested = 0x100,
    EVoiceFlags_Started = 0x200,
    EVoiceFlags_IgnoresPause = 0x400,
    EVoiceFlags_VolumeChanged = 0x800,
    EVoiceFlags_FrequencyChanged = 0x1000,
    EVoiceFlags_PanChanged = 0x2000,
    EVoiceFlags_Looping = 0x4000,
    EVoiceFlags_HeadRelative = 0x8000,
    EVoiceFlags_Unpanned3D = 0x10000,
    EVoiceFlags_FrameworkPausedChannel = 0x20000,
};

/// One of the sound system's 150 voices: a sound being played for an owner, with or without a
/// device channel (a voice without one is virtual).
class Voice
{
public:
    using EndCallback = void (*)(int reason, void* userData);

    /// Ignored while started; otherwise stores pitch and volume and asks for play.
    void Start(float pitch, float volume);
    /// Start with caller-owned position and velocity sources, read on every sound tick.
    void Play(float pitch, float volume, const Vector4* position, const Vector4* velocity);
    /// Asks for play again with the same values (ignored while started).
    void Restart();
    void SetParameter(float volume);
    void SetPitch(float pitch);
    void SetEndCallback(EndCallback callback, void* userData);
    /// Swaps the sound of a looping voice within its bank.
    bool ChangeSound(int sound);
    /// Tells the owner (reason 0), lets go of the channel and the sample, and frees the voice.
    SampleEntry* Stop();

    bool IsFree() const { return m_flags == 0; }
    uint32_t GetFlags() const { return m_flags; }
    int GetBank() const { return m_bank; }
    int GetSound() const { return m_sound; }
    int GetPriority() const { return m_priority; }
    bool HasChannel() const { return m_channel != nullptr; }
    bool IsInRange() const { return m_inRange; }
    float GetVolume() const { return m_volume; }
    float GetPitch() const { return m_pitch; }
    int GetPan() const { return m_pan; }

private:
    friend class SoundSystem;

    SoundSystem* m_owner = nullptr;
    SoundChannel* m_channel = nullptr;
    SampleEntry* m_sample = nullptr;
    int m_bank = -1;
    int m_sound = -1;
    int m_priority = 0;
    uint32_t m_flags = 0;
    bool m_playLooping = false;
    uint32_t m_rate = 0;
    float m_pitch = 1.0f;
    float m_volume = 1.0f;
    int m_pan = 0;
    const Vector4* m_positionSource = nullptr;
    const Vector4* m_velocitySource = nullptr;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 1.0f};
    EndCallback m_callback = nullptr;
    void* m_userData = nullptr;
    bool m_inRange = false;
    bool m_positionChanged = false;
    bool m_deviceless = false;
    bool m_frameworkPaused = false;
};
