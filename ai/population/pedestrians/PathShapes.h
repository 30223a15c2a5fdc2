#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// A piece of a pedestrian's way that lies off the road network's pavements, answering its
/// geometry by a parameter t from 0 (start) to 1 (end).
class PathShape
{
public:
    static constexpr int32_t kKindArc = 0;
    static constexpr int32_t kKindStraight = 1;
    static constexpr int32_t kKindNew = 2;

    virtual ~PathShape() = default;

    virtual float FindNearestParameter(const Vector4& point, float& squaredDistance, Vector4& nearest) const = 0;
    virtual Vector4 GetDirectionAt(float t) const = 0;
    virtual Vector4 GetSideAt(float t) const = 0;
    virtual Vector4 GetPositionAt(float t) const = 0;
    virtual Vector4 GetEndPoint(uint32_t which) const = 0;
    virtual float GetLength() const = 0;
    virtual float GetInverseLength() const = 0;

    int32_t GetKind() const { return m_kind; }
    bool IsArc() const { return m_kind == kKindArc; }

    /// The shape goes back to its pool.
    static void Release(PathShape* shape);

protected:
    int32_t m_kind = kKindNew;
};

/// A straight segment: to step from one path to the next, cross a street or walk to a point.
class PathShapeStraight final : public PathShape
{
public:
    /// False (nothing changed) when the two points nearly coincide.
    bool Initialise(const Vector4& start, const Vector4& end);
    float FindNearestParameter(const Vector4& point, float& squaredDistance, Vector4& nearest) const override;
    Vector4 GetDirectionAt(float) const override { return m_direction; }
    Vector4 GetSideAt(float) const override { return Vector4{-m_direction.z, 0.0f, m_direction.x, 0.0f}; }
    Vector4 GetPositionAt(float t) const override;
    Vector4 GetEndPoint(uint32_t which) const override { return which == 0 ? m_start : GetPositionAt(1.0f); }
    float GetLength() const override { return m_length; }
    float GetInverseLength() const override { return m_inverseLength; }

    /// A new segment from pool 8 (object type 23), or null when the pool is spent.
    static PathShapeStraight* Create();

private:
    Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    float m_length = 0.0f;
    float m_inverseLength = 0.0f;
};

/// A circular arc in the ground plane round a centre: to turn on the spot or round a corner. With
/// the turning flag set the centre lies on the side the side vector points to, else opposite.
class PathShapeArc final : public PathShape
{
public:
    /// Shorter than this the arc refuses to initialise.
    static constexpr float kShortest = 0.00001f;

    /// False (nothing changed) when the ends nearly coincide or the arc has next to no length.
    bool Initialise(bool turning, float radius, const Vector4& start, const Vector4& end, const Vector4& centre);
    float FindNearestParameter(const Vector4& point, float& squaredDistance, Vector4& nearest) const override;
    Vector4 GetDirectionAt(float t) const override;
    Vector4 GetSideAt(float t) const override;
    Vector4 GetPositionAt(float t) const override;
    Vector4 GetEndPoint(uint32_t which) const override { return which == 0 ? m_start : m_end; }
    float GetLength() const override { return m_length; }
    float GetInverseLength() const override { return m_inverseLength; }
    bool IsTurning() const { return m_turning != 0; }
    float GetRadius() const { return m_radius; }
    const Vector4& GetCentre() const { return m_centre; }

    /// A new arc from pool 7 (object type 22), or null when the pool is spent.
    static PathShapeArc* Create();

private:
    /// The heading angle of the radius at t.
    float AngleAt(float t) const;

    Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_end{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_centre{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_turning = 0;
    float m_radius = 0.0f;
    float m_length = 0.0f;
    float m_inverseLength = 0.0f;
    float m_startAngle = 0.0f;
    float m_sweep = 0.0f;
};
