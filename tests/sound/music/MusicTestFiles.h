#pragma once

// Small music files for the streaming tests: raw 16-bit PCM of a few samples a quarter, each
// sample telling which quarter of the file it belongs to.

#include "sound/music/MusicFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace MusicTestFiles
{
inline constexpr uint32_t kRate = 8;

/// Bytes of one quarter of PCM.
inline uint32_t QuarterBytes(int channels)
{
    return kRate * uint32_t(channels) * 2;
}

/// A PCM file of `quarters` quarters; every sample of quarter q holds 100 × (q + 1).
inline std::vector<uint8_t> PcmFile(int quarters, int channels)
{
    const uint32_t quarter = QuarterBytes(channels);
    std::vector<uint8_t> file(MusicFileHeader::kBytes + quarter * uint32_t(quarters), 0);
    const uint32_t words[] = {MusicFileHeader::kMagic, 1, kRate, 0, MusicFileHeader::kBytes, 0,
                              quarter * uint32_t(quarters), 0, quarter, 0};
    std::memcpy(file.data(), words, sizeof(words));
    for (int q = 0; q < quarters; ++q)
        for (uint32_t n = 0; n < quarter / 2; ++n)
        {
            const int16_t sample = int16_t(100 * (q + 1));
            std::memcpy(file.data() + MusicFileHeader::kBytes + q * quarter + n * 2, &sample, 2);
        }
    return file;
}

/// The quarters of 16-bit samples heard, each reduced to its first sample.
inline std::vector<int16_t> QuarterMarks(const std::vector<uint8_t>& heard, int channels)
{
    std::vector<int16_t> marks;
    const uint32_t quarter = QuarterBytes(channels);
    for (size_t at = 0; at + quarter <= heard.size(); at += quarter)
    {
        int16_t sample = 0;
        std::memcpy(&sample, heard.data() + at, 2);
        marks.push_back(sample);
    }
    return marks;
}
} // namespace MusicTestFiles
