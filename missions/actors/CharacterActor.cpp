/*
 * Stands for one mission character, whether or not a world character exists for it. Spawn fills
 * the kept values, Enable joins the mission streaming, and Link creates the world character and
 * registers it with the hazards, the police and the aim targets as its role requires. Unlink
 * undoes this and first reads health, place and felony back, so the next Link can restore them.
 * Health, position, heading and felony are answered from the live side while linked and from the
 * kept values otherwise.
 */
#include "missions/actors/CharacterActor.h"

#include "ai/population/onfoot/FootControlStep.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "control/player/PlayerController.h"
#include "control/player/PlayerObjectTypes.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/MissionVehicle.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehiclePhysicsLevels.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/levels/LevelList.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kCharacterActorPool = 33;
/// The head and tail lamps.
constexpr int32_t kNightLamps[] = {50, 51, 78, 79};
/// The era's first weapon and its clips, given to the player until the profile's unlocks do.
constexpr int32_t kThenFirstWeapon = 0;
constexpr int32_t kNowFirstWeapon = 7;
constexpr int32_t kFirstWeaponClips = 5;

// The current level's era picks the weapon; without a level list service it is the Then weapon.
// Nothing is given while the player has no controller, because the inventory belongs to it.
void GiveFirstWeapon(HumanPlayer& player)
{
    PlayerController* const controller = player.GetController();
    if (controller == nullptr)
        return;
    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    const bool now = levels != nullptr && levels->GetEra() != LevelList::kEraThen;
    WeaponInventory& inventory = controller->GetInventory();
    inventory.AddWeapon(now ? kNowFirstWeapon : kThenFirstWeapon, kFirstWeaponClips, false);
    inventory.ApplySelection();
}
/// The player's seated spawn: the state and pose of a driver at the wheel.
constexpr int32_t kSeatedState = 4;
constexpr int32_t kSeatedPose = 1;

// One tick counts as a quarter of a character step, so 8 ticks make 2 * kStepSeconds. A `to`
// earlier than `from` gives a negative time.
float ElapsedSeconds(int32_t from, int32_t to)
{
    return float(to - from) * Character::kStepSeconds / 4.0f;
}
} // namespace

// LeaveWorld unlinks only when the actor was in the world, so Unlink follows for a character
// linked without membership. With nothing linked it returns at once.
CharacterActor::~CharacterActor()
{
    MissionEntityTracker::Get().RemoveObject(this);
    LeaveWorld();
    Unlink();
}

// Only fills the kept values; the world character is not made before Link.
void CharacterActor::Spawn(const CharacterActorSpawn& spawn)
{
    m_isPlayer = spawn.m_isPlayer;
    m_model = spawn.m_model;
    m_matrix = spawn.m_matrix;
    m_vehicle.Set(spawn.m_vehicle);
    m_seatRequest = spawn.m_seatRequest;
    m_values = spawn.m_values;
    m_spawnTick = spawn.m_values.m_tick;
    m_health = std::clamp(spawn.m_health, 0.0f, Character::kMaxHealth);
    m_weapon = spawn.m_weapon;
    m_active = true;
    RestartSpeechCountdown();
}

void CharacterActor::Enable()
{
    // A vehicle with a streaming area shares it with the actor; otherwise the actor gets its own
    // area at the kept position. Calling Enable again changes nothing, since Join refuses an actor
    // that is already in the world.
    m_membership.Join(this, m_values.m_position.x, m_values.m_position.z,
                      m_vehicle != nullptr ? &m_vehicle->GetStreamingAreaLink() : nullptr);
}

void CharacterActor::LeaveWorld()
{
    if (m_membership.Leave())
        Unlink();
}

void CharacterActor::Release()
{
    m_active = false;
    LeaveWorld();
}

bool CharacterActor::IsModelReady() const
{
    const auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    // Without a spooler there is nothing to wait for, so the model counts as ready.
    if (spooler == nullptr)
        return true;
    const CharacterModelRoster* const roster = CharacterModelRoster::Get();
    // This must pick the same type as SpawnCharacter, or the check would cover another model than
    // the one spawned: the roster's type for the player, m_model for the rest.
    const int32_t type = m_isPlayer && roster != nullptr ? roster->GetPlayerCharacterType() : m_model;
    if (!spooler->IsLoaded(EResourceKind_Character, uint16_t(type)))
        return false;
    // A vehicle that already has its body needs no further check. One without a body must have its
    // model ready too, because SpawnCharacter links it before seating the character.
    return m_vehicle == nullptr || m_vehicle->HasBody() || m_vehicle->IsModelReady();
}

