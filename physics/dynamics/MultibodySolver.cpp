/*
 * Moves a tree of jointed links through time in joint coordinates, with an articulated-body solve.
 * StepArticulation drives it: every second call solves accelerations, and each call that does not
 * end in sleep integrates the free root and the joints, enforces limits and then refreshes poses
 * and velocities. The solve runs from the root outwards for velocities, inwards for inertias and
 * forces, and outwards again for accelerations, so parents must come before their children in the
 * link array. Joint angles and rates are the state of jointed links, and their body velocities are
 * derived from them in link axes; a free root keeps its velocities in world axes.
 */
#include "physics/dynamics/MultibodySolver.h"

#include "physics/dynamics/Articulation.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/dynamics/ArticulationPose.h"
#include "physics/dynamics/JointFrame.h"
#include "physics/dynamics/MultibodyImpulse.h"
#include "physics/dynamics/MultibodyJointTorque.h"
#include "physics/world/PhysicsBody.h"

#include "core/maths/FiniteChecks.h"

#include <cmath>

namespace
{
/// Joint rate (rad/s or m/s) past a limit above which the joint is stopped by an impulse that the
/// rest of the tree feels; slower joints simply bounce.
constexpr float kLimitImpulseRate = 0.05f;
/// How far a slowly bouncing joint is put back inside its limit (rad or m).
constexpr float kLimitPushBack = 0.001f;

ArticulationLink& LinkAt(const Articulation& articulation, int32_t index)
{
    return *articulation.m_links[index]->m_link;
}

bool IsFreeRoot(const ArticulationLink& link)
{
    return link.m_jointType == EJointType_Free;
}

// The rotation's rows are the link's axes in world space, so three dot products give the link
// components.
Vector4 WorldToLink(const MotionState& motion, const Vector4& v)
{
    const Vector4* const rows = motion.m_rotation.m_rows;
    return {rows[0].Dot3(v), rows[1].Dot3(v), rows[2].Dot3(v), 0.0f};
}

/// The body's spatial velocity (angular, linear) in its own axes.
SpatialVector LinkVelocity(const PhysicsBody& body)
{
    const ArticulationLink& link = *body.m_link;
    const MotionState& motion = body.m_motion;
    // A free root stores world-axis velocities, so they are rotated here; the other links already
    // hold theirs in their own axes, as UpdateLinkVelocities wrote them.
    if (IsFreeRoot(link))
        return {link.m_parentToLink.Rotate(motion.m_angularVelocity), link.m_parentToLink.Rotate(motion.m_linearVelocity)};
    return {motion.m_angularVelocity, motion.m_linearVelocity};
}

Vector4 ElementwiseProduct(const Vector4& a, const Vector4& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z, 0.0f};
}

