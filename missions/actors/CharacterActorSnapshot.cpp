// The character actor's part of the mission state snapshot: what it saves as a mission starts and
// puts back on a retry.
#include "characters/Character.h"
#include "control/player/PlayerController.h"
#include "control/player/WeaponInventory.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/MissionEntityTrackerService.h"
#include "missions/actors/MissionStateSnapshot.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/files/MissionInstance.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehiclePhysicsLevels.h"
#include "world/EntityInstance.h"
#include "world/GameWorld.h"
#include "world/StreamingFocus.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace
{
/// The area of interest the streaming keeps round a vehicle made again for a retry.
constexpr float kRestoredVehicleRadius = 100.0f;
/// The driver at the wheel, seated at once.
constexpr int32_t kWheelSeat = 0;
constexpr int32_t kSeatedState = 4;
constexpr int32_t kSeatedPose = 1;

/// The player's health factor (1 without a player object).
float PlayerHealthFactor()
{
    const GameWorld* const world = GameWorld::Get();
    const PlayerObject* const player = world != nullptr ? world->GetPlayerConst(0) : nullptr;
    return player != nullptr ? player->GetStartingHealth() : 1.0f;
}

// The turn about Y is read from row 2, the axis facing forward: a row of (0, 0, 1) gives 0 and (1,
// 0, 0) gives pi/2. The result lies between -pi and pi.
float HeadingOf(const Matrix44& matrix)
{
    return std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
}

/// The world object of the first vehicle instance of the running missions with the identity pair,
/// or null.
MissionVehicleBase* FindMissionVehicle(const uint32_t (&identity)[2])
{
    const auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    if (missions == nullptr)
        return nullptr;
    // Missions go in slot order and each one's instances in table order, so the first match wins.
    // Empty slots and instances that are not vehicles are passed over before the identity is read.
    for (int32_t slot = 0; slot < missions->GetMissionCount(); ++slot)
    {
        MissionInstance* const mission = missions->GetActiveMission(slot);
        if (mission == nullptr)
            continue;
        const MissionActorTable& actors = mission->Actors();
        for (uint32_t i = 0; i < actors.InstanceCount(); ++i)
        {
            EntityInstance* const instance = actors.GetInstance(int32_t(i));
            if (instance == nullptr || instance->GetTypeId() != EEntityTypeId_Vehicle)
                continue;
            uint32_t first = 0;
            uint32_t second = 0;
            instance->GetUserWords(first, second);
            // Both words have to match; one alone does not tell two instances apart here.
            if (first == identity[0] && second == identity[1])
                return static_cast<MissionVehicleBase*>(instance->QueryInterface(EInterfaceKind_WorldObject));
        }
    }
    return nullptr;
}
} // namespace

// Null until a human player with a controller exists. A scripted character therefore has no
// inventory, and saving or restoring its weapons leaves it untouched.
WeaponInventory* CharacterActor::GetInventory() const
{
    PlayerController* const controller = m_player != nullptr ? m_player->GetController() : nullptr;
    return controller != nullptr ? &controller->GetInventory() : nullptr;
}

