/*
 * Answers questions about a mission character by asking the character it is linked to in the
 * world. The link is fetched anew through LinkedCharacter on every query, so nothing is cached and
 * an answer holds only for the moment of the call. Without a link the answers are false, 0 or
 * null, except that the drawn weapon and the seat fall back on the instance's own values.
 */
#include "missions/nodes/characters/CharacterQueries.h"

#include "core/app/seams/CharacterInterface.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "vehicles/bodies/VehicleBody.h"

CharacterInterface* LinkedCharacter(const CharacterInstance& character)
{
    // Either step can come up empty, an instance without an actor or an actor without a character,
    // and both give the same null, so callers need one test.
    CharacterActor* const actor = character.GetActor();
    return actor != nullptr ? actor->GetCharacter() : nullptr;
}

bool IsCharacterCrouched(const CharacterInstance& character)
{
    const CharacterInterface* const linked = LinkedCharacter(character);
    return linked != nullptr && linked->IsCrouching();
}

bool IsCharacterWeaponDrawn(const CharacterInstance& character)
{
    const CharacterInterface* const linked = LinkedCharacter(character);
    if (linked == nullptr)
        return character.GetValues().m_weaponDrawn;
    // A weapon on its way back is still held but already counts as not drawn.
    return linked->HasHeldWeapon() && !linked->IsPuttingAwayWeapon();
}

bool IsCharacterReloading(const CharacterInstance& character)
{
    const CharacterInterface* const linked = LinkedCharacter(character);
    return linked != nullptr && linked->IsReloading();
}

bool IsCharacterShooting(const CharacterInstance& character)
{
    const CharacterInterface* const linked = LinkedCharacter(character);
    return linked != nullptr && linked->IsFiring();
}

int32_t CharacterStateCode(const CharacterInstance& character)
{
    const CharacterInterface* const linked = LinkedCharacter(character);
    return linked != nullptr ? linked->GetState() : 0;
}

bool IsCharacterEnteringOrExiting(const CharacterInstance& character)
{
    const int32_t state = CharacterStateCode(character);
    return state == ECharacterState_GettingIn || state == ECharacterState_GettingOut;
}

VehicleBody* CharacterSeatVehicle(const CharacterInstance& character, int32_t& seat)
{
    // Set before any return, so the caller never keeps an old seat when there is no vehicle.
    seat = -1;
    const CharacterInterface* const linked = LinkedCharacter(character);
    if (linked == nullptr)
    {
        VehicleBody* const vehicle = character.GetVehicle();
        if (vehicle != nullptr)
            seat = character.GetValues().m_seat;
        return vehicle;
    }
    VehicleBody* const vehicle = linked->GetCurrentVehicle();
    if (vehicle != nullptr)
        seat = linked->GetSeatType();
    return vehicle;
}

VehicleBody* CharacterEntryVehicle(const CharacterInstance& character)
{
    const CharacterInterface* const linked = LinkedCharacter(character);
    // The linked vehicle is asked for only in the getting-in state; a character getting out gives
    // null here.
    if (linked == nullptr || linked->GetState() != ECharacterState_GettingIn)
        return nullptr;
    return linked->GetLinkedVehicle();
}

const PhysicsBody* CharacterGroundBody(const CharacterInstance& character)
{
    const CharacterInterface* const linked = LinkedCharacter(character);
    return linked != nullptr ? static_cast<const PhysicsBody*>(linked->GetGroundObject()) : nullptr;
}

VehicleBody* VehicleOfBody(const PhysicsBody* body)
{
    // A null body, a body without an owner and an owner that is no vehicle all end in null.
    PhysicsBodyOwner* const owner = body != nullptr ? body->GetOwner() : nullptr;
    return owner != nullptr ? dynamic_cast<VehicleBody*>(owner) : nullptr;
}
