/*
 * Finds where a character should stand, which way it faces and which way is up for it before it
 * uses a seat, depending on how the vehicle lies. A ground probe gives the ground's up direction,
 * and the tilt measured from it picks one of four treatments: upright or tilted, on its side, on
 * its roof, or nearly on its roof. Those treatments test their candidate places through a
 * replaceable set of probes. The path is both input and output, since its attitude is read before
 * it is overwritten, and a failed call may leave it partly filled.
 */
#include "vehicle_use/VehicleApproachPath.h"

#include "core/app/seams/CharacterInterface.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/CollisionQuadtreeRay.h"
#include "physics/queries/CylinderQuery.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicle_use/CharacterAttachment.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/VehicleEntryChoice.h"
#include "vehicle_use/VehicleFramePoints.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint16_t kPartKind = 1;
constexpr uint32_t kGroundMask = 32;
constexpr uint32_t kDoorMask = 203;
constexpr uint32_t kRoofMask = 507;
constexpr uint32_t kAllMask = 511;
constexpr float kZeroTargetSquared = 0.00001f;
constexpr float kCos5 = 0.9961947f;
constexpr float kCos15 = 0.9659258f;
constexpr float kCos45 = 0.70710677f;
constexpr float kCos55 = 0.57357645f;
constexpr float kCos125 = -0.57357645f;
constexpr float kCos160 = -0.9396926f;
constexpr float kReachScale = 1.732051f;
constexpr float kGroundReach = 0.3f;
constexpr float kDropReach = 1.6f;
constexpr float kDoorRayUpright = 1.375f;
constexpr float kDoorRayTilted = 1.1875f;
constexpr float kCheckDistance = 0.2f;
constexpr float kRaiseAllowance = 0.15f;
constexpr float kBelowTarget = 0.97499996f;
constexpr float kStepDown = 0.325f;
constexpr float kNearCandidateSquared = 0.36f;
constexpr float kNearCandidateHeight = 0.6f;
constexpr float kSideOut = 0.3f;
constexpr float kClimbRay = 1.3f;
constexpr float kClimbDot = 0.00001f;
constexpr float kRoofFar = 0.4f;
constexpr float kInsideMargin = 0.00001f;
constexpr float kTiltedAcceptBelow = 0.15f;
constexpr float kCos1 = 0.9998477f;
constexpr float kCapsuleHeight = 0.65f;
constexpr float kCapsuleRadius = 0.4f;
constexpr float kCapsuleAbove = 1.05f;
constexpr int32_t kCapsuleContacts = 16;
constexpr float kSideMargin = 0.2f;
constexpr float kKerbOut = 0.6f;
constexpr float kSettleRay = 2.6f;
constexpr float kSameNormal = 0.00002f;

using VehicleFramePoints::Dir;
using VehicleFramePoints::Point;

/// The vector made unit; a vector of no length stays as it is.
Vector4 Unit(const Vector4& v)
{
    // The length check avoids dividing by zero when two points coincide.
    const float length = Dir(v).Length3();
    return length > 0.0f ? Dir(v).Scale3(1.0f / length) : Dir(v);
}

const PhysicsBody* OwnBody(const VehicleBody& vehicle)
{
    const VehicleDynamics* const dynamics = vehicle.GetDynamics();
    return dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
}

// True when the model has no definition or no such door, or when the door has come off. The
// const_cast is there because the angle query is not const; its angle is discarded and just the
// gone flag is used.
bool DoorMissing(const VehicleBody& vehicle, int32_t seatType)
{
    const int32_t door = GetSeatDoorNode(seatType);
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    if (definition == nullptr || definition->FindNode(kPartKind, uint16_t(door)) < 0)
        return true;
    bool gone = false;
    const_cast<VehicleBody&>(vehicle).GetDoorAngle(definition->FindPartIndex(kPartKind, uint16_t(door)), door, gone,
                                                   nullptr);
    return gone;
}

