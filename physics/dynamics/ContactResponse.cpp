/*
 * Resolves one contact between a body and a partner that may be null or static. ResolveContact
 * builds a contact frame, measures the relative velocity at the point, lets the world's callback
 * refuse the contact, and has ComputeContactImpulse find an impulse with friction and bounce.
 * Articulation links receive their impulse inside that call, while simple bodies get theirs from
 * ApplyChanges afterwards. Resting contacts are tracked between the two steps, and SeparateBodies
 * finally pushes overlapping bodies apart. Kinematic bodies change state for the duration of the
 * impulse and are put back before the contact is reported.
 */
#include "physics/dynamics/ContactResponse.h"

#include "physics/dynamics/ArticulationLink.h"
#include "physics/collision/Broadphase.h"
#include "physics/dynamics/Impulse.h"
#include "physics/dynamics/MultibodyImpulse.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/SleepRule.h"

#include <cmath>

namespace
{
/// A not-simulated body counts as this many times heavier than its partner.
constexpr float kImmovableMassFactor = 1000000.0f;
/// Contact matrices closer to singular than this give no impulse.
constexpr float kSingularDeterminant = 1e-17f;
// The normal impulse divides by this response, so a value near zero would make it explode.
constexpr float kMinimumNormalResponse = 0.00001f;
/// Friction-cone denominators smaller than this give no impulse.
constexpr float kMinimumConeDenominator = 0.00001f;
/// Position correction per contact, in metres; more for a group-1 body against a static item.
constexpr float kPushLimit = 0.01f;
constexpr float kStaticItemPushLimit = 0.03f;
/// The mass a body that may not be moved counts with in the position correction.
constexpr float kUnmovedMass = 1e16f;
/// A share of the push below this is not made.
constexpr float kMinimumPushShare = 0.00001f;
/// Twice the gravity (m/s^2): a body lifted by dy loses 2 g dy of its squared vertical speed.
constexpr float kLiftSpeedLoss = 20.0f;
/// Angular momentum kept when a lift takes all the vertical speed.
constexpr float kLiftSpinKept = 0.99f;
/// The collision group whose bodies the position correction leaves in place.
constexpr int32_t kUnpushedGroup = 1;

const Vector4 kZero(0.0f, 0.0f, 0.0f, 0.0f);

// Null and non-dynamic bodies count alike as fixed. Code here tests this before reading a
// partner's m_motion.
bool IsStaticPartner(const PhysicsBody* body)
{
    return body == nullptr || !body->IsDynamic();
}

bool IsSimulated(const PhysicsBody* body)
{
    return body != nullptr && body->IsDynamic() && !IsNotSimulated(body->m_motion.m_state);
}

bool IsAwake(const PhysicsBody* body)
{
    return body != nullptr && body->IsDynamic() && body->m_motion.m_state == EMotionState_Awake;
}

bool IsLink(const PhysicsBody* body)
{
    return body != nullptr && body->IsDynamic() && body->m_link != nullptr;
}

// Heavy and immovable bodies make ComputeContactImpulse wake the pair even when the contact is a
// resting one.
bool IsHeavy(const PhysicsBody* body)
{
    return body != nullptr && body->IsDynamic() &&
           (body->m_motion.m_mass > PhysicsBody::kHeavyMass || body->m_motion.m_state == EMotionState_Immovable);
}

// The rows of m_toWorld are the tangent, bitangent and normal in world axes, so the dot products
// give the components along them and z is the part along the normal.
Vector4 ToContact(const ContactReport& report, const Vector4& v)
{
    return {report.m_toWorld[0].Dot3(v), report.m_toWorld[1].Dot3(v), report.m_toWorld[2].Dot3(v), 0.0f};
}

// Undoes ToContact by summing the axes weighted by the components, which works because the three
// axes are orthonormal.
Vector4 ToWorld(const ContactReport& report, const Vector4& c)
{
    return report.m_toWorld[0].Scale3(c.x).Add3(report.m_toWorld[1].Scale3(c.y)).Add3(report.m_toWorld[2].Scale3(c.z));
}

// Dotting with the rotation rows applies the inverse rotation. The translation row is left out, so
// this suits directions, impulses and levers but not positions.
Vector4 ToBodyAxes(const PhysicsBody& body, const Vector4& v)
{
    const Matrix44& m = body.m_transform;
    return {v.Dot3(m.m_rows[0]), v.Dot3(m.m_rows[1]), v.Dot3(m.m_rows[2]), 0.0f};
}

void ReadVelocities(const PhysicsBody* body, Vector4& linear, Vector4& angular)
{
    if (IsStaticPartner(body))
    {
        linear = kZero;
        angular = kZero;
        return;
    }
    body->CopyLinearVelocity(linear);
    body->CopyAngularVelocity(angular);
}

/// A body's inverse inertia as the contact sees it.
struct ContactInertia
{
    enum EKind
    {
        EKind_World,
        EKind_Scalar,
        EKind_None,
    };
    // The kind decides which field counts: m_inverseMass for EKind_Scalar and m_motion for
    // EKind_World. EKind_None reads neither and gives no turning response.
    EKind m_kind;
    float m_inverseMass;
    const MotionState* m_motion;

