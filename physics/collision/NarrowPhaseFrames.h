#pragma once

#include "physics/collision/CollisionShape.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cmath>

/// A cross product shorter than this (squared) is no separating axis.
inline constexpr float kNoAxisSquared = 1e-10f;
/// A point this close (squared radial distance) to a cylinder's axis lies on it.
inline constexpr float kOnAxisSquared = 0.00001f;
/// Two directions are aligned when 1 - |cos| is not above this.
inline constexpr float kAlignedTolerance = 0.00001f;
/// Normal given to two spheres whose centres coincide.
inline constexpr Vector4 kCoincidentCentresNormal{0.0f, 1.0f, 0.0f, 0.0f};

/// A box placed in the world: unit axes, centre, half axes and half extents.
struct BoxFrame
{
    Vector4 m_axes[3];
    Vector4 m_centre;
    Vector4 m_halfAxes[3];
    float m_halfExtents[3];

    static BoxFrame Make(const CollisionShape& shape, const Matrix44& world)
    {
        BoxFrame frame;
        for (int i = 0; i < 3; ++i)
        {
            frame.m_axes[i] = {world.m_rows[i].x, world.m_rows[i].y, world.m_rows[i].z, 0.0f};
            frame.m_halfExtents[i] = shape.m_dimensions[i];
            frame.m_halfAxes[i] = frame.m_axes[i].Scale3(frame.m_halfExtents[i]);
        }
        frame.m_centre = {world.m_rows[3].x, world.m_rows[3].y, world.m_rows[3].z, 0.0f};
        return frame;
    }

    /// Half the box's extent on the unit direction n.
    float ExtentOn(const Vector4& n) const
    {
        return std::fabs(m_halfAxes[0].Dot3(n)) + std::fabs(m_halfAxes[1].Dot3(n)) + std::fabs(m_halfAxes[2].Dot3(n));
    }

    /// ExtentOn without the half axis `skipped`.
    float ExtentOnExcept(const Vector4& n, int skipped) const
    {
        return ExtentOn(n) - std::fabs(m_halfAxes[skipped].Dot3(n));
    }

    /// The vertex furthest along `direction`.
    Vector4 DeepestVertex(const Vector4& direction) const
    {
        Vector4 point = m_centre;
        for (int i = 0; i < 3; ++i)
            point = m_halfAxes[i].Dot3(direction) < 0.0f ? point.Subtract(m_halfAxes[i]) : point.Add3(m_halfAxes[i]);
        return point;
    }

    /// The middle of the edge along axis `edgeAxis` furthest along `direction`.
    Vector4 DeepestEdgeCentre(const Vector4& direction, int edgeAxis) const
    {
        Vector4 point = m_centre;
        for (int i = 0; i < 3; ++i)
        {
            if (i == edgeAxis)
                continue;
            point = m_halfAxes[i].Dot3(direction) < 0.0f ? point.Subtract(m_halfAxes[i]) : point.Add3(m_halfAxes[i]);
        }
        return point;
    }

    Vector4 ToWorldDirection(const Vector4& local) const
    {
        return m_axes[0].Scale3(local.x).Add3(m_axes[1].Scale3(local.y)).Add3(m_axes[2].Scale3(local.z));
    }
};

/// A cylinder placed in the world; its frame's axes are the world matrix rows (row 1 the axis).
struct CylinderFrame
{
    Vector4 m_frame[3];
    Vector4 m_axis;
    Vector4 m_centre;
    Vector4 m_halfAxis;
    float m_radius;
    float m_halfHeight;

    static CylinderFrame Make(const CollisionShape& shape, const Matrix44& world)
    {
        CylinderFrame frame;
        for (int i = 0; i < 3; ++i)
            frame.m_frame[i] = {world.m_rows[i].x, world.m_rows[i].y, world.m_rows[i].z, 0.0f};
        frame.m_axis = frame.m_frame[1];
        frame.m_centre = {world.m_rows[3].x, world.m_rows[3].y, world.m_rows[3].z, 0.0f};
        frame.m_radius = shape.GetRadius();
        frame.m_halfHeight = shape.GetHalfHeight();
        frame.m_halfAxis = frame.m_axis.Scale3(frame.m_halfHeight);
        return frame;
    }

    Vector4 ToLocalDirection(const Vector4& world) const
    {
        return {world.Dot3(m_frame[0]), world.Dot3(m_frame[1]), world.Dot3(m_frame[2]), 0.0f};
    }
    Vector4 ToLocalPoint(const Vector4& world) const { return ToLocalDirection(world.Subtract(m_centre)); }
    Vector4 ToWorldDirection(const Vector4& local) const
    {
        return m_frame[0].Scale3(local.x).Add3(m_frame[1].Scale3(local.y)).Add3(m_frame[2].Scale3(local.z));
    }
    Vector4 ToWorldPoint(const Vector4& local) const { return m_centre.Add3(ToWorldDirection(local)); }
};