// Sufficient for seat types 0 to 3, which are the ones ComputeVehicleApproachPath lets through.
bool SideOfSeatIsPlusX(int32_t seatType)
{
    return seatType == 0 || seatType == 2;
}

/// Whether the point lies inside the vehicle's box by more than the margin along all three axes.
bool InsideBox(const Matrix44& inverse, const Vector4& dimensions, const Vector4& point)
{
    const Vector4 local = inverse.TransformPoint(Point(point));
    return std::fabs(local.x) < dimensions.x * 0.5f - kInsideMargin &&
           std::fabs(local.y) < dimensions.y * 0.5f - kInsideMargin &&
           std::fabs(local.z) < dimensions.z * 0.5f - kInsideMargin;
}

class WorldProbes final : public ApproachProbes
{
public:
    ApproachRayHit CastRay(const Vector4& origin, const Vector4& direction, float length, const PhysicsBody* ignore,
                           uint32_t mask) override
    {
        ApproachRayHit out;
        PhysicsWorld* const world = PhysicsWorld::GetCurrent();
        // Without a world or a positive length the result is a miss, so callers need no check of
        // their own.
        if (world == nullptr || !(length > 0.0f))
            return out;
        RayCastResult hit;
        ResetRayCastResult(hit, length);
        const RayDescriptor ray{const_cast<PhysicsBody*>(ignore), Point(origin), Dir(direction), length, mask};
        world->RayCast(ray, hit, 1, 0.0f, nullptr, nullptr, 4);
        if (hit.m_status != EQuadtreeRayStatus_Hit)
            return out;
        out.m_hit = true;
        // Distance times direction gives the point, so callers have to pass a unit direction.
        out.m_point = Point(origin.Add3(Dir(direction).Scale3(hit.m_distance)));
        out.m_normal = Dir(hit.m_normal);
        out.m_body = hit.m_body;
        return out;
    }
    bool DeepestStandingContact(const Vector4& centre, ApproachContact& out) override
    {
        PhysicsWorld* const world = PhysicsWorld::GetCurrent();
        QueryContact touch{};
        if (world == nullptr || world->TestCylinder(Point(centre), kCapsuleHeight, kCapsuleRadius, touch, true,
                                                    EBroadphaseQueryFlag_All, nullptr, nullptr) == 0)
            return false;
        out.m_normal = Dir(touch.m_normal);
        out.m_body = touch.m_body;
        return true;
    }
    int32_t StandingContacts(const Vector4& centre, ApproachContact* out, int32_t maximum) override
    {
        PhysicsWorld* const world = PhysicsWorld::GetCurrent();
        if (world == nullptr)
            return 0;
        QueryContact contacts[kCapsuleContacts] = {};
        const CylinderQuery query{Point(centre), kCapsuleHeight, kCapsuleRadius, contacts, kCapsuleContacts};
        CylinderQueryResult found{};
        world->TestCylinderCached(query, found, nullptr, nullptr);
        int32_t count = 0;
        // Three limits apply: the contacts found, the local buffer of 16 and the room in the
        // caller's array.
        for (int32_t i = 0; i < found.m_count && i < kCapsuleContacts && count < maximum; ++i, ++count)
        {
            out[count].m_normal = Dir(found.m_contacts[i].m_normal);
            out[count].m_body = found.m_contacts[i].m_body;
        }
        return count;
    }
};

