/*
 * Stands for a mission's vehicle whether or not a body exists for it. Spawn and Place set the kept
 * values, Link takes a body from the vehicle system and puts those values on it, and Unlink reads
 * place, damage and settings back before releasing the body. Queries ask the body while there is
 * one and the kept values otherwise, so m_body being null decides most paths. MissionVehicle adds
 * the offering of the linked body through the MissionVehicleProvider, which has to follow each
 * link, unlink and change of its enabled flag.
 */
#include "missions/actors/MissionVehicle.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/TargetableObject.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/DefaultVehicleSize.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleSetupRecord.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleCommands.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/GroundBsp.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <span>

namespace
{
// Used for both the creator and the pool declaration at the end, so that they agree on the size.
constexpr int32_t kMissionVehiclePool = 34;
/// The ground is looked for below this height over the vehicle's place (m): its own height, so
/// that a roof or a bridge above it is not taken for its ground.
constexpr float kGroundProbeHeight = 2.0f;

/// One ambient vehicle of the traffic given up to make room; false when there was none.
bool FreeOneAmbientVehicle()
{
    auto* const traffic = GetService<TrafficPopulationService>(EWorldService_TrafficPopulation);
    if (traffic == nullptr)
        return false;
    for (uint32_t n = 0; n < traffic->GetAgentCount(); ++n)
    {
        TargetableObject* const agent = traffic->GetAgent(n);
        VehicleBody* const vehicle = agent != nullptr ? agent->GetTargetVehicle() : nullptr;
        if (vehicle != nullptr)
        {
            // The loop ends with the first removal, so no agent index is used after the traffic's
            // list has changed.
            traffic->RemoveAgentOfVehicle(vehicle);
            return true;
        }
    }
    return false;
}

// The angle about the vertical axis of the matrix's third row: a row of (0, 0, 1) gives 0 and (1,
// 0, 0) gives a quarter turn. Link's sine for x and cosine for z turn it back into a direction.
float HeadingOf(const Matrix44& matrix)
{
    return std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
}
} // namespace

VehicleFollowerList& FollowersOf(MissionVehicleBase& vehicle)
{
    return vehicle.GetFollowers();
}

MissionVehicleBase::MissionVehicleBase() = default;

MissionVehicleBase::~MissionVehicleBase()
{
    // Followers and the tracker drop their pointers while the object is still whole. Unlink is
    // called on its own because LeaveWorld unlinks only when the membership was actually left;
    // without a body it returns at once.
    m_followers.TellGone(this);
    MissionEntityTracker::Get().RemoveObject(this);
    Unlink();
    LeaveWorld();
}

// Only records what the vehicle shall be; no body is made here. Capture mode means there is no
// damage state to give back yet, so the first Link applies none.
void MissionVehicleBase::Spawn(const MissionVehicleSpawn& spawn)
{
    m_spawn = spawn;
    m_model = spawn.m_model;
    m_keptPosition = spawn.m_position;
    m_keptPosition.w = 1.0f;
    m_keptHeading = HeadingOf(spawn.m_matrix);
    m_active = true;
    m_bodyModeFlag = true;
    m_damageMode = EDamageMode_Capture;
}

void MissionVehicleBase::Enable()
{
    // The membership is joined at the kept place, so Spawn or Place has to come before.
    m_membership.Join(this, m_keptPosition.x, m_keptPosition.z);
}

void MissionVehicleBase::LeaveWorld()
{
    if (m_membership.Leave())
        Unlink();
}

bool MissionVehicleBase::IsModelReady() const
{
    auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    VehicleSystem* const vehicles = VehicleSystem::Get();
    // Without a vehicle system, or with the model reserved, nothing could be made; a missing
    // spooler, in contrast, counts as having the model loaded.
    if (vehicles == nullptr || vehicles->IsModelReserved(m_model))
        return false;
    return spooler == nullptr || spooler->IsLoaded(EResourceKind_Vehicle, m_model);
}

