#include "render/services/VisibilityCuller.h"

#include <cmath>

namespace
{
constexpr uint32_t kAllZones = 0xFFFFFFFFu;

bool IsFinitePoint(const Vector4& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}

/// An outline a volume can be built from: finite and seen from a finite eye, with some area, and
/// not seen edge-on (its plane does not pass through the eye). Anything else would give planes that every point lies
/// inside, and the volume would hide the whole world.
bool IsUsableOutline(const Vector4& eye, const Vector4 (&a)[CullVolume::kCorners])
{
    if (!IsFinitePoint(eye))
        return false;
    for (const Vector4& corner : a)
        if (!IsFinitePoint(corner))
            return false;
    const Vector4 n = a[1].Subtract(a[0]).Cross(a[2].Subtract(a[0]));
    return n.Dot3(n) > 0.0f && n.Dot3(eye.Subtract(a[0])) != 0.0f;
}

/// Outside bits of corners 0 and 3 (the left edge) and of corners 1 and 2 (the right edge).
struct EdgeBits
{
    uint32_t m_left;
    uint32_t m_right;
};

EdgeBits OutlineBits(const Vector4 (&a)[CullVolume::kCorners], const CullVolume& volume)
{
    return {volume.OutsideBits(a[0]) | volume.OutsideBits(a[3]), volume.OutsideBits(a[1]) | volume.OutsideBits(a[2])};
}

/// Moves the edge of the outline that lies in the volume across it. Answers false when the
/// whole outline lies in the volume.
bool ExtendOutline(Vector4 (&a)[CullVolume::kCorners], const CullVolume& volume)
{
    const EdgeBits bits = OutlineBits(a, volume);
    if (bits.m_left == 0 && bits.m_right == 0)
        return false;
    if (bits.m_left != 0 && bits.m_right == 0)
        ExtendThroughVolume(a[1], a[2], a[1].Subtract(a[0]), volume);
    else if (bits.m_left == 0)
        ExtendThroughVolume(a[0], a[3], a[0].Subtract(a[1]), volume);
    return true;
}

const CullVolume kNoVolume{};
} // namespace

void VisibilityCuller::Reset(const Vector4& eye)
{
    m_volumeCount = 0;
    m_freeCount = 0;
    m_clipCount = 0;
    m_frustum = 0;
    m_mask = kAllZones;
    m_eye = eye;
}

void VisibilityCuller::AddOccluder(const Vector4& a0, const Vector4& a1, const Vector4& a2, const Vector4& a3)
{
    if (m_volumeCount >= kMaxVolumes)
        return;
    Vector4 a[CullVolume::kCorners] = {a0, a1, a2, a3};

    const int32_t first = FirstOccluderRecord();
    if (m_frustum != 0)
    {
        const CullVolume& frustum = m_volumes[0];
        uint32_t common = kAllZones;
        for (const Vector4& corner : a)
            common &= frustum.OutsideBits(corner);
        if (common != 0)
            return;
        if (OutlineSizeMeasure(m_eye, a[0], a[1], a[3]) < m_sizeThreshold)
            return;
    }

    for (int32_t i = first; i < m_volumeCount; ++i)
        if (m_volumes[i].m_active != 0 && !ExtendOutline(a, m_volumes[i]))
            return;
    // Checked after the corners have moved: extending can run a corner off to infinity when the
    // edge runs almost along a plane.
    if (!IsUsableOutline(m_eye, a))
        return;

    const int32_t index = m_freeCount > 0 ? m_freeIndices[--m_freeCount] : m_volumeCount++;
    CullVolume& added = m_volumes[index];
    added.Build(m_eye, a[0], a[1], a[2], a[3]);
    added.m_active = 1;
    added.m_mask = 0;

    for (int32_t i = first; i < m_volumeCount; ++i)
        if (i != index && m_volumes[i].m_active != 0)
            MergeIntoNewVolume(i, added);
}

void VisibilityCuller::MergeIntoNewVolume(int32_t index, const CullVolume& added)
{
    CullVolume& record = m_volumes[index];
    Vector4 a[CullVolume::kCorners] = {record.m_corners[0], record.m_corners[1], record.m_corners[2],
                                       record.m_corners[3]};
    if (!ExtendOutline(a, added))
    {
        record.m_active = 0;
        m_freeIndices[m_freeCount++] = index;
        return;
    }
    // A record whose moved outline no longer makes a volume keeps the one it had.
    if (!IsUsableOutline(m_eye, a))
        return;
    for (uint32_t corner = 0; corner < CullVolume::kCorners; ++corner)
        record.m_corners[corner] = a[corner];
    record.BuildPlanes(m_eye);
}

void VisibilityCuller::EnableFrustum(bool on)
{
    // Without a record 0 there is no frustum to test against: whatever the record holds is
    // left over from an earlier view.
    m_frustum = on && m_volumeCount > 0 ? 1 : 0;
    if (m_frustum == 0)
        return;
    const Vector4* r = m_volumes[0].m_corners;
    m_sizeThreshold = OutlineSizeMeasure(m_eye, r[0], r[1], r[3]) * kSizeThresholdFraction;
}

void VisibilityCuller::AddClipVolume(const Vector4& a0, const Vector4& a1, const Vector4& a2, const Vector4& a3,
                                     uint32_t mask)
{
    if (m_clipCount >= kMaxClipVolumes)
        return;
    CullVolume& clip = m_clipVolumes[m_clipCount];
    clip.Build(m_eye, a0, a1, a2, a3);
    clip.m_frontPlane.w += kClipFrontMargin;
    clip.m_active = 1;
    clip.m_mask = mask;
    ++m_clipCount;
}

bool VisibilityCuller::IsBoxInFrustum(const Vector4 (&corners)[kBoxCorners]) const
{
    if (m_frustum == 0)
        return false;
    uint32_t common = kAllZones;
    for (const Vector4& corner : corners)
    {
        common &= m_volumes[0].OutsideBits(corner);
        if (common == 0)
            return true;
    }
    return false;
}

bool VisibilityCuller::IsBoxOccluded(const Vector4 (&corners)[kBoxCorners]) const
{
    for (int32_t i = FirstOccluderRecord(); i < m_volumeCount; ++i)
    {
        const CullVolume& volume = m_volumes[i];
        if (volume.m_active == 0)
            continue;
        bool inside = true;
        for (const Vector4& corner : corners)
        {
            if (volume.OutsideBits(corner) != 0)
            {
                inside = false;
                break;
            }
        }
        if (inside)
            return true;
    }
    return false;
}

bool VisibilityCuller::IsBoxOutsideClipVolumes(const Vector4 (&corners)[kBoxCorners], uint32_t mask) const
{
    if ((mask & m_mask) != 0)
        return false;
    // The bits are gathered across every matching clip volume: a box counts as outside only
    // when one plane shared by all of them has every corner beyond it.
    uint32_t running = kAllZones;
    for (int32_t i = 0; i < m_clipCount; ++i)
    {
        const CullVolume& clip = m_clipVolumes[i];
        if ((clip.m_mask & mask) == 0)
            continue;
        for (const Vector4& corner : corners)
        {
            running &= clip.OutsideBits(corner);
            if (running == 0)
                return false;
        }
    }
    return true;
}

const CullVolume& VisibilityCuller::GetVolume(int32_t index) const
{
    return index >= 0 && index < kVolumeRecords ? m_volumes[index] : kNoVolume;
}

const CullVolume& VisibilityCuller::GetClipVolume(int32_t index) const
{
    return index >= 0 && index < kMaxClipVolumes ? m_clipVolumes[index] : kNoVolume;
}
