/*
 * Lets game code hold a playing voice and learn when it has ended. Playing takes a voice from the
 * sound system, stores it and sets an end callback that empties the handle; if a voice is already
 * held or none can be had, nothing happens. Destroying a handle stops its voice, so the callback
 * is not left with a pointer to a dead object.
 */
#include "sound/SoundHandle.h"

#include "core/registry/ServiceTable.h"
#include "sound/SoundSystem.h"

namespace
{
SoundSystem* GetSoundSystem()
{
    return GetService<SoundSystem>(EService_SoundSystem);
}
} // namespace

SoundHandle::~SoundHandle()
{
    Stop();
}

void SoundHandle::OnVoiceEnd(int reason, void* userData)
{
    // Other reasons leave the voice held, so IsPlaying stays true until the voice reports that it
    // has stopped.
    if (reason == EVoiceReason_Stopped)
        static_cast<SoundHandle*>(userData)->m_voice = nullptr;
}

void SoundHandle::Play(int slot, int sound, float pitch, float volume)
{
    SoundSystem* const system = GetSoundSystem();
    if (m_voice != nullptr || system == nullptr)
        return;
    Voice* const voice = system->AllocateVoice(slot, sound);
    if (voice == nullptr)
        return;
    m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    m_velocity = {0.0f, 0.0f, 0.0f, 0.0f};
    // Stored before Start, so that an end reported during that call would still empty the handle.
    m_voice = voice;
    voice->SetEndCallback(&SoundHandle::OnVoiceEnd, this);
    voice->Start(pitch, volume);
}

void SoundHandle::Start3D(Voice* voice, float pitch, float volume)
{
    m_voice = voice;
    voice->SetEndCallback(&SoundHandle::OnVoiceEnd, this);
    // The voice gets the addresses of these members, so they must be set before this call and the
    // handle must outlive the voice's use of them.
    voice->Play(pitch, volume, &m_position, &m_velocity);
}

void SoundHandle::PlayAt(int slot, int sound, float pitch, float volume, const Vector4& position)
{
    PlayAtWithVelocity(slot, sound, pitch, volume, position, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
}

void SoundHandle::PlayAtWithVelocity(int slot, int sound, float pitch, float volume, const Vector4& position,
                                     const Vector4& velocity)
{
    SoundSystem* const system = GetSoundSystem();
    if (m_voice != nullptr || system == nullptr)
        return;
    Voice* const voice = system->AllocateVoice3D(slot, sound);
    if (voice == nullptr)
        return;
    m_position = position;
    m_velocity = velocity;
    Start3D(voice, pitch, volume);
}

void SoundHandle::Stop()
{
    if (m_voice != nullptr)
        m_voice->Stop();   // the end callback empties the handle
    // Leaves the handle empty whether or not the callback ran.
    m_voice = nullptr;
}

OneShotSound::~OneShotSound()
{
    Stop();
}

void OneShotSound::OnVoiceEnd(int reason, void* userData)
{
    // Works as in SoundHandle, but with no position or velocity to keep.
    if (reason == EVoiceReason_Stopped)
        static_cast<OneShotSound*>(userData)->m_voice = nullptr;
}

void OneShotSound::Play(int slot, int sound, float pitch, float volume)
{
    SoundSystem* const system = GetSoundSystem();
    if (m_voice != nullptr || system == nullptr)
        return;
    Voice* const voice = system->AllocateVoice(slot, sound);
    if (voice == nullptr)
        return;
    m_voice = voice;
    voice->SetEndCallback(&OneShotSound::OnVoiceEnd, this);
    voice->Start(pitch, volume);
}

void OneShotSound::Stop()
{
    if (m_voice != nullptr)
        m_voice->Stop();
    m_voice = nullptr;
}
