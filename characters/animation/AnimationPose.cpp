/*
 * Mixes the instance chains of a player into one pose that is shared by all players. EvaluatePose
 * clears that pose, blends each layer's chain from oldest to newest in a working copy, and folds
 * the copy back before the next layer starts. The getters read whatever the last evaluation left,
 * so a caller must read its bones before another player is evaluated. The fraction runs from the
 * previous step's values at 0 to the current ones at 1.
 */
#include "characters/animation/AnimationPose.h"

#include "characters/animation/AnimationPlayer.h"
#include "characters/animation/Skeleton.h"

namespace
{
constexpr float kSkipWeight = 0.02f;
constexpr float kFullWeight = 0.98f;
// A mask of 0 means no restriction, not an empty selection.
constexpr uint32_t kAllBones = 0;

AnimationPose MakeUnsetPose()
{
    AnimationPose pose;
    for (BoneTransform& bone : pose.m_bones)
        bone.MarkUnset();
    return pose;
}

AnimationPose s_sharedPose = MakeUnsetPose();

bool InMask(uint32_t mask, uint32_t bone)
{
    return mask == kAllBones || (mask & (1u << bone)) != 0;
}

BoneTransform Identity()
{
    return BoneTransform{Quaternion::Identity(), Vector4(0.0f, 0.0f, 0.0f, 0.0f)};
}

/// Samples one track into `out`, filling what it lacks from the bone's bind pose.
void SampleBone(const BoneTrack& track, const Skeleton& skeleton, uint32_t bone, float phase, BoneTransform& out)
{
    // The returned bits tell which parts the track wrote; a null track gives 0, so both parts come
    // from the bind pose.
    const uint32_t sampled = track.IsNull() ? 0 : track.Sample(phase, out.m_rotation, out.m_position);
    if ((sampled & BoneTrack::kSampledPosition) == 0)
        out.m_position = skeleton.GetBindPosition(bone);
    if ((sampled & BoneTrack::kSampledRotation) == 0)
        out.m_rotation = skeleton.GetBindRotation(bone);
}

/// Calls visit(bone, track) for each bone the clip drives, in bone order; a bone past the clip's
/// bone tracks gets a null track (the bind pose).
template <typename Visit>
void ForEachDrivenBone(const AnimationClip& clip, const Skeleton& skeleton, uint32_t mask, Visit visit)
{
    const uint32_t trackCount = clip.GetTrackCount();
    // The root track is not matched to a bone here, so it is taken off the count.
    const uint32_t boneTracks = clip.HasRootTrack() ? trackCount - 1 : trackCount;
    uint32_t used = 0;
    BoneTrack track = clip.GetFirstTrack();
    for (uint32_t bone = 0; bone < skeleton.GetBoneCount(); ++bone)
    {
        // Tracks are stored only for driven bones, so a skipped bone must not use one up. With
        // mask 0b101 the first track goes to bone 0 and the second to bone 2.
        if (!InMask(mask, bone))
            continue;
        const bool hasTrack = used < boneTracks;
        visit(bone, hasTrack ? track : BoneTrack());
        if (hasTrack)
        {
            track = clip.GetNextTrack(track);
            ++used;
        }
    }
}

void MixRotationAndPosition(BoneTransform& into, const BoneTransform& from, float weight)
{
    into.m_rotation = Nlerp(into.m_rotation, from.m_rotation, weight);
    into.m_position = into.m_position.Lerp(from.m_position, weight);
}

void BlendPoseInto(int mode, const Skeleton& skeleton, AnimationPose& into, const AnimationPose& from, float weight,
                   uint32_t mask)
{
    for (uint32_t bone = 0; bone < skeleton.GetBoneCount(); ++bone)
    {
        if (!InMask(mask, bone))
            continue;
        BoneTransform& target = into.m_bones[bone];
        const BoneTransform& source = from.m_bones[bone];
        switch (mode)
        {
        case 0:
            target = Identity();
            break;
        case 3:
            // Mode 3 stacks the source rotation on the target and leaves the position alone.
            target.m_rotation = target.m_rotation.Multiply(source.m_rotation);
            break;
        default:
            if (weight <= kSkipWeight)
                break;
            // An unset target holds nothing to mix with, so it takes the source whole, even at a
            // low weight such as 0.1.
            if (weight > kFullWeight || !target.IsSet())
                target = source;
            else
                MixRotationAndPosition(target, source, weight);
            break;
        }
    }
}

// The array size must equal kMaxBones, or the call in EvaluatePose does not compile.
void EvaluateInstance(const AnimInstance& instance, float fraction, AnimationPose& working, float (&boneWeights)[22])
{
    if (instance.m_skeleton == nullptr || instance.m_clip.IsNull())
        return;
    const Skeleton& skeleton = *instance.m_skeleton;
    const float weight = instance.WeightAt(fraction);
    const uint32_t mask = instance.m_clip.HasMask() ? instance.m_boneMask : kAllBones;
    // Starting from the working pose keeps the bones the clip does not drive.
    AnimationPose sample = working;
    SampleClipIntoPose(instance.m_clip, skeleton, instance.PhaseAt(fraction), fraction, sample, mask,
                       instance.m_entries, instance.m_entryCount);
    BlendPoseInto(instance.m_blendMode, skeleton, working, sample, weight, mask);
    // A masked clip claims its own bones fully and pushes the others out of the layer as it fades
    // in: at weight 0.75 an undriven bone goes from 1 to 0.25. A clip without a mask leaves the
    // weights unchanged.
    if (mask != kAllBones)
        for (uint32_t bone = 0; bone < AnimationFormat::kMaxBones; ++bone)
            boneWeights[bone] = (mask & (1u << bone)) != 0 ? 1.0f : (1.0f - weight) * boneWeights[bone];
}
} // namespace

