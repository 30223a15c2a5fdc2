#pragma once

#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

/// Where a spawned vehicle goes: the requested place turned by the heading, until the ground below
/// (or a ray's hit) sets it on its wheels, the rest height along the ground's normal and upright
/// along that normal.
class VehicleSpawnPlacement
{
public:
    /// A snap places the vehicle only when the ground lies at most this far from the request.
    static constexpr float kSnapReach = 10.0f;
    static constexpr float kNoGround = -500.0f;

    VehicleSpawnPlacement(const Vector4& position, float heading);

    /// Places on the ground height when it lies within reach of the requested height.
    void SnapToGround(float groundHeight, const Vector4& normal, float restHeight);
    /// Places on a ray's hit at the height.
    void PlaceOnHit(float height, const Vector4& normal, float restHeight);

    bool IsPlaced() const { return m_placed; }
    const Vector4& GetPosition() const { return m_position; }
    const Quaternion& GetOrientation() const { return m_orientation; }

    /// The rotation about the vertical axis by the heading.
    static Quaternion FromHeading(float heading);
    /// The orientation whose up axis is `up` and whose forward axis points along the heading as
    /// far as `up` allows.
    static Quaternion FromUpAndHeading(const Vector4& up, float heading);

private:
    void Place(float height, const Vector4& normal, float restHeight);

    Vector4 m_position;
    Quaternion m_orientation;
    float m_heading;
    bool m_placed = false;
};