// The vehicle flags are cleared first and set again only on the branch that finds a vehicle, so a
// snapshot used before cannot carry its old vehicle over. RestoreState picks its way back from
// these two flags.
void CharacterActor::SaveState(MissionStateSnapshot& snapshot) const
{
    snapshot.m_saved = true;
    snapshot.m_inVehicle = false;
    snapshot.m_missionVehicle = false;
    const float factor = m_isPlayer ? PlayerHealthFactor() : 1.0f;
    // The player's factor is divided out, since SetHealth scales by it again: health 0.6 with
    // factor 1.2 is saved as 0.5. A factor of zero or less would break the division, so the health
    // is then saved as it is.
    snapshot.m_health = factor > 0.0f ? GetHealth() / factor : GetHealth();
    snapshot.m_unitValue = m_unitValue;
    snapshot.m_felony[0] = m_felony[0];
    snapshot.m_felony[1] = m_felony[1];
    // The kept heading and position stand in while no character is linked; a linked one overwrites
    // the whole matrix with its present placement.
    Matrix44 matrix = Matrix44::TurnAboutY(m_values.m_heading);
    matrix.m_rows[3] = m_values.m_position;
    if (m_character != nullptr)
        m_character->GetMatrix(matrix);
    snapshot.m_matrix = matrix;
    // RestoreState puts the character back from this copy, not from m_matrix.
    snapshot.m_startMatrix = matrix;
    SaveWeapons(snapshot);
    if (const auto* const time = GetService<TimeOfDay>(EWorldService_TimeOfDay))
        snapshot.m_timeOfDay = time->GetTimeSeconds();

    // The actor's mission vehicle comes before whatever body the character sits in, and the return
    // below keeps it from being saved a second time as a plain vehicle.
    if (m_vehicle != nullptr && m_vehicle->IsInWorld())
    {
        snapshot.m_inVehicle = true;
        snapshot.m_missionVehicle = true;
        snapshot.m_vehicleModel = m_vehicle->GetModel();
        snapshot.m_identity[0] = 0;
        snapshot.m_identity[1] = 0;
        // Without an owning instance the pair stays 0, 0. The pair, not a pointer, is what a retry
        // uses to find the vehicle again.
        if (const EntityInstance* const owner = m_vehicle->GetOwner())
            owner->GetUserWords(snapshot.m_identity[0], snapshot.m_identity[1]);
        m_vehicle->SaveState(snapshot.m_missionVehiclePart);
        return;
    }
    if (m_character == nullptr || m_character->GetCurrentVehicle() == nullptr)
        return;
    const int32_t state = m_character->GetState();
    // A character getting out still counts as in the vehicle while it is seated. In other states,
    // such as on the way in, m_inVehicle stays false and a retry puts it on foot.
    if (state == ECharacterState_Seated || (state == ECharacterState_GettingOut && m_character->IsSeated()))
        SavePlainVehicle(*m_character->GetCurrentVehicle(), snapshot);
}

void CharacterActor::SaveWeapons(MissionStateSnapshot& snapshot) const
{
    // These values stand for no weapons and none selected, and they remain when there is no
    // inventory.
    snapshot.m_weaponCount = 0;
    snapshot.m_currentWeapon = -1;
    const WeaponInventory* const inventory = GetInventory();
    if (inventory == nullptr)
        return;
    // Weapons beyond kMaxWeapons are left out. An empty inventory slot takes no place in the
    // snapshot, so the saved entries have no gaps.
    for (int32_t n = 0; n < inventory->GetCount() && snapshot.m_weaponCount < MissionStateSnapshot::kMaxWeapons; ++n)
    {
        const Weapon* const weapon = inventory->GetAt(n);
        if (weapon == nullptr)
            continue;
        SavedWeapon& saved = snapshot.m_weapons[snapshot.m_weaponCount++];
        saved.m_type = weapon->GetWeaponType();
        // Clip and reserve are saved as one sum: 12 in the clip and 30 in reserve become 42.
        // RestoreWeapons splits it again by the clip size.
        saved.m_rounds = int32_t(weapon->GetRoundsInClip() + weapon->GetAmmunition());
        saved.m_unlimited = weapon->IsUnlimited();
    }
    snapshot.m_currentWeapon = inventory->GetSelectedType();
}

