#pragma once

#include <cstdint>

/// One entry of a playlist, as the profile stores it (36 bytes): a music file to stream, or an
/// entry that plays nothing and ends at once.
struct MusicTrack
{
    static constexpr uint32_t kPathLength = 32;
    static constexpr uint32_t kKindStream = 0;
    static constexpr uint32_t kKindSilent = 1;

    uint32_t m_kind = kKindStream;
    char m_path[kPathLength] = {};

    MusicTrack() = default;
    /// A file to stream; a longer path is cut to 31 characters.
    explicit MusicTrack(const char* path);
};
static_assert(sizeof(MusicTrack) == 36);

/// The C library's own generator (multiplier 214013, increment 2531011, 15 bits from bit 16),
/// owned by whoever draws from it so that a draw can be replayed.
class CLibraryRandom
{
public:
    explicit CLibraryRandom(uint32_t seed = 1) : m_state(seed) {}
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return int((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};

/// The order in which a playlist's tracks play. Entries 0-252 name a track; 253 is skipped,
/// 254 ends the list (play wraps to the start) and 255 stops.
struct PlaylistOrder
{
    static constexpr uint32_t kOrderLength = 49;
    static constexpr uint8_t kSkip = 253;
    static constexpr uint8_t kEnd = 254;
    static constexpr uint8_t kStop = 255;
    static constexpr int kShuffleDraws = 100;

    uint8_t m_count = 0;
    uint8_t m_position = 0;
    uint8_t m_order[kOrderLength] = {};
    MusicTrack* m_tracks = nullptr;

    /// In track order, or drawn at random (each position draws until an index not yet taken
    /// comes up, at most 100 times, then takes the lowest one left); the entry after the last
    /// is set to the end of the list.
    void Shuffle(bool shuffle, CLibraryRandom& random);
};
