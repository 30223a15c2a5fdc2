#pragma once

#include "core/maths/Quaternion.h"

#include <cstdint>

// A unit quaternion in 32 bits, as streamed data stores rotations. The largest component is
// dropped (it is rebuilt from the others and made positive, since q and -q are one rotation),
// the next largest gets 10 bits and the two smallest 9 bits each:
//
//   31 30 | 29 28 | 27 ........ 18 | 17 ....... 9 | 8 ........ 0
//   L     | S     | component S    | first rest   | second rest
//
// L and S are component indices (0 x, 1 y, 2 z, 3 w); the rest are the two remaining
// components in increasing index order.

namespace PackedQuaternionLayout
{
inline constexpr uint32_t kLargestShift = 30;
inline constexpr uint32_t kSecondShift = 28;
inline constexpr uint32_t kIndexMask = 0x3;
inline constexpr uint32_t kSecondFieldShift = 18;
inline constexpr uint32_t kSecondFieldMask = 0x3FF;   ///< 10 bits
inline constexpr uint32_t kFirstRestShift = 9;
inline constexpr uint32_t kSecondRestShift = 0;
inline constexpr uint32_t kRestFieldMask = 0x1FF;     ///< 9 bits

static_assert((kSecondFieldMask << kSecondFieldShift) >> kSecondFieldShift == kSecondFieldMask);
static_assert(((kIndexMask << kLargestShift) & (kIndexMask << kSecondShift)) == 0);
static_assert(((kIndexMask << kSecondShift) & (kSecondFieldMask << kSecondFieldShift)) == 0);
static_assert(((kSecondFieldMask << kSecondFieldShift) & (kRestFieldMask << kFirstRestShift)) == 0);
static_assert(((kRestFieldMask << kFirstRestShift) & (kRestFieldMask << kSecondRestShift)) == 0);
static_assert(((kIndexMask << kLargestShift) | (kIndexMask << kSecondShift) | (kSecondFieldMask << kSecondFieldShift)
               | (kRestFieldMask << kFirstRestShift) | (kRestFieldMask << kSecondRestShift)) == 0xFFFFFFFFu);

/// The second largest component lies in [-1/√2, 1/√2]: 511.5·√2 steps per unit about 511.
inline constexpr float kSecondScale = 723.371f;
inline constexpr float kSecondOffset = 511.0f;
inline constexpr float kSecondStep = 0.0013824166f;   ///< 1 / kSecondScale
/// The two smallest lie in [-1/√3, 1/√3]: 255.5·√3 steps per unit about 255.
inline constexpr float kRestScale = 442.5391f;
inline constexpr float kRestOffset = 255.0f;
inline constexpr float kRestStep = 0.0022596873f;     ///< 1 / kRestScale
} // namespace PackedQuaternionLayout

/// Packs a unit quaternion; the sign is chosen so that the dropped component is positive.
uint32_t PackQuaternion32(const Quaternion& q);

/// Unpacks a rotation; the dropped component is sqrt(1 - the others' squares), taken as 0 when
/// damaged data makes the others longer than 1.
Quaternion UnpackQuaternion32(uint32_t packed);