    Vector4 Apply(const Vector4& v) const
    {
        switch (m_kind)
        {
        case EKind_World:
            return m_motion->ApplyWorldInverseInertia(v);
        case EKind_Scalar:
            return v.Scale3(m_inverseMass);
        default:
            return kZero;
        }
    }
};

/// Velocity change at a link's contact point per unit impulse along `axis`, in world axes.
Vector4 LinkResponse(PhysicsBody& link, const Vector4& lever, const Vector4& axis)
{
    // The probe is a unit impulse with its moment about the link's origin, both in link axes.
    // Testing it does not disturb the articulation; PropagateImpulse does the real work later.
    const SpatialVector probe{ToBodyAxes(link, axis), ToBodyAxes(link, lever.Cross(axis))};
    const SpatialVector response = TestImpulseResponse(link, probe);
    const Vector4 leverLocal = ToBodyAxes(link, lever);
    // The response holds the angular change first and the linear change second, so the velocity
    // change at the point is v + w x lever.
    const Vector4 local = response.m_second.Add3(response.m_first.Cross(leverLocal));
    return link.m_transform.TransformDirection(local);
}

/// Velocity change at a rigid body's contact point per unit impulse along `axis`.
Vector4 RigidResponse(float inverseMass, const ContactInertia& inertia, const Vector4& lever, const Vector4& axis)
{
    // The linear part is axis / m and the turning part is (I^-1 (lever x axis)) x lever. For a
    // mass of 2 with the lever parallel to the axis the cross product vanishes and the response is
    // 0.5 along the axis.
    return axis.Scale3(inverseMass).Add3(inertia.Apply(lever.Cross(axis)).Cross(lever));
}

float Component(const Vector4& v, int index)
{
    return index == 0 ? v.x : (index == 1 ? v.y : v.z);
}

void SetComponent(Vector4& v, int index, float value)
{
    (index == 0 ? v.x : (index == 1 ? v.y : v.z)) = value;
}

void WakeBody(PhysicsBody* body)
{
    if (body != nullptr && body->IsDynamic())
        body->Wake();
}

/// Adds a move to a simple body's position, then takes from its vertical speed what a lift costs.
void MoveBody(PhysicsBody& body, const Vector4& move)
{
    if (body.m_link != nullptr)
        return; // links are posed by their articulation
    MotionState& motion = body.m_motion;
    motion.m_position = motion.m_position.Add3(move);
    // The position is held twice, in the motion state and in the transform's last row, and both
    // must move together.
    body.m_transform.m_rows[3] = Vector4(motion.m_position.x, motion.m_position.y, motion.m_position.z, 1.0f);
    if (!(move.y > 0.0f))
        return;
    const float vy = motion.m_linearVelocity.y;
    // For a lift of 0.01 the loss is 0.2. A vertical speed of 1 drops to sqrt(0.8), about 0.89,
    // while 0.4 gives 0.16 - 0.2, below zero, and the speed becomes 0. The sign of the speed is
    // kept, so a falling body goes on falling, just slower.
    const float radicand = vy * vy - kLiftSpeedLoss * move.y;
    if (radicand > 0.0f)
    {
        motion.m_linearVelocity.y = std::copysign(std::sqrt(radicand), vy);
    }
    else
    {
        motion.m_linearVelocity.y = 0.0f;
        motion.m_angularMomentum = motion.m_angularMomentum.Scale3(kLiftSpinKept);
        // The angular velocity follows from the angular momentum, so it has to be recomputed
        // whenever the momentum is scaled.
        motion.RecomputeAngularVelocity();
    }
}

/// Tracks a resting contact of `body` against `other` when the impulse holds it up.
void TrackRestingContact(PhysicsWorld* world, PhysicsBody& body, PhysicsBody* other, const Vector4& lever,
                         const Vector4& velocityChange, float upwardImpulse, float threshold)
{
    if (!IsAwake(&body))
        return;
    // In an articulation just the link with joint type 0 is tracked; the other links leave here.
    const bool root = body.m_link != nullptr && body.m_link->m_jointType == 0;
    if (body.m_link != nullptr && !root)
        return;
    const Vector4& v = body.m_motion.m_linearVelocity;
    if (!(v.Length3() < threshold) || !(upwardImpulse > 0.0f))
        return;
    // The impulse must not push the body along: it brakes its horizontal motion, or holds a body
    // that has none (one dropped straight down must be able to come to rest too).
    if (!root && v.x * velocityChange.x + v.z * velocityChange.z > 0.0f)
        return;
    MotionState* const partner = IsStaticPartner(other) ? nullptr : &other->m_motion;
    TrackSupport(body.m_motion, partner, lever);
    // The body was awake on entry, so if it is no longer simulated here, tracking the support has
    // just put it to rest and its broadphase entry can be deactivated.
    if (!IsSimulated(&body) && world != nullptr && world->m_broadphase != nullptr && body.m_broadphaseEntry != nullptr)
        world->m_broadphase->DeactivateEntry(&body);
}

void ApplyChanges(PhysicsBody& body, const Vector4& velocityChange, const Vector4& momentumChange)
{
    // Links already had their impulse through PropagateImpulse. A body that TrackRestingContact
    // has just put to rest fails the awake test too, so its change is dropped and it stays at
    // rest.
    if (body.m_link != nullptr || !IsAwake(&body))
        return;
    MotionState& motion = body.m_motion;
    motion.m_linearVelocity = motion.m_linearVelocity.Add3(velocityChange);
    motion.m_angularMomentum = motion.m_angularMomentum.Add3(momentumChange);
    motion.RecomputeAngularVelocity();
    body.Wake();
}

/// Makes a kinematic body take part as awake (against a fixed partner) or frozen (waking the partner).
void TakeKinematicPart(PhysicsBody& body, PhysicsBody* other)
{
    const int32_t otherState = IsStaticPartner(other) ? EMotionState_Static : other->m_motion.m_state;
    // Against a partner that cannot move, the kinematic body has to take the impulse itself, so it
    // counts as awake. ResolveContact restores the kinematic state afterwards.
    if (otherState == EMotionState_Frozen || otherState == EMotionState_Static || otherState == EMotionState_Immovable)
    {
        body.m_motion.m_state = EMotionState_Awake;
        return;
    }
    // Against a partner that can move, the kinematic body acts as an obstacle: frozen, it is given
    // a huge mass and the partner takes the impulse.
    body.m_motion.m_state = EMotionState_Frozen;
    WakeBody(other);
}

} // namespace