/// Rigid inertia, bias force and velocity product of one link.
void ComputeLinkTerms(const Articulation& articulation, int32_t index)
{
    PhysicsBody& body = *articulation.m_links[index];
    ArticulationLink& link = *body.m_link;
    const MotionState& motion = body.m_motion;
    // Assigned afresh on each solve because BackwardPass adds the children's inertia into it;
    // otherwise the sums would grow from solve to solve.
    link.m_articulatedInertia = SpatialMatrix::RigidInertia(motion.m_mass, motion.m_principalInertia);

    // External loads enter the bias with the opposite sign: gravity and the force accumulator as a
    // force, the torque accumulator as a moment, both in the link's axes.
    const Vector4 omega = LinkVelocity(body).m_first;
    // Gravity is an acceleration and needs the mass: 2 kg under -10 gives -20, which enters the
    // bias as +20.
    const Vector4 load = motion.m_gravity.Scale3(motion.m_mass).Add3(motion.m_force);
    const Vector4 gyroscopic = omega.Cross(ElementwiseProduct(motion.m_principalInertia, omega));
    // Force vectors hold the linear part first and the moment second, the reverse of velocities,
    // which are angular first.
    link.m_biasForce = {WorldToLink(motion, load).Negate3(), gyroscopic.Subtract(WorldToLink(motion, motion.m_torque))};
    link.m_biasForce.m_second.w = 0.0f;

    const float rate = articulation.m_jointRates[index];
    const Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    if (link.m_parent != nullptr)
    {
        const Vector4 parentOmega = link.m_parentToLink.Rotate(LinkVelocity(*link.m_parent).m_first);
        const Vector4 fromParent = link.m_parentToLink.GetTranslation().Negate3();
        // The acceleration that the parent's spin alone gives this link's origin, in link axes.
        const Vector4 centripetal = parentOmega.Cross(parentOmega.Cross(fromParent));
        const Vector4 jointOmega = link.m_jointAxis.Scale3(rate);
        if (link.m_jointType == EJointType_Hinge)
        {
            // The middle term is the Coriolis part from parent spin and joint rate together; the
            // last grows with the square of the joint's own rate.
            const Vector4 linear = centripetal.Add3(parentOmega.Cross(link.m_jointLever).Scale3(2.0f * rate))
                                       .Add3(link.m_centripetalVector.Scale3(rate * rate));
            link.m_velocityProduct = {parentOmega.Cross(jointOmega), linear};
        }
        else
        {
            // For a slide, jointOmega is really a linear velocity along the axis. A parent turning
            // at 3 rad/s with a slide at 2 m/s square to it adds 2 * 3 * 2 = 12 m/s². The joint
            // adds no angular term.
            link.m_velocityProduct = {zero, centripetal.Add3(parentOmega.Cross(jointOmega).Scale3(2.0f))};
        }
    }
    else if (link.m_jointType == EJointType_Hinge)
    {
        // Without a parent the base does not move, so just the hinge's own rate contributes.
        link.m_velocityProduct = {zero, link.m_centripetalVector.Scale3(rate * rate)};
    }
    else if (link.m_jointType == EJointType_Slide)
    {
        link.m_velocityProduct = SpatialVector::Zero();
    }
}

// Folds each link's inertia and bias force into its parent. Going from the last index down means a
// link already holds its whole subtree when it is read.
void BackwardPass(const Articulation& articulation)
{
    for (int32_t index = articulation.m_linkCount - 1; index >= 0; --index)
    {
        PhysicsBody& body = *articulation.m_links[index];
        ArticulationLink& link = *body.m_link;
        if (!link.IsJointed())
            continue;
        const SpatialVector& axis = link.m_spatialAxis;
        link.m_inertiaTimesAxis = link.m_articulatedInertia.Apply(axis);
        link.m_inverseD = InverseJointInertia(axis.Dot(link.m_inertiaTimesAxis));
        link.m_inertiaTimesVelocityProduct = link.m_articulatedInertia.Apply(link.m_velocityProduct);
        // The force along the joint axis that the subtree's bias and velocity terms produce before
        // any joint torque.
        link.m_jointBias = axis.Dot(link.m_inertiaTimesVelocityProduct.Add(link.m_biasForce));
        // Comes after m_inverseD and the subtree's bias force are ready, since the motor mode
        // reads both. That mode also advances its ramp on each call, so it must run once per
        // solve.
        link.m_jointTorque = ComputeJointTorque(link, articulation.m_jointAngles[index],
                                                articulation.m_jointRates[index], LinkVelocity(body).m_second);

        ArticulationLink* const parent = link.GetParentLink();
        if (parent == nullptr)
            continue;
        const SpatialVector& u = link.m_inertiaTimesAxis;
        // Takes away the inertia that the joint gives way to, leaving what the parent feels. A 3
        // kg link sliding freely gives 3 - 3 * 3 / 3 = 0 along its axis. An m_inverseD of zero
        // removes nothing, as if the joint were rigid.
        const SpatialMatrix reduced = link.m_articulatedInertia.Subtract(SpatialMatrix::OuterProduct(u, u).Scale(link.m_inverseD));
        parent->m_articulatedInertia =
            parent->m_articulatedInertia.Add(reduced.TransportedToParent(link.m_jointFrame, link.m_parentToLink));
        // The parent feels the subtree's bias, its velocity-product force and the reaction to the
        // joint's net torque.
        const SpatialVector passed = link.m_biasForce.Add(link.m_inertiaTimesVelocityProduct)
                                         .Add(u.Scale((link.m_jointTorque - link.m_jointBias) * link.m_inverseD));
        parent->m_biasForce = parent->m_biasForce.Add(link.m_jointFrame.Apply(passed));
    }
}

