/*
 * Builds the planes of a volume from an eye and a four-cornered outline, and tests points against
 * them. Build settles the winding and BuildPlanes derives the planes from the stored corners, so
 * both must come before any query. Every plane is oriented so that values of 0 or more are inside,
 * a sign convention that the outside bits and the edge extension both rely on.
 */
#include "render/services/CullVolume.h"

#include <algorithm>
#include <cmath>

Vector4 PlaneFromPoints(const Vector4& p0, const Vector4& p1, const Vector4& p2)
{
    // The order of the points sets the sign: (0,0,0), (1,0,0), (0,1,0) gives normal (0,0,1), and
    // swapping the last two turns it round.
    Vector4 n = p1.Subtract(p0).Cross(p2.Subtract(p0));
    if (n.Dot3(n) > kPlaneNormaliseMinimum)
        n.SetNormalised3();
    // The constant is taken after any scaling, so it matches the normal's length; taken earlier,
    // it would shift the plane.
    return {n.x, n.y, n.z, -n.Dot3(p0)};
}

bool IsOutlineFacingEye(const Vector4& eye, const Vector4& a0, const Vector4& a1, const Vector4& a2)
{
    // An eye exactly in the outline's plane gives 0 and counts as not facing.
    const Vector4 n = a1.Subtract(a0).Cross(a2.Subtract(a0));
    return n.Dot3(eye.Subtract(a0)) > 0.0f;
}

namespace
{
/// One minus the absolute cosine of the angle between two directions (x, y, z); 0 when either
/// has no length, so an outline touching the eye never counts as large.
float OneMinusAbsCosine(const Vector4& u, const Vector4& v)
{
    const float lengths = u.Length3() * v.Length3();
    // Written as a negated comparison so that a NaN length also ends here.
    if (!(lengths > 0.0f))
        return 0.0f;
    return 1.0f - std::fabs(u.Dot3(v)) / lengths;
}
} // namespace

float OutlineSizeMeasure(const Vector4& eye, const Vector4& a0, const Vector4& a1, const Vector4& a3)
{
    const Vector4 u0 = a0.Subtract(eye);
    const Vector4 u1 = a1.Subtract(eye);
    const Vector4 u3 = a3.Subtract(eye);
    // Two edges spanning 60 degrees each give 0.5 × 0.5 = 0.25, and two of 90 degrees give 1. One
    // narrow span is enough to pull the result towards 0.
    return OneMinusAbsCosine(u3, u0) * OneMinusAbsCosine(u1, u0);
}

Vector4 CullVolume::SideValues(const Vector4& point) const
{
    Vector4 values = m_sidePlanes[0].Scale(point.x);
    values.AddInPlace(m_sidePlanes[1].Scale(point.y));
    values.AddInPlace(m_sidePlanes[2].Scale(point.z));
    values.AddInPlace(m_sidePlanes[3].Scale(point.w));
    return values;
}

uint32_t CullVolume::OutsideBits(const Vector4& point) const
{
    const Vector4 sides = SideValues(point);
    uint32_t bits = 0;
    // The comparison is strict, so a point exactly on a plane counts as inside.
    for (int side = 0; side < int(kSidePlanes); ++side)
        if (sides[side] < 0.0f)
            bits |= 1u << side;
    if (m_frontPlane.Dot4(point) < 0.0f)
        bits |= kOutsideFront;
    return bits;
}

Vector4 CullVolume::GetSidePlane(uint32_t side) const
{
    const int column = int(side);
    return {m_sidePlanes[0][column], m_sidePlanes[1][column], m_sidePlanes[2][column], m_sidePlanes[3][column]};
}

void CullVolume::Build(const Vector4& eye, const Vector4& a0, const Vector4& a1, const Vector4& a2,
                       const Vector4& a3)
{
    if (IsOutlineFacingEye(eye, a0, a1, a2))
    {
        // Reversing all four corners flips the winding but keeps neighbours adjacent, so
        // BuildPlanes can pair the same indices into edges.
        m_corners[0] = a3;
        m_corners[1] = a2;
        m_corners[2] = a1;
        m_corners[3] = a0;
    }
    else
    {
        m_corners[0] = a0;
        m_corners[1] = a1;
        m_corners[2] = a2;
        m_corners[3] = a3;
    }
    BuildPlanes(eye);
}

void CullVolume::BuildPlanes(const Vector4& eye)
{
    const Vector4* a = m_corners;
    m_frontPlane = PlaneFromPoints(a[0], a[1], a[2]);
    // Sides 0 and 1 pass through the opposite edges 0-3 and 1-2, sides 2 and 3 through 0-1 and
    // 2-3. The argument order turns each normal inwards: with the eye at the origin and corners
    // (-1,-1,1), (1,-1,1), (1,1,1), (-1,1,1), side 0 has direction (1,0,1), so (0,0,1) is inside.
    const Vector4 sides[kSidePlanes] = {
        PlaneFromPoints(a[0], eye, a[3]),
        PlaneFromPoints(eye, a[1], a[2]),
        PlaneFromPoints(a[0], a[1], eye),
        PlaneFromPoints(eye, a[2], a[3]),
    };
    for (int component = 0; component < 4; ++component)
        m_sidePlanes[component] = {sides[0][component], sides[1][component], sides[2][component], sides[3][component]};
}

void ExtendThroughVolume(Vector4& p, Vector4& q, const Vector4& d, const CullVolume& volume)
{
    // Values along D count all four components; D is a difference of points, so its w is 0.
    const Vector4 sidesP = volume.SideValues(p);
    const Vector4 sidesQ = volume.SideValues(q);
    const Vector4 sidesD = volume.SideValues(d);

    float tP = 0.0f;
    float tQ = 0.0f;
    if (sidesD.x != 0.0f)
    {
        // Solves value + t × change = 0: a value of 4 changing by -2 per D is crossed at t = 2.
        // This crossing is the limit that the next two planes can shorten but not extend.
        tP = sidesP.x / -sidesD.x;
        tQ = sidesQ.x / -sidesD.x;
    }
    const auto nearerCrossing = [](float valueP, float valueQ, float valueD, float& nearestP, float& nearestQ) {
        if (valueD == 0.0f)
            return;
        const float t = valueP / -valueD;
        // With a limit of 2, a crossing at 1.5 replaces it while 3 or -1 does not. A limit of 0 or
        // less is never replaced, and the clamp at the end then leaves that corner in place.
        if (t > 0.0f && t <= nearestP)
            nearestP = t;
        const float u = valueQ / -valueD;
        if (u > 0.0f && u <= nearestQ)
            nearestQ = u;
    };
    nearerCrossing(sidesP.y, sidesQ.y, sidesD.y, tP, tQ);
    nearerCrossing(volume.m_frontPlane.Dot4(p), volume.m_frontPlane.Dot4(q), volume.m_frontPlane.Dot4(d), tP, tQ);

    p.AddInPlace(d.Scale(std::max(tP, 0.0f)));
    q.AddInPlace(d.Scale(std::max(tQ, 0.0f)));
}
