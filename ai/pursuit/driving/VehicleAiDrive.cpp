// The driving controller: the carrot along the local path and the controls that chase it.
#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/driving/DrivingTuning.h"
#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/pursuit/driving/VehicleAiAngles.h"
#include "ai/pursuit/navigation/TrailSet.h"
#include "core/maths/VehicleClassFunctions.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Moves a carrot along the local path or a trail and turns the vehicle's view of it into steer,
// drive, handbrake and handling factors. AdvanceCarrot places the carrot, on the target itself in
// close pursuit; Drive then measures it, may shift it sideways round blocked ground, picks
// reversing, forward driving or turning around, and writes the result. The two halves share the
// carrot, the local path and the drift, and much of the state carries over from one step to the
// next: the steer slew, the turn-around count, the probe's last side and the stuck window.
// Distances named Sq or compared with products of speeds are squared.
constexpr float kHalfTurn = std::numbers::pi_v<float>;
constexpr float kFourOverPi = 4.0f / kHalfTurn;
constexpr float kMaxSteer = 1.1f;
// Largest change of steer per driving step, so going from straight to the full 1.1 takes five
// steps.
constexpr float kSteerSlew = 0.25f;
// Taken off a forced start on each driving step: 240 lasts 48 steps, about two seconds at 24 steps
// a second.
constexpr uint8_t kForcedStartStep = 5;
constexpr uint32_t kStuckOutputs = 7;
constexpr float kHeavyInverseMass = 1.0f / 1100.0f;

bool HasFlag(const AiPursuitTargetRef* target, uint8_t flag)
{
    return target != nullptr && (target->m_flags & flag) != 0;
}

bool IsMotorbike(const VehicleBody& vehicle)
{
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    return definition != nullptr && IsMotorbikeClass(definition->GetVehicleClass());
}

float Square(float value)
{
    return value * value;
}
} // namespace

// The order matters: a vanished trail is dropped first because the helpers call Find on the trail
// set whenever m_trailFollowing is set, without testing for null. Close pursuit then overrides
// path following, and the carrot moves only once the vehicle has earned it.
void VehicleAi::AdvanceCarrot(const VehicleAiPose& pose, const Vector4& targetPoint, float targetHeading,
                              float targetSpeed, const VehicleAiAim& aim)
{
    m_closePursuit = false;
    TrailSet* const trails = m_shared.m_trails;
    if (m_trailFollowing && (trails == nullptr || trails->Find(m_trailId) == nullptr))
        m_trailFollowing = false;
    if (CloseInOnTarget(pose, targetPoint, targetHeading, targetSpeed, aim))
        return;
    if (m_local.IsEmpty())
        return;
    if (!TurnCarrotTowardsItsCell(pose))
    {
        // The carrot waits for the vehicle to catch up; the counter records how many steps it has
        // stood still.
        ++m_carrotIdle;
        return;
    }
    NavCell goal = m_local.Current();
    // False means the path has run out and EndCarrotAtPathEnd has already placed the carrot, so
    // moving it here would undo that.
    if (!FindCarrotGoal(targetPoint, targetHeading, targetSpeed, goal))
        return;
    const float limit = CarrotSpeedLimit(pose, targetPoint, targetHeading, targetSpeed, aim);

    const float gx = goal.m_x - m_carrot.m_x;
    const float gz = goal.m_z - m_carrot.m_z;
    const float toGoal = std::sqrt(gx * gx + gz * gz);
    m_carrot.m_speed = limit;
    if (toGoal <= 0.0f)
    {
        m_carrot.m_velocityX = m_carrot.m_velocityZ = 0.0f;
        return;
    }
    m_carrot.m_velocityX = gx / toGoal * limit;
    m_carrot.m_velocityZ = gz / toGoal * limit;
    // The carrot never runs past the cell it runs to.
    const float step = std::min(1.0f, limit / 24.0f / toGoal);
    m_carrot.m_x += gx * step;
    m_carrot.m_z += gz * step;
}

