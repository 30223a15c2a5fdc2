// Getting out of a car from the seat: planning the way out, waiting, putting the character
// outside at once, or handing it to the on-foot controller with the planned path.
#include "vehicle_use/CarRideController.h"

#include "core/app/seams/CharacterInterface.h"
#include "physics/world/PhysicsBody.h"
#include "vehicle_use/RideBody.h"
#include "vehicle_use/RideCharacter.h"
#include "vehicle_use/RideLeaving.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/StandingSpots.h"
#include "vehicle_use/VehicleApproachPath.h"
#include "vehicle_use/VehicleDoorCommands.h"
#include "vehicle_use/VehicleFramePoints.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kStopSpeedSquared = 0.25f;
constexpr float kBailOutSpeedSquared = 25.0f;
constexpr float kCos30 = 0.8660254f;
constexpr float kCos45 = 0.70710677f;
// Ten degrees in radians, with five degrees below; BeginLeaving holds the length of the angular
// velocity against one of them.
constexpr float kSpinFast = 0.17453292f;
constexpr float kSpinSlow = 0.08726646f;
constexpr float kSideExitYaw = 1.0471976f;
constexpr float kReachScale = 1.732051f;
constexpr float kExitGroundRaise = 0.15f;
constexpr float kExitGroundReach = 0.3f;
constexpr float kSideDrop = 1.6f;
constexpr float kSideReach = 0.42f;
constexpr float kInsideMargin = 0.00001f;
constexpr float kYawTurned = 0.00001f;
constexpr uint32_t kGroundMask = 32;
constexpr uint32_t kExitGroundMask = 207;
constexpr uint32_t kAllMask = 511;
constexpr int32_t kDeadOffsetClip = 152;
constexpr int32_t kAliveOffsetClip = 154;
constexpr int32_t kBailOutOffsetClip = 159;
constexpr int32_t kWheelStartCue = 14;
constexpr int32_t kPulledOut = 1;
constexpr float kDoorSwingFirst = 0.8f;
constexpr float kDoorSwingSecond = 0.65f;

using VehicleFramePoints::Dir;
using VehicleFramePoints::Point;

/// The facing flattened and made unit; one with no horizontal part keeps the fallback.
Vector4 FlatFacing(const Vector4& v, const Vector4& fallback)
{
    // Dropping y before measuring keeps the result level: (3, 5, 4) has a flat length of 5 and
    // gives (0.6, 0, 0.8). A vertical vector has flat length 0 and would otherwise be divided by
    // zero.
    const Vector4 flat{v.x, 0.0f, v.z, 0.0f};
    const float length = flat.Length3();
    return length > 0.0f ? flat.Scale3(1.0f / length) : fallback;
}

// The pairing is one-sided at the front: seat 0 gives 1, but seat 1 gives -1, while 2-3, 4-5 and
// 6-7 swap both ways. Callers must treat -1 as no seat to fall back on.
int32_t MirrorSeat(int32_t seat)
{
    switch (seat)
    {
    case 0:
        return 1;
    case 2:
        return 3;
    case 3:
        return 2;
    case 4:
        return 5;
    case 5:
        return 4;
    case 6:
        return 7;
    case 7:
        return 6;
    default:
        return -1;
    }
}

// One blocked result out of the two swing values is enough to rule the door out.
bool DoorSwingBlocked(VehicleBody& vehicle, int32_t seat)
{
    const int32_t door = GetSeatDoorNode(seat);
    return vehicle.IsDoorBlocked(door, kDoorSwingFirst) || vehicle.IsDoorBlocked(door, kDoorSwingSecond);
}

