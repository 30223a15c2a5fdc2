// What entries and exits share: the character's place along the vehicle while a clip of the
// sequence plays, the clips' alignment to the seat or the stand point, the door cues of the clips'
// events, and pulling the occupant out.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "core/registry/ServiceTable.h"
#include "sound/vehicle/VehicleSoundSets.h"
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
// Marks the end of an action sequence, and also stands for the step after its fifth and last slot.
constexpr int32_t kEnd = OnFootAnimController::kNoAnimationNumber;
constexpr int32_t kShuffle = 132;
constexpr int32_t kSitRider = 137;
constexpr int32_t kSitPillion = 138;
// Event bits are tested one by one, so a single value can trigger several cues.
constexpr uint32_t kEventDoor = 0x01;
constexpr uint32_t kEventDoorSound = 0x40;
constexpr uint32_t kEventHolster = 0x200;
// The opening that door swings aim for. It is compared exactly, so a door at this value is not
// swung open again.
constexpr float kDoorOpen = 0.8f;
constexpr float kDoorCueTime = 0.38f;
constexpr float kDoorSoundTime = 0.3f;
constexpr float kDoorSoundTimeBailOut = 0.15f;
constexpr float kDoorHoldDelay = 0.3f;
constexpr float kDoorHoldTime = 1.5f;
constexpr int32_t kSecondFlag = 2;
constexpr float kDoorLimit = 0.5f;
constexpr int32_t kExitBailOut = 5;
constexpr int32_t kNeverSwingsCommand = 35;
constexpr int32_t kPulledOutAction = 1;
// Size of the passenger arrays; loops stop at this as well as at the returned count.
constexpr int32_t kMaxOccupants = 6;
constexpr float kSwingFastest = 7.5f;
constexpr float kSwingLeast = 0.3f;
constexpr float kSwingStill = 0.6f;

// Ties an event bit to one seat class. The same bit may appear for several classes, and both parts
// must match.
struct PullBit
{
    uint32_t m_bit;
    int32_t m_seatClass;
};
/// The bits that pull a living (first four) or dead occupant out, by seat class.
constexpr PullBit kPullAlive[] = {{0x20000, 6}, {0x20000, 10}, {0x20000, 12}, {0x20000, 13},
                                  {0x80000, 1}, {0x200000, 11}, {0x800000, 4}};
// Dead occupants use different bits, and seat classes 6, 12 and 13 have no entry, so no event
// pulls a dead occupant out for them.
constexpr PullBit kPullDead[] = {{0x40000, 10}, {0x100000, 1}, {0x400000, 11}, {0x1000000, 4}};

/// The vehicle's door sound: the first occupant cue of its sound set.
void PlayDoorSound(const VehicleBody& vehicle)
{
    if (auto* sets = GetService<VehicleSoundSets>(EService_VehicleSoundSets))
        sets->PlayFirstOccupantCue(&vehicle);
}

// With the living table, 0x20000 pulls for seat class 10 but not for class 1.
bool Pulls(uint32_t events, int32_t seatClass, std::span<const PullBit> bits)
{
    for (const PullBit& bit : bits)
        if ((events & bit.m_bit) != 0 && seatClass == bit.m_seatClass)
            return true;
    return false;
}

// The fallback is returned unchanged when nothing horizontal is left, so it should already be a
// usable facing.
Vector4 FlatUnit(const Vector4& v, const Vector4& fallback)
{
    const Vector4 flat = FlatNormalised(v, 0.00001f);
    return flat.IsZero() ? fallback : flat;
}
} // namespace

bool OnFootShared::IsMotorbike(const VehicleBody* vehicle)
{
    return GetVehicleDynamicsType(vehicle) == CharacterBody::kMotorbikeDynamics;
}

// The linked vehicle wins over the current one. The result may be null, and callers check for
// that.
VehicleBody* OnFootAnimController::TransitionVehicle() const
{
    return m_body->m_linkedVehicle != nullptr ? m_body->m_linkedVehicle : m_body->m_currentVehicle;
}