// Solves t . n = 0 with two components of t set to 1 and the third, at the largest component of n,
// making up the balance. Dividing by the largest one keeps the quotient small. For n = (0, 1, 0)
// the tangent is (0.707, 0, 0.707) and the bitangent (0.707, 0, -0.707). The normal must be of
// unit length, or the bitangent is not.
void BuildContactFrame(const Vector4& n, Vector4& outTangent, Vector4& outBitangent)
{
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    int k = 0;
    if (ay > ax)
        k = 1;
    if (az > ax && az > ay)
        k = 2;
    const int j = (k + 1) % 3;
    const int l = (k + 2) % 3;
    Vector4 t(0.0f, 0.0f, 0.0f, 0.0f);
    SetComponent(t, j, 1.0f);
    SetComponent(t, l, 1.0f);
    SetComponent(t, k, -(Component(n, j) + Component(n, l)) / Component(n, k));
    t.SetNormalised3();
    outTangent = t;
    outBitangent = n.Cross(t);
}

// Builds the 3x3 response matrix K of the pair, solves it for the impulse that stops the relative
// motion, then limits that to the friction cone. The impulse acts on A and its opposite on B. For
// links it is propagated right here, so calling this changes their articulation; for awake simple
// bodies the changes are just written to `out`.
void ComputeContactImpulse(PhysicsBody& bodyA, PhysicsBody* bodyB, const ContactReport& report, const Vector4& leverA,
                           const Vector4& leverB, float friction, float restitution, float tangentialFactor,
                           ImpulseResult& out)
{
    // Cleared first, so that each early return hands back a zero impulse.
    out = ImpulseResult{kZero, kZero, kZero, kZero, kZero};
    const bool staticB = IsStaticPartner(bodyB);
    if (staticB && !IsSimulated(&bodyA))
        return;
    // A plain resting contact wakes nobody, otherwise bodies lying on each other would keep
    // rousing one another.
    if (report.m_resting == 0 || IsHeavy(&bodyA) || IsHeavy(bodyB))
    {
        WakeBody(&bodyA);
        WakeBody(bodyB);
    }
    // The masses are those of the bodies as the impulse finds them, after the wake: a body the
    // contact has just woken takes its share of the impulse, so the impulse must be sized for its
    // own mass, not for an immovable one.
    const bool simulatedA = IsSimulated(&bodyA);
    const bool simulatedB = IsSimulated(bodyB);

    const float rawMassB = staticB ? 0.0f : bodyB->m_motion.m_mass;
    float massA = bodyA.m_motion.m_mass;
    ContactInertia inertiaA{ContactInertia::EKind_World, 0.0f, &bodyA.m_motion};
    if (!simulatedA)
    {
        // B is dynamic here, since a static B with an A that is not simulated has already
        // returned, so rawMassB is B's own mass.
        massA = rawMassB * kImmovableMassFactor;
        inertiaA = {ContactInertia::EKind_Scalar, 1.0f / massA, nullptr};
    }
    float massB = 0.0f;
    ContactInertia inertiaB{ContactInertia::EKind_None, 0.0f, nullptr};
    // A fixed partner is modelled as very heavy instead of infinite: beside an A of mass 2 it
    // counts as 2,000,000 and adds 0.0000005 to A's linear response of 0.5.
    if (staticB || !simulatedB)
        massB = bodyA.m_motion.m_mass * kImmovableMassFactor;
    else
    {
        massB = bodyB->m_motion.m_mass;
        inertiaB = {ContactInertia::EKind_World, 0.0f, &bodyB->m_motion};
    }

    // K: the relative velocity change along each contact axis per unit impulse along each axis.
    Vector4 columns[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const Vector4& e = report.m_toWorld[axis];
        const Vector4 responseA =
            IsLink(&bodyA) ? LinkResponse(bodyA, leverA, e) : RigidResponse(1.0f / massA, inertiaA, leverA, e);
        const Vector4 responseB =
            IsLink(bodyB) ? LinkResponse(*bodyB, leverB, e) : RigidResponse(1.0f / massB, inertiaB, leverB, e);
        // The responses add although B gets the opposite impulse, because the relative velocity is
        // A minus B and the two minus signs cancel.
        columns[axis] = ToContact(report, responseA.Add3(responseB));
    }
    const Vector4 rows[3] = {{columns[0].x, columns[1].x, columns[2].x, 0.0f},
                             {columns[0].y, columns[1].y, columns[2].y, 0.0f},
                             {columns[0].z, columns[1].z, columns[2].z, 0.0f}};
    const float determinant = rows[0].Dot3(rows[1].Cross(rows[2]));
    const float knn = rows[2].z;
    // Written as negated comparisons so that a NaN in the matrix also ends with no impulse.
    if (!(std::fabs(determinant) > kSingularDeterminant) || !(knn > kMinimumNormalResponse))
        return;
    // K^-1 has the columns r1 x r2, r2 x r0, r0 x r1 over the determinant.
    const Vector4 inverseColumns[3] = {rows[1].Cross(rows[2]).Divide3(determinant),
                                       rows[2].Cross(rows[0]).Divide3(determinant),
                                       rows[0].Cross(rows[1]).Divide3(determinant)};
    const Vector4& u = report.m_relativeVelocity;
    // This is -K^-1 u, the impulse that would end both sliding and approach at the contact point.
    const Vector4 stopAll =
        inverseColumns[0].Scale3(-u.x).Add3(inverseColumns[1].Scale3(-u.y)).Add3(inverseColumns[2].Scale3(-u.z));
    // The frictionless answer: it cancels just the approach speed, using an impulse purely along
    // the normal.
    const Vector4 stopNormal(0.0f, 0.0f, -u.z / knn, 0.0f);
    const float bounce = 1.0f + restitution;
    // The bounce scales the normal stop and tangentialFactor scales what friction adds. With u.z =
    // -2, knn = 0.5 and restitution 0.5, stopNormal is 4 and the bounce makes it 6; without
    // friction the normal speed becomes -2 + 0.5 * 6 = 1, half the approach speed.
    Vector4 impulse = stopAll.Subtract(stopNormal).Scale3(tangentialFactor).Add3(stopNormal.Scale3(bounce));
    const float normalLimit = friction * impulse.z;
    // Squared on both sides to test the cone without a square root: sticking is allowed while the
    // tangential part is at most friction times the normal part.
    if (impulse.x * impulse.x + impulse.y * impulse.y > normalLimit * normalLimit)
    {
        // Sliding: the bounce impulse plus the share of the remaining (frictional) impulse that
        // ends on the cone. Measuring the share against the whole stopping impulse instead would
        // add normal impulse without bound as the contact nears sticking.
        const Vector4 slide = stopAll.Subtract(stopNormal);
        const float cone = std::sqrt(slide.x * slide.x + slide.y * slide.y) - friction * slide.z;
        // The share is chosen so that the sum lands on the cone. With friction 0.5, a bounce
        // impulse of 4 and slide (3, 0, 1), cone is 2.5 and the share 0.8. The impulse is then
        // (2.4, 0, 4.8), and 2.4 is exactly 0.5 * 4.8.
        if (std::fabs(cone) > kMinimumConeDenominator)
            impulse = stopNormal.Scale3(bounce).Add3(slide.Scale3(friction * bounce * stopNormal.z / cone));
        else
            impulse = kZero;
    }
    const Vector4 world = ToWorld(report, impulse);
    out.m_impulse = world;

    if (IsLink(&bodyA))
    {
        // The impulse and its moment go into the articulation at once, in link axes. The velocity
        // and momentum changes in `out` stay zero for a link.
        PropagateImpulse(bodyA, {ToBodyAxes(bodyA, world), ToBodyAxes(bodyA, leverA.Cross(world))});
    }
    else if (IsAwake(&bodyA))
    {
        out.m_velocityChangeA = world.Divide3(bodyA.m_motion.m_mass);
        out.m_momentumChangeA = leverA.Cross(world);
    }
    const Vector4 onB = world.Scale3(-1.0f);
    if (IsLink(bodyB))
    {
        PropagateImpulse(*bodyB, {ToBodyAxes(*bodyB, onB), ToBodyAxes(*bodyB, leverB.Cross(onB))});
    }
    else if (IsAwake(bodyB))
    {
        out.m_velocityChangeB = onB.Divide3(bodyB->m_motion.m_mass);
        out.m_momentumChangeB = leverB.Cross(onB);
    }
}

