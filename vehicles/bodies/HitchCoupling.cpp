/*
 * Finds, makes and breaks the coupling between a towing vehicle and the one it tows. A contact
 * enters at TestContact, which leaves a passing vehicle in m_pending; CouplePending tests it again
 * and calls Hitch, which takes a hold on the tower's physics and has LinkBodies build the link
 * body and its two hinges. The towed vehicle, its body and the link body are set together once
 * both hinges exist and cleared together in Unhitch, which also gives back the hold that Hitch
 * took.
 */
#include "vehicles/bodies/HitchCoupling.h"

#include "core/maths/Matrix44.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/world/MotionState.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "vehicles/bodies/VehicleHitchMessages.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <cmath>

namespace
{
constexpr int32_t kHingeJoint = 1;
/// Below this length the towed vehicle's hitch lever is not normalised.
constexpr float kShortLever = 0.00001f;

struct HitchJointLimits
{
    float m_towerDamping;
    float m_towerLimit;
    float m_towedLimit;
};

/// Link to tower (yaw) and towed to link (pitch), by kind.
constexpr HitchJointLimits kJointLimits[] = {
    {0.0f, 2.3561945f, 0.31415927f},
    {0.5f, 1.3744469f, 0.7853982f},
};

PhysicsBody* MainBodyOf(const VehicleBody& vehicle)
{
    const VehicleDynamics* const dynamics = vehicle.GetDynamics();
    return dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
}

// Overwrites whatever w the given point carries, so both hitch points are transformed as
// positions.
Vector4 WorldPoint(const VehicleBody& vehicle, const Vector4& local)
{
    Matrix44 matrix;
    vehicle.GetMatrix(matrix);
    Vector4 point = local;
    point.w = 1.0f;
    return matrix.TransformPoint(point);
}

// Stiffness, high-speed factor and limit restitution are 0 for both hinges; they differ only in
// damping, limit and starting angle.
void SetJoint(PhysicsBody* body, float damping, float limit, float angle)
{
    SetJointStiffness(body, 0.0f);
    SetJointDamping(body, damping);
    SetJointLowerLimit(body, -limit);
    SetJointUpperLimit(body, limit);
    SetJointAngle(body, angle);
    SetJointHighSpeedFactor(body, 0.0f);
    SetJointLimitRestitution(body, 0.0f);
}
} // namespace

