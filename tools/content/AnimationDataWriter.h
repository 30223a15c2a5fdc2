#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstdint>
#include <string>
#include <vector>

/// Writers of the streamed animation formats: the skeleton entry ("UPCB"), a clip set ("ACLP") and
/// the clip index ("AIDX"), and the key encoders, which invert the game's decoders.
namespace AnimationDataWriter
{
/// The packed rotation nearest a unit quaternion (q and −q are one rotation: w is made ≥ 0).
uint32_t EncodeQuaternion(const Quaternion& q);
/// A position in units of 1/1024, each coordinate clamped to the 16-bit range.
void EncodePosition(const Vector4& position, uint8_t (&out)[6]);

struct BoneSource
{
    std::string m_name;
    int32_t m_parent = -1;
    Matrix44 m_local = Matrix44::Identity();
};
struct LocatorSource
{
    std::string m_name;
    uint32_t m_bone = 0;
    Matrix44 m_matrix = Matrix44::Identity(); ///< in model space, bind pose
};
struct SkeletonSource
{
    std::vector<BoneSource> m_bones;
    std::vector<LocatorSource> m_locators;
};

/// One track: byte times (1/30 s) with their keys.
struct TrackSource
{
    std::vector<uint8_t> m_rotationTimes;
    std::vector<Quaternion> m_rotations;
    std::vector<uint8_t> m_positionTimes;
    std::vector<Vector4> m_positions;
};
struct EventSource
{
    float m_phase = 0.0f;
    uint32_t m_bit = 0;
};
struct ClipSource
{
    std::string m_name;
    float m_duration = 1.0f;
    uint16_t m_flags = 0;
    float m_fadeIn = 0.2f;
    float m_fadeOut = 0.2f;
    uint32_t m_boneMask = 0;
    std::vector<EventSource> m_events;
    std::vector<TrackSource> m_tracks; ///< bone tracks in bone order, then the root track
};

/// The skeletons' entry; false with a one-line reason for a skeleton the game would refuse.
bool WriteSkeletons(const std::vector<SkeletonSource>& skeletons, std::vector<uint8_t>& out, std::string& error);
/// A clip set's entry; false when a track's keys and times disagree.
bool WriteClipSet(uint16_t setId, const std::vector<ClipSource>& clips, std::vector<uint8_t>& out, std::string& error);

struct IndexSource
{
    std::string m_name;
    bool m_pinned = false;
};
/// The clip index, sorted by key; two names of one key are refused.
bool WriteClipIndex(const std::vector<IndexSource>& names, std::vector<uint8_t>& out, std::string& error);
} // namespace AnimationDataWriter