// The order of steps matters: the callback may refuse before anything is changed, resting is
// judged on the velocities before the impulse, and the push apart comes last. The normal points
// towards A, since a positive relative speed along it counts as separating.
int32_t ResolveContact(ContactPair& pair, const Vector4& normal, float depth, float friction, float restitution,
                       float tangentialFactor, float restingThreshold)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    PhysicsBody& bodyA = *pair.m_bodyA;
    PhysicsBody* const bodyB = pair.m_bodyB;
    const Vector4 leverA = pair.m_record->m_pointA;
    // A separate point for B, when the pair has one, takes the place of the one in the record.
    const Vector4 leverB = pair.m_pointB != nullptr ? *pair.m_pointB : pair.m_record->m_pointB;

    ContactReport report{};
    Vector4 tangent;
    Vector4 bitangent;
    BuildContactFrame(normal, tangent, bitangent);
    report.m_toWorld[0] = tangent;
    report.m_toWorld[1] = bitangent;
    report.m_toWorld[2] = normal;
    // The transpose of m_toWorld, which for orthonormal axes is its inverse.
    for (int row = 0; row < 3; ++row)
        report.m_toContact[row] = {Component(tangent, row), Component(bitangent, row), Component(normal, row), 0.0f};

    Vector4 velocityA;
    Vector4 angularA;
    Vector4 velocityB;
    Vector4 angularB;
    ReadVelocities(&bodyA, velocityA, angularA);
    ReadVelocities(bodyB, velocityB, angularB);
    const Vector4 relative = velocityA.Add3(angularA.Cross(leverA)).Subtract(velocityB.Add3(angularB.Cross(leverB)));
    report.m_a = {ToContact(report, velocityA), ToContact(report, angularA), ToContact(report, leverA), pair.m_surfaceA,
                  pair.m_shapeIndexA};
    report.m_b = {ToContact(report, velocityB), ToContact(report, angularB), ToContact(report, leverB), pair.m_surfaceB,
                  pair.m_shapeIndexB};
    report.m_relativeVelocity = ToContact(report, relative);
    const float normalSpeed = report.m_relativeVelocity.z;
    report.m_separating = normalSpeed >= 0.0f ? 1 : 0;
    // With a threshold of 0.5, a normal speed of -0.3 is resting, -0.8 is an impact, and 0 or more
    // is separating.
    report.m_resting = normalSpeed < 0.0f && normalSpeed > -restingThreshold ? 1 : 0;
    // A separating pair gets no impulse, no callback and no push apart, however deep the overlap.
    if (report.m_separating != 0)
        return EContactResponse_NotResponded;

    const bool hasOwnerKind = bodyA.m_ownerKind != 0 || (bodyB != nullptr && bodyB->m_ownerKind != 0);
    if (world != nullptr && world->m_contactDecisionCallback != nullptr && hasOwnerKind)
    {
        const int32_t decision = world->m_contactDecisionCallback(&bodyA, bodyB, &report);
        // The callback may rewrite the surfaces in the report. The materials are then looked up
        // again, replacing the values passed in: friction and restitution are products of the two
        // sides, so 0.5 and 0.8 give 0.4, while the tangential factor is their mean.
        if ((report.m_a.m_surface != pair.m_surfaceA || report.m_b.m_surface != pair.m_surfaceB) &&
            world->m_surfaceMaterialCallback != nullptr)
        {
            float valuesA[kSurfaceMaterialValueCount] = {};
            float valuesB[kSurfaceMaterialValueCount] = {};
            world->m_surfaceMaterialCallback(report.m_a.m_surface, valuesA);
            world->m_surfaceMaterialCallback(report.m_b.m_surface, valuesB);
            friction = valuesA[0] * valuesB[0];
            restitution = valuesA[1] * valuesB[1];
            tangentialFactor = 0.5f * (valuesA[2] + valuesB[2]);
        }
        if (decision != EContactDecision_Respond)
            return EContactResponse_NotResponded;
    }

    // Both flags are taken before either state changes, because they also decide what is restored
    // below. If both bodies are kinematic, A turns frozen first, and B, now facing a frozen
    // partner, turns awake.
    const bool kinematicA = bodyA.IsDynamic() && bodyA.m_motion.m_state == EMotionState_Kinematic;
    const bool kinematicB = !IsStaticPartner(bodyB) && bodyB->m_motion.m_state == EMotionState_Kinematic;
    if (kinematicA)
        TakeKinematicPart(bodyA, bodyB);
    if (kinematicB)
        TakeKinematicPart(*bodyB, &bodyA);

    ImpulseResult impulse{};
    ComputeContactImpulse(bodyA, bodyB, report, leverA, leverB, friction, restitution, tangentialFactor, impulse);

    // Compares the whole relative speed at the point, sliding included, whereas m_resting looks at
    // the normal part alone. A fast sliding contact therefore clears the resting records.
    if (restingThreshold * restingThreshold > relative.Dot3(relative))
    {
        TrackRestingContact(world, bodyA, bodyB, leverA, impulse.m_velocityChangeA, impulse.m_impulse.y,
                            restingThreshold);
        // B receives the opposite impulse, so its upward part is the negated y.
        if (!IsStaticPartner(bodyB))
            TrackRestingContact(world, *bodyB, &bodyA, leverB, impulse.m_velocityChangeB, -impulse.m_impulse.y,
                                restingThreshold);
    }
    else
    {
        if (IsSimulated(&bodyA))
            bodyA.m_motion.ResetRestingRecord();
        if (IsSimulated(bodyB))
            bodyB->m_motion.ResetRestingRecord();
    }

    // Must follow the resting check, which compares the velocity before the impulse with the
    // change still to come.
    ApplyChanges(bodyA, impulse.m_velocityChangeA, impulse.m_momentumChangeA);
    if (bodyB != nullptr)
        ApplyChanges(*bodyB, impulse.m_velocityChangeB, impulse.m_momentumChangeB);

    // Restored before the callback, which thus sees the real state, and before SeparateBodies,
    // which moves awake bodies only and so leaves a kinematic body where it is.
    if (kinematicA)
        bodyA.m_motion.m_state = EMotionState_Kinematic;
    if (kinematicB)
        bodyB->m_motion.m_state = EMotionState_Kinematic;
    const bool hasOwner = bodyA.m_owner != nullptr || (bodyB != nullptr && bodyB->m_owner != nullptr);
    if (world != nullptr && world->m_contactCallback != nullptr && hasOwner)
        world->m_contactCallback(&bodyA, bodyB, report, impulse.m_impulse);
    SeparateBodies(normal, bodyA, depth, bodyB);
    return EContactResponse_Responded;
}

