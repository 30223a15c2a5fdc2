#pragma once

#include "characters/animation/AnimationFormat.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class AnimationPlayer;
class AnimInstance;
class Skeleton;
struct BlendEntry;
class AnimationClip;

/// One bone of a pose: its rotation and position (w not read).
struct BoneTransform
{
    Quaternion m_rotation = Quaternion::Identity();
    Vector4 m_position{0.0f, 0.0f, 0.0f, 0.0f};

    /// The marker of a bone not written in this evaluation: rotation x and position x both hold it.
    static constexpr float kUnset = 197.11739f;
    void MarkUnset()
    {
        m_rotation.x = kUnset;
        m_position.x = kUnset;
    }
    bool IsSet() const { return !(m_rotation.x == kUnset && m_position.x == kUnset); }
};

/// A pose of up to 22 bones.
struct AnimationPose
{
    BoneTransform m_bones[AnimationFormat::kMaxBones];
};

/// Mixes every layer chain of the player at the drawing fraction (0-1 between its last two steps)
/// into the shared pose, which holds it until the next evaluation.
void EvaluatePose(const AnimationPlayer& player, float fraction);
/// The shared pose's bone (bones past 21 answer bone 0).
const BoneTransform& GetPoseBone(uint32_t bone);
/// The shared pose's bone as the matrix of its rotation (rows 0-2) and position (row 3, w 1).
Matrix44 GetPoseBoneMatrix(uint32_t bone);
/// The shared pose itself.
const AnimationPose& GetSharedPose();

/// Samples the clip at phase p into `pose` bone by bone (the bones outside `mask` are left alone;
/// mask 0 means every bone), then mixes in the blend entries. Missing keys, and bones past the
/// clip's tracks, take the bind pose.
void SampleClipIntoPose(const AnimationClip& clip, const Skeleton& skeleton, float phase, float fraction,
                        AnimationPose& pose, uint32_t mask, const BlendEntry* entries, uint32_t entryCount);