// Turns a seat request into a seat number and a door node: request 3 gives seat 2 and node 54.
// Numbers without a case, such as 5 and 6, give seat 0 and node 0, whereas request 1 gives seat 0
// with node 10.
void CharacterActor::SeatOfRequest(int32_t request, int32_t& seat, int32_t& doorNode)
{
    switch (request)
    {
    case 1:
        seat = 0, doorNode = 10;
        return;
    case 2:
        seat = 1, doorNode = 11;
        return;
    case 3:
        seat = 2, doorNode = 54;
        return;
    case 4:
        seat = 3, doorNode = 55;
        return;
    case 7:
        seat = 6, doorNode = 58;
        return;
    case 8:
        seat = 7, doorNode = 59;
        return;
    default:
        seat = 0, doorNode = 0;
        return;
    }
}

Weapon* CharacterActor::WeaponDrawnAtLink()
{
    // A weapon is handed over only if the actor has one and the kept values say it is strafing or
    // has it drawn. The pointer refers to the actor's own m_weapon, so the caller must not delete
    // it.
    if (m_weapon.IsNone() || !(m_values.m_strafe || m_values.m_weaponDrawn))
        return nullptr;
    return &m_weapon;
}

Character* CharacterActor::SpawnCharacter()
{
    CharacterManager* const characters = CharacterManager::Get();
    if (characters == nullptr)
        return nullptr;
    const CharacterModelRoster* const roster = CharacterModelRoster::Get();
    const int32_t type = m_isPlayer && roster != nullptr ? roster->GetPlayerCharacterType() : m_model;
    const int32_t list = m_isPlayer ? kPlayerList : kScriptedList;
    // The vehicle comes into the world first, so that the character can be seated in it.
    if (m_vehicle != nullptr && !m_vehicle->HasBody() && m_vehicle->IsInWorld())
        m_vehicle->Link();
    // m_character is still null during a spawn, so GetVehicle returns the body of the mission
    // vehicle. If there is still no body after the link above, the character is spawned on foot
    // instead.
    if (VehicleBody* const vehicle = GetVehicle())
    {
        int32_t seat = 0;
        int32_t doorNode = 0;
        SeatOfRequest(m_seatRequest, seat, doorNode);
        CharacterSeatSpawn spawn;
        spawn.m_vehicle = vehicle;
        spawn.m_characterType = type;
        spawn.m_list = list;
        spawn.m_seatType = seat;
        spawn.m_seatState = kSeatedState;
        spawn.m_seatPose = kSeatedPose;
        spawn.m_health = m_health;
        if (Weapon* const drawn = WeaponDrawnAtLink())
        {
            spawn.m_weapon = drawn;
            spawn.m_weaponAmount = GetHeldWeaponHands(drawn->GetWeaponType());
        }
        return characters->SpawnCharacter(spawn);
    }
    CharacterFootSpawn spawn;
    spawn.m_position = m_values.m_position;
    spawn.m_heading = m_values.m_heading;
    spawn.m_characterType = type;
    spawn.m_list = list;
    spawn.m_health = m_health;
    spawn.m_weapon = WeaponDrawnAtLink();
    // A point 10 units along the heading: at heading 0, sin is 0 and cos is 1, so it lies at z +
    // 10 with x unchanged. It is a local variable, so the pointer in the spawn data is good only
    // until this method returns.
    const Vector4 ahead{m_values.m_position.x + 10.0f * std::sin(m_values.m_heading), m_values.m_position.y,
                        m_values.m_position.z + 10.0f * std::cos(m_values.m_heading), 1.0f};
    spawn.m_aimPoint = &ahead;
    return characters->SpawnCharacterAt(spawn);
}

