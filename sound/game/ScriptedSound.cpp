/*
 * Carries one sound through a fixed cycle: Prepare picks a bank, Update is called until the bank
 * is loaded, a play call takes a voice and hands it to Start, and Reset returns to idle when the
 * voice ends, on Stop or when starting fails. The flags hold the place in the cycle, and Prepare
 * is ignored while a preparation or a sound is under way. A streamed bank stays claimed for the
 * whole cycle and is released in Reset.
 */
#include "sound/game/ScriptedSound.h"

#include "core/maths/PositionedObject.h"
#include "core/registry/ServiceTable.h"
#include "sound/SoundBank.h"
#include "sound/SoundSystem.h"
#include "sound/SoundVoice.h"

namespace
{
ScriptedBankSource s_none;
ScriptedBankSource* s_source = nullptr;
} // namespace

void ScriptedBankSource::Install(ScriptedBankSource* source)
{
    s_source = source;
}

ScriptedBankSource& ScriptedBankSource::Get()
{
    return s_source != nullptr ? *s_source : s_none;
}

ScriptedSound::~ScriptedSound()
{
    Stop();
}

void ScriptedSound::SetServices(SoundSystem* sound, SoundBank* banks)
{
    m_sound = sound;
    m_banks = banks;
}

SoundSystem* ScriptedSound::Sound() const
{
    return m_sound != nullptr ? m_sound : GetService<SoundSystem>(EService_SoundSystem);
}

SoundBank* ScriptedSound::Banks() const
{
    return m_banks != nullptr ? m_banks : GetService<SoundBank>(EService_SoundBank);
}

void ScriptedSound::Prepare(int32_t bank)
{
    if (m_playing || m_preparing)
        return;
    m_bank = bank;
    m_preparing = true;
    SoundBank* const banks = Banks();
    // A loaded bank is ready at once and leaves m_streamed false, so Reset will not release a bank
    // that was not asked for here.
    if (banks != nullptr && banks->IsBankLoaded(bank))
    {
        m_prepared = true;
        return;
    }
    m_streamed = true;
    ScriptedBankSource& source = ScriptedBankSource::Get();
    // A bank already held counts as accepted without a request; a refused one is asked for again
    // on each Update until accepted.
    m_accepted = source.HoldsBank(bank) || source.RequestBank(bank);
}

void ScriptedSound::Update()
{
    if (m_preparing && m_streamed && !m_prepared)
    {
        if (!m_accepted)
            m_accepted = ScriptedBankSource::Get().RequestBank(m_bank);
        SoundBank* const banks = Banks();
        m_prepared = m_accepted && banks != nullptr && banks->IsBankLoaded(m_bank);
    }
    if (m_playing && m_object != nullptr)
    {
        m_object->GetPosition(m_position);
        m_object->GetVelocity(m_velocity);
    }
}

void ScriptedSound::Start(Voice* voice, int32_t sound, float volume)
{
    if (!m_prepared || voice == nullptr)
    {
        // Playing too early also gives up the preparation: the bank is released and Prepare must
        // be called again.
        Reset();
        return;
    }
    m_voice = voice;
    m_soundIndex = sound;
    m_volume = volume;
    // The callback gets a bare pointer to this object, which is why the destructor calls Stop to
    // take it off the voice.
    voice->SetEndCallback(&ScriptedSound::OnVoiceEnd, this);
    voice->Play(1.0f, volume, &m_position, &m_velocity);
    m_playing = true;
}

void ScriptedSound::Play(int32_t sound, float volume)
{
    SoundSystem* const system = Sound();
    m_position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    m_velocity = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    // No voice is allocated while unprepared, since Start would reset without stopping it.
    Start(m_prepared && system != nullptr ? system->AllocateVoice(m_bank, sound) : nullptr, sound, volume);
}

void ScriptedSound::PlayAt(int32_t sound, float volume, const Vector4& position, const Vector4& velocity)
{
    SoundSystem* const system = Sound();
    m_position = position;
    m_velocity = velocity;
    Start(m_prepared && system != nullptr ? system->AllocateVoice3D(m_bank, sound) : nullptr, sound, volume);
}

void ScriptedSound::PlayAttached(int32_t sound, float volume, const PositionedObject* object)
{
    SoundSystem* const system = Sound();
    if (object != nullptr)
    {
        object->GetPosition(m_position);
        object->GetVelocity(m_velocity);
    }
    Voice* const voice = m_prepared && system != nullptr && object != nullptr ? system->AllocateVoice3D(m_bank, sound)
                                                                              : nullptr;
    // Kept only with a voice; the object must then outlive the sound, because Update reads it
    // while playing.
    m_object = voice != nullptr ? object : nullptr;
    Start(voice, sound, volume);
}

void ScriptedSound::PlayOnReservedVoice(int32_t sound, float volume)
{
    SoundSystem* const system = Sound();
    m_position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    m_velocity = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    Start(m_prepared && system != nullptr ? system->AllocateReservedVoice(m_bank, sound, true) : nullptr, sound,
          volume);
}

void ScriptedSound::Stop()
{
    if (m_voice != nullptr)
    {
        Voice* const voice = m_voice;
        m_voice = nullptr;
        // Taken off before the stop so that OnVoiceEnd cannot run Reset from inside it.
        voice->SetEndCallback(nullptr, nullptr);
        voice->Stop();
    }
    Reset();
}

void ScriptedSound::OnVoiceEnd(int reason, void* self)
{
    auto* const scripted = static_cast<ScriptedSound*>(self);
    if (reason == 0)
    {
        scripted->m_voice = nullptr;
        scripted->Reset();
    }
}

void ScriptedSound::Reset()
{
    // Must come first, while m_bank and both flags still stand; a second Reset finds the flags
    // cleared and releases nothing.
    if (m_streamed && m_accepted)
        ScriptedBankSource::Get().ReleaseBank(m_bank);
    m_object = nullptr;
    m_voice = nullptr;
    m_bank = -1;
    m_soundIndex = -1;
    m_preparing = false;
    m_streamed = false;
    m_accepted = false;
    m_prepared = false;
    m_playing = false;
}
