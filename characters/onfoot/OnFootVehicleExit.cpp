// Getting out of a vehicle on foot: the exit sequence the ride controller hands over (climbing
// out, closing the door behind, shuffling back, the bike's dismount), placing a character on foot
// at once, and characters standing at an outside seat point of a vehicle.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/CharacterSeats.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/StandingSpots.h"
#include "vehicle_use/VehicleApproachPath.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

using namespace OnFootShared;

namespace
{
// Takes a character out of a vehicle and back to standing, and handles characters at an outside
// seat point. LeaveVehicle plans the exit, then hands special kinds to their own modes or starts
// step 0 of m_actionSequence. UpdateExitVehicle advances the steps, watches for death and a fast
// vehicle, and ends in FinishExit, which clears the shared fields. PlaceOnFoot puts a character on
// foot without exit clips. While a car exit begins with a shuffle, m_seatType is the seat the
// character is in and m_savedSeat the one it leaves by.
constexpr int32_t kEnd = OnFootAnimController::kNoAnimationNumber;
constexpr int32_t kShuffle = 132;
constexpr int32_t kGetOut = 147;
constexpr int32_t kCloseDoorBehind = 148;
constexpr int32_t kCloseOpenDoorBehind = 149;
constexpr int32_t kHopOut = 150;
constexpr int32_t kFallOutDead = 152;
constexpr int32_t kClimbOut = 154;
constexpr int32_t kClimbOutSecond = 155;
constexpr int32_t kClimbOutThird = 156;
constexpr int32_t kGetUpAfter = 128;
constexpr int32_t kBikeOffRider = 157;
constexpr int32_t kBikeOffPillion = 158;
constexpr int32_t kPlacementGetUp = 170;
constexpr float kBailOutSpeed = 5.0f;
constexpr float kDoorLimit = 0.5f;
constexpr float kFootTurnLimit = 1.15f;
constexpr float kHopOutTurn = 0.0017453292f;
constexpr int32_t kWalkOffSteps = 15;
constexpr float kSpotRaise = 3.0f;
constexpr int32_t kExitNormal = 0;
constexpr int32_t kExitClimb = 1;
constexpr int32_t kExitThrown = 4;
constexpr int32_t kExitBailOut = 5;
constexpr int32_t kExitFatal = 6;
constexpr int32_t kStylePlacement = 2;
constexpr int32_t kStyleHopOut = 3;

/// The seat type of a seat position (1-6), the inverse of the seat position table.
int32_t SeatOfPosition(int32_t position)
{
    // Index 0 is a filler, as positions start at 1. Position 5 gives seat 6; anything outside 1 to
    // 6 gives -1, which PlanCarExit checks for before a bail-out.
    constexpr int32_t kSeats[] = {-1, 0, 1, 2, 3, 6, 7};
    return position >= 1 && position <= 6 ? kSeats[position] : -1;
}

void ClearHeldWeapon(CharacterBody& b)
{
    b.m_heldWeapon.Clear();
    b.m_clipVariant = 0;
    b.m_weaponLocatorKey = 0;
    if (b.m_aimReference != nullptr)
        b.m_aimReference->Reset();
}
} // namespace

OnFootAnimController::VehicleSequence OnFootAnimController::PlanCarExitSequence(int32_t& exitKind, bool seatChanged,
                                                                                 bool doorWasOpen, int32_t seatClass,
                                                                                 bool dead, float vehicleSpeed)
{
    // exitKind goes both ways: at a speed of 5 or more it is overwritten with the bail-out kind
    // and no step is planned, as LeaveVehicle then goes to EnterBailOut. Kinds other than normal
    // and climb get no steps either.
    VehicleSequence sequence;
    if (vehicleSpeed >= kBailOutSpeed)
    {
        exitKind = kExitBailOut;
        sequence.m_commitStep = -1;
        return sequence;
    }
    if (exitKind == kExitClimb)
    {
        if (dead)
        {
            sequence.m_steps[0] = kFallOutDead;
            sequence.m_commitStep = 0;
        }
        else
        {
            const int32_t steps[] = {kClimbOut, kClimbOutSecond, kClimbOutThird, kGetUpAfter};
            std::copy(std::begin(steps), std::end(steps), sequence.m_steps);
            sequence.m_commitStep = 2;
        }
        return sequence;
    }
    if (exitKind != kExitNormal)
        return sequence;
    int32_t count = 0;
    if (seatChanged)
        sequence.m_steps[count++] = kShuffle;
    // Index of the get-out clip, or one later for seat class 4. A shuffle, class 4 and an open
    // door give 132, 147, 149 with commit step 2; no shuffle, another class and a closed door give
    // 147, 148 with commit step 0.
    sequence.m_commitStep = count + (seatClass == 4 ? 1 : 0);
    sequence.m_steps[count++] = kGetOut;
    sequence.m_steps[count++] = doorWasOpen ? kCloseOpenDoorBehind : kCloseDoorBehind;
    return sequence;
}

