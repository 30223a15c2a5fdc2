/*
 * Builds a mission character from its property block, keeps its state while it has no actor, and
 * steers the actor once there is one. Create reads the block, asks for the model and joins the
 * update list; CreateWorldObject later spawns the actor from the kept values, and Activate passes
 * on health, felony and user words. From then on Update lets one tick in four through to Collect,
 * which asks the controllers, steps the actor and stores the result in m_values. The accessors ask
 * the actor first and fall back on m_values, so both have to stay usable at any time.
 */
#include "missions/actors/CharacterInstance.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/ActorStreaming.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"
#include "world/GameWorld.h"
#include "world/MissionCharacterCapsules.h"
#include "world/StreamingFocus.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/levels/LevelList.h"
#include "world/levels/VehicleSelector.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
// Upper bound of the health that Create and SetHealth keep.
constexpr float kMaxHealth = 1.5f;
// A character whose health is not above this adds no capsule for the others to reckon with.
constexpr float kLivingHealth = 0.00001f;
// Compared with a squared ground distance, so no square root is needed: a step of 0.004 gives
// 0.000016 and counts as movement, one of 0.003 gives 0.000009 and does not.
constexpr float kMovedSquared = 0.00001f;
/// The mode pair a character that moved without a position controller keeps.
constexpr int32_t kMovedMode[2] = {5, 0};
/// A world tick lasts a quarter of the character step.
constexpr float kTickSeconds = 1.0f / 120.0f;

int32_t CurrentTick()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? clock->m_worldTickCount : 0;
}

// The world's own step phase decides when there is a world; without one, each fourth tick counts,
// such as 0, 4 and 8.
bool IsCharacterPhase(int32_t tick)
{
    if (const GameWorld* const world = GameWorld::Get())
        return world->GetStepPhase() == 0;
    return tick % 4 == 0;
}

// Angle in radians of the matrix's third row on the ground plane: a row of (0, 0, 1) gives 0 and
// (1, 0, 0) gives a quarter turn. The default look point in CollectAspects uses sine for x and
// cosine for z to match.
float HeadingOf(const Matrix44& matrix)
{
    return std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
}
} // namespace

CharacterInstance::~CharacterInstance()
{
    // The tracker, the update list and the world each may hold a plain pointer to this instance,
    // so they are told before its members go.
    MissionEntityTracker::Get().RemovePendingInstance(this);
    if (m_listed)
    {
        if (EntityUpdateLists* const lists = FindEntityUpdateLists())
            lists->RemoveUpdate(this);
        m_listed = false;
    }
    // Cleared only if the world still names this instance; another player instance set since then
    // stays.
    if (GameWorld* const world = GameWorld::Get(); world != nullptr && world->GetPlayerInstance() == this)
        world->SetPlayerInstance(nullptr);
    if (m_actor != nullptr)
    {
        m_actor->Release();
        DeleteObject(m_actor);
        m_actor = nullptr;
    }
    m_request.Release();
    m_initialVehicle.Set(nullptr);
}

// The skin is kept when there is no spooler to ask or the package holds it. Otherwise the first
// fallback that is already loaded is taken, 29 before 4, and if neither is loaded the skin is
// returned after all, so the caller always has a model to request.
uint16_t CharacterInstance::ChooseModel(uint16_t skin)
{
    const auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    if (spooler == nullptr || spooler->IsInPackage(EResourceKind_Character, skin))
        return skin;
    for (const uint16_t fallback : kFallbackModels)
        if (spooler->IsLoaded(EResourceKind_Character, fallback))
            return fallback;
    return skin;
}