// Returns true when it has placed the carrot on the target, which ends AdvanceCarrot for this
// step. It needs m_record to be set, and a trail set whenever m_trailFollowing is true.
bool VehicleAi::CloseInOnTarget(const VehicleAiPose& pose, const Vector4& targetPoint, float targetHeading,
                                float targetSpeed, const VehicleAiAim& aim)
{
    // Close pursuit: the carrot sits on the target.
    if (m_target == nullptr)
        return false;
    const float speed = pose.m_speed;
    TrailSet* const trails = m_shared.m_trails;
    const bool headingAgrees =
        targetHeading < PursuitOrder::kNoHeading && std::fabs(WrapAngle(targetHeading - pose.m_heading)) < 0.5f * kHalfTurn;
    const float followDistance = m_record->m_kind == EAiControlKind_Object ? 50.0f : float(m_record->m_setting5);
    const float absTargetSpeed = std::fabs(targetSpeed);
    // The catch radius grows with the target's speed: about 3.9 m for a standing target, 17.7 m at
    // 10 m/s, and at most 26.5 m through the 700 limit. Fast targets with a following distance of
    // 10 or more are left to CarrotSpeedLimit, which keeps a gap instead of closing it.
    if (!(aim.m_targetDistanceSq < 3.0f * absTargetSpeed * absTargetSpeed + 15.0f && aim.m_targetDistanceSq < 700.0f &&
          headingAgrees && (followDistance < 10.0f || absTargetSpeed < 20.0f) &&
          (speed > 5.0f || m_local.m_straight != 0 || m_trailFollowing)))
        return false;
    m_carrot.m_x = targetPoint.x;
    m_carrot.m_z = targetPoint.z;
    m_carrot.m_speed = absTargetSpeed;
    m_closePursuit = true;
    NavTrail* const trail = m_trailFollowing ? trails->Find(m_trailId) : nullptr;
    if (trail != nullptr && trail->m_count > 0)
    {
        // Skipping to the trail's newest cell keeps the index beside the target, so trail
        // following does not run back over old cells when close pursuit ends.
        m_trailIndex = trail->m_count - 1;
        if (trail->m_cells[m_trailIndex].m_class != 0)
            m_trailFollowing = false;
    }
    else if (m_shared.m_followGrid != nullptr)
    {
        // The old path led to where the target was; a single cell under the target replaces it, so
        // later steps start from there.
        m_local.Clear();
        m_local.Append(m_shared.m_followGrid->Locate(targetPoint, m_order.m_cellClass, targetHeading, m_slotHint));
    }
    m_local.m_straight = 0;
    return true;
}

// Turns the carrot's heading toward its current cell and tells whether the carrot may advance. The
// heading is updated even when the carrot waits, because the driving step reads it in either case.
bool VehicleAi::TurnCarrotTowardsItsCell(const VehicleAiPose& pose)
{
    // The angles between vehicle, carrot and the cell the carrot runs to.
    const DrivingTuning& tuning = kDrivingTuning;
    const float speed = pose.m_speed;
    const float cx = m_carrot.m_x - pose.m_position.x;
    const float cz = m_carrot.m_z - pose.m_position.z;
    const float d = cx * cx + cz * cz;
    const float bearing = d < 0.01f ? pose.m_heading : HeadingOf(cx, cz);
    const NavCell& current = m_local.Current();
    const float fx = current.m_x - m_carrot.m_x;
    const float fz = current.m_z - m_carrot.m_z;
    const float forwardLength = std::sqrt(fx * fx + fz * fz);
    if (forwardLength > 0.0f)
    {
        m_carrot.m_forwardX = fx / forwardLength;
        m_carrot.m_forwardZ = fz / forwardLength;
        m_carrot.m_heading = HeadingOf(fx, fz);
    }
    else
    {
        m_carrot.m_forwardX = 0.0f;
        m_carrot.m_forwardZ = 0.0f;
    }
    // e compares the vehicle's heading with the carrot's, g the carrot's heading with the
    // direction from vehicle to carrot, and r the vehicle's heading with that direction.
    const float e = WrapAngle(pose.m_heading - m_carrot.m_heading);
    const float g = WrapAngle(m_carrot.m_heading - bearing);
    const float r = WrapAngle(pose.m_heading - bearing);

    const float leadFactor = speed < 0.0f ? tuning.m_leadFactorReverse : tuning.m_leadFactorForward;
    // This is a squared distance. At standstill without drift it is 4, so the carrot moves on once
    // the vehicle is within 2 m; speed and the drift left by the last forward step both widen it.
    const float lead = (leadFactor * speed * speed + 4.0f) * (2.0f * std::fabs(m_drift) + 1.0f);
    // Besides closeness, the carrot also advances when waiting would pull the vehicle off its way:
    // when the path turns back past it, or at speed when it lies well to the side of a vehicle
    // already facing along the path.
    return lead > d || (std::fabs(g) > tuning.m_carrotMisalignment && speed > 15.0f) ||
           std::fabs(g) > 0.5f * kHalfTurn || (std::fabs(e) < 0.7f && std::fabs(r) > 0.8f && speed > 15.0f);
}

