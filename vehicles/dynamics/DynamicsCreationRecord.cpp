#include "vehicles/dynamics/DynamicsCreationRecord.h"

#include <algorithm>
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

/// Reads float i of a block's contents when the block holds it.
bool ReadBlockFloat(const CreationBlock& block, int32_t offset, float& out)
{
    if (offset + int32_t(sizeof(float)) > block.m_readable)
        return false;
    std::memcpy(&out, block.m_bytes + offset, sizeof(float));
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
        ReadBlockFloat(blocks[1], 4, creation.m_position.x);
        ReadBlockFloat(blocks[1], 8, creation.m_position.y);
        ReadBlockFloat(blocks[1], 12, creation.m_position.z);
        Quaternion orientation = Quaternion::Identity();
        const bool full = ReadBlockFloat(blocks[1], 20, orientation.x) && ReadBlockFloat(blocks[1], 24, orientation.y) &&
                          ReadBlockFloat(blocks[1], 28, orientation.z) && ReadBlockFloat(blocks[1], 32, orientation.w);
        if (full)
            creation.m_orientation = orientation;
    }
    creation.m_hasMotion = count >= 1 && (blocks[0].m_flags & DynamicsCreationRecord::kMotionFollows) != 0;
    if (creation.m_hasMotion && count >= 3)
    {
        ReadBlockFloat(blocks[2], 4, creation.m_linearVelocity.x);
        ReadBlockFloat(blocks[2], 8, creation.m_linearVelocity.y);
        ReadBlockFloat(blocks[2], 12, creation.m_linearVelocity.z);
        ReadBlockFloat(blocks[2], 20, creation.m_angularVelocity.x);
        ReadBlockFloat(blocks[2], 24, creation.m_angularVelocity.y);
        ReadBlockFloat(blocks[2], 28, creation.m_angularVelocity.z);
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
    WriteBlockHeader(block, DynamicsCreationRecord::kBlockSize, 0);
    WriteBlockFloat(block, 4, creation.m_position.x);
    WriteBlockFloat(block, 8, creation.m_position.y);
    WriteBlockFloat(block, 12, creation.m_position.z);
    WriteBlockFloat(block, 20, creation.m_orientation.x);
    WriteBlockFloat(block, 24, creation.m_orientation.y);
    WriteBlockFloat(block, 28, creation.m_orientation.z);
    WriteBlockFloat(block, 32, creation.m_orientation.w);
    int32_t size = firstSize + DynamicsCreationRecord::kBlockSize;

    if (creation.m_hasMotion)
    {
        block += DynamicsCreationRecord::kBlockSize;
        WriteBlockHeader(block, DynamicsCreationRecord::kBlockSize, 0);
        WriteBlockFloat(block, 4, creation.m_linearVelocity.x);
        WriteBlockFloat(block, 8, creation.m_linearVelocity.y);
        WriteBlockFloat(block, 12, creation.m_linearVelocity.z);
        WriteBlockFloat(block, 20, creation.m_angularVelocity.x);
        WriteBlockFloat(block, 24, creation.m_angularVelocity.y);
        WriteBlockFloat(block, 28, creation.m_angularVelocity.z);
        size += DynamicsCreationRecord::kBlockSize;
    }
    out.m_size = size;
}