// Moves the player from the mission's placement to the level's start position, if the level has
// one, and takes the initial vehicle along. Create calls this before it reads the place for the
// model request, so that the request is made for the final position.
void CharacterInstance::PlaceThePlayer()
{
    if (GameWorld* const world = GameWorld::Get())
        world->SetPlayerInstance(this);
    Vector4 start;
    const auto* const levels = GetService<LevelList>(EService_LevelList);
    if (levels != nullptr && levels->TryGetStartPosition(start))
    {
        m_matrix.m_rows[3] = Vector4{start.x, start.y, start.z, 1.0f};
        if (m_initialVehicle != nullptr)
        {
            // Only the position row is replaced; the vehicle keeps its own rotation.
            Matrix44 vehicle = m_initialVehicle->GetMatrix();
            vehicle.m_rows[3] = m_matrix.m_rows[3];
            m_initialVehicle->SetPlacement(vehicle);
        }
    }
    // The level's starting vehicle: the developer menu's choice, when the level's vehicles hold it,
    // else the era's.
    if (m_initialVehicle != nullptr)
        m_initialVehicle->SetModel(
            VehicleSelector::StartingModel(levels != nullptr && levels->GetEra() == LevelList::kEraNow));
    // Runs with or without a level start, so streaming centres on wherever the player ends up.
    if (auto* const focus = GetService<StreamingFocus>(EService_StreamingFocus))
        focus->PlaceAt(m_matrix.m_rows[3].x, m_matrix.m_rows[3].z);
}

EntityInstance* CharacterInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                          uint32_t userWordB, MissionInstance* mission)
{
    m_mission = mission;
    KeepUserWords(userWordA, userWordB);
    m_unitValue = 1.0f;
    m_felony = 0.0f;
    uint32_t skin = 0;
    if (block.BindWord28("Character Skin Type", skin))
        m_model = uint16_t(skin);
    m_matrix = ReadPlacement(block);
    block.BindScalar("Initial Felony", m_felony);
    // A bound actor of another type is ignored, since the cast below is valid only for a vehicle
    // instance.
    EntityInstance* vehicle = nullptr;
    if (block.BindActorOrNone("Initial Vehicle", vehicle) && vehicle != nullptr &&
        vehicle->GetTypeId() == EEntityTypeId_Vehicle)
        m_initialVehicle.Set(static_cast<VehicleInstance*>(vehicle));
    block.BindEnum("Initial Vehicle Seat", m_seatRequest);
    block.BindFlags("Flags", m_flags);

    if (IsPlayer())
        PlaceThePlayer();
    m_model = ChooseModel(m_model);
    // These copies serve the model request alone; the placement in m_matrix stays as it was read.
    float x = m_matrix.m_rows[3].x;
    float z = m_matrix.m_rows[3].z;
    if ((m_flags & EFlag_MissionRequestPlace) != 0 && mission != nullptr)
        ActorModelRequest::MissionRequestPlace(mission->GetCurrentMissionId(), x, z);
    m_request.SetPlace(x, z);
    m_request.Request(m_model);
    MissionEntityTracker::Get().AddPendingInstance(this, (m_flags & EFlag_ActivateOnCreation) != 0);

    // Without an actor, positions and headings are reckoned from this tick, so it is set together
    // with the base values below.
    m_creationTick = CurrentTick();
    m_values = CharacterStepValues{};
    m_values.m_tick = m_creationTick;
    m_values.m_position = m_matrix.m_rows[3];
    m_values.m_position.w = 1.0f;
    m_values.m_heading = HeadingOf(m_matrix);
    // The seat aspect carries seat numbers: the request code is decoded once, here.
    int32_t doorNode = 0;
    CharacterActor::SeatOfRequest(m_seatRequest, m_values.m_seat, doorNode);
    int32_t weaponType = -1;
    block.BindEnum("Weapon", weaponType);
    m_weapon = MakeMissionCharacterWeapon(weaponType);
    m_keptMode[0] = 4;
    m_keptMode[1] = 2;
    block.BindScalar("Initial Health", m_health);
    // The block's value is limited to 0 to 1.5: a health of 2 becomes 1.5, a negative one 0.
    m_health = std::clamp(m_health, 0.0f, kMaxHealth);
    // m_listed remembers whether the list took the instance, so that Deactivate and the destructor
    // remove it only if it is there.
    if (EntityUpdateLists* const lists = FindEntityUpdateLists())
        m_listed = lists->AddUpdate(this);
    return this;
}

MissionEntityStreamingOps* CharacterInstance::GetTrackedObject()
{
    return m_actor;
}

