#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// One occluder as an "OCGD" entry stores it (64 bytes): four points (x, y, z, w = 1) in the order
/// outline corners 0, 1, 3, 2.
struct OccluderRecord
{
    float m_points[4][4];
};
static_assert(sizeof(OccluderRecord) == 64, "an occluder record is 64 bytes");

/// Why an "OCGD" entry was refused.
enum EOccluderData
{
    EOccluderData_Ok,
    EOccluderData_UnknownVersion,   ///< an entry version other than 2, 4 or 5
    EOccluderData_TooShort,         ///< no room for the 32-byte header
    EOccluderData_Misaligned,       ///< the data does not start on a float boundary
    EOccluderData_CountTooLarge,    ///< the occluders would run past the entry's end
    EOccluderData_NotFinite,        ///< a coordinate is NaN or infinite, or its products overflow
    EOccluderData_Degenerate,       ///< an outline of (next to) no area
};

/// A well-formed "OCGD" entry, read in place: every pointer points into the entry's own bytes.
struct OccluderEntry
{
    const uint8_t* m_bounds = nullptr;        ///< the entry's first 16 bytes, or null (version 2)
    uint32_t m_count = 0;
    const OccluderRecord* m_occluders = nullptr;
};

/// The "OCGD" entry layout (little-endian): the set's area centre x at 0 and z at 8 (bytes 0-15
/// together are the bounds), the occluder count at 16, the occluder records from 32.
namespace OccluderData
{
constexpr uint32_t kBoundsBytes = 16;
constexpr uint32_t kCountOffset = 16;
constexpr uint32_t kHeaderBytes = 32;
constexpr uint32_t kRecordBytes = sizeof(OccluderRecord);
/// Entry versions: 2 carries no bounds (its first 16 bytes are not used), 4 and 5 do.
constexpr uint8_t kVersionWithoutBounds = 2;
constexpr uint8_t kVersionWithBounds = 4;
constexpr uint8_t kVersionLatest = 5;
/// Smallest outline area an occluder may have, square metres: anything smaller hides nothing and
/// would only give its volume planes without a direction.
constexpr float kMinOutlineArea = 1e-4f;

bool IsKnownVersion(uint8_t version);
/// Checks the `size` bytes at `data` as an entry of the given version and, when sound, fills `out`;
/// otherwise `out` is left empty. Any one bad occluder refuses the whole entry: the records are
/// used where they lie, so a set cannot skip some of them.
EOccluderData Read(const uint8_t* data, uint32_t size, uint8_t version, OccluderEntry& out);
/// The record's corners in outline order (stored points 0, 1, 3, 2).
void OutlineCorners(const OccluderRecord& record, Vector4 (&out)[4]);
/// A short English description of a result, for diagnostics.
const char* DescribeResult(EOccluderData result);
}
