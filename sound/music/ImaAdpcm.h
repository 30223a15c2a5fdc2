#pragma once

#include <cstdint>

/// The IMA ADPCM step table and the decoding of the music's stereo blocks: two 8-byte channel
/// headers (initial sample, step index), then the left nibbles and the right nibbles, two to a
/// byte, low nibble first.
namespace ImaAdpcm
{
inline constexpr int kMaxStepIndex = 88;
inline constexpr uint32_t kBlockHeaderBytes = 8;
inline constexpr uint32_t kMinBlockBytes = 10;

/// The step sizes by step index.
extern const int16_t kStepTable[kMaxStepIndex + 1];
/// How each nibble moves the step index.
extern const int8_t kIndexTable[16];

/// Stereo frames one block of `blockBytes` gives: the initial samples and one per nibble pair.
inline uint32_t FramesPerBlock(uint32_t blockBytes)
{
    return blockBytes - 7;
}

/// One channel's decoder state; a step index from the file outside 0-88 is clamped.
struct Channel
{
    int32_t m_predictor = 0;
    int32_t m_index = 0;

    void Start(int16_t sample, int index);
    int16_t Decode(uint8_t nibble);
};

/// Decodes a block of `blockBytes` (even, at least 10) into interleaved 16-bit stereo frames;
/// answers the frames written.
uint32_t DecodeStereoBlock(const uint8_t* block, uint32_t blockBytes, int16_t* out);
} // namespace ImaAdpcm