bool MissionVehicleBase::IsGroundReady() const
{
    GroundBsp* const ground = GroundBsp::GetMade();
    // Where no ground has been made there is nothing to wait for, so the answer is yes.
    if (ground == nullptr)
        return true;
    const Vector4 at = LinkPosition();
    // A vehicle kept at height 10 looks down from 12, so a bridge at 15 is not found and ground at
    // 9 is.
    return ground->GetHeightBelow(Vector4{at.x, at.y + kGroundProbeHeight, at.z, 1.0f}) > GroundBsp::kNoGround;
}

// Where a body would be made now. The area supplies only x and z; the height stays the kept one.
Vector4 MissionVehicleBase::LinkPosition() const
{
    Vector4 position = m_keptPosition;
    if (m_spawnMode == ESpawnMode_Area)
    {
        // The streaming area's place; its heading is the kept one.
        if (StreamingAreaObject* const area = m_membership.GetLink().GetArea())
            area->GetPosition(position.x, position.z);
    }
    return position;
}

VehicleBody* MissionVehicleBase::TakeBody()
{
    VehicleSystem* const vehicles = VehicleSystem::Get();
    if (vehicles == nullptr)
        return nullptr;
    const Vector4 position = LinkPosition();
    const float heading = m_keptHeading;
    // A copy, because SpawnVehicle can write a different model into it.
    uint32_t model = m_model;
    // A mission's vehicle of the tanks' class is made as a tank.
    AllowTankBody = 1;
    VehicleBody* body = vehicles->SpawnVehicle(model, position, heading, true, true, false);
    // The switch is shared state, so it is set back straight after the spawn and does not affect
    // vehicles made for others.
    AllowTankBody = 0;
    if (body != nullptr && model != m_model)
        vehicles->Release(body); // another model stood in: not this vehicle
    return body;
}

bool MissionVehicleBase::Link()
{
    // Already linked counts as success and changes nothing; the mode that never spawns fails
    // unless a body is there.
    if (m_body != nullptr || m_spawnMode == ESpawnMode_Never)
        return m_body != nullptr;
    VehicleBody* body = TakeBody();
    // One ambient vehicle is given up for one more try. If that fails too, the caller gets false
    // and the vehicle stays unlinked.
    if (body == nullptr && FreeOneAmbientVehicle())
        body = TakeBody();
    if (body == nullptr)
        return false;
    m_body = body;
    // From here on a removal by the vehicle system reaches OnVehicleRemoved. The system is not
    // null, since TakeBody got a body from it.
    VehicleSystem::Get()->AddVehicleListener(this, body, 0);
    // The starting speed runs along the kept heading and level: a speed of 10 gives (0, 0, 10) at
    // heading 0 and (10, 0, 0) at a quarter turn. Vehicles of an area start without it.
    if (m_spawnMode != ESpawnMode_Area && m_spawn.m_speed != 0.0f)
    {
        if (PhysicsBody* const physics =
                body->GetDynamics() != nullptr ? body->GetDynamics()->GetPhysicsBody() : nullptr)
            physics->SetLinearVelocity(Vector4{m_spawn.m_speed * std::sin(m_keptHeading), 0.0f,
                                               m_spawn.m_speed * std::cos(m_keptHeading), 0.0f});
    }
    if (!m_bodyModeFlag)
        SetVehicleBurnsOutQuietly(*body);
    GiveFelonyToPolice();
    ApplyMissionSettings();
    Register();
    // The recorded damage is put on one body only; the mode then returns to capture, so that the
    // next Unlink records afresh.
    if (m_damageMode == EDamageMode_GiveBack)
    {
        body->ApplyState(std::span<const uint8_t>(m_damageState, m_damageSize));
        m_damageMode = EDamageMode_Capture;
    }
    if (m_openDoors)
        OpenDoorsOfBody();
    ApplyBodySettings();
    return true;
}

