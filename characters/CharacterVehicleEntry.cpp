// Getting a character into a vehicle's seat: the entry request, the speed and seat tests, seating
// at once, cutting a transition short, and the clip queries the ride and on-foot controllers share.
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/CharacterSeats.h"
#include "characters/animation/CharacterClipPlay.h"
#include "characters/animation/ClipRef.h"
#include "physics/world/PhysicsBody.h"
#include "vehicle_use/VehicleEntryChoice.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/bodies/VehicleBody.h"

#include <span>

namespace
{
constexpr int32_t kBikeDynamics = CharacterBody::kMotorbikeDynamics;
// Two negative results tell callers why there is no time: this one for a negative animation
// number, the next for a clip or event that was not found.
constexpr float kNoClipDuration = -1.1920929e-7f;
constexpr float kClipMissing = -3.4028235e38f;
constexpr int32_t kLastAnimation = 235;
/// One character step, seconds.
constexpr float kSeatStep = 0.033333335f;

/// The passenger whose seat type is the seat; for seat 0 the occupant at the wheel.
CharacterInterface* PassengerInSeat(const VehicleBody& vehicle, int32_t seat)
{
    // The wheel has its own slot in the vehicle and is not looked up among the passengers.
    if (seat == 0)
        return vehicle.GetOccupantAtWheel();
    CharacterInterface* passengers[6] = {};
    const int32_t count = vehicle.GetPassengers(std::span<CharacterInterface*>(passengers), 6);
    // The second bound protects the six-entry array should the vehicle report a larger count.
    for (int32_t i = 0; i < count && i < 6; ++i)
        if (passengers[i] != nullptr && passengers[i]->GetSeatType() == seat)
            return passengers[i];
    return nullptr;
}

bool IsBike(const VehicleBody* vehicle)
{
    return GetVehicleDynamicsType(vehicle) == kBikeDynamics;
}
} // namespace

// Passes at once when the transition cannot be aborted or the on-foot controller's own speed test
// succeeds. Otherwise both the vehicle's velocity and the speed of the point where the character
// stands must be within the limit.
bool Character::IsVehicleSlowEnough(VehicleBody* vehicle, int32_t seat) const
{
    if (vehicle == nullptr || seat < 0)
        return false;
    if (!CanAbortVehicleTransition() || OnFootAnimController::VehicleSlowEnough(vehicle))
        return true;
    const float limit = GetSpeedConstantA();
    Vector4 velocity;
    vehicle->GetVelocity(velocity);
    if (velocity.Length3() > limit)
        return false;
    if (const PhysicsBody* body = vehicle->GetPhysicsBody())
    {
        // A vehicle spinning on the spot has little velocity of its own yet sweeps quickly past
        // someone beside it, so the speed is also taken at the character's offset from the body.
        // Without a physics body the first test decides alone.
        const Vector4 offset = m_body.m_worldMatrix.m_rows[3].Subtract(body->GetPosition());
        if (body->GetPointVelocity(offset).Length3() > limit)
            return false;
    }
    return true;
}

// The approach is checked just while the transition can be aborted. Otherwise any seat number from
// 0 up on a real vehicle will do.
bool Character::CanUseSeat(VehicleBody* vehicle, int32_t seat) const
{
    if (vehicle == nullptr || seat < 0)
        return false;
    if (CanAbortVehicleTransition())
        return CheckSeatApproachClear(this, vehicle, seat, false);
    return true;
}