// Compares where the character sits, m_seatPosition, with the seat it is to leave by, m_seatType.
// If they differ the plan starts with a shuffle, except at bail-out speed, where it leaves from
// the seat it is in.
void OnFootAnimController::PlanCarExit()
{
    CharacterBody& b = *m_body;
    VehicleBody* const vehicle = TransitionVehicle();
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    if (vehicle != nullptr)
        vehicle->GetVelocity(velocity);
    const float speed = velocity.Length3();
    const int32_t seatOfPosition = SeatOfPosition(b.m_seatPosition);
    bool seatChanged = false;
    if (speed >= kBailOutSpeed)
    {
        b.m_seatType = seatOfPosition >= 0 ? seatOfPosition : b.m_seatType;
        m_savedSeat = b.m_seatType;
        IsSeatDoorOpen(m_savedSeat, vehicle, m_doorNode, m_doorAngle, kDoorLimit);
    }
    else
    {
        m_savedSeat = b.m_seatType;
        if (GetSeatPosition(b.m_seatType) == b.m_seatPosition)
            m_doorWasOpen = IsSeatDoorOpen(b.m_seatType, vehicle, m_doorNode, m_doorAngle, kDoorLimit);
        else
        {
            // The character shuffles back to the seat it sits in before it gets out by the other door.
            seatChanged = true;
            // A character in position 1 told to leave by seat 1 gets m_savedSeat 1 and m_seatType
            // 0 until UpdateExitVehicle sees the shuffle end. Marking the door open selects clip
            // 149 and turns off the speed check there; the query below serves to fill the node and
            // angle.
            b.m_seatType = seatOfPosition;
            m_doorWasOpen = true;
            IsSeatDoorOpen(m_savedSeat, vehicle, m_doorNode, m_doorAngle, kDoorLimit);
        }
    }
    const VehicleSequence sequence = PlanCarExitSequence(b.m_exitKind, seatChanged, m_doorWasOpen, b.m_seatClass,
                                                         m_character->IsDead(), speed);
    std::copy(std::begin(sequence.m_steps), std::end(sequence.m_steps), m_actionSequence);
    m_commitStep = sequence.m_commitStep;
}

void OnFootAnimController::PrepareHopOut()
{
    std::fill(std::begin(m_actionSequence), std::end(m_actionSequence), kEnd);
    m_actionSequence[0] = kHopOut;
    m_commitStep = 0;
    // A turn of 0.1 degree from straight ahead. LeaveVehicle does not overwrite m_transitionFacing
    // for this style, so the value survives.
    m_transitionFacing = RotateAboutUp(Vector4{0.0f, 0.0f, 1.0f, 0.0f}, kHopOutTurn);
}

void OnFootAnimController::PrepareExit()
{
    CharacterBody& b = *m_body;
    std::fill(std::begin(m_actionSequence), std::end(m_actionSequence), kEnd);
    switch (b.m_exitStyle)
    {
    case kStylePlacement:
        m_actionSequence[0] = kPlacementGetUp;
        m_commitStep = -1;
        break;
    case kStyleHopOut:
        PrepareHopOut();
        break;
    default:
        PlanCarExit();
        break;
    }
}

