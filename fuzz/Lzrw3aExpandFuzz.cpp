// Fuzz target: one packed block, expanded apart and in place. Both must refuse a damaged block
// without touching memory outside the destination and the block, and agree when they succeed.
// The input's bytes are also packed and expanded back.
#include "fuzz/FuzzCheck.h"
#include "core/files/Lzrw3aCodec.h"
#include "core/files/Lzrw3aPacker.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
/// Keeps a claimed length from making the run slow; the expander refuses what does not fit.
constexpr uint64_t kMaxCapacityBytes = 16u << 20;
/// Destination for a block whose header is refused anyway.
constexpr uint64_t kSmallCapacityBytes = 64;

bool SameBytes(const uint8_t* left, const uint8_t* right, size_t count)
{
    return count == 0 || std::memcmp(left, right, count) == 0;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto codec = std::make_unique<LzrwCodec>();
    static auto packer = std::make_unique<LzrwPacker>();

    LzrwBlockHeader header;
    const bool headerSound = Lzrw3a::ReadBlockHeader(data, size, header) == ELzrwError_None;
    const uint64_t claimed = headerSound ? header.m_uncompressedLength : kSmallCapacityBytes;
    const size_t capacity = size_t(std::min(claimed, kMaxCapacityBytes));

    // Apart.
    std::vector<uint8_t> apart(capacity);
    uint32_t apartLength = 0;
    const bool apartOk = codec->Expand(data, size, apart.data(), apart.size(), apartLength);
    Check(apartLength <= capacity);

    // In place, the block at the tail of the destination's buffer.
    const size_t bufferSize = std::max(capacity, size);
    std::vector<uint8_t> buffer(bufferSize);
    if (size != 0)
        std::memcpy(buffer.data() + bufferSize - size, data, size);
    uint32_t inPlaceLength = 0;
    const bool inPlaceOk =
        codec->ExpandInPlace(buffer.data() + bufferSize - size, size, buffer.data(), capacity, inPlaceLength);
    if (apartOk && inPlaceOk)
        Check(apartLength == inPlaceLength && SameBytes(apart.data(), buffer.data(), apartLength));
    if (!apartOk)
        Check(!inPlaceOk);

    // Where the expander says the block fits in place, it does.
    if (apartOk)
    {
        std::vector<uint8_t> scratch(capacity);
        const int64_t needed = codec->InPlaceOffsetNeeded(data, size, scratch.data(), scratch.size());
        Check(needed >= 0);
        std::vector<uint8_t> placed(std::max<size_t>(capacity, size_t(needed) + size));
        if (size != 0)
            std::memcpy(placed.data() + needed, data, size);
        uint32_t placedLength = 0;
        Check(codec->ExpandInPlace(placed.data() + needed, size, placed.data(), capacity, placedLength));
        Check(placedLength == apartLength && SameBytes(placed.data(), apart.data(), apartLength));
    }

    // The packer round trip over the input's own bytes.
    std::vector<uint8_t> block(LzrwPacker::MaxBlockBytes(uint32_t(size)));
    const uint32_t blockLength = packer->Pack(data, uint32_t(size), block.data(), block.size());
    Check(blockLength != 0);
    std::vector<uint8_t> back(size);
    uint32_t backLength = 0;
    Check(codec->Expand(block.data(), blockLength, back.data(), back.size(), backLength));
    Check(backLength == size && SameBytes(back.data(), data, size));
    return 0;
}
