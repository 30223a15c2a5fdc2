#pragma once

#include "core/maths/Vector4.h"
#include "render/services/CullVolume.h"

#include <cstdint>

/// A view's culling volumes for one frame, all around the view's eye: the frustum (record 0,
/// built from the view's near rectangle), the volumes hidden behind occluders, and the clip
/// volumes seen through portals with their zone bits. Everything lives in fixed arrays; the
/// view rebuilds it from Reset every frame.
class VisibilityCuller
{
public:
    static constexpr uint32_t kBoxCorners = 8;
    /// Volume records kept; no more than kMaxVolumes are ever taken between resets.
    static constexpr int32_t kVolumeRecords = 30;
    static constexpr int32_t kMaxVolumes = 20;
    static constexpr int32_t kMaxClipVolumes = 30;
    /// An occluder must look at least this fraction of the frustum's size from the eye.
    static constexpr float kSizeThresholdFraction = 0.05f;
    /// Clip volumes reach this far (in units of the front plane's normal) in front of their outline.
    static constexpr float kClipFrontMargin = 1.0f;

    /// Forgets every volume and clip volume, clears the frustum flag, sets the mask to all ones
    /// and keeps the eye.
    void Reset(const Vector4& eye);
    /// Four points in outline order. With the frustum on, occluders outside it or too small
    /// are dropped; any occluder already hidden by a volume is dropped; volumes it hides are
    /// freed for reuse. The first after a reset (the view's near rectangle) is record 0.
    void AddOccluder(const Vector4& a0, const Vector4& a1, const Vector4& a2, const Vector4& a3);
    /// Makes record 0 the frustum; turning it on takes the size threshold from it.
    void EnableFrustum(bool on);
    /// A volume seen through a portal, tested for models of the zones in its mask.
    void AddClipVolume(const Vector4& a0, const Vector4& a1, const Vector4& a2, const Vector4& a3, uint32_t mask);

    /// False while the frustum is off; otherwise true unless all eight corners lie outside one
    /// plane of the frustum.
    bool IsBoxInFrustum(const Vector4 (&corners)[kBoxCorners]) const;
    /// True when all eight corners lie in one active occluder volume.
    bool IsBoxOccluded(const Vector4 (&corners)[kBoxCorners]) const;
    /// False when the mask shares a bit with the culler's mask. Otherwise true unless the clip
    /// volumes of the mask together leave some corner inside each plane they share.
    bool IsBoxOutsideClipVolumes(const Vector4 (&corners)[kBoxCorners], uint32_t mask) const;

    /// Zone bits whose models are not tested against the clip volumes.
    void SetMask(uint32_t mask) { m_mask = mask; }
    uint32_t GetMask() const { return m_mask; }
    /// Records taken since the reset, freed ones included.
    int32_t GetVolumeCount() const { return m_volumeCount; }
    bool HasFrustum() const { return m_frustum != 0; }
    int32_t GetClipCount() const { return m_clipCount; }
    float GetSizeThreshold() const { return m_sizeThreshold; }
    const Vector4& GetEye() const { return m_eye; }
    /// Record 0-29; an index out of range gives an empty, inactive record.
    const CullVolume& GetVolume(int32_t index) const;
    const CullVolume& GetClipVolume(int32_t index) const;

private:
    /// First record the occluder tests compare with: record 0 is the frustum once it is on.
    int32_t FirstOccluderRecord() const { return m_frustum != 0 ? 1 : 0; }
    /// Moves an earlier record's outline through the new volume, or frees the record when the
    /// new volume holds it whole.
    void MergeIntoNewVolume(int32_t index, const CullVolume& added);

    CullVolume m_volumes[kVolumeRecords] = {};
    Vector4 m_eye{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_volumeCount = 0;
    uint8_t m_frustum = 0;
    float m_sizeThreshold = 0.0f;
    /// Stack of freed record indices; the top is at m_freeCount − 1.
    int32_t m_freeIndices[kVolumeRecords] = {};
    int32_t m_freeCount = 0;
    int32_t m_clipCount = 0;
    uint32_t m_mask = 0;
    CullVolume m_clipVolumes[kMaxClipVolumes] = {};
};
