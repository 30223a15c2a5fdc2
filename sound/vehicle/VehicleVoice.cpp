/*
 * Holds one voice of the sound system and feeds it from local copies of position, velocity, pitch
 * and volume. Acquire must succeed before Start can be heard; after that the owner sets values and
 * Apply sends them.
 */
#include "sound/vehicle/VehicleVoice.h"

#include "core/registry/ServiceTable.h"
#include "sound/SoundSystem.h"

void VehicleVoice::OnVoiceEnd(int reason, void* userData)
{
    // Only a stopped voice is forgotten; any other reason leaves the pointer held.
    if (reason == EVoiceReason_Stopped)
        static_cast<VehicleVoice*>(userData)->m_voice = nullptr;
}

bool VehicleVoice::Acquire(int bank, int sound)
{
    Stop();
    SoundSystem* const system = GetService<SoundSystem>(EService_SoundSystem);
    if (system == nullptr || bank < 0 || sound < 0)
        return false;
    m_voice = system->AllocateVoice3D(bank, sound);
    if (m_voice == nullptr)
        return false;
    m_voice->SetEndCallback(&VehicleVoice::OnVoiceEnd, this);
    m_current = m_requested = sound;
    return true;
}

void VehicleVoice::Start(float pitch, float volume, const Vector4* position, const Vector4* velocity)
{
    // The source pointers are kept and read again by each Apply, so they must outlive their use
    // here.
    m_positionSource = position;
    m_velocitySource = velocity;
    if (position != nullptr)
        m_position = *position;
    if (velocity != nullptr)
        m_velocity = *velocity;
    m_pitch = pitch;
    m_volume = volume;
    if (m_voice != nullptr)
        m_voice->Play(pitch, volume, &m_position, &m_velocity);
}

void VehicleVoice::Apply()
{
    if (m_positionSource != nullptr)
        m_position = *m_positionSource;
    if (m_velocitySource != nullptr)
        m_velocity = *m_velocitySource;
    if (m_voice == nullptr)
        return;
    if (m_requested != m_current)
    {
        if (m_voice->ChangeSound(m_requested))
            m_current = m_requested;
        else
        {
            // After a failed change the voice stays held but is sent nothing; a later Request with
            // a valid sound tries again.
            m_pitch = m_volume = 0.0f;
            m_current = m_requested = -1;
        }
    }
    if (m_current >= 0)
    {
        m_voice->SetPitch(m_pitch);
        m_voice->SetParameter(m_volume);
    }
}

void VehicleVoice::Stop()
{
    if (m_voice != nullptr)
    {
        // The callback is detached first so that stopping the voice cannot call back into this
        // object.
        m_voice->SetEndCallback(nullptr, nullptr);
        m_voice->Stop();
    }
    m_voice = nullptr;
    m_current = m_requested = -1;
    m_pitch = m_volume = 0.0f;
}
