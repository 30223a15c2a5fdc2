/*
 * Ties one traffic car to the character at its wheel. Initialise stores the agent and character
 * type and seats a driver at once if the car is live; for a virtual car MakeCharacter does so
 * later. Both end in SpawnAtWheel, which makes room by removing pedestrians and then hands the new
 * character to the pedestrian manager. Release undoes this in reverse, and the position getters
 * fall back on the agent while there is no character.
 */
#include "ai/population/traffic/TrafficOccupant.h"

#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficHazards.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/registry/ServiceTable.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelTable.h"
#include "world/seams/SimulationSeams.h"

namespace
{
constexpr uint32_t kGroupWithoutRecord = 2048;
constexpr uint32_t kGroupOther = 2064;
constexpr uint32_t kGroupVans = 2096;
constexpr uint32_t kGroupCars = 2128;
constexpr uint32_t kGroupSix = 2192;
constexpr int32_t kSeatedPose = 1;
constexpr int32_t kSeatedState = 1;
/// The weapon amount of a driver seated with its car and of one seated later.
constexpr int32_t kAmountWithCar = 1;
constexpr int32_t kAmountLater = -2;

PedestrianManager* Pedestrians()
{
    return GetService<PedestrianManager>(EWorldService_PedestrianManager);
}

// An agent without a definition gets the same group as a model without a record.
uint32_t DriverGroupOfAgent(const TrafficAgent* agent)
{
    const VehicleDefinition* const definition = agent != nullptr ? agent->GetDefinition() : nullptr;
    return definition != nullptr ? DriverGroupOfModel(definition->GetModelId()) : kGroupWithoutRecord;
}
} // namespace

uint32_t DriverGroupOfModel(uint32_t modelId)
{
    const auto* const table = GetService<VehicleModelTable>(EVehicleService_ModelTable);
    const VehicleModelRecord* const record = table != nullptr ? table->FindModel(modelId) : nullptr;
    if (record == nullptr)
        return kGroupWithoutRecord;
    // Driver kinds that are not listed, such as 3 or 4, fall to the general group 2064, which
    // differs from the 2048 given when there is no record at all.
    switch (record->m_driverKind)
    {
    case 0:
    case 1:
        return kGroupCars;
    case 2:
    case 5:
    case 7:
        return kGroupVans;
    case 6:
        return kGroupSix;
    default:
        return kGroupOther;
    }
}

// Until Initialise stores a type, the player's character type stands in, or 0 when there is no
// roster.
TrafficOccupant::TrafficOccupant()
{
    if (const CharacterModelRoster* roster = CharacterModelRoster::Get())
        m_characterType = roster->GetPlayerCharacterType();
}

TrafficOccupant::~TrafficOccupant()
{
    Release();
}

bool TrafficOccupant::Initialise(TrafficAgent* agent, const VehicleDefinition* /*definition*/, uint8_t kind,
                                 float countdown, int32_t characterType)
{
    m_kind = kind;
    m_countdown = countdown;
    m_agent = agent;
    // A virtual car needs no character yet, so storing the type already counts as success. The
    // definition is not read.
    if (agent == nullptr || agent->GetLiveVehicle() == nullptr)
    {
        m_characterType = characterType;
        return true;
    }
    m_characterType = characterType;
    return SpawnAtWheel(kAmountWithCar);
}

// Tells whether a character sits at the wheel afterwards, not whether this call spawned one.
bool TrafficOccupant::SpawnAtWheel(int32_t weaponAmount)
{
    CharacterManager* const characters = CharacterManager::Get();
    VehicleBody* const vehicle = m_agent != nullptr ? m_agent->GetLiveVehicle() : nullptr;
    // An existing character is kept and reported as success, so calling twice does not spawn a
    // second driver over the first.
    if (characters == nullptr || vehicle == nullptr || m_character != nullptr)
        return m_character != nullptr;
    CharacterSeatSpawn spawn;
    spawn.m_vehicle = vehicle;
    spawn.m_characterType = m_characterType;
    spawn.m_list = kCharacterList;
    spawn.m_seatType = 0;
    spawn.m_seatState = kSeatedState;
    spawn.m_seatPose = kSeatedPose;
    spawn.m_weaponAmount = weaponAmount;
    spawn.m_health = 1.0f;
    PedestrianManager* const pedestrians = Pedestrians();
    // Each failed spawn costs one pedestrian before the next try: if the third try succeeds, two
    // pedestrians have gone. It gives up early when there is no pedestrian manager or nobody left
    // to remove.
    for (int32_t tries = 0; tries < kMaxSpawnTries; ++tries)
    {
        m_character = characters->SpawnCharacter(spawn);
        if (m_character != nullptr)
            break;
        if (pedestrians == nullptr || !pedestrians->RemoveOnePedestrian())
            return false;
    }
    if (m_character == nullptr)
        return false;
    // The manager that gave up pedestrians for the spawn now takes the driver in, which is why
    // Release must take the character out of it again.
    if (pedestrians != nullptr)
        pedestrians->HandOverCharacter(m_character);
    return true;
}

bool TrafficOccupant::MakeCharacter()
{
    if (m_agent == nullptr || m_agent->GetLiveVehicle() == nullptr)
        return false;
    CharacterManager* const characters = CharacterManager::Get();
    const CharacterModelRoster* const roster = CharacterModelRoster::Get();
    // Without a roster no type counts as resident, so a new one is picked. The pick replaces the
    // stored type and is the one tried first the next time the car goes live.
    if (characters != nullptr && (roster == nullptr || !roster->IsResident(m_characterType)))
        m_characterType = characters->PickSpawnCharacterType(1, DriverGroupOfAgent(m_agent), 0, false, false);
    return SpawnAtWheel(kAmountLater);
}

// Forgets the pointer even when there is no character manager, so a second call does nothing.
void TrafficOccupant::ReleaseCharacter()
{
    if (m_character == nullptr)
        return;
    if (CharacterManager* characters = CharacterManager::Get())
        characters->RemoveCharacter(m_character);
    m_character = nullptr;
}

void TrafficOccupant::Release()
{
    if (m_character == nullptr)
        return;
    // The hazard entry and the pedestrian manager are both cleared by this pointer, so they must
    // come before ReleaseCharacter, which hands the character back and nulls it.
    TrafficHazards::Unregister(EHazardKind_Character, m_character);
    if (PedestrianManager* pedestrians = Pedestrians())
        pedestrians->RemoveCharacter(m_character);
    ReleaseCharacter();
}

void TrafficOccupant::GetPosition(float& x, float& z) const
{
    const Vector4 position = GetTargetPosition();
    x = position.x;
    z = position.z;
}

// The margin follows the same choice as the position: the character's own radius when there is
// one, the wider interest of the agent otherwise, and 0 with neither.
float TrafficOccupant::GetMargin() const
{
    if (m_character != nullptr)
        return m_character->GetRadius();
    return m_agent != nullptr ? m_agent->GetInterestRadius() : 0.0f;
}

Vector4 TrafficOccupant::GetTargetPosition() const
{
    if (m_character != nullptr)
        return m_character->GetPositionValue();
    // With neither character nor agent the answer is the origin as a point, with w at 1.
    return m_agent != nullptr ? m_agent->GetPosition() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

CharacterInterface* TrafficOccupant::GetTargetCharacter() const
{
    return m_character;
}
