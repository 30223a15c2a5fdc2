#pragma once

#include "core/maths/Matrix44.h"

#include <cstdint>
#include <cstring>

/// The byte layouts of the streamed animation data: skeletons ("UPCB"), clip sets ("ACLP") and the
/// clip index ("AIDX"). All values are little-endian; reserved words are written 0 and never read.
/// docs/animation-data-format.md describes them whole.
namespace AnimationFormat
{
inline constexpr uint32_t kMaxBones = 22;
inline constexpr uint32_t kMaxClipsPerSet = 720;
/// Key times are bytes in units of 1/30 s.
inline constexpr float kKeyTimeUnit = 1.0f / 30.0f;
inline constexpr float kPositionUnit = 1.0f / 1024.0f;

// Clip set entry.
inline constexpr uint32_t kSetHeaderSize = 16;
inline constexpr uint32_t kSetIdOffset = 2;
inline constexpr uint32_t kSetCountOffset = 4;

// Clip.
inline constexpr uint32_t kClipHeaderSize = 28;
inline constexpr uint32_t kClipDurationOffset = 0;
inline constexpr uint32_t kClipFlagsOffset = 4;
inline constexpr uint32_t kClipTrackCountOffset = 6;
inline constexpr uint32_t kClipFadeInOffset = 8;
inline constexpr uint32_t kClipFadeOutOffset = 12;
inline constexpr uint32_t kClipEventCountOffset = 18;
inline constexpr uint32_t kClipKeyOffset = 20;
inline constexpr uint32_t kClipMaskOffset = 24;
inline constexpr uint32_t kEventSize = 8;
inline constexpr uint16_t kClipFlag_Partial = 0x0001;
inline constexpr uint16_t kClipFlag_Looping = 0x0002;
inline constexpr uint16_t kClipFlag_Additive = 0x0008;
/// The bone mask bits that name bones a pose holds.
inline constexpr uint32_t kBoneMaskBits = (1u << kMaxBones) - 1u;

// Clip index entry.
inline constexpr uint32_t kIndexHeaderSize = 4;
inline constexpr uint32_t kIndexCountOffset = 2;
inline constexpr uint32_t kIndexRecordSize = 12;
inline constexpr uint32_t kIndexPinOffset = 8;

// Skeleton entry.
inline constexpr uint32_t kBankHeaderSize = 16;
inline constexpr uint32_t kSkeletonHeaderSize = 48;
inline constexpr uint32_t kBoneCountOffset = 44;
inline constexpr uint32_t kBoneRecordSize = 176;
inline constexpr uint32_t kBoneNameSize = 44;
inline constexpr uint32_t kBoneLocalOffset = 48;
inline constexpr uint32_t kBoneInverseOffset = 112;
inline constexpr uint32_t kLocatorHeaderSize = 16;
inline constexpr uint32_t kLocatorRecordSize = 80;
inline constexpr uint32_t kLocatorMatrixOffset = 16;

/// n rounded up to a multiple of 4.
constexpr uint32_t Pad4(uint32_t n)
{
    return (n + 3u) & ~3u;
}

/// Bytes of a track with R rotation and P position keys.
constexpr uint32_t TrackSize(uint32_t rotations, uint32_t positions)
{
    return 4u + Pad4(rotations) + 4u * rotations + 7u * Pad4(positions);
}

/// Bytes of a skeleton block of B bones and L locators.
constexpr uint32_t SkeletonBlockSize(uint32_t bones, uint32_t locators)
{
    return kSkeletonHeaderSize + kBoneRecordSize * bones + 4u * Pad4(bones) + kLocatorHeaderSize +
           kLocatorRecordSize * locators;
}

template <typename T>
T Read(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

inline Matrix44 ReadMatrix(const uint8_t* at)
{
    Matrix44 m;
    std::memcpy(&m, at, sizeof(Matrix44));
    return m;
}
} // namespace AnimationFormat