// The caller fills goal with the local path's current cell, which stands unless a trail or a path
// advance replaces it. Returns false only when the path has ended.
bool VehicleAi::FindCarrotGoal(const Vector4& targetPoint, float targetHeading, float targetSpeed, NavCell& goal)
{
    // Where the carrot runs: the trail's cell, else the local path's.
    TrailSet* const trails = m_shared.m_trails;
    // 0.04375 is 1.05 times a 24th, so a cell counts as reached within slightly more than one step
    // at the record's speed: 1.75 m at 40 m/s.
    const float reach = Square(m_record->m_speed * 0.04375f);
    NavTrail* trail = m_trailFollowing ? trails->Find(m_trailId) : nullptr;
    if (trail != nullptr && trail->m_count > 0)
    {
        const NavCell& last = trail->m_cells[trail->m_count - 1];
        if (!m_local.Current().Matches(last))
        {
            // While a trail is followed the local path holds just the trail's last cell, so code
            // that reads the path's end still sees where the way leads.
            m_local.Clear();
            m_local.Append(last);
        }
        // The index is held within the current count, in case the trail now has fewer cells than
        // when the index was set.
        goal = trail->m_cells[std::min<uint32_t>(m_trailIndex, trail->m_count - 1)];
        if (Square(goal.m_x - m_carrot.m_x) + Square(goal.m_z - m_carrot.m_z) < reach)
        {
            if (m_trailIndex + 1 < trail->m_count)
                goal = trail->m_cells[++m_trailIndex];
            else if (last.m_class != 0)
                m_trailFollowing = false;
        }
        return true;
    }
    if (!(Square(goal.m_x - m_carrot.m_x) + Square(goal.m_z - m_carrot.m_z) < reach))
        return true;
    ++m_local.m_cursor;
    if (m_local.m_cursor >= m_local.m_count)
    {
        EndCarrotAtPathEnd(targetPoint, targetHeading, targetSpeed);
        return false;
    }
    goal = m_local.Current();
    if (goal.m_trail != NavCell::kNoTrail && trails != nullptr && trails->Find(goal.m_trail) != nullptr)
    {
        // The path has reached a cell that belongs to a trail. This step still runs to that cell;
        // the next one takes over from the trail's second cell. m_trailStarted also keeps
        // SeeCarrot from probing.
        m_trailFollowing = true;
        m_trailStarted = true;
        m_trailId = goal.m_trail;
        m_trailIndex = 1;
    }
    return true;
}

// Decides what the carrot does once the path is used up: jump to a target that is near the path's
// end, or stop on the last cell.
void VehicleAi::EndCarrotAtPathEnd(const Vector4& targetPoint, float targetHeading, float targetSpeed)
{
    m_local.m_cursor = m_local.m_count;
    const NavCell& last = m_local.Last();
    const float absTargetSpeed = std::fabs(targetSpeed);
    // The allowed gap is 3 m for a standing target and about 12.2 m at 10 m/s. Within it the old
    // plans are dropped, since the carrot no longer depends on them.
    if (m_target != nullptr &&
        Square(targetPoint.x - last.m_x) + Square(targetPoint.z - last.m_z) < 14.0f * absTargetSpeed + 9.0f)
    {
        m_carrot.m_x = targetPoint.x;
        m_carrot.m_z = targetPoint.z;
        m_carrot.m_speed = absTargetSpeed;
        if (targetHeading < PursuitOrder::kNoHeading)
            m_carrot.m_heading = m_carrot.m_startHeading = targetHeading;
        ClearPlans();
        m_local.m_straight = 0;
    }
    else
    {
        m_carrot.m_x = last.m_x;
        m_carrot.m_z = last.m_z;
        // With zero carrot speed DriveForward's speed formula makes the vehicle brake toward this
        // point instead of passing through it.
        m_carrot.m_speed = 0.0f;
        m_carrot.m_velocityX = 0.0f;
        m_carrot.m_velocityZ = 0.0f;
    }
}

float VehicleAi::CarrotSpeedLimit(const VehicleAiPose& pose, const Vector4& targetPoint, float targetHeading,
                                  float targetSpeed, const VehicleAiAim& aim) const
{
    // The carrot's speed: the smallest of its limits.
    float limit = 100.0f;
    if (HasFlag(m_target, EPursuitTargetFlag_Chase) && !HasFlag(m_target, EPursuitTargetFlag_CloseIn))
        limit = 0.0152f * aim.m_leadDistanceSq;
    // A path that deviates more is taken slower: 40 m/s at a deviation of 0.5, and no less than 25
    // from 1 upward.
    limit = std::min(limit, std::max(25.0f, 55.0f - 30.0f * m_local.m_deviation));
    if (m_target != nullptr)
    {
        const float follow = m_record->m_kind == EAiControlKind_Object ? 50.0f : float(m_record->m_setting5);
        const float s = std::fabs(targetSpeed);
        // k is the gap to keep, growing from 10 m at a target speed of 20 to the full following
        // distance at 50.
        const float k = (follow - 10.0f) * (s - 20.0f) / 30.0f + 10.0f;
        const bool headingAgrees =
            targetHeading < PursuitOrder::kNoHeading && std::fabs(WrapAngle(targetHeading - pose.m_heading)) < 0.5f * kHalfTurn;
        if (s > 20.0f && follow > 10.0f && headingAgrees)
        {
            const float toTarget = Square(targetPoint.x - m_carrot.m_x) + Square(targetPoint.z - m_carrot.m_z);
            // At gap k the carrot matches the target's speed and falls back when closer. With
            // follow 50 and the target at 35 m/s, k is 30: 30 m away allows 35 m/s, 15 m only
            // 8.75.
            limit = std::min(limit, k != 0.0f ? std::max(0.0f, toTarget * s / (k * k)) : 0.0f);
        }
    }
    return std::min({limit, m_record->m_speed, m_speedCap, 100.0f});
}

