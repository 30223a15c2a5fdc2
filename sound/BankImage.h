#pragma once

#include <cstdint>

// The sound-bank layouts, little-endian. A bank image: a header word ("VS11" in streamed chunks),
// the sound count (at most 16), the offset of the sample data from the image's start, a word not
// read, then 16 bytes per sound: data offset from the sample data start, length in bytes, rate in
// Hz (16-bit), flags, priority, loop field (signed; 0 or more loops). Samples are 16-bit PCM.
// A bank file ("BK31"): the bank count n and n + 1 offsets in a 2048-byte header; bank i spans
// offset[i] to offset[i + 1].

/// Sound flags.
enum ESampleFlags : uint8_t
{
    ESampleFlags_Left = 0x02,
    ESampleFlags_Right = 0x04,
    ESampleFlags_IgnoresPause = 0x10,
    ESampleFlags_Stereo = 0x80,
    ESampleFlags_TwoDOnly = ESampleFlags_Left | ESampleFlags_Right | ESampleFlags_Stereo,
};

/// One sound of a bank image, checked to lie inside it.
struct BankImageSound
{
    uint32_t m_offset = 0;   ///< from the image's start
    uint32_t m_bytes = 0;
    uint16_t m_rate = 0;
    uint8_t m_flags = 0;
    uint8_t m_priority = 0;
    int32_t m_loop = -1;

    int Channels() const { return (m_flags & ESampleFlags_Stereo) != 0 ? 2 : 1; }
    uint32_t Frames() const { return m_bytes / (2u * uint32_t(Channels())); }
    bool Loops() const { return m_loop >= 0; }
};

namespace BankImage
{
inline constexpr uint32_t kHeaderBytes = 16;
inline constexpr uint32_t kSoundHeaderBytes = 16;
inline constexpr int kMaxSounds = 16;
inline constexpr uint32_t kFileMagic = 0x31334B42;   // "BK31"
inline constexpr uint32_t kFileHeaderBytes = 2048;
/// n + 1 offsets after the magic and the count fit the header.
inline constexpr uint32_t kMaxFileBanks = (kFileHeaderBytes - 8) / 4 - 1;

/// The image's sounds; false when the count is above 16 or a sound lies outside the image, has
/// rate 0 or holds less than one frame.
bool Parse(const uint8_t* image, uint32_t size, BankImageSound (&out)[kMaxSounds], int& count);

/// The bank count of a bank file header (2048 bytes); false without the magic or when the
/// offsets do not fit the header.
bool ReadFileCount(const uint8_t* header, uint32_t& count);
/// Bank i's span in a file of `fileSize` bytes; false when decreasing or past the end. A bank whose
/// offset equals the next one's is an empty place in the file: its span is empty (no image).
bool ReadFileSpan(const uint8_t* header, uint32_t index, uint32_t fileSize, uint32_t& start, uint32_t& end);
} // namespace BankImage