bool OnFootAnimController::IsPlacedByVehicle() const
{
    return m_placing && (m_fullBodyMode == EFullBodyMode_EnterVehicle || m_fullBodyMode == EFullBodyMode_ExitVehicle);
}

Character* OnFootAnimController::OccupantOfSeat(VehicleBody* vehicle, int32_t seat) const
{
    // Negative seats mean no seat, so they find nobody.
    if (vehicle == nullptr || seat < 0)
        return nullptr;
    CharacterInterface* found = nullptr;
    if (seat == 0)
        found = vehicle->GetOccupantAtWheel();
    else
    {
        CharacterInterface* passengers[kMaxOccupants] = {};
        const int32_t count = vehicle->GetPassengers(std::span<CharacterInterface*>(passengers), kMaxOccupants);
        for (int32_t i = 0; i < count && i < kMaxOccupants; ++i)
            if (passengers[i] != nullptr && passengers[i]->GetSeatType() == seat)
                found = passengers[i];
    }
    // The cast gives null both for an empty seat and for an occupant that is not a Character; the
    // character itself is never returned.
    auto* const occupant = dynamic_cast<Character*>(found);
    return occupant != m_character ? occupant : nullptr;
}

// Checks m_pullOut against the vehicle's occupants on each call and clears it if absent. It is
// compared by address only, so a character that no longer exists is not touched.
Character* OnFootAnimController::LiveOccupantToPullOut()
{
    VehicleBody* const vehicle = TransitionVehicle();
    if (m_pullOut == nullptr || vehicle == nullptr)
        return m_pullOut = nullptr;
    // The occupant may have left (or been released) since it was chosen: only one of the vehicle's
    // occupants is still used.
    bool aboard = vehicle->GetOccupantAtWheel() == m_pullOut;
    CharacterInterface* passengers[kMaxOccupants] = {};
    const int32_t count = vehicle->GetPassengers(std::span<CharacterInterface*>(passengers), kMaxOccupants);
    for (int32_t i = 0; i < count && i < kMaxOccupants && !aboard; ++i)
        aboard = passengers[i] == m_pullOut;
    if (!aboard)
        m_pullOut = nullptr;
    return m_pullOut;
}

// Gives back the full-body, second-layer and lean clips, and marks each slot as released so it no
// longer names a clip. Without an animation player nothing changes.
void OnFootAnimController::ReleaseTransitionHandles()
{
    CharacterBody& b = *m_body;
    if (b.m_animationPlayer == nullptr)
        return;
    for (const auto& [index, layer] : {std::pair{kFullBodyHandle, kFullBodyLayer}, std::pair{kLayer2Handle, kLayer2},
                                       std::pair{kLeanHandle, kLeanLayer}})
    {
        CharacterBody::ClipHandle& handle = b.m_clipHandles[index];
        LiveHandle(index, layer);
        if (handle.m_handle.IsValid())
            b.m_animationPlayer->Release(handle.m_handle);
        handle.m_handle.Clear();
        handle.m_animation = CharacterBody::kReleasedAnimation;
    }
}

// Node 0 means no door, which makes the door cues and SwingDoor return early.
void OnFootAnimController::ClearDoorFields()
{
    m_doorAngle = 0.0f;
    m_doorNode = 0;
}

// --- The place along the vehicle ---------------------------------------------------------------------

void OnFootAnimController::StartTransitionPlace()
{
    // Stores the character's place and facing in the vehicle's space, so it rides along. With an
    // unturned vehicle at x 10 and the character at x 12, the place is x 2; if the vehicle moves
    // to 15, the character is put at 17.
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr)
        return;
    Matrix44 vm;
    vehicle->GetMatrix(vm);
    Matrix44 inverse;
    inverse.AssignAffineInverse(vm);
    const Matrix44& m = m_body->m_worldMatrix;
    m_transitionPlace = inverse.TransformPoint(Vector4{m.m_rows[3].x, m.m_rows[3].y, m.m_rows[3].z, 1.0f});
    m_transitionFacing = FlatUnit(inverse.TransformDirection(Vector4{m.m_rows[2].x, m.m_rows[2].y, m.m_rows[2].z, 0.0f}),
                                  Vector4{0.0f, 0.0f, 1.0f, 0.0f});
    // With no steps, PlaceAlongVehicle holds the place until an alignment sets some.
    m_alignSteps = 0;
    m_alignStep = 0;
    m_placing = true;
}