// Runs twice for a coupling that starts with a contact, once at the contact and once just before
// hitching, and changes nothing itself. The limits are written as !(value <= limit) so that a NaN
// refuses the coupling instead of slipping through.
bool HitchCoupling::PassesCouplingTest(VehicleBody& tower, const Vector4& towerHitchPoint, VehicleBody& other) const
{
    const int32_t question =
        m_kind == EKind_Tractor ? EVehicleHitchMessage_IsTrailer : EVehicleHitchMessage_CanBeTowed;
    if (AskVehicle(other, question) == 0)
        return false;
    if (m_kind == EKind_Tractor && other.IsHitched())
        return false;
    if (!other.CanBeHitched())
        return false;

    const Vector4 a = WorldPoint(tower, towerHitchPoint);
    const Vector4 b = WorldPoint(other, other.GetHitchPoint());
    const Vector4 d{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    // Offsets of 0.6, 0.5 and 0.6 m add up to 0.97 and pass; 0.6 m on all three axes gives 1.08
    // and fails.
    if (!(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w <= kMaxSquaredDistance))
        return false;

    Vector4 towerVelocity;
    tower.GetVelocity(towerVelocity);
    if (m_kind == EKind_Tractor)
    {
        // Only the tractor's own speed counts here; the trailer's is not looked at.
        if (!(towerVelocity.Dot3(towerVelocity) <= kMaxSquaredSpeed))
            return false;
    }
    else
    {
        Vector4 otherVelocity;
        other.GetVelocity(otherVelocity);
        const Vector4 relative = towerVelocity.Subtract(otherVelocity);
        // The tower's own speed is not limited, only its difference from the other vehicle and the
        // other's speed. A tower at 7 m/s behind a vehicle at 4 m/s passes with 9 and 16, although
        // 49 alone would be over the limit.
        if (!(relative.Dot3(relative) <= kMaxSquaredSpeed) || !(otherVelocity.Dot3(otherVelocity) <= kMaxSquaredSpeed))
            return false;
    }

    Matrix44 towerMatrix;
    Matrix44 otherMatrix;
    tower.GetMatrix(towerMatrix);
    other.GetMatrix(otherMatrix);
    // The absolute value accepts axes that point opposite ways, so a vehicle facing backwards can
    // pass. Each of the three rows must line up: a yaw of 6 degrees gives about 0.9945 in two of
    // them and is refused.
    for (int32_t row = 0; row < 3; ++row)
    {
        if (!(std::fabs(towerMatrix.m_rows[row].Dot3(otherMatrix.m_rows[row])) >= kMinAlignment))
            return false;
    }
    return true;
}

void HitchCoupling::TestContact(VehicleBody& tower, const Vector4& towerHitchPoint, PhysicsBody* other)
{
    if (IsCoupled() || other == nullptr || other->GetOwner() == nullptr)
        return;
    VehicleBody* const vehicle = VehicleOfPhysicsBody(other);
    if (vehicle == nullptr || vehicle == &tower)
        return;
    const int32_t question =
        m_kind == EKind_Tractor ? EVehicleHitchMessage_IsTrailer : EVehicleHitchMessage_CanBeTowed;
    // Asked before the full test, which asks again, so that the delay restarts for a vehicle that
    // answers yes even when distance, speed or alignment then refuses it.
    if (AskVehicle(*vehicle, question) == 0)
        return;
    vehicle->RestartHitchDelay();
    // A later contact that passes replaces the vehicle kept before; one that fails leaves it in
    // place.
    if (PassesCouplingTest(tower, towerHitchPoint, *vehicle))
        m_pending = vehicle;
}

void HitchCoupling::CouplePending(VehicleBody& tower, const Vector4& towerHitchPoint)
{
    VehicleBody* const pending = m_pending;
    // Cleared before the test, so a vehicle that no longer passes is not tried again until another
    // contact brings it back.
    m_pending = nullptr;
    if (pending != nullptr && !IsCoupled() && PassesCouplingTest(tower, towerHitchPoint, *pending))
        Hitch(tower, towerHitchPoint, pending);
}

bool HitchCoupling::Hitch(VehicleBody& tower, const Vector4& towerHitchPoint, VehicleBody* other)
{
    if (IsCoupled() || other == nullptr || other == &tower)
        return false;
    // The hold is taken before the tower's body is fetched. Each failure below must release it;
    // after success it stays until Unhitch.
    if (!tower.AcquirePhysics())
        return false;
    PhysicsBody* const towerBody = tower.GetPhysicsBody();
    PhysicsBody* const towedBody = MainBodyOf(*other);
    if (towerBody == nullptr || towedBody == nullptr)
    {
        tower.ReleasePhysics();
        return false;
    }
    // Remembered before Unfreeze changes it, so that a failed link can put the towed vehicle back
    // to rest.
    const bool wasFrozen = towedBody->GetMotionState() == EMotionState_Frozen;
    if (!other->ReleaseLooseParts(0) || !other->Unfreeze())
    {
        tower.ReleasePhysics();
        return false;
    }
    if (!LinkBodies(tower, towerHitchPoint, towerBody, towedBody, *other))
    {
        if (wasFrozen)
            other->Freeze();
        tower.ReleasePhysics();
        return false;
    }
    other->OnHitched(&tower);
    return true;
}

// Builds the chain from tower to link to towed vehicle. A failure undoes what was built before it,
// in reverse order, and leaves the members unset, so IsCoupled stays false.
bool HitchCoupling::LinkBodies(VehicleBody& tower, const Vector4& towerHitchPoint, PhysicsBody* towerBody,
                               PhysicsBody* towedBody, VehicleBody& other)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    if (world == nullptr)
        return false;
    const PhysicsBody* const towerMain = MainBodyOf(tower);
    const Quaternion orientation = towerMain != nullptr ? towerMain->GetOrientation() : towerBody->GetOrientation();
    PhysicsBody* link = nullptr;
    if (world->AddBody(nullptr, WorldPoint(tower, towerHitchPoint), orientation, link) != EPhysicsResult_Success ||
        link == nullptr)
        return false;

    const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    const Vector4 side{1.0f, 0.0f, 0.0f, 0.0f};
    const Vector4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 towerPoint = towerHitchPoint;
    towerPoint.w = 1.0f;
    // The first hinge turns about the up axis at the tower's hitch point and gives the yaw.
    if (AddArticulationLink(link, towerPoint, up, side, towerBody, origin, up, side, kHingeJoint) !=
        EPhysicsResult_Success)
    {
        world->RemoveBody(link);
        return false;
    }
    Vector4 towedPoint = other.GetHitchPoint();
    towedPoint.w = 1.0f;
    // The second hinge turns about the side axis at the towed vehicle's hitch point and gives the
    // pitch.
    if (AddArticulationLink(towedBody, origin, side, forward, link, towedPoint, side, forward, kHingeJoint) !=
        EPhysicsResult_Success)
    {
        RemoveArticulationLink(link);
        world->RemoveBody(link);
        return false;
    }
    m_towed = &other;
    m_towedBody = towedBody;
    // Has to be set before SetJoints, which reads the link body from this member.
    m_linkBody = link;
    SetJoints(other, towedBody);
    return true;
}

