/*
 * Builds track entries and fills play orders.
 */
#include "sound/music/MusicTrack.h"

#include <cstring>

MusicTrack::MusicTrack(const char* path)
{
    // The array is already zeroed, so copying at most 31 characters always leaves a terminator.
    if (path != nullptr)
        std::memcpy(m_path, path, strnlen(path, kPathLength - 1));
}

void PlaylistOrder::Shuffle(bool shuffle, CLibraryRandom& random)
{
    // Limited to 48 so that the end mark still fits in the 49 entries.
    const uint32_t count = m_count < kOrderLength ? m_count : kOrderLength - 1;
    bool taken[kOrderLength] = {};
    for (uint32_t position = 0; position < count; ++position)
    {
        uint32_t index = position;
        if (shuffle)
        {
            int draws = 0;
            do
                index = uint32_t(random.Next()) % count;
            while (taken[index] && ++draws < kShuffleDraws);
            // Fewer than count entries are taken here, so this search finds one.
            if (taken[index])
                for (index = 0; taken[index]; ++index)
                {
                }
        }
        taken[index] = true;
        m_order[position] = uint8_t(index);
    }
    m_order[count] = kEnd;
}
