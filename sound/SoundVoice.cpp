/*
 * Records what an owner asks of a voice as values and flag bits. Apart from giving a channel back,
 * nothing here acts on the device; the sound system's tick carries the requests out later. Start,
 * Play and Restart take effect only on a voice that is in use (flags nonzero) and not yet started.
 * Stop clears every flag, and that is what makes the voice free again.
 */
#include "sound/SoundVoice.h"

#include "sound/SoundSystem.h"

void Voice::Start(float pitch, float volume)
{
    if (IsFree() || (m_flags & EVoiceFlags_Started) != 0)
        return;
    m_pitch = pitch;
    m_volume = volume;
    m_flags |= EVoiceFlags_PlayRequested | EVoiceFlags_VolumeChanged | EVoiceFlags_FrequencyChanged;
}

void Voice::Play(float pitch, float volume, const Vector4* position, const Vector4* velocity)
{
    if (IsFree() || (m_flags & EVoiceFlags_Started) != 0)
        return;
    m_positionSource = position;
    m_velocitySource = velocity;
    Start(pitch, volume);
}

void Voice::Restart()
{
    if (IsFree() || (m_flags & EVoiceFlags_Started) != 0)
        return;
    m_flags |= EVoiceFlags_PlayRequested;
}

void Voice::SetParameter(float volume)
{
    m_volume = volume;
    // A free voice gets no change bit, since any nonzero flag would make it count as in use.
    m_flags |= IsFree() ? 0u : uint32_t(EVoiceFlags_VolumeChanged);
}

void Voice::SetPitch(float pitch)
{
    m_pitch = pitch;
    m_flags |= IsFree() ? 0u : uint32_t(EVoiceFlags_FrequencyChanged);
}

void Voice::SetEndCallback(EndCallback callback, void* userData)
{
    m_callback = callback;
    m_userData = userData;
}

bool Voice::ChangeSound(int sound)
{
    if (sound == m_sound || sound == -1)
        return true;
    if ((m_flags & EVoiceFlags_Looping) == 0 || m_owner == nullptr || sound < 0 ||
        sound >= m_owner->GetBankSoundCount(m_bank))
        return false;
    SampleEntry& next = m_owner->m_banks[m_bank].m_samples[sound];
    if (m_channel != nullptr)
        m_owner->ReleaseChannel(*m_channel);
    if (m_sample != nullptr)
        --m_sample->m_useCount;
    ++next.m_useCount;
    m_sample = &next;
    m_sound = sound;
    m_playLooping = next.m_looping;
    m_rate = next.m_rate;
    // The old sound went with its channel, so a started voice must ask for play again, unless it
    // is paused.
    if ((m_flags & EVoiceFlags_Started) != 0 && (m_flags & EVoiceFlags_Paused) == 0)
        m_flags |= EVoiceFlags_PlayRequested;
    m_flags |= EVoiceFlags_VolumeChanged | EVoiceFlags_FrequencyChanged;
    return true;
}

SampleEntry* Voice::Stop()
{
    if (m_callback != nullptr)
    {
        // Cleared before the call, so a Stop made from inside the callback cannot report the end
        // twice.
        const EndCallback callback = m_callback;
        m_callback = nullptr;
        callback(EVoiceReason_Stopped, m_userData);
    }
    m_userData = nullptr;
    if (m_channel != nullptr && m_owner != nullptr)
        m_owner->ReleaseChannel(*m_channel);
    SampleEntry* const left = m_sample;
    if (m_sample != nullptr && m_sample->m_useCount > 0)
        --m_sample->m_useCount;
    m_sample = nullptr;
    m_bank = -1;
    m_sound = -1;
    m_flags = 0;
    m_frameworkPaused = false;
    m_positionSource = m_velocitySource = nullptr;
    return left;
}
