/*
 * Checks a block of occluder bytes and gives out pointers into it, copying no records. Read tests
 * version, header size, alignment and count in that order, so that no record is touched before the
 * count is known to fit, then passes each record to CheckRecord, which uses OutlineCorners for its
 * area test. The caller must keep the bytes alive and unchanged for as long as it uses the entry.
 */
#include "render/services/OccluderData.h"

#include <cmath>
#include <cstring>

namespace OccluderData
{
namespace
{
/// Outline corner i is stored point kStoredIndex[i].
constexpr int kStoredIndex[4] = {0, 1, 3, 2};

EOccluderData CheckRecord(const OccluderRecord& record)
{
    for (const auto& point : record.m_points)
        for (float value : point)
            if (!std::isfinite(value))
                return EOccluderData_NotFinite;
    Vector4 corners[4];
    OutlineCorners(record, corners);
    // Half the cross product of the diagonals is the outline's area (its projection, when bent).
    const Vector4 cross = corners[2].Subtract(corners[0]).Cross(corners[3].Subtract(corners[1]));
    // The squared length is compared, so no root is needed. The limit is (2 * 1e-4)^2 = 4e-8: a 5
    // mm square gives a cross product of length 5e-5, squared 2.5e-9, and is refused.
    const float doubleAreaSquared = cross.Dot3(cross);
    if (!std::isfinite(doubleAreaSquared))
        return EOccluderData_NotFinite;
    const float minDoubleArea = 2.0f * kMinOutlineArea;
    if (doubleAreaSquared < minDoubleArea * minDoubleArea)
        return EOccluderData_Degenerate;
    return EOccluderData_Ok;
}
}

bool IsKnownVersion(uint8_t version)
{
    return version == kVersionWithoutBounds || version == kVersionWithBounds || version == kVersionLatest;
}

EOccluderData Read(const uint8_t* data, uint32_t size, uint8_t version, OccluderEntry& out)
{
    out = OccluderEntry{};
    if (!IsKnownVersion(version))
        return EOccluderData_UnknownVersion;
    if (data == nullptr || size < kHeaderBytes)
        return EOccluderData_TooShort;
    if (reinterpret_cast<uintptr_t>(data) % alignof(OccluderRecord) != 0)
        return EOccluderData_Misaligned;
    uint32_t count = 0;
    // Two records need 32 + 2 * 64 = 160 bytes, so a count of 3 in a 160-byte entry is refused;
    // spare bytes after the records are accepted.
    std::memcpy(&count, data + kCountOffset, sizeof(count));
    // In 64 bits: a count near 2^32 must not wrap round to a small size.
    if (uint64_t(kHeaderBytes) + uint64_t(count) * kRecordBytes > size)
        return EOccluderData_CountTooLarge;
    const auto* const records = reinterpret_cast<const OccluderRecord*>(data + kHeaderBytes);
    for (uint32_t i = 0; i < count; ++i)
    {
        const EOccluderData result = CheckRecord(records[i]);
        if (result != EOccluderData_Ok)
            return result;
    }
    out.m_bounds = version == kVersionWithoutBounds ? nullptr : data;
    out.m_count = count;
    out.m_occluders = count != 0 ? records : nullptr;
    return EOccluderData_Ok;
}

void OutlineCorners(const OccluderRecord& record, Vector4 (&out)[4])
{
    // Stored points (0,0), (1,0), (0,1), (1,1) come out as (0,0), (1,0), (1,1), (0,1): a walk
    // round the edge, which makes 0-2 and 1-3 the diagonals CheckRecord needs.
    for (int i = 0; i < 4; ++i)
    {
        const float* point = record.m_points[kStoredIndex[i]];
        out[i] = {point[0], point[1], point[2], point[3]};
    }
}

const char* DescribeResult(EOccluderData result)
{
    switch (result)
    {
    case EOccluderData_Ok:
        return "ok";
    case EOccluderData_UnknownVersion:
        return "unknown entry version";
    case EOccluderData_TooShort:
        return "shorter than its header";
    case EOccluderData_Misaligned:
        return "data not on a float boundary";
    case EOccluderData_CountTooLarge:
        return "occluder count runs past the entry";
    case EOccluderData_NotFinite:
        return "occluder coordinate not finite";
    case EOccluderData_Degenerate:
        return "occluder outline without area";
    }
    return "unknown result";
}
}
