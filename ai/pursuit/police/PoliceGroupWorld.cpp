/*
 * Gives the police groups one place to reach world services and to add or remove characters,
 * vehicles and hazards. The getters look their service up on each call, so a caller must be ready
 * for null. The helpers build on them and skip the work, or return a fallback, when a service they
 * test for is absent.
 */
#include "ai/pursuit/police/PoliceGroupWorld.h"
#include "world/levels/LevelList.h"

#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/manager/VehicleAiTrafficLink.h"
#include "characters/CharacterManager.h"
#include "core/registry/ServiceTable.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

namespace
{
VehicleAiTrafficLink& TrafficLink()
{
    // Built on first use and shared by the detach, adopt and remove functions below, so they all
    // act on the same link.
    static VehicleAiTrafficLink link;
    return link;
}
} // namespace

namespace PoliceGroupWorld
{
CharacterManager* Characters()
{
    return CharacterManager::Get();
}

HazardRegistry* Hazards()
{
    return GetService<HazardRegistry>(EWorldService_HazardRegistry);
}

PedestrianManager* Pedestrians()
{
    return GetService<PedestrianManager>(EWorldService_PedestrianManager);
}

VehicleAiManagerService* VehicleAi()
{
    return GetVehicleAiManager();
}

VehicleSystem* Vehicles()
{
    return VehicleSystem::Get();
}

const VehicleDefinition* LoadedDefinition(uint32_t model)
{
    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    // The cache is asked whether it holds the model before the definition is fetched, so an
    // unloaded model gives null.
    return cache != nullptr && cache->HasDefinition(model) ? cache->GetDefinition(model) : nullptr;
}

void RegisterHazard(int32_t kind, void* object, bool on)
{
    HazardRegistry* const hazards = Hazards();
    if (hazards == nullptr || object == nullptr)
        return;
    HazardEntry entry;
    entry.m_kind = kind;
    entry.m_object = static_cast<PositionedObject*>(object);
    if (on)
        hazards->Register(entry);
    else
        hazards->Unregister(entry);
}

void DropCharacter(CharacterInterface* character)
{
    if (character == nullptr)
        return;
    // The character manager comes last because the earlier steps still need the character's
    // pointer.
    FootCharacterAi::Shared().RemoveCharacter(character);
    if (PedestrianManager* const pedestrians = Pedestrians())
        pedestrians->RemoveCharacter(character);
    RegisterHazard(EHazardKind_Character, character, false);
    if (CharacterManager* const characters = Characters())
        characters->RemoveCharacter(character);
}

void DetachFromTraffic(VehicleBody* vehicle)
{
    if (vehicle != nullptr)
        TrafficLink().DetachVehicle(vehicle);
}

bool AdoptIntoTraffic(VehicleBody* vehicle, uint32_t seed)
{
    if (vehicle == nullptr)
        return false;
    // The callback returns the same seed however often it is called.
    return TrafficLink().AdoptMakingRoom(vehicle, [seed] { return seed; }) != nullptr;
}

bool IsEraNow(bool whenUnknown)
{
    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    // Any era other than kEraThen counts as now.
    return levels != nullptr ? levels->GetEra() != LevelList::kEraThen : whenUnknown;
}

bool RemoveFarthestTrafficAgent()
{
    return TrafficLink().RemoveFarthestAgent();
}
} // namespace PoliceGroupWorld