// Makes the actor once and returns the same one on later calls. Null means that it could not be
// made this time and nothing has changed, so the call can be repeated.
void* CharacterInstance::CreateWorldObject()
{
    if (m_actor != nullptr)
        return m_actor;
    MissionVehicle* vehicle = nullptr;
    if (m_initialVehicle != nullptr)
    {
        // The actor is spawned with its vehicle, so the vehicle's world object has to exist first;
        // until then no actor is made.
        vehicle = m_initialVehicle->GetWorldObject();
        if (vehicle == nullptr)
            return nullptr;
    }
    auto* const actor = CreateObjectOfType<CharacterActor>(int32_t(CharacterActor::kObjectType));
    if (actor == nullptr)
        return nullptr;
    // Stored before the end of the set-up because Activate, called below, works on m_actor.
    m_actor = actor;
    actor->SetMissionId(m_mission != nullptr ? m_mission->GetCurrentMissionId() : -1);
    CharacterActorSpawn spawn;
    spawn.m_isPlayer = IsPlayer();
    spawn.m_model = m_model;
    spawn.m_matrix = m_matrix;
    spawn.m_vehicle = vehicle;
    spawn.m_seatRequest = m_seatRequest;
    // The spawn works on a copy of the kept values, with the vehicle found above put in place of
    // the kept one.
    spawn.m_values = m_values;
    spawn.m_values.m_vehicle = vehicle;
    spawn.m_health = m_health;
    spawn.m_weapon = m_weapon;
    actor->Spawn(spawn);
    if ((m_flags & EFlag_ActivateOnCreation) != 0)
        Activate();
    return actor;
}

// Hands the kept state to the actor and enables it last, once health, user words and felony are in
// place. Without an actor the instance still becomes active, so its values go on being collected,
// but the result is false.
bool CharacterInstance::Activate()
{
    if (m_actor != nullptr)
    {
        m_actor->SetHealth(m_health);
        m_actor->SetUnitValue(m_unitValue);
        uint32_t first = 0;
        uint32_t second = 0;
        GetUserWords(first, second);
        m_actor->SetUserWords(first, second);
        if ((m_flags & EFlag_Offender) != 0 || IsPlayer())
        {
            // A felony of 0 is not sent. Channel 0 is the one GetFelony answers from m_felony when
            // there is no actor.
            if (m_felony != 0.0f)
                m_actor->SetFelony(m_felony, 0);
            m_actor->RegisterOffender();
        }
        m_actor->Enable();
    }
    m_active = true;
    return m_actor != nullptr;
}

// Stops the updates and takes the actor out of the world, but keeps the pointer: the instance
// still owns the actor and the destructor deletes it.
void CharacterInstance::Deactivate()
{
    if (m_listed)
    {
        if (EntityUpdateLists* const lists = FindEntityUpdateLists())
            lists->RemoveUpdate(this);
        m_listed = false;
    }
    if (m_actor != nullptr)
        m_actor->LeaveWorld();
    m_active = false;
}

// Each kind answered here is the actor's own interface, so without an actor, or for another kind,
// the answer is null.
void* CharacterInstance::QueryInterface(int32_t kind)
{
    if (m_actor == nullptr)
        return nullptr;
    switch (kind)
    {
    case EInterfaceKind_WorldObject:
    case EInterfaceKind_Offender:
    case EInterfaceKind_PhysicsBody:
    case EInterfaceKind_Locatable:
    case EInterfaceKind_Positioned:
        return m_actor->QueryInterface(kind);
    default:
        return nullptr;
    }
}

// The player is left out: its values are not collected from controllers here. Collect itself
// checks neither phase nor activity, so a direct caller takes that on.
void CharacterInstance::Update()
{
    const int32_t tick = CurrentTick();
    if (!IsCharacterPhase(tick) || !m_active || IsPlayer())
        return;
    Collect(tick);
}