// The result says whether a character exists afterwards: an actor already linked gives true, and
// ESpawnMode_Never without a character gives false. When no character can be made, the method
// returns before any listener, hazard or aim target is added, so it can be tried again later.
bool CharacterActor::Link()
{
    if (m_character != nullptr || m_spawnMode == ESpawnMode_Never)
        return m_character != nullptr;
    if (m_spawnMode == ESpawnMode_Area)
    {
        // In this mode the character appears where its streaming area is now. Only x and z are
        // taken over; y stays as kept.
        if (StreamingAreaObject* const area = m_membership.GetLink().GetArea())
            area->GetPosition(m_values.m_position.x, m_values.m_position.z);
    }
    m_character = SpawnCharacter();
    // No character free: one pedestrian is given up for it, and it is tried once more.
    if (m_character == nullptr)
    {
        auto* const pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager);
        if (pedestrians != nullptr && pedestrians->RemoveOnePedestrian())
            m_character = SpawnCharacter();
    }
    if (m_character == nullptr)
        return false;
    if (m_isPlayer)
        MakePlayer();
    m_character->AddListener(this);
    ApplyKeptSettings();
    if (auto* const hazards = GetService<HazardRegistry>(EWorldService_HazardRegistry))
        hazards->Register(HazardEntry{EHazardKind_Character, m_character});
    // A scripted character is something the player may aim at while it is in the world.
    if (!m_isPlayer)
    {
        m_aimTarget.Set(m_character);
        AddAimTarget(BlipManagerService::ETargetKind_Character, this, m_aimTarget);
    }
    // The stream listener is told last, so its callback finds the character already registered and
    // its kept settings applied.
    if (m_streamListener != nullptr)
        m_streamListener->OnCharacterStreamedIn();
    return true;
}

void CharacterActor::MakePlayer()
{
    // The player's vehicle controllers come from their own pool while the player is in play.
    if (!m_reservedControllers)
        m_reservedControllers =
            ObjectPool::Reserve(kPlayerVehicleControllerPool, kPlayerVehicleControllerCount) != nullptr;
    if (VehicleBody* const vehicle = GetVehicle())
        vehicle->SetPhysicsLevel(kVehiclePhysicsLevelPlayer);
    // If no player object can be made, m_player stays null and the character is linked without a
    // controller or a first weapon.
    m_player = static_cast<HumanPlayer*>(CreateObjectOfType<PlayerObject>(EPlayerObjectType_HumanPlayer));
    if (m_player != nullptr)
    {
        // The controller has to exist before the weapon is given, as GiveFirstWeapon does nothing
        // without one.
        m_player->CreateController(this);
        GiveFirstWeapon(*m_player);
    }
    // Nobody has touched the lamps of the car the player starts in: at night they are on.
    if (VehicleBody* const vehicle = GetVehicle(); vehicle != nullptr && VehicleDrawServices::Get().m_mood != nullptr &&
                                                   VehicleDrawServices::Get().m_mood->IsNightTime())
    {
        for (const int32_t lamp : kNightLamps)
            vehicle->SetLightsById(lamp, true, false);
    }
}

void CharacterActor::ApplyKeptSettings()
{
    m_character->SetHealth(m_health);
    // The player is registered with the police at each link, a scripted character only if its
    // offender flag was set earlier, even while it was unlinked.
    if (m_offender || m_isPlayer)
        RegisterOffender();
}