void MissionVehicleBase::Unlink()
{
    if (m_body == nullptr)
        return;
    // The felony has to be fetched before Withdraw, which makes the police forget the body.
    TakeFelonyFromPolice();
    Withdraw();
    if (m_damageMode == EDamageMode_Capture)
    {
        // The state is kept only if it fits the buffer and was written in full. Otherwise the mode
        // stays at capture and the next body gets no damage state.
        const int32_t size = m_body->GetStateSize();
        if (size > 0 && uint32_t(size) <= kMaxDamageState &&
            m_body->WriteState(std::span<uint8_t>(m_damageState, kMaxDamageState)) == size_t(size))
        {
            m_damageSize = uint32_t(size);
            m_damageMode = EDamageMode_GiveBack;
        }
    }
    // Place and settings are read from the body, so this must come before its release.
    KeepPlace();
    CaptureMissionSettings();
    TakeBodySettingsBack();
    if (VehicleSystem* const vehicles = VehicleSystem::Get())
    {
        // The listener goes first, so that the release below is not reported back as a removal by
        // the system.
        vehicles->RemoveVehicleListener(this, m_body, 0);
        m_givingBack = true;
        vehicles->Release(m_body);
        m_givingBack = false;
    }
    m_body = nullptr;
}

void MissionVehicleBase::KeepPlace()
{
    m_body->GetPosition(m_keptPosition);
    m_keptPosition.w = 1.0f;
    m_keptHeading = m_body->GetHeading();
}

void MissionVehicleBase::OnVehicleRemoved(uint32_t /*key*/)
{
    // Here the vehicle system takes the body away by itself, so it is not released again. The
    // place is read before the pointer is dropped, and later queries answer from it.
    if (m_body == nullptr)
        return;
    Withdraw();
    KeepPlace();
    m_body = nullptr;
}

void MissionVehicleBase::Release()
{
    m_active = false;
    LeaveWorld();
}

bool MissionVehicleBase::LetGoOfOwner()
{
    // The owner is cleared whatever the result, and from then on DisposeTracked deletes the
    // object. True means that the tracker keeps the vehicle because the player is driving it.
    m_owner = nullptr;
    if (!IsPlayersVehicle() || !MissionEntityTracker::Get().KeepObject(this))
        return false;
    // LeaveWorld is not called as in Release, because the player still needs the body.
    m_active = false;
    // The instance's request of the model goes with it: the body keeps its model by this one.
    const Vector4 at = GetPosition();
    m_keptModel.SetPlace(at.x, at.z);
    m_keptModel.Request(m_model);
    return true;
}

void MissionVehicleBase::DisposeTracked()
{
    // With an owner the vehicle only leaves the world; without one it deletes itself, so the
    // caller must not touch it afterwards.
    Release();
    if (m_owner == nullptr)
        DeleteObject(this);
}

void MissionVehicleBase::Register()
{
    if (auto* const hazards = GetService<HazardRegistry>(EWorldService_HazardRegistry))
        hazards->Register(HazardEntry{EHazardKind_Vehicle, m_body});
    // The linked body is something the player may aim at.
    m_aimTarget.Set(m_body);
    AddAimTarget(BlipManagerService::ETargetKind_ActorBody, this, m_aimTarget);
}