void OnFootAnimController::AlignTransition(int32_t animation, const Vector4& end, const Vector4& endFacing)
{
    const AnimHandle& handle = FullBodyHandle();
    const ClipRef clip = handle.IsValid() ? handle.GetClip() : FindClip(animation, false);
    const float seconds = clip.IsNull() ? 0.0f : SafeRatio(clip.GetDuration(), handle.IsValid() ? handle.GetSpeed() : 1.0f);
    // The clip's own root displacement and the offset that makes it end at the place both go into
    // the steps of the clip: at least one, so that a clip of no length arrives at once.
    const int32_t steps = std::max(1, int32_t(seconds * kStepsPerSecond));
    const Vector4 move = Vector4{end.x, end.y, end.z, 1.0f}.Subtract(m_transitionPlace);
    m_alignMove = Vector4{move.x, move.y, move.z, 0.0f}.Scale3(1.0f / float(steps));
    m_alignFromFacing = m_transitionFacing;
    // If the end facing has no horizontal part, the present facing is kept.
    m_alignToFacing = FlatUnit(endFacing, m_transitionFacing);
    m_alignSteps = steps;
    m_alignStep = 0;
    // The steps carry the whole movement, so root motion must not add to it.
    m_body->m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

// The end point is the offset of the given seat, facing along the vehicle's forward axis.
void OnFootAnimController::AlignToDoor(int32_t seat, int32_t animation)
{
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr)
        return;
    AlignTransition(animation, GetSeatOffset(seat, vehicle), Vector4{0.0f, 0.0f, 1.0f, 0.0f});
}

// Goes to seat 0's offset whichever sitting clip is played.
void OnFootAnimController::AlignToSeat(int32_t animation)
{
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr)
        return;
    AlignTransition(animation, GetSeatOffset(0, vehicle), Vector4{0.0f, 0.0f, 1.0f, 0.0f});
}

void OnFootAnimController::AlignShuffle(int32_t seatFrom, int32_t seatTo, int32_t animation)
{
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr)
        return;
    // Starts exactly at the old seat, dropping any offset left by the clip before; the facing
    // stays the same throughout.
    m_transitionPlace = GetSeatOffset(seatFrom, vehicle);
    m_transitionPlace.w = 1.0f;
    AlignTransition(animation, GetSeatOffset(seatTo, vehicle), m_transitionFacing);
}

// Moves to the stand point outside, facing away from the seat. With the seat at x -0.5 and the
// stand point at x -1.5, level with each other, the facing is (-1, 0, 0).
void OnFootAnimController::AlignExit(int32_t animation, bool fromSeat)
{
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr)
        return;
    // The saved seat is used if there is one; negative values mean none.
    const int32_t seat = m_savedSeat >= 0 ? m_savedSeat : m_body->m_seatType;
    if (fromSeat)
    {
        m_transitionPlace = GetSeatOffset(seat, vehicle);
        m_transitionPlace.w = 1.0f;
    }
    const Vector4 stand = ExitStandPointInVehicle(*vehicle);
    // A way out with no horizontal part keeps the vehicle's backward axis as the facing.
    const Vector4 outward = FlatUnit(stand.Subtract(GetSeatOffset(seat, vehicle)), Vector4{0.0f, 0.0f, -1.0f, 0.0f});
    AlignTransition(animation, stand, outward);
}

