#pragma once

#include "ai/population/pedestrians/PathShapes.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class RoadLinkRecord;
class RoadSection;
class PositionedObject;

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

    void Initialise(int32_t mode, PathShape* shape, const RoadLinkRecord* path, bool forward, float t);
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
    /// Narrows the free interval round t by the blocked interval [a, b].
    void NarrowLimits(float a, float b, float t, bool forward);
    void ResetLimits();
    /// Whether a step from t (clamped to ±1) would pass a limit that lies inside the piece.
    bool WouldCrossLimit(float t, float step) const;
    bool IsArc() const { return m_mode == EMode_Shape && m_shape != nullptr && m_shape->IsArc(); }

    int32_t GetMode() const { return m_mode; }
    bool IsForward() const { return m_forward != 0; }
    void SetForward(bool forward) { m_forward = forward ? 1 : 0; }
    float GetParameter() const { return m_t; }
    void SetParameter(float t) { m_t = t; }
    float GetLowerLimit() const { return m_lower; }
    float GetUpperLimit() const { return m_upper; }
    const RoadLinkRecord* GetPath() const { return m_path; }
    PathShape* GetShape() const { return m_shape; }
    /// The section of a path node (null for a shape).
    const RoadSection* GetSection() const;

    /// A new node from pool 9 (object type 24), or null when the pool is spent.
    static PedestrianRouteNode* Create();
    /// The node and its shape go back to their pools.
    static void Release(PedestrianRouteNode* node);

private:
    PathShape* m_shape = nullptr;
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
    /// At the back; a route that already holds more than two straight segments or more than one arc
    /// is cleared first. A full route cannot take the node: it goes back to its pool (false).
    bool Append(PedestrianRouteNode* node);
    PedestrianRouteNode* Current() const { return m_index < m_count ? m_nodes[m_index] : nullptr; }
    bool HasNext() const { return m_index + 1u < m_count; }
    /// On to the next node; reaching a path node drops the nodes before it. The new node's t.
    float Advance();
    /// Turns the route round at t: the nodes after the current one and the shapes before it go, the
    /// rest is reversed, current first, and each node walks the other way.
    void TurnAroundRoute(float t);
    /// Turns the route round at t (as TurnAroundRoute) and puts the node in front of it as the
    /// current one, walked as it is: a turn on the spot leads back onto the route.
    void ReverseFrom(PedestrianRouteNode* node, float t);
    /// Narrows the current node's limits round a hazard that lies on it; whether it did.
    bool ConstrainByHazard(const PositionedObject& hazard, float t);
    void ResetAllLimits();
    /// Whether the current node's walk from t by the step would pass one of its limits.
    bool WouldCrossLimit(float t, float step) const;
    void Release() { Clear(); }

    uint32_t Count() const { return m_count; }
    uint32_t Index() const { return m_index; }
    PedestrianRouteNode* At(uint32_t n) const { return n < m_count ? m_nodes[n] : nullptr; }

private:
    void RemoveAt(uint32_t n);
    /// The nodes after the current one and the shapes before it go.
    void DropAroundCurrent();
    /// Reverses the order, current first, flips the walking senses and sets the parameters.
    void Reverse(float t);

    PedestrianRouteNode* m_nodes[kCapacity] = {};
    uint32_t m_count = 0;
    uint8_t m_index = 0;
};