/// What the ground probe found: the ground up and the ground point under the vehicle.
struct GroundUnder
{
    Vector4 m_up{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
};

// Casts down from the vehicle's origin and takes the normal as the ground's up, then checks it
// with two more rays nearby. For a box 2 wide and 1.5 high the reach is 3.464, so the rays are
// 1.732 + 0.3 = 2.032 long. The vehicle's own body is ignored, or the rays could end on it.
GroundUnder ProbeGround(const Matrix44& m, const Vector4& up, float reach, const PhysicsBody* own,
                        ApproachProbes& probes)
{
    GroundUnder ground;
    ground.m_point = Point(m.m_rows[3]);
    const Vector4 down{0.0f, -1.0f, 0.0f, 0.0f};
    const float length = reach * 0.5f + kGroundReach;
    const ApproachRayHit hit = probes.CastRay(m.m_rows[3], down, length, own, kGroundMask);
    if (!hit.m_hit)
    {
        // With no ground in reach, the up input is used with its y forced to 1, so the result need
        // not be of unit length; the point stays at the vehicle's origin.
        ground.m_up = Vector4{up.x, 1.0f, up.z, 0.0f};
        return ground;
    }
    ground.m_up = Unit(hit.m_normal);
    ground.m_point = hit.m_point;
    const Vector4 forward = Dir(m.m_rows[2]);
    // The check rays start 0.2 out, 45° to either side of forward. If one hits ground more than 5°
    // off the first normal, the surface is too uneven to trust and the vehicle's own up is used
    // instead; a check ray that misses is ignored.
    for (const float angle : {0.7853982f, -0.7853982f})
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const Vector4 turned{forward.x * c + forward.z * s, forward.y, -forward.x * s + forward.z * c, 0.0f};
        const Vector4 from = Point(m.m_rows[3].Add3(turned.Scale3(kCheckDistance)));
        const ApproachRayHit check = probes.CastRay(from, down, length, own, kGroundMask);
        if (check.m_hit && check.m_normal.Dot3(ground.m_up) < kCos5)
        {
            ground.m_up = Dir(m.m_rows[1]);
            break;
        }
    }
    return ground;
}

/// A static hit's normal within 45° of the up input takes the hit point as the new target, with a
/// zero target only when the hit is not far below it.
bool TakeStaticGround(const ApproachRayHit& hit, const Vector4& up, bool zeroTarget, Vector4& target)
{
    if (hit.m_normal.Dot3(up) < kCos45)
        return false;
    // The hit may lie at most 1.125 below the target. With the target at y = 1.0, ground at -0.1
    // passes (0.05 against 0.025) and ground at -0.2 does not (-0.05). An explicitly given target
    // skips this test.
    if (zeroTarget && !(hit.m_point.y + kRaiseAllowance >= target.y - kBelowTarget))
        return false;
    target = Point(hit.m_point);
    return true;
}

/// Settles a stand point on the surface a ray hit: a vertical ray from the point, down when the
/// surface's normal points away from the point and up otherwise. No hit leaves the fallback; a hit
/// on a surface facing the same way gives that point; any other hit is false (blocked). `last` is
/// the last ray that hit.
bool SettleOnSurface(const ApproachRayHit& surface, const Vector4& from, const Vector4& fallback, Vector4& stand,
                     ApproachRayHit& last, ApproachProbes& probes)
{
    const bool away = surface.m_normal.Dot3(Dir(surface.m_point.Subtract(from))) > 0.0f;
    const Vector4 vertical{0.0f, away ? -1.0f : 1.0f, 0.0f, 0.0f};
    const ApproachRayHit hit = probes.CastRay(from, vertical, kSettleRay, nullptr, kDoorMask);
    if (!hit.m_hit)
    {
        stand = Point(fallback);
        return true;
    }
    last = hit;
    // The tolerance allows the two normals to differ by about 0.36°, so in practice both hits must
    // lie on the same plane or on parallel ones.
    if (std::fabs(1.0f - hit.m_normal.Dot3(surface.m_normal)) >= kSameNormal)
        return false;
    stand = Point(hit.m_point);
    return true;
}

// The vehicle's pose and size, read once per call so that the probes of one path all work from the
// same matrix. The vehicle is held by reference and has to outlive the frame. The body may be
// null.
struct Frame
{
    const VehicleBody& m_vehicle;
    const CharacterInterface* m_character;
    Matrix44 m_matrix;
    Matrix44 m_inverse;
    Vector4 m_dimensions;
    float m_reach;
    const PhysicsBody* m_own;
};

