#pragma once

#include "core/maths/Matrix44.h"

/// Camera and projection maths of the render views. Matrices use the row-vector convention of
/// Matrix44: the fourth row holds the translation, and a camera looks along its negative z axis.
namespace ViewProjection
{
/// Distance to the far clip plane of a view, world units.
inline constexpr float kFarPlane = 8000.0f;
/// Narrowest field of view the projection maths accepts, radians; below it the near plane and
/// the projection scale would be infinite.
inline constexpr float kMinFieldOfView = 1.0e-3f;
/// Widest field of view the projection maths accepts, radians (just short of a half turn).
inline constexpr float kMaxFieldOfView = 3.1f;

/// The field of view kept within the range above.
float ClampFieldOfView(float fieldOfView);

/// The near clip distance a view uses for its field of view: 56 / f × 0.0052631577 (about
/// 0.29474 / f).
float NearPlane(float fieldOfView);

/// A view's projection: x scaled by cot(f / 2), y by aspect × cot(f / 2), depth from `near` to
/// kFarPlane mapped to 0-1, w = −z.
Matrix44 ViewProjectionMatrix(float fieldOfView, float aspect, float nearPlane);

/// The right-handed perspective projection: x scaled by cot(f / 2) / aspect, y by cot(f / 2).
Matrix44 PerspectiveMatrix(float fieldOfView, float aspect, float nearPlane, float farPlane);

/// The inverse of a frame whose three axes are orthonormal: rotation transposed, translation
/// −(position × transposed rotation), fourth column (0, 0, 0, 1).
Matrix44 RigidInverse(const Matrix44& frame);
} // namespace ViewProjection
