#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class CharacterManager;
class HazardRegistry;
class PedestrianManager;
class VehicleAiManagerService;
class VehicleBody;
class VehicleDefinition;
class VehicleSystem;

/// The services of the running world the police groups make and remove their police with; each
/// answers null while the service is not there.
namespace PoliceGroupWorld
{
CharacterManager* Characters();
HazardRegistry* Hazards();
PedestrianManager* Pedestrians();
VehicleAiManagerService* VehicleAi();
VehicleSystem* Vehicles();
/// The loaded definition of a vehicle model, or null.
const VehicleDefinition* LoadedDefinition(uint32_t model);

/// Registers or withdraws an object on the hazard roster (kind 1 a character, 2 a vehicle).
void RegisterHazard(int32_t kind, void* object, bool on);
/// Takes a character out of the world: off the on-foot AI, the pedestrians and the hazard roster,
/// then released to the character manager.
void DropCharacter(CharacterInterface* character);
/// Takes the vehicle off the traffic (its agent, if any, goes).
void DetachFromTraffic(VehicleBody* vehicle);
/// The vehicle joins the traffic on its nearest lane, room made by removing the farthest agents;
/// false when no agent could be made.
bool AdoptIntoTraffic(VehicleBody* vehicle, uint32_t seed);
/// Whether the era playing is "Now" (not "Then"); `whenUnknown` without a level list.
bool IsEraNow(bool whenUnknown);
/// Removes the traffic agent farthest from the viewer; false when none was removed.
bool RemoveFarthestTrafficAgent();
} // namespace PoliceGroupWorld
