#pragma once

#include "control/camera/modes/CameraProbe.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

/// A vehicle's body as it is drawn, as a camera ray meets it: the vehicle's frame and the box about
/// its render model in that frame. The physics knows only the chassis; the cabin and the roof
/// above it are drawn only, and a camera must not stand in them either.
struct CameraDrawnBody
{
    Matrix44 m_frame;
    Vector4 m_min;
    Vector4 m_max;
};

/// Where a ray from `origin` along the unit `direction` enters the body's box grown by `margin` on
/// every side: its distance and the world normal of the face it enters by. False when it does not
/// enter within `length`, or when the origin lies within the grown box already (a camera looking
/// out of a vehicle sees past it).
bool CastAgainstDrawnBody(const CameraDrawnBody& body, const Vector4& origin, const Vector4& direction, float length,
                          float margin, float& outDistance, Vector4& outNormal);

/// The nearest vehicle of the world, as drawn, that the ray enters within `length`, leaving out
/// the vehicle whose main physics body is `ignoreBody`; `out` names that vehicle's main body as
/// the hit's owner. False when it meets none.
bool CastAgainstDrawnVehicles(const Vector4& origin, const Vector4& direction, float length, const void* ignoreBody,
                              float margin, CameraRayHit& out);