void VehicleAi::StopControls(VehicleBody& vehicle)
{
    VehicleControlRecord controls{};
    controls.m_handbrake = 1;
    m_lastControls = controls;
    // The slew starts from straight wheels when driving resumes.
    m_previousSteer = 0.0f;
    vehicle.ApplyControls(controls);
}

// Looks for blocked ground between vehicle and carrot, moves the carrot sideways at the nearest
// blockage, and returns that shift as a share of the carrot's distance, 0 when nothing was moved.
// The side and distance are remembered so that later steps keep to the same way round.
float VehicleAi::ProbeShift(const VehicleAiPose& pose, float carrotDistance, float carrotBearing)
{
    NavGrid* const grid = m_shared.m_followGrid;
    if (grid == nullptr || !m_follower || carrotDistance <= 6.0f)
        return 0.0f;
    // The grid is shared between vehicles, so this vehicle's obstacles and speed have to be set
    // before any cost is asked of it. The speed is the one DriveForward last aimed for, stored as
    // its inverse.
    grid->SetObstacles(&m_follower->GetObstacles());
    grid->SetTargetSpeed(m_timeFactor > 0.0f ? 1.0f / m_timeFactor : 0.0f);
    const float ux = (m_carrot.m_x - pose.m_position.x) / carrotDistance;
    const float uz = (m_carrot.m_z - pose.m_position.z) / carrotDistance;
    // p points to the side of positive angles.
    const float px = -uz;
    const float pz = ux;
    const float motionBearing = WrapAngle(pose.m_motionHeading - HeadingOf(ux, uz));
    const bool straight = std::fabs(motionBearing) < 0.2f;
    auto blocked = [&](float x, float z) {
        NavCell into = grid->Locate(Vector4{x, pose.m_position.y, z, 1.0f}, NavCell::kAnyClass, pose.m_heading, m_slotHint);
        NavCell from = m_ownCell;
        return grid->StepCost(from, into, 0.0f) >= 999998.0f;
    };
    // Costs are asked only beyond 8 m, so the distances tested are 9.6, 12, 14.4 and 16.8, as far
    // as they lie short of the carrot.
    for (float D = 2.4f; D < carrotDistance && D < 18.0f; D += 2.4f)
    {
        // The two points lie 2.4 m apart, 1.2 m to either side when the vehicle already moves
        // toward the carrot. Otherwise the pair follows a bow toward the present motion, widest
        // halfway: at D 9.6 of 19.2 with a motion bearing of 0.3, w is about 3.03, putting both
        // points on the negative side.
        const float w = straight ? 1.2f : 1.2f + std::sin(kHalfTurn * D / carrotDistance) * carrotDistance * motionBearing / kHalfTurn;
        const float ax = pose.m_position.x + ux * D;
        const float az = pose.m_position.z + uz * D;
        const bool first = D > 8.0f && blocked(ax - px * w, az - pz * w);
        const bool second = D > 8.0f && blocked(ax + px * (2.4f - w), az + pz * (2.4f - w));
        if (!first && !second)
            continue;
        // A blockage counts as the one handled before when it lies at a similar distance; on a
        // straight approach it may only have come nearer.
        const bool recent = straight ? (m_probeDistance >= D && m_probeDistance < D + 3.6f)
                                     : std::fabs(m_probeDistance - D) < 3.6f;
        const bool negativeRecent = m_probeShift < 0.0f && recent;
        const bool positiveRecent = m_probeShift > 0.0f && recent;
        float s = 0.0f;
        // One blocked side sends the carrot to the other, unless the last shift already went round
        // on the blocked side; then it holds that side with a wider shift, so the choice does not
        // flip from step to step.
        if (first && !second)
            s = negativeRecent && (straight || carrotBearing < 0.0f) ? -1.5f : 0.5f;
        else if (second && !first)
            s = positiveRecent && (straight || carrotBearing > 0.0f) ? 1.5f : -0.5f;
        else
            s = negativeRecent ? -1.5f : (positiveRecent ? 1.5f : (carrotBearing > 0.0f ? -1.5f : 1.5f));
        // Behind a moving target in close pursuit the shift is halved, which keeps the carrot
        // nearer to the target.
        const float W = m_closePursuit && m_target != nullptr && std::fabs(m_target->GetSpeed()) > 7.5f ? 0.45f : 0.9f;
        float k = 0.0f;
        const float clampedBearing = std::clamp(carrotBearing, -0.25f * kHalfTurn, 0.25f * kHalfTurn);
        if (straight)
        {
            const float side = s > 0.0f ? (2.4f - w) : -w;
            // Here only the sign of s counts. With bearing 0 the carrot moves about 3.69 m
            // sideways at any distance: 4.097 times W at 0.9.
            const float c = (side + (s > 0.0f ? 2.8970563f : -2.8970563f)) / carrotDistance;
            k = c + ((s > 0.0f) == (carrotBearing > 0.0f) ? 3.0f : 0.8276f) * clampedBearing;
        }
        else
            k = s * 2.4f / D;
        m_carrot.m_x += px * k * carrotDistance * W;
        m_carrot.m_z += pz * k * carrotDistance * W;
        m_probeShift = s;
        m_probeDistance = D;
        return k;
    }
    return 0.0f;
}

