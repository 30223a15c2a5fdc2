#pragma once

#include "core/maths/Vector4.h"

class Voice;

/// One continuous vehicle sound: a 3-D voice that plays from copies of its owner's position and
/// velocity, taking new values (and a new sound of its bank) only when applied. The voice points
/// back at it, so it is never copied.
class VehicleVoice
{
public:
    VehicleVoice() = default;
    ~VehicleVoice() { Stop(); }
    VehicleVoice(const VehicleVoice&) = delete;
    VehicleVoice& operator=(const VehicleVoice&) = delete;

    /// Stops what it holds and takes a 3-D voice of the sound; false when none is free.
    bool Acquire(int bank, int sound);
    /// Plays the held voice from copies of the sources.
    void Start(float pitch, float volume, const Vector4* position, const Vector4* velocity);
    /// Copies the sources, changes to the requested sound when it differs and sends pitch and volume.
    void Apply();
    void Stop();

    void Set(float pitch, float volume)
    {
        m_pitch = pitch;
        m_volume = volume;
    }
    void Request(int sound) { m_requested = sound; }

    bool IsHeld() const { return m_voice != nullptr; }
    Voice* GetVoice() const { return m_voice; }
    float GetPitch() const { return m_pitch; }
    float GetVolume() const { return m_volume; }
    int GetCurrentSound() const { return m_current; }
    const Vector4& GetPosition() const { return m_position; }

private:
    static void OnVoiceEnd(int reason, void* userData);

    Voice* m_voice = nullptr;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    const Vector4* m_positionSource = nullptr;
    const Vector4* m_velocitySource = nullptr;
    float m_pitch = 0.0f;
    float m_volume = 0.0f;
    int m_current = -1;
    int m_requested = -1;
};