bool OverVehicle(const Frame& f, const Vector4& point, float margin, bool widthOnly)
{
    // Without a character there is nobody to ask, so the vehicle's footprint then blocks nothing.
    return f.m_character != nullptr && f.m_character->IsOverBox(&f.m_vehicle, point, margin, widthOnly);
}

/// Room for the standing capsule above the stand point. The deepest touch first (when asked): the
/// car itself blocks over its footprint, another body never, static ground flat enough settles it
/// at once and anything steeper blocks. Then every touch: the car blocks near its side, anything
/// else when it is steeper than 45°.
bool HasStandingRoom(const Frame& f, const Vector4& stand, bool deepestFirst, ApproachProbes& probes)
{
    const Vector4 centre{stand.x, stand.y + kCapsuleAbove, stand.z, 1.0f};
    ApproachContact deepest;
    if (deepestFirst && probes.DeepestStandingContact(centre, deepest))
    {
        // The null test matters: static contacts have a null body too, and would pass for the
        // vehicle's own when it has no physics body.
        if (deepest.m_body == f.m_own && f.m_own != nullptr)
        {
            if (OverVehicle(f, stand, 0.0f, false))
                return false;
        }
        else if (deepest.m_body == nullptr)
            return deepest.m_normal.y >= kCos45;
    }
    ApproachContact contacts[kCapsuleContacts];
    const int32_t count = probes.StandingContacts(centre, contacts, kCapsuleContacts);
    for (int32_t i = 0; i < count; ++i)
    {
        const ApproachContact& contact = contacts[i];
        if (contact.m_body == f.m_own && f.m_own != nullptr)
        {
            if (OverVehicle(f, stand, kSideMargin, true))
                return false;
        }
        else if (contact.m_normal.y <= kCos45)
            return false;
    }
    return true;
}

