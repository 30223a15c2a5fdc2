/*
 * Builds, edits and takes apart articulations, and stores joint parameters in link records. Every
 * change to a tree keeps the articulation's parallel arrays, the parents' child slots and the
 * indices held in the links in step. Parents stay ahead of their children and a subtree stays one
 * unbroken run, because a new link goes in directly behind its parent. Joining checks first, then
 * fills the records, poses the body and rebuilds the spatial set-up last; the joint setters only
 * write values.
 */
#include "physics/dynamics/ArticulationApi.h"

#include "physics/dynamics/Articulation.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/dynamics/ArticulationPose.h"
#include "physics/dynamics/ArticulationSystem.h"
#include "physics/dynamics/JointFrame.h"
#include "physics/dynamics/MultibodySolver.h"
#include "physics/dynamics/PhysicsWorldArticulations.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"

#include "core/maths/FiniteChecks.h"

#include <cmath>

namespace
{
/// Squared length under which a joint axis has no direction.
constexpr float kShortestJointAxisSquared = 1e-12f;

/// One side of a joint description the solver can build frames from: finite points and directions
/// and an axis with a direction.
bool IsUsableJointSide(const Vector4& origin, const Vector4& axis, const Vector4& reference)
{
    // The finite tests are needed beside the length test, which an infinite axis would pass. The
    // axis need not be unit length: (0, 0, 2) passes, while a length of 1e-7 squares to 1e-14 and
    // is refused.
    return IsFinite3(origin) && IsFinite3(axis) && IsFinite3(reference) &&
           axis.Dot3(axis) > kShortestJointAxisSquared;
}

/// A body the solver can divide by: a positive, finite mass and principal moments.
bool HasUsableInertia(const PhysicsBody& body)
{
    const MotionState& motion = body.m_motion;
    const auto usable = [](float value) { return std::isfinite(value) && value > 0.0f; };
    return usable(motion.m_mass) && usable(motion.m_principalInertia.x) && usable(motion.m_principalInertia.y) &&
           usable(motion.m_principalInertia.z);
}

ArticulationLink* LinkOf(PhysicsBody* body)
{
    return body != nullptr ? body->m_link : nullptr;
}

/// Makes the body link 0 of an articulation with no links yet: a free root at rest in its joint.
void MakeRoot(Articulation& articulation, PhysicsBody& body, ArticulationLink& link)
{
    link.m_articulation = &articulation;
    link.m_jointType = EJointType_Free;
    link.m_parent = nullptr;
    link.m_childIndex = -1;
    link.m_index = 0;
    body.m_link = &link;
    articulation.m_links[0] = &body;
    articulation.m_jointAngles[0] = 0.0f;
    articulation.m_jointRates[0] = 0.0f;
    articulation.m_linkCount = 1;
    // Comes last because it reaches the joint type through body.m_link; for a free link it copies
    // the body's own position and orientation, so the body does not move.
    UpdateLinkPose(body);
}

/// Opens `count` entries at `at` in the articulation's arrays (later entries move up).
void OpenEntries(Articulation& articulation, int32_t at, int32_t count)
{
    // Runs from the last entry down so that none is overwritten before it has moved: with 4 links,
    // opening 1 at 2 moves 3 to 4, then 2 to 3. The caller must have checked for room and fills
    // the opened entries afterwards.
    for (int32_t index = articulation.m_linkCount - 1; index >= at; --index)
    {
        const int32_t target = index + count;
        articulation.m_jointAngles[target] = articulation.m_jointAngles[index];
        articulation.m_jointRates[target] = articulation.m_jointRates[index];
        articulation.m_links[target] = articulation.m_links[index];
        articulation.m_links[target]->m_link->m_index = target;
    }
    articulation.m_linkCount += count;
}

/// Closes `count` entries at `at` (later entries move down).
void CloseEntries(Articulation& articulation, int32_t at, int32_t count)
{
    // Runs upwards, so that each entry is read before it is overwritten: with 5 links, closing 2
    // at 1 moves 3 to 1 and 4 to 2. Links from the closed entries keep their index.
    for (int32_t index = at + count; index < articulation.m_linkCount; ++index)
    {
        const int32_t target = index - count;
        articulation.m_jointAngles[target] = articulation.m_jointAngles[index];
        articulation.m_jointRates[target] = articulation.m_jointRates[index];
        articulation.m_links[target] = articulation.m_links[index];
        articulation.m_links[target]->m_link->m_index = target;
    }
    articulation.m_linkCount -= count;
}

/// Removes the child in `slot` from the parent's child list (later children move down a slot).
void CloseChildSlot(ArticulationLink& parent, int32_t slot)
{
    // The joint descriptions move with the child pointers, since one slot number selects them all.
    // The removed child's own m_childIndex is left as it was.
    for (int32_t from = slot + 1; from < parent.m_childCount; ++from)
    {
        const int32_t to = from - 1;
        parent.m_children[to] = parent.m_children[from];
        parent.m_childOrigins[to] = parent.m_childOrigins[from];
        parent.m_childAxes[to] = parent.m_childAxes[from];
        parent.m_childReferences[to] = parent.m_childReferences[from];
        parent.m_childLevers[to] = parent.m_childLevers[from];
        parent.m_children[to]->m_link->m_childIndex = to;
    }
    --parent.m_childCount;
}

/// Links in the subtree of the link at `index`, itself included (a subtree is contiguous).
int32_t SubtreeSize(const Articulation& articulation, int32_t index)
{
    // Counts by following the child slots and the links' indices, so it must run before the
    // subtree's indices are rewritten. A leaf gives 1, a link with two leaf children 3.
    const ArticulationLink& link = *articulation.m_links[index]->m_link;
    int32_t size = 1;
    for (int32_t slot = 0; slot < link.m_childCount; ++slot)
        size += SubtreeSize(articulation, link.m_children[slot]->m_link->m_index);
    return size;
}

/// Takes a leaf link out of its articulation; its body becomes a plain body with world velocities.
void TakeOutLeaf(PhysicsBody& body)
{
    ArticulationLink& link = *body.m_link;
    Articulation& articulation = *link.m_articulation;
    if (ArticulationLink* const parent = link.GetParentLink())
        CloseChildSlot(*parent, link.m_childIndex);
    CloseEntries(articulation, link.m_index, 1);
    // Must run while the link is still attached: it asks the link whether the velocities are in
    // link axes and need turning to the world's.
    MatchMomentumToAngularVelocity(body);
    body.m_link = nullptr;
    // Goes last, as the lines above still read the record. The articulation is kept even at 0
    // links; freeing it is left to the caller.
    link.m_system->ReturnLink(&link);
}

/// After links left: the rest of the tree's set-up follows, or an empty articulation is freed.
void SettleAfterRemoval(Articulation& articulation)
{
    if (articulation.m_linkCount == 0)
    {
        articulation.m_system->ReturnArticulation(&articulation);
        return;
    }
    RebuildSpatialSetUp(articulation);
}

/// A root with children loses its joint to the world and becomes a free root.
void FreeRootFromWorld(PhysicsBody& root)
{
    ArticulationLink& link = *root.m_link;
    if (link.m_jointType == EJointType_Free)
        return;
    // Runs before the type changes, because turning the velocities to world axes depends on the
    // link still being jointed.
    MatchMomentumToAngularVelocity(root);
    link.m_jointType = EJointType_Free;
    link.m_spatialAxis = SpatialVector::Zero();
    link.m_articulation->m_jointAngles[0] = 0.0f;
    link.m_articulation->m_jointRates[0] = 0.0f;
    UpdateLinkPose(root);
    RebuildSpatialSetUp(*link.m_articulation);
}

template <typename Operation>
void WithLink(PhysicsBody* body, Operation operation)
{
    // Without a link the operation is skipped; SetJointStiffness and SetJointDamping answer
    // success even then.
    if (ArticulationLink* const link = LinkOf(body))
        operation(*link);
}
} // namespace

