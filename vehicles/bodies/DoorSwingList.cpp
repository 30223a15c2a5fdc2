/*
 * Runs the timing of door swings and works out, for each one, the constant velocities that carry
 * the door from its start pose to its end pose. Add turns a request into a record through
 * DoorSwing::Fill, which builds both poses about the hinge axis and finishes with
 * ComputeVelocities; Advance then counts the delay down and, after it, the time left. Live records
 * are packed at the front of the array in no order, so an index or pointer to one holds only until
 * the next removal.
 */
#include "vehicles/bodies/DoorSwingList.h"

#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehiclePartRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
/// A swing that ends no later than the new one starts (within this) is kept.
constexpr float kOverlapMargin = 0.00001f;
// A duration this close to 0 is replaced by one step, which keeps 1 / duration finite.
constexpr float kNearlyZeroDuration = 0.00001f;
/// Row dot products at or below this are a half turn.
constexpr float kHalfTurnDot = -0.99999f;
constexpr float kUnturnedMargin = 0.00001f;
/// Time left within this of 0 after a step is 0 (the step sum carries rounding).
constexpr float kTimeRounding = 1e-5f;
/// A row turned by less than this (cross product length) does not turn.
constexpr float kNoTurn = 1e-6f;
} // namespace

Matrix44 HingeRotation(const Vector4& axis, float angle)
{
    return Matrix44::FromQuaternionAndPosition(Quaternion::FromAxisAngle(axis, angle),
                                               Vector4{0.0f, 0.0f, 0.0f, 1.0f});
}

// The fraction is not clamped: 0.5 gives 45 degrees and a negative one turns the other way.
float OpeningAngle(float fraction)
{
    return fraction * std::numbers::pi_v<float> / 2.0f;
}

void DoorSwing::Fill(const DoorSwingRequest& request, const Vector4& hingeAxis)
{
    m_key = request.m_key;
    m_delay = request.m_delay;
    m_start = request.m_start;
    m_end = request.m_end;
    m_flags = request.m_flags;
    const float duration =
        std::fabs(request.m_duration) < kNearlyZeroDuration ? DoorSwingList::kStep : request.m_duration;
    m_rate = 1.0f / duration;
    // The first step counts as already under way, so a swing of 0.5 s starts with a rate of 2 and
    // about 0.4917 s left; Find adds the step back and reports 0.5. A swing of a single step
    // starts with nothing left.
    m_timeLeft = duration - DoorSwingList::kStep;
    // With given poses the record keeps the poses it already holds and the velocities below come
    // from those, so a caller that sets the poses afterwards has to run ComputeVelocities again.
    if ((m_flags & kFlagGivenPoses) == 0)
    {
        m_startPose = HingeRotation(hingeAxis, OpeningAngle(m_start));
        m_endPose = HingeRotation(hingeAxis, OpeningAngle(m_end));
    }
    ComputeVelocities();
}

void DoorSwing::ComputeVelocities()
{
    m_linearVelocity = m_endPose.m_rows[3].Subtract(m_startPose.m_rows[3]).Scale3(m_rate);
    m_angularVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    float dots[3];
    int32_t turned = 0;
    // Looks for the row that turns most, the one with the smallest dot product. A quarter turn
    // about the upright axis gives dots of 0, 1 and 0, so row 0 is chosen and row 1, the axis
    // itself, is passed over.
    for (int32_t row = 0; row < 3; ++row)
    {
        dots[row] = m_startPose.m_rows[row].Dot3(m_endPose.m_rows[row]);
        if (dots[row] < dots[turned])
            turned = row;
    }
    // Rounding can push the dot product of two unit rows slightly past 1, where acos has no
    // result.
    const float d = std::clamp(dots[turned], -1.0f, 1.0f);
    Vector4 axis;
    float angle = 0.0f;
    if (d <= kHalfTurnDot)
    {
        // A half turn: the cross product says nothing; the row that stays put is the axis.
        int32_t still = -1;
        for (int32_t row = 0; row < 3 && still < 0; ++row)
            if (std::fabs(dots[row] - 1.0f) <= kUnturnedMargin)
                still = row;
        if (still < 0)
            return;
        axis = m_startPose.m_rows[still];
        angle = std::numbers::pi_v<float>;
    }
    else
    {
        axis = m_startPose.m_rows[turned].Cross(m_endPose.m_rows[turned]);
        const float length = axis.Length3();
        // No row turns (start = end): the door stands still.
        if (!(length > kNoTurn))
            return;
        axis = axis.Scale3(1.0f / length);
        angle = std::acos(d);
    }
    // A quarter turn in 0.5 s gives 1.5708 * 2, about 3.14 rad/s along the axis.
    m_angularVelocity = axis.Scale3(angle * m_rate);
}

