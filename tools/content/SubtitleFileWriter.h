#pragma once

#include <cstdint>
#include <vector>

/// Writes subtitle files (".SBN", also the subtitle blocks of speech banks): the magic, version 1,
/// twelve track offsets, then each track's count, a zero cursor and its 24-byte entries.
namespace SubtitleFileWriter
{
inline constexpr uint32_t kTracks = 12;

struct Entry
{
    float m_start = 0.0f;
    float m_end = 0.0f;
    uint32_t m_stringId = 0;
    /// The flags word's bits 0-21 (languages, alignment, animation, always shown); the id is added.
    uint32_t m_flags = 0;
    uint32_t m_colour = 0xFFFFFFFFu; ///< red, green, blue, alpha bytes in file order
    float m_parameters[2] = {1.0f, 1.0f};
};

inline constexpr uint32_t kAllLanguages = 0x3FFFu;
inline constexpr uint32_t kCentred = 2u << 14;
inline constexpr uint32_t kAlwaysShown = 1u << 21;

/// The file of the tracks (at most kTracks; an empty track gets offset 0). Entries keep their order.
std::vector<uint8_t> Write(const std::vector<std::vector<Entry>>& tracks);
} // namespace SubtitleFileWriter
