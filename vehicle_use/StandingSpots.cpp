/*
 * Looks for a place near a point where a character can stand, using the current physics world. The
 * search walks square rings outwards and tests a fresh candidate at each grid point for body room,
 * ground and a clear line back to the start. Without a world a segment counts as clear but no spot
 * counts as free, so the search then fails.
 */
#include "vehicle_use/StandingSpots.h"

#include "physics/collision/Broadphase.h"
#include "physics/collision/CollisionQuadtreeRay.h"
#include "physics/queries/CylinderQuery.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"

#include <cmath>

namespace
{
constexpr uint32_t kSegmentMask = 32;
constexpr uint32_t kGroundMask = 0x1FF;
constexpr float kBodyHeight = 1.3f;
constexpr float kBodyRadius = 0.4f;
constexpr float kBodyCentreAbove = 1.05f;
constexpr float kGroundRayLift = 0.3f;
constexpr float kGroundRayLength = 15.0f;
constexpr float kKneeHeight = 0.4f;
constexpr float kHighHeight = 2.4f;
constexpr float kGridStep = 0.75f;
constexpr int32_t kRings = 10;

/// The nearest hit of a segment of the given unit direction and length.
bool CastRay(PhysicsWorld& world, const Vector4& origin, const Vector4& direction, float length, uint32_t mask,
             RayCastResult& hit)
{
    const RayDescriptor ray{nullptr, origin, direction, length, mask};
    ResetRayCastResult(hit, length);
    world.RayCast(ray, hit, 1, 0.0f, nullptr, nullptr, 4);
    return hit.m_status == EQuadtreeRayStatus_Hit;
}

Vector4 Raised(const Vector4& p, float height)
{
    return Vector4{p.x, p.y + height, p.z, 1.0f};
}
} // namespace

bool IsSegmentClear(const Vector4& from, const Vector4& to)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    const Vector4 d = to.Subtract(from);
    const float length = d.Length4();
    // The length test also keeps the division below away from zero.
    if (world == nullptr || !(length > 0.0f))
        return true;
    RayCastResult hit;
    return !CastRay(*world, from, d.Divide(length), length, kSegmentMask, hit);
}

bool IsStandingSpotFree(const Vector4& origin, Vector4& candidate)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    if (world == nullptr)
        return false;
    // Room is tested at the height the candidate came in with, before the ground ray lowers it.
    QueryContact touch{};
    if (world->TestCylinder(Raised(candidate, kBodyCentreAbove), kBodyHeight, kBodyRadius, touch, false, EBroadphaseQueryFlag_All,
                            nullptr, nullptr) != 0)
        return false;
    RayCastResult hit;
    if (!CastRay(*world, Raised(candidate, kGroundRayLift), Vector4{0.0f, -1.0f, 0.0f, 0.0f}, kGroundRayLength,
                 kGroundMask, hit) ||
        hit.m_body != nullptr)
        return false;
    candidate.y -= hit.m_distance;
    const Vector4 knee = Raised(candidate, kKneeHeight);
    // The second line starts higher at the origin but ends at the same knee point, so a low
    // obstacle near the origin does not rule the spot out.
    return IsSegmentClear(Raised(origin, kKneeHeight), knee) || IsSegmentClear(Raised(origin, kHighHeight), knee);
}

bool FindFreeStandingSpot(Vector4& point)
{
    for (int32_t ring = 1; ring <= kRings; ++ring)
    {
        for (int32_t j = -ring; j <= ring; ++j)
        {
            for (int32_t i = -ring; i <= ring; ++i)
            {
                // Skips the inside of the square, which smaller rings have covered. Ring 1 leaves
                // 8 candidates and ring 10 leaves 80, the last reaching 7.5 m out along an axis.
                if (i != -ring && i != ring && j != -ring && j != ring)
                    continue;
                // Built anew from the untouched start point, because the test may lower a
                // candidate and still refuse it.
                Vector4 candidate{point.x + kGridStep * float(i), point.y, point.z + kGridStep * float(j), 1.0f};
                if (IsStandingSpotFree(point, candidate))
                {
                    point = candidate;
                    return true;
                }
            }
        }
    }
    return false;
}