void HitchCoupling::SetJoints(VehicleBody& other, PhysicsBody* towedBody)
{
    const HitchJointLimits& limits = kJointLimits[m_kind];
    SetJoint(m_linkBody, limits.m_towerDamping, limits.m_towerLimit, 0.0f);
    float angle = 0.0f;
    if (m_kind == EKind_TowVehicle)
    {
        // The towed vehicle's nose lifts by the angle of its hitch above the middle of its wheels.
        const Vector4 a = other.GetWheelContactPoint(3);
        const Vector4 b = other.GetWheelContactPoint(1);
        const Vector4 middle{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 0.0f};
        const Vector4 hitch = other.GetHitchPoint();
        const Vector4 d{hitch.x - middle.x, hitch.y - middle.y, hitch.z - middle.z, 0.0f};
        const float length = std::sqrt(d.Dot3(d));
        // A hitch 0.5 m above the middle on a lever of 2 m gives 0.25 and an angle of about -0.253
        // rad. A very short lever keeps the plain height, which avoids dividing by 0, and the
        // clamp below keeps the value in the range of asin.
        float h = length > kShortLever ? d.y / length : d.y;
        h = h < -1.0f ? -1.0f : (h > 1.0f ? 1.0f : h);
        angle = -std::asin(h);
    }
    SetJoint(towedBody, 0.0f, limits.m_towedLimit, angle);
}

void HitchCoupling::Unhitch(VehicleBody& tower)
{
    // Dropped even when nothing is coupled, so a contact noted earlier cannot couple a vehicle
    // after this call.
    m_pending = nullptr;
    if (!IsCoupled())
        return;
    VehicleBody* const towed = m_towed;
    // The towed vehicle is told while the hinges still exist. They then go from the towed end
    // inward, and the link body is removed only after both.
    towed->OnUnhitched();
    RemoveArticulationLink(m_towedBody);
    RemoveArticulationLink(m_linkBody);
    if (PhysicsWorld* const world = PhysicsWorld::GetCurrent())
        world->RemoveBody(m_linkBody);
    m_linkState = 0;
    m_towed = nullptr;
    m_towedBody = nullptr;
    m_linkBody = nullptr;
    tower.ReleasePhysics();
}