void CharacterInstance::Collect(int32_t tick)
{
    // Taken before the actor steps, so that StepActor can measure how far the step moved it.
    const Vector4 before = GetPositionAt(tick);
    // Collection works on a copy, because m_values still supplies defaults, such as the last seat,
    // while the new set is being filled.
    CharacterStepValues values = m_values;
    values.m_tick = tick;
    CollectAspects(tick, values);
    // Close to the player and heading for it: it waits.
    const GameWorld* const world = GameWorld::Get();
    if (CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr)
    {
        Vector4 at;
        player->GetPosition(at);
        const Vector4 towards = at.Subtract(values.m_position);
        // A positive dot product means that the velocity points towards the player. With the
        // player 0.5 away along x, a velocity of (2, 0, 0) gives 1 and is stopped; (-2, 0, 0)
        // gives -1 and goes on, so the character can still walk away.
        if (towards.Length3() < kPlayerStopReach &&
            towards.x * values.m_velocity.x + towards.y * values.m_velocity.y + towards.z * values.m_velocity.z > 0.0f)
            values.m_velocity = Vector4{};
    }
    if (m_actor != nullptr)
        StepActor(tick, values, before);
    // Without an actor the instance's own weapon fires; it cools down either way.
    if (m_actor == nullptr && values.m_fire && m_weapon.IsReady())
        m_weapon.Fire();
    m_weapon.Tick();
    // Without an actor the kept values are the extrapolation's base: only the step values change.
    const Vector4 keptPosition = m_values.m_position;
    const float keptHeading = m_values.m_heading;
    const int32_t keptTick = m_values.m_tick;
    // StepActor may have changed the set, for instance cleared the fire flag, and it is that
    // changed set which is kept.
    m_values = values;
    if (m_actor == nullptr)
    {
        // A move target or heading from a controller therefore does not shift a character that has
        // no actor; its place still follows from the base.
        m_values.m_position = keptPosition;
        m_values.m_heading = keptHeading;
        m_values.m_tick = keptTick;
        m_values.m_velocity = values.m_velocity;
    }
}

// Fills the set aspect by aspect. An aspect without a controller gets its default: a rest value
// such as zero or false, the character's present state, or something kept from before, like the
// seat and the mode pair.
void CharacterInstance::CollectAspects(int32_t tick, CharacterStepValues& values)
{
    // The position (0) and heading (4) come before the aim target (13), whose default is worked
    // out from both. Each of the fifteen aspects appears once; one left out would silently keep
    // its value from the last step.
    static constexpr int32_t kOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 14, 9, 11, 12, 13, 8};
    for (const int32_t aspect : kOrder)
    {
        CharacterAspectController* const controller = m_controllers.Newest(aspect);
        // A fresh answer for each aspect, so a field that a controller leaves alone holds its
        // default and not the previous aspect's value.
        CharacterAspectValue answer;
        if (controller != nullptr)
            controller->GetAspectValue(aspect, tick, answer);
        const bool held = controller != nullptr;
        switch (aspect)
        {
        case ECharacterAspect_MoveTarget:
            values.m_position = held ? answer.m_vector : GetPosition();
            break;
        case ECharacterAspect_MoveStep:
            values.m_velocity = held ? answer.m_vector : Vector4{};
            break;
        case ECharacterAspect_ScriptedMove:
            values.m_moving = held && answer.m_flag;
            break;
        case ECharacterAspect_MovementMode:
            // The kept pair is 4, 2 from creation and becomes 5, 0 once StepActor has seen the
            // character move without a position controller.
            values.m_mode[0] = held ? answer.m_first : m_keptMode[0];
            values.m_mode[1] = held ? answer.m_second : m_keptMode[1];
            break;
        case ECharacterAspect_Heading:
            values.m_heading = held ? answer.m_value : GetHeadingAt(tick);
            break;
        case ECharacterAspect_TurnRate:
            values.m_turnRate = held ? answer.m_value : 0.0f;
            break;
        case ECharacterAspect_Crouch:
            values.m_crouch = held && answer.m_flag;
            values.m_crouchHeld = held && answer.m_secondFlag;
            break;
        case ECharacterAspect_Strafe:
            values.m_strafe = held && answer.m_flag;
            break;
        case ECharacterAspect_Fire:
            values.m_fire = held && answer.m_flag;
            break;
        case ECharacterAspect_SteeringFlag:
            values.m_steeringFlag = held && answer.m_flag;
            break;
        case ECharacterAspect_DrawWeapon:
            values.m_weaponDrawn = held && answer.m_flag;
            break;
        case ECharacterAspect_TargetVehicle:
            // Without a controller the character stays with its initial vehicle, which StepActor
            // updates whenever the actor changes vehicles.
            values.m_vehicle =
                held ? answer.m_object : (m_initialVehicle != nullptr ? m_initialVehicle->GetWorldObject() : nullptr);
            break;
        case ECharacterAspect_Seat:
            values.m_seat = held ? answer.m_first : m_values.m_seat;
            break;
        case ECharacterAspect_AimTarget:
            // By default the character looks straight ahead: at (10, 0, 5) with heading 0 the
            // point is (10, 1.26, 8).
            values.m_lookPoint = held ? answer.m_vector
                                      : Vector4{values.m_position.x + kLookAhead * std::sin(values.m_heading),
                                                values.m_position.y + kLookHeight,
                                                values.m_position.z + kLookAhead * std::cos(values.m_heading), 1.0f};
            break;
        case ECharacterAspect_AimAccuracy:
            values.m_accuracy = held ? answer.m_value : 0.0f;
            break;
        default:
            break;
        }
    }
}