// Finds accelerations from the root outwards, because each link starts from its parent's finished
// acceleration.
void ForwardPass(const Articulation& articulation)
{
    for (int32_t index = 0; index < articulation.m_linkCount; ++index)
    {
        ArticulationLink& link = LinkAt(articulation, index);
        if (IsFreeRoot(link))
        {
            // The root solves inertia * acceleration = -bias. The sign is flipped in place, so
            // m_biasForce stays negated afterwards.
            link.m_biasForce = link.m_biasForce.Negate();
            SpatialVector acceleration;
            if (SolveSpatialSystem(acceleration, link.m_articulatedInertia, link.m_biasForce) == 0)
                link.m_acceleration = acceleration;
            continue;
        }
        const ArticulationLink* const parent = link.GetParentLink();
        if (parent == nullptr)
        {
            link.m_jointAcceleration = (link.m_jointTorque - link.m_jointBias) * link.m_inverseD;
            // Spatial acceleration is read by children, so a leaf needs its joint acceleration
            // alone.
            if (link.m_childCount > 0)
                link.m_acceleration = link.m_spatialAxis.Scale(link.m_jointAcceleration).Add(link.m_velocityProduct);
            continue;
        }
        const SpatialVector incoming = link.m_parentToLink.Apply(parent->m_acceleration);
        // Joint torque, less what the parent's acceleration and the bias already demand along the
        // axis, divided by the joint inertia.
        link.m_jointAcceleration =
            (link.m_jointTorque - link.m_inertiaTimesAxis.Dot(incoming) - link.m_jointBias) * link.m_inverseD;
        if (link.m_childCount > 0)
            link.m_acceleration =
                incoming.Add(link.m_velocityProduct).Add(link.m_spatialAxis.Scale(link.m_jointAcceleration));
    }
}

bool IsFiniteSpatial(const SpatialVector& v)
{
    return IsFinite3(v.m_first) && IsFinite3(v.m_second);
}

/// Loads that are not numbers (non-finite forces, velocities or inertias put on a body from outside)
/// must not reach the bodies: the tree then coasts through this solve without accelerations.
void DiscardUnusableAccelerations(Articulation& articulation)
{
    bool usable = true;
    for (int32_t index = 0; index < articulation.m_linkCount && usable; ++index)
    {
        const ArticulationLink& link = LinkAt(articulation, index);
        // Each kind of link is tested on the value that StepArticulation integrates for it.
        usable = IsFreeRoot(link) ? IsFiniteSpatial(link.m_acceleration) : std::isfinite(link.m_jointAcceleration);
    }
    if (usable)
        return;
    // The whole tree is cleared, not just the bad link, since the links' accelerations depend on
    // each other. The zeros also serve the next step, which does not solve.
    for (int32_t index = 0; index < articulation.m_linkCount; ++index)
    {
        ArticulationLink& link = LinkAt(articulation, index);
        link.m_jointAcceleration = 0.0f;
        link.m_acceleration = SpatialVector::Zero();
    }
}

/// The free root moves over dt under its solved acceleration (kept in its own axes).
void IntegrateFreeRoot(PhysicsBody& root, float dt)
{
    MotionState& motion = root.m_motion;
    const ArticulationLink& link = *root.m_link;
    // Both accelerations are turned to world axes before the orientation changes below, as they
    // were solved for the old one.
    const Vector4 angularAcceleration = motion.RotateToWorld(link.m_acceleration.m_first);
    const Vector4 linearAcceleration = motion.RotateToWorld(link.m_acceleration.m_second);

    // Uses the velocity from before the update; the half a dt² term follows below. With v = 2, a =
    // 4 and dt = 0.1 the root moves 0.2 + 0.02 = 0.22 and ends at speed 2.4.
    motion.m_position = motion.m_position.Add3(motion.m_linearVelocity.Scale3(dt));
    motion.m_linearVelocity = motion.m_linearVelocity.Add3(linearAcceleration.Scale3(dt));
    motion.m_position = motion.m_position.Add3(linearAcceleration.Scale3(dt * dt * 0.5f));

    const Quaternion omega(motion.m_angularVelocity.x, motion.m_angularVelocity.y, motion.m_angularVelocity.z, 0.0f);
    // The rate of change of an orientation is half of omega times the orientation, with omega in
    // world axes.
    const Vector4 spin = omega.Multiply(motion.m_orientation).Scale(0.5f);
    motion.m_orientation = Quaternion(motion.m_orientation.Add(spin.Scale(dt)));
    // The straight step lengthens the quaternion: at 2 rad/s and dt 0.1 its length becomes the
    // square root of 1.01.
    motion.m_orientation.SetNormalised();
    motion.m_angularVelocity = motion.m_angularVelocity.Add3(angularAcceleration.Scale3(dt));
    // Angular velocity was written directly, so momentum must follow, or the next
    // RecomputeAngularVelocity would bring back the old spin.
    MatchMomentumToAngularVelocity(root);
}

