#include "physics/queries/RayQuery.h"

#include "physics/collision/Broadphase.h"
#include "physics/collision/BroadphaseBodyEntry.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/collision/ScratchStack.h"
#include "physics/queries/ShapeRayTests.h"
#include "physics/collision/StaticRegion.h"

#include <algorithm>
#include <cmath>

namespace
{

/// Below this |x| and |z| of the direction a ray falls straight onto the ground: no march.
constexpr float kGroundVerticalLimit = 0.05f;
/// A refined crossing is accepted once the ground normal is this close to perpendicular.
constexpr float kRefinedNormalLimit = 0.2f;
/// A refined interval this close to vertical gives no hit.
constexpr float kRefinedVerticalLimit = 0.99999f;
/// Below this the ray runs along the refined plane: the plane distance is kept undivided.
constexpr float kPlaneDivisorLimit = 1e-5f;
/// How far (as a share of the interval) past either end a plane's crossing still counts as inside.
constexpr float kPlaneCrossingSlack = 0.001f;
/// How far (metres) the ground under a plane's crossing may lie from it for the crossing to count.
constexpr float kPlaneCrossingHeightLimit = 0.005f;
/// The root node of a region's quadtree.
constexpr int32_t kRootNode = 0;

bool BoxesOverlap(const Vector4& minA, const Vector4& maxA, const Vector4& minB, const Vector4& maxB)
{
    return minA.x <= maxB.x && maxA.x >= minB.x && minA.y <= maxB.y && maxA.y >= minB.y && minA.z <= maxB.z &&
           maxA.z >= minB.z;
}

/// Whether the segment's line in x-z passes through the x-z box [boxMin, boxMax] widened by `radius`.
bool LineCrossesBoxXZ(const RayDescriptor& ray, const Vector4& boxMin, const Vector4& boxMax, float radius)
{
    const float dx = ray.m_direction.x;
    const float dz = ray.m_direction.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    float lowest = 0.0f;
    float highest = 0.0f;
    const float xs[2] = {boxMin.x, boxMax.x};
    const float zs[2] = {boxMin.z, boxMax.z};
    bool first = true;
    for (const float x : xs)
        for (const float z : zs)
        {
            const float side = ((x - ray.m_origin.x) * dz - (z - ray.m_origin.z) * dx) / length;
            lowest = first ? side : std::min(lowest, side);
            highest = first ? side : std::max(highest, side);
            first = false;
        }
    return lowest <= radius && highest >= -radius;
}

bool IsSegmentVertical(const RayDescriptor& ray)
{
    return std::fabs(ray.m_direction.x) < QuadtreeRay::kVerticalLimit &&
           std::fabs(ray.m_direction.z) < QuadtreeRay::kVerticalLimit;
}

void WidenBox(Vector4& boxMin, Vector4& boxMax, float radius)
{
    const Vector4 widen(radius, radius, radius, 0.0f);
    boxMin = boxMin.Subtract(widen);
    boxMax = boxMax.Add(widen);
}

/// The candidate behind one query item, with its static-item entry (null for a registered body).
PhysicsBody* GetCandidate(Broadphase& broadphase, const PairItem& item, const void*& outEntry)
{
    outEntry = broadphase.GetItemEntry(item);
    if ((item.m_kind & kPairItemKindMask) == EPairItemKind_BodyPair)
        return static_cast<PhysicsBody*>(const_cast<void*>(item.m_second));
    return broadphase.GetItemBody(item);
}

bool IsRayCandidate(const RayDescriptor& ray, const PhysicsBody& body, const Vector4& boxMin, const Vector4& boxMax)
{
    return body.m_shapeSet != nullptr && &body != ray.m_ignoreBody && (body.m_flags & ray.m_flagMask) != 0 &&
           BoxesOverlap(body.m_aabbMin, body.m_aabbMax, boxMin, boxMax);
}

/// The uncached walk for one segment: every region's quadtree, then every registered body near it.
void WalkUncached(PhysicsWorld& world, const RayDescriptor& ray, float radius, RayCastResult& result)
{
    Broadphase* const broadphase = world.m_broadphase;
    if (broadphase == nullptr)
        return;
    QuadtreeRay walk{};
    walk.Begin(ray.m_origin, ray.m_direction, ray.m_length, ray.m_flagMask, radius, &CastRayAgainstShapeSet);
    walk.m_result = result;
    walk.ShortenTo(result.m_distance);
    for (int32_t slot = 0; slot < broadphase->m_regionCount; ++slot)
    {
        const StaticRegion& region = broadphase->m_regions[slot];
        if (region.IsPresent())
            CastRayThroughTree(region, kRootNode, walk);
    }
    result = walk.m_result;

    Vector4 boxMin;
    Vector4 boxMax;
    GetSegmentBox(ray, boxMin, boxMax);
    WidenBox(boxMin, boxMax, radius);
    const bool vertical = IsSegmentVertical(ray);
    const BroadphaseBodies& bodies = broadphase->m_bodies;
    for (int32_t index = 0; index < bodies.m_capacity; ++index)
    {
        PhysicsBody* const body = bodies.m_entries[index].m_body;
        if (body == nullptr || body->m_aabbMin.x > boxMax.x || body->m_aabbMax.x < boxMin.x ||
            body->m_aabbMin.z > boxMax.z || body->m_aabbMax.z < boxMin.z)
            continue;
        if (!vertical && !LineCrossesBoxXZ(ray, body->m_aabbMin, body->m_aabbMax, radius))
            continue;
        if (IsRayCandidate(ray, *body, boxMin, boxMax))
            CastRayAgainstBody(world, ray, radius, *body, nullptr, result);
    }
}

void SampleGround(const PhysicsWorld& world, const Vector4& point, float radius, GroundSample& sample, float& height)
{
    sample = GroundSample{{0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 0};
    world.m_groundCallback(point, sample);
    height = sample.m_height + radius;
}

void TakeGroundHit(RayCastResult& result, float distance, const GroundSample& sample)
{
    result.m_status = EQuadtreeRayStatus_Hit;
    result.m_distance = distance;
    result.m_body = nullptr;
    result.m_staticItem = nullptr;
    result.m_shapeSet = nullptr;
    result.m_shapeIndex = 0;
    result.m_normal = sample.m_normal;
    result.m_surface = sample.m_surface;
    if (result.m_passThroughDistance > distance)
        result.m_passThroughDistance = QuadtreeRay::kNoPassThrough;
}

/// Where the ray meets the ground plane sampled under the point below (its height and normal), when
/// that lies within the interval between the points above and below and the ground under that
/// crossing is the plane itself: then the plane is the ground the ray crossed (a slope met from any
/// angle). A plane carried past its own ground (a kerb's top out over the road beside it, the road
/// under a pavement's edge) is not: the ground there stands higher or lower, and the halving goes on.
bool GroundPlaneCrossing(const PhysicsWorld& world, const RayDescriptor& ray, const Vector4& above,
                         const Vector4& below, float radius, float groundHeight, GroundSample& inOutSample,
                         float& outDistance)
{
    const Vector4 normal = inOutSample.m_normal;
    const float divisor = -ray.m_direction.Dot3(normal);
    if (!(divisor > kPlaneDivisorLimit))
        return false;
    const Vector4 ground(below.x, groundHeight, below.z, 0.0f);
    const float distance = ray.m_origin.Subtract(ground).Dot3(normal) / divisor;
    const float from = above.Subtract(ray.m_origin).Dot3(ray.m_direction);
    const float to = below.Subtract(ray.m_origin).Dot3(ray.m_direction);
    const float slack = kPlaneCrossingSlack * (to - from);
    if (!(distance >= from - slack && distance <= to + slack))
        return false;
    const float clamped = std::clamp(distance, from, to);
    const Vector4 crossing = ray.m_origin.Add3(ray.m_direction.Scale3(clamped));
    GroundSample there{};
    float heightThere = 0.0f;
    SampleGround(world, crossing, radius, there, heightThere);
    if (!(std::fabs(heightThere - crossing.y) <= kPlaneCrossingHeightLimit))
        return false;
    outDistance = clamped;
    inOutSample = there;
    return true;
}

/// The refined crossing between the last point above and the first point below the ground; false
/// when it gives no hit.
bool RefineGroundCrossing(const PhysicsWorld& world, const RayDescriptor& ray, Vector4 above, Vector4 below,
                          float radius, int32_t refinements, GroundSample& sample, float& outDistance)
{
    float height = 0.0f;
    SampleGround(world, below, radius, sample, height);
    Vector4 interval = below.Subtract(above);
    interval.SetNormalised3();
    Vector4 normal = sample.m_normal;
    bool settled = std::fabs(normal.Dot3(interval)) <= kRefinedNormalLimit;
    // Halving until the normal turns across the interval never settles for a ray falling steeply
    // onto a slope (a wheel's probe on a car that climbs), and would put a level normal in place of
    // the ground's: a ray that meets the ground's own plane inside the interval has found its
    // crossing there, with the ground's normal.
    GroundSample belowSample = sample;
    if (!settled && GroundPlaneCrossing(world, ray, above, below, radius, height, sample, outDistance))
        return true;
    for (int32_t step = 0; step < refinements && !settled; ++step)
    {
        const Vector4 middle = above.Add3(below).Scale3(0.5f);
        GroundSample middleSample{};
        float middleHeight = 0.0f;
        SampleGround(world, middle, radius, middleSample, middleHeight);
        if (middle.y < middleHeight)
        {
            below = middle;
            height = middleHeight;
            belowSample = middleSample;
        }
        else
        {
            above = middle;
        }
        sample = middleSample;
        normal = middleSample.m_normal;
        interval = below.Subtract(above);
        interval.SetNormalised3();
        settled = std::fabs(normal.Dot3(interval)) <= kRefinedNormalLimit;
        if (!settled)
        {
            GroundSample crossingSample = belowSample;
            if (GroundPlaneCrossing(world, ray, above, below, radius, height, crossingSample, outDistance))
            {
                sample = crossingSample;
                return true;
            }
        }
    }
    if (!settled)
    {
        if (std::fabs(interval.y) > kRefinedVerticalLimit)
            return false;
        // The perpendicular of the interval within its vertical plane, pointing up.
        const Vector4 up(0.0f, 1.0f, 0.0f, 0.0f);
        normal = up.Subtract(interval.Scale3(interval.y));
        normal.SetNormalised3();
        sample.m_normal = normal;
    }
    // The plane through the point below, met along the ray. Both interval ends lie on the ray, so a
    // plane that holds the ray (the perpendicular taken above, or ground the ray grazes) would put
    // the hit at the origin: the point below itself is the answer then.
    const float divisor = -ray.m_direction.Dot3(normal);
    if (divisor > kPlaneDivisorLimit)
        outDistance = ray.m_origin.Subtract(below).Dot3(normal) / divisor;
    else
        outDistance = below.Subtract(ray.m_origin).Dot3(ray.m_direction);
    return true;
}

} // namespace

void ResetRayCastResult(RayCastResult& result, float length)
{
    result.m_status = EQuadtreeRayStatus_NoHit;
    result.m_distance = length;
    result.m_passThroughDistance = QuadtreeRay::kNoPassThrough;
    result.m_surface = -1;
    result.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    result.m_body = nullptr;
    result.m_staticItem = nullptr;
    result.m_shapeSet = nullptr;
    result.m_shapeIndex = 0;
}

void GetSegmentBox(const RayDescriptor& ray, Vector4& boxMin, Vector4& boxMax)
{
    const Vector4 end = ray.m_origin.Add3(ray.m_direction.Scale3(ray.m_length));
    boxMin = {std::min(ray.m_origin.x, end.x), std::min(ray.m_origin.y, end.y), std::min(ray.m_origin.z, end.z), 0.0f};
    boxMax = {std::max(ray.m_origin.x, end.x), std::max(ray.m_origin.y, end.y), std::max(ray.m_origin.z, end.z), 0.0f};
}

void CastRayAgainstBody(const PhysicsWorld& world, const RayDescriptor& ray, float radius, PhysicsBody& candidate,
                        const void* staticItem, RayCastResult& result)
{
    int32_t surface = -1;
    int32_t shapeIndex = 0;
    Vector4 normal(0.0f, 1.0f, 0.0f, 0.0f);
    const float distance =
        CastRayAgainstShapeSet(*candidate.m_shapeSet, candidate.m_transform, ray.m_origin, ray.m_direction,
                               result.m_distance, surface, normal, shapeIndex, radius);
    if (!(distance < result.m_distance))
        return;
    if (surface == world.m_passThroughSurface)
    {
        result.m_passThroughDistance = distance;
        return;
    }
    result.m_status = EQuadtreeRayStatus_Hit;
    result.m_distance = distance;
    result.m_body = staticItem != nullptr ? nullptr : &candidate;
    result.m_staticItem = staticItem;
    result.m_normal = normal;
    result.m_surface = surface;
    result.m_shapeSet = candidate.m_shapeSet;
    result.m_shapeIndex = shapeIndex;
    if (result.m_passThroughDistance > distance)
        result.m_passThroughDistance = QuadtreeRay::kNoPassThrough;
}

int32_t CastRayAgainstGround(const PhysicsWorld& world, const RayDescriptor& ray, RayCastResult& result, int32_t steps,
                             float radius, int32_t refinements)
{
    if (world.m_groundCallback == nullptr)
        return EGroundRayAnswer_NotTested;
    GroundSample sample{};
    float height = 0.0f;
    SampleGround(world, ray.m_origin, radius, sample, height);
    const float above = ray.m_origin.y - height;
    float distance = 0.0f;
    if (above < 0.0f)
    {
        distance = 0.0f;
    }
    else if (std::fabs(ray.m_direction.x) < kGroundVerticalLimit && std::fabs(ray.m_direction.z) < kGroundVerticalLimit)
    {
        if (ray.m_direction.y == 0.0f)
            return EGroundRayAnswer_NoHit;
        distance = -above / ray.m_direction.y;
        if (!(distance >= 0.0f && distance < result.m_distance))
            return EGroundRayAnswer_NoHit;
    }
    else
    {
        if (steps <= 0)
            return EGroundRayAnswer_NoHit;
        const float stepLength = ray.m_length / static_cast<float>(steps);
        float previousDifference = above;
        Vector4 previousPoint = ray.m_origin;
        int32_t crossing = 0;
        Vector4 point = ray.m_origin;
        float difference = above;
        for (int32_t k = 1; k <= steps; ++k)
        {
            point = ray.m_origin.Add3(ray.m_direction.Scale3(stepLength * static_cast<float>(k)));
            SampleGround(world, point, radius, sample, height);
            difference = point.y - height;
            if (difference < 0.0f)
            {
                crossing = k;
                break;
            }
            previousDifference = difference;
            previousPoint = point;
        }
        if (crossing == 0)
            return EGroundRayAnswer_NoHit;
        if ((ray.m_flagMask & kRayRefineGround) != 0)
        {
            if (!RefineGroundCrossing(world, ray, previousPoint, point, radius, refinements, sample, distance))
                return EGroundRayAnswer_NoHit;
        }
        else
        {
            const float fraction = previousDifference / (previousDifference - difference);
            distance = (static_cast<float>(crossing - 1) + fraction) * stepLength;
            if ((ray.m_flagMask & 0xFFFFu) != kRayKeepMarchSampleMask)
                SampleGround(world, ray.m_origin.Add3(ray.m_direction.Scale3(distance)), radius, sample, height);
        }
    }
    if (!(distance < result.m_distance))
        return EGroundRayAnswer_NoHit;
    TakeGroundHit(result, distance, sample);
    return EGroundRayAnswer_Hit;
}

int32_t PhysicsWorld::RayCast(const RayDescriptor& ray, RayCastResult& result, int32_t groundSteps, float radius,
                              ScratchStack* cache1, ScratchStack* cache2, int32_t groundRefinements)
{
    ResetRayCastResult(result, ray.m_length);
    Vector4 boxMin;
    Vector4 boxMax;
    GetSegmentBox(ray, boxMin, boxMax);
    if (cache1 != nullptr && m_broadphase != nullptr)
    {
        Broadphase& broadphase = *m_broadphase;
        WidenBox(boxMin, boxMax, radius);
        m_probe.m_aabbMin = boxMin;
        m_probe.m_aabbMax = boxMax;
        broadphase.BeginQuery(&m_probe, EBroadphaseQueryFlag_All, boxMin, boxMax, cache1, cache2, false);
        for (PairItem* item = broadphase.FirstCandidate(cache1, cache2); item != nullptr;
             item = broadphase.NextCandidate(cache1, cache2))
        {
            const void* entry = nullptr;
            PhysicsBody* const candidate = GetCandidate(broadphase, *item, entry);
            if (candidate != nullptr && IsRayCandidate(ray, *candidate, boxMin, boxMax))
                CastRayAgainstBody(*this, ray, radius, *candidate, entry, result);
        }
    }
    else
    {
        WalkUncached(*this, ray, radius, result);
    }
    return CastRayAgainstGround(*this, ray, result, groundSteps, radius, groundRefinements);
}

void PhysicsWorld::RayCastMany(const RayDescriptor* rays, RayCastResult* results, int32_t count, int32_t groundSteps,
                               PhysicsBody* body, float radius, int32_t groundRefinements)
{
    if (count <= 0)
        return;
    Vector4 unionMin(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4 unionMax(0.0f, 0.0f, 0.0f, 0.0f);
    for (int32_t index = 0; index < count; ++index)
    {
        ResetRayCastResult(results[index], rays[index].m_length);
        Vector4 boxMin;
        Vector4 boxMax;
        GetSegmentBox(rays[index], boxMin, boxMax);
        WidenBox(boxMin, boxMax, radius);
        unionMin = index == 0 ? boxMin
                              : Vector4(std::min(unionMin.x, boxMin.x), std::min(unionMin.y, boxMin.y),
                                        std::min(unionMin.z, boxMin.z), 0.0f);
        unionMax = index == 0 ? boxMax
                              : Vector4(std::max(unionMax.x, boxMax.x), std::max(unionMax.y, boxMax.y),
                                        std::max(unionMax.z, boxMax.z), 0.0f);
    }
    if (body != nullptr && m_broadphase != nullptr)
    {
        Broadphase& broadphase = *m_broadphase;
        ScratchStack* cache = nullptr;
        if (body->m_broadphaseEntry != nullptr && body->m_broadphaseEntry->m_cache != nullptr &&
            body->m_broadphaseEntry->m_cache->IsCurrent())
            cache = body->m_broadphaseEntry->m_cache;
        broadphase.BeginQuery(body, EBroadphaseQueryFlag_All, unionMin, unionMax, cache, nullptr, true);
        for (PairItem* item = broadphase.FirstCandidate(cache, nullptr); item != nullptr;
             item = broadphase.NextCandidate(cache, nullptr))
        {
            const void* entry = nullptr;
            PhysicsBody* const candidate = GetCandidate(broadphase, *item, entry);
            if (candidate == nullptr)
                continue;
            for (int32_t index = 0; index < count; ++index)
            {
                Vector4 boxMin;
                Vector4 boxMax;
                GetSegmentBox(rays[index], boxMin, boxMax);
                WidenBox(boxMin, boxMax, radius);
                if (IsRayCandidate(rays[index], *candidate, boxMin, boxMax))
                    CastRayAgainstBody(*this, rays[index], radius, *candidate, entry, results[index]);
            }
        }
    }
    else
    {
        for (int32_t index = 0; index < count; ++index)
            WalkUncached(*this, rays[index], radius, results[index]);
    }
    for (int32_t index = 0; index < count; ++index)
        CastRayAgainstGround(*this, rays[index], results[index], groundSteps, 0.0f, groundRefinements);
}
