/*
 * Picks gun targets from the references that the proximity list gathers in a sphere ahead of the
 * shooter. A candidate has to be alive, pass the tests of its search (not the current target,
 * inside the seat's window), beat the best cone score so far and, last, be in clear sight. The
 * single searches share ChooseBest and leave the output untouched when nothing wins. The
 * left/right searches keep one winner per side and clear a side that has none.
 */
#include "vehicle_use/weapons/fire/AutoAim.h"

#include "core/registry/ServiceTable.h"
#include "physics/collision/CollisionQuadtreeRay.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>
#include <limits>

namespace
{
constexpr uint32_t kSightRayMask = 128;
constexpr float kLowest = -3.4028235e38f;
constexpr float kShortestSquared = 0.00001f;
constexpr float kSideEpsilon = 0.00001f;
constexpr Vector4 kUp{0.0f, 1.0f, 0.0f, 1.0f};

bool WantsAnyBody(const TargetRef& target)
{
    return target.GetKind() == ETargetKind_BlipTarget4 || target.GetKind() == ETargetKind_PoliceLargeUnit;
}

/// Gathers round the point; answers the service and the number gathered.
uint32_t Gather(const Vector4& centre, float radius, ProximityListService*& list)
{
    list = GetService<ProximityListService>(EWorldService_ProximityList);
    return list != nullptr ? list->GatherNear(centre, radius) : 0;
}

Vector4 Rotated(const Vector4& v, const Vector4& axis, float angle)
{
    // Rodrigues about a unit axis.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Vector4 cross = axis.Cross(v);
    const float along = axis.Dot3(v) * (1.0f - c);
    return Vector4{v.x * c + cross.x * s + axis.x * along, v.y * c + cross.y * s + axis.y * along,
                   v.z * c + cross.z * s + axis.z * along, 0.0f};
}

/// One side's winner of a left/right selection.
struct SideBest
{
    TargetRef* m_winner = nullptr;
    float m_score = 0.0f;
};

// A side without a winner is cleared, not left alone, so a target from an earlier search cannot
// linger there.
void WriteSide(const SideBest& side, TargetRef& out)
{
    if (side.m_winner != nullptr)
        out.Assign(side.m_winner);
    else
        out.Clear();
}

PhysicsBody* BodyOf(const VehicleBody* vehicle)
{
    return vehicle != nullptr ? vehicle->GetPhysicsBody() : nullptr;
}

/// The gathered record with the best cone score above the start that is alive, eligible and in
/// sight; with `ties` a later record that equals the best takes it.
template <typename Eligible>
TargetRef* ChooseBest(ProximityListService* list, uint32_t count, const Vector4& origin, const Vector4& direction,
                      float best, bool ties, PhysicsBody* ignored, const Eligible& eligible)
{
    TargetRef* winner = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        TargetRef* const candidate = list->Entry(i);
        if (candidate == nullptr || !(candidate->GetHealth() > 0.0f) || !eligible(*candidate))
            continue;
        const Vector4 point = candidate->GetSmoothedPosition();
        const float score = AutoAim::Score(origin, direction, point, candidate->IsPriorityTarget());
        // Scores below 0 mean outside the cone and must go here, since the seated search starts
        // from kLowest and would accept them. With ties, a score equal to the best replaces it;
        // without, the earlier record stays, and a score of 0 does not beat a start of 0.
        if (score < 0.0f || !(ties ? score >= best : score > best))
            continue;
        // The ray cast comes last, so it runs only for a candidate that would win; a hidden one
        // leaves the best score as it was.
        if (!AutoAim::HasLineOfSight(origin, point, ignored, candidate->GetStaticItem(), WantsAnyBody(*candidate)))
            continue;
        winner = candidate;
        best = score;
    }
    return winner;
}
} // namespace

float AutoAim::Score(const Vector4& origin, const Vector4& direction, const Vector4& point, bool priority)
{
    Vector4 v = point.Subtract(origin);
    // With w at 0 here, the direction's own w drops out of the four-part dot product below.
    v.w = 0.0f;
    const float length = v.Length4();
    if (!(length > 0.0f))
        return -1.0f;
    const float c = v.Scale(1.0f / length).Dot4(direction);
    if (!(c > kConeCosine))
        return -1.0f;
    const float t = c - kConeCosine;
    return t * t * t * t * t * t / length + (priority ? 1.0f : 0.0f);
}