// Starts getting in by recording a request, and does not seat the character. The refusals come
// first and the link near the end, so a refused call leaves no new link or entering flag behind.
void Character::EnterVehicle(VehicleBody* vehicle, int32_t seat, bool flagA, bool flagB)
{
    CharacterBody& b = m_body;
    if (vehicle == nullptr || seat < 0)
        return;
    const int32_t fullBodyMode = b.m_onFoot.GetFullBodyMode();
    if (b.m_state == ECharacterState_OnFoot &&
        (fullBodyMode == EFullBodyMode_GetUp || fullBodyMode == EFullBodyMode_KnockedGetUp || IsUncontrolled()))
        return;
    // An earlier link must be cut short first, as one character holds one link at a time.
    if (b.m_linkedVehicle != nullptr && !AbortVehicleTransition(true, ERideMode_OnFoot))
        return;
    if (b.m_currentVehicle != nullptr || IsDead() || !IsVehicleSlowEnough(vehicle, seat))
        return;
    if (b.m_list == 0 && !CanUseSeat(vehicle, seat))
        return;

    const bool bike = IsBike(vehicle);
    // On a bike the occupant at the wheel is the one that matters, whichever seat is asked for.
    CharacterInterface* const occupant = PassengerInSeat(*vehicle, bike ? 0 : seat);
    b.m_coOccupant = occupant;
    // Someone in the seat who is not properly seated is in the middle of a move, so the entry is
    // refused and the co-occupant forgotten.
    if (occupant != nullptr && !occupant->IsSeated())
    {
        b.m_coOccupant = nullptr;
        return;
    }
    const CharacterManager* const manager = CharacterManager::Get();
    if (manager != nullptr)
    {
        // The manager's entry is made when a character links to a vehicle, so this also catches
        // one still on the way in that the vehicle does not list yet.
        if (manager->GetVehicleOccupant(vehicle, seat) != nullptr)
            return;
        // With flagA, seats 0 and 1 depend on each other: seat 1 is refused when seat 0 is taken,
        // and seat 0 when the occupant of seat 1 has seat flag A set.
        if (flagA && seat == 1 && manager->GetVehicleOccupant(vehicle, 0) != nullptr)
            return;
        if (flagA && seat == 0)
            if (const CharacterInterface* other = manager->GetVehicleOccupant(vehicle, 1);
                other != nullptr && other->GetSeatFlagA())
                return;
    }

    b.m_seatType = seat;
    if (!SetLinkedVehicle(vehicle, seat))
        return;
    b.m_entering = true;
    b.m_requestedVehicleAction = 0;
    Matrix44 vehicleMatrix;
    vehicle->GetMatrix(vehicleMatrix);
    // Slot 0 takes an up row, slot 1 a forward row and slot 2 a position. A bike entry fills just
    // the up row, from the vehicle; other entries take all three from where the character stands.
    if (bike)
    {
        b.m_attachOffsets[2] = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        b.m_attachOffsets[0] = vehicleMatrix.m_rows[1];
        b.m_attachOffsets[1] = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    else
    {
        b.m_seatLocalOffset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        b.m_attachOffsets[2] = b.m_worldMatrix.m_rows[3];
        b.m_attachOffsets[0] = b.m_worldMatrix.m_rows[1];
        b.m_attachOffsets[1] = b.m_worldMatrix.m_rows[2];
    }
    b.m_attachOffsets[3] = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // Replaces the two low bits and keeps the rest: flags of 7 with flagA alone become 4, then 5.
    b.m_seatFlags = (b.m_seatFlags & ~3) | (flagA ? 1 : 0) | (flagB ? 2 : 0);
}

// Cuts a transition short and returns true when none remains. The two directions read
// CanAbortVehicleTransition in opposite ways: when its answer does not fit the direction asked
// for, the result is simply whether the link or the current vehicle is already gone.
bool Character::AbortVehicleTransition(bool entering, int32_t rideMode)
{
    CharacterBody& b = m_body;
    const bool mayAbort = CanAbortVehicleTransition();
    if (entering)
    {
        if (mayAbort)
            return b.m_linkedVehicle == nullptr;
        if (b.m_state == ECharacterState_GettingIn)
            return false;
    }
    else
    {
        if (!mayAbort)
            return b.m_currentVehicle == nullptr;
        if (b.m_state == ECharacterState_GettingOut)
            return false;
    }
    if (b.m_state != ECharacterState_OnFoot || rideMode != ERideMode_OnFoot)
        return false;
    // A co-occupant who is still moving is part of the same transition, so it cannot be cut short
    // from this side alone.
    if (b.m_coOccupant != nullptr && b.m_coOccupant->GetState() != ECharacterState_Seated)
        return false;
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    // The linked vehicle is preferred over the current one, and with neither the controller gets
    // zero velocity.
    if (VehicleBody* const vehicle = b.m_linkedVehicle != nullptr ? b.m_linkedVehicle : b.m_currentVehicle)
        vehicle->GetVelocity(velocity);
    if (!b.m_onFoot.AbortVehicleTransition(velocity, true))
        return false;
    SetFacing(b.m_worldMatrix.m_rows[2]);
    return true;
}

// Finds someone the vehicle carries but the manager has no seat for. Without a manager, whoever is
// in the seat counts as unregistered.
CharacterInterface* Character::GetUnregisteredSeatOccupant(VehicleBody* vehicle, int32_t seat) const
{
    if (vehicle == nullptr)
        return nullptr;
    CharacterInterface* const occupant = PassengerInSeat(*vehicle, seat);
    if (occupant == nullptr)
        return nullptr;
    const CharacterManager* const manager = CharacterManager::Get();
    if (manager != nullptr && manager->FindSeatOfCharacter(vehicle, occupant) >= 0)
        return nullptr;
    return occupant;
}

// Seats the character at once instead of playing the entry. Any transition or ride under way is
// finished first, then the link, seat and offsets are set up for the on-foot controller to
// complete.
void Character::MoveToSeat(VehicleBody* vehicle, int32_t seat, bool flag)
{
    CharacterBody& b = m_body;
    if (vehicle == nullptr || seat < 0)
        return;
    if (b.m_state != ECharacterState_OnFoot)
    {
        VehicleBody* const from = b.m_currentVehicle != nullptr ? b.m_currentVehicle : b.m_linkedVehicle;
        if (from != nullptr)
        {
            // During a transition the seat is the one the on-foot controller saved; a rider's is
            // its own seat type. Asking for the seat it already has does nothing.
            const int32_t fromSeat = from == b.m_linkedVehicle ? b.m_onFoot.GetSavedSeat() : GetSeatType();
            if (from == vehicle && fromSeat == seat)
                return;
            if (IsBike(from))
                b.m_bikeRide.FinishLeaving(nullptr);
            else
                b.m_carRide.FinishLeaving(nullptr);
        }
    }
    // If the character is still seated after that, its ride is left as it is rather than
    // overwritten.
    if (b.m_currentVehicle != nullptr && b.m_state == ECharacterState_Seated)
        return;

    b.m_seatType = seat;
    SetLinkedVehicle(vehicle, seat);
    b.m_heldWeapon.Clear();
    b.m_clipVariant = 0;
    b.m_weaponLocatorKey = 0;
    Matrix44 vehicleMatrix;
    vehicle->GetMatrix(vehicleMatrix);
    b.m_attachOffsets[0] = vehicleMatrix.m_rows[1];
    b.m_attachOffsets[1] = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_attachOffsets[2] = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_attachOffsets[3] = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // Unlike in EnterVehicle, bit 1 follows the seat: seat 0 with the flag gives 3, seat 1 with it
    // gives 2.
    b.m_seatFlags = (b.m_seatFlags & ~3) | (seat == 0 ? 1 : 0) | (flag ? 2 : 0);
    b.m_coOccupant = nullptr;
    // Comes after the link, seat type, offsets and flags, which describe the entry it completes.
    b.m_onFoot.CompleteVehicleEntry();
    if (b.m_currentVehicle != nullptr || b.m_attachedVehicle != nullptr)
    {
        MoveAttached(kSeatStep);
        b.m_previousMatrix = b.m_worldMatrix;
    }
}

float Character::GetClipDuration(int32_t animation, int32_t seatType) const
{
    if (animation < 0)
        return kNoClipDuration;
    // The seat override goes into a local context, so asking about another seat does not move the
    // character. Seat type 6 looks up position 5, and a negative one keeps the character's own.
    CharacterClipContext context = m_body.ClipContext();
    if (seatType >= 0)
        context.m_seatPosition = GetSeatPosition(seatType);
    const ClipRef clip = FindCharacterClipRef(context, animation);
    return clip.IsValid() ? clip.GetDuration() : kClipMissing;
}

Vector4 Character::GetClipDisplacement(int32_t animation, int32_t seatType) const
{
    // Here -1 goes on to the lookup, while GetClipDuration turns every negative number away.
    if (animation < -1 || animation > kLastAnimation)
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    CharacterClipContext context = m_body.ClipContext();
    if (seatType >= 0)
        context.m_seatPosition = GetSeatPosition(seatType);
    const ClipRef clip = FindCharacterClipRef(context, animation);
    return clip.IsValid() ? clip.GetRootDisplacement() : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

float Character::GetClipEventTime(int32_t animation, uint32_t eventMask) const
{
    if (animation < -1 || animation > kLastAnimation)
        return kClipMissing;
    const ClipRef clip = FindCharacterClipRef(m_body.ClipContext(), animation);
    if (!clip.IsValid())
        return kClipMissing;
    // The first event sharing any bit with the mask wins, and its phase is scaled by the duration:
    // phase 0.5 in a 2 second clip gives 1 second.
    for (uint32_t i = 0; i < clip.GetEventCount(); ++i)
        if ((clip.GetEventBits(i) & eventMask) != 0)
            return clip.GetEventPhase(i) * clip.GetDuration();
    return kClipMissing;
}