void CharacterInstance::StepActor(int32_t tick, CharacterStepValues& values, const Vector4& before)
{
    // Knocked down or out of its own control, the character is steered nowhere; it fires only
    // at what it can take as its aim.
    if (m_actor->IsInStoppingState())
    {
        values.m_position = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        values.m_velocity = Vector4{};
        values.m_lookPoint = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        values.m_turnRate = 0.0f;
        values.m_moving = false;
    }
    // Tested after the stopping state has reset the look point, so the actor judges the point it
    // will really be given.
    if (values.m_fire && !m_actor->AcceptsAimAt(values.m_lookPoint))
        values.m_fire = false;
    // Remembered before the step, since the step is what may put the character in or out of a
    // vehicle.
    const MissionVehicleBase* const vehicleBefore = m_actor->GetVehicleObject();
    CharacterStepExtras extras;
    extras.m_weapon = &m_weapon;
    // The capsules of the characters stepped before it this step (its own comes after).
    const MissionCharacterCapsules& capsules = MissionCharacterCapsules::Get();
    extras.m_capsules = capsules.GetCapsules();
    extras.m_capsuleCount = capsules.GetCount();
    m_actor->Step(values, extras);
    if (m_actor->GetVehicleObject() != vehicleBefore)
    {
        const MissionVehicleBase* const now = m_actor->GetVehicleObject();
        // The initial vehicle follows the actor, so the next step's default target is the new
        // vehicle. One without an owner, or whose owner is no vehicle instance, clears the link.
        EntityInstance* const owner = now != nullptr ? now->GetOwner() : nullptr;
        m_initialVehicle.Set(owner != nullptr && owner->GetTypeId() == EEntityTypeId_Vehicle
                                 ? static_cast<VehicleInstance*>(owner)
                                 : nullptr);
    }
    // Added after the step, so the character did not meet its own capsule, and at its new position
    // for those stepped later.
    if (m_actor->GetHealth() > kLivingHealth)
        MissionCharacterCapsules::Get().Add(m_actor->GetPositionAt(tick));
    const Vector4 after = m_actor->GetPositionAt(tick);
    const float dx = after.x - before.x;
    const float dz = after.z - before.z;
    // Only movement along the ground counts, height is left out. The changed pair serves as the
    // default from the next step on, because this step's mode has already been handed over.
    if (m_controllers.Newest(ECharacterAspect_MoveTarget) == nullptr && dx * dx + dz * dz > kMovedSquared)
    {
        m_keptMode[0] = kMovedMode[0];
        m_keptMode[1] = kMovedMode[1];
    }
}

Vector4 CharacterInstance::GetPosition() const
{
    return m_actor != nullptr ? m_actor->GetPositionAt(CurrentTick()) : m_values.m_position;
}