/// An orthonormal frame from the matrix's forward row stood on the up vector: right = up x forward
/// ((1, 0, 0) when nearly zero), forward = right x up; no translation.
void FrameOnUp(Matrix44& out, const Matrix44& matrix, const Vector4& up)
{
    // The floor on the length turns a zero up vector into a zero row instead of dividing by zero;
    // the cross product below is then zero too and takes the (1, 0, 0) fallback.
    const Vector4 u = Dir(up).Scale3(1.0f / std::max(Dir(up).Length3(), 0.00001f));
    Vector4 right = u.Cross(Dir(matrix.m_rows[2]));
    const float length = right.Length3();
    right = length > 0.00001f ? right.Scale3(1.0f / length) : Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    out = Matrix44::Identity();
    out.m_rows[0] = right;
    out.m_rows[1] = u;
    // Forward is rebuilt from the other two rows, so the part of the input forward that ran along
    // up is lost. Up (0, 1, 0) with forward (0, 0.6, 0.8) gives forward (0, 0, 1).
    out.m_rows[2] = right.Cross(u);
    out.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

const PhysicsBody* OwnBody(const VehicleBody& vehicle)
{
    const VehicleDynamics* const dynamics = vehicle.GetDynamics();
    return dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
}
} // namespace

// Applies a fresh control record in which just the handbrake is set, so input held while seated
// doesn't stay on the vehicle. The cue goes out for seat position 1 alone, which means m_body must
// still describe the seat being left.
void CarRideController::ClearControls(VehicleBody& vehicle)
{
    VehicleControlRecord controls;
    controls.m_handbrake = 1;
    vehicle.ApplyControls(controls);
    if (m_body->m_seatPosition == 1)
        SendVehicleCue(vehicle, kWheelStartCue);
}

// Returns the seat whose side can be used, which may differ from the character's own, or a
// negative number when there is none. The path is written in place, and after a failure it can
// hold values from the last attempt, or the caller's values if no attempt was made.
int32_t CarRideController::PlanApproach(ApproachPath& path)
{
    RideBody& b = *m_body;
    VehicleBody* const vehicle = b.m_currentVehicle;
    const int32_t seat = b.m_seatType;
    if (vehicle == nullptr || seat < 0 || seat > 7)
        return seat > 7 ? -2 : -1;
    int32_t offsetClip = -1;
    // Being pulled out takes precedence over speed, so the bail-out clip is chosen only for other
    // requests. With -1 no clip applies and the target stays at zero.
    if (b.m_requestedVehicleAction == kPulledOut)
        offsetClip = b.m_health == 0.0f ? kDeadOffsetClip : kAliveOffsetClip;
    else if (std::fabs(vehicle->GetSpeed()) >= kBailOutSpeed)
        offsetClip = kBailOutOffsetClip;
    Matrix44 matrix;
    vehicle->GetMatrix(matrix);
    // True while the vehicle's up axis points above the horizon. The door swing test counts only
    // then; on its roof or past its side a vehicle is planned without it.
    const bool upright = matrix.m_rows[1].y > 0.0f;
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    // Each attempt must start from the caller's attitude, because planning the first seat can
    // leave its own result in the path before the mirror seat is tried.
    const int32_t attitudeIn = path.m_attitude;
    auto tryPlan = [&](int32_t s) {
        Vector4 target{0.0f, 0.0f, 0.0f, 0.0f};
        if (offsetClip >= 0)
        {
            const Vector4 displacement =
                m_rider != nullptr ? m_rider->GetSeatClipDisplacement(offsetClip, s) : Vector4{};
            // The seat offset and the clip's displacement are both in vehicle space, so they are
            // added first and moved into the world together.
            target = matrix.TransformPoint(Point(GetSeatOffset(s, vehicle).Add3(displacement)));
        }
        path.m_attitude = attitudeIn;
        if (!ComputeVehicleApproachPath(vehicle, m_character, s, up, target, path, GetWorldApproachProbes()))
            return false;
        // Someone being pulled out is accepted without asking whether the stand point is occupied;
        // for others an occupied point fails the attempt.
        if (b.m_requestedVehicleAction == kPulledOut)
            return true;
        return m_rider == nullptr || !m_rider->IsSomeoneStandingAt(path.m_standPoint);
    };
    // A blocked door skips the planning call altogether, so the path is still untouched when the
    // mirror seat gets its turn.
    if (!(upright && DoorSwingBlocked(*vehicle, seat)) && tryPlan(seat))
        return seat;
    // Seat 0 may fall back to seat 1, but seat 1 never falls back to seat 0.
    if (seat == 1)
        return -1;
    const int32_t mirror = MirrorSeat(seat);
    if (mirror < 0 || (upright && DoorSwingBlocked(*vehicle, mirror)))
        return -1;
    return tryPlan(mirror) ? mirror : -1;
}