// Advances the alignment by one step and writes the character's world matrix from the vehicle's
// present matrix. After the last step the place is held, still following the vehicle.
void OnFootAnimController::PlaceAlongVehicle()
{
    VehicleBody* const vehicle = TransitionVehicle();
    if (!m_placing || vehicle == nullptr)
        return;
    CharacterBody& b = *m_body;
    if (m_alignStep < m_alignSteps)
    {
        ++m_alignStep;
        m_transitionPlace.Add3InPlace(m_alignMove);
        // Reaches exactly 1 on the last step, so the clip ends at the target facing; step 3 of 10
        // gives 0.3.
        const float t = float(m_alignStep) / float(m_alignSteps);
        const Vector4 blended = m_alignFromFacing.Scale3(1.0f - t).Add3(m_alignToFacing.Scale3(t));
        // Opposite facings cancel out halfway through the blend, and the target facing is then
        // used.
        m_transitionFacing = FlatUnit(blended, m_alignToFacing);
    }
    Matrix44 vm;
    vehicle->GetMatrix(vm);
    const Vector4 position = vm.TransformPoint(m_transitionPlace);
    const Vector4 forward = FlatUnit(vm.TransformDirection(m_transitionFacing), b.m_worldMatrix.m_rows[2]);
    // The character stays upright even when the vehicle is tilted. The forward direction is flat,
    // so the cross product gives a unit side axis.
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    b.m_worldMatrix.m_rows[0] = up.Cross(forward);
    b.m_worldMatrix.m_rows[1] = up;
    b.m_worldMatrix.m_rows[2] = forward;
    b.m_worldMatrix.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
    // The matrix already holds the full movement for this step.
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

// Starts one clip of the entry or exit sequence and chooses where it must end. The clip is started
// and its speed set first, because the alignment reads both.
void OnFootAnimController::PlayTransitionStep(int32_t animation, bool backwards)
{
    CharacterBody& b = *m_body;
    PlayFullBodyAnim(animation, true);
    AnimHandle& handle = FullBodyHandle();
    if (handle.IsValid())
    {
        handle.SetSpeed(1.0f);
        if (backwards)
            handle.SetDirectionBackward();
    }
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr)
        return;
    const int32_t next = m_sequenceStep + 1 < 5 ? m_actionSequence[m_sequenceStep + 1] : kEnd;
    // When getting out, a shuffle goes from the present seat to the saved one. The first clip, or
    // the one after a shuffle, leads to the stand point, and other clips hold their place.
    if (b.m_state == ECharacterState_GettingOut)
    {
        if (animation == kShuffle)
            return AlignShuffle(b.m_seatType, m_savedSeat, animation);
        // Testing for step 0 first also keeps the index from going below zero. Only the first clip
        // starts from the seat; after a shuffle the character is already in place.
        if (m_sequenceStep == 0 || m_actionSequence[m_sequenceStep - 1] == kShuffle)
            return AlignExit(animation, m_sequenceStep == 0);
        return AlignTransition(animation, m_transitionPlace, m_transitionFacing);
    }
    if (IsMotorbike(vehicle))
    {
        // On a motorbike only the two sitting clips move the character; the others play where it
        // stands.
        if (animation == kSitRider || animation == kSitPillion)
            return AlignToSeat(animation);
        return AlignTransition(animation, m_transitionPlace, m_transitionFacing);
    }
    // When entering, the clip before the end or before a shuffle reaches the seat. In a sequence
    // of a clip, 132 and the end, the first goes to m_seatType and the shuffle to seat 0.
    if (next == kEnd || next == kShuffle)
        return AlignToDoor(animation == kShuffle ? 0 : b.m_seatType, animation);
    if (animation == kShuffle)
        return AlignToDoor(0, animation);
    AlignTransition(animation, m_transitionPlace, m_transitionFacing);
}

// --- Door cues and the occupant ------------------------------------------------------------------------