// Without an actor the place is the base position carried along the kept velocity for the time
// since creation: 240 ticks later, that is 2 seconds of movement.
Vector4 CharacterInstance::GetPositionAt(int32_t tick) const
{
    if (m_actor != nullptr)
        return m_actor->GetPositionAt(tick);
    return Extrapolate(m_values.m_position, m_values.m_velocity, float(tick - m_creationTick) * kTickSeconds);
}

float CharacterInstance::GetHeadingAt(int32_t tick) const
{
    if (m_actor != nullptr)
        return m_actor->GetHeadingAt(tick);
    // The same reckoning for the heading: a turn rate of 0.5 adds 1 radian after 240 ticks. The
    // sum is not wrapped to one turn.
    return m_values.m_heading + m_values.m_turnRate * float(tick - m_creationTick) * kTickSeconds;
}

Vector4 CharacterInstance::GetLookPoint() const
{
    return m_actor != nullptr ? m_actor->GetKept().m_lookPoint : m_values.m_lookPoint;
}

Weapon CharacterInstance::GetHeldWeapon() const
{
    return m_actor != nullptr ? m_actor->GetHeldWeapon() : m_weapon;
}

float CharacterInstance::GetHealth() const
{
    return m_actor != nullptr ? m_actor->GetHealth() : m_health;
}

void CharacterInstance::SetHealth(float health)
{
    // The limited value is kept even when there is an actor, because Activate sends m_health to
    // the actor again.
    m_health = std::clamp(health, 0.0f, kMaxHealth);
    if (m_actor != nullptr)
        m_actor->SetHealth(m_health);
}

void CharacterInstance::SetUnitValue(float value)
{
    // Limited to 0 to 1 and kept for Activate in the same way as the health.
    m_unitValue = std::clamp(value, 0.0f, 1.0f);
    if (m_actor != nullptr)
        m_actor->SetUnitValue(m_unitValue);
}

float CharacterInstance::GetFelony(int32_t channel) const
{
    if (m_actor != nullptr)
        return m_actor->GetFelony(channel);
    // Without an actor only the block's initial felony is known, and it belongs to channel 0.
    return channel == 0 ? m_felony : 0.0f;
}

float CharacterInstance::GetSpeedOfType(int32_t type) const
{
    return m_actor != nullptr ? m_actor->GetSpeedOfType(type) : CharacterSpeeds::OfType(type);
}

VehicleBody* CharacterInstance::GetVehicle() const
{
    if (m_actor != nullptr)
        return m_actor->GetVehicle();
    return m_initialVehicle != nullptr ? m_initialVehicle->GetVehicle() : nullptr;
}

// With an actor, either the vehicle body or the mission vehicle object is enough. Without one,
// having an initial vehicle already counts.
bool CharacterInstance::IsInOrAtVehicle() const
{
    if (m_actor != nullptr)
        return m_actor->GetVehicle() != nullptr || m_actor->GetVehicleObject() != nullptr;
    return m_initialVehicle != nullptr;
}

bool CharacterInstance::IsWorldHalted()
{
    const GameWorld* const world = GameWorld::Get();
    return world != nullptr && world->GetHaltWord() != 0;
}

bool CharacterInstance::IsInFirstStoppingState() const
{
    return m_actor != nullptr && m_actor->IsInFirstStoppingState();
}

// Puts the character down at rest. With velocity and turn rate at zero, the reckoning from the
// creation tick gives exactly this place and heading at whatever tick is asked, so m_creationTick
// can stay as it is.
void CharacterInstance::Place(const Vector4& position, float heading)
{
    m_values.m_position = position;
    m_values.m_position.w = 1.0f;
    m_values.m_heading = heading;
    m_values.m_velocity = Vector4{};
    m_values.m_turnRate = 0.0f;
    // The model request moves along, so that the model is wanted where the character now stands.
    m_request.MoveTo(position.x, position.z);
    if (m_actor != nullptr)
        m_actor->Place(position, heading);
}

static const StaticRegistration s_registration{[] { RegisterEntityClass<CharacterInstance, 32>(); }};
