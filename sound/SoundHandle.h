#pragma once

#include "core/maths/Vector4.h"

class Voice;

/// A sound the game holds while it plays: the voice, and the position and velocity the voice
/// reads on every sound tick. The voice points back at the handle, so a handle is never copied.
class SoundHandle
{
public:
    SoundHandle() = default;
    ~SoundHandle();
    SoundHandle(const SoundHandle&) = delete;
    SoundHandle& operator=(const SoundHandle&) = delete;

    /// A 2-D sound; nothing while a voice is held. Volume 0-1.
    void Play(int slot, int sound, float pitch, float volume);
    /// A 3-D sound at the position.
    void PlayAt(int slot, int sound, float pitch, float volume, const Vector4& position);
    void PlayAtWithVelocity(int slot, int sound, float pitch, float volume, const Vector4& position,
                            const Vector4& velocity);
    void Stop();
    void StopCopy() { Stop(); }

    bool IsPlaying() const { return m_voice != nullptr; }
    Voice* GetVoice() const { return m_voice; }
    /// The voice's sources: the owner may move them at any time.
    Vector4& Position() { return m_position; }
    Vector4& Velocity() { return m_velocity; }
    const Vector4& GetPosition() const { return m_position; }

private:
    static void OnVoiceEnd(int reason, void* userData);
    void Start3D(Voice* voice, float pitch, float volume);

    Voice* m_voice = nullptr;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
};

/// A 2-D sound played once: only the voice, emptied when it ends.
class OneShotSound
{
public:
    OneShotSound() = default;
    ~OneShotSound();
    OneShotSound(const OneShotSound&) = delete;
    OneShotSound& operator=(const OneShotSound&) = delete;

    void Play(int slot, int sound, float pitch, float volume);
    void Stop();
    bool IsPlaying() const { return m_voice != nullptr; }

private:
    static void OnVoiceEnd(int reason, void* userData);

    Voice* m_voice = nullptr;
};