void OnFootAnimController::HandleVehicleEvents(uint32_t events)
{
    // Turns the events of the playing clip into actions, for entries and exits only: holstering,
    // door cues, and pulling out the occupant.
    CharacterBody& b = *m_body;
    if (events == 0 ||
        (m_fullBodyMode != EFullBodyMode_EnterVehicle && m_fullBodyMode != EFullBodyMode_ExitVehicle))
        return;
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr)
        return;
    // Holstering waits until the character is linked to the vehicle and no overlay countdown is
    // running.
    if ((events & kEventHolster) != 0 && m_fullBodyMode == EFullBodyMode_EnterVehicle && HoldsWeapon() &&
        b.m_linkedVehicle != nullptr && m_overlayCountdown == 0)
    {
        b.m_holsterRequest = true;
        CheckForOverlayDrawReloadHolster(m_overlayMode, true);
    }
    // Motorbikes skip the door cues.
    if (!IsMotorbike(vehicle))
    {
        if ((events & kEventDoor) != 0)
            DoorCueWithClip();
        if ((events & kEventDoorSound) != 0)
            DoorSoundCueWithClip();
    }
    if (m_fullBodyMode != EFullBodyMode_EnterVehicle)
        return;
    // A shuffle ends at seat 0, so whoever sits there becomes the one to pull out if nobody was
    // chosen before.
    if (LiveOccupantToPullOut() == nullptr && FullBodyAnimation() == kShuffle)
        m_pullOut = OccupantOfSeat(vehicle, 0);
    Character* const occupant = LiveOccupantToPullOut();
    if (occupant == nullptr)
        return;
    if (!occupant->IsDead() && Pulls(events, b.m_seatClass, kPullAlive))
    {
        int32_t door = 0;
        float angle = 0.0f;
        // A door that is already open is left alone; a closed one is moved together with the
        // occupant.
        const bool open = IsSeatDoorOpen(occupant->GetSeatType(), vehicle, door, angle, kDoorLimit);
        MakeOccupantLeave(!open);
    }
    else if (occupant->IsDead() && Pulls(events, b.m_seatClass, kPullDead))
        MakeOccupantLeave(false);
}

void OnFootAnimController::MakeOccupantLeave(bool moveDoor)
{
    Character* const occupant = LiveOccupantToPullOut();
    // Only a seated occupant is asked to leave, so a repeated event does nothing once it has
    // started to get out.
    if (occupant == nullptr || occupant->GetState() != ECharacterState_Seated)
        return;
    occupant->RequestVehicleAction(kPulledOutAction, 0, 0);
    if (moveDoor)
        MoveSeatDoor(occupant->GetSeatType());
}

void OnFootAnimController::MoveSeatDoor(int32_t seat)
{
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr)
        return;
    int32_t door = 0;
    float angle = 0.0f;
    // The first call also fills in the door number, so it has to run before the part is looked up.
    if (IsSeatDoorOpen(seat, vehicle, door, angle, kDoorLimit) || FindDoorPart(*vehicle, door) < 0)
        return;
    const float opening = ReadDoorOpening(*vehicle, door);
    // Swings from the present opening to 0.8 in 0.3 seconds, with the sound only if there is a way
    // to go. The hold below starts at 0.3, just as this ends, and lasts 1.5 seconds.
    if (opening != kDoorOpen)
    {
        PlayDoorSound(*vehicle);
        SendDoorSwing(*vehicle, door, kTakeOverSwing, kDoorSoundTime, opening, kDoorOpen, kSecondFlag);
    }
    SendDoorSwing(*vehicle, door, kDoorHoldDelay, kDoorHoldTime, kDoorOpen, kDoorOpen, kSecondFlag);
}

// Closes the door used for this entry or exit, from its present opening to 0 in 0.38 seconds.
// Doors in other states than none, intact or swinging are left alone.
void OnFootAnimController::DoorCueWithClip()
{
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr || m_doorNode == 0 || FindDoorPart(*vehicle, m_doorNode) < 0)
        return;
    const int32_t state = GetDoorPartState(*vehicle, m_doorNode);
    if (state != EDoorPartState_None && state != EDoorPartState_Intact && state != EDoorPartState_Swinging)
        return;
    // A door whose last swing has ended reads 0 while it stands open where the swing left it.
    float opening = ReadDoorOpening(*vehicle, m_doorNode);
    if (opening == 0.0f)
        opening = kDoorOpen;
    SendDoorSwing(*vehicle, m_doorNode, kTakeOverSwing, kDoorCueTime, opening, 0.0f);
}