// Undoes Register and must run while m_body is still set, because the police and the hazard
// registry know the vehicle by its body. The target leaves the list before it is emptied.
void MissionVehicleBase::Withdraw()
{
    RemoveAimTarget(BlipManagerService::ETargetKind_ActorBody, this);
    m_aimTarget.Set(nullptr);
    if (auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
        police->ForgetEntity(m_body);
    if (auto* const hazards = GetService<HazardRegistry>(EWorldService_HazardRegistry))
        hazards->Unregister(HazardEntry{EHazardKind_Vehicle, m_body});
}

// Only remembers that the part is open; part numbers other than these three leave no record.
void MissionVehicleBase::OpenPart(int32_t part)
{
    if (part == 5)
        m_openedPart5 = true;
    else if (part == 54)
        m_settings.m_openPart54 = true;
    else if (part == 55)
        m_settings.m_openPart55 = true;
}

void MissionVehicleBase::SwingPart(int32_t part, float start, float end, float seconds)
{
    // The opening is recorded even without a body, but only a linked body shows the swing.
    OpenPart(part);
    if (m_body != nullptr)
        SwingVehiclePart(*m_body, part, start, end, seconds);
}

void MissionVehicleBase::SetControlMode(int32_t mode)
{
    // As in the setters below, the setting is kept first and then passed to a linked body; without
    // one it waits for ApplyBodySettings.
    m_settings.m_controlMode = mode;
    if (m_body != nullptr)
        SetVehicleControlMode(*m_body, mode);
}

void MissionVehicleBase::SetBodyOption(uint32_t flags)
{
    // Flags add up over calls: 1 and then 4 leave 5. No call here clears one.
    m_settings.m_bodyFlags |= flags;
    if (m_body != nullptr)
        AddVehicleBodyFlags(*m_body, flags);
}

void MissionVehicleBase::SetBulletproofGlass(bool on)
{
    m_settings.m_bulletproofGlass = on;
    if (m_body != nullptr)
        SetVehicleBulletproofGlass(*m_body, on);
}

void MissionVehicleBase::SetGroundShadowSwitch(bool on)
{
    m_settings.m_groundShadowSwitch = on;
    if (m_body != nullptr)
        SetVehicleGroundShadowSwitch(*m_body, on);
}

// Needs a linked body. Only settings that differ from a new body's state are sent, so a control
// mode other than the held one is not repeated.
void MissionVehicleBase::ApplyBodySettings()
{
    // A body from the vehicle system starts driving, without the glass, the switch or added flags.
    if (m_settings.m_controlMode == kVehicleControlModeHeld)
        SetVehicleControlMode(*m_body, m_settings.m_controlMode);
    if (m_settings.m_bodyFlags != 0)
        AddVehicleBodyFlags(*m_body, m_settings.m_bodyFlags);
    if (m_settings.m_bulletproofGlass)
        SetVehicleBulletproofGlass(*m_body, true);
    if (m_settings.m_groundShadowSwitch)
        SetVehicleGroundShadowSwitch(*m_body, true);
}

// The body is changed but m_settings is not, so the next linked body gets the same settings again.
// It has to run before the body is released.
void MissionVehicleBase::TakeBodySettingsBack()
{
    // The body goes back to the vehicle system driving and without the mission's switches.
    if (m_settings.m_controlMode == kVehicleControlModeHeld)
        SetVehicleControlMode(*m_body, 0);
    if (m_settings.m_bulletproofGlass)
        SetVehicleBulletproofGlass(*m_body, false);
    if (m_settings.m_groundShadowSwitch)
        SetVehicleGroundShadowSwitch(*m_body, false);
}

Vector4 MissionVehicleBase::GetPosition() const
{
    // The body's own place comes first, then the area's x and z at the kept height, then the kept
    // place.
    if (m_body != nullptr)
    {
        Vector4 out;
        m_body->GetPosition(out);
        return out;
    }
    if (m_spawnMode == ESpawnMode_Area)
    {
        if (StreamingAreaObject* const area = m_membership.GetLink().GetArea())
        {
            Vector4 out = m_keptPosition;
            area->GetPosition(out.x, out.z);
            return out;
        }
    }
    return m_keptPosition;
}

Vector4 MissionVehicleBase::GetPositionAt(int32_t /*tick*/) const
{
    return GetPosition();
}

float MissionVehicleBase::GetHeadingNow() const
{
    return m_body != nullptr ? m_body->GetHeading() : m_keptHeading;
}

Matrix44 MissionVehicleBase::GetMatrixAt(int32_t /*tick*/) const
{
    if (m_body != nullptr)
    {
        Matrix44 out;
        m_body->GetMatrix(out);
        return out;
    }
    // Only the heading is kept, so an unlinked vehicle stands level whatever its tilt was. The
    // fourth row is the place and needs the w of 1 that KeepPlace and Place set.
    Matrix44 out = Matrix44::TurnAboutY(m_keptHeading);
    out.m_rows[3] = m_keptPosition;
    return out;
}

Vector4 MissionVehicleBase::GetWorldSeatPoint(int32_t seat, int32_t tick) const
{
    // Turns a point of the vehicle's frame into a world point: (1.2, 0, 2) for a vehicle at (10,
    // 0, 20) with heading 0 becomes (11.2, 0, 22).
    return GetMatrixAt(tick).TransformPoint(GetSeatPoint(seat));
}

// The body's dimensions hold width, height and length as x, y and z; without a body the three
// getters answer 2.0, 1.5 and 5.0.
float MissionVehicleBase::GetWidth() const
{
    return m_body != nullptr ? m_body->GetDimensions().x : DefaultVehicleSize::kWidth;
}

float MissionVehicleBase::GetHeight() const
{
    return m_body != nullptr ? m_body->GetDimensions().y : DefaultVehicleSize::kHeight;
}

float MissionVehicleBase::GetLength() const
{
    return m_body != nullptr ? m_body->GetDimensions().z : DefaultVehicleSize::kLength;
}

float MissionVehicleBase::GetDamageValue() const
{
    return m_body != nullptr ? m_body->GetDamage() : m_keptDamage;
}

// Changes only the kept place. A linked body does not move, and its own place overwrites this one
// at the next Unlink, so RestoreState also teleports the body.
void MissionVehicleBase::Place(const Vector4& position, float heading)
{
    m_keptPosition = position;
    m_keptPosition.w = 1.0f;
    m_keptHeading = heading;
    m_spawn.m_velocity = Vector4{};
}

void MissionVehicleBase::SetPlacement(const Matrix44& matrix)
{
    m_spawn.m_matrix = matrix;
    // The spawn record keeps the whole matrix, while the kept place takes just its position and
    // heading.
    Place(matrix.m_rows[3], HeadingOf(matrix));
}

void MissionVehicleBase::SaveState(MissionVehicleSavedPart& out) const
{
    out.m_impactSoftness = m_settings.m_impactSoftness;
    out.m_explosionSoftness = m_settings.m_explosionSoftness;
    out.m_impactFragility = m_settings.m_impactFragility;
    out.m_tint = m_settings.m_tint;
    std::copy(std::begin(m_settings.m_options), std::end(m_settings.m_options), out.m_options);
    out.m_classOption = m_settings.m_classOption;
    // Read through GetFelony, so that a linked vehicle saves the value the police hold at this
    // moment. Only channel 0 is saved.
    out.m_felony = GetFelony(0);
    out.m_matrix = GetMatrixAt(0);
}

void MissionVehicleBase::RestoreState(const MissionVehicleSavedPart& part)
{
    m_settings.m_impactSoftness = part.m_impactSoftness;
    m_settings.m_explosionSoftness = part.m_explosionSoftness;
    m_settings.m_impactFragility = part.m_impactFragility;
    m_settings.m_tint = part.m_tint;
    std::copy(std::begin(part.m_options), std::end(part.m_options), m_settings.m_options);
    m_settings.m_classOption = part.m_classOption;
    SetFelony(part.m_felony, 0);
    SetPlacement(part.m_matrix);
    // SetPlacement reaches just the kept values, so a linked body has to be moved as well.
    if (m_body != nullptr)
        TeleportBody(part.m_matrix);
}

void MissionVehicleBase::TeleportBody(const Matrix44& matrix)
{
    VehicleSetupRecord record;
    record.SetPosition(matrix.m_rows[3]);
    record.SetOrientation(Quaternion::FromMatrix(matrix));
    // Both velocities are zeroed, so the body does not carry its old motion to the new place.
    record.SetLinearVelocity(Vector4{});
    record.SetAngularVelocity(Vector4{});
    m_body->AsMotionSetup().ApplySetup(record);
}

bool MissionVehicleBase::IsPlayersVehicle() const
{
    // Needed before the comparison below: a player without a vehicle could otherwise match a null
    // body.
    if (m_body == nullptr)
        return false;
    const GameWorld* const world = GameWorld::Get();
    const CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    return player != nullptr && player->GetCurrentVehicle() == m_body;
}

float MissionVehicleBase::GetFelony(int32_t channel) const
{
    // m_felony is indexed by the channel, so other channels are answered before it is read.
    if (channel != 0 && channel != 1)
        return 0.0f;
    // While linked the police keep the vehicle's felony.
    const auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse);
    return m_body != nullptr && police != nullptr ? police->GetFelony(m_body, channel) : m_felony[channel];
}

