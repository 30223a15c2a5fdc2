// Getting into a vehicle on foot: the walk to the seat's door, the planned sequence of clips (open
// the door, pull the occupant out, get in, shuffle across), and the hand-over to the ride
// controller once the character sits; cutting a transition short.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/CharacterSeats.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/VehicleDoorCommands.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>
#include <span>

using namespace OnFootShared;

namespace
{
// Takes a character from standing near a vehicle to sitting in it. StartVehicleEntry either sends
// a distant player walking, and UpdateApproachVehicle returns to it on arrival, or places the
// character at the door and plans the clips. UpdateEnterVehicle plays them in turn from
// m_actionSequence and ends in SeatInVehicle, which hands over to the bike or car ride.
// m_sequenceStep, m_commitStep, m_savedSeat, m_pullOut and the door fields carry the plan between
// these calls. CompleteVehicleEntry seats the character without clips, and AbortVehicleTransition
// cuts an entry or exit short.
constexpr int32_t kEnd = OnFootAnimController::kNoAnimationNumber;
constexpr int32_t kShuffle = 132;
constexpr int32_t kOpenDoor = 133;
constexpr int32_t kGetIn = 135;
constexpr int32_t kPullOut = 136;
constexpr int32_t kSitRider = 137;
constexpr int32_t kSitPillion = 138;
constexpr int32_t kStepOnRider = 140;
constexpr int32_t kLiftRiderLeft = 141;
constexpr int32_t kLiftRiderRight = 142;
constexpr int32_t kStepOnPillion = 144;
constexpr int32_t kLiftPillionLeft = 145;
constexpr int32_t kLiftPillionRight = 146;
constexpr int32_t kPullRider = 173;
constexpr int32_t kPullPillion = 174;
constexpr int32_t kHolsterOverlay = 88;
constexpr float kDoorLimit = 0.5f;
constexpr float kApproachReach = 0.3f;
constexpr float kApproachHeight = 0.325f;
// Square of 0.1, as the approach compares squared distances. It lies inside kApproachReach (0.3),
// so on arrival the distance test in StartVehicleEntry passes and the walk does not start over.
constexpr float kArrivedSquared = 0.010000001f;
constexpr float kGiveUpSquared = 100.0f;
constexpr float kInputBlocks = 0.00001f;
constexpr float kInWayReach = 0.00001f;
// Cosine of 135 degrees, compared with the height of the vehicle's up axis: a bike counts as
// upside down once tipped more than 135 degrees from upright.
constexpr float kUpsideDown = -0.7071068f;
constexpr float kLyingLean = 0.34202015f;
constexpr float kSeatedTurnLimit = 0.4014257f;
constexpr float kFootTurnLimit = 1.15f;
constexpr float kCommitLatest = 0.5f;
constexpr uint32_t kCommitEvents = 0x10 | 0x80;
constexpr int32_t kTakeWheelCue = 13;
constexpr float kVehicleEnterSpeed = 0.5f;

int32_t OccupantKind(const CharacterInterface* occupant)
{
    if (occupant == nullptr)
        return OnFootAnimController::EOccupant_None;
    return occupant->IsDead() ? OnFootAnimController::EOccupant_Dead : OnFootAnimController::EOccupant_Alive;
}

void Push(OnFootAnimController::VehicleSequence& sequence, int32_t& count, int32_t animation)
{
    // A fifth step would be dropped silently. Entries not pushed keep the value VehicleSequence
    // starts with.
    if (count < 4)
        sequence.m_steps[count++] = animation;
}
} // namespace

// --- Planning --------------------------------------------------------------------------------------

