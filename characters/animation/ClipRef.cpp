/*
 * Looks the clip up again on each query instead of keeping it, so answers follow the clip as its
 * set loads and unloads. GetClip turns a null reference into a null clip, and the other getters
 * build on that with a zero, empty track or identity. GetKey bypasses the clip and needs only an
 * entry.
 */
#include "characters/animation/ClipRef.h"

#include "characters/animation/AnimationClipLibrary.h"

AnimationClip ClipRef::GetClip() const
{
    // The null test must precede the cast: entry -1 would become index 4294967295.
    return IsNullRef() ? AnimationClip() : m_library->GetClip(uint32_t(m_entry));
}

float ClipRef::GetDuration() const
{
    const AnimationClip clip = GetClip();
    return clip.IsNull() ? 0.0f : clip.GetDuration();
}

uint16_t ClipRef::GetFlags() const
{
    const AnimationClip clip = GetClip();
    return clip.IsNull() ? 0 : clip.GetFlags();
}

NameKey ClipRef::GetKey() const
{
    return IsNullRef() ? 0 : m_library->GetEntryKey(uint32_t(m_entry));
}

uint32_t ClipRef::GetEventCount() const
{
    const AnimationClip clip = GetClip();
    return clip.IsNull() ? 0 : clip.GetEventCount();
}

float ClipRef::GetEventPhase(uint32_t i) const
{
    // A null clip counts zero events, so this bound also keeps GetClip's result from being read
    // when null.
    return i < GetEventCount() ? GetClip().GetEventPhase(i) : 0.0f;
}

uint32_t ClipRef::GetEventBits(uint32_t i) const
{
    return i < GetEventCount() ? GetClip().GetEventBits(i) : 0;
}

BoneTrack ClipRef::GetFirstTrack() const
{
    return GetClip().IsNull() ? BoneTrack() : GetClip().GetFirstTrack();
}

BoneTrack ClipRef::GetNextTrack(const BoneTrack& track) const
{
    return GetClip().IsNull() ? BoneTrack() : GetClip().GetNextTrack(track);
}

BoneTrack ClipRef::GetRootTrack() const
{
    return GetClip().IsNull() ? BoneTrack() : GetClip().GetRootTrack();
}

BoneTrack ClipRef::GetTrack(uint32_t i) const
{
    return GetClip().IsNull() ? BoneTrack() : GetClip().GetTrack(i);
}

float ClipRef::GetDurationTimesFadeIn() const
{
    const AnimationClip clip = GetClip();
    return clip.IsNull() ? 0.0f : clip.GetDuration() * clip.GetFadeIn();
}

Vector4 ClipRef::GetRootDisplacement() const
{
    const BoneTrack root = GetRootTrack();
    const uint32_t count = root.PositionCount();
    // The count is unsigned, so without this exit count - 1 would wrap. A single key subtracts
    // from itself and gives zero.
    if (count == 0)
        return Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    return root.PositionKey(count - 1).Subtract(root.PositionKey(0));
}

Quaternion ClipRef::GetRootRotationDelta() const
{
    const BoneTrack root = GetRootTrack();
    const uint32_t count = root.RotationCount();
    if (count == 0)
        return Quaternion::Identity();
    const Quaternion first = root.RotationKey(0);
    // For a unit quaternion the conjugate is the inverse, so it cancels the starting rotation.
    const Quaternion conjugate(-first.x, -first.y, -first.z, first.w);
    return conjugate.Multiply(root.RotationKey(count - 1));
}

Matrix44 ClipRef::SampleTrackMatrix(uint32_t track, float phase) const
{
    // Seeded before sampling, since a missing channel leaves its value untouched.
    Quaternion rotation = Quaternion::Identity();
    Vector4 position(0.0f, 0.0f, 0.0f, 1.0f);
    GetTrack(track).Sample(phase, rotation, position);
    position.w = 1.0f;
    return Matrix44::FromQuaternionAndPosition(rotation, position);
}
