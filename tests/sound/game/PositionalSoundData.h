/*
 * Builds in memory the block of sound data that the positional sound tests attach. The header
 * comes first, then the vehicle cue bytes, one entry per id and a single object record, each
 * appended at the current end. The header's counts and offsets are filled in along the way, so an
 * offset must be written before the resize that adds its block.
 */
#pragma once

#include "sound/GameSoundData.h"
#include "sound/game/PositionalSounds.h"
#include "tests/sound/vehicle/VehicleSoundTestBlocks.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

/// Positional sound data of the bank: each id plays sounds 0-3 as its variations (id 8 with
/// variation 2 missing) and sound 4 90 steps later; the object kinds of the mask play sounds 5 and 6.
inline std::vector<uint8_t> MakePositionalSoundData(int bank, std::initializer_list<int8_t> ids, uint64_t objectKinds)
{
    std::vector<uint8_t> data(GameSoundData::kHeaderBytes, 0);
    std::memcpy(data.data(), "GS33", 4);
    PutValue<uint32_t>(data, PositionalSounds::kPositionalCount, uint32_t(ids.size()));
    PutValue<uint32_t>(data, PositionalSounds::kPositionalBlock, uint32_t(data.size()));
    data.resize(data.size() + PositionalSounds::kVehicleCueBytes, 0xFF);
    for (const int8_t id : ids)
    {
        // Kept as an offset and not as a pointer, because the resize may move the bytes.
        const size_t at = data.size();
        data.resize(at + PositionalSounds::kEntryBytes, 0);
        PutValue<int16_t>(data, at, int16_t(bank));
        data[at + 2] = uint8_t(id);
        for (size_t n = 0; n < 4; ++n)
        {
            data[at + 3 + n] = uint8_t(n);
            data[at + 7 + n] = 100;
            // Each variation gets its own value: 1.0, 1.25, 1.5 and 1.75.
            PutValue<float>(data, at + 16 + 4 * n, 1.0f + 0.25f * float(n));
        }
        if (id == 8)
            data[at + 5] = PositionalSounds::kNoVariation;
        data[at + 13] = 4;
        data[at + 14] = 50;
        PutValue<float>(data, at + 36, 1.0f);
        data[at + 40] = 0xFF;
    }
    PutValue<uint32_t>(data, PositionalSounds::kObjectCount, 1);
    PutValue<uint32_t>(data, PositionalSounds::kObjectBlock, uint32_t(data.size()));
    const size_t at = data.size();
    data.resize(at + PositionalSounds::kObjectBytes, 0);
    PutValue<uint64_t>(data, at, objectKinds);
    for (size_t n = 0; n < 4; ++n)
    {
        PutValue<float>(data, at + 8 + 4 * n, 1.0f);
        // Slots 0 and 1 get sounds 5 and 6, the other two 0xFF.
        data[at + 24 + n] = n < 2 ? uint8_t(5 + n) : 0xFF;
        data[at + 28 + n] = 100;
    }
    PutValue<int16_t>(data, at + 32, int16_t(bank));
    return data;
}
