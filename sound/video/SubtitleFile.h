#pragma once

#include <cstdint>

/// The layout of a subtitle file ("%s.SBN", little-endian): the magic, version 1 and the offsets of
/// twelve tracks from the start of the file (0 none). A track is its entry count, a cursor word,
/// then 24-byte entries in time order: start and end seconds (floats), a flags word, a colour (red,
/// green, blue, alpha bytes) and two text parameters (floats).
namespace SubtitleFile
{
constexpr uint32_t kMagic = 0xB308CF10u;
constexpr uint32_t kVersion = 1;
constexpr uint32_t kTracks = 12;
constexpr uint32_t kHeaderBytes = 8 + 4 * kTracks;
constexpr uint32_t kTrackHeaderBytes = 8;
constexpr uint32_t kEntryBytes = 24;

// Flags word.
constexpr uint32_t kLanguageMask = 0x3FFFu;       ///< bits 0-13: the text languages shown
constexpr uint32_t kAlignShift = 14;              ///< bits 14-15: 1 right, 2 centre, else left
constexpr uint32_t kSlideBit = 1u << 16;          ///< the x position slides with the entry's progress
constexpr uint32_t kSlideAltBit = 1u << 17;       ///< the other slide, when bit 16 is clear
constexpr uint32_t kSlideFromRightBit = 1u << 18; ///< the direction of either slide
constexpr uint32_t kFadeInBit = 1u << 19;         ///< alpha × progress
constexpr uint32_t kFadeOutBit = 1u << 20;        ///< alpha × (1 − progress), when bit 19 is clear
constexpr uint32_t kAlwaysShownBit = 1u << 21;    ///< shown even when only such entries show
constexpr uint32_t kStringIdShift = 22;           ///< bits 22-31: the string id

/// One entry as read from the file.
struct Entry
{
    float m_start = 0.0f;
    float m_end = 0.0f;
    uint32_t m_flags = 0;
    uint8_t m_colour[4] = {};
    float m_parameters[2] = {};
};

/// The language bit of a text language, -1 for a language that shows every entry.
int LanguageBit(int textLanguage);
/// Reads the entry at a byte offset of the image (the caller keeps it inside the image).
Entry ReadEntry(const uint8_t* image, uint32_t at);
/// The little-endian word at a byte offset.
uint32_t ReadWord(const uint8_t* image, uint32_t at);
} // namespace SubtitleFile