// Casts a ray from the seat through the target and a little beyond, then settles the stand point
// by what it met: nothing, a body, or static geometry. A clear way leads to a search for ground
// under the target. The stand point is written only on success, but the facing, pose up and
// attitude are set before the outcome is known.
bool UprightOrTilted(const Frame& f, int32_t seatType, const Vector4& up, bool zeroTarget, bool tilted,
                     const Vector4& seatPoint, Vector4 target, ApproachPath& path, ApproachProbes& probes)
{
    const Vector4 d = Dir(target.Subtract(seatPoint));
    path.m_facing = d;
    const float distance = d.Length3();
    // A target on the seat point leaves no ray to cast: the way counts as clear.
    ApproachRayHit door;
    if (distance > 0.0f)
        door = probes.CastRay(seatPoint, d.Scale3(1.0f / distance), distance * (tilted ? kDoorRayTilted : kDoorRayUpright),
                              nullptr, kDoorMask);
    // The first guess at the pose's up: the up input on a clear way, the normal of static
    // geometry, or the ground's up when a body is in the way. The ground found later may replace
    // it.
    path.m_poseUp = !door.m_hit ? Dir(up) : (door.m_body == nullptr ? door.m_normal : path.m_groundUp);
    path.m_attitude = tilted ? EVehicleAttitude_Tilted : EVehicleAttitude_Upright;
    const Vector4 down{0.0f, -1.0f, 0.0f, 0.0f};
    bool blocked = false;
    Vector4 stand = target;
    if (!door.m_hit && !tilted)
    {
        // An upright vehicle needs something to stand on within this ray. A body is accepted
        // whatever its slope, while static ground has to pass TakeStaticGround.
        const ApproachRayHit hit = probes.CastRay(target, down, f.m_reach * 0.5f + kDropReach, f.m_own, kGroundMask);
        if (!hit.m_hit)
            blocked = true;
        else if (hit.m_body != nullptr)
        {
            stand = Point(hit.m_point);
            path.m_poseUp = path.m_groundUp;
        }
        else
        {
            path.m_poseUp = hit.m_normal;
            blocked = !TakeStaticGround(hit, up, zeroTarget, stand);
        }
    }
    else if (!door.m_hit)
    {
        ApproachRayHit hit = probes.CastRay(target, down, f.m_reach * 0.5f + kGroundReach, f.m_own, kGroundMask);
        if (!hit.m_hit)
        {
            // Tilting may have put the target below the ground, where a downward ray finds
            // nothing, so a second ray starts from the seat's height above it.
            const Vector4 raised{target.x, seatPoint.y, target.z, 1.0f};
            hit = probes.CastRay(raised, down, kDropReach, f.m_own, kGroundMask);
            if (hit.m_hit && hit.m_body != nullptr)
            {
                stand = Point(hit.m_point);
                path.m_poseUp = path.m_groundUp;
            }
            else if (hit.m_hit)
            {
                path.m_poseUp = hit.m_normal;
                // The result is ignored on purpose of this second try: ground that is too steep,
                // or too low for a zero target, leaves the stand point at the target without
                // blocking.
                TakeStaticGround(hit, up, zeroTarget, stand);
            }
        }
        else if (hit.m_body != nullptr)
        {
            stand = Point(hit.m_point);
            path.m_poseUp = path.m_groundUp;
        }
        else
        {
            path.m_poseUp = hit.m_normal;
            const bool modelKind4 =
                f.m_vehicle.GetDefinition() != nullptr && f.m_vehicle.GetDefinition()->GetBodyType() == 4;
            if (hit.m_normal.Dot3(up) < kCos45)
                blocked = true;
            else if (modelKind4)
                blocked = !TakeStaticGround(hit, up, zeroTarget, stand);
            else if (hit.m_point.y + kRaiseAllowance < seatPoint.y - kStepDown)
                stand = Point(hit.m_point);
            else
                blocked = true;
        }
    }
    else if (door.m_body != nullptr)
    {
        const Vector4 candidate = door.m_point;
        // The vehicle's own body blocks when the hit point lies over its box, and another body
        // when the hit is nearer than 0.6 to the target. Otherwise the character stands at the hit
        // point.
        if (door.m_body == f.m_own)
            blocked = f.m_character != nullptr && f.m_character->IsOverBox(&f.m_vehicle, candidate, 0.0f, false);
        else
        {
            const Vector4 apart = Dir(candidate.Subtract(target));
            blocked = apart.Dot3(apart) < kNearCandidateSquared && std::fabs(apart.y) < kNearCandidateHeight;
        }
        stand = Point(candidate);
    }
    else
    {
        // A wall or kerb in the way of the door ray.
        if (door.m_normal.Dot3(up) < kCos45 && path.m_groundUp.Dot3(up) < kCos45)
            return false;
        if (tilted)
        {
            stand = Point(door.m_point);
            blocked = !(door.m_normal.y > kCos45);
        }
        else if (const float slope = door.m_normal.Dot3(up); slope < kCos1 && slope >= kCos45)
        {
            // A kerb or ramp beside the door: stand beyond it, on its surface.
            path.m_groundUp = Dir(up);
            const Vector4 local = f.m_inverse.TransformPoint(door.m_point);
            // Keeps the hit's height and position along the vehicle but moves it out to half the
            // width plus 0.6 on the seat's side. A body 1.8 wide gives x = 1.5 or -1.5.
            const float x = f.m_dimensions.x * 0.5f + kKerbOut;
            const Vector4 beside =
                f.m_matrix.TransformPoint(Vector4{SideOfSeatIsPlusX(seatType) ? x : -x, local.y, local.z, 1.0f});
            ApproachRayHit last = door;
            blocked = !SettleOnSurface(door, beside, door.m_point, stand, last, probes);
        }
        else
        {
            const ApproachRayHit second =
                probes.CastRay(seatPoint, Unit(d), distance * kDoorRayUpright, nullptr, kDoorMask);
            if (second.m_hit)
            {
                ApproachRayHit last = second;
                // With the target 1.0 away the ray is 1.375 long. A hit at 0.8 falls short of the
                // target, so the point has to settle on that surface; a hit at 1.2 lies beyond it
                // and is used directly.
                if (Dir(second.m_point.Subtract(seatPoint)).Length3() < distance)
                    blocked = !SettleOnSurface(second, target, second.m_point, stand, last, probes);
                else
                    stand = Point(second.m_point);
                // The pose follows the last surface hit, which is the settling ray's when that one
                // hit and the second ray's otherwise.
                if (!blocked && last.m_body != nullptr)
                    path.m_poseUp = path.m_groundUp;
                else if (!blocked && last.m_normal.y <= kCos45)
                    blocked = true;
                else if (!blocked)
                    path.m_poseUp = Unit(last.m_normal);
            }
        }
    }
    if (blocked)
        return false;
    // Room to stand at the place found.
    const bool belowSeat = tilted && stand.y < seatPoint.y - kTiltedAcceptBelow;
    if (!belowSeat && !HasStandingRoom(f, stand, !tilted && !door.m_hit, probes))
        return false;
    path.m_standPoint = Point(stand);
    // Replaces the earlier facing, which pointed at the target and not at the place finally
    // chosen. It is not made unit.
    path.m_facing = Dir(stand.Subtract(seatPoint));
    return true;
}

