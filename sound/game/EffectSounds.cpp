/*
 * Matches running particle effects to four sound slots in two halves. Update at counter 0 passes
 * the installed source's effects to Serve, which starts or moves a slot's sound and marks the slot
 * seen; counter 1 stops the slots left unmarked and clears the marks. Both counters must come
 * round in turn, or slots stay marked and no longer follow their effect. The table is read in
 * place from the image given to Attach, so that image has to stay valid until Reset.
 */
#include "sound/game/EffectSounds.h"

#include "sound/SoundVoice.h"
#include "sound/game/SoundRecordFields.h"

#include <algorithm>
#include <cstring>

namespace
{
using SoundRecordFields::Read;

constexpr float kPercent = 0.01f;

const SoundingEffectSource* s_source = nullptr;

float DistanceSquared(const Vector4& a, const Vector4& b)
{
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float z = a.z - b.z;
    return x * x + y * y + z * z;
}
} // namespace

void SoundingEffectSource::Install(const SoundingEffectSource* source)
{
    s_source = source;
}

const SoundingEffectSource& SoundingEffectSource::Get()
{
    static const SoundingEffectSource s_none;
    return s_source != nullptr ? *s_source : s_none;
}

void EffectSounds::Attach(const GameSoundData& data)
{
    m_table = nullptr;
    m_count = 0;
    const uint32_t count = data.IsPresent() ? data.Word(kCountField) : 0;
    const uint32_t offset = data.IsPresent() ? data.Word(kTableField) : 0;
    // The sum is taken in 64 bits so that a huge count cannot wrap past the size check; 10 entries
    // at offset 200 need 320 bytes.
    if (count != 0 && offset != 0 && uint64_t(offset) + uint64_t(count) * kEntryBytes <= data.GetSize())
    {
        m_table = data.GetImage() + offset;
        m_count = count;
    }
    m_active = true;
}

const uint8_t* EffectSounds::FindEntry(uint32_t effectId) const
{
    for (uint32_t n = 0; n < m_count; ++n)
        if (Read<uint32_t>(m_table, n * kEntryBytes) == effectId)
            return m_table + n * kEntryBytes;
    return nullptr;
}

void EffectSounds::Serve(const SoundingEffect& effect)
{
    const uint8_t* const entry = FindEntry(effect.m_effectId);
    if (entry == nullptr)
        return;
    Slot* free = nullptr;
    Slot* found = nullptr;
    for (Slot& slot : m_slots)
    {
        if (!slot.m_handle.IsPlaying())
        {
            // A silent slot may still carry the id and mark of a sound that ended, so both are
            // cleared before it is offered.
            slot.m_effectId = 0;
            slot.m_seen = false;
            free = &slot;
        }
        else if (slot.m_effectId == effect.m_effectId &&
                 DistanceSquared(slot.m_handle.Position(), effect.m_position) < kSameEffectRange * kSameEffectRange)
        {
            found = &slot;
            break;
        }
    }
    if (found == nullptr && free != nullptr)
    {
        free->m_effectId = effect.m_effectId;
        found = free;
    }
    // A marked slot has already served an effect this round, so a second one with the same id
    // within 2.5 metres is dropped.
    if (found == nullptr || found->m_seen)
        return;
    // Level 0.5 with a table byte of 80 gives 0.4; level 2 would give 1.6 and is held at 1.
    const float volume = std::clamp(effect.m_level * float(entry[7]) * kPercent, 0.0f, 1.0f);
    Vector4 at = effect.m_position;
    at.w = 1.0f;
    if (Voice* const voice = found->m_handle.GetVoice())
    {
        found->m_handle.Position() = at;
        voice->SetParameter(volume);
    }
    else
    {
        const auto bank = Read<int16_t>(entry, 4);
        const auto sound = int8_t(entry[6]);
        if (bank >= 0 && sound >= 0)
            found->m_handle.PlayAt(bank, sound, Read<float>(entry, 8), volume, at);
    }
    found->m_seen = true;
}

void EffectSounds::Update(const Vector4& listener, int counter)
{
    (void)listener;
    if (!m_active || m_count == 0)
        return;
    if (counter == 0)
        SoundingEffectSource::Get().ForEachEffect([this](const SoundingEffect& effect) { Serve(effect); });
    else if (counter == 1)
        for (Slot& slot : m_slots)
        {
            if (!slot.m_seen)
                slot.m_handle.Stop();
            slot.m_seen = false;
        }
}

void EffectSounds::StopAll()
{
    for (Slot& slot : m_slots)
        slot.m_handle.Stop();
}

void EffectSounds::Reset()
{
    StopAll();
    m_table = nullptr;
    m_count = 0;
    m_active = false;
}