void OnFootAnimController::PrepareBikeExit()
{
    CharacterBody& b = *m_body;
    VehicleBody* const vehicle = TransitionVehicle();
    m_commitStep = -1;
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    if (vehicle != nullptr)
        vehicle->GetVelocity(velocity);
    // Climb, thrown and fatal exits keep their kind at whatever speed; the others become a
    // bail-out from 5 upward.
    if (b.m_exitKind != kExitClimb && b.m_exitKind != kExitThrown && b.m_exitKind != kExitFatal &&
        velocity.Length3() >= kBailOutSpeed)
        b.m_exitKind = kExitBailOut;
    // Counting the door as open turns off the moving-vehicle check in UpdateExitVehicle, which
    // applies to a closed door.
    m_doorWasOpen = true;
    m_savedSeat = b.m_seatType;
    m_commitStep = 0;
    std::fill(std::begin(m_actionSequence), std::end(m_actionSequence), kEnd);
    m_actionSequence[0] = b.m_seatType == 1 ? kBikeOffPillion : kBikeOffRider;
    b.m_exitStyle = 0;
}

// Planning has to come before the kind is tested, because it can turn the exit into a bail-out.
// Bail-outs, and a bike's thrown, fatal and climb exits, return early into modes of their own; the
// rest play clips placed along the vehicle.
void OnFootAnimController::LeaveVehicle()
{
    CharacterBody& b = *m_body;
    ClearHeldWeapon(b);
    m_groundHeight = kNoGroundHeight;
    b.m_state = ECharacterState_GettingOut;
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr)
        return PlaceOnFoot(nullptr);
    if (IsMotorbike(vehicle))
    {
        PrepareBikeExit();
        m_bikeTransition = true;
        if (b.m_exitKind == kExitThrown)
            return EnterThrownOff();
        if (b.m_exitKind == kExitFatal)
            return EnterEjectedFatal();
        if (b.m_exitKind == kExitClimb)
            return EnterJumpOff();
    }
    else
        PrepareExit();
    if (b.m_exitKind == kExitBailOut)
    {
        if (IsMotorbike(vehicle))
            b.m_attachOffsets[0] = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
        m_placing = false;
        return EnterBailOut();
    }
    if (b.m_exitStyle < 1)
    {
        m_yawRate = 0.0f;
        for (Vector4& attach : b.m_attachOffsets)
            attach = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    m_sequenceStep = 0;
    // The way out starts at the seat, facing the vehicle's forward.
    m_transitionPlace = GetSeatOffset(m_savedSeat >= 0 ? m_savedSeat : b.m_seatType, vehicle);
    m_transitionPlace.w = 1.0f;
    if (b.m_exitStyle != kStyleHopOut)
        m_transitionFacing = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    m_placing = true;
    m_alignSteps = 0;
    m_alignStep = 0;
    const int32_t first = m_actionSequence[0];
    if (first == kEnd)
    {
        // With no step planned, the exit ends at once if no full-body clip is held. Otherwise
        // UpdateExitVehicle waits for that clip, reads kEnd at step 1 and calls FinishExit.
        if (FullBodyHandle().IsNull())
        {
            FadeOverlay(EOverlayMode_Unarmed);
            return FinishExit();
        }
        m_fullBodyMode = EFullBodyMode_ExitVehicle;
        return;
    }
    PlayTransitionStep(first, first == kShuffle);
    m_fullBodyMode = EFullBodyMode_ExitVehicle;
    PlaceAlongVehicle();
}

