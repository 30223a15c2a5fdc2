#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class RoadLinkRecord;
class RoadSection;

/// A piece of a pedestrian's way that lies off the road network's pavements: a straight segment
/// (to step from one path to the next, cross a street or walk to a point).
class PathShapeStraight
{
public:
    static constexpr int32_t kKindNew = 2;
    static constexpr int32_t kKindStraight = 1;

    virtual ~PathShapeStraight() = default;

    /// False (nothing changed) when the two points nearly coincide.
    bool Initialise(const Vector4& start, const Vector4& end);
    float FindNearestParameter(const Vector4& point, float& squaredDistance, Vector4& nearest) const;
    Vector4 GetDirectionAt(float) const { return m_direction; }
    Vector4 GetSideAt(float) const { return Vector4{-m_direction.z, 0.0f, m_direction.x, 0.0f}; }
    Vector4 GetPositionAt(float t) const;
    Vector4 GetEndPoint(uint32_t which) const { return which == 0 ? m_start : GetPositionAt(1.0f); }
    float GetLength() const { return m_length; }
    float GetInverseLength() const { return m_inverseLength; }
    int32_t GetKind() const { return m_kind; }

    /// A new segment from pool 8 (object type 23), or null when the pool is spent.
    static PathShapeStraight* Create();
    static void Release(PathShapeStraight* shape);

private:
    int32_t m_kind = kKindNew;
    Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    float m_length = 0.0f;
    float m_inverseLength = 0.0f;
};

/// One piece of a pedestrian's route: on a pavement of the road network (mode 1) or on a shape
/// of its own (mode 2), with the parameter, the free interval hazards leave and the walking sense.
class PedestrianRouteNode
{
public:
    enum EMode : int32_t
    {
        EMode_Path = 1,
        EMode_Shape = 2,
        EMode_Unset = 3,
    };
    static constexpr float kFreeLimit = 9.9f;

    virtual ~PedestrianRouteNode() = default;

    void Initialise(int32_t mode, PathShapeStraight* shape, const RoadLinkRecord* path, bool forward, float t);
    float FindNearestParameter(const Vector4& point, float& squaredDistance, Vector4& nearest) const;
    Vector4 GetDirectionAt(float t) const;
    Vector4 GetSideAt(float t) const;
    Vector4 GetPositionAt(float t) const;
    Vector4 GetEndPoint(uint32_t which) const;
    float GetLength() const;
    float GetInverseLength() const;
    /// The direction and the side in the walking sense.
    Vector4 GetWalkingDirection(float t) const;
    Vector4 GetWalkingSide(float t) const;
    /// A shape node gives its shape back to its pool.
    void ReleaseShape();
    void ResetLimits();

    int32_t GetMode() const { return m_mode; }
    bool IsForward() const { return m_forward != 0; }
    void SetForward(bool forward) { m_forward = forward ? 1 : 0; }
    float GetParameter() const { return m_t; }
    void SetParameter(float t) { m_t = t; }
    float GetLowerLimit() const { return m_lower; }
    float GetUpperLimit() const { return m_upper; }
    const RoadLinkRecord* GetPath() const { return m_path; }
    PathShapeStraight* GetShape() const { return m_shape; }
    /// The section of a path node (null for a shape).
    const RoadSection* GetSection() const;

    /// A new node from pool 9 (object type 24), or null when the pool is spent.
    static PedestrianRouteNode* Create();
    /// The node and its shape go back to their pools.
    static void Release(PedestrianRouteNode* node);

private:
    PathShapeStraight* m_shape = nullptr;
    const RoadLinkRecord* m_path = nullptr;
    float m_t = 0.0f;
    float m_lower = -kFreeLimit;
    float m_upper = kFreeLimit;
    int32_t m_mode = EMode_Unset;
    uint8_t m_forward = 1;
};

/// A pedestrian's short route: at most five pieces and the one it walks now. The route owns its
/// nodes.
class PedestrianRoute
{
public:
    static constexpr uint32_t kCapacity = 5;

    PedestrianRoute() = default;
    ~PedestrianRoute() { Release(); }
    PedestrianRoute(const PedestrianRoute&) = delete;
    PedestrianRoute& operator=(const PedestrianRoute&) = delete;

    /// Every node goes; the node is the only one, and current.
    void Reset(PedestrianRouteNode* node);
    /// Every node and its shape goes.
    void Clear();
    /// At the back; a route that already holds more than two straight segments is cleared first.
    void Append(PedestrianRouteNode* node);
    PedestrianRouteNode* Current() const { return m_index < m_count ? m_nodes[m_index] : nullptr; }
    bool HasNext() const { return m_index + 1u < m_count; }
    /// On to the next node; reaching a path node drops the nodes before it. The new node's t.
    float Advance();
    /// Turns the route round at t: the shapes ahead and the nodes behind go, the rest is reversed
    /// and each node walks the other way.
    void TurnAroundRoute(float t);
    void Release() { Clear(); }

    uint32_t Count() const { return m_count; }
    uint32_t Index() const { return m_index; }
    PedestrianRouteNode* At(uint32_t n) const { return n < m_count ? m_nodes[n] : nullptr; }

private:
    void RemoveAt(uint32_t n);

    PedestrianRouteNode* m_nodes[kCapacity] = {};
    uint32_t m_count = 0;
    uint8_t m_index = 0;
};
