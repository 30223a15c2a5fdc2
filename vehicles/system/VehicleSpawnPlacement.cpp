/*
 * Turns a requested spot and heading into a spawn position and orientation. It starts level, and
 * both placing calls end in one private step that lifts the vehicle along the ground's normal and
 * marks it placed.
 */
#include "vehicles/system/VehicleSpawnPlacement.h"

#include "core/maths/Matrix44.h"

#include <cmath>

VehicleSpawnPlacement::VehicleSpawnPlacement(const Vector4& position, float heading)
    : m_position(position), m_orientation(FromHeading(heading)), m_heading(heading)
{
}

void VehicleSpawnPlacement::SnapToGround(float groundHeight, const Vector4& normal, float restHeight)
{
    // With a request at height 20, ground at 31 is ignored, being 11 away.
    if (groundHeight != kNoGround && std::fabs(groundHeight - m_position.y) <= kSnapReach)
        Place(groundHeight, normal, restHeight);
}

void VehicleSpawnPlacement::PlaceOnHit(float height, const Vector4& normal, float restHeight)
{
    Place(height, normal, restHeight);
}

void VehicleSpawnPlacement::Place(float height, const Vector4& normal, float restHeight)
{
    m_position = Vector4{m_position.x + normal.x * restHeight, height + normal.y * restHeight,
                         m_position.z + normal.z * restHeight, m_position.w};
    m_orientation = FromUpAndHeading(normal, m_heading);
    m_placed = true;
}

Quaternion VehicleSpawnPlacement::FromHeading(float heading)
{
    return Quaternion{0.0f, std::sin(heading / 2.0f), 0.0f, std::cos(heading / 2.0f)};
}

Quaternion VehicleSpawnPlacement::FromUpAndHeading(const Vector4& up, float heading)
{
    Vector4 y{up.x, up.y, up.z, 0.0f};
    if (y.Dot3(y) < Quaternion::kNormaliseMinimumSquared)
        return FromHeading(heading);
    y.SetNormalised3();
    const Vector4 headingForward{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
    // Up cross forward gives the side axis, then side cross up gives a forward at right angles to
    // up. Level ground with heading 0: (0,1,0) x (0,0,1) = (1,0,0), and that x (0,1,0) = (0,0,1).
    Vector4 x = y.Cross(headingForward);
    if (x.Dot3(x) < Quaternion::kNormaliseMinimumSquared)
        return FromHeading(heading); // an up axis along the heading leaves no forward
    x.SetNormalised3();
    const Vector4 z = x.Cross(y);
    Matrix44 rows = Matrix44::Identity();
    rows.m_rows[0] = x;
    rows.m_rows[1] = y;
    rows.m_rows[2] = z;
    return Quaternion::FromMatrix(rows);
}