int32_t CreateArticulation(PhysicsWorld& world, PhysicsBody* body, Articulation*& outArticulation)
{
    outArticulation = nullptr;
    ArticulationSystem* const system = world.m_articulations;
    if (body == nullptr || !body->IsDynamic() || body->m_link != nullptr || system == nullptr || !system->CanCreate())
        return EPhysicsResult_Failure;
    // CanCreate was asked before anything is taken, so the two records are used without a null
    // test.
    Articulation* const articulation = system->TakeArticulation();
    ArticulationLink* const link = system->TakeLink();
    MakeRoot(*articulation, *body, *link);
    RebuildSpatialSetUp(*articulation);
    outArticulation = articulation;
    return EPhysicsResult_Success;
}

int32_t AddArticulationLink(PhysicsBody* child, const Vector4& parentOrigin, const Vector4& parentAxis,
                            const Vector4& parentReference, PhysicsBody* parent, const Vector4& childOrigin,
                            const Vector4& childAxis, const Vector4& childReference, int32_t jointType)
{
    ArticulationLink* const parentLink = LinkOf(parent);
    if (child == nullptr || parentLink == nullptr || child == parent || child->m_link != nullptr || !child->IsDynamic())
        return EPhysicsResult_Failure;
    if (jointType != EJointType_Hinge && jointType != EJointType_Slide)
        return EPhysicsResult_Failure;
    // A joint the solver would divide by nothing on, or build frames from non-numbers with.
    if (!IsUsableJointSide(parentOrigin, parentAxis, parentReference) ||
        !IsUsableJointSide(childOrigin, childAxis, childReference) || !HasUsableInertia(*child) ||
        !HasUsableInertia(*parent))
        return EPhysicsResult_Failure;
    ArticulationSystem& system = *parentLink->m_system;
    Articulation& articulation = *parentLink->m_articulation;
    // Full tables would be written past their ends: refused like a missing link record.
    if (articulation.m_linkCount >= system.m_linksPerArticulation || parentLink->m_childCount >= system.m_childrenPerLink)
        return EPhysicsResult_Failure;
    // The last step that can fail. Nothing has been written to the tree so far, so a refusal
    // leaves it as it was.
    ArticulationLink* const link = system.TakeLink();
    if (link == nullptr)
        return EPhysicsResult_Failure;

    link->m_articulation = &articulation;
    // The type must be in place before SetJointDescription, which chooses the lever and the
    // spatial axis by it.
    link->m_jointType = jointType;
    link->m_parent = parent;
    const JointChildSide side =
        SetJointDescription(*link, parentOrigin, parentAxis, parentReference, childOrigin, childAxis, childReference);

    // The new child takes the last slot but the first entry behind its parent, so the two orders
    // differ: joining A and then B below the root gives slots A 0, B 1 and entries B 1, A 2.
    const int32_t slot = parentLink->m_childCount;
    parentLink->m_children[slot] = child;
    parentLink->m_childOrigins[slot] = side.m_origin;
    parentLink->m_childAxes[slot] = side.m_axis;
    parentLink->m_childReferences[slot] = side.m_reference;
    parentLink->m_childLevers[slot] = side.m_lever;
    link->m_childIndex = slot;
    ++parentLink->m_childCount;

    const int32_t index = parentLink->m_index + 1;
    OpenEntries(articulation, index, 1);
    link->m_index = index;
    articulation.m_links[index] = child;
    articulation.m_jointRates[index] = 0.0f;
    child->m_link = link;
    // Finds the entry through child->m_link and its index, so both are set above. It refreshes the
    // relative pose from which PlaceLinkBody then builds the world pose; where the child stood
    // before is discarded.
    SetLinkJointValue(*child, 0.0f);
    PlaceLinkBody(*child);
    RebuildSpatialSetUp(articulation);
    return EPhysicsResult_Success;
}