// Offers a place on the seat's side of a vehicle lying on its side, and accepts it when that side
// does not face the ground. For a car lying on its +x side, seat type 0's outward axis points
// down, and against level ground the dot product is -1, so it fails. Seat type 1's axis points up
// and gives 1. The stand point and facing are written in both cases.
bool OnSide(const Frame& f, int32_t seatType, const Vector4& up, const Vector4& localTarget,
            const Vector4& localSeat, const GroundUnder& ground, ApproachPath& path, ApproachProbes& probes)
{
    path.m_poseUp = Dir(up);
    Vector4 local = GetSideReferencePoint(SideOfSeatIsPlusX(seatType) ? 0 : 1, &f.m_vehicle);
    // A zero position means the model has no such reference point. The substitute lies 0.3 outside
    // the body, three quarters of the way from the target to the seat in y and z: a seat at y =
    // 0.4 and a target at -0.4 give 0.2.
    if (Dir(local).Dot3(Dir(local)) == 0.0f)
    {
        const float x = f.m_dimensions.x * 0.5f + kSideOut;
        local = Vector4{SideOfSeatIsPlusX(seatType) ? x : -x, 0.25f * localTarget.y + 0.75f * localSeat.y,
                        0.75f * localSeat.z + 0.25f * localTarget.z, 1.0f};
    }
    const Vector4 stand = f.m_matrix.TransformPoint(Point(local));
    const Vector4 climb = Dir(f.m_matrix.m_rows[0]).Scale3(SideOfSeatIsPlusX(seatType) ? 1.0f : -1.0f);
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    if (f.m_character != nullptr)
        position = f.m_character->GetPositionValue();
    const ApproachRayHit hit = probes.CastRay(stand, Unit(climb), kClimbRay, f.m_own, kDoorMask);
    // The surface met outwards from the stand point decides, or the ground's normal when nothing
    // is there.
    const Vector4 normal = hit.m_hit ? hit.m_normal : ground.m_up;
    path.m_standPoint = Point(stand);
    path.m_facing = Unit(Dir(stand.Subtract(position)));
    return normal.Dot3(Unit(climb)) >= kClimbDot;
}