void MissionVehicleBase::SetFelony(float value, int32_t channel)
{
    if (channel != 0 && channel != 1)
        return;
    // The own copy is written even while linked; GetFelony falls back on it without a body or a
    // police service.
    m_felony[channel] = value;
    if (auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse); police != nullptr && m_body)
        police->SetVehicleFelony(m_body, value, channel);
}

void MissionVehicleBase::AddFelony(float delta, int32_t channel)
{
    // The sum is kept within 0 to 1: 0.9 plus 0.3 gives 1, and 0.2 minus 0.5 gives 0.
    if (channel == 0 || channel == 1)
        SetFelony(std::clamp(GetFelony(channel) + delta, 0.0f, 1.0f), channel);
}

void* MissionVehicleBase::QueryInterface(int32_t kind)
{
    // The result is an untyped pointer, so each cast picks the base part the caller will cast it
    // back to. An answer that comes from the body holds only while the vehicle stays linked; the
    // physics body is null without one, while the positioned object falls back on this vehicle.
    switch (kind)
    {
    case EInterfaceKind_WorldObject:
        return this;
    case EInterfaceKind_Offender:
        return static_cast<OffenderInterface*>(this);
    case EInterfaceKind_PhysicsBody:
        return m_body != nullptr && m_body->GetDynamics() != nullptr ? m_body->GetDynamics()->GetPhysicsBody()
                                                                     : nullptr;
    case EInterfaceKind_Locatable:
        return static_cast<LocatableInterface*>(this);
    case EInterfaceKind_Positioned:
        return m_body != nullptr ? static_cast<PositionedObject*>(m_body) : static_cast<PositionedObject*>(this);
    case EInterfaceKind_VehicleDamage:
        return static_cast<VehicleDamageQuery*>(this);
    case EInterfaceKind_VehicleTransform:
        return static_cast<VehicleFrameTransform*>(this);
    case EInterfaceKind_VehicleLamps:
        return static_cast<VehicleLampSwitch*>(this);
    case EInterfaceKind_VehicleSettings:
        return static_cast<MissionVehicleSettingsAccess*>(this);
    default:
        return nullptr;
    }
}

