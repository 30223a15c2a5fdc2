/*
 * Computes two checksums over signed bytes, a plain sum and an add-and-rotate one, both skipping
 * the four bytes in which the result is stored.
 */
#include "game/codec/ProfileChecksums.h"

#include <bit>

namespace
{
constexpr size_t kFirstSummedByte = 4;
}  // namespace

uint32_t ComputeSavePayloadChecksum(const uint8_t* payload, size_t length)
{
    uint32_t sum = kSavePayloadChecksumStart;
    // A byte of 0xFF counts as -1 and lowers the sum by one.
    for (size_t i = kFirstSummedByte; i < length; ++i)
        sum += uint32_t(int32_t(int8_t(payload[i])));
    return sum;
}

uint32_t ComputeUserConfigChecksum(const uint8_t* block, size_t length)
{
    uint32_t sum = kUserConfigChecksumStart;
    for (size_t i = kFirstSummedByte; i < length; ++i)
        sum = std::rotl(sum + uint32_t(int32_t(int8_t(block[i]))), 1);
    return sum;
}
