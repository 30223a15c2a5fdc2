/*
 * Reads and writes the fixed header that stands before a collision region block. Read tests every
 * header field it loads before it sets either output, and Build writes the same fields with the
 * block directly behind them.
 */
#include "world/chunks/JnrChunk.h"

#include <algorithm>
#include <cstring>

namespace JnrChunk
{
bool Read(const DataBounds& data, DataBounds& region, uint32_t& setId)
{
    uint32_t offset = 0;
    uint32_t count = 0;
    uint32_t unused = 0;
    uint32_t unusedCount = 0;
    uint32_t low = 0;
    uint32_t high = 0;
    if (data.Size() < kHeaderBytes || !data.ReadU32(kRegionOffset, offset) || !data.ReadU32(kRegionCountOffset, count) ||
        !data.ReadU32(kUnusedOffset, unused) || !data.ReadU32(kUnusedCountOffset, unusedCount) ||
        !data.ReadU16(kIdLowOffset, low) || !data.ReadU16(kIdHighOffset, high))
    {
        return false;
    }
    // A block at 36 needs at least 37 bytes of data; one at 38 fails the alignment test.
    if (count != 1 || unused != 0 || unusedCount != 0 || offset < kHeaderBytes || offset >= data.Size() || offset % kRegionAlignment != 0)
        return false;
    region = data.Slice(offset, data.Size() - offset);
    // A high half of 2 and a low half of 5 give 0x20005.
    setId = high << 16 | low;
    return true;
}

std::vector<uint8_t> Build(const std::vector<uint8_t>& region, uint32_t setId)
{
    // Sized once and copied into: growing by insert made GCC 12 warn about its own reallocation.
    std::vector<uint8_t> out(kHeaderBytes + region.size(), 0);
    // An empty region makes this offset equal to the data's size, which Read refuses.
    const uint32_t offset = kHeaderBytes;
    const uint32_t count = 1;
    const uint16_t low = uint16_t(setId & 0xFFFF);
    const uint16_t high = uint16_t(setId >> 16);
    // Fields not written here keep the zero fill, which Read requires of the unused pair.
    std::memcpy(&out[kRegionOffset], &offset, sizeof(offset));
    std::memcpy(&out[kRegionCountOffset], &count, sizeof(count));
    std::memcpy(&out[kIdLowOffset], &low, sizeof(low));
    std::memcpy(&out[kIdHighOffset], &high, sizeof(high));
    std::copy(region.begin(), region.end(), out.begin() + kHeaderBytes);
    return out;
}
}