// Keeps m_bestDistance as the smallest squared distance to the destination so far and derives the
// arrival state from how the present one compares with it.
void VehicleAi::UpdateArrival()
{
    const VehicleAiPose pose = [this] {
        VehicleAiPose p;
        ReadPose(p);
        return p;
    }();
    const float x = Square(m_order.m_destination.x - pose.m_position.x) + Square(m_order.m_destination.z - pose.m_position.z);
    if (m_newOrder != 0)
    {
        m_bestDistance = x;
        m_newOrder = 0;
    }
    // Arrival begins within 2.4 m and holds out to 3.2 m, so small movements at the edge do not
    // toggle it.
    if ((m_arrival == 0 && x < 5.76f) || (m_arrival == 1 && x < 10.24f))
        m_arrival = 1;
    else if (x < m_bestDistance)
    {
        m_bestDistance = x;
        m_arrival = 0;
    }
    else if (x > m_bestDistance * 1.45f + 5.0f)
    {
        m_arrival = 2;
        m_bestDistance = 0.0f;
    }
    else
        m_arrival = 0;
}

void VehicleAi::Output(VehicleBody& vehicle, const VehicleControlRecord& controls)
{
    VehicleControlRecord written = controls;
    if (!std::isfinite(written.m_drive))
        written.m_drive = m_lastControls.m_drive;
    if (!std::isfinite(written.m_steer))
        written.m_steer = m_lastControls.m_steer;
    // The repaired record is stored, so a non-finite value is not carried into the next step's
    // fallback.
    m_lastControls = written;
    vehicle.ApplyControls(written);
}

// SeeCarrot must run before the drive is chosen, because every branch works from its measurements.
// The slew comes before HoldAtTarget, which straightens the wheels from the slewed value.
float VehicleAi::Drive(VehicleBody& vehicle, const VehicleAiPose& pose, const VehicleAiAim& aim)
{
    EaseForcedStarts();
    if (m_resynchronising != 0 || !m_drivingEnabled)
    {
        StopControls(vehicle);
        return 0.0f;
    }
    VehicleAiDriveStep step;
    SeeCarrot(pose, step);
    UpdateArrival();

    step.m_acceleration = m_record->m_accelerationFactor;
    step.m_traction = m_record->m_tractionFactor * 1.25f;
    ChooseDriveAndSteer(vehicle, pose, aim, step);
    float& steer = step.m_steer;
    float& drive = step.m_drive;
    float& acceleration = step.m_acceleration;
    VehicleControlRecord& controls = step.m_controls;

    // Steer slew.
    if (std::isfinite(steer))
        steer = std::clamp(std::clamp(steer, m_previousSteer - kSteerSlew, m_previousSteer + kSteerSlew), -kMaxSteer,
                           kMaxSteer);
    else
        steer = m_previousSteer;
    // Stored before the later halving and order scaling, so the slew runs on the unscaled steer.
    m_previousSteer = steer;

    if (HoldAtTarget(vehicle, pose, aim, step))
        return step.m_probe;

    if (m_local.m_straight != 0 && std::fabs(m_previousSteer) < 0.25f && m_turnAround == 0 &&
        std::fabs(aim.m_targetBearing) < 0.31415927f)
    {
        steer *= 0.5f;
        // The boost fades with the bearing to the carrot: with a factor of 1 it is 2 dead ahead,
        // 1.4 at 0.1 rad, and gone from about 0.17 rad.
        const float boost = m_record->m_accelerationFactor * (2.0f - 6.0f * step.m_absBearing);
        if (boost > 1.0f)
            acceleration = boost;
    }
    else
    {
        steer *= m_order.m_steerScale;
        drive *= m_order.m_driveScale;
    }

    // Escapes from a target that pins the vehicle.
    if (m_escapeBackward || m_escapeForward)
    {
        steer = 0.0f;
        drive = m_escapeBackward ? -1.0f : 1.0f;
        controls.m_handbrake = 0;
        // DetectStuck starts an escape with the target within 5 m; it ends beyond about 7.7 m,
        // leaving room before another can start.
        if (aim.m_targetDistanceSq > 60.0f)
            m_escapeBackward = m_escapeForward = false;
    }

    if (IsMotorbike(vehicle))
        drive = std::clamp(drive, -1.0f, 2.0f);
    controls.m_drive = drive;
    controls.m_steer = steer;
    vehicle.SetDriveScale(acceleration);
    vehicle.SetGripScale(step.m_traction);
    if (m_drivingEnabled)
        Output(vehicle, controls);
    else
        StopControls(vehicle);

    // The smaller inverse mass makes any vehicle below mass 1100 count as 1100 in the stuck test.
    DetectStuck(pose, aim, drive, std::min(kHeavyInverseMass, m_inverseMass));
    return step.m_probe;
}

