// What the ride controllers ask of the character: the occupant link, the on-foot controller taking
// over, and leaving a vehicle for good.
#include "characters/Character.h"
#include "characters/CharacterManager.h"

namespace
{
/// A character stands at a point within this reach (horizontal squared distance less the shoulder).
constexpr float kStandingReach = 0.00001f;
} // namespace

bool Character::LinkToVehicle(VehicleBody* vehicle, int32_t seat)
{
    return SetLinkedVehicle(vehicle, seat);
}

void Character::UnlinkFromVehicle(bool unregister)
{
    ClearLinkedVehicle(unregister);
}

void Character::HandOverToFoot()
{
    m_body.m_onFoot.LeaveVehicle();
}

void Character::PlaceOnFootAt(const Matrix44* pose)
{
    m_body.m_onFoot.PlaceOnFoot(pose);
}

Vector4 Character::GetSeatClipDisplacement(int32_t animation, int32_t seatType) const
{
    return GetClipDisplacement(animation, seatType);
}

bool Character::IsSeatRegistered(VehicleBody* vehicle, int32_t seatType) const
{
    const CharacterManager* const manager = CharacterManager::Get();
    // Without a manager no seat counts as registered.
    return manager != nullptr && manager->GetVehicleOccupant(vehicle, seatType) != nullptr;
}

float Character::DrawRandomUnit()
{
    CharacterManager* const manager = CharacterManager::Get();
    // Without a manager the result is a constant 0, not a random number.
    return manager != nullptr ? manager->NextRandomFloat() : 0.0f;
}

void Character::ReinitialiseModelState()
{
    m_body.m_modelState.Initialise(m_body.m_characterType, m_body.m_animationPlayer);
}

void Character::LetGoOfLookAt()
{
    m_body.m_lookAt.EndLook(true);
}

bool Character::IsSomeoneStandingAt(const Vector4& point) const
{
    return FindCharacterInWay(point, kStandingReach) != nullptr;
}

// Clears every tie to a vehicle: occupancy, link, current and attached vehicle, and the seat
// offsets. With keepSeatSet the seat class and position survive, so code that chooses by them
// still sees the old seat.
void Character::ResetVehicleState(bool keepSeatSet, bool notify)
{
    CharacterBody& b = m_body;
    // Whether the character was aboard and in which seat is noted first, because the steps below
    // wipe both.
    const bool aboard = b.m_currentVehicle != nullptr;
    const int32_t seat = b.m_seatType;
    LeaveOccupancy();
    ClearLinkedVehicle(true);
    SetCurrentVehicle(nullptr);
    b.m_attachedVehicle = nullptr;
    b.m_seatLocalOffset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_seatRotation = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    for (Vector4& offset : b.m_attachOffsets)
        offset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_attachedDisplacement = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_previousAttachedDisplacement = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_seatType = -1;
    b.m_seatState = 0;
    b.m_coOccupant = nullptr;
    if (!keepSeatSet)
    {
        b.m_seatClass = 0;
        b.m_seatPosition = 0;
    }
    b.m_exitKind = -2;
    // A character being placed keeps that state; any other goes on foot.
    if (b.m_state != ECharacterState_Placing)
        b.m_state = ECharacterState_OnFoot;
    // Told last, so listeners find the character already clear of the vehicle. After leaving seat
    // type 2 they receive 2 while m_seatType is already -1. A character that was only linked, not
    // aboard, causes no notice.
    if (aboard && notify)
        NotifyListeners(5, seat, 0);
}