void OnFootAnimController::UpdateExitVehicle()
{
    CharacterBody& b = *m_body;
    VehicleBody* const vehicle = TransitionVehicle();
    // Climb and fatal exits are not broken off by death or by the vehicle's speed; for a climb,
    // FinishExit deals with a dead character at the end.
    const bool mayDie = b.m_exitKind != kExitClimb && b.m_exitKind != kExitFatal;
    if (vehicle == nullptr)
        return FinishExit();
    if (mayDie && m_character->IsDead() && MayInterrupt())
    {
        m_character->ResetVehicleState(false, true);
        m_placing = false;
        return EnterDieStart();
    }
    if (mayDie && MayInterrupt() && !m_doorWasOpen && !VehicleSlowEnough(vehicle))
    {
        Vector4 velocity;
        vehicle->GetVelocity(velocity);
        if (AbortVehicleTransition(velocity, false))
        {
            m_bikeTransition = false;
            MakeUpright();
            b.m_previousMatrix = b.m_worldMatrix;
            EnterStand(true);
            FadeOverlay(EOverlayMode_Unarmed);
            return;
        }
    }
    if (!FullBodyFinished())
        return PlaceAlongVehicle();
    // The shuffle has reached the seat to leave by. Its occupant is made to leave before the
    // character's seat fields take over that seat.
    if (b.m_exitKind == kExitNormal && FullBodyAnimation() == kShuffle && m_savedSeat != b.m_seatType)
    {
        if (LiveOccupantToPullOut() == nullptr)
            m_pullOut = OccupantOfSeat(vehicle, m_savedSeat);
        if (m_pullOut != nullptr)
            MakeOccupantLeave(true);
        b.m_seatType = m_savedSeat;
        b.m_seatPosition = GetSeatPosition(m_savedSeat);
        if (m_character->IsDead())
        {
            // CompleteVehicleEntry does nothing without a linked vehicle, so the link is made
            // again. The dead character then stays seated in the new seat instead of getting out.
            m_character->SetLinkedVehicle(vehicle, b.m_seatType);
            m_character->ClearCurrentVehicle(true);
            return CompleteVehicleEntry();
        }
    }
    ++m_sequenceStep;
    // The commit step lapses once it has been passed: with a value of 1, step 1 keeps it and step
    // 2 clears it.
    if (m_commitStep >= 0 && m_sequenceStep > m_commitStep)
        m_commitStep = -1;
    const int32_t animation = m_sequenceStep < 5 ? m_actionSequence[m_sequenceStep] : kEnd;
    if (animation == kEnd)
        return FinishExit();
    if (animation == kGetUpAfter)
    {
        m_character->ResetVehicleState(false, true);
        m_commitStep = -1;
        ClearDoorFields();
        MakeUpright();
        b.m_seatClass = 0;
        m_placing = false;
    }
    PlayTransitionStep(animation, false);
    PlaceAlongVehicle();
}

// Death and exit kind are read before ResetVehicleState, so the choice at the end rests on how the
// exit went. After a climb a dead character goes straight to EnterDead, since that exit has its
// own clip for the dead; otherwise it goes through EnterDieStart.
void OnFootAnimController::FinishExit()
{
    CharacterBody& b = *m_body;
    const bool dead = m_character->IsDead();
    const int32_t exitKind = b.m_exitKind;
    if (b.m_currentVehicle != nullptr || b.m_linkedVehicle != nullptr)
        m_character->ResetVehicleState(false, true);
    m_commitStep = -1;
    m_placing = false;
    m_savedSeat = -2;
    m_bikeTransition = false;
    m_pullOut = nullptr;
    ClearDoorFields();
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (b.m_exitStyle != kStyleHopOut)
        MakeUpright();
    b.m_exitStyle = -1;
    b.m_previousMatrix = b.m_worldMatrix;
    m_character->SetTurnLimit(kFootTurnLimit);
    if (dead)
        return exitKind == kExitClimb ? EnterDead() : EnterDieStart();
    EnterStand();
    FadeOverlay(EOverlayMode_Unarmed);
}

// --- On foot at once ---------------------------------------------------------------------------------

void OnFootAnimController::PlaceOnFoot(const Matrix44* matrix)
{
    // Serves as the fallback when the vehicle is gone and as the direct way to a given matrix;
    // null keeps the place and straightens the pose. It can be called in the middle of an entry or
    // exit, so it clears the fields of both and resets m_seatFlags as GiveUpApproach does.
    if (m_body == nullptr || m_character == nullptr)
        return;
    CharacterBody& b = *m_body;
    ClearHeldWeapon(b);
    ClearDoorFields();
    m_commitStep = -1;
    m_groundHeight = kNoGroundHeight;
    m_bikeTransition = false;
    m_occupantReaction = -2;
    m_savedSeat = -2;
    m_doorWasOpen = true;
    m_pullOut = nullptr;
    m_placing = false;
    m_character->ResetVehicleState(false, false);
    m_character->SetTurnLimit(kFootTurnLimit);
    b.m_drawMode = IsPlayer() ? 1 : 0;
    b.m_seatFlags = (b.m_seatFlags & ~1) | 2;
    if (matrix != nullptr)
        b.m_worldMatrix = *matrix;
    else
        MakeUpright();
    b.m_previousMatrix = b.m_worldMatrix;
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_airborne = false;
    if (m_character->IsDead())
        return EnterDieStart();
    EnterStand(true);
    FadeOverlay(EOverlayMode_Unarmed);
}