bool MissionVehicle::Link()
{
    // Offered once, when it takes its body: linking a linked vehicle changes nothing.
    const bool hadBody = GetBody() != nullptr;
    const bool linked = MissionVehicleBase::Link();
    if (linked && !hadBody && m_enabled)
    {
        if (auto* const offered = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider))
            offered->Add(GetBody(), this);
    }
    return linked;
}

void MissionVehicle::Unlink()
{
    // The offer is withdrawn first, because the base Unlink releases the body and clears the
    // pointer that Remove needs.
    if (GetBody() != nullptr && m_enabled)
    {
        if (auto* const offered = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider))
            offered->Remove(GetBody());
    }
    MissionVehicleBase::Unlink();
}

void MissionVehicle::SetEnabled(bool enabled)
{
    // Setting the same value again does nothing, so a body is not offered or withdrawn twice.
    // Without a body only the flag changes, and Link reads it later.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (GetBody() == nullptr)
        return;
    if (auto* const offered = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider))
    {
        if (enabled)
            offered->Add(GetBody(), this);
        else
            offered->Remove(GetBody());
    }
}

// Registers the creator under the type number, so that the object registry can make a
// MissionVehicle from the pool.
static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateInPool<MissionVehicle, kMissionVehiclePool, MissionVehicle>,
                       int(MissionVehicleBase::kObjectType));
    DeclarePooledType<MissionVehicle>(kMissionVehiclePool);
}};