// Finds the ground under the target, level with the seat along the vehicle, and checks the way to
// it from the character's ground point. The approach succeeds when the way is clear with headroom
// at its end, when it meets a static slope of at most 45°, or when there is no ground below the
// target at all.
bool OnRoof(const Frame& f, const Vector4& up, const Vector4& localTarget, const Vector4& localSeat,
            const GroundUnder& ground, ApproachPath& path, ApproachProbes& probes)
{
    path.m_poseUp = path.m_groundUp;
    const Vector4 down{0.0f, -1.0f, 0.0f, 0.0f};
    const float length = f.m_reach * 0.5f + kGroundReach;
    // The start is the ground under the vehicle unless there is a character with ground below it.
    Vector4 g = ground.m_point;
    if (f.m_character != nullptr)
    {
        const ApproachRayHit under = probes.CastRay(f.m_character->GetPositionValue(), down, length, f.m_own, kGroundMask);
        if (under.m_hit)
            g = under.m_point;
    }
    Vector4 e = f.m_matrix.TransformPoint(Vector4{localTarget.x, localTarget.y, localSeat.z, 1.0f});
    const ApproachRayHit below = probes.CastRay(e, down, length, f.m_own, kGroundMask);
    if (!below.m_hit)
    {
        // No ground to rest on, so the place takes the height of the start point and is accepted
        // without further rays.
        e.y = g.y;
        path.m_facing = Unit(Dir(e.Subtract(g)));
        path.m_standPoint = Point(e);
        return true;
    }
    // Lifted so that the ray across does not catch on the ground it starts from.
    g.y += kRaiseAllowance;
    e = Point(below.m_point);
    const Vector4 facing = Dir(e.Subtract(g));
    path.m_poseUp = below.m_normal;
    path.m_facing = Unit(facing);
    const ApproachRayHit across = probes.CastRay(g, Unit(facing), facing.Length3() + kRoofFar, f.m_own, kRoofMask);
    if (!across.m_hit)
    {
        const ApproachRayHit above = probes.CastRay(e, Vector4{0.0f, 1.0f, 0.0f, 0.0f}, kClimbRay, nullptr, kRoofMask);
        // A hit within 0.15 overhead is taken as clear; one between that and 1.3 means there is no
        // headroom.
        if (!above.m_hit || Dir(above.m_point.Subtract(e)).Length3() <= kRaiseAllowance)
        {
            path.m_standPoint = e;
            return true;
        }
        return false;
    }
    if (InsideBox(f.m_inverse, f.m_dimensions, across.m_point) || across.m_body != nullptr)
    {
        path.m_standPoint = e;
        return false;
    }
    // A walkable slope met on the way becomes the stand point itself, in place of the point under
    // the target.
    if (across.m_normal.Dot3(up) >= kCos45)
    {
        path.m_standPoint = Point(across.m_point);
        return true;
    }
    return false;
}
} // namespace

namespace
{
ApproachProbes* s_probes = nullptr;
} // namespace

ApproachProbes& GetWorldApproachProbes()
{
    static WorldProbes probes;
    // A set replacement wins over the built-in probes, and setting null brings those back. The
    // pointer is not owned, so a replacement has to stay alive while it is set.
    return s_probes != nullptr ? *s_probes : probes;
}

void SetApproachProbes(ApproachProbes* probes)
{
    s_probes = probes;
}

// Sorts the cosine of the tilt into bands with limits at 15°, 55°, 125° and 160°. A tilt of 30°
// has a cosine of 0.866 and is tilted. The band between 125° and 160° returns tilted as well, so a
// caller has to look at the cosine to tell the two apart.
int32_t AttitudeOfTilt(float c)
{
    if (c >= kCos15)
        return EVehicleAttitude_Upright;
    if (c >= kCos55)
        return EVehicleAttitude_Tilted;
    if (c >= kCos125)
        return EVehicleAttitude_OnSide;
    if (c <= kCos160)
        return EVehicleAttitude_OnRoof;
    return EVehicleAttitude_Tilted;
}