// Sets m_inVehicle but leaves m_missionVehicle false, which sends a retry to RestorePlainVehicle.
void CharacterActor::SavePlainVehicle(VehicleBody& vehicle, MissionStateSnapshot& snapshot) const
{
    snapshot.m_inVehicle = true;
    vehicle.GetMatrix(snapshot.m_vehicleMatrix);
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    snapshot.m_vehicleModel = definition != nullptr ? uint16_t(definition->GetModelId()) : 0;
    snapshot.m_hasSetup = vehicle.GetSetup() != nullptr;
    if (snapshot.m_hasSetup)
        snapshot.m_setup = *vehicle.GetSetup();
    // Only a tuned block of the vehicle's own is copied; the model's block comes with the model.
    const HandlingBlock* const handling = vehicle.GetHandling();
    // The blocks are compared by address, not by content: a handling pointer other than the
    // definition's own block counts as tuned.
    snapshot.m_tunedHandling = handling != nullptr && definition != nullptr && handling != &definition->GetHandling();
    if (snapshot.m_tunedHandling)
        snapshot.m_handling = *handling;
    // The size is set only when the state fits the buffer and was written in full. After a short
    // write it stays 0, and a retry then applies no damage.
    snapshot.m_damageSize = 0;
    const int32_t size = vehicle.GetStateSize();
    if (size > 0 && uint32_t(size) <= MissionStateSnapshot::kMaxDamageState &&
        vehicle.WriteState(std::span<uint8_t>(snapshot.m_damageState)) == size_t(size))
        snapshot.m_damageSize = uint32_t(size);
}

