/*
 * Builds a five-plane pyramid from the eye and a rectangle's four corners, then tests boxes by
 * which planes their corners lie outside. Reset comes first, since it drops the old pyramid and
 * switches the test off; AddOccluder and EnableFrustum(true) must both follow before a box can
 * pass.
 */
#include "render/VisibilityCuller.h"

void VisibilityCuller::Reset(const Vector4& eye)
{
    m_eye = eye;
    m_mask = 0xFFFFFFFFu;
    m_hasFrustum = false;
    m_frustumEnabled = false;
}

void VisibilityCuller::AddOccluder(const Vector4& a0, const Vector4& a1, const Vector4& a2, const Vector4& a3)
{
    if (m_hasFrustum)
        return;
    const Vector4 corners[4] = {a0, a1, a2, a3};
    const Vector4 centre = a0.Add3(a1).Add3(a2).Add3(a3).Scale3(0.25f);
    // A point well inside the pyramid, beyond the rectangle: every side plane faces away from it.
    const Vector4 inside = centre.Add3(centre.Subtract(m_eye).Scale3(1.0f));
    for (uint32_t side = 0; side < 4; ++side)
    {
        const Vector4 edgeA = corners[side].Subtract(m_eye);
        const Vector4 edgeB = corners[(side + 1) % 4].Subtract(m_eye);
        Vector4 normal = edgeA.Cross(edgeB);
        // Normals must point outwards, whichever way round the corners were given.
        if (normal.Dot3(inside.Subtract(m_eye)) > 0.0f)
            normal = normal.Negate3();
        m_normals[side] = normal;
        // Side planes all pass through the eye, so it supplies their offset.
        m_offsets[side] = normal.Dot3(m_eye);
    }
    // The front plane: the eye's side of the rectangle is outside.
    Vector4 front = a1.Subtract(a0).Cross(a2.Subtract(a0));
    if (front.Dot3(m_eye.Subtract(centre)) < 0.0f)
        front = front.Negate3();
    m_normals[4] = front;
    m_offsets[4] = front.Dot3(centre);
    m_hasFrustum = true;
}

uint32_t VisibilityCuller::OutsideBits(const Vector4& point) const
{
    uint32_t bits = 0;
    // The comparison is strict: a point exactly on a plane counts as inside.
    for (uint32_t plane = 0; plane < kVolumePlanes; ++plane)
        if (m_normals[plane].Dot3(point) > m_offsets[plane])
            bits |= 1u << plane;
    return bits;
}

bool VisibilityCuller::IsBoxInFrustum(const Vector4 (&corners)[kBoxCorners]) const
{
    if (!m_frustumEnabled || !m_hasFrustum)
        return false;
    uint32_t common = 0xFFFFFFFFu;
    for (const Vector4& corner : corners)
        common &= OutsideBits(corner);
    // Corners outside different planes don't reject a box: bits 00001 and 00010 share nothing, so
    // it is kept, even if it misses the pyramid.
    return common == 0;
}

bool VisibilityCuller::IsBoxOccluded(const Vector4 (&/*corners*/)[kBoxCorners]) const
{
    return false;
}

bool VisibilityCuller::IsBoxOutsideClipVolumes(const Vector4 (&/*corners*/)[kBoxCorners], uint32_t mask) const
{
    return (mask & m_mask) == 0;
}
