#pragma once

#include "sound/SoundHandle.h"

#include <cstdint>
#include <cstring>

// Reading the game data's sound records in place, and choosing the handle a sound plays on.
namespace SoundRecordFields
{
/// The little-endian field at `offset` of a record (any alignment).
template <typename T>
T Read(const uint8_t* record, uint32_t offset)
{
    T value{};
    std::memcpy(&value, record + offset, sizeof(T));
    return value;
}

/// The first of the handles without a voice, or null.
inline SoundHandle* FirstFree(SoundHandle* handles, int count)
{
    for (int n = 0; n < count; ++n)
        if (!handles[n].IsPlaying())
            return &handles[n];
    return nullptr;
}
} // namespace SoundRecordFields
