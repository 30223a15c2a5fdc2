#pragma once

#include "characters/animation/NameKey.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// One track of a clip, read in place: rotation keys (4 bytes each) and position keys (6 bytes
/// each), each with byte times in units of 1/30 s. A default track is empty.
class BoneTrack
{
public:
    /// The sampling result: bit 0 a rotation was produced, bit 1 a position.
    static constexpr uint32_t kSampledRotation = 1;
    static constexpr uint32_t kSampledPosition = 2;

    BoneTrack() = default;
    /// The track at `data`; the caller has checked that its whole size lies in the clip.
    explicit BoneTrack(const uint8_t* data) : m_data(data) {}

    bool IsNull() const { return m_data == nullptr; }
    uint32_t RotationCount() const;
    uint32_t PositionCount() const;
    uint32_t Size() const;
    const uint8_t* Data() const { return m_data; }

    Quaternion RotationKey(uint32_t i) const;
    Vector4 PositionKey(uint32_t i) const;
    uint8_t RotationTime(uint32_t i) const;
    uint8_t PositionTime(uint32_t i) const;

    /// Samples the track at phase p (0-1) of its own last key time; answers the kSampled bits and
    /// leaves what was not sampled alone.
    uint32_t Sample(float phase, Quaternion& rotation, Vector4& position) const;

private:
    const uint8_t* m_data = nullptr;
};

/// The two keys a time falls between and the fraction from the first to the second.
struct KeyPair
{
    uint32_t m_first = 0;
    uint32_t m_second = 0;
    float m_fraction = 0.0f;
};

/// The key search over n byte times at phase p: T = t[n−1] × p (in the times' own units), and
/// keys c − 1 and c with t[c−1] ≤ T < t[c] (the last pair at and past the last time). Times that
/// do not rise give the fraction 0.
KeyPair FindKeys(const uint8_t* times, uint32_t count, float phase);

/// Normalised linear interpolation of rotations, through the shorter way.
Quaternion Nlerp(const Quaternion& from, const Quaternion& to, float t);

/// One clip as the streamed set holds it, read in place (see AnimationFormat.h). A default clip is
/// null. Clips reach here only after the set's reader checked that the clip lies within its entry.
class AnimationClip
{
public:
    AnimationClip() = default;
    AnimationClip(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

    bool IsNull() const { return m_data == nullptr; }
    const uint8_t* Data() const { return m_data; }
    uint32_t Size() const { return m_size; }
    bool operator==(const AnimationClip& other) const { return m_data == other.m_data; }

    float GetDuration() const;
    uint16_t GetFlags() const;
    uint32_t GetTrackCount() const;
    float GetFadeIn() const;
    float GetFadeOut() const;
    uint32_t GetEventCount() const;
    NameKey GetKey() const;
    /// The bones the clip drives, bits from 22 up cleared.
    uint32_t GetBoneMask() const;
    /// Partial or additive clips carry a bone mask and no root track.
    bool HasMask() const;
    bool HasRootTrack() const { return !HasMask() && GetTrackCount() > 0; }
    /// Event i's phase and bit; a bit number above 31 gives the bit mask 0.
    float GetEventPhase(uint32_t i) const;
    uint32_t GetEventBits(uint32_t i) const;

    BoneTrack GetFirstTrack() const;
    /// The track after `track` (null after the last).
    BoneTrack GetNextTrack(const BoneTrack& track) const;
    BoneTrack GetTrack(uint32_t i) const;
    BoneTrack GetRootTrack() const;
    /// Bytes from the clip's start to its root track; 0 when it has none.
    uint32_t RootTrackOffset() const;

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
};