void VehicleAi::EaseForcedStarts()
{
    if (!m_follower)
        return;
    m_follower->m_forceForwardStart = m_follower->m_forceForwardStart > kForcedStartStep
                                          ? uint8_t(m_follower->m_forceForwardStart - kForcedStartStep)
                                          : 0;
    m_follower->m_forceReverseStart = m_follower->m_forceReverseStart > kForcedStartStep
                                          ? uint8_t(m_follower->m_forceReverseStart - kForcedStartStep)
                                          : 0;
}

void VehicleAi::SeeCarrot(const VehicleAiPose& pose, VehicleAiDriveStep& step)
{
    const DrivingTuning& tuning = kDrivingTuning;
    const float speed = pose.m_speed;
    float& cx = step.m_carrotX;
    float& cz = step.m_carrotZ;
    float& carrotDistance = step.m_carrotDistance;
    float& Q = step.m_bearing;
    cx = m_carrot.m_x - pose.m_position.x;
    cz = m_carrot.m_z - pose.m_position.z;
    carrotDistance = std::sqrt(cx * cx + cz * cz);
    Q = carrotDistance < 0.1f ? 0.0f : HeadingLessBearing(pose.m_heading, cx, cz);

    // The probe for blocked ground ahead.
    if (m_record->m_thirdFactor > 0.0f && carrotDistance > 6.0f && !m_trailStarted)
    {
        // The probe may move the carrot, so offset, distance and bearing are measured again before
        // anything else uses them.
        step.m_probe = ProbeShift(pose, carrotDistance, Q);
        cx = m_carrot.m_x - pose.m_position.x;
        cz = m_carrot.m_z - pose.m_position.z;
        carrotDistance = std::sqrt(cx * cx + cz * cz);
        Q = carrotDistance < 0.1f ? 0.0f : HeadingLessBearing(pose.m_heading, cx, cz);
    }
    step.m_absBearing = std::fabs(Q);
    const float carrotBearing = carrotDistance < 0.1f ? pose.m_heading : HeadingOf(cx, cz);
    float farHeading = carrotBearing;
    if (!m_local.IsEmpty())
    {
        const NavCell& last = m_local.Last();
        const float lx = last.m_x - m_carrot.m_x;
        const float lz = last.m_z - m_carrot.m_z;
        // Nearer than about 2.4 m the path's end gives no dependable direction, so the carrot's
        // bearing stands in and the path counts as having no bend.
        if (lx * lx + lz * lz > 6.0f)
            farHeading = HeadingOf(lx, lz);
    }
    step.m_farHeading = farHeading;
    step.m_carrotHeadingOff = std::fabs(WrapAngle(m_carrot.m_heading - pose.m_heading));
    step.m_pathBend = std::fabs(WrapAngle(carrotBearing - farHeading));
    step.m_brakingDistance = tuning.m_brakingDistanceFactor * speed * speed;
}

void VehicleAi::ChooseDriveAndSteer(VehicleBody& vehicle, const VehicleAiPose& pose, const VehicleAiAim& aim,
                                    VehicleAiDriveStep& step)
{
    const float speed = pose.m_speed;
    const float N = step.m_absBearing;
    const float Q = step.m_bearing;
    // c is 0 at 45 degrees off, 1 at 90 and 3 straight behind.
    const float c = N * kFourOverPi - 1.0f;
    const bool carrotLeaves =
        m_carrot.m_velocityX * step.m_carrotX + m_carrot.m_velocityZ * step.m_carrotZ > 0.0f || m_carrot.m_speed < 2.5f;
    // The speed window widens with c: -3.3 to 1.7 m/s at 90 degrees, -10 to 5 straight behind, and
    // empty below 45 degrees. A faster vehicle brakes or turns around instead.
    if (-3.3333333f * c < speed && speed < 1.6666666f * c && m_turnAround == 0 && carrotLeaves)
    {
        // Reverse start.
        step.m_acceleration *= 1.5f;
        step.m_drive = std::fabs(m_previousSteer) > 0.5f ? -1.0f : -1.5f;
        step.m_steer = 0.0f;
    }
    else if (speed < 0.0f && carrotLeaves)
    {
        // Reversing.
        step.m_acceleration *= 1.5f;
        step.m_traction *= 1.5f;
        if (N > kHalfTurn / 3.0f)
        {
            step.m_drive = speed < -7.0f ? 0.0f : -1.0f;
            // Backward motion swings the nose the other way, so the steer takes the sign of the
            // bearing, opposite to forward driving.
            step.m_steer = Q > 0.0f ? kMaxSteer : -kMaxSteer;
        }
        else
        {
            // Nearly facing the carrot while still rolling back: full forward drive stops the
            // reverse, and the steer keeps its reversing sign until then.
            step.m_drive = 1.5f;
            step.m_steer = Q * kFourOverPi;
        }
    }
    else
        DriveForward(vehicle, pose, aim, step);
}