bool AutoAim::SelectInCone(const Vector4& origin, const Vector4& direction, TargetRef& out) const
{
    ProximityListService* list = nullptr;
    // For a unit direction the sphere's centre lies 30 m ahead with a radius of 30 m, so it
    // touches the origin and reaches 60 m out.
    const uint32_t count = Gather(origin.Add3(direction.Scale3(kOnFootReach)), kOnFootReach, list);
    // On foot a later record must score strictly higher.
    TargetRef* const winner = ChooseBest(list, count, origin, direction, 0.0f, false, nullptr,
                                         [](TargetRef&) { return true; });
    if (winner == nullptr)
        return false;
    out.Assign(winner);
    return true;
}

void AutoAim::SelectLeftRight(const Vector4& origin, const TargetRef& current, const Vector4& planePoint,
                              const Vector4& direction, TargetRef& first, TargetRef& second) const
{
    ProximityListService* list = nullptr;
    const uint32_t count = Gather(origin.Add3(direction.Scale3(kOnFootReach)), kOnFootReach, list);
    const Vector4 side = direction.Cross(kUp);
    SideBest sides[2] = {{nullptr, -1.0f}, {nullptr, -1.0f}};
    for (uint32_t i = 0; i < count; ++i)
    {
        TargetRef* const candidate = list->Entry(i);
        if (candidate == nullptr || candidate->Equals(current) || !(candidate->GetHealth() > 0.0f))
            continue;
        const Vector4 point = candidate->GetSmoothedPosition();
        const float score = Score(origin, direction, point, candidate->IsPriorityTarget());
        if (score < 0.0f)
            continue;
        // The sign of the distance from the plane through planePoint picks the side: positive goes
        // to first, zero or negative to second.
        SideBest& best = sides[side.Dot3(point) - side.Dot3(planePoint) > 0.0f ? 0 : 1];
        if (!(score > best.m_score) || !HasLineOfSight(origin, point, nullptr, candidate->GetStaticItem(), false))
            continue;
        best = {candidate, score};
    }
    WriteSide(sides[0], first);
    WriteSide(sides[1], second);
}

bool AutoAim::SelectInWindow(const Vector4& origin, const Vector4& forward, const Vector4& up,
                             const Vector4& referencePoint, const Vector4& direction, const AimWindow& window,
                             TargetRef& out, const VehicleBody* aimerVehicle) const
{
    ProximityListService* list = nullptr;
    // Gathered from the reference point, not the origin: the centre lies 50 m ahead of it and the
    // sphere reaches 100 m out. Window, score and sight are still measured from the origin.
    const uint32_t count = Gather(referencePoint.Add3(direction.Scale3(kSeatedReach)), kSeatedReach, list);
    // Seated, ties go to the later record.
    TargetRef* const winner =
        ChooseBest(list, count, origin, direction, kLowest, true, BodyOf(aimerVehicle),
                   [&](TargetRef& candidate) { return IsInAimWindow(origin, forward, up, candidate, window); });
    if (winner == nullptr)
        return false;
    out.Assign(winner);
    return true;
}

void AutoAim::SelectLeftRightInWindow(const Vector4& origin, const TargetRef& current, const Vector4& forward,
                                      const Vector4& up, const Vector4& referencePoint, const Vector4& direction,
                                      const AimWindow& window, TargetRef& first, TargetRef& second,
                                      const VehicleBody* aimerVehicle) const
{
    ProximityListService* list = nullptr;
    const uint32_t count = Gather(referencePoint.Add3(direction.Scale3(kSeatedReach)), kSeatedReach, list);
    PhysicsBody* const ignored = BodyOf(aimerVehicle);
    const Vector4 currentPoint = const_cast<TargetRef&>(current).GetSmoothedPosition();
    Vector4 toCurrent = currentPoint.Subtract(origin);
    toCurrent.w = 0.0f;
    const float currentLength = toCurrent.Length3();
    // The dividing plane runs through the origin and the current target. When the two coincide
    // that line has no direction, and the aim direction takes its place.
    const Vector4 normal =
        currentLength > 0.0f ? toCurrent.Scale3(1.0f / currentLength).Cross(kUp) : direction.Cross(kUp);
    SideBest sides[2] = {{nullptr, kLowest}, {nullptr, kLowest}};
    for (uint32_t i = 0; i < count; ++i)
    {
        TargetRef* const candidate = list->Entry(i);
        if (candidate == nullptr || candidate->Equals(current) || !(candidate->GetHealth() > 0.0f) ||
            !IsInAimWindow(origin, forward, up, *candidate, window))
            continue;
        const Vector4 point = candidate->GetSmoothedPosition();
        const float score = Score(origin, direction, point, candidate->IsPriorityTarget());
        if (score < 0.0f)
            continue;
        SideBest& best = sides[normal.Dot3(point) - normal.Dot3(currentPoint) > 0.0f ? 0 : 1];
        if (!(score >= best.m_score) || !HasLineOfSight(origin, point, ignored, candidate->GetStaticItem(), false))
            continue;
        best = {candidate, score};
    }
    WriteSide(sides[0], first);
    WriteSide(sides[1], second);
}

