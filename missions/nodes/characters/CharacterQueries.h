#pragma once

// What the character nodes read of a mission character beyond its instance's own answers: its
// linked character's pose, weapon, vehicle and state, each false (or none) while the instance has
// no character in the world.
#include <cstdint>

class CharacterInstance;
class CharacterInterface;
class PhysicsBody;
class VehicleBody;

/// The instance's character in the world, or null.
CharacterInterface* LinkedCharacter(const CharacterInstance& character);
bool IsCharacterCrouched(const CharacterInstance& character);
/// Without a character in the world: the value the instance last handed on.
bool IsCharacterWeaponDrawn(const CharacterInstance& character);
bool IsCharacterReloading(const CharacterInstance& character);
bool IsCharacterShooting(const CharacterInstance& character);
/// The character's state code (ECharacterState); 0 without a character.
int32_t CharacterStateCode(const CharacterInstance& character);
/// Between asking for a seat and sitting, or between leaving and standing.
bool IsCharacterEnteringOrExiting(const CharacterInstance& character);
/// The vehicle it sits in (or the one it is getting into or out of), and its seat (-1 for none).
VehicleBody* CharacterSeatVehicle(const CharacterInstance& character, int32_t& seat);
/// The vehicle the character is getting into, or null.
VehicleBody* CharacterEntryVehicle(const CharacterInstance& character);
/// The physics body the character stands on, or null.
const PhysicsBody* CharacterGroundBody(const CharacterInstance& character);
/// The vehicle whose body it is, or null.
VehicleBody* VehicleOfBody(const PhysicsBody* body);
