#include "physics/dynamics/MultibodyImpulse.h"

#include "physics/dynamics/Articulation.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/dynamics/ArticulationPose.h"
#include "physics/dynamics/JointFrame.h"
#include "physics/dynamics/MultibodySolver.h"
#include "physics/world/PhysicsBody.h"

#include <cstdio>

namespace
{
/// Joint impulses larger than this for the wanted rate change mean the tree cannot take it.
constexpr float kLargestJointImpulse = 500000.0f;

bool IsFreeRoot(const ArticulationLink& link)
{
    return link.m_jointType == EJointType_Free;
}

void ClearImpulseBiases(const Articulation& articulation)
{
    for (int32_t index = 0; index < articulation.m_linkCount; ++index)
        articulation.m_links[index]->m_link->m_biasForce = SpatialVector::Zero();
}

/// Hands the part of the link's impulse that its joint does not take on to its parent.
void PassImpulseToParent(const ArticulationLink& link, bool honourBlocking)
{
    ArticulationLink* const parent = link.GetParentLink();
    if (parent == nullptr)
        return;
    if (link.m_biasForce.IsZero() || (honourBlocking && link.m_blocksImpulses != 0))
    {
        parent->m_biasForce = SpatialVector::Zero();
        return;
    }
    // (E - U' ⊗ s/D') applied to the impulse: the share the joint absorbs is removed.
    const SpatialVector passed = link.m_biasForce.Subtract(
        link.m_impulseInertiaTimesAxis.Scale(link.m_impulseAxisOverD.Dot(link.m_biasForce)));
    parent->m_biasForce = link.m_jointFrame.Apply(passed);
}

/// Walks from the link towards the root passing the impulse on; answers the chain (link first) and
/// its length.
int32_t PassUpChain(ArticulationLink* link, bool honourBlocking, ArticulationLink* chain[kMaxImpulseChain])
{
    int32_t length = 0;
    while (link != nullptr && length < kMaxImpulseChain)
    {
        chain[length++] = link;
        PassImpulseToParent(*link, honourBlocking);
        link = link->GetParentLink();
    }
    return length;
}

/// The link's joint-rate change and velocity change from its parent's velocity change, the impulse
/// that reaches it and a joint impulse on its own joint. False only for a free root whose inertia
/// cannot be solved (its velocity change is then zero and must not be applied).
bool ComputeImpulseResponse(ArticulationLink& link, float jointImpulse)
{
    if (IsFreeRoot(link))
    {
        SpatialVector change;
        if (SolveSpatialSystem(change, link.m_articulatedInertia, link.m_biasForce.Negate()) != 0)
        {
            std::printf("\n\nGAUSSIAN ERROR!!!!!!!\n\n");
            link.m_velocityChange = SpatialVector::Zero();
            return false;
        }
        link.m_velocityChange = change;
        return true;
    }
    const ArticulationLink* const parent = link.GetParentLink();
    SpatialVector incoming = SpatialVector::Zero();
    SpatialVector load = link.m_biasForce;
    if (parent != nullptr)
    {
        incoming = link.m_parentToLink.Apply(parent->m_velocityChange);
        load = link.m_articulatedInertia.Apply(incoming).Add(link.m_biasForce);
    }
    link.m_rateChange = jointImpulse * link.m_inverseD - link.m_impulseAxisOverD.Dot(load);
    link.m_velocityChange = link.m_spatialAxis.Scale(link.m_rateChange).Add(incoming);
    return true;
}

/// Responses of every link in order, applied to the joint rates and the free root's velocities.
void ApplyResponses(Articulation& articulation, const ArticulationLink* jointImpulseLink, float jointImpulse)
{
    for (int32_t index = 0; index < articulation.m_linkCount; ++index)
    {
        PhysicsBody& body = *articulation.m_links[index];
        ArticulationLink& link = *body.m_link;
        const bool solved = ComputeImpulseResponse(link, &link == jointImpulseLink ? jointImpulse : 0.0f);
        if (!IsFreeRoot(link))
        {
            articulation.m_jointRates[index] += link.m_rateChange;
            continue;
        }
        if (!solved)
            continue;
        MotionState& motion = body.m_motion;
        motion.m_angularVelocity = motion.m_angularVelocity.Add3(motion.RotateToWorld(link.m_velocityChange.m_first));
        motion.m_linearVelocity = motion.m_linearVelocity.Add3(motion.RotateToWorld(link.m_velocityChange.m_second));
        MatchMomentumToAngularVelocity(body);
    }
    UpdateLinkVelocities(articulation);
}

/// Puts a joint impulse of `amount` on the link's joint: its parent feels U' / D × amount.
void LoadParentWithJointImpulse(ArticulationLink& link, float amount)
{
    link.m_biasForce = SpatialVector::Zero();
    ArticulationLink* const parent = link.GetParentLink();
    if (parent == nullptr)
        return;
    parent->m_biasForce = link.m_jointFrame.Apply(link.m_impulseInertiaTimesAxis.Scale(link.m_inverseD * amount));
    ArticulationLink* chain[kMaxImpulseChain];
    PassUpChain(parent, false, chain);
}
} // namespace