void VehicleAi::DriveForward(VehicleBody& vehicle, const VehicleAiPose& pose, const VehicleAiAim& aim,
                             VehicleAiDriveStep& step)
{
    const DrivingTuning& tuning = kDrivingTuning;
    const float speed = pose.m_speed;
    const float N = step.m_absBearing;
    const float Z = step.m_carrotHeadingOff;
    const float P = step.m_pathBend;
    const float V = step.m_brakingDistance;
    float& Q = step.m_bearing;
    float& steer = step.m_steer;
    float& drive = step.m_drive;
    float distance = step.m_carrotDistance;
    // The vehicle has overtaken a carrot that faces the same way. The negative distance lowers the
    // wanted speed so the carrot can get ahead, and steering by the far heading keeps TurnAround
    // from chasing it backwards.
    if (Z < 0.25f * kHalfTurn && N > 0.5f * kHalfTurn)
    {
        distance = -distance;
        Q = WrapAngle(pose.m_heading - step.m_farHeading);
    }
    m_drift = WrapAngle(pose.m_heading - pose.m_motionHeading);
    if (std::fabs(m_drift) > 100.0f * kHalfTurn / 180.0f)
        m_drift = 0.0f;
    // fs rises from 25 m/s and reaches 1 at 50; fa rises from a 22.5 degree bend and reaches 1 at
    // 45; fl falls from 1 at the lead point to 0 at 50 m. fa and fs together double the steer
    // gain, and the larger of fa and fl can halve the speed cap from 50 to 25.
    const float fs = std::max(0.0f, 0.04f * speed - 1.0f);
    const float fa = std::max(0.0f, P * 8.0f / kHalfTurn - 1.0f);
    const float fl = std::max(0.0f, 1.0f - 0.0004f * aim.m_leadDistanceSq);
    if (IsMotorbike(vehicle))
    {
        const PhysicsBody* const body = vehicle.GetPhysicsBody();
        const float yawRate = body != nullptr ? -body->GetAngularVelocity().y : 0.0f;
        // Motorbikes steer from the bearing and their turning rate instead of the drift, so the
        // rate damps the turn.
        steer = 1.3f * (yawRate - 3.0f * Q);
    }
    else
        steer = -(tuning.m_driftSteerGain * m_drift + Q) * kFourOverPi * (fa * fs + 1.0f);

    float target = 0.0f;
    const float cap = 50.0f / (std::max(fa, fl) + 1.0f);
    if (HasFlag(m_target, EPursuitTargetFlag_ForceCloseIn) && aim.m_targetDistanceSq < 1600.0f &&
        std::fabs(aim.m_targetBearing) < 0.5890486f)
        target = m_record->m_speed;
    else if (V > 0.0f)
        target = std::min((distance - V) / V * tuning.m_speedGain + m_carrot.m_speed, cap);
    else
        target = cap;
    target = std::clamp(target, 0.0f, 100.0f);
    m_timeFactor = target > 0.0f ? 1.0f / target : 0.0f;
    // Holding 20 m/s takes about 0.52 of drive, and braking starts only once speed exceeds the
    // wanted speed by a seventh.
    const float demand = (8.0f * target - 7.0f * speed) / 38.5f;
    if (std::fabs(m_drift) > 10.0f * kHalfTurn / 180.0f && speed > 20.0f)
        drive = std::clamp(demand, 0.0f, 1.1f);
    else if (demand >= 0.0f)
        drive = std::min(demand, 1.1f);
    else if (demand <= -1.1f)
        drive = -1.1f;
    else
    {
        // Partial braking is made of full pulses over ten steps: a demand of -0.5 brakes in five
        // of them and coasts in the rest.
        drive = float(m_brakePulse % 10) < -10.0f * demand ? -1.0f : 0.0f;
        ++m_brakePulse;
    }
    if (N < 0.25f * kHalfTurn)
    {
        step.m_traction = m_record->m_tractionFactor * 1.75f;
        // Gives a strong launch when the carrot is roughly ahead: below 10 m/s dead ahead, below 5
        // at 22.5 degrees off.
        if (speed < 10.0f * (1.0f - N * kFourOverPi))
            drive = 1.25f;
    }
    TurnAround(pose, step);
}

// Overrides the forward steer and drive for a tight turn. The wish must hold for several steps in
// a row to begin, but once begun the turn goes on until its own exit test passes.
void VehicleAi::TurnAround(const VehicleAiPose& pose, VehicleAiDriveStep& step)
{
    const DrivingTuning& tuning = kDrivingTuning;
    const float speed = pose.m_speed;
    const float Q = step.m_bearing;
    const float Z = step.m_carrotHeadingOff;
    float& drive = step.m_drive;
    const float r = Q;
    const bool sameSide = (r > 0.0f) == (WrapAngle(pose.m_heading - m_carrot.m_heading) > 0.0f);
    const bool wanted = !m_local.IsEmpty() &&
                        (std::fabs(r) > 0.5f * kHalfTurn ||
                         (std::fabs(r) > tuning.m_turnAroundBearing && Z > tuning.m_turnAroundCarrotHeading && sameSide));
    m_turnAroundCount = wanted ? m_turnAroundCount + 1 : 0;
    if (m_turnAround == 0 && m_turnAroundCount > uint32_t(tuning.m_turnAroundConfirmations))
        m_turnAround = 1;
    if (m_turnAround == 0)
        return;
    // Full lock, reached through the slew below like every other steer.
    step.m_steer = Q < 0.0f ? 1.0f : -1.0f;
    if (speed > 25.0f)
        drive = -1.0f;
    else if (speed > 15.0f)
        drive = 1.5f - 0.1f * speed;
    else if (speed > 7.5f)
        drive = 0.0f;
    else
    {
        drive = 1.0f;
        step.m_controls.m_burnOut = 1.0f;
    }
    // The exit is tested after the controls are set, so this step still turns; the next one drives
    // normally.
    if ((speed > 7.5f && std::fabs(m_drift) > tuning.m_turnAroundExitDriftPerSpeed * speed) ||
        std::fabs(r) < tuning.m_turnAroundExitBearing)
    {
        m_turnAround = 0;
        m_turnAroundCount = 0;
    }
}

