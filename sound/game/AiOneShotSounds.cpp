/*
 * Plays one positioned sound, picked by era from a record in the game data, through a single
 * handle. PlayOrMove shifts a sound that is still playing and starts one only when armed; StopAll
 * arms it if the world is frozen at that moment.
 */
#include "sound/game/AiOneShotSounds.h"

#include "core/app/flow/GameFlowFlags.h"

#include <cstring>

void AiOneShotSounds::Attach(const GameSoundData& data, int era)
{
    m_bank = -1;
    m_sound = -1;
    m_volume = 0;
    const uint32_t offset = data.IsPresent() ? data.Word(kRecordField) : 0;
    if (offset != 0 && uint64_t(offset) + kRecordBytes <= data.GetSize())
    {
        // Each entry takes 4 bytes: era 1 reads from byte 4, other eras from byte 0. A volume byte
        // of 80 plays at 0.8.
        const uint8_t* const record = data.GetImage() + offset + (era == 1 ? 4 : 0);
        std::memcpy(&m_bank, record, 2);
        m_sound = int8_t(record[2]);
        m_volume = record[3];
    }
    m_armed = false;
}

void AiOneShotSounds::Play(const Vector4& position)
{
    if (m_bank >= 0 && m_sound >= 0)
        m_handle.PlayAt(m_bank, m_sound, 1.0f, float(m_volume) * 0.01f, position);
    m_armed = false;
}

void AiOneShotSounds::Stop()
{
    m_handle.Stop();
    m_armed = false;
}

void AiOneShotSounds::PlayOrMove(const Vector4& position)
{
    if (m_handle.IsPlaying())
        m_handle.Position() = position;
    else if (m_armed)
        Play(position);
    m_armed = false;
}

void AiOneShotSounds::StopAll()
{
    m_handle.Stop();
    m_armed = GameFlowFlags::Get().m_worldFrozen;
}

void AiOneShotSounds::Shutdown()
{
    StopAll();
    m_armed = false;
}