void AddArticulationLinkUnchecked(Articulation* articulation, const Vector4& worldOrigin, const Vector4& worldAxis,
                                  const Vector4& worldReference, const Vector4& bodyOrigin, const Vector4& bodyAxis,
                                  const Vector4& bodyReference, int32_t jointType)
{
    if (articulation == nullptr || articulation->m_linkCount == 0)
        return;
    PhysicsBody& root = *articulation->GetRoot();
    ArticulationLink& link = *root.m_link;
    link.m_jointType = jointType;
    SetJointDescription(link, worldOrigin, worldAxis, worldReference, bodyOrigin, bodyAxis, bodyReference);
    articulation->m_jointRates[0] = 0.0f;
    SetLinkJointValue(root, 0.0f);
    PlaceLinkBody(root);
    RebuildSpatialSetUp(*articulation);
}

int32_t RemoveArticulationLink(PhysicsBody* body)
{
    ArticulationLink* const link = LinkOf(body);
    if (link == nullptr)
        return EPhysicsResult_Failure;
    // Fetched now because TakeOutLeaf gives the link record back, while the articulation is still
    // needed afterwards.
    Articulation& articulation = *link->m_articulation;
    if (link->m_childCount == 0)
    {
        TakeOutLeaf(*body);
        SettleAfterRemoval(articulation);
        return EPhysicsResult_Success;
    }
    if (link->m_parent == nullptr)
    {
        FreeRootFromWorld(*body);
        return EPhysicsResult_Success;
    }

    ArticulationSystem& system = *link->m_system;
    // Taken before the tree is changed, so that failing here leaves it whole.
    Articulation* const split = system.TakeArticulation();
    if (split == nullptr)
        return EPhysicsResult_Failure;
    CloseChildSlot(*link->GetParentLink(), link->m_childIndex);

    // The subtree moves in order; the body itself becomes the new root.
    const int32_t first = link->m_index;
    const int32_t size = SubtreeSize(articulation, first);
    // Entry 0 is left for MakeRoot. Parent and child pointers name bodies and stay valid. With 6
    // links, first 2 and size 3, entries 3 and 4 become 1 and 2 of the new tree, and CloseEntries
    // then moves old entry 5 to 2.
    for (int32_t offset = 1; offset < size; ++offset)
    {
        PhysicsBody* const moved = articulation.m_links[first + offset];
        split->m_links[offset] = moved;
        split->m_jointAngles[offset] = articulation.m_jointAngles[first + offset];
        split->m_jointRates[offset] = articulation.m_jointRates[first + offset];
        moved->m_link->m_articulation = split;
        moved->m_link->m_index = offset;
    }
    CloseEntries(articulation, first, size);

    // Needs the old joint type, so it runs before the body is made free.
    MatchMomentumToAngularVelocity(*body);
    link->m_jointType = EJointType_Free;
    link->m_spatialAxis = SpatialVector::Zero();
    MakeRoot(*split, *body, *link);
    // MakeRoot set the count to 1 for the root alone; this takes in the links moved above.
    split->m_linkCount = size;
    RebuildSpatialSetUp(*split);
    RebuildSpatialSetUp(articulation);
    return EPhysicsResult_Success;
}