// Opens the same door with its sound, in 0.15 seconds when bailing out and 0.3 otherwise. A door
// already at 0.8 gets neither swing nor sound.
void OnFootAnimController::DoorSoundCueWithClip()
{
    VehicleBody* const vehicle = TransitionVehicle();
    if (vehicle == nullptr || m_doorNode == 0 || FindDoorPart(*vehicle, m_doorNode) < 0)
        return;
    const bool bailOut = m_body->m_exitKind == kExitBailOut;
    const float opening = ReadDoorOpening(*vehicle, m_doorNode);
    if (opening != kDoorOpen)
    {
        PlayDoorSound(*vehicle);
        SendDoorSwing(*vehicle, m_doorNode, kTakeOverSwing, bailOut ? kDoorSoundTimeBailOut : kDoorSoundTime, opening,
                      kDoorOpen);
    }
    // Bailing out sends a door command in place of a hold; otherwise occupant reactions 2 and 3
    // hold the door open for 1.5 seconds, as MoveSeatDoor does.
    if (bailOut)
        SendDoorCommand(*vehicle, kNeverSwingsCommand, m_doorNode, 1);
    else if (m_occupantReaction == 2 || m_occupantReaction == 3)
        SendDoorSwing(*vehicle, m_doorNode, kDoorHoldDelay, kDoorHoldTime, kDoorOpen, kDoorOpen, kSecondFlag);
}

// Lets a door swing loose after its occupant is gone, starting from its present opening. Nothing
// is done without a door node, for a missing part or for one that is gone.
void OnFootAnimController::SwingDoor(VehicleBody* vehicle, int32_t doorNode)
{
    if (vehicle == nullptr || doorNode == 0 || FindDoorPart(*vehicle, doorNode) < 0 ||
        GetDoorPartState(*vehicle, doorNode) == EDoorPartState_Gone)
        return;
    float values[4] = {};
    float opening = ReadDoorOpening(*vehicle, doorNode, values);
    // Speed of the swing in progress, as the change in opening over its duration; a duration of 0
    // gives 0 and avoids the division.
    const float motion = values[3] > 0.0f ? std::fabs(values[1] - values[0]) / values[3] : 0.0f;
    // A closed door with no swing in progress stays closed.
    if (values[3] == 0.0f && !(motion > kSwingFastest) && opening == 0.0f)
        return;
    // A swing that exists but reads no opening and no movement starts at 0.6; any other start is
    // raised to at least 0.3.
    if (opening == 0.0f && motion == 0.0f)
        opening = kSwingStill;
    opening = std::max(opening, kSwingLeast);
    SendDoorSwing(*vehicle, doorNode, 0.0f, 11.25f, opening, kDoorOpen);
    // After a bail-out one long swing closes the door, from 1.125 to 8.625 seconds.
    if (m_body->m_exitKind == kExitBailOut)
    {
        SendDoorSwing(*vehicle, doorNode, 1.125f, 7.5f, kDoorOpen, 0.0f);
        return;
    }
    // Each swing starts as the one before ends: 1.125 plus 1.875 is 3.0, then 4.5, then 6.0. The
    // openings shrink until the door is shut at 7.5 seconds.
    SendDoorSwing(*vehicle, doorNode, 1.125f, 1.875f, kDoorOpen, 0.7f);
    SendDoorSwing(*vehicle, doorNode, 3.0f, 1.5f, kDoorOpen, 0.7f);
    SendDoorSwing(*vehicle, doorNode, 4.5f, 1.5f, 0.7f, 0.45f);
    SendDoorSwing(*vehicle, doorNode, 6.0f, 1.5f, 0.45f, 0.0f);
}
