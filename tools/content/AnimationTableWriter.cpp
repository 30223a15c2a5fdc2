/*
 * Lays a list of animation records out as one byte image, a 12-byte header and then 32 bytes a
 * record, sized and zeroed up front so that each field is stored at a fixed position, low byte
 * first on any host.
 */
#include "tools/content/AnimationTableWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kHeaderBytes = 12;
constexpr size_t kRecordBytes = 32;

void PutBytes(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void PutF32(std::vector<uint8_t>& out, size_t at, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutBytes(out, at, bits, 4);
}

// Squeezes an id into 16 bits: six bits of table above ten bits of index, higher bits dropped. For
// example 0x00030005 gives 3 << 10 | 5 = 0x0C05.
uint32_t Packed(uint32_t id)
{
    return (id >> 16 & 0x3F) << 10 | (id & 0x3FF);
}
} // namespace

std::vector<uint8_t> AnimationTableWriter::Write() const
{
    std::vector<AnimationRecordSpec> records = m_records;
    // Records with one packed id stay in the order they were added.
    std::stable_sort(records.begin(), records.end(), [](const AnimationRecordSpec& a, const AnimationRecordSpec& b) {
        return Packed(a.m_modelId) < Packed(b.m_modelId);
    });
    std::vector<uint8_t> out(kHeaderBytes + records.size() * kRecordBytes, 0);
    PutBytes(out, 0, m_tableId, 4);
    PutBytes(out, 4, uint32_t(records.size()), 4);
    PutBytes(out, 8, uint32_t(kHeaderBytes), 4);
    for (size_t i = 0; i < records.size(); ++i)
    {
        const AnimationRecordSpec& record = records[i];
        const size_t at = kHeaderBytes + i * kRecordBytes;
        const float axes[6] = {record.m_translation.x, record.m_translation.y, record.m_translation.z,
                               record.m_rotation.x,    record.m_rotation.y,    record.m_rotation.z};
        for (size_t k = 0; k < 6; ++k)
            PutF32(out, at + 4 * k, axes[k]);
        PutBytes(out, at + 24, record.m_translationAmount, 2);
        PutBytes(out, at + 26, record.m_rotationAmount, 2);
        PutBytes(out, at + 28, Packed(record.m_modelId), 2);
        // Translation takes the high four bits: modes 2 and 2 give 0x22.
        out[at + 30] = uint8_t((record.m_translationMode & 0xF) << 4 | (record.m_rotationMode & 0xF));
        out[at + 31] = uint8_t((record.m_translationCurve & 0xF) << 4 | (record.m_rotationCurve & 0xF));
    }
    return out;
}
