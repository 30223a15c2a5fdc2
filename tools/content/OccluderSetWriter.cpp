/*
 * Packs a set of occluder outlines into the bytes of one entry and can wrap that entry in an
 * archive. Write fills a zeroed buffer with the centre, the count and the records, then has
 * OccluderData::Read parse the result and hands the bytes over only when that succeeds.
 * WritePackage goes through Write first, so an outline the reader refuses does not get as far as
 * the archive.
 */
#include "tools/content/OccluderSetWriter.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "render/services/OccluderData.h"

#include <cstring>

namespace OccluderSetWriter
{
namespace
{
constexpr uint32_t kCentreXOffset = 0;
constexpr uint32_t kCentreZOffset = 8;
/// Outline corner i is stored as point kStoredPoint[i]: corners 0, 1, 3, 2.
constexpr int kStoredPoint[4] = {0, 1, 3, 2};

void PutFloat(std::vector<uint8_t>& out, uint32_t offset, float value)
{
    std::memcpy(out.data() + offset, &value, sizeof(value));
}
}

bool Write(const OccluderSetSpec& spec, std::vector<uint8_t>& out, std::string& error)
{
    const uint32_t count = uint32_t(spec.m_outlines.size());
    std::vector<uint8_t> bytes(OccluderData::kHeaderBytes + size_t(count) * OccluderData::kRecordBytes, 0u);
    PutFloat(bytes, kCentreXOffset, spec.m_centreX);
    PutFloat(bytes, kCentreZOffset, spec.m_centreZ);
    std::memcpy(bytes.data() + OccluderData::kCountOffset, &count, sizeof(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        OccluderRecord record{};
        for (int corner = 0; corner < 4; ++corner)
        {
            // Corner 2 goes to stored point 3 and corner 3 to point 2, so a quad given round its
            // edge is stored as two rows of two points.
            const Vector4& point = spec.m_outlines[i][corner];
            float* stored = record.m_points[kStoredPoint[corner]];
            stored[0] = point.x;
            stored[1] = point.y;
            stored[2] = point.z;
            stored[3] = 1.0f;
        }
        std::memcpy(bytes.data() + OccluderData::kHeaderBytes + size_t(i) * OccluderData::kRecordBytes, &record,
                    sizeof(record));
    }
    // The builder never writes what the game would refuse: the entry is read back as the game reads it.
    std::vector<float> aligned((bytes.size() + sizeof(float) - 1) / sizeof(float));
    // Copying into floats gives the reader a buffer with float alignment. The size rounds up, so
    // 10 bytes would take 3 floats, while Read is still told the exact byte count.
    std::memcpy(aligned.data(), bytes.data(), bytes.size());
    OccluderEntry entry;
    const EOccluderData result = OccluderData::Read(reinterpret_cast<const uint8_t*>(aligned.data()),
                                                    uint32_t(bytes.size()), OccluderData::kVersionLatest, entry);
    if (result != EOccluderData_Ok)
    {
        error = std::string("occluder set: ") + OccluderData::DescribeResult(result);
        return false;
    }
    // Reached only after a good read-back, so a failed call leaves the caller's buffer as it was.
    out = std::move(bytes);
    return true;
}

bool WritePackage(const OccluderSetSpec& spec, const std::string& name, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<uint8_t> entry;
    if (!Write(spec, entry, error))
        return false;
    ChunkArchiveWriter writer(EChunkLayout_Image);
    if (!writer.AddEntry(ChunkKind::kOccluders, OccluderData::kVersionLatest, entry.data(), uint32_t(entry.size()),
                         name))
    {
        error = "cannot add occluder set " + name;
        return false;
    }
    return writer.Write(out, error);
}
}
