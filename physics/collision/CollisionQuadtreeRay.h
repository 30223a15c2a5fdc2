#pragma once

#include "physics/collision/CollisionQuadtreeFormat.h"
#include "physics/collision/CollisionQuadtreeGather.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

struct CollisionQuadtree;
struct PhysicsBody;
struct QuadtreeBounds;
struct ShapeSet;
struct StaticRegion;

/// Casts a segment (origin, unit direction) against a shape set placed by `transform`, swept by
/// `radius`, up to `bestDistance`: the distance of the nearest hit with its surface, world normal
/// and shape index, or a distance not below `bestDistance` when nothing nearer is hit. The ray
/// queries provide it; the walks call it for every static item that may be hit.
using QuadtreeSegmentTest = float (*)(const ShapeSet& shapeSet, const Matrix44& transform, const Vector4& origin,
                                      const Vector4& direction, float bestDistance, int32_t& outSurface,
                                      Vector4& outNormal, int32_t& outShapeIndex, float radius);

/// Ray answer statuses.
enum EQuadtreeRayStatus : int32_t
{
    EQuadtreeRayStatus_NoHit = 1,
    EQuadtreeRayStatus_Hit = 2,
};

/// What a ray walk writes of its nearest hit: the fields of a ray query's result.
struct QuadtreeRayResult
{
    /// EQuadtreeRayStatus.
    int32_t m_status;
    /// Distance along the direction to the hit; the ray's length while nothing is hit.
    float m_distance;
    /// Distance of a pass-through surface met in front of the hit; -1 when none.
    float m_passThroughDistance;
    /// Hit surface id; -1 while nothing is hit.
    int32_t m_surface;
    /// World normal at the hit; (0, 1, 0, 0) while nothing is hit.
    Vector4 m_normal;
    /// Always null from a region walk (static items are not bodies).
    PhysicsBody* m_body;
    /// The hit instance's entry in its instance block.
    const void* m_staticItem;
    const ShapeSet* m_shapeSet;
    int32_t m_shapeIndex;
};

/// One segment walked through regions' quadtrees, with its nearest hit so far. Every hit shortens
/// the segment, so nodes beyond it are culled.
struct QuadtreeRay
{
    /// A direction whose |x| and |z| are both below this is vertical: nodes are culled by box only.
    static constexpr float kVerticalLimit = 0.001f;
    static constexpr float kNoPassThrough = -1.0f;

    Vector4 m_origin;
    /// Unit direction.
    Vector4 m_direction;
    /// Only items whose static-item flags meet this mask are tested.
    uint32_t m_flagMask;
    float m_radius;
    QuadtreeSegmentTest m_segmentTest;
    /// Current end of the segment (origin + direction x the current distance).
    Vector4 m_end;
    /// Box of the current segment, per axis the smaller and larger of origin and end.
    Vector4 m_boxMin;
    Vector4 m_boxMax;
    /// Child slots in visiting order, nearest first.
    uint8_t m_childOrder[4];
    /// Set by a hit at distance 0 or less (the segment starts inside a shape): the walk ends.
    bool m_finished;
    QuadtreeRayResult m_result;

    /// A segment of `length` with no hit yet: status no hit, distance = length, no pass-through,
    /// surface -1, normal up. The child order follows the direction: the slot on the origin's
    /// side first, then the neighbour along the longer of x and z, then the other, the far one last.
    void Begin(const Vector4& origin, const Vector4& direction, float length, uint32_t flagMask, float radius,
               QuadtreeSegmentTest segmentTest);

    /// End and box moved to the point at `distance`.
    void ShortenTo(float distance);

    bool IsVertical() const;

    /// The node tests: loose bounds against the segment's box (widened by the radius) and, for a
    /// segment that is not vertical, at least one corner of the bounds on each side of the segment's
    /// line (or within the radius of it).
    bool PassesNode(const QuadtreeBounds& bounds) const;

    /// Tests one item of `region` against the segment and keeps a nearer hit.
    void TestItem(const StaticRegion& region, const QuadtreeItem& item);
};

/// The ray walk from `node` down: nodes that pass the node tests have their active items with a
/// shape set tested and their children visited in the ray's child order.
void CastRayThroughTree(const StaticRegion& region, int32_t node, QuadtreeRay& ray);

/// Several rays in one walk: a node is skipped when no ray passes it, continued by
/// CastRayThroughTree when exactly one does, otherwise its items are tested against every passing
/// ray that has not finished and its children visited in slot order.
void CastRaysThroughTree(const StaticRegion& region, int32_t node, QuadtreeRay* rays, int32_t count);

/// The box gathering (as GatherStaticCandidates, into `items`) and the ray test in one walk. The
/// ray tests only items the kind mask allows by the prop test (props bit 1, other instances bit 0).
void GatherAndCastThroughTree(const StaticRegion& region, int32_t node, const QuadtreeBoxQuery& query, PairItem* items,
                              int32_t& count, int32_t capacity, QuadtreeRay& ray);
