/*
 * Plays sounds at world positions from records read in place in the game data, which must stay
 * valid from Attach until Clear. A play call finds its record, takes a silent handle from a small
 * fixed pool and starts it through PlayWithoutVelocity; without a record or a silent handle the
 * new sound is dropped and none is cut off. PlayAt also queues a cue that Update starts later, so
 * the delay is counted in calls of Update, whatever its counter.
 */
#include "sound/game/PositionalSounds.h"

#include "sound/game/SoundRecordFields.h"
#include "sound/vehicle/VehicleSoundNeighbours.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cstring>
#include <iterator>

namespace
{
using SoundRecordFields::FirstFree;
using SoundRecordFields::Read;

constexpr float kPercent = 0.01f;
constexpr int kVariationCount = 4;

/// The block at the header's offset when `count` records of `bytes` (after `lead` bytes) fit.
const uint8_t* BlockOf(const GameSoundData& data, uint32_t countField, uint32_t offsetField, uint32_t lead,
                       uint32_t bytes, uint32_t& count)
{
    count = 0;
    if (!data.IsPresent())
        return nullptr;
    const uint32_t records = data.Word(countField);
    const uint32_t offset = data.Word(offsetField);
    // A count of 0 still yields a block if the offset and lead fit, so the vehicle cue record can
    // exist without entries.
    if (offset == 0 || uint64_t(offset) + lead + uint64_t(records) * bytes > data.GetSize())
        return nullptr;
    count = records;
    return data.GetImage() + offset;
}

void PlayWithoutVelocity(SoundHandle& handle, int16_t bank, int8_t sound, float pitch, uint8_t volume,
                         const Vector4& position)
{
    if (bank < 0 || sound < 0)
        return;
    Vector4 at = position;
    at.w = 1.0f;
    handle.PlayAtWithVelocity(bank, sound, pitch, float(volume) * kPercent, at, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
}
} // namespace

void PositionalSounds::Attach(const GameSoundData& data)
{
    uint32_t unused = 0;
    // No size is checked here, so the next call decides for both: with the block at 100 and two
    // entries, 100 + 12 + 96 = 208 bytes must be there, or the vehicle cues are dropped too.
    m_vehicleCues = BlockOf(data, kPositionalCount, kPositionalBlock, 0, 0, unused);
    m_entries = BlockOf(data, kPositionalCount, kPositionalBlock, kVehicleCueBytes, kEntryBytes, m_count);
    if (m_entries != nullptr)
        m_entries += kVehicleCueBytes;
    else
        m_vehicleCues = nullptr;
    m_objects = BlockOf(data, kObjectCount, kObjectBlock, 0, kObjectBytes, m_objectCount);
    for (Delayed& delayed : m_delayed)
        delayed = Delayed{};
    m_variation = m_objectVariation = 0;
    m_active = true;
}

void PositionalSounds::Clear()
{
    m_vehicleCues = m_entries = m_objects = nullptr;
    m_count = m_objectCount = 0;
    m_active = false;
}

const uint8_t* PositionalSounds::FindEntry(int32_t id) const
{
    // The id is a signed byte, so an id outside -128 to 127 matches nothing; of equal ids the
    // first wins.
    for (uint32_t n = 0; n < m_count; ++n)
        if (int8_t(m_entries[n * kEntryBytes + 2]) == id)
            return m_entries + n * kEntryBytes;
    return nullptr;
}

int PositionalSounds::NextVariation(int& index)
{
    // The index may rest at 20, one past the last step, until the next call wraps it, so this
    // check must precede the read.
    if (index >= int(std::size(kVariationOrder)))
        index = 0;
    return kVariationOrder[index++];
}

void PositionalSounds::PlayAt(const Vector4& position, int32_t id)
{
    const uint8_t* const entry = FindEntry(id);
    SoundHandle* const handle = entry != nullptr ? FirstFree(m_handles, kHandles) : nullptr;
    if (handle == nullptr)
        return;
    // Taken only once a handle is found, so a dropped sound does not advance the order.
    int variation = NextVariation(m_variation);
    if (entry[3 + variation] == kNoVariation)
        variation = 0;
    // Variation 2 has its sound at byte 5, its volume at byte 9 and its pitch at byte 24.
    PlayWithoutVelocity(*handle, Read<int16_t>(entry, 0), int8_t(entry[3 + variation]),
                        Read<float>(entry, 16 + 4 * uint32_t(variation)), entry[7 + variation], position);
    // A countdown of 0 marks a free place; with all three counting, the sound plays without its
    // later cue.
    for (Delayed& delayed : m_delayed)
        if (delayed.m_countdown == 0)
        {
            delayed = Delayed{position, id, kDelaySteps};
            break;
        }
}

void PositionalSounds::PlayAltCue(const Vector4& position, int32_t id)
{
    const uint8_t* const entry = FindEntry(id);
    SoundHandle* const handle = entry != nullptr ? FirstFree(m_cueHandles, kCueHandles) : nullptr;
    if (handle != nullptr)
        PlayWithoutVelocity(*handle, Read<int16_t>(entry, 0), int8_t(entry[40]), Read<float>(entry, 44), entry[41],
                            position);
}

void PositionalSounds::PlayVehicleSound(const Vector4& position, int32_t id)
{
    const VehicleBody* const vehicle = VehicleSoundNeighbours::Get().GetPlayerVehicle();
    const uint8_t* record = nullptr;
    uint32_t soundField = 0;
    float pitch = 1.0f;
    if (vehicle != nullptr)
    {
        const VehicleDefinition* const definition = vehicle->GetDefinition();
        const bool motorbike =
            definition != nullptr && definition->GetDynamicsType() == EVehicleObjectType_MotorbikeDynamics;
        // In a vehicle the id is ignored. The volume follows the sound byte: 8 and 9 for a car or
        // a vehicle without a definition, 10 and 11 for a motorbike.
        record = m_vehicleCues;
        soundField = motorbike ? 10 : 8;
    }
    else if ((record = FindEntry(id)) != nullptr)
    {
        soundField = 11;
        pitch = Read<float>(record, 32);
    }
    SoundHandle* const handle = record != nullptr ? FirstFree(m_cueHandles, kCueHandles) : nullptr;
    if (handle != nullptr)
        PlayWithoutVelocity(*handle, Read<int16_t>(record, 0), int8_t(record[soundField]), pitch,
                            record[soundField + 1], position);
}

void PositionalSounds::PlayOnObject(const Vector4& position, int32_t /*object*/, int32_t kind)
{
    // The kind is a bit number in a 64-bit mask (kind 5 tests 0x20), and a shift outside 0 to 63
    // would be undefined.
    if (kind < 0 || kind > 63)
        return;
    for (uint32_t n = 0; n < m_objectCount; ++n)
    {
        const uint8_t* const entry = m_objects + n * kObjectBytes;
        if ((Read<uint64_t>(entry, 0) & (uint64_t(1) << kind)) == 0)
            continue;
        SoundHandle* const handle = FirstFree(m_objectHandles, kObjectHandles);
        if (handle == nullptr)
            return;
        int variation = NextVariation(m_objectVariation);
        if (int8_t(entry[24 + variation]) == -1)
            variation = 0;
        PlayWithoutVelocity(*handle, Read<int16_t>(entry, 32), int8_t(entry[24 + variation]),
                            Read<float>(entry, 8 + 4 * uint32_t(variation)), entry[28 + variation], position);
        return;
    }
}

void PositionalSounds::Update(const Vector4& listener, int counter)
{
    (void)listener, (void)counter;
    for (Delayed& delayed : m_delayed)
    {
        // Idle places are skipped before the decrement. A cue queued at 90 falls due on the 90th
        // call and frees its place even if no handle is silent.
        if (delayed.m_countdown <= 0 || --delayed.m_countdown > 0)
            continue;
        // Looked up when due, not when queued, so after Clear a pending cue finds no entry and
        // lapses.
        const uint8_t* const entry = FindEntry(delayed.m_id);
        SoundHandle* const handle = entry != nullptr ? FirstFree(m_delayedHandles, kDelayed) : nullptr;
        if (handle != nullptr)
            PlayWithoutVelocity(*handle, Read<int16_t>(entry, 0), int8_t(entry[13]), Read<float>(entry, 36),
                                entry[14], delayed.m_position);
    }
}

void PositionalSounds::StopAll()
{
    for (SoundHandle& handle : m_handles)
        handle.Stop();
    for (SoundHandle& handle : m_cueHandles)
        handle.Stop();
    for (SoundHandle& handle : m_objectHandles)
        handle.Stop();
    for (SoundHandle& handle : m_delayedHandles)
        handle.Stop();
}
