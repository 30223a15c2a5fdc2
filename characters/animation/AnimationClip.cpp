/*
 * Decodes clip headers and key tracks straight from the streamed bytes, without a copy, so those
 * bytes must outlive the clips and tracks that point to them. Nothing stores where a track begins:
 * its size follows from its two key counts, and later tracks are reached by walking from the
 * first. Sampling turns a phase into a pair of keys and a fraction with FindKeys, then blends
 * rotations with Nlerp and positions with a plain Lerp. Key and event indexes are not checked
 * here; callers keep them below the counts.
 */
#include "characters/animation/AnimationClip.h"

#include "characters/animation/AnimationFormat.h"
#include "characters/animation/PackedAnimationKeys.h"

#include <cmath>

using namespace AnimationFormat;

uint32_t BoneTrack::RotationCount() const
{
    return m_data != nullptr ? Read<uint16_t>(m_data) : 0;
}

uint32_t BoneTrack::PositionCount() const
{
    return m_data != nullptr ? Read<uint16_t>(m_data + 2) : 0;
}

uint32_t BoneTrack::Size() const
{
    return m_data != nullptr ? TrackSize(RotationCount(), PositionCount()) : 0;
}

uint8_t BoneTrack::RotationTime(uint32_t i) const
{
    return m_data[4 + i];
}

Quaternion BoneTrack::RotationKey(uint32_t i) const
{
    // A track holds, in order, two 16-bit counts, the rotation times, the rotation keys, the
    // position times and the position keys. Each run of times is padded with Pad4, so every offset
    // here depends on the counts before it and must change together with TrackSize.
    return PackedQuaternion::Decode(Read<uint32_t>(m_data + 4 + Pad4(RotationCount()) + 4 * i));
}

uint8_t BoneTrack::PositionTime(uint32_t i) const
{
    const uint32_t r = RotationCount();
    return m_data[4 + Pad4(r) + 4 * r + i];
}

Vector4 BoneTrack::PositionKey(uint32_t i) const
{
    const uint32_t r = RotationCount();
    return PackedPosition::Decode(m_data + 4 + Pad4(r) + 4 * r + Pad4(PositionCount()) + PackedPosition::kSize * i);
}

uint32_t BoneTrack::Sample(float phase, Quaternion& rotation, Vector4& position) const
{
    // Rotations and positions are searched apart, since each kind has its own times and scales the
    // phase by its own last time. A single key is a constant and needs no search.
    uint32_t sampled = 0;
    const uint32_t r = RotationCount();
    if (r == 1)
        rotation = RotationKey(0);
    else if (r > 1)
    {
        const KeyPair keys = FindKeys(m_data + 4, r, phase);
        rotation = Nlerp(RotationKey(keys.m_first), RotationKey(keys.m_second), keys.m_fraction);
    }
    if (r > 0)
        sampled |= kSampledRotation;
    const uint32_t p = PositionCount();
    if (p == 1)
        position = PositionKey(0);
    else if (p > 1)
    {
        const KeyPair keys = FindKeys(m_data + 4 + Pad4(r) + 4 * r, p, phase);
        position = PositionKey(keys.m_first).Lerp(PositionKey(keys.m_second), keys.m_fraction);
    }
    if (p > 0)
        sampled |= kSampledPosition;
    return sampled;
}

KeyPair FindKeys(const uint8_t* times, uint32_t count, float phase)
{
    if (count < 2)
        return {};
    // Byte times and T share one unit (1/30 s), so T is the last time scaled by the phase.
    const float t = float(times[count - 1]) * phase;
    // The search looks for c, the second key of the pair. With times 0, 10, 20, 30 and phase 0.9,
    // T is 27: c starts at 2, 27 is not below 20, so low becomes 3 and c ends at 3. The answer is
    // keys 2 and 3 with fraction 0.7.
    uint32_t low = 1;
    uint32_t high = count - 1;
    uint32_t c = count / 2;
    while (low < high)
    {
        if (t < float(times[c]) && t >= float(times[c - 1]))
            break;
        if (t < float(times[c]) && t < float(times[c - 1]))
            high = c - 1;
        else
            low = c + 1;
        c = (low + high) / 2;
    }
    // A time before the first key drives c to 0, which has no key before it. With times 5, 10, 20
    // and phase 0, c goes from 1 to 0 and is put back to 1; the fraction of −1 is then held at 0.
    if (c < 1)
        c = 1;
    const float span = float(times[c]) - float(times[c - 1]);
    float fraction = span > 0.0f ? (t - float(times[c - 1])) / span : 0.0f;
    // The negated test also turns a NaN fraction into 0.
    if (!(fraction >= 0.0f))
        fraction = 0.0f;
    else if (fraction > 1.0f)
        fraction = 1.0f;
    return {c - 1, c, fraction};
}

