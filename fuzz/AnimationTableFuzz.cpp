// Fuzz target: an animation record table as its chunk manager hands it over. Every record the
// table lists is looked up by its own model id (it must be found inside the data or not at all),
// bound to an animator's two channels and advanced: a channel is either absent (zero vector) or
// gives a value within its axis's span.
#include "fuzz/FuzzCheck.h"
#include "core/memory/OffsetPointer.h"
#include "world/chunks/ChunkWords.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LevelChunkLookups.h"
#include "world/static/PropAnimators.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kMaxRecordsTried = 256;

Vector4 AxisAt(const uint8_t* record, uint32_t at)
{
    float xyz[3];
    std::memcpy(xyz, record + at, sizeof(xyz));
    return {xyz[0], xyz[1], xyz[2], 0.0f};
}

void CheckChannel(const uint8_t* record, uint32_t axisAt, uint32_t amountAt, uint8_t mode, uint8_t curve,
                  float ticks)
{
    const Vector4 axis = AxisAt(record, axisAt);
    const uint32_t amount = uint32_t(record[amountAt]) | uint32_t(record[amountAt + 1]) << 8;
    MotionChannel channel;
    channel.Bind(axis, amount, mode, curve);
    const Vector4 value = channel.Advance(ticks);
    if (amount == 0)
    {
        Check(value.x == 0.0f && value.y == 0.0f && value.z == 0.0f);
        return;
    }
    // The amount is a whole 16-bit word: up to 65535 x 327 / 32767 s, twice that back and forth.
    Check(channel.m_length > 0.0f && channel.m_length <= 2.0f * 65535.0f * 327.0f / 32767.0f + 0.01f);
    for (int k = 0; k < 3; ++k)
    {
        if (!std::isfinite(axis[k]) || std::fabs(axis[k]) > 1e30f)
            continue;
        Check(std::fabs(value[k]) <= std::fabs(axis[k]) * 1.0001f + 1e-6f);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    const DataBounds table(copy.data(), copy.size());
    if (size < 12)
    {
        Check(LevelChunkLookups::FindAnodRecord(table, 0) == nullptr);
        return 0;
    }
    const uint32_t first = ChunkWord(table, 8);
    const uint32_t count = ChunkWord(table, 4);
    const float ticks = float(size % 5000);
    for (uint32_t i = 0; i < count && i < kMaxRecordsTried; ++i)
    {
        const uint64_t at = uint64_t(first) + uint64_t(i) * LevelChunkKinds::kAnodRecordBytes;
        if (at + LevelChunkKinds::kAnodRecordBytes > size)
            break;
        uint32_t packed = 0;
        table.ReadU16(at + 28, packed);
        const uint8_t* const record = LevelChunkLookups::FindAnodRecord(table, LevelChunkKinds::ExpandPackedId(packed));
        if (record == nullptr)
            continue;
        Check(record >= copy.data() && record + LevelChunkKinds::kAnodRecordBytes <= copy.data() + size);
        CheckChannel(record, 0, 24, uint8_t(record[30] >> 4), uint8_t(record[31] >> 4), ticks);
        CheckChannel(record, 12, 26, uint8_t(record[30] & 0xF), uint8_t(record[31] & 0xF), ticks);
    }
    return 0;
}