OnFootAnimController::VehicleSequence OnFootAnimController::PlanCarEntrySequence(int32_t seat, bool doorOpen,
                                                                                   int32_t occupant,
                                                                                   bool occupantInSeat, bool shuffle)
{
    // Steps go in playing order: door, occupant, get in, shuffle. A closed door, a living occupant
    // in the seat and a wanted shuffle from position 2 give 133, 136, 135, 132, which uses up the
    // four places Push allows; an open door and an empty seat leave just 135.
    VehicleSequence sequence;
    int32_t count = 0;
    sequence.m_seatPosition = GetSeatPosition(seat);
    if (occupant != EOccupant_None)
    {
        sequence.m_occupantReaction = occupant == EOccupant_Dead ? 3 : 2;
        if (!doorOpen)
            Push(sequence, count, kOpenDoor);
        if (occupantInSeat)
            Push(sequence, count, kPullOut);
    }
    else
    {
        sequence.m_occupantReaction = 0;
        if (!doorOpen)
            Push(sequence, count, kOpenDoor);
    }
    // Taken before the push, so it is the index of the get-in clip: 2 after door and pull-out, 0
    // when neither is needed.
    sequence.m_commitStep = count;
    Push(sequence, count, kGetIn);
    if (sequence.m_seatPosition == 2 && shuffle)
        Push(sequence, count, kShuffle);
    return sequence;
}

// The sign of rightHeight, the y of the bike's first matrix row, tells which way it leans. A bike
// that lies down, or a forced entry, gets a lift clip and a sit clip. An upright bike gets a pull
// if the seat is taken, a step-on depending on the lean, then the sit clip. The occupant is looked
// at in the upright case alone.
OnFootAnimController::VehicleSequence OnFootAnimController::PlanBikeEntrySequence(int32_t seat, bool lyingDown,
                                                                                   float rightHeight, bool forced,
                                                                                   int32_t occupant)
{
    VehicleSequence sequence;
    int32_t count = 0;
    const bool onRight = rightHeight < 0.0f;
    if (lyingDown || forced)
    {
        if (seat == 0)
        {
            // Forced entry ignores the lean: 142 for the rider, 146 for the pillion. Otherwise the
            // sign decides: at rightHeight -0.5 they get 141 and 146, at 0.5 they get 142 and 145.
            Push(sequence, count, onRight && !forced ? kLiftRiderLeft : kLiftRiderRight);
            Push(sequence, count, kSitRider);
        }
        else
        {
            Push(sequence, count, onRight || forced ? kLiftPillionRight : kLiftPillionLeft);
            Push(sequence, count, kSitPillion);
        }
        sequence.m_commitStep = 1;
    }
    else
    {
        if (occupant != EOccupant_None)
        {
            sequence.m_occupantReaction = occupant == EOccupant_Dead ? 3 : 2;
            Push(sequence, count, seat == 0 ? kPullRider : kPullPillion);
        }
        if (seat == 0)
        {
            // Rider and pillion need the extra step on opposite leans. With an empty seat and
            // rightHeight 0.1 the rider gets 140, 137 with commit step 1 and the pillion gets 138
            // alone with commit step 0; at -0.1 the rider gets 137 alone and the pillion 144, 138.
            if (!onRight)
                Push(sequence, count, kStepOnRider);
            sequence.m_commitStep = count;
            Push(sequence, count, kSitRider);
        }
        else
        {
            if (onRight)
                Push(sequence, count, kStepOnPillion);
            sequence.m_commitStep = count;
            Push(sequence, count, kSitPillion);
        }
    }
    sequence.m_seatPosition = 1;
    return sequence;
}

// Reads m_doorWasOpen, so StartVehicleEntry has to query the door first. One pointer supplies both
// the occupant kind and the in-seat flag, so a pull-out is planned exactly when the seat is taken.
// Bit 1 of m_seatFlags asks for the shuffle.
void OnFootAnimController::PlanCarEntry()
{
    CharacterBody& b = *m_body;
    VehicleBody* const vehicle = b.m_linkedVehicle;
    m_pullOut = OccupantOfSeat(vehicle, b.m_seatType);
    const VehicleSequence sequence = PlanCarEntrySequence(b.m_seatType, m_doorWasOpen, OccupantKind(m_pullOut),
                                                          m_pullOut != nullptr, (b.m_seatFlags & 1) != 0);
    std::copy(std::begin(sequence.m_steps), std::end(sequence.m_steps), m_actionSequence);
    m_commitStep = sequence.m_commitStep;
    m_occupantReaction = sequence.m_occupantReaction;
    b.m_seatPosition = sequence.m_seatPosition;
}