/// Holds one joint inside its limits: a fast joint is stopped by a joint impulse (bounced by its
/// restitution), a slow one has its rate reflected and is put back just inside.
void EnforceLimits(Articulation& articulation, int32_t index)
{
    PhysicsBody& body = *articulation.m_links[index];
    const ArticulationLink& link = *body.m_link;
    const float q = articulation.m_jointAngles[index];
    const float rate = articulation.m_jointRates[index];
    // Limits are measured from the rest angle, not from joint value zero.
    const float offset = q - link.m_jointRestAngle;
    float pushBack = 0.0f;
    // Acts on a joint that is past the limit and still moving outwards; one already on its way
    // back is left alone.
    if (link.m_jointUpperLimit < offset && rate > 0.0f)
    {
        if (rate <= kLimitImpulseRate)
            pushBack = -kLimitPushBack;
    }
    else if (link.m_jointLowerLimit > offset && rate < 0.0f)
    {
        if (rate >= -kLimitImpulseRate)
            pushBack = kLimitPushBack;
    }
    else
    {
        return;
    }
    // A push-back of zero marks the fast case, since both slow cases set it to plus or minus
    // kLimitPushBack.
    if (pushBack == 0.0f)
    {
        // ApplyJointRateChange reads the impulse terms filled here, and the joints have moved
        // since those were last built.
        RebuildImpulseInertias(articulation);
        // Stops the joint and adds the bounce: a rate of 2 with restitution 0.5 asks for a change
        // of -3, which leaves -1.
        ApplyJointRateChange(body, -(link.m_jointLimitRestitution + 1.0f) * rate);
        return;
    }
    articulation.m_jointRates[index] = -link.m_jointLimitRestitution * rate;
    // The joint moves by the push-back from where it stands, not to the limit itself.
    SetLinkJointValue(body, q + pushBack);
}
} // namespace

// Inverts the inertia about a joint axis, so 4 gives 0.25. Zero, negative and non-finite values
// give 0, which makes the joint's acceleration zero in the passes instead of dividing by an
// unusable number.
float InverseJointInertia(float d)
{
    return std::isfinite(d) && d > 0.0f ? 1.0f / d : 0.0f;
}

// Sets each link's state outright, whatever it was before.
void WakeArticulation(Articulation& articulation)
{
    for (int32_t index = 0; index < articulation.m_linkCount; ++index)
        articulation.m_links[index]->m_motion.m_state = EMotionState_Awake;
}

// Brings the tree to rest: joint rates and a free root's motion become zero. A free root's own
// state is not written here; StepArticulation calls this once it finds the root asleep.
void SleepArticulation(Articulation& articulation)
{
    if (articulation.m_linkCount == 0)
        return;
    PhysicsBody& root = *articulation.GetRoot();
    const bool freeRoot = IsFreeRoot(*root.m_link);
    const Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    if (freeRoot)
    {
        root.m_motion.m_linearVelocity = zero;
        // Momentum is cleared rather than angular velocity, because the latter is recomputed from
        // it.
        root.m_motion.m_angularMomentum = zero;
        root.m_motion.RecomputeAngularVelocity();
    }
    for (int32_t index = freeRoot ? 1 : 0; index < articulation.m_linkCount; ++index)
    {
        articulation.m_links[index]->m_motion.m_state = EMotionState_Asleep;
        articulation.m_jointRates[index] = 0.0f;
    }
    // Link velocities are derived from the rates, so they must be refreshed to become zero too.
    UpdateLinkVelocities(articulation);
}

// Brings the impulse terms and link velocities in line with the tree's current masses, frames and
// rates; an empty tree is left as it is.
void RebuildSpatialSetUp(Articulation& articulation)
{
    if (articulation.m_linkCount == 0)
        return;
    RebuildImpulseInertias(articulation);
    UpdateLinkVelocities(articulation);
}