Quaternion Nlerp(const Quaternion& from, const Quaternion& to, float t)
{
    // q and −q are the same rotation, so a negative dot product means that the other sign of `to`
    // is nearer.
    const float sign = from.Dot4(to) < 0.0f ? -1.0f : 1.0f;
    Quaternion result(from.x + (sign * to.x - from.x) * t, from.y + (sign * to.y - from.y) * t,
                      from.z + (sign * to.z - from.z) * t, from.w + (sign * to.w - from.w) * t);
    // A straight blend of two unit quaternions falls short of unit length in between, so it has to
    // be normalised to remain a rotation.
    return result.SetNormalised();
}

float AnimationClip::GetDuration() const
{
    return Read<float>(m_data + kClipDurationOffset);
}

uint16_t AnimationClip::GetFlags() const
{
    return Read<uint16_t>(m_data + kClipFlagsOffset);
}

uint32_t AnimationClip::GetTrackCount() const
{
    return Read<uint16_t>(m_data + kClipTrackCountOffset);
}

float AnimationClip::GetFadeIn() const
{
    return Read<float>(m_data + kClipFadeInOffset);
}

float AnimationClip::GetFadeOut() const
{
    return Read<float>(m_data + kClipFadeOutOffset);
}

uint32_t AnimationClip::GetEventCount() const
{
    return Read<uint16_t>(m_data + kClipEventCountOffset);
}

NameKey AnimationClip::GetKey() const
{
    return Read<uint32_t>(m_data + kClipKeyOffset);
}

uint32_t AnimationClip::GetBoneMask() const
{
    return Read<uint32_t>(m_data + kClipMaskOffset) & kBoneMaskBits;
}

bool AnimationClip::HasMask() const
{
    return (GetFlags() & (kClipFlag_Partial | kClipFlag_Additive)) != 0;
}

float AnimationClip::GetEventPhase(uint32_t i) const
{
    return Read<float>(m_data + kClipHeaderSize + kEventSize * i);
}

uint32_t AnimationClip::GetEventBits(uint32_t i) const
{
    const uint32_t bit = Read<uint32_t>(m_data + kClipHeaderSize + kEventSize * i + 4);
    // Shifting a 32-bit value by 32 or more is undefined in C++, so larger bit numbers give no
    // bits.
    return bit < 32 ? 1u << bit : 0u;
}

BoneTrack AnimationClip::GetFirstTrack() const
{
    if (m_data == nullptr || GetTrackCount() == 0)
        return {};
    return BoneTrack(m_data + kClipHeaderSize + kEventSize * GetEventCount());
}

BoneTrack AnimationClip::GetNextTrack(const BoneTrack& track) const
{
    if (track.IsNull())
        return {};
    const uint8_t* const next = track.Data() + track.Size();
    // The walk ends at the clip's size, not at the track count, so m_size must be exact: with
    // bytes of a following clip included, those would be read as one more track.
    return next < m_data + m_size ? BoneTrack(next) : BoneTrack();
}

BoneTrack AnimationClip::GetTrack(uint32_t i) const
{
    if (m_data == nullptr || i >= GetTrackCount())
        return {};
    BoneTrack track = GetFirstTrack();
    // Costs i steps; to visit all tracks, go through GetFirstTrack and GetNextTrack instead.
    for (uint32_t k = 0; k < i; ++k)
        track = GetNextTrack(track);
    return track;
}

BoneTrack AnimationClip::GetRootTrack() const
{
    // The root track is the last one, after those of the bones.
    return HasRootTrack() ? GetTrack(GetTrackCount() - 1) : BoneTrack();
}

uint32_t AnimationClip::RootTrackOffset() const
{
    const BoneTrack root = GetRootTrack();
    return root.IsNull() ? 0 : uint32_t(root.Data() - m_data);
}