void OnFootAnimController::PlanBikeEntry(bool forced)
{
    CharacterBody& b = *m_body;
    VehicleBody* const vehicle = b.m_linkedVehicle;
    Matrix44 m;
    vehicle->GetMatrix(m);
    const float rightHeight = m.m_rows[0].y;
    // Lying down: leaning over further than the lean a rider can hold.
    const bool lying = std::fabs(rightHeight) > kLyingLean;
    m_pullOut = OccupantOfSeat(vehicle, 0);
    if (b.m_seatType != 0)
        m_pullOut = OccupantOfSeat(vehicle, b.m_seatType);
    const VehicleSequence sequence =
        PlanBikeEntrySequence(b.m_seatType, lying, rightHeight, forced, OccupantKind(m_pullOut));
    std::copy(std::begin(sequence.m_steps), std::end(sequence.m_steps), m_actionSequence);
    m_commitStep = sequence.m_commitStep;
    m_occupantReaction = sequence.m_occupantReaction;
    b.m_seatPosition = sequence.m_seatPosition;
}

// --- Walking up and starting -------------------------------------------------------------------------

void OnFootAnimController::StartVehicleEntry()
{
    // Runs on the first request and again when the walk arrives. Either it starts the approach and
    // returns, or it notifies, places, plans and plays step 0 in one call. Characters other than
    // the player skip the walk and are placed at the target from whatever distance.
    CharacterBody& b = *m_body;
    VehicleBody* const vehicle = b.m_linkedVehicle;
    if (vehicle == nullptr)
    {
        b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return EnterStand();
    }
    FadeOverlay(EOverlayMode_None);
    b.m_clipHandles[kLayer2Handle].m_animation = CharacterBody::kNoAnimation;
    const int32_t seat = b.m_seatType;
    m_doorWasOpen = IsSeatDoorOpen(seat, vehicle, m_doorNode, m_doorAngle, kDoorLimit);
    b.m_seatClass = SeatAnimationSet(vehicle->GetDefinition());
    const Vector4 target = SeatWorldPoint(seat, m_doorWasOpen ? 0 : 1, vehicle);
    const bool bike = IsMotorbike(vehicle);
    Matrix44 vm;
    vehicle->GetMatrix(vm);
    const bool upsideDown = bike && vm.m_rows[1].y < kUpsideDown;
    Vector4 offset = target.Subtract(Position());
    if (upsideDown)
        offset.y = 0.0f;
    const float horizontal = std::hypot(offset.x, offset.z);
    if (IsPlayer() && (horizontal > kApproachReach || std::fabs(offset.y) > kApproachHeight))
    {
        for (Vector4& attach : b.m_attachOffsets)
            attach = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        m_savedSeat = seat;
        b.m_state = ECharacterState_Placing;
        StartLocomotion(GetRunSpeed());
        m_fullBodyMode = EFullBodyMode_ApproachVehicle;
        return;
    }
    // The state reads OnFoot just for this notification, so a listener that looks at it during
    // event 0 sees that state even after the walk has set Placing.
    b.m_state = ECharacterState_OnFoot;
    m_character->NotifyListeners(0, seat, 0);
    b.m_state = ECharacterState_Placing;
    m_savedSeat = seat;
    // Facing the vehicle, upright, at the target.
    const Vector4 toVehicle = vm.m_rows[3].Subtract(target);
    // With no horizontal direction to the vehicle's centre, the character keeps its present
    // forward axis.
    m_character->SetFacing(FlatNormalised(toVehicle, 0.00001f).IsZero() ? b.m_worldMatrix.m_rows[2] : toVehicle);
    const float height = Position().y;
    Position() = Vector4{target.x, upsideDown ? height : target.y, target.z, 1.0f};
    if (bike)
    {
        PlanBikeEntry(upsideDown || m_forcedBikeEntry);
        m_bikeTransition = true;
    }
    else
    {
        PlanCarEntry();
        m_bikeTransition = false;
    }
    // Step 0 is started here, so UpdateEnterVehicle increments before it reads and begins with
    // step 1. Planning has to come first, as it fills m_actionSequence.
    m_sequenceStep = 0;
    StartTransitionPlace();
    PlayTransitionStep(m_actionSequence[0], false);
    b.m_exitKind = b.m_requestedVehicleAction;
    b.m_requestedVehicleAction = -2;
    // A character that enters by seat 1 to shuffle across also displaces whoever is in seat 0, so
    // listeners are told of a pull-out even when seat 1 is empty.
    const bool otherSeatTaken = (b.m_seatFlags & 1) != 0 && seat == 1 && OccupantOfSeat(vehicle, 0) != nullptr;
    const bool pulling = m_occupantReaction == 2 || m_occupantReaction == 3 || m_pullOut != nullptr || otherSeatTaken;
    m_character->NotifyListeners(1, seat, pulling ? 1 : 0);
    b.m_state = ECharacterState_GettingIn;
    b.m_entering = false;
    m_fullBodyMode = EFullBodyMode_EnterVehicle;
    PlaceAlongVehicle();
}