// A swing whose time has run out is still found until Advance removes it, and then reports one
// step left.
int32_t DoorSwingList::Find(int32_t key, DoorSwingValues* out) const
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const DoorSwing& swing = m_swings[i];
        if (swing.m_key != key || !swing.IsRunning())
            continue;
        if (out != nullptr)
            *out = DoorSwingValues{swing.m_start, swing.m_end, swing.m_timeLeft + kStep, 1.0f / swing.m_rate};
        return i;
    }
    if (out != nullptr)
        *out = DoorSwingValues{};
    return -1;
}

// Moving the last record into the gap changes that record's index. Loops that remove therefore
// walk from the back, where the record moved in has already been visited.
void DoorSwingList::RemoveAt(int32_t i)
{
    m_swings[i] = m_swings[m_count - 1];
    --m_count;
}

// The search for a running swing needs its own pass: a removal in the first one could move the
// record and make an index found earlier wrong.
int32_t DoorSwingList::CancelPending(int32_t key)
{
    for (int32_t i = m_count - 1; i >= 0; --i)
        if (m_swings[i].m_key == key && m_swings[i].m_delay != 0.0f)
            RemoveAt(i);
    for (int32_t i = m_count - 1; i >= 0; --i)
        if (m_swings[i].m_key == key && m_swings[i].m_timeLeft > 0.0f)
            return i;
    return -1;
}

DoorSwing* DoorSwingList::Add(const DoorSwingRequest& request, const VehicleDefinition* definition)
{
    for (int32_t i = m_count - 1; i >= 0; --i)
    {
        const DoorSwing& swing = m_swings[i];
        // Both sides are times from now. A swing with 0.3 s left survives a request delayed by 0.5
        // s, and the new one queues behind it; against a delay of 0.1 s it is removed.
        if (swing.m_key == request.m_key && swing.m_delay + swing.m_timeLeft > request.m_delay + kOverlapMargin)
            RemoveAt(i);
    }
    // Tested after the removals, so a swing that replaces another of the same door fits even into
    // a full list.
    if (m_count >= kMaxSwings)
        return nullptr;
    DoorSwing& swing = m_swings[m_count++];
    swing.Fill(request, HingeAxisOfDoor(definition, request.m_key));
    return &swing;
}

void DoorSwingList::Advance(float step)
{
    for (int32_t i = m_count - 1; i >= 0; --i)
    {
        DoorSwing& swing = m_swings[i];
        // Delay and swing time never share a step: the step that brings the delay to 0 leaves the
        // time left untouched.
        if (swing.m_delay > 0.0f)
            swing.m_delay = swing.m_delay - step > kTimeRounding ? swing.m_delay - step : 0.0f;
        else if (swing.m_timeLeft <= 0.0f)
            RemoveAt(i);
        else
            swing.m_timeLeft = swing.m_timeLeft - step > kTimeRounding ? swing.m_timeLeft - step : 0.0f;
    }
}

Vector4 DoorSwingList::HingeAxisOfDoor(const VehicleDefinition* definition, int32_t key)
{
    const Vector4 upright{0.0f, 1.0f, 0.0f, 0.0f};
    if (definition == nullptr)
        return upright;
    const VehicleModelResource& model = definition->GetModel();
    for (uint32_t n = 0; n < model.GetNodeCount(); ++n)
    {
        const VehicleModelNode& node = *model.GetNode(int32_t(n));
        if (node.m_kind != kPartNodeKindBody || node.m_id != key)
            continue;
        const int32_t pose = definition->GetPoseIndex(int32_t(n));
        // A node without a pose lets the search go on to another node with the same key, while a
        // pose without a pivot ends it with the upright axis.
        if (pose < 0)
            continue;
        const VehicleModelAttachPoint* const pivot = definition->GetPivot(pose);
        if (pivot == nullptr)
            return upright;
        const Vector4 axis{pivot->m_axis[0], pivot->m_axis[1], pivot->m_axis[2], 0.0f};
        // An axis of no length cannot turn anything.
        return axis.Length3() > kNoTurn ? axis.Scale3(1.0f / axis.Length3()) : upright;
    }
    return upright;
}