// Takes the character out of the world in a fixed order: the state is read while m_character is
// still valid, then the registrations are removed, and the character itself goes last. Calling it
// with nothing linked does nothing.
void CharacterActor::Unlink()
{
    if (m_character == nullptr)
        return;
    if (m_streamListener != nullptr)
        m_streamListener->OnCharacterStreamedOut();
    if (!m_isPlayer)
    {
        RemoveAimTarget(BlipManagerService::ETargetKind_Character, this);
        m_aimTarget.Set(nullptr);
    }
    if (auto* const hazards = GetService<HazardRegistry>(EWorldService_HazardRegistry))
        hazards->Unregister(HazardEntry{EHazardKind_Character, m_character});
    m_health = m_character->GetHealth();
    m_character->GetMatrix(m_matrix);
    // Row 3 of the matrix is the translation, the same row that Place writes.
    m_values.m_position = m_matrix.m_rows[3];
    m_values.m_heading = m_character->GetHeading();
    // The felony the police kept and the registration are kept as settings and given back at the
    // next link.
    m_felony[0] = GetFelony(0);
    // Both channels must be read before RemoveOffender, since GetFelony asks the police while the
    // actor is a linked offender. m_offender itself is left set, which is what makes the next link
    // register the character again.
    m_felony[1] = GetFelony(1);
    if (auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
        police->RemoveOffender(m_character);
    if (m_player != nullptr)
    {
        DeleteObject(static_cast<PlayerObject*>(m_player));
        m_player = nullptr;
    }
    // The flag is set only when the reservation succeeded, so the pool is released once for each
    // reservation and not for a failed one.
    if (m_reservedControllers)
    {
        ObjectPool::Release(kPlayerVehicleControllerPool);
        m_reservedControllers = false;
    }
    m_character->RemoveListener(this);
    Character* const character = m_character;
    // The pointer is cleared before the manager removes the character, so anything that calls back
    // into the actor meanwhile finds it unlinked, and a nested Unlink returns at once.
    m_character = nullptr;
    if (CharacterManager* const characters = CharacterManager::Get())
        characters->RemoveCharacter(character);
}

void CharacterActor::RegisterOffender()
{
    // The flag is set even without a character; ApplyKeptSettings then does the police
    // registration at the next link.
    m_offender = true;
    if (m_character == nullptr)
        return;
    if (auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
        police->AddOffender(m_character, m_felony[0], m_felony[1], 0, 0, m_isPlayer);
}

void CharacterActor::UnregisterOffender()
{
    // The felony is read while m_offender is still set. Once the flag is cleared, GetFelony
    // answers from m_felony, which must by then hold the police's latest values.
    m_felony[0] = GetFelony(0);
    m_felony[1] = GetFelony(1);
    m_offender = false;
    if (m_character == nullptr)
        return;
    if (auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
        police->RemoveOffender(m_character);
}

Weapon CharacterActor::GetHeldWeapon() const
{
    if (m_character != nullptr)
    {
        const Weapon* const held = m_character->GetHeldWeapon();
        if (held != nullptr)
            return *held;
        // A linked character with empty hands gives a cleared weapon, not the kept m_weapon, which
        // is the answer only while unlinked.
        Weapon none;
        none.Clear();
        return none;
    }
    return m_weapon;
}

CharacterInterface* CharacterActor::GetCharacter()
{
    return m_character;
}

bool CharacterActor::JoinStreamingArea(CharacterStreamListener& listener)
{
    // There is room for one listener: a different one is refused until the first has left, while
    // the same one may join again. The actor keeps only its address, so the listener must leave
    // before it is destroyed.
    if (m_streamListener != nullptr && m_streamListener != &listener)
        return false;
    m_streamListener = &listener;
    // A listener that joins after the link has missed the call made there, so it is told now.
    if (m_character != nullptr)
        listener.OnCharacterStreamedIn();
    return true;
}

void CharacterActor::LeaveStreamingArea(CharacterStreamListener& listener)
{
    // A listener that is not the current one cannot remove another's entry.
    if (m_streamListener == &listener)
        m_streamListener = nullptr;
}

// The reference is to the live character while linked and to m_keptPlace otherwise, so fetch it
// again after a Link or Unlink.
const PositionedObject& CharacterActor::GetPlace() const
{
    if (m_character != nullptr)
        return *m_character;
    return m_keptPlace;
}

VehicleBody* CharacterActor::GetVehicle() const
{
    // The vehicle the character is in now comes before the mission vehicle. On foot, the mission
    // vehicle's body is still returned if it has one.
    if (m_character != nullptr && m_character->GetCurrentVehicle() != nullptr)
        return m_character->GetCurrentVehicle();
    return m_vehicle != nullptr ? m_vehicle->GetBody() : nullptr;
}

void CharacterActor::SetUnitValue(float value)
{
    m_unitValue = std::clamp(value, 0.0f, 1.0f);
}

void CharacterActor::SetHealth(float health)
{
    float value = std::clamp(health, 0.0f, Character::kMaxHealth);
    if (m_isPlayer)
    {
        const GameWorld* const world = GameWorld::Get();
        const PlayerObject* const player = world != nullptr ? world->GetPlayerConst(0) : nullptr;
        // The factor is applied after the clamp: a clamped 0.5 with a starting health of 2 is kept
        // as 1. Without a world or a player object the factor is 1.
        value *= player != nullptr ? player->GetStartingHealth() : 1.0f;
    }
    m_health = value;
    if (m_character != nullptr)
        m_character->SetHealth(value);
}

float CharacterActor::GetHealth() const
{
    return m_character != nullptr ? m_character->GetHealth() : m_health;
}

float CharacterActor::GetSpeedOfType(int32_t type) const
{
    if (m_character != nullptr)
        return GetCharacterSpeed(*m_character, type);
    return CharacterSpeeds::OfType(type);
}

void CharacterActor::Place(const Vector4& position, float heading)
{
    m_values.m_position = position;
    m_values.m_position.w = 1.0f;
    m_values.m_heading = heading;
    // Clearing the motion keeps GetPositionAt and GetHeadingAt at the new place for every tick
    // while unlinked, where the old velocity would carry the actor away from it.
    m_values.m_velocity = Vector4{};
    m_values.m_turnRate = 0.0f;
    if (m_character != nullptr)
    {
        Matrix44 matrix = Matrix44::TurnAboutY(heading);
        matrix.m_rows[3] = m_values.m_position;
        m_character->SetMatrix(matrix);
    }
}

Vector4 CharacterActor::GetPositionAt(int32_t tick) const
{
    if (m_character != nullptr)
        return GetPosition();
    // Unlinked, the position is worked out from the spawn tick: a velocity of 2 along x for 3
    // seconds adds 6 to x. A linked character gives its present position whatever the tick.
    return Extrapolate(m_values.m_position, m_values.m_velocity, ElapsedSeconds(m_spawnTick, tick));
}

float CharacterActor::GetHeadingAt(int32_t tick) const
{
    if (m_character != nullptr)
        return m_character->GetHeading();
    return m_values.m_heading + m_values.m_turnRate * ElapsedSeconds(m_spawnTick, tick);
}

Vector4 CharacterActor::GetPosition() const
{
    if (m_character == nullptr)
        return m_values.m_position;
    Vector4 out;
    m_character->GetPosition(out);
    return out;
}

PoliceResponse* CharacterActor::PoliceOfOffender() const
{
    // While the character is linked and registered, its felony is the police's.
    return m_character != nullptr && m_offender ? GetService<PoliceResponse>(EWorldService_PoliceResponse) : nullptr;
}

float CharacterActor::GetFelony(int32_t channel) const
{
    // Only channels 0 and 1 exist in m_felony, so another number must not reach the index below.
    if (channel != 0 && channel != 1)
        return 0.0f;
    const PoliceResponse* const police = PoliceOfOffender();
    return police != nullptr ? police->GetOffenderFelony(m_character, channel) : m_felony[channel];
}

void CharacterActor::SetFelony(float value, int32_t channel)
{
    if (channel != 0 && channel != 1)
        return;
    // The kept copy is written even when the police hold the live value, and both get the clamped
    // number.
    m_felony[channel] = std::clamp(value, 0.0f, 1.0f);
    if (PoliceResponse* const police = PoliceOfOffender())
        police->SetFelony(m_character, m_felony[channel], channel);
}

void CharacterActor::AddFelony(float delta, int32_t channel)
{
    // Starts from the live felony, so changes made by the police are included. SetFelony limits
    // the sum: 0.8 plus 0.5 ends as 1.
    if (channel == 0 || channel == 1)
        SetFelony(GetFelony(channel) + delta, channel);
}

// Each cast picks the base whose address is returned, because a void pointer carries no type to
// adjust it later. The caller must cast back to exactly the type named here for that kind; kinds
// without an interface give null.
void* CharacterActor::QueryInterface(int32_t kind)
{
    switch (kind)
    {
    case EInterfaceKind_WorldObject:
        return static_cast<ActorCharacterSource*>(this);
    case EInterfaceKind_Offender:
        return static_cast<OffenderInterface*>(this);
    case EInterfaceKind_PhysicsBody:
        return nullptr;
    case EInterfaceKind_Locatable:
        return static_cast<LocatableInterface*>(this);
    case EInterfaceKind_Positioned:
        // This pointer changes with Link and Unlink, as GetPlace does, so it should not be kept
        // across them.
        return const_cast<PositionedObject*>(&GetPlace());
    default:
        return nullptr;
    }
}

static const StaticRegistration s_registration{[] {
    // The creator and the pool declaration below must name the same pool, since actors are created
    // in the one given here.
    RegisterObjectType(&CreateInPool<CharacterActor, kCharacterActorPool, CharacterActor>,
                       int(CharacterActor::kObjectType));
    DeclarePooledType<CharacterActor>(kCharacterActorPool);
}};