// Does one step of the walk: arrival goes back to StartVehicleEntry, a broken condition goes to
// GiveUpApproach, otherwise speed and root motion are set. Target and door are worked out afresh
// each step, so the walk follows a vehicle that moves or a door that opens.
void OnFootAnimController::UpdateApproachVehicle()
{
    CharacterBody& b = *m_body;
    VehicleBody* const vehicle = b.m_linkedVehicle;
    if (vehicle == nullptr)
        return GiveUpApproach();
    const int32_t seat = b.m_seatType;
    int32_t door = 0;
    float angle = 0.0f;
    const bool open = IsSeatDoorOpen(seat, vehicle, door, angle, kDoorLimit);
    const Vector4 target = SeatWorldPoint(seat, open ? 0 : 1, vehicle);
    Vector4 offset = target.Subtract(Position());
    offset.w = 0.0f;
    Matrix44 vm;
    vehicle->GetMatrix(vm);
    if (IsMotorbike(vehicle) && vm.m_rows[1].y < kUpsideDown)
        offset.y = 0.0f;
    bool blocked = DesiredSpeed() > kInputBlocks;
    if (!blocked)
        blocked = m_character->FindCharacterInWay(Position(), kInWayReach) != nullptr;
    const float horizontalSquared = offset.x * offset.x + offset.z * offset.z;
    const float height = std::fabs(offset.y);
    // Arrival is tested before the reasons to give up, so a character at the door gets in even if
    // movement input or another character would block the walk.
    if (horizontalSquared < kArrivedSquared && height <= kApproachHeight)
        return StartVehicleEntry();
    if (horizontalSquared + offset.y * offset.y > kGiveUpSquared || height > kApproachHeight || blocked)
        return GiveUpApproach();
    // Cannot be zero here: below 0.1 the character has either arrived or, with too great a height
    // difference, given up, so the divisions below are sound.
    const float horizontal = std::sqrt(horizontalSquared);
    const float run = GetRunSpeed();
    const float desired = std::min(horizontal * kStepsPerSecond, run > 0.0f ? run : horizontal * kStepsPerSecond);
    const Vector4 direction{offset.x / horizontal, 0.0f, offset.z / horizontal, 0.0f};
    b.m_moveDirection = direction.Scale3(desired);
    // Speeding up adds at most 1/15 of the run speed a step, for example 0.4 at a run speed of 6;
    // slowing down happens at once.
    if (desired > m_speed)
        m_speed = std::min(desired, m_speed + run * 0.06666667f);
    else
        m_speed = desired;
    TurnToward(direction, kMaxTurnPerStep);
    SetLocomotionWeights(0.0f);
    // The walk goes straight for the target and never past it.
    b.m_rootMotion = direction.Scale3(std::min(horizontal, m_speed / kStepsPerSecond));
}

// Drops the link and the request and returns to standing. In m_seatFlags the shuffle wish (1) is
// cleared and 2 is set, the value SeatInVehicle needs to put a character inside instead of leaving
// it at the outside point.
void OnFootAnimController::GiveUpApproach()
{
    CharacterBody& b = *m_body;
    m_bikeTransition = false;
    m_savedSeat = -2;
    m_occupantReaction = -2;
    b.m_seatType = -1;
    m_character->SetLinkedVehicle(nullptr, -2);
    b.m_exitKind = -2;
    b.m_requestedVehicleAction = -2;
    b.m_seatFlags = (b.m_seatFlags & ~1) | 2;
    b.m_state = ECharacterState_OnFoot;
    b.m_moveDirection = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_yawRate = 0.0f;
    EnterStand(true);
    FadeOverlay(EOverlayMode_Unarmed);
}

