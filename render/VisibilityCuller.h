#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// A view's culler for one frame: the view frustum (record 0, the pyramid from the eye through the
/// view's near rectangle) against which boxes are tested. Occluders after record 0 and clip
/// volumes are not kept yet: no box counts as hidden by them.
class VisibilityCuller
{
public:
    /// Planes of a volume: four sides through the eye and the front plane through its corners.
    static constexpr uint32_t kVolumePlanes = 5;
    static constexpr uint32_t kBoxCorners = 8;

    virtual ~VisibilityCuller() = default;

    /// Forgets every record, clears the frustum flag, sets the mask to all ones and keeps the eye.
    virtual void Reset(const Vector4& eye);
    /// Four points in outline order; the first after a reset become the view frustum.
    virtual void AddOccluder(const Vector4& a0, const Vector4& a1, const Vector4& a2, const Vector4& a3);
    virtual void EnableFrustum(bool on) { m_frustumEnabled = on; }
    /// False while the frustum is off; otherwise true unless all eight corners lie outside one
    /// plane of the frustum.
    virtual bool IsBoxInFrustum(const Vector4 (&corners)[kBoxCorners]) const;
    virtual bool IsBoxOccluded(const Vector4 (&corners)[kBoxCorners]) const;
    /// False when the mask shares a bit with the culler's mask; with no clip volume, true otherwise.
    virtual bool IsBoxOutsideClipVolumes(const Vector4 (&corners)[kBoxCorners], uint32_t mask) const;

    bool HasFrustum() const { return m_hasFrustum; }
    void SetMask(uint32_t mask) { m_mask = mask; }

private:
    /// The planes' outside bits of a point (bit i set when it lies outside plane i).
    uint32_t OutsideBits(const Vector4& point) const;

    Vector4 m_eye{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_normals[kVolumePlanes] = {};
    float m_offsets[kVolumePlanes] = {};
    uint32_t m_mask = 0xFFFFFFFFu;
    bool m_hasFrustum = false;
    bool m_frustumEnabled = false;
};