// Derives each jointed link's velocity from its parent's plus its own joint rate. The parent must
// be done first: on a parent turning at 1 rad/s, a hinge at 2 rad/s about the same axis gives 3. A
// free root is skipped, as its velocity is state and not derived.
void UpdateLinkVelocities(Articulation& articulation)
{
    for (int32_t index = 0; index < articulation.m_linkCount; ++index)
    {
        PhysicsBody& body = *articulation.m_links[index];
        const ArticulationLink& link = *body.m_link;
        if (IsFreeRoot(link))
            continue;
        SpatialVector velocity = SpatialVector::Zero();
        if (link.m_parent != nullptr)
            velocity = link.m_parentToLink.Apply(LinkVelocity(*link.m_parent));
        velocity = velocity.Add(link.m_spatialAxis.Scale(articulation.m_jointRates[index]));
        body.m_motion.m_angularVelocity = velocity.m_first;
        body.m_motion.m_linearVelocity = velocity.m_second;
    }
}

// Every link's terms must be complete before BackwardPass starts, because ComputeLinkTerms assigns
// the inertia and bias that the pass adds to. Velocities come first since those terms depend on
// them.
void SolveAccelerations(Articulation& articulation)
{
    UpdateLinkVelocities(articulation);
    for (int32_t index = 0; index < articulation.m_linkCount; ++index)
        ComputeLinkTerms(articulation, index);
    BackwardPass(articulation);
    ForwardPass(articulation);
}

// Places the bodies from the joint values, root first. A free root rebuilds its transform from its
// own motion instead.
void UpdateLinkPoses(Articulation& articulation)
{
    for (int32_t index = 0; index < articulation.m_linkCount; ++index)
    {
        PhysicsBody& body = *articulation.m_links[index];
        if (IsFreeRoot(*body.m_link))
        {
            body.RebuildTransform();
            continue;
        }
        PlaceLinkBody(body);
        body.m_motion.WakeIfAsleep();
    }
}

void StepArticulation(Articulation& articulation, float dt)
{
    if (articulation.m_linkCount == 0)
        return;
    PhysicsBody& root = *articulation.GetRoot();
    const bool freeRoot = IsFreeRoot(*root.m_link);
    if (freeRoot)
        UpdateLinkPose(root); // the game may have placed the root since the last step

    // Flips between 0 and 1, so one step solves and the next reuses the stored accelerations.
    articulation.m_solveParity ^= 1;
    if (articulation.m_solveParity != 0)
    {
        SolveAccelerations(articulation);
        DiscardUnusableAccelerations(articulation);
    }

    if (freeRoot)
    {
        // Tested after the solve, so parity and motor ramps still advance while the root sleeps,
        // but nothing is integrated.
        if (root.m_motion.m_state == EMotionState_Asleep)
        {
            SleepArticulation(articulation);
            return;
        }
        WakeArticulation(articulation);
        IntegrateFreeRoot(root, dt);
        // The root has just moved, so its pose is refreshed before the links are handled.
        UpdateLinkPose(root);
    }

    // A free root has no joint value to integrate, so the joint loops start after it.
    const int32_t first = freeRoot ? 1 : 0;
    for (int32_t index = first; index < articulation.m_linkCount; ++index)
    {
        const float acceleration = LinkAt(articulation, index).m_jointAcceleration;
        const float rate = articulation.m_jointRates[index];
        // Advances q by rate * dt + acceleration * dt² / 2 with the old rate, which is why the
        // rate is stored afterwards. Rate 2, acceleration 4 and dt 0.1 add 0.22.
        SetLinkJointValue(*articulation.m_links[index],
                          articulation.m_jointAngles[index] + (acceleration * dt * 0.5f + rate) * dt);
        articulation.m_jointRates[index] = rate + acceleration * dt;
    }
    // Runs once all joints have moved, since stopping one joint by an impulse can change the rates
    // of the others.
    for (int32_t index = first; index < articulation.m_linkCount; ++index)
        EnforceLimits(articulation, index);

    UpdateLinkPoses(articulation);
    // Limits may have altered rates and joint values, so velocities are derived again last to
    // match the final state.
    UpdateLinkVelocities(articulation);
}