// --- The sequence ----------------------------------------------------------------------------------

void OnFootAnimController::UpdateEnterVehicle()
{
    // Checks the reasons to break off first: vehicle gone, character dead, vehicle too fast. The
    // last two count only while MayInterrupt allows it. After that the next clip starts once the
    // current one has finished, and kEnd leads to SeatInVehicle.
    CharacterBody& b = *m_body;
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr)
    {
        m_placing = false;
        return PlaceOnFoot(nullptr);
    }
    if (m_character->IsDead() && MayInterrupt())
    {
        m_character->ResetVehicleState(false, false);
        m_commitStep = -1;
        m_savedSeat = -2;
        ClearDoorFields();
        m_placing = false;
        return EnterDieStart();
    }
    if (MayInterrupt() && !VehicleSlowEnough(vehicle))
    {
        Vector4 velocity;
        vehicle->GetVelocity(velocity);
        if (AbortVehicleTransition(velocity, true))
            return;
    }
    if (!FullBodyFinished())
        return PlaceAlongVehicle();
    ++m_sequenceStep;
    const int32_t animation = m_sequenceStep < 5 ? m_actionSequence[m_sequenceStep] : kEnd;
    if (m_sequenceStep == m_commitStep)
    {
        // The commit step stays set if the coming clip has one of the events no later than 0.5: a
        // time of 0.3 keeps it, 0.7 or a negative time clears it. A plan with commit step 0 skips
        // this check, since step 0 was started by StartVehicleEntry.
        const float commit = m_character->GetClipEventTime(animation, kCommitEvents);
        if (commit < 0.0f || commit > kCommitLatest)
            m_commitStep = -1;
    }
    if (animation == kShuffle)
    {
        // The shuffle leads to seat 0, so its occupant must go first. That occupant replaces
        // m_pullOut if LiveOccupantToPullOut finds nobody, or if the character came in by seat 1
        // with the shuffle flag set.
        if (LiveOccupantToPullOut() == nullptr || ((b.m_seatFlags & 1) != 0 && m_savedSeat == 1))
            m_pullOut = OccupantOfSeat(vehicle, 0);
        MakeOccupantLeave(true);
        if (IsPlayer() && m_character->IsDead())
        {
            // A dead player stays in the seat already reached: the shuffle becomes the end of the
            // sequence, and clearing the flag keeps SeatInVehicle from moving the character to
            // seat 0.
            m_actionSequence[m_sequenceStep] = kEnd;
            b.m_seatFlags &= ~1;
        }
    }
    const int32_t step = m_sequenceStep < 5 ? m_actionSequence[m_sequenceStep] : kEnd;
    if (step != kEnd)
    {
        PlayTransitionStep(step, false);
        return PlaceAlongVehicle();
    }
    SeatInVehicle();
}

// Clears the transition before taking the seat, so the vehicle, the pulled occupant, the shuffle
// and the overlay clip are first read into locals. It ends on foot if the vehicle is gone, at the
// outside point without flag 2, or seated with the ride begun.
void OnFootAnimController::SeatInVehicle()
{
    CharacterBody& b = *m_body;
    VehicleBody* const vehicle = b.m_linkedVehicle;
    Character* const pulled = LiveOccupantToPullOut();
    const bool pulledDead = pulled != nullptr && pulled->IsDead();
    m_pullOut = nullptr;
    ClearDoorFields();
    m_commitStep = -1;
    m_sequenceStep = 0;
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    for (Vector4& attach : b.m_attachOffsets)
        attach = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_occupantReaction = -1;
    m_bikeTransition = false;
    m_placing = false;
    // Must be worked out before m_savedSeat is reset to -2 below, or the shuffle would go
    // unnoticed and the character would be entered in seat 1.
    const bool shuffled = (b.m_seatFlags & 1) != 0 && m_savedSeat == 1;
    if (shuffled)
    {
        b.m_seatType = 0;
        b.m_seatPosition = GetSeatPosition(0);
    }
    m_savedSeat = -2;
    const bool holsterLeft = b.m_clipHandles[kOverlayHandle].m_animation == kHolsterOverlay;
    ReleaseTransitionHandles();
    if (!holsterLeft)
        FadeOverlay(EOverlayMode_None);
    if (b.m_animationPlayer != nullptr)
        for (int layer = 0; layer < 3; ++layer)
            b.m_animationPlayer->SetLayerWeight(layer, 1.0f);
    if (vehicle == nullptr)
        return PlaceOnFoot(nullptr);
    if ((b.m_seatFlags & 2) == 0)
        return StayAtOutsideSeat();
    const int32_t seat = b.m_seatType;
    TakeSeat(*vehicle, seat);
    m_character->NotifyListeners(4, seat, b.m_seatPosition != 1 ? 1 : 0);
    TellVehicleOfSeat(*vehicle, seat);
    if (IsMotorbike(vehicle))
        b.m_bikeRide.BeginRiding(holsterLeft);
    else
        b.m_carRide.BeginRiding(shuffled && pulledDead, !holsterLeft);
    m_fullBodyMode = EFullBodyMode_None;
    m_overlayMode = EOverlayMode_None;
}