void DestroyArticulation(PhysicsWorld& world, Articulation* articulation)
{
    if (articulation == nullptr || articulation->m_active == 0)
        return;
    // The last link is always a leaf: parents come before their children.
    while (articulation->m_linkCount > 0)
    {
        // Read before TakeOutLeaf lowers the count. The body reaches RemoveBody as a plain one,
        // with its link already cleared.
        PhysicsBody* const body = articulation->m_links[articulation->m_linkCount - 1];
        TakeOutLeaf(*body);
        world.RemoveBody(body);
    }
    articulation->m_system->ReturnArticulation(articulation);
}

int32_t SetJointStiffness(PhysicsBody* body, float stiffness)
{
    WithLink(body, [stiffness](ArticulationLink& link) { link.m_jointStiffness = stiffness; });
    return EPhysicsResult_Success;
}

int32_t SetJointDamping(PhysicsBody* body, float damping)
{
    WithLink(body, [damping](ArticulationLink& link) { link.m_jointDamping = damping; });
    return EPhysicsResult_Success;
}

void SetJointLowerLimit(PhysicsBody* body, float limit)
{
    WithLink(body, [limit](ArticulationLink& link) { link.m_jointLowerLimit = limit; });
}

void SetJointUpperLimit(PhysicsBody* body, float limit)
{
    WithLink(body, [limit](ArticulationLink& link) { link.m_jointUpperLimit = limit; });
}