// The values, weapons and time come back before the placement, because seating or placing the
// character hands on its health as it stands at that moment. A false return can therefore follow a
// partial restore.
bool CharacterActor::RestoreState(MissionStateSnapshot& snapshot, bool keepWeapons)
{
    if (!snapshot.m_saved)
        return true;
    SetHealth(snapshot.m_health);
    SetUnitValue(snapshot.m_unitValue);
    SetFelony(snapshot.m_felony[0], 0);
    SetFelony(snapshot.m_felony[1], 1);
    // The police take the felony again from the kept values.
    if (m_offender && m_character != nullptr)
    {
        if (auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
            police->RemoveOffender(m_character);
        RegisterOffender();
    }
    if (!keepWeapons)
        RestoreWeapons(snapshot);
    if (auto* const time = GetService<TimeOfDay>(EWorldService_TimeOfDay))
        time->SetTimeSeconds(snapshot.m_timeOfDay);
    const Vector4 start = snapshot.m_startMatrix.m_rows[3];
    const float heading = HeadingOf(snapshot.m_startMatrix);
    Place(start, heading);
    if (auto* const focus = GetService<StreamingFocus>(EService_StreamingFocus); focus != nullptr && m_player != nullptr)
        focus->Follow(m_player);

    // Tested before m_inVehicle, because SaveState sets both flags for a mission vehicle; the
    // other way round it would be made again as a plain one.
    if (snapshot.m_missionVehicle)
        return RestoreMissionVehicle(snapshot);
    if (snapshot.m_inVehicle)
        return RestorePlainVehicle(snapshot);
    PlaceOnFoot(start, heading);
    return true;
}

void CharacterActor::RestoreWeapons(const MissionStateSnapshot& snapshot)
{
    WeaponInventory* const inventory = GetInventory();
    if (inventory == nullptr)
        return;
    // Emptied first, so weapons picked up since the save do not survive beside the saved ones.
    inventory->Clear();
    for (int32_t n = 0; n < std::min(snapshot.m_weaponCount, MissionStateSnapshot::kMaxWeapons); ++n)
    {
        const SavedWeapon& saved = snapshot.m_weapons[n];
        // Added with no rounds; the saved count is set below. An unlimited weapon needs none and
        // is skipped there.
        inventory->AddWeapon(saved.m_type, 0, saved.m_unlimited);
        Weapon* const weapon = inventory->FindWeapon(saved.m_type);
        if (weapon == nullptr || weapon->IsUnlimited())
            continue;
        // The clip is filled first, the rest goes back to the reserve.
        const uint32_t rounds = uint32_t(std::max(saved.m_rounds, 0));
        // With 42 rounds saved and a clip of 15, 15 go into the clip and 27 into the reserve. With
        // 9 saved, all 9 go into the clip and the reserve is 0.
        const uint32_t clip = std::min(rounds, weapon->GetClipSize());
        weapon->SetRoundsInClip(clip);
        weapon->SetAmmunition(rounds - clip);
    }
    // Selected last, when the saved weapons are in the inventory to be chosen from.
    inventory->Select(snapshot.m_currentWeapon);
}

bool CharacterActor::RestoreMissionVehicle(const MissionStateSnapshot& snapshot)
{
    MissionVehicleBase* const vehicle = FindMissionVehicle(snapshot.m_identity);
    if (vehicle == nullptr)
        return false;
    vehicle->RestoreState(snapshot.m_missionVehiclePart);
    // Seating needs a body, so a vehicle that is in the world without one is linked at once
    // instead of waiting for the streaming. If there is still no body, the restore fails before
    // the actor's vehicle or seat request is changed.
    if (!vehicle->HasBody() && vehicle->IsInWorld())
        vehicle->Link();
    VehicleBody* const body = vehicle->GetBody();
    if (body == nullptr)
        return false;
    m_vehicle.Set(vehicle);
    // Request 1 is the wheel, seat 0, matching where SeatAtWheel puts the character.
    m_seatRequest = 1;
    SeatAtWheel(*body);
    return true;
}

// Takes the snapshot as non-const because the new vehicle is given pointers into it; the snapshot
// has to live as long as the vehicle uses them.
bool CharacterActor::RestorePlainVehicle(MissionStateSnapshot& snapshot)
{
    HeldVehicleSetup setup;
    setup.m_position = snapshot.m_vehicleMatrix.m_rows[3];
    setup.m_position.w = 1.0f;
    setup.m_heading = HeadingOf(snapshot.m_vehicleMatrix);
    VehicleBody* made = nullptr;
    MissionEntityTrackerService::Global().SpawnHeldVehicle(made, snapshot.m_vehicleModel, setup,
                                                           kRestoredVehicleRadius);
    // No vehicle could be made: nothing to seat the character in, the level is loaded again.
    if (made == nullptr)
        return false;
    // A plain vehicle has no mission world object, so the actor stops following the one it had.
    m_vehicle.Set(nullptr);
    if (snapshot.m_damageSize > 0)
        made->ApplyState(std::span<const uint8_t>(snapshot.m_damageState, snapshot.m_damageSize));
    SeatAtWheel(*made);
    // The vehicle drives on the snapshot's own copies; no address saved from the vehicle that was
    // left behind is written to.
    snapshot.m_restoredSetup = snapshot.m_setup;
    if (snapshot.m_tunedHandling)
        snapshot.m_restoredHandling = snapshot.m_handling;
    // A null pointer stands for a part that was not saved, so stale contents of the copies are not
    // handed over.
    made->SetSetup(snapshot.m_hasSetup ? &snapshot.m_restoredSetup : nullptr,
                   snapshot.m_tunedHandling ? &snapshot.m_restoredHandling : nullptr, {});
    return true;
}

// Does nothing while no character is linked. Type, list and health are read from the character
// itself, so the new seat does not change them.
void CharacterActor::SeatAtWheel(VehicleBody& vehicle)
{
    if (m_character == nullptr)
        return;
    if (m_isPlayer)
        vehicle.SetPhysicsLevel(kVehiclePhysicsLevelPlayer);
    CharacterSeatSpawn spawn;
    spawn.m_vehicle = &vehicle;
    spawn.m_characterType = m_character->GetCharacterType();
    spawn.m_list = m_character->GetList();
    spawn.m_seatType = kWheelSeat;
    spawn.m_seatState = kSeatedState;
    spawn.m_seatPose = kSeatedPose;
    spawn.m_health = m_character->GetHealth();
    m_character->PlaceInVehicle(spawn);
}

void CharacterActor::PlaceOnFoot(const Vector4& position, float heading)
{
    // Cleared before the check below, so that an actor without a linked character lets go of its
    // vehicle too.
    m_vehicle.Set(nullptr);
    if (m_character == nullptr)
        return;
    CharacterFootSpawn spawn;
    spawn.m_position = Vector4{position.x, position.y, position.z, 1.0f};
    spawn.m_heading = heading;
    spawn.m_characterType = m_character->GetCharacterType();
    spawn.m_list = m_character->GetList();
    spawn.m_health = m_character->GetHealth();
    m_character->PlaceAt(spawn);
}