bool ComputeVehicleApproachPath(const VehicleBody* vehicle, const CharacterInterface* character, int32_t seatType,
                                const Vector4& up, const Vector4& target, ApproachPath& path, ApproachProbes& probes)
{
    if (vehicle == nullptr || seatType < 0 || seatType > 3)
        return false;
    Frame f{*vehicle, character, Matrix44::Identity(), Matrix44::Identity(), vehicle->GetDimensions(), 0.0f,
            OwnBody(*vehicle)};
    vehicle->GetMatrix(f.m_matrix);
    f.m_inverse.AssignAffineInverse(f.m_matrix);
    // The rays use half of this, 0.866 of the larger side. The corner of the cross-section is at
    // most 0.707 of that side from the centre, so they reach past the body at any roll.
    f.m_reach = std::max(f.m_dimensions.x, f.m_dimensions.y) * kReachScale;

    const bool zeroTarget = Dir(target).Dot3(Dir(target)) < kZeroTargetSquared;
    Vector4 worldTarget = Point(target);
    // A near-zero target asks for the seat's usual approach point, with the open-door offsets when
    // the door is missing and the closed-door ones otherwise.
    if (zeroTarget)
        worldTarget = SeatApproachPointInWorld(seatType, vehicle, &f.m_matrix, DoorMissing(*vehicle, seatType) ? 0 : 1);
    const Vector4 localTarget = f.m_inverse.TransformPoint(Point(worldTarget));

    // Read before anything writes to the path, so the caller has to set the attitude beforehand.
    // Skipping the probe leaves the cosine at 1, which leads to the upright treatment with the up
    // input as the ground's up.
    const bool probeGround = path.m_attitude != kSkipGroundProbe;
    GroundUnder ground;
    ground.m_point = Point(f.m_matrix.m_rows[3]);
    ground.m_up = Dir(up);
    float c = 1.0f;
    if (probeGround)
    {
        ground = ProbeGround(f.m_matrix, up, f.m_reach, f.m_own, probes);
        const Vector4 g = ground.m_up;
        // Reads the ground's up as a direction in the vehicle's frame and carries it into the
        // world. On level ground this is the vehicle's up axis, and its dot product with a
        // vertical up input is the cosine of the tilt.
        const Vector4 mixed = Dir(f.m_matrix.m_rows[0])
                                  .Scale3(g.x)
                                  .Add3(Dir(f.m_matrix.m_rows[1]).Scale3(g.y))
                                  .Add3(Dir(f.m_matrix.m_rows[2]).Scale3(g.z));
        c = up.Dot3(mixed);
    }
    path.m_groundUp = ground.m_up;

    const Vector4 localSeat = GetSeatOffset(seatType, vehicle);
    const Vector4 seatPoint = f.m_matrix.TransformPoint(Point(localSeat));
    const int32_t attitude = AttitudeOfTilt(c);
    // Takes the upright band and the lower tilted band together. A tilted attitude that gets past
    // this point therefore belongs to the 125° to 160° band and falls to the fixed place at the
    // end.
    if (c >= kCos55)
        return UprightOrTilted(f, seatType, up, zeroTarget, attitude == EVehicleAttitude_Tilted, seatPoint,
                               worldTarget, path, probes);
    path.m_attitude = attitude;
    if (attitude == EVehicleAttitude_OnSide)
        return OnSide(f, seatType, up, localTarget, localSeat, ground, path, probes);
    if (attitude == EVehicleAttitude_OnRoof)
        return OnRoof(f, up, localTarget, localSeat, ground, path, probes);
    // Nearly on its roof: a fixed place beside the seat.
    path.m_poseUp = Dir(up);
    Vector4 turned = f.m_matrix.TransformDirection(Dir(localSeat));
    // The height is set to half the diagonal of a square on the larger side, 1.414 above the
    // vehicle's origin for a side of 2. No probe is cast, so this place is accepted whatever
    // surrounds it.
    turned.y = std::max(f.m_dimensions.x, f.m_dimensions.y) * 1.4142135f * 0.5f;
    path.m_standPoint = Point(turned.Add3(f.m_matrix.m_rows[3]));
    path.m_facing = Dir(f.m_matrix.m_rows[2]);
    return true;
}