void SampleClipIntoPose(const AnimationClip& clip, const Skeleton& skeleton, float phase, float fraction,
                        AnimationPose& pose, uint32_t mask, const BlendEntry* entries, uint32_t entryCount)
{
    // The main clip goes first and writes rotation and position of each driven bone, which gives
    // the entries something to mix over.
    ForEachDrivenBone(clip, skeleton, mask, [&](uint32_t bone, const BoneTrack& track) {
        SampleBone(track, skeleton, bone, phase, pose.m_bones[bone]);
    });
    for (uint32_t k = 0; k < entryCount; ++k)
    {
        const BlendEntry& entry = entries[k];
        const float weight = entry.WeightAt(fraction);
        if (weight < kSkipWeight || entry.m_clip.IsNull())
            continue;
        // An entry is skipped when the one right after it is nearly full and would hide it.
        if (k + 1 < entryCount && entries[k + 1].WeightAt(fraction) > kFullWeight)
            continue;
        float entryPhase = entry.PhaseAt(fraction);
        // A negative phase means the entry follows the phase of the main clip.
        if (entryPhase < 0.0f)
            entryPhase = phase;
        // Entries are walked with the main clip's mask, so their tracks must be laid out for the
        // same bones.
        ForEachDrivenBone(entry.m_clip, skeleton, mask, [&](uint32_t bone, const BoneTrack& track) {
            BoneTransform sample;
            SampleBone(track, skeleton, bone, entryPhase, sample);
            BoneTransform& target = pose.m_bones[bone];
            switch (entry.m_blendMode)
            {
            case 0:
                target = Identity();
                break;
            case 3:
                target.m_rotation = target.m_rotation.Multiply(sample.m_rotation);
                break;
            default:
                MixRotationAndPosition(target, sample, weight);
                break;
            }
        });
    }
}

void EvaluatePose(const AnimationPlayer& player, float fraction)
{
    for (BoneTransform& bone : s_sharedPose.m_bones)
        bone.MarkUnset();
    for (int layer = 0; layer < AnimationPlayer::kLayers; ++layer)
    {
        // The layer starts from the result of the lower ones, so bones it does not touch equal the
        // shared pose and fold back unchanged.
        AnimationPose working = s_sharedPose;
        const float previous = player.GetPreviousLayerWeight(layer);
        const float layerWeight = previous + (player.GetLayerWeight(layer) - previous) * fraction;
        float boneWeights[AnimationFormat::kMaxBones];
        for (float& weight : boneWeights)
            weight = 1.0f;
        const AnimInstance* const head = player.GetChain(layer);
        for (const AnimInstance* instance = head; instance != nullptr && layerWeight > kSkipWeight;
             instance = instance->m_next)
        {
            // True while the next instance has not yet reached full weight. An instance is left
            // out only when its own weight is negligible and no such successor exists.
            const bool covered = instance->m_next != nullptr && instance->m_next->WeightAt(fraction) <= kFullWeight;
            if (instance->WeightAt(fraction) >= kSkipWeight || covered)
                EvaluateInstance(*instance, fraction, working, boneWeights);
        }
        // Upper layers change only the rotation of bones already set; a bone still unset is copied
        // whole, position included. Layer 0 and empty layers take the working pose as it is.
        if (head != nullptr && layer != 0)
        {
            for (uint32_t bone = 0; bone < AnimationFormat::kMaxBones; ++bone)
            {
                const BoneTransform& upper = working.m_bones[bone];
                BoneTransform& shared = s_sharedPose.m_bones[bone];
                if (!upper.IsSet())
                    continue;
                // A bone no lower layer wrote takes the upper layer's rotation.
                if (!shared.IsSet())
                    shared = upper;
                else
                    shared.m_rotation = Nlerp(shared.m_rotation, upper.m_rotation, boneWeights[bone] * layerWeight);
            }
        }
        else
            s_sharedPose = working;
    }
}

const BoneTransform& GetPoseBone(uint32_t bone)
{
    // An index out of range reads bone 0.
    return s_sharedPose.m_bones[bone < AnimationFormat::kMaxBones ? bone : 0];
}

Matrix44 GetPoseBoneMatrix(uint32_t bone)
{
    const BoneTransform& transform = GetPoseBone(bone);
    Vector4 position = transform.m_position;
    // The matrix needs a point with w = 1; the change is made on a copy, so the shared pose stays
    // as it was.
    position.w = 1.0f;
    return Matrix44::FromQuaternionAndPosition(transform.m_rotation, position);
}

const AnimationPose& GetSharedPose()
{
    return s_sharedPose;
}
