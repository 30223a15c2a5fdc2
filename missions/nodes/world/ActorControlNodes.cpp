/*
 * Carries out one-shot changes to mission actors: switching a set on or off, clearing a volume,
 * and altering a character's health. ReadProperties resolves the actors and settings into the
 * node, and OnStart does the whole job in a single call. Each OnStart ends through Succeed, so a
 * missing volume, mission or character leaves the world unchanged but still reports success.
 */
#include "missions/nodes/world/ActorControlNodes.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/world/WorldNodeSupport.h"
#include "world/GameWorld.h"

namespace
{
// Clearing proceed along with setting the outcome is how these nodes finish within OnStart; none
// of them overrides an update step.
void Succeed(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

/// Whether the instance's world object exists and is in the world.
bool IsInWorld(EntityInstance& instance)
{
    // Vehicles and characters keep their world object behind different types, so each needs its
    // own cast. Any other type gives false, which keeps DestroyActorsInVolumeNode from
    // deactivating it.
    if (instance.GetTypeId() == EEntityTypeId_Vehicle)
    {
        const MissionVehicle* const vehicle = static_cast<VehicleInstance&>(instance).GetWorldObject();
        return vehicle != nullptr && vehicle->IsInWorld();
    }
    if (instance.GetTypeId() == EEntityTypeId_Character)
    {
        const CharacterActor* const actor = static_cast<CharacterInstance&>(instance).GetActor();
        return actor != nullptr && actor->IsInWorld();
    }
    return false;
}

bool IsPlayersVehicleInstance(EntityInstance& instance, const VehicleBody* playersVehicle)
{
    // The null test comes first for a reason: a vehicle instance with no vehicle would otherwise
    // compare equal to a player who is in none, and would wrongly count as the player's.
    return playersVehicle != nullptr && instance.GetTypeId() == EEntityTypeId_Vehicle &&
           static_cast<VehicleInstance&>(instance).GetVehicle() == playersVehicle;
}
} // namespace

void ActorSetEnableDisableNode::ReadProperties(PropertyReader& reader, MissionInstance* mission)
{
    ActorSetView view;
    // A failed bind or a null mission leaves a default-constructed set, replacing whatever an
    // earlier read stored.
    m_set = reader.BindActorSet("Actor Set ID", view) && mission != nullptr ? ActorSet(view, &mission->Actors())
                                                                            : ActorSet();
    m_activity = ReadEnum(reader, "Activity", 0);
}

void ActorSetEnableDisableNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Only 1 activates. The default 0, used when "Activity" cannot be read, therefore deactivates
    // the set.
    if (m_activity == 1)
        m_set.ActivateAll();
    else
        m_set.DeactivateAll();
    Succeed(proceed, outcome);
}

void DestroyActorsInVolumeNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_volume = ReadActor(reader, "Volume");
}

void DestroyActorsInVolumeNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    const auto* const volume =
        m_volume != nullptr ? static_cast<VolumeInterface*>(m_volume->QueryInterface(EInterfaceKind_Volume)) : nullptr;
    if (volume != nullptr && m_mission != nullptr)
    {
        GameWorld* const world = WorldOfNodes();
        EntityInstance* const player = world != nullptr ? world->GetPlayerInstance() : nullptr;
        CharacterInterface* const playerCharacter = world != nullptr ? world->GetPlayerCharacter() : nullptr;
        // Found once before the loop, so every instance is checked against the same vehicle. It
        // stays null when there is no world, no player character or no current vehicle, and then
        // no vehicle is spared.
        const VehicleBody* const playersVehicle =
            playerCharacter != nullptr ? playerCharacter->GetCurrentVehicle() : nullptr;
        MissionActorTable& actors = m_mission->Actors();
        for (uint32_t i = 0; i < actors.InstanceCount(); ++i)
        {
            EntityInstance* const instance = actors.GetInstance(int32_t(i));
            // The null test must precede the calls that dereference the instance. The player and
            // the player's vehicle are skipped before any position is looked at, so they stay
            // active even inside the volume.
            if (instance == nullptr || instance == player || IsPlayersVehicleInstance(*instance, playersVehicle) ||
                !IsInWorld(*instance))
                continue;
            const auto* const locatable =
                static_cast<LocatableInterface*>(instance->QueryInterface(EInterfaceKind_Locatable));
            // The actor's single position decides, not its extent: a vehicle that only overlaps
            // the edge of the volume stays if its position is outside.
            if (locatable != nullptr && volume->Contains(locatable->GetPosition()))
                instance->Deactivate();
        }
    }
    Succeed(proceed, outcome);
}

void CharacterHealthControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* const actor = ReadActor(reader, "Character");
    // An actor of another type is dropped here, so OnStart can use m_character without checking
    // its type again.
    m_character = actor != nullptr && actor->GetTypeId() == EEntityTypeId_Character
                      ? static_cast<CharacterInstance*>(actor)
                      : nullptr;
    m_activity = ReadEnum(reader, "Activity", 0);
    m_value = ReadScalar(reader, "Value", 0.0f);
}

void CharacterHealthControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // The actor is fetched at start and not when the properties are read, so the node acts on
    // whichever actor the instance has at that moment.
    CharacterActor* const actor = m_character != nullptr ? m_character->GetActor() : nullptr;
    CharacterInterface* const character = actor != nullptr ? actor->GetCharacter() : nullptr;
    if (character != nullptr)
    {
        // From health 100 with "Value" 25, activity 1 passes 125 to SetHealth, 2 passes 75 and 3
        // passes 25; no limit is applied here. Activity 4 passes 25 as the maximum and makes no
        // SetHealth call. Other values change nothing.
        switch (m_activity)
        {
        case 1:
            character->SetHealth(character->GetHealth() + m_value);
            break;
        case 2:
            character->SetHealth(character->GetHealth() - m_value);
            break;
        case 3:
            character->SetHealth(m_value);
            break;
        case 4:
            character->SetMaxHealth(m_value);
            break;
        default:
            break;
        }
    }
    Succeed(proceed, outcome);
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<ActorSetEnableDisableNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<DestroyActorsInVolumeNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterHealthControlNode, EObjectPool_MissionNodesA>();
}};