// --- Standing at an outside seat point -----------------------------------------------------------------

void OnFootAnimController::PlaceAtSeat()
{
    CharacterBody& b = *m_body;
    VehicleBody* const vehicle = b.m_currentVehicle;
    if (vehicle == nullptr)
        return;
    b.m_seatLocalOffset = GetSeatOffset(b.m_seatType, vehicle);
    if (IsPlayer())
        b.m_seatLocalOffset.y += 1.0f;
    b.m_attachedVehicle = vehicle;
    b.m_seatRotation = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // One attached step moves the character to the seat offset set above. Copying the matrix
    // afterwards leaves no difference between previous and current pose from the jump.
    m_character->MoveAttached(Character::kStepSeconds);
    b.m_previousMatrix = b.m_worldMatrix;
}

void OnFootAnimController::GetOffAttachedVehicle()
{
    CharacterBody& b = *m_body;
    // Null if the character is attached to something other than a VehicleBody. Then no events are
    // sent and the facing stays, but the detaching below still happens.
    auto* const vehicle = const_cast<VehicleBody*>(dynamic_cast<const VehicleBody*>(b.m_attachedVehicle));
    const int32_t seat = b.m_seatType;
    b.m_onSeatPoint = false;
    if (vehicle != nullptr)
    {
        // The link is made for the notifications, so listeners can find the vehicle, and is
        // cleared right after them.
        m_character->SetLinkedVehicle(vehicle, seat);
        m_character->NotifyListeners(2, seat, 0);
        m_character->NotifyListeners(3, seat, 0);
        m_character->NotifyListeners(5, seat, 0);
        m_character->ClearLinkedVehicle(true);
        Matrix44 vm;
        vehicle->GetMatrix(vm);
        m_character->SetFacing(vm.m_rows[2].Scale3(-1.0f));
    }
    b.m_vehicleActionRequested = false;
    b.m_attachedVehicle = nullptr;
    b.m_seatLocalOffset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    for (Vector4& attach : b.m_attachOffsets)
        attach = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_yawRate = 0.0f;
    if (!IsPlayer())
    {
        StartLocomotion(GetJogSpeed());
        m_speed = GetJogSpeed();
        m_standTimer = kWalkOffSteps;
        m_fullBodyMode = EFullBodyMode_WalkOff;
        return;
    }
    ClearHeldWeapon(b);
    FadeOverlay(EOverlayMode_Unarmed);
    Vector4 spot = Position();
    if (FindFreeStandingSpot(spot))
        Position() = Vector4{spot.x, spot.y, spot.z, 1.0f};
    else
    {
        // Starts again from the character's own position, 3 higher. If this search fails too, the
        // player stays where it is.
        spot = Position();
        spot.y += kSpotRaise;
        if (FindFreeStandingSpot(spot))
            Position() = Vector4{spot.x, spot.y, spot.z, 1.0f};
    }
    EnterStand(true);
}

void OnFootAnimController::UpdateWalkOff()
{
    // The value before the countdown marks the last step. From 15, fourteen calls set walking
    // weights; the fifteenth sees 1, stops the motion and switches to falling. Later calls see 0
    // and do nothing.
    const int32_t timer = m_standTimer;
    if (m_standTimer > 0)
        --m_standTimer;
    if (m_standTimer > 0)
        SetLocomotionWeights(0.0f);
    if (timer == 1)
    {
        m_body->m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        SetVerticalFallMode(true, true);
    }
}

Vector4 OnFootAnimController::ExitStandPointInVehicle(const VehicleBody& vehicle) const
{
    const ExitPathSlots& slots = m_body->m_exitPath;
    // For a vehicle on its side the stored point is returned unchanged; otherwise it is taken as a
    // world point and brought into the vehicle's space by the inverse matrix.
    if (slots.m_attitude == EVehicleAttitude_OnSide)
        return Vector4{slots.m_standPoint.x, slots.m_standPoint.y, slots.m_standPoint.z, 1.0f};
    Matrix44 vm;
    vehicle.GetMatrix(vm);
    Matrix44 inverse;
    inverse.AssignAffineInverse(vm);
    return inverse.TransformPoint(Vector4{slots.m_standPoint.x, slots.m_standPoint.y, slots.m_standPoint.z, 1.0f});
}
