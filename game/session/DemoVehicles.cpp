/*
 * Works out where the demo's vehicles stand and finds the bodies the missions' vehicles have in
 * the world. Places are offsets from the level's start, read from the level list anew on each
 * call; the trailer's place also needs the cached definitions of truck and trailer. The look-ups
 * go through the player's instance or an active mission's actor table and store nothing between
 * calls.
 */
#include "game/session/DemoVehicles.h"

#include "core/registry/ServiceTable.h"
#include "game/ingame/LevelStates.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/MissionInstance.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "world/EntityInstance.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelList.h"
#include "world/seams/PresentationSeams.h"

namespace
{
const VehicleDefinition* HeldDefinition(uint16_t model)
{
    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    return cache != nullptr && cache->HasDefinition(model) ? cache->GetDefinition(model) : nullptr;
}

// A definition that is not held counts as a hitch at 0, so TrailerPosition still yields a place,
// but one that ignores that vehicle's hitch.
float HitchZ(const VehicleDefinition* definition)
{
    return definition != nullptr ? definition->GetHitchLocator().m_position.z : 0.0f;
}

Vector4 FromStart(float x, float z)
{
    const Vector4 start = DemoVehicles::StartPosition();
    return Vector4{start.x + x, start.y, start.z + z, 1.0f};
}
} // namespace

VehicleBody* DemoVehicles::FindPlayerCar()
{
    const GameWorld* const world = GameWorld::Get();
    EntityInstance* const player = world != nullptr ? world->GetPlayerInstance() : nullptr;
    if (player == nullptr || player->GetTypeId() != EEntityTypeId_Character)
        return nullptr;
    // The cast is unchecked; the type test above is what makes it valid.
    const VehicleInstance* const car = static_cast<CharacterInstance*>(player)->GetInitialVehicle();
    return car != nullptr ? car->GetVehicle() : nullptr;
}

VehicleBody* DemoVehicles::FindMissionVehicle(int32_t missionId, uint16_t model)
{
    auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    MissionInstance* const mission = missions != nullptr ? missions->FindActiveMission(missionId) : nullptr;
    if (mission == nullptr)
        return nullptr;
    const MissionActorTable& actors = mission->Actors();
    for (uint32_t i = 0; i < actors.InstanceCount(); ++i)
    {
        EntityInstance* const instance = actors.GetInstance(int32_t(i));
        // The type id must be tested before the cast, as the table can hold other actors. The
        // first vehicle of the model ends the search even while it has no body, so a second one of
        // that model is not considered.
        if (instance != nullptr && instance->GetTypeId() == EEntityTypeId_Vehicle &&
            static_cast<VehicleInstance*>(instance)->GetModel() == model)
            return static_cast<VehicleInstance*>(instance)->GetVehicle();
    }
    return nullptr;
}

uint16_t DemoVehicles::PlayerModel()
{
    return LevelStartState::StartingVehicle(LevelData::Get().GetLevelEra() == LevelList::kEraNow);
}

Vector4 DemoVehicles::StartPosition()
{
    // Without a level list the start stays at the origin.
    Vector4 start{0.0f, 0.0f, 0.0f, 1.0f};
    if (const LevelList* levels = GetService<LevelList>(EService_LevelList))
        levels->GetStartPosition(start);
    return start;
}

Vector4 DemoVehicles::ParkedPosition()
{
    return FromStart(kParkedOffsetX, kParkedOffsetZ);
}

Vector4 DemoVehicles::BikePosition()
{
    return FromStart(kBikeOffsetX, kBikeOffsetZ);
}

Vector4 DemoVehicles::TankPosition()
{
    return FromStart(kTankOffsetX, kTankOffsetZ);
}

Vector4 DemoVehicles::TruckPosition()
{
    return FromStart(kTruckOffsetX, kTruckOffsetZ);
}

Vector4 DemoVehicles::TrailerPosition()
{
    const Vector4 truck = TruckPosition();
    // With the truck's hitch at z -3 and the trailer's at 4, this gives 3 + 4 + 1.5 = 8.5 towards
    // positive z.
    const float behind = -HitchZ(HeldDefinition(kTruckModel)) + HitchZ(HeldDefinition(kTrailerModel)) + kHitchGap;
    return Vector4{truck.x, truck.y, truck.z + behind, 1.0f};
}