int32_t ResolveContactInput(ContactPair& pair, const ContactResponseInput& input)
{
    return ResolveContact(pair, input.m_normal, input.m_depth, input.m_friction, input.m_restitution,
                          input.m_tangentialFactor, input.m_restingSpeed);
}

// Shares the overlap in inverse proportion to mass: with A at 1 and B at 3, A moves 0.75 of the
// push along the normal and B 0.25 against it. Bodies that are not awake stay put.
void SeparateBodies(const Vector4& normal, PhysicsBody& bodyA, float depth, PhysicsBody* bodyB)
{
    bool movableA = IsAwake(&bodyA);
    bool movableB = IsAwake(bodyB);
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    const PhysicsBody* const worldBody = world != nullptr ? &world->m_staticBody : nullptr;
    // The world's own static body does not count as a static item, so contacts with it keep the
    // smaller push limit.
    const bool staticItemA = !bodyA.IsDynamic() && &bodyA != worldBody;
    const bool staticItemB = bodyB != nullptr && !bodyB->IsDynamic() && bodyB != worldBody;
    float limit = kPushLimit;
    if ((bodyA.m_collisionGroup == kUnpushedGroup && staticItemB) ||
        (bodyB != nullptr && bodyB->m_collisionGroup == kUnpushedGroup && staticItemA))
        limit = kStaticItemPushLimit;
    if (movableA && movableB)
    {
        // When both could move, a body of the unpushed group stays and the other takes practically
        // the whole push. If both are in that group, A is the one that stays.
        if (bodyA.m_collisionGroup == kUnpushedGroup)
            movableA = false;
        else if (bodyB->m_collisionGroup == kUnpushedGroup)
            movableB = false;
    }
    Vector4 push = normal.Scale3(depth);
    const float length = push.Length3();
    // The cut shortens the push but keeps its direction: a depth of 0.05 is corrected by 0.01
    // under the normal limit, and the rest of the overlap remains after this call.
    if (length > limit)
        push = push.Scale3(limit / length);
    const float weightA = movableA ? bodyA.m_motion.m_mass : kUnmovedMass;
    const float weightB = movableB ? bodyB->m_motion.m_mass : kUnmovedMass;
    const float total = weightA + weightB;
    // Two unmoved bodies add up to exactly twice kUnmovedMass, so this returns when neither can
    // move.
    if (!(total < 2.0f * kUnmovedMass))
        return;
    const float shareA = weightB / total;
    const float shareB = weightA / total;
    // Beside an unmoved B, an A of mass 10 has a share of practically 1, while B's share of about
    // 1e-15 falls below the minimum.
    if (shareA > kMinimumPushShare && movableA)
        MoveBody(bodyA, push.Scale3(shareA));
    if (shareB > kMinimumPushShare && movableB)
        MoveBody(*bodyB, push.Scale3(-shareB));
}
