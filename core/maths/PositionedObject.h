#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cmath>

/// Something with a place in the world that others follow (the player object, a mission actor, a
/// vehicle). Only the position is required; the other answers default to a still object of no size.
class PositionedObject
{
public:
    virtual ~PositionedObject() = default;
    /// The position, w 1.
    virtual void GetPosition(Vector4& out) const = 0;
    virtual Vector4 GetPositionValue() const
    {
        Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
        GetPosition(position);
        return position;
    }
    /// The world matrix (rows 0-2 the axes, row 3 the position).
    virtual void GetMatrix(Matrix44& out) const
    {
        out = Matrix44::Identity();
        out.m_rows[3] = GetPositionValue();
    }
    /// Heading in radians about the vertical axis.
    virtual float GetHeading() const { return 0.0f; }
    /// (sin h, 0, cos h) of the heading.
    virtual Vector4 GetForward() const
    {
        const float heading = GetHeading();
        return Vector4{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
    }
    /// Signed forward speed, m/s.
    virtual float GetSpeed() const { return 0.0f; }
    virtual void GetVelocity(Vector4& out) const { out = Vector4{0.0f, 0.0f, 0.0f, 0.0f}; }
    /// Metres per second.
    virtual float GetTopSpeed() const { return 0.0f; }
    virtual float GetAuxValue() const { return 0.0f; }
    /// The second auxiliary value: the horizontal radius others keep clear of.
    virtual float GetRadius() const { return 0.0f; }
    virtual float GetWidth() const { return 0.0f; }
    virtual float GetLength() const { return 0.0f; }
    /// The height of the object's box.
    virtual float GetHeight() const { return 0.0f; }
};