void RebuildImpulseInertias(Articulation& articulation)
{
    for (int32_t index = 0; index < articulation.m_linkCount; ++index)
    {
        const PhysicsBody& body = *articulation.m_links[index];
        body.m_link->m_articulatedInertia =
            SpatialMatrix::RigidInertia(body.m_motion.m_mass, body.m_motion.m_principalInertia);
    }
    for (int32_t index = articulation.m_linkCount - 1; index >= 0; --index)
    {
        ArticulationLink& link = *articulation.m_links[index]->m_link;
        if (!link.IsJointed())
            continue;
        const SpatialVector& axis = link.m_spatialAxis;
        link.m_impulseInertiaTimesAxis = link.m_articulatedInertia.Apply(axis);
        link.m_inverseD = InverseJointInertia(axis.Dot(link.m_impulseInertiaTimesAxis));
        link.m_impulseAxisOverD = axis.Scale(link.m_inverseD);
        ArticulationLink* const parent = link.GetParentLink();
        if (parent == nullptr)
            continue;
        const SpatialVector& u = link.m_impulseInertiaTimesAxis;
        const SpatialMatrix reduced = link.m_articulatedInertia.Subtract(SpatialMatrix::OuterProduct(u, u.Scale(link.m_inverseD)));
        parent->m_articulatedInertia =
            parent->m_articulatedInertia.Add(reduced.TransportedToParent(link.m_jointFrame, link.m_parentToLink));
    }
}

void PropagateImpulse(PhysicsBody& body, const SpatialVector& impulse)
{
    ArticulationLink& link = *body.m_link;
    Articulation& articulation = *link.m_articulation;
    ClearImpulseBiases(articulation);
    link.m_biasForce = impulse.Negate();
    ArticulationLink* chain[kMaxImpulseChain];
    PassUpChain(&link, true, chain);
    ApplyResponses(articulation, nullptr, 0.0f);
}

SpatialVector TestImpulseResponse(PhysicsBody& body, const SpatialVector& impulse)
{
    ArticulationLink& link = *body.m_link;
    link.m_biasForce = impulse.Negate();
    ArticulationLink* chain[kMaxImpulseChain];
    const int32_t length = PassUpChain(&link, false, chain);
    for (int32_t position = length - 1; position >= 0; --position)
        ComputeImpulseResponse(*chain[position], 0.0f);
    return link.m_velocityChange;
}

bool ApplyJointRateChange(PhysicsBody& body, float rateChange)
{
    ArticulationLink& link = *body.m_link;
    Articulation& articulation = *link.m_articulation;

    // The link's rate change for a unit joint impulse, its ancestors giving way.
    LoadParentWithJointImpulse(link, 1.0f);
    ArticulationLink* chain[kMaxImpulseChain];
    int32_t length = 0;
    for (ArticulationLink* walk = &link; walk != nullptr && length < kMaxImpulseChain; walk = walk->GetParentLink())
        chain[length++] = walk;
    for (int32_t position = length - 1; position >= 0; --position)
        ComputeImpulseResponse(*chain[position], chain[position] == &link ? 1.0f : 0.0f);
    const float unitResponse = link.m_rateChange;

    const float jointImpulse = rateChange / unitResponse;
    if (!(Abs(jointImpulse) <= kLargestJointImpulse))
        return false; // the tree cannot take it: nothing changes

    ClearImpulseBiases(articulation);
    LoadParentWithJointImpulse(link, jointImpulse);
    ApplyResponses(articulation, &link, jointImpulse);
    return true;
}