// Shared by the played and the immediate entry. It attaches the character at the seat's local
// offset with no leftover rotation or displacement. The -1 in m_exitKind means no exit has been
// chosen yet; AbortVehicleTransition tests for it.
void OnFootAnimController::TakeSeat(VehicleBody& vehicle, int32_t seat)
{
    CharacterBody& b = *m_body;
    b.m_seatLocalOffset = GetSeatOffset(seat, &vehicle);
    b.m_attachedVehicle = &vehicle;
    b.m_seatRotation = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    for (Vector4& attach : b.m_attachOffsets)
        attach = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_attachedDisplacement = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_previousAttachedDisplacement = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_state = ECharacterState_Seated;
    b.m_exitKind = -1;
    b.m_requestedVehicleAction = -2;
    b.m_seatClass = SeatAnimationSet(vehicle.GetDefinition());
    b.m_seatPosition = IsMotorbike(&vehicle) ? 1 : GetSeatPosition(seat);
    m_character->SetCurrentVehicle(&vehicle);
    m_character->ClearLinkedVehicle(true);
    m_character->SetTurnLimit(kSeatedTurnLimit);
}

void OnFootAnimController::TellVehicleOfSeat(VehicleBody& vehicle, int32_t seat)
{
    // Relies on the m_seatPosition that TakeSeat writes, so it has to run after it.
    if (m_body->m_seatPosition == 1)
    {
        vehicle.SetOccupantAtWheel(m_character, 1);
        if (!IsMotorbike(&vehicle))
            SendVehicleCue(vehicle, kTakeWheelCue);
    }
    else
        vehicle.AddPassenger(m_character, seat);
}

// Sends events 2, 3 and 5, without the 4 of a seated entry. They go out before the link is
// cleared, so listeners can still find the vehicle through it.
void OnFootAnimController::StayAtOutsideSeat()
{
    CharacterBody& b = *m_body;
    const int32_t seat = b.m_seatType;
    b.m_onSeatPoint = true;
    m_character->NotifyListeners(2, seat, 0);
    m_character->NotifyListeners(3, seat, 0);
    m_character->NotifyListeners(5, seat, 0);
    m_character->ClearLinkedVehicle(true);
    m_character->SetTurnLimit(kFootTurnLimit);
    b.m_seatClass = 0;
    b.m_seatPosition = 0;
    b.m_stanceMarks[0] = b.m_stanceMarks[1] = 1;
    b.m_state = ECharacterState_OnFoot;
    EnterStand(true);
    FadeOverlay(EOverlayMode_Unarmed);
}

