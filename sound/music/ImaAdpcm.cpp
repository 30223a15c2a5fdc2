#include "sound/music/ImaAdpcm.h"

#include <algorithm>
#include <cstring>

const int16_t ImaAdpcm::kStepTable[kMaxStepIndex + 1] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const int8_t ImaAdpcm::kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

void ImaAdpcm::Channel::Start(int16_t sample, int index)
{
    m_predictor = sample;
    m_index = std::clamp(index, 0, kMaxStepIndex);
}

int16_t ImaAdpcm::Channel::Decode(uint8_t nibble)
{
    const int32_t step = kStepTable[m_index];
    int32_t difference = step >> 3;
    if ((nibble & 4) != 0)
        difference += step;
    if ((nibble & 2) != 0)
        difference += step >> 1;
    if ((nibble & 1) != 0)
        difference += step >> 2;
    m_predictor += (nibble & 8) != 0 ? -difference : difference;
    m_predictor = std::clamp(m_predictor, -32768, 32767);
    m_index = std::clamp(m_index + kIndexTable[nibble & 15], 0, kMaxStepIndex);
    return int16_t(m_predictor);
}

uint32_t ImaAdpcm::DecodeStereoBlock(const uint8_t* block, uint32_t blockBytes, int16_t* out)
{
    if (blockBytes < kMinBlockBytes || blockBytes % 2 != 0)
        return 0;
    Channel left;
    Channel right;
    int16_t sample = 0;
    std::memcpy(&sample, block, 2);
    left.Start(sample, block[2]);
    std::memcpy(&sample, block + 4, 2);
    right.Start(sample, block[6]);
    out[0] = int16_t(left.m_predictor);
    out[1] = int16_t(right.m_predictor);
    const uint32_t half = (blockBytes - kBlockHeaderBytes) / 2;
    const uint8_t* const leftBytes = block + kBlockHeaderBytes;
    const uint8_t* const rightBytes = leftBytes + half;
    int16_t* at = out + 2;
    for (uint32_t n = 0; n < 2 * half; ++n)
    {
        const uint8_t shift = (n & 1) != 0 ? 4 : 0;
        *at++ = left.Decode(uint8_t(leftBytes[n / 2] >> shift) & 15);
        *at++ = right.Decode(uint8_t(rightBytes[n / 2] >> shift) & 15);
    }
    return 1 + 2 * half;
}
