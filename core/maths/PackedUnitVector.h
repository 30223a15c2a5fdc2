#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

// A unit vector in 16 bits, as streamed data stores normals: three sign bits and a position
// on a triangular grid over one octant.
//
//   15  | 14  | 13  | 12 ............ 0
//   x≥0 | y≥0 | z≥0 | grid index h² + m
//
// Row h (0-89) measures how far the vector leans away from y (row 0 is straight along y,
// row 89 lies in the x-z plane); position m (0-2h) runs from x towards z along the row.

namespace PackedUnitVectorLayout
{
inline constexpr uint16_t kPositiveXBit = 0x8000;
inline constexpr uint16_t kPositiveYBit = 0x4000;
inline constexpr uint16_t kPositiveZBit = 0x2000;
inline constexpr uint16_t kIndexMask = 0x1FFF;     ///< 13 bits
inline constexpr int kRowCount = 89;               ///< rows run 0-89
inline constexpr float kFlatRowLimit = 0.00001f;   ///< below this the vector is along y: position 0

static_assert((kPositiveXBit | kPositiveYBit | kPositiveZBit | kIndexMask) == 0xFFFF);
static_assert((kIndexMask & (kPositiveXBit | kPositiveYBit | kPositiveZBit)) == 0);
static_assert(kRowCount * kRowCount + 2 * kRowCount <= kIndexMask, "the last row fits the index field");
} // namespace PackedUnitVectorLayout

/// Packs the direction of v's x, y, z (need not be unit length; the zero vector packs as +y).
uint16_t PackNormal16(const Vector4& v);

/// Unpacks a direction as a unit vector with w 0.
Vector4 UnpackNormal16(uint16_t packed);