bool AutoAim::IsInAimWindow(const Vector4& origin, const Vector4& forward, const Vector4& up, TargetRef& target,
                            const AimWindow& window)
{
    Vector4 v = target.GetSmoothedPosition().Subtract(origin);
    v.w = 0.0f;
    const float lengthSquared = v.Dot3(v);
    if (lengthSquared <= kShortestSquared)
        return false;
    if (window.m_rangeLimited && lengthSquared > window.m_maximumRange * window.m_maximumRange)
        return false;
    Vector4 f{forward.x, forward.y, forward.z, 0.0f};
    Vector4 u{up.x, up.y, up.z, 0.0f};
    // Taken before the tilt and still right after it, because the tilt turns forward and up about
    // this very axis.
    const Vector4 side = u.Cross(f);
    if (window.m_tilt > kSideEpsilon)
    {
        const float sideLength = side.Length3();
        if (sideLength > 0.0f)
        {
            const Vector4 axis = side.Scale3(1.0f / sideLength);
            f = Rotated(f, axis, window.m_tilt);
            u = Rotated(u, axis, window.m_tilt);
        }
    }
    // Removes the part of the line to the target that runs along up, so a height difference does
    // not change the angle. The cosine below is then the one between this flattened line and
    // forward, which has to be of unit length.
    const Vector4 h = v.Subtract(u.Scale3(v.Dot3(u)));
    const float horizontal = h.Length3();
    if (!(horizontal > 0.0f))
        return false;
    const float cosine = h.Dot3(f) / horizontal;
    const float q = side.Dot3(h);
    // The sign of q picks the edge for the target's side, and the tilt narrows either one: an edge
    // of 1.0 rad with a tilt of 0.2 allows 0.8 rad, so the cosine has to be at least about 0.70.
    const float edge = q > kSideEpsilon ? window.m_edgeA - window.m_tilt : window.m_edgeB - window.m_tilt;
    return cosine >= std::cos(edge);
}

bool AutoAim::HasLineOfSight(const Vector4& origin, const Vector4& target, PhysicsBody* ignored,
                             const void* acceptedStaticItem, bool anyBody)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    Vector4 toTarget = target.Subtract(origin);
    toTarget.w = 0.0f;
    const float length = toTarget.Length3();
    // With no world to test against, or both points in one place, nothing can block the view. The
    // length test also guards the division below.
    if (world == nullptr || !(length > 0.0f))
        return true;
    const RayDescriptor ray{ignored, Vector4{origin.x, origin.y, origin.z, 0.0f}, toTarget.Scale3(1.0f / length),
                            length, kSightRayMask};
    RayCastResult answer;
    ResetRayCastResult(answer, length);
    world->RayCast(ray, answer, 1 + static_cast<int32_t>(length * 0.1f), 0.0f, nullptr, nullptr, 4);
    if (answer.m_status != EQuadtreeRayStatus_Hit)
        return true;
    if (answer.m_body != nullptr && anyBody)
        return true;
    // The null test matters: the accepted item may be null as well, and two nulls would otherwise
    // count as a match.
    if (answer.m_staticItem != nullptr && answer.m_staticItem == acceptedStaticItem)
        return true;
    // A hit without a body that got this far is static and blocks the view; a body lets it through
    // only if it has an owner.
    if (answer.m_body == nullptr)
        return false;
    return answer.m_body->GetOwner() != nullptr;
}
