#include "vehicles/dynamics/DynamicsCreationRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t kHeaderSize = 4;

/// One block of the chain, cut to the record and to the block's first 36 bytes.
struct CreationBlock
{
    const uint8_t* m_bytes = nullptr;
    int32_t m_readable = 0;
    uint8_t m_flags = 0;
};

/// Reads the float at the offset of a block's contents when the block holds it and it is a finite
/// number; otherwise `out` keeps its default.
bool ReadBlockFloat(const CreationBlock& block, int32_t offset, float& out)
{
    if (offset + int32_t(sizeof(float)) > block.m_readable)
        return false;
    float value = 0.0f;
    std::memcpy(&value, block.m_bytes + offset, sizeof(float));
    if (!std::isfinite(value))
        return false;
    out = value;
    return true;
}

void WriteBlockFloat(uint8_t* block, int32_t offset, float value)
{
    std::memcpy(block + offset, &value, sizeof(float));
}

void WriteBlockHeader(uint8_t* block, uint8_t size, uint8_t flags)
{
    block[0] = 1;
    block[1] = size;
    block[2] = flags;
    block[3] = 0;
}

/// A full-size block of two vectors: x, y, z of the first at 4, of the second at 20, and the
/// second's w at 32 when it has one (an orientation); the reserved words stay 0.
void WriteVectorBlock(uint8_t* block, const Vector4& first, const Vector4& second, bool secondHasW)
{
    WriteBlockHeader(block, DynamicsCreationRecord::kBlockSize, 0);
    const float values[] = {first.x, first.y, first.z, 0.0f, second.x, second.y, second.z};
    for (int32_t i = 0; i < 7; ++i)
        WriteBlockFloat(block, 4 + 4 * i, values[i]);
    if (secondHasW)
        WriteBlockFloat(block, 32, second.w);
}

/// x, y, z from a block at the offset, each where the block holds it.
void ReadBlockTriple(const CreationBlock& block, int32_t offset, Vector4& out)
{
    ReadBlockFloat(block, offset, out.x);
    ReadBlockFloat(block, offset + 4, out.y);
    ReadBlockFloat(block, offset + 8, out.z);
}
} // namespace

DynamicsCreation ReadCreationRecord(std::span<const uint8_t> record, int32_t wheelSlots)
{
    DynamicsCreation creation;
    wheelSlots = std::clamp(wheelSlots, 0, DynamicsCreation::kWheelSlots);
    const int32_t firstBlockLimit = kHeaderSize + wheelSlots * int32_t(sizeof(float));

    CreationBlock blocks[3];
    int32_t count = 0;
    size_t start = 0;
    while (count < 3 && start + kHeaderSize <= record.size())
    {
        const uint8_t* bytes = record.data() + start;
        const int32_t size = bytes[1];
        const int32_t limit = count == 0 ? firstBlockLimit : DynamicsCreationRecord::kBlockSize;
        const int32_t inRecord = int32_t(std::min<size_t>(record.size() - start, size_t(size)));
        blocks[count].m_bytes = bytes;
        blocks[count].m_readable = std::min({inRecord, limit, DynamicsCreationRecord::kBlockSize});
        blocks[count].m_flags = bytes[2];
        ++count;
        // A size that does not step past the header would find this block again.
        if (size < kHeaderSize)
            break;
        start += size_t(size);
    }

    if (count >= 1)
    {
        for (int32_t i = 0; i < wheelSlots; ++i)
            ReadBlockFloat(blocks[0], kHeaderSize + 4 * i, creation.m_wheelCompressions[i]);
    }
    if (count >= 2)
    {
        ReadBlockTriple(blocks[1], 4, creation.m_position);
        Quaternion orientation = Quaternion::Identity();
        const bool full = ReadBlockFloat(blocks[1], 20, orientation.x) && ReadBlockFloat(blocks[1], 24, orientation.y) &&
                          ReadBlockFloat(blocks[1], 28, orientation.z) && ReadBlockFloat(blocks[1], 32, orientation.w);
        // An all-zero quaternion turns nothing into anything: it stands for no turn.
        const float lengthSquared = orientation.x * orientation.x + orientation.y * orientation.y +
                                    orientation.z * orientation.z + orientation.w * orientation.w;
        if (full && lengthSquared > 0.0f && std::isfinite(lengthSquared))
            creation.m_orientation = orientation;
    }
    creation.m_hasMotion = count >= 1 && (blocks[0].m_flags & DynamicsCreationRecord::kMotionFollows) != 0;
    if (creation.m_hasMotion && count >= 3)
    {
        ReadBlockTriple(blocks[2], 4, creation.m_linearVelocity);
        ReadBlockTriple(blocks[2], 20, creation.m_angularVelocity);
    }
    return creation;
}

void WriteCreationRecord(const DynamicsCreation& creation, int32_t wheelSlots, DynamicsCreationRecord& out)
{
    wheelSlots = std::clamp(wheelSlots, 0, DynamicsCreation::kWheelSlots);
    std::memset(out.m_bytes, 0, sizeof(out.m_bytes));
    uint8_t* block = out.m_bytes;
    const uint8_t firstSize = uint8_t(kHeaderSize + wheelSlots * int32_t(sizeof(float)));
    WriteBlockHeader(block, firstSize, creation.m_hasMotion ? DynamicsCreationRecord::kMotionFollows : 0);
    for (int32_t i = 0; i < wheelSlots; ++i)
        WriteBlockFloat(block, kHeaderSize + 4 * i, creation.m_wheelCompressions[i]);

    block += firstSize;
    WriteVectorBlock(block, creation.m_position, creation.m_orientation, true);
    int32_t size = firstSize + DynamicsCreationRecord::kBlockSize;
    if (creation.m_hasMotion)
    {
        block += DynamicsCreationRecord::kBlockSize;
        WriteVectorBlock(block, creation.m_linearVelocity, creation.m_angularVelocity, false);
        size += DynamicsCreationRecord::kBlockSize;
    }
    out.m_size = size;
}
