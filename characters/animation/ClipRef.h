#pragma once

#include "characters/animation/AnimationClip.h"
#include "characters/animation/NameKey.h"
#include "core/maths/Matrix44.h"

#include <cstdint>

class AnimationClipLibrary;

/// A reference to one entry of the clip index: null when the name is not in the index, valid while
/// the entry's clip is resident. It stays usable when its set unloads (it is then not valid).
class ClipRef
{
public:
    ClipRef() = default;
    ClipRef(const AnimationClipLibrary* library, int32_t entry) : m_library(library), m_entry(entry) {}

    /// No entry at all.
    bool IsNullRef() const { return m_library == nullptr || m_entry < 0; }
    bool IsValid() const { return !GetClip().IsNull(); }
    /// A null reference or one without a clip.
    bool IsNull() const { return !IsValid(); }
    int32_t GetEntry() const { return m_entry; }
    AnimationClip GetClip() const;

    // The clip's fields; a reference that is not valid answers zeros.
    float GetDuration() const;
    uint16_t GetFlags() const;
    NameKey GetKey() const;
    uint32_t GetEventCount() const;
    /// Event i as its phase and its bit mask.
    float GetEventPhase(uint32_t i) const;
    uint32_t GetEventBits(uint32_t i) const;
    BoneTrack GetFirstTrack() const;
    BoneTrack GetNextTrack(const BoneTrack& track) const;
    BoneTrack GetRootTrack() const;
    BoneTrack GetTrack(uint32_t i) const;
    float GetDurationTimesFadeIn() const;
    /// The root track's last position key minus its first; zero without root positions.
    Vector4 GetRootDisplacement() const;
    /// The turn over the whole clip: the first rotation key's conjugate times the last; identity
    /// without root rotations.
    Quaternion GetRootRotationDelta() const;
    /// One track sampled at a phase, as the matrix of its rotation (rows 0-2) and position (row 3);
    /// what the track lacks stays identity.
    Matrix44 SampleTrackMatrix(uint32_t track, float phase) const;

private:
    const AnimationClipLibrary* m_library = nullptr;
    int32_t m_entry = -1;
};