// Returns true only when the vehicle has been stopped and its controls are already written, so
// Drive must not write them again. On false the changed drive, steer and handbrake go on through
// Drive's later steps.
bool VehicleAi::HoldAtTarget(VehicleBody& vehicle, const VehicleAiPose& pose, const VehicleAiAim& aim,
                             VehicleAiDriveStep& step)
{
    // Stopping at the target.
    if (m_target == nullptr)
        return false;
    const float speed = pose.m_speed;
    const bool stopMode = HasFlag(m_target, EPursuitTargetFlag_CloseIn);
    bool hold = false;
    if (stopMode && aim.m_targetDistanceSq < 15.0f)
        hold = true;
    else if (!stopMode && aim.m_targetDistanceSq < 1.0f)
    {
        // Brakes in proportion to speed and switches to the handbrake below 2 m/s.
        step.m_drive = -0.025f * speed;
        hold = std::fabs(step.m_drive) < 0.05f;
    }
    if (!hold)
        return false;
    // The wheels come straight within the slew.
    step.m_drive = 0.0f;
    // From a steer of 0.6 this gives 0.35, then 0.1, then 0.
    step.m_steer = std::clamp(0.0f, m_previousSteer - kSteerSlew, m_previousSteer + kSteerSlew);
    m_previousSteer = step.m_steer;
    step.m_controls.m_handbrake = 1;
    if (!(std::fabs(speed) < 0.5f))
        return false;
    if (std::fabs(speed) < 0.05f)
        m_record->m_arrived = 1;
    vehicle.SetDriveScale(step.m_acceleration);
    vehicle.SetGripScale(step.m_traction);
    StopControls(vehicle);
    return true;
}

// Sums the drive over seven slow steps and compares the speed it should have gained with the
// change seen. Too little change means the vehicle is pushing against something, and it is sent
// the other way.
void VehicleAi::DetectStuck(const VehicleAiPose& pose, const VehicleAiAim& aim, float drive, float inverseMass)
{
    const bool forced = m_follower && (m_follower->m_forceForwardStart != 0 || m_follower->m_forceReverseStart != 0);
    // An escape or forced start already under way is given time to work before another is judged.
    if (forced || m_escapeForward || m_escapeBackward)
        return;
    const float speed = pose.m_speed;
    const bool slow = std::fabs(speed) < 2.5f ||
                      (m_target != nullptr && std::fabs(speed) < 7.5f && aim.m_targetDistanceSq < 25.0f);
    if (!slow)
    {
        m_pushSum = 0.0f;
        m_pushCount = 0;
        m_referenceSpeed = speed;
        return;
    }
    m_pushSum += drive;
    if (++m_pushCount < kStuckOutputs)
        return;
    const bool targetNear = m_target != nullptr && aim.m_targetDistanceSq < 25.0f;
    // Seven steps of full drive at mass 1260 should change the speed by 0.7 m/s; a smaller change
    // counts as stuck.
    if (std::fabs(m_pushSum) * inverseMass * 126.0f > std::fabs(speed - m_referenceSpeed))
    {
        bool acted = false;
        // Net pushes within 0.5 are too weak to tell a blocked vehicle from one standing on
        // purpose.
        if (m_pushSum < -0.5f)
        {
            if (targetNear)
                m_escapeForward = true;
            else if (m_follower)
                m_follower->m_forceForwardStart = kForcedStart;
            acted = true;
        }
        else if (m_pushSum > 0.5f)
        {
            if (targetNear)
                m_escapeBackward = true;
            else if (m_follower)
                m_follower->m_forceReverseStart = kForcedStart;
            acted = true;
        }
        if (acted)
        {
            if (m_trailFollowing)
            {
                // On a trail the carrot is pulled back to the vehicle and the trail is kept, while
                // Resync drops the local path.
                m_carrot.m_x = pose.m_position.x;
                m_carrot.m_z = pose.m_position.z;
            }
            else
                Resync();
        }
    }
    m_pushSum = 0.0f;
    m_pushCount = 0;
    m_referenceSpeed = speed;
}