void SetJointLimitRestitution(PhysicsBody* body, float restitution)
{
    WithLink(body, [restitution](ArticulationLink& link) { link.m_jointLimitRestitution = restitution; });
}

void SetJointHighSpeedFactor(PhysicsBody* body, float factor)
{
    WithLink(body, [factor](ArticulationLink& link) { link.m_jointHighSpeedFactor = factor; });
}

void SetJointMotor(PhysicsBody* body, float gain, float damping)
{
    WithLink(body, [gain, damping](ArticulationLink& link) {
        // Tested before the mode is overwritten. A joint already in servo or motor mode keeps its
        // ramp, so new gains for a running motor do not put it at full torque at once.
        if (link.m_motorMode == EJointMotorMode_Spring)
            link.m_motorRamp = 1.0f;
        link.m_motorMode = EJointMotorMode_Motor;
        link.m_motorGain = gain;
        link.m_motorDamping = damping;
    });
}

void SetJointMotorTarget(PhysicsBody* body, float target)
{
    WithLink(body, [target](ArticulationLink& link) { link.m_motorTarget = target; });
}

void SetJointFlag(PhysicsBody* body)
{
    WithLink(body, [](ArticulationLink& link) { link.m_blocksImpulses = 1; });
}

void ClearJointFlag(PhysicsBody* body)
{
    WithLink(body, [](ArticulationLink& link) { link.m_blocksImpulses = 0; });
}

void SetJointAngle(PhysicsBody* body, float angle)
{
    // Writes the array entry only, whereas SetLinkJointValue refreshes the relative pose as well.
    // A free root's pose comes from its motion state and ignores this value.
    WithLink(body, [angle](ArticulationLink& link) { link.m_articulation->m_jointAngles[link.m_index] = angle; });
}

float GetJointAngle(const PhysicsBody* body)
{
    const ArticulationLink* const link = body != nullptr ? body->m_link : nullptr;
    return link != nullptr ? link->m_articulation->m_jointAngles[link->m_index] : 0.0f;
}

PhysicsBody* GetArticulationRoot(const PhysicsBody* body)
{
    const ArticulationLink* const link = body != nullptr ? body->m_link : nullptr;
    if (link == nullptr)
        return nullptr;
    PhysicsBody* const root = link->m_articulation->GetRoot();
    // Null therefore does not mean that the body has no link: members of a world-jointed tree get
    // it too.
    return root->m_link->m_jointType == EJointType_Free ? root : nullptr;
}

int32_t TakeRemovedBodyOutOfArticulation(PhysicsBody& body)
{
    ArticulationLink* const link = LinkOf(&body);
    if (link == nullptr)
        return 0;
    Articulation& articulation = *link->m_articulation;
    if (link->m_childCount == 0)
    {
        TakeOutLeaf(body);
        SettleAfterRemoval(articulation);
        return 0;
    }
    // Every link leaves, last first (always a leaf: parents come before their children).
    const int32_t others = articulation.m_linkCount - 1;
    // Unlike RemoveArticulationLink, a body with children dissolves the whole tree, which needs no
    // second articulation. The others become plain bodies and are not removed from the world here;
    // the answer counts them, 4 for a tree of 5.
    while (articulation.m_linkCount > 0)
        TakeOutLeaf(*articulation.m_links[articulation.m_linkCount - 1]);
    articulation.m_system->ReturnArticulation(&articulation);
    return others;
}
