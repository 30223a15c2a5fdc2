#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

/// What the camera can still see through the portals walked so far: a rectangle of the view in
/// projected units (x and y over the depth, so the first window spans -tangent to +tangent) and
/// the nearest depth at which anything was seen through it. Its five planes, in camera space, are
/// the near plane and the four planes through the eye and the rectangle's edges.
struct PortalWindow
{
    /// Depth of the near plane, metres: a portal the camera stands in still clips to the doorway.
    static constexpr float kNearDepth = 0.05f;
    /// A clipped rectangle narrower than this (projected units) shows nothing.
    static constexpr float kMinimumExtent = 1e-6f;

    float m_left = -1.0f;
    float m_right = 1.0f;
    float m_bottom = -1.0f;
    float m_top = 1.0f;
    float m_nearestDepth = 0.0f;   ///< metres ahead of the eye

    /// The whole view of a camera: field of view across the width, radians; aspect width / height.
    static PortalWindow FromView(float fieldOfView, float aspect);
};

/// Clips a portal's four corners into a window (Sutherland-Hodgman against its five planes, one
/// after the other) as the camera given sees it (rows 0-2 its axes with row 2 pointing backwards,
/// row 3 its eye).
class PortalClipper
{
public:
    /// The most corners a convex quadrilateral can have after five planes. A damaged portal that is
    /// not convex can gain more; once it would, the window seen through it is the bounds of the
    /// corners clipped so far, cut to the window it is seen through.
    static constexpr int kMaxCorners = 9;

    explicit PortalClipper(const Matrix44& camera) : m_camera(camera) {}

    /// Whether the portal shows through `window`; when it does, `out` is the window seen through
    /// it. A portal is seen from the room it leads out of only: its corners wind so that
    /// (corner 1 - corner 0) x (corner 2 - corner 1) points into the room it leads to, away from
    /// the camera. Facing away, lying behind the camera or clipped to nothing, it shows nothing.
    bool Clip(const Vector4 (&corners)[4], const PortalWindow& window, PortalWindow& out) const;

    /// Whether the portal's winding normal points away from the eye.
    bool FacesTheEye(const Vector4 (&corners)[4]) const;

private:
    Matrix44 m_camera;
};
