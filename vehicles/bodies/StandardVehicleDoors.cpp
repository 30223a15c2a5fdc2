/*
 * Runs the door swings of a standard vehicle and answers where a door stands and whether it has
 * room to open. A message is decoded into one of two requests, between fractions or between full
 * poses; each adds or refills a swing in m_doorSwings and then acquires the node poses.
 * AdvanceDoorSwings moves that list on and releases it once it is empty. GetDoorAngle reads the
 * same list together with the door's part record, and IsDoorBlocked poses the door's shape for a
 * fraction without touching any swing.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "physics/collision/PhysicsDataBlob.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/queries/CylinderQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/DoorSwingList.h"
#include "vehicles/bodies/VehiclePartGeometry.h"
#include "vehicles/bodies/VehiclePartRules.h"

#include <numbers>

namespace
{
/// The half of the step in progress a swing's reading includes.
constexpr float kReadAhead = 1.0f / 120.0f;
/// Message kinds of the door swings.
constexpr int32_t kMessageSwingFractions = 6;
constexpr int32_t kMessageSwingPoses = 22;
/// The vehicle's own bodies: the main body and a piece per part.
constexpr int32_t kMaxOwnBodies = 1 + VehiclePartSet::kPartCount;

/// A swinging piece's joint angle as an opening fraction.
float FractionOfJointAngle(float angle)
{
    // Linear and not clamped: -45 degrees gives 0, zero gives 0.5 and +45 degrees gives 1, so a
    // joint pushed past its range reads below 0 or above 1.
    return (angle + std::numbers::pi_v<float> / 4.0f) * 2.0f / std::numbers::pi_v<float>;
}

// Takes sixteen consecutive words row by row. With firstWord 4, word 4 lands in row 0, column 0
// and word 18 in row 3, column 2.
Matrix44 ReadMatrix(const VehicleMessage& message, int32_t firstWord)
{
    Matrix44 m;
    for (int32_t i = 0; i < 16; ++i)
        m.m_rows[i / 4][i % 4] = message.GetFloat(firstWord + i);
    return m;
}
} // namespace

// Returns an opening fraction, not radians. A listed swing takes precedence over the swinging
// piece's joint, and without either the result is 0. A detached part sets outGone and also gives
// 0. When outSwingValues is given it must hold four floats; they stay zero unless a swing is
// found.
float StandardVehicle::GetDoorAngle(int32_t doorPart, int32_t doorKey, bool& outGone, float* outSwingValues)
{
    if (outSwingValues != nullptr)
        for (int32_t i = 0; i < 4; ++i)
            outSwingValues[i] = 0.0f;
    outGone = false;
    if (m_definition == nullptr || doorPart < 0 || doorPart >= m_definition->GetPartCount())
        return 0.0f;
    const VehiclePartRecord* const part = FindPart(doorPart);
    if (part != nullptr && part->IsDetached())
    {
        outGone = true;
        return 0.0f;
    }
    // The joint is read only for a part that is in the swinging state and also has a piece; a
    // record alone is not enough.
    const bool swinging = part != nullptr && part->m_state == EPartState_Swinging && part->m_piece != nullptr;
    const float hinge = swinging ? FractionOfJointAngle(GetJointAngle(part->m_piece)) : 0.0f;
    const int32_t index = m_doorSwings != nullptr ? m_doorSwings->Find(doorKey, nullptr) : -1;
    if (index >= 0)
    {
        const DoorSwing& swing = m_doorSwings->Get(index);
        // An end flagged as being at the hinge follows the joint afresh on each call, and uses the
        // stored fraction when no piece is swinging.
        const float start = (swing.m_flags & DoorSwing::kFlagStartAtHinge) != 0 && swinging ? hinge : swing.m_start;
        const float end = (swing.m_flags & DoorSwing::kFlagEndAtHinge) != 0 && swinging ? hinge : swing.m_end;
        const float t = swing.m_timeLeft + kReadAhead;
        if (outSwingValues != nullptr)
        {
            outSwingValues[0] = start;
            outSwingValues[1] = end;
            outSwingValues[2] = t;
            outSwingValues[3] = 1.0f / swing.m_rate;
        }
        // k is the share of the swing already done. At a rate of 2 per second with 0.25 s left, t
        // is about 0.258 and k about 0.483, so a swing from 0 to 1 reads 0.483.
        const float k = 1.0f - t * swing.m_rate;
        return (1.0f - k) * start + k * end;
    }
    return swinging ? hinge : 0.0f;
}

// The first node of this door that has both a pose and shapes decides the answer, using its first
// shape alone. No world, no physics blob, no such door or a detached part all count as not
// blocked.
bool StandardVehicle::IsDoorBlocked(int32_t doorKey, float fraction)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    PhysicsDataBlob* const blob = m_definition != nullptr ? m_definition->GetPhysicsBlob() : nullptr;
    if (world == nullptr || blob == nullptr || doorKey < 0)
        return false;
    const VehicleModelResource& model = m_definition->GetModel();
    for (uint32_t n = 0; n < model.GetNodeCount(); ++n)
    {
        const VehicleModelNode& node = *model.GetNode(int32_t(n));
        const int32_t pose = m_definition->GetPoseIndex(int32_t(n));
        if (node.m_kind != kPartNodeKindBody || node.m_id != doorKey || pose < 0)
            continue;
        const int32_t slot = PartSlotOfNode(node);
        if (const VehiclePartRecord* part = FindPart(slot); part != nullptr && part->IsDetached())
            return false;
        const ShapeSet* const shapes =
            node.m_shapeSet != VehicleModelNode::kNoShapeSet ? blob->GetShapeSet(node.m_shapeSet) : nullptr;
        const VehicleModelPart* const placement = model.GetPart(node.m_part);
        if (shapes == nullptr || shapes->GetCount() == 0)
            continue;
        const VehicleModelAttachPoint* const pivot = m_definition->GetPivot(pose);
        const Vector4 pivotPoint =
            pivot != nullptr ? Vector4{pivot->m_position[0], pivot->m_position[1], pivot->m_position[2], 1.0f}
                             : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        const Matrix44 turn =
            PoseAboutPivot(HingeRotation(DoorSwingList::HingeAxisOfDoor(m_definition, doorKey), OpeningAngle(fraction)),
                           pivotPoint);
        Matrix44 vehicle;
        GetMatrix(vehicle);
        const Matrix44 rest = placement != nullptr ? PartMatrixOf(*placement) : Matrix44::Identity();
        // The left factor applies first: the part's resting place, then the turn about the pivot
        // in the vehicle's frame, then the vehicle's matrix. Swapping them would turn the door
        // about the wrong point.
        const Matrix44 door = Matrix44::Multiply(Matrix44::Multiply(rest, turn), vehicle);
        PhysicsBody* own[kMaxOwnBodies] = {};
        const int32_t ownCount = GetPhysicsBodies(own, kMaxOwnBodies);
        QueryContact contact{};
        // Room for one contact is enough, since only the existence of an overlap matters.
        return world->TestShapeOverlap(door, own, ownCount, *shapes->GetShape(0), &contact, 1) > 0;
    }
    return false;
}

// An idle door gets a new swing, with a negative delay raised to 0. For a door already running, a
// delay of 0 or more adds another swing to the list.
void StandardVehicle::RequestDoorSwing(const DoorSwingRequest& offered)
{
    if (!AcquireDoorSwings())
        return;
    DoorSwingRequest request = offered;
    DoorSwing* swing = nullptr;
    if (!m_doorSwings->IsRunning(request.m_key))
    {
        if (request.m_delay < 0.0f)
            request.m_delay = 0.0f;
        swing = m_doorSwings->Add(request, m_definition);
    }
    else if (request.m_delay >= 0.0f)
    {
        swing = m_doorSwings->Add(request, m_definition);
    }
    else
    {
        // A negative delay takes the running swing over where it stands.
        const int32_t running = m_doorSwings->CancelPending(request.m_key);
        request.m_delay = 0.0f;
        if (running >= 0)
        {
            // The running entry is refilled in place, with its delay now 0, so the list does not
            // grow.
            swing = &m_doorSwings->Get(running);
            swing->Fill(request, DoorSwingList::HingeAxisOfDoor(m_definition, request.m_key));
        }
    }
    if (swing != nullptr)
        AcquireNodePoses();
}

void StandardVehicle::RequestDoorSwingBetweenPoses(int32_t key, float delay, float duration,
                                                   const Matrix44& startPose, const Matrix44& endPose)
{
    if (!AcquireDoorSwings())
        return;
    // The fractions 0 and 1 only fill the request; the flag marks the swing as driven by the two
    // matrices stored below.
    const DoorSwingRequest request{key, delay, duration, 0.0f, 1.0f, DoorSwing::kFlagGivenPoses};
    DoorSwing* const swing = m_doorSwings->Add(request, m_definition);
    if (swing == nullptr)
        return;
    swing->m_startPose = startPose;
    swing->m_endPose = endPose;
    // Has to follow the two assignments, because Add received only the request and knows nothing
    // of the poses.
    swing->ComputeVelocities();
    AcquireNodePoses();
}

void StandardVehicle::AdvanceDoorSwings()
{
    if (m_doorSwings == nullptr)
        return;
    // The list goes back on the first step that finds it empty.
    if (m_doorSwings->GetCount() == 0)
    {
        ReleaseDoorSwings();
        return;
    }
    m_doorSwings->Advance();
}

// Returns true whenever the kind is one of the two door kinds, even if the request was dropped,
// because neither request method reports failure.
bool StandardVehicle::HandleDoorMessage(VehicleMessage& message)
{
    if (message.m_kind == kMessageSwingFractions)
    {
        const DoorSwingRequest request{int32_t(message.GetWord(1)), message.GetFloat(2), message.GetFloat(3),
                                       message.GetFloat(4),        message.GetFloat(5), int32_t(message.GetWord(6))};
        RequestDoorSwing(request);
        return true;
    }
    if (message.m_kind == kMessageSwingPoses)
    {
        // The start pose takes words 4 to 19 and the end pose words 20 to 35.
        RequestDoorSwingBetweenPoses(int32_t(message.GetWord(1)), message.GetFloat(2), message.GetFloat(3),
                                     ReadMatrix(message, 4), ReadMatrix(message, 20));
        return true;
    }
    return false;
}
