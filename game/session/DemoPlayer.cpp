/*
 * Puts the human player into the demo's world and takes them out again. Update does nothing until
 * the player's car, the character manager and the model roster are all there; then it spawns a
 * character in that car, makes the player object, gives it a controller tied to this actor, and
 * arms it. The character is kept between steps, so a failure after its spawn does not lead to a
 * second one. Release undoes the stages, player first and controller pool last.
 */
#include "game/session/DemoPlayer.h"

#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "control/player/HumanPlayer.h"
#include "control/player/PlayerController.h"
#include "control/player/PlayerObjectTypes.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "game/session/DemoVehicleSpawner.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehiclePhysicsLevels.h"
#include "world/levels/LevelList.h"
#include "world/seams/SimulationSeams.h"

namespace
{
/// The still point of a player who is nowhere.
class NoPlace final : public PositionedObject
{
public:
    void GetPosition(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
};

// GetPlace returns a reference, so it needs an object that outlives the call even when there is
// neither character nor car.
const NoPlace s_noPlace;

constexpr int32_t kPlayerList = 0;
constexpr int32_t kWheelSeat = 0;
constexpr int32_t kSeatedState = 4;
constexpr int32_t kSeatedPose = 1;
/// The era's first weapon and its clips, given until the profile's unlocks and the missions do.
constexpr int32_t kThenFirstWeapon = 0;
constexpr int32_t kNowFirstWeapon = 7;
constexpr int32_t kFirstWeaponClips = 5;

void GiveFirstWeapon(HumanPlayer& player)
{
    PlayerController* const controller = player.GetController();
    if (controller == nullptr)
        return;
    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    // Without a level list the era counts as Then and gives weapon 0; an era other than Then gives
    // weapon 7.
    const bool now = levels != nullptr && levels->GetEra() != LevelList::kEraThen;
    WeaponInventory& inventory = controller->GetInventory();
    inventory.AddWeapon(now ? kNowFirstWeapon : kThenFirstWeapon, kFirstWeaponClips, false);
    inventory.ApplySelection();
}
} // namespace

void DemoPlayerPlacer::Update()
{
    if (m_player != nullptr)
        return;
    VehicleBody* const car = m_vehicles.GetPlayerCar();
    CharacterManager* const characters = CharacterManager::Get();
    const CharacterModelRoster* const roster = CharacterModelRoster::Get();
    if (car == nullptr || characters == nullptr || roster == nullptr)
        return;
    // The controllers' pool is the mission system's to reserve; the demo stands in for it.
    if (!m_reservedControllers)
        m_reservedControllers =
            ObjectPool::Reserve(kPlayerVehicleControllerPool, kPlayerVehicleControllerCount) != nullptr;
    // Kept before the character exists, so that GetPlace can already answer with the car if the
    // spawn below fails.
    m_car = car;
    if (m_character == nullptr)
    {
        CharacterSeatSpawn spawn;
        spawn.m_vehicle = car;
        spawn.m_characterType = roster->GetPlayerCharacterType();
        spawn.m_list = kPlayerList;
        spawn.m_seatType = kWheelSeat;
        spawn.m_seatState = kSeatedState;
        spawn.m_seatPose = kSeatedPose;
        spawn.m_health = 1.0f;
        m_character = characters->SpawnCharacter(spawn);
    }
    // A failed spawn leaves m_player null as well, so the next step tries again.
    if (m_character == nullptr)
        return;
    car->SetPhysicsLevel(kVehiclePhysicsLevelPlayer);
    PlayerObject* const object = CreateObjectOfType<PlayerObject>(EPlayerObjectType_HumanPlayer);
    m_player = static_cast<HumanPlayer*>(object);
    // GiveFirstWeapon works on the controller's inventory, so the controller has to be made first.
    if (m_player != nullptr)
    {
        m_player->CreateController(this);
        GiveFirstWeapon(*m_player);
    }
    // Until missions register the player, the police track the player from the start.
    if (PoliceResponse* police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
        police->AddOffender(m_character, 0.0f, 0.0f, 0, 0, true);
}

void DemoPlayerPlacer::Release()
{
    // The player goes while its character still exists, because its controller was made with this
    // actor, which hands out the character.
    DeleteObject(static_cast<PlayerObject*>(m_player));
    m_player = nullptr;
    if (m_character != nullptr)
    {
        if (PoliceResponse* police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
            police->RemoveOffender(m_character);
        if (CharacterManager* characters = CharacterManager::Get())
            characters->RemoveCharacter(m_character);
        m_character = nullptr;
    }
    m_car = nullptr;
    if (m_reservedControllers)
    {
        // The pool goes back only after the player is deleted, and only if the reservation was
        // made here.
        ObjectPool::Release(kPlayerVehicleControllerPool);
        m_reservedControllers = false;
    }
}

CharacterInterface* DemoPlayerPlacer::GetCharacter()
{
    return m_character;
}

const PositionedObject& DemoPlayerPlacer::GetPlace() const
{
    if (m_character != nullptr)
        return *m_character;
    if (m_car != nullptr)
        return *m_car;
    return s_noPlace;
}
