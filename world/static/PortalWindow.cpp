#include "world/static/PortalWindow.h"

#include <algorithm>
#include <cmath>

namespace
{
/// A point in camera space: x right, y up, z the depth ahead of the eye.
struct CameraPoint
{
    float x;
    float y;
    float z;
};

/// One of the window's planes: a point is inside when a x + b y + c z + d >= 0.
struct ClipPlane
{
    float a;
    float b;
    float c;
    float d;

    float Side(const CameraPoint& p) const { return a * p.x + b * p.y + c * p.z + d; }
};

/// What a clip answers for a polygon that would have more corners than the output holds.
constexpr int kOutgrown = -1;

/// Keeps the part of the polygon inside the plane; answers the new corner count, or kOutgrown when
/// it would need more than `capacity` corners (a bent or crossed portal gains more than one corner
/// a plane), in which case `out` holds nothing of use.
int ClipAgainst(const ClipPlane& plane, const CameraPoint* in, int count, CameraPoint* out, int capacity)
{
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const CameraPoint& from = in[i];
        const CameraPoint& to = in[(i + 1) % count];
        const float sideFrom = plane.Side(from);
        const float sideTo = plane.Side(to);
        const bool crosses = (sideFrom >= 0.0f) != (sideTo >= 0.0f);
        if (kept + int(sideFrom >= 0.0f) + int(crosses) > capacity)
            return kOutgrown;
        if (sideFrom >= 0.0f)
            out[kept++] = from;
        if (crosses)
        {
            const float t = sideFrom / (sideFrom - sideTo);
            out[kept++] = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
        }
    }
    return kept;
}

/// The projected bounds and nearest depth of corners that all lie beyond the near plane.
void BoundCorners(const CameraPoint* corners, int count, PortalWindow& out)
{
    out.m_left = out.m_bottom = 1e30f;
    out.m_right = out.m_top = -1e30f;
    out.m_nearestDepth = 1e30f;
    for (int i = 0; i < count; ++i)
    {
        const CameraPoint& p = corners[i];
        const float x = p.x / p.z;
        const float y = p.y / p.z;
        out.m_left = std::min(out.m_left, x);
        out.m_right = std::max(out.m_right, x);
        out.m_bottom = std::min(out.m_bottom, y);
        out.m_top = std::max(out.m_top, y);
        out.m_nearestDepth = std::min(out.m_nearestDepth, p.z);
    }
}
} // namespace

PortalWindow PortalWindow::FromView(float fieldOfView, float aspect)
{
    PortalWindow window;
    const float across = std::tan(fieldOfView * 0.5f);
    const float up = aspect > 0.0f ? across / aspect : across;
    window.m_left = -across;
    window.m_right = across;
    window.m_bottom = -up;
    window.m_top = up;
    window.m_nearestDepth = 0.0f;
    return window;
}

bool PortalClipper::FacesTheEye(const Vector4 (&corners)[4]) const
{
    // The polygon's normal by Newell's sum, so that a slightly bent portal still has one.
    Vector4 normal{0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        const Vector4& a = corners[i];
        const Vector4& b = corners[(i + 1) % 4];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
    }
    const Vector4 toEye = m_camera.m_rows[3].Subtract(corners[0]);
    return normal.Dot3(toEye) < 0.0f;
}

bool PortalClipper::Clip(const Vector4 (&corners)[4], const PortalWindow& window, PortalWindow& out) const
{
    if (!FacesTheEye(corners))
        return false;
    const Vector4& eye = m_camera.m_rows[3];
    CameraPoint polygon[2][kMaxCorners + 1];
    int count = 4;
    for (int i = 0; i < 4; ++i)
    {
        const Vector4 offset = corners[i].Subtract(eye);
        polygon[0][i] = {offset.Dot3(m_camera.m_rows[0]), offset.Dot3(m_camera.m_rows[1]),
                         -offset.Dot3(m_camera.m_rows[2])};
    }
    const ClipPlane planes[5] = {
        {0.0f, 0.0f, 1.0f, -PortalWindow::kNearDepth},   // near
        {1.0f, 0.0f, -window.m_left, 0.0f},              // x >= left z
        {-1.0f, 0.0f, window.m_right, 0.0f},             // x <= right z
        {0.0f, 1.0f, -window.m_bottom, 0.0f},            // y >= bottom z
        {0.0f, -1.0f, window.m_top, 0.0f},               // y <= top z
    };
    int current = 0;
    for (const ClipPlane& plane : planes)
    {
        const int clipped = ClipAgainst(plane, polygon[current], count, polygon[1 - current], kMaxCorners + 1);
        if (clipped == kOutgrown)
        {
            // Only a portal that is not convex gets here, and never at the near plane (four
            // corners gain at most two there): the corners held so far all lie ahead of the eye,
            // and their bounds, cut to the window below, hold whatever the rest of the clip keeps.
            break;
        }
        count = clipped;
        current = 1 - current;
        if (count < 3)
            return false;
    }
    BoundCorners(polygon[current], count, out);
    // Clipped by the window's planes, the bounds already lie inside it and the intersection only
    // removes rounding; bounds of corners not clipped by all of them are cut to the window here.
    out.m_left = std::max(out.m_left, window.m_left);
    out.m_right = std::min(out.m_right, window.m_right);
    out.m_bottom = std::max(out.m_bottom, window.m_bottom);
    out.m_top = std::min(out.m_top, window.m_top);
    return out.m_right - out.m_left > PortalWindow::kMinimumExtent && out.m_top - out.m_bottom > PortalWindow::kMinimumExtent;
}