// The normal comes back in the vehicle's own axes, so its y tells how far the ground leans away
// from the vehicle's up axis, not from the world's. A car parked flat on a steep slope gives y =
// 1. When nothing is hit the normal stays (0, 1, 0) and the result is false, so callers must look
// at the result first.
bool CarRideController::FindExitGround(VehicleBody* vehicle, int32_t seatType, Vector4& outNormal)
{
    outNormal = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    if (vehicle == nullptr || seatType < 0)
        return false;
    Matrix44 matrix;
    vehicle->GetMatrix(matrix);
    Vector4 from = SeatApproachPointInWorld(seatType, vehicle, &matrix, 1);
    // The raise keeps the ray from starting in the ground and uses up part of its length. For a
    // vehicle 1.5 high the ray is 1.8 long and ends 1.65 below the approach point.
    from.y += kExitGroundRaise;
    const ApproachRayHit hit = GetWorldApproachProbes().CastRay(
        from, Vector4{0.0f, -1.0f, 0.0f, 0.0f}, vehicle->GetDimensions().y + kExitGroundReach, OwnBody(*vehicle),
        kExitGroundMask);
    if (!hit.m_hit)
        return false;
    outNormal = Vector4{hit.m_normal.Dot3(matrix.m_rows[0]), hit.m_normal.Dot3(matrix.m_rows[1]),
                        hit.m_normal.Dot3(matrix.m_rows[2]), 0.0f};
    return true;
}

// Looks for a place beside the vehicle by finding ground below the approach point, then checking
// the line from the seat to that ground. True doesn't promise a new stand point: with no ground
// found, the path goes back as it came. False can also leave parts of the path changed.
bool CarRideController::PlanSideExit(VehicleBody* vehicle, int32_t seatType, const Vector4& up,
                                     const Vector4& groundUp, float yaw, ApproachPath& path)
{
    if (vehicle == nullptr || seatType < 0)
        return false;
    ApproachProbes& probes = GetWorldApproachProbes();
    const Vector4 dimensions = vehicle->GetDimensions();
    // Half of this reach is used in both casts. For a vehicle 1.8 wide and 1.5 high it is 3.118,
    // so the ground ray is 1.559 + 1.6 = 3.159 long and the ray from the seat 1.979.
    const float reach = std::max(dimensions.x, dimensions.y) * kReachScale;
    Matrix44 matrix;
    vehicle->GetMatrix(matrix);
    Vector4 f = Dir(matrix.m_rows[2]);
    if (std::fabs(yaw) > kYawTurned)
    {
        const float c = std::cos(yaw);
        const float s = std::sin(yaw);
        // Turns the forward axis about the world's vertical: (0, 0, 1) turned by 60 degrees
        // becomes (0.866, 0, 0.5). The y part is kept.
        f = Vector4{f.x * c + f.z * s, f.y, -f.x * s + f.z * c, 0.0f};
    }
    Matrix44 source = matrix;
    source.m_rows[2] = f;
    Matrix44 frame;
    FrameOnUp(frame, source, groundUp);
    // FrameOnUp leaves the position at zero, so it has to be put back before seat points are taken
    // from the frame.
    frame.m_rows[3] = matrix.m_rows[3];
    const Vector4 seatPoint = GetSeatPointInFrame(frame, seatType, vehicle->GetDefinition());
    Vector4 approach = SeatApproachPointInWorld(seatType, vehicle, &frame, 1);
    // Starting at seat height makes the downward ray cover the whole drop from the seat to the
    // ground.
    approach.y = seatPoint.y;
    const Vector4 down{0.0f, -1.0f, 0.0f, 0.0f};
    const ApproachRayHit ground = probes.CastRay(approach, down, reach * 0.5f + kSideDrop, OwnBody(*vehicle), kGroundMask);
    if (!ground.m_hit)
        return true;
    path.m_poseUp = ground.m_normal;
    const Vector4 candidate = Point(ground.m_point);
    const Vector4 toward = Dir(candidate.Subtract(seatPoint));
    const float distance = toward.Length3();
    const Vector4 direction = distance > 0.0f ? toward.Scale3(1.0f / distance) : Vector4{};
    // The cast needs a direction, so it is skipped when seat and ground point coincide. Its length
    // is fixed, not the distance to the candidate, so it can also hit something beyond the
    // candidate.
    const ApproachRayHit way = distance > 0.0f ? probes.CastRay(seatPoint, direction, reach * 0.5f + kSideReach,
                                                                OwnBody(*vehicle), kAllMask)
                                               : ApproachRayHit{};
    // A way out with no horizontal part keeps the vehicle's backward axis as the facing.
    const Vector4 backward = Dir(matrix.m_rows[2]).Scale3(-1.0f);
    if (!way.m_hit)
    {
        path.m_standPoint = candidate;
        path.m_facing = FlatFacing(toward, backward);
        return true;
    }
    // A hit that carries a physics body ends the attempt; only hits without one can become the
    // stand point.
    if (way.m_body != nullptr)
        return false;
    Matrix44 inverse;
    inverse.AssignAffineInverse(matrix);
    // In vehicle space the hit can be held against half the dimensions. A point inside the box
    // would put the character within the vehicle; one on its surface passes, since the margin
    // shrinks the box slightly.
    const Vector4 local = inverse.TransformPoint(Point(way.m_point));
    if (std::fabs(local.x) < dimensions.x * 0.5f - kInsideMargin &&
        std::fabs(local.y) < dimensions.y * 0.5f - kInsideMargin &&
        std::fabs(local.z) < dimensions.z * 0.5f - kInsideMargin)
        return false;
    path.m_standPoint = Point(way.m_point);
    path.m_facing = FlatFacing(Dir(way.m_point.Subtract(seatPoint)), backward);
    // The surface must lie within 45 degrees of up: level ground gives 1 and passes, a wall gives
    // 0 and fails. The path has already been changed by then.
    return way.m_normal.Dot3(up) >= kCos45;
}