// Seats the character at once, without playing the remaining clips. If it already sits with a
// current vehicle, the leftover link is dropped and nothing else changes; without a linked vehicle
// nothing happens. UpdateExitVehicle uses it to keep a character that died during the shuffle in
// its new seat.
void OnFootAnimController::CompleteVehicleEntry()
{
    CharacterBody& b = *m_body;
    if (b.m_currentVehicle != nullptr && b.m_linkedVehicle != nullptr && b.m_state == ECharacterState_Seated)
    {
        m_character->ClearLinkedVehicle(true);
        return;
    }
    VehicleBody* const vehicle = b.m_linkedVehicle;
    if (vehicle == nullptr)
        return;
    const int32_t seat = b.m_seatType;
    if (b.m_state == ECharacterState_OnFoot)
    {
        b.m_seatClass = SeatAnimationSet(vehicle->GetDefinition());
        m_character->NotifyListeners(0, seat, 0);
    }
    m_character->NotifyListeners(1, seat, 0);
    b.m_state = ECharacterState_GettingIn;
    const bool doorWasOpen = m_doorWasOpen;
    const int32_t doorNode = m_doorNode != 0 ? m_doorNode : GetSeatDoorNode(seat);
    m_pullOut = nullptr;
    m_commitStep = -1;
    m_sequenceStep = 0;
    m_savedSeat = -2;
    m_occupantReaction = -1;
    m_bikeTransition = false;
    m_placing = false;
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    TakeSeat(*vehicle, seat);
    TellVehicleOfSeat(*vehicle, seat);
    b.m_drawMode = IsPlayer() ? 1 : b.m_drawMode;
    // Adds 2 to the value a played entry sends, giving 2 for position 1 and 3 for other positions,
    // so listeners can tell the two entries apart.
    m_character->NotifyListeners(4, seat, (b.m_seatPosition != 1 ? 1 : 0) + 2);
    ReleaseTransitionHandles();
    if (b.m_animationPlayer != nullptr)
        for (int layer = 0; layer < 4; ++layer)
            b.m_animationPlayer->SetLayerWeight(layer, 1.0f);
    // The door clip was skipped, so a closed door still needs its cue. DoorCueWithClip takes no
    // arguments, hence the node goes into the field first and ClearDoorFields comes after.
    if (!doorWasOpen && !IsMotorbike(vehicle) && doorNode != 0)
    {
        m_doorNode = doorNode;
        DoorCueWithClip();
    }
    ClearDoorFields();
    if (IsMotorbike(vehicle))
        b.m_bikeRide.BeginRiding(false);
    else
        b.m_carRide.BeginRiding(false, true);
    m_fullBodyMode = EFullBodyMode_None;
    m_overlayMode = EOverlayMode_None;
}

// --- Cutting a transition short ------------------------------------------------------------------------

bool OnFootAnimController::AbortVehicleTransition(const Vector4& vehicleVelocity, bool thenStand)
{
    // Returns false when nothing was cut, so the caller lets the clip go on. Getting in is cut
    // above a speed of 0.5; getting out has no speed test here. With thenStand false the caller
    // must choose the next state, as UpdateExitVehicle does.
    if (m_body == nullptr || !MayInterrupt())
        return false;
    CharacterBody& b = *m_body;
    VehicleBody* const vehicle = TransitionVehicle();
    switch (b.m_state)
    {
    case ECharacterState_Placing:
    case ECharacterState_GettingIn:
        if (!(vehicleVelocity.Length3() > kVehicleEnterSpeed))
            return false;
        if (b.m_state == ECharacterState_Placing)
        {
            b.m_state = ECharacterState_GettingIn;
            b.m_exitKind = b.m_requestedVehicleAction;
        }
        // The door has to swing before ClearDoorFields, as the node comes from m_doorNode.
        SwingDoor(vehicle, m_doorNode);
        m_character->ResetVehicleState(false, false);
        ClearDoorFields();
        break;
    case ECharacterState_Relinked:
        // Event 3 goes out here if m_exitKind still has the -1 from TakeSeat; an exit whose kind
        // is already set does not send it.
        if (b.m_exitKind == -1)
        {
            b.m_exitKind = b.m_requestedVehicleAction;
            m_character->NotifyListeners(3, b.m_seatType, 0);
        }
        b.m_state = ECharacterState_GettingOut;
        [[fallthrough]];
    case ECharacterState_GettingOut:
        SwingDoor(vehicle, m_doorNode);
        m_character->ResetVehicleState(false, true);
        b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        m_yawRate = 0.0f;
        ClearDoorFields();
        b.m_stanceMarks[0] = b.m_stanceMarks[1] = 1;
        break;
    default:
        return false;
    }
    m_placing = false;
    m_pullOut = nullptr;
    if (thenStand)
    {
        EnterStand(true);
        FadeOverlay(EOverlayMode_Unarmed);
    }
    return true;
}