// Each call ends in one of three ways: a plain return that leaves the character seated with the
// request intact, so that a later call can try again; ExitAtOnce; or NormalExit. Characters
// outside the players list go out at once when no way is planned, where a player may have to wait.
void CarRideController::BeginLeaving()
{
    if (m_body == nullptr || m_character == nullptr)
        return;
    RideBody& b = *m_body;
    if (b.m_linkedVehicle != nullptr)
        return;
    VehicleBody* const vehicle = b.m_currentVehicle;
    const Matrix44& own = b.m_worldMatrix;
    // The path starts from the character's own position and facing, so an exit at once still has a
    // pose to use if planning wrote nothing.
    ApproachPath path;
    path.m_poseUp = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    path.m_facing = Dir(own.m_rows[2]);
    path.m_standPoint = Point(own.m_rows[3]);
    path.m_attitude = EVehicleAttitude_None;
    Matrix44 vm = Matrix44::Identity();
    if (vehicle != nullptr)
        vehicle->GetMatrix(vm);
    path.m_groundUp = vehicle != nullptr ? Dir(vm.m_rows[1]) : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    bool atOnce = false;
    bool sideExit = false;
    Vector4 v{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t planned = b.m_seatType;
    if (vehicle != nullptr)
    {
        vehicle->GetVelocity(v);
        planned = PlanApproach(path);
    }
    else
        return NormalExit(vehicle, planned, path, false);
    const float speedSquared = Dir(v).Dot3(Dir(v));
    const int32_t attitude = path.m_attitude;
    const bool player = IsInPlayersList();
    const int32_t seat = b.m_seatType;
    bool spinCheck = false;
    if (!player)
    {
        atOnce = planned < 0;
        if (!atOnce && planned != seat)
        {
            const bool wheel = b.m_seatPosition == 1;
            const bool plannedWheel = planned == 0;
            // Changing sides counts as impossible when it leads from the wheel to a taken seat, or
            // to the wheel while someone sits there.
            atOnce = (wheel && !plannedWheel && !IsSeatFree(planned)) ||
                     (!wheel && plannedWheel && vehicle->GetOccupantAtWheel() != nullptr);
        }
        if (!atOnce && attitude == EVehicleAttitude_Upright)
        {
            Vector4 normal;
            // With no ground below the door, a vehicle at a speed of 0.5 or less is left at once,
            // and a faster one normally. With ground, a lean of 30 degrees or more from the
            // vehicle's up axis forces the exit at once.
            if (!FindExitGround(vehicle, planned, normal))
                atOnce = speedSquared <= kStopSpeedSquared;
            else
                atOnce = normal.y <= kCos30;
        }
        else if (!atOnce)
            atOnce = !(attitude == EVehicleAttitude_OnRoof || attitude == EVehicleAttitude_OnSide ||
                       (attitude == EVehicleAttitude_Tilted && planned != -1));
        // The range test depends on the order of the enum: OnRoof has to stay the lowest and
        // Tilted the highest of the attitudes meant here.
        spinCheck = attitude >= EVehicleAttitude_OnRoof && attitude <= EVehicleAttitude_Tilted;
    }
    else if (planned < 0)
    {
        // A player with no way out stays seated until the speed falls below 0.5.
        if (speedSquared >= kStopSpeedSquared)
            return;
        atOnce = vehicle->GetCondition() != 0 || vehicle->GetDamageLevel(true) >= 1.0f || vehicle->IsWrecked() ||
                 (IsSpecialEntryModel(vehicle) && AreAllSeatsBlocked(vehicle, true, true));
        if (!atOnce)
        {
            // A vehicle in working order that isn't overturned or tilted keeps the player in when
            // no side is usable.
            if (attitude != EVehicleAttitude_OnRoof && attitude != EVehicleAttitude_OnSide &&
                attitude != EVehicleAttitude_Tilted)
                return;
            atOnce = true;
        }
        // The search works on a copy, so the planned stand point survives if no free spot is
        // found.
        Vector4 spot = path.m_standPoint;
        if (FindFreeStandingSpot(spot))
            path.m_standPoint = spot;
        spinCheck = attitude >= EVehicleAttitude_OnRoof && attitude <= EVehicleAttitude_Tilted;
    }
    else if (planned != seat && !IsSeatFree(planned))
    {
        if (speedSquared >= kBailOutSpeedSquared)
            return;
        if (vehicle->GetCondition() != 0)
        {
            atOnce = attitude != EVehicleAttitude_Upright;
            spinCheck = atOnce;
        }
        else if (attitude != EVehicleAttitude_OnSide)
            return;
        else
        {
            // Seats 0 and 2 turn by -60 degrees, seats 1 and 3 by +60, the rest not at all.
            const float yaw = seat == 0 || seat == 2 ? -kSideExitYaw : (seat == 1 || seat == 3 ? kSideExitYaw : 0.0f);
            if (PlanSideExit(vehicle, seat, Vector4{0.0f, 1.0f, 0.0f, 0.0f}, path.m_groundUp, yaw, path))
            {
                sideExit = true;
                // The side exit's stand point and facing are in world space. Relabelling the
                // attitude sends NormalExit through its roof branch, which stores them unchanged;
                // the on-side branch would convert the point to vehicle space and replace the
                // facing.
                path.m_attitude = EVehicleAttitude_OnRoof;
            }
            else
                atOnce = true;
            spinCheck = true;
        }
    }
    else if (attitude == EVehicleAttitude_Upright)
    {
        // For a player only the presence of ground matters here; the normal is not looked at.
        Vector4 normal;
        if (!FindExitGround(vehicle, planned, normal))
            atOnce = speedSquared <= kStopSpeedSquared;
    }
    else
    {
        atOnce = !(attitude == EVehicleAttitude_OnRoof || attitude == EVehicleAttitude_OnSide ||
                   (attitude == EVehicleAttitude_Tilted && planned != -1));
        spinCheck = attitude >= EVehicleAttitude_OnRoof && attitude <= EVehicleAttitude_Tilted;
    }
    if (spinCheck)
        if (const PhysicsBody* body = vehicle->GetPhysicsBody())
        {
            // A turning vehicle delays every kind of exit, even one at once. The limit is 10
            // degrees in radians while moving faster than 0.5, and 5 otherwise; without a physics
            // body there is no delay.
            const float limit = speedSquared > kStopSpeedSquared ? kSpinFast : kSpinSlow;
            if (Dir(body->GetAngularVelocity()).Length3() > limit)
                return;
        }
    if (atOnce)
        return ExitAtOnce(vehicle, path);
    NormalExit(vehicle, planned, path, sideExit);
}

// Builds a world pose from the path and leaves the rest to FinishLeaving. The vehicle must not be
// null.
void CarRideController::ExitAtOnce(VehicleBody* vehicle, const ApproachPath& path)
{
    Matrix44 vm;
    vehicle->GetMatrix(vm);
    Vector4 up = path.m_poseUp;
    Vector4 facing = path.m_facing;
    if (path.m_attitude == EVehicleAttitude_OnSide)
    {
        const int32_t seat = m_body->m_seatType;
        // With the vehicle on its side, one of its side axes points up: the right axis for seats 0
        // and 2, its opposite for the others. This replaces the path's pose up and facing, but not
        // its stand point.
        up = Dir(vm.m_rows[0]).Scale3(seat == 0 || seat == 2 ? 1.0f : -1.0f);
        facing = Dir(vm.m_rows[2]).Scale3(-1.0f);
    }
    Matrix44 source = Matrix44::Identity();
    source.m_rows[2] = facing;
    Matrix44 pose;
    FrameOnUp(pose, source, up);
    pose.m_rows[3] = Point(path.m_standPoint);
    FinishLeaving(&pose);
}

// Stores the path for the on-foot controller, then strips the ride state. The order matters:
// controls and the first notice need the old seat, the second notice the new one, and the handover
// comes when everything else is settled.
void CarRideController::NormalExit(VehicleBody* vehicle, int32_t plannedSeat, const ApproachPath& path,
                                   bool sideExit)
{
    RideBody& b = *m_body;
    if (vehicle != nullptr)
        ClearControls(*vehicle);
    m_character->NotifyListeners(2, b.m_seatType, 0);
    b.m_seatType = plannedSeat;
    if (m_rider != nullptr && vehicle != nullptr)
        m_rider->LinkToVehicle(vehicle, plannedSeat);
    b.m_state = ECharacterState_Relinked;
    Matrix44 vm = Matrix44::Identity();
    if (vehicle != nullptr)
        vehicle->GetMatrix(vm);
    // The space of these values depends on the attitude. On the roof or tilted, the stand point is
    // in the world and the vehicle's axes are recorded; on the side, the stand point is in vehicle
    // space; otherwise it is in the world and the vehicle slots are zero.
    ExitPathSlots& slots = b.m_exitPath;
    slots.m_vehicleUp = Dir(vm.m_rows[1]);
    slots.m_vehicleForward = Dir(vm.m_rows[2]);
    slots.m_vehiclePosition = Point(vm.m_rows[3]);
    slots.m_spare = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    slots.m_poseUp = path.m_poseUp;
    slots.m_attitude = vehicle != nullptr ? path.m_attitude : EVehicleAttitude_None;
    const Vector4 ownForward = Dir(b.m_worldMatrix.m_rows[2]);
    slots.m_standPoint = Point(path.m_standPoint);
    switch (slots.m_attitude)
    {
    case EVehicleAttitude_OnRoof:
    case EVehicleAttitude_Tilted:
        m_doorCommandPending = true;
        SendDoorBreakCommand(!sideExit);
        slots.m_facing[0] = path.m_facing;
        slots.m_facing[1] = path.m_facing;
        if (slots.m_attitude == EVehicleAttitude_Tilted)
            slots.m_facing[0] = slots.m_facing[1] = ownForward;
        break;
    case EVehicleAttitude_OnSide:
    {
        Matrix44 inverse;
        inverse.AssignAffineInverse(vm);
        slots.m_vehicleUp = slots.m_vehicleForward = slots.m_vehiclePosition = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        m_doorCommandPending = true;
        SendDoorBreakCommand(!sideExit);
        const int32_t seat = plannedSeat;
        slots.m_standPoint = inverse.TransformPoint(Point(path.m_standPoint));
        // The same axis choice as in ExitAtOnce for seats 0 to 3, but written in vehicle space,
        // where the backward facing is simply (0, 0, -1).
        slots.m_poseUp = seat == 0 || seat == 2   ? Vector4{1.0f, 0.0f, 0.0f, 0.0f}
                         : seat == 1 || seat == 3 ? Vector4{-1.0f, 0.0f, 0.0f, 0.0f}
                                                  : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
        slots.m_facing[0] = slots.m_facing[1] = Vector4{0.0f, 0.0f, -1.0f, 0.0f};
        break;
    }
    default:
        slots.m_vehicleUp = slots.m_vehicleForward = slots.m_vehiclePosition = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        slots.m_poseUp = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
        slots.m_facing[0] = slots.m_facing[1] = ownForward;
        break;
    }
    if (m_rider != nullptr)
        m_rider->LetGoOfLookAt();
    b.m_reloadRequest = b.m_holsterRequest = b.m_fireRequest = b.m_aimRequest = false;
    b.m_heldWeapon.Clear();
    b.m_clipVariant = 0;
    b.m_weaponLocatorKey = 0;
    // The action must be copied before the next line overwrites it, or the kind of exit would be
    // lost.
    b.m_exitKind = b.m_requestedVehicleAction;
    b.m_requestedVehicleAction = -2;
    Vector4 v{0.0f, 0.0f, 0.0f, 0.0f};
    if (vehicle != nullptr)
        vehicle->GetVelocity(v);
    // Sent before the state changes to GettingOut, with the planned seat and a flag that is 1 from
    // the bail-out speed upwards.
    m_character->NotifyListeners(3, b.m_seatType, Dir(v).Length3() >= kBailOutSpeed ? 1 : 0);
    b.m_state = ECharacterState_GettingOut;
    m_onMotorbike = false;
    m_doorCommandPending = false;
    ClearDoorFlags();
    ClearAfterLeaving(true);
    if (m_rider != nullptr)
        m_rider->HandOverToFoot();
}

// Shared by both exits; only NormalExit keeps the layer 3 timer. Layer 1 is missing from the
// release loop because FadeOutUpperLayer deals with it.
void CarRideController::ClearAfterLeaving(bool keepLayer3Timer)
{
    RideBody& b = *m_body;
    m_fidgetTimer.Clear();
    if (!keepLayer3Timer)
        m_layer3Timer.Clear();
    m_doorTimer.Clear();
    m_doorClosing = false;
    m_wheelStart = false;
    m_weaponToEquip = nullptr;
    m_reloadOnly = false;
    m_overlayChannels[0] = m_overlayChannels[1] = 0;
    FadeOutUpperLayer();
    for (const int32_t layer : {0, 2, 3})
        ReleaseLayer(layer);
    if (b.m_animationPlayer != nullptr)
        for (int layer = 0; layer < 3; ++layer)
            b.m_animationPlayer->SetLayerWeight(layer, 1.0f);
    m_mode = ECarRideMode_Inactive;
    m_subMode = ECarRideSubMode_None;
    b.m_seatState = 0;
    // A seat pose of 3 outlives the reset.
    if (b.m_seatPose != 3)
        b.m_seatPose = 0;
}

// Also serves a character that is merely linked to a vehicle, and does nothing with neither.
// Controls are cleared only on a vehicle the character is actually in.
void CarRideController::FinishLeaving(const Matrix44* pose)
{
    if (m_body == nullptr || m_character == nullptr)
        return;
    RideBody& b = *m_body;
    VehicleBody* const vehicle = b.m_currentVehicle != nullptr ? b.m_currentVehicle : b.m_linkedVehicle;
    if (vehicle == nullptr)
        return;
    if (b.m_currentVehicle != nullptr)
        ClearControls(*b.m_currentVehicle);
    LeaveSeatForGood(b, *m_character, m_rider, vehicle, false);
    b.m_state = ECharacterState_OnFoot;
    m_onMotorbike = false;
    m_doorCommandPending = false;
    // Must point to at least four floats, as four are copied into the controller.
    const float* const entry = GetModelEntryValues(b.m_seatType, vehicle);
    std::copy(entry, entry + 4, m_modelEntryValues);
    ClearDoorFlags();
    ClearAfterLeaving(false);
    if (m_rider != nullptr)
        m_rider->PlaceOnFootAt(pose);
}
