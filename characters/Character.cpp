#include "characters/Character.h"

#include "characters/CharacterManager.h"
#include "characters/CharacterSeats.h"
#include "characters/animation/CharacterModelRoster.h"
#include "characters/animation/Skeleton.h"
#include "core/app/GameClock.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "render/core/RenderView.h"
#include "world/PickupKinds.h"
#include "vehicle_use/weapons/MountedGunState.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/static/GroundBsp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kSecondsPerTick = 0.008333334;
constexpr float kOwnFractionRate = 29.999998f;
constexpr float kUnderGroundMin = 0.6f;
constexpr float kUnderGroundMax = 2.5f;
constexpr uint32_t kGroundCheckMask = 63;
constexpr float kOffsetRate = 0.1f;
constexpr int32_t kWeaponTicksPerStep = 4;
constexpr float kSeatedTurnLimit = 0.4014257f;
constexpr float kFootTurnLimit = 1.15f;
constexpr uint8_t kGroundObjectCountdown = 30;
constexpr int32_t kRandomPhaseCount = 60;
constexpr uint32_t kRandomPhaseRoles = 0x800 | 0x4;
constexpr size_t kBoneNameLength = 43;
constexpr const char* kBoneWords[4] = {"skeleton", "pelvis", "head", "left_foot"};
constexpr int32_t kHeadBoneSlot = 2;
constexpr int32_t kPlayerLevelOfDetail = 48;
constexpr int32_t kClosedSeatDrawSquared = 900;
constexpr int32_t kClosedSeatDrawSquaredWide = 5000;
/// Seat classes whose occupants sit in the open (motorbikes and open vehicles).
constexpr int32_t kExposedSeatClasses[] = {6, 7, 8, 9, 12, 13};
constexpr float kFadeRate = 2.0f;

/// The state shared by every character: the player's matrices and facings and its step counter.
struct PlayerShared
{
    Matrix44 m_current = Matrix44::Identity();
    Matrix44 m_previous = Matrix44::Identity();
    Vector4 m_facing{0.0f, 0.0f, 1.0f, 1.0f};
    Vector4 m_previousFacing{0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t m_stepCounter = 0;
    bool m_inputLock = false;
};

PlayerShared& Shared()
{
    static PlayerShared s_shared;
    return s_shared;
}

double NowSeconds()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? double(clock->m_worldTickCount) * kSecondsPerTick : 0.0;
}

float ClockFraction()
{
    const GameClock* const clock = GameClock::Get();
    if (clock == nullptr || !std::isfinite(clock->m_interpolationFraction))
        return 1.0f;
    return std::clamp(clock->m_interpolationFraction, 0.0f, 1.0f);
}

bool IsExposedSeatClass(int32_t seatClass)
{
    return std::find(std::begin(kExposedSeatClasses), std::end(kExposedSeatClasses), seatClass) !=
           std::end(kExposedSeatClasses);
}

Matrix44 HeadingMatrix(const Vector4& position, float heading)
{
    Matrix44 m;
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    m.m_rows[0] = Vector4{c, 0.0f, -s, 0.0f};
    m.m_rows[1] = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    m.m_rows[2] = Vector4{s, 0.0f, c, 0.0f};
    m.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
    return m;
}

Vector4 CarryPoint(const Matrix44& pose, const Vector4& offset)
{
    Vector4 point = pose.TransformDirection(offset).Add(pose.m_rows[3]);
    point.w = 1.0f;
    return point;
}

CharacterModelRoster* Roster()
{
    return CharacterModelRoster::Get();
}

/// The kind by which target references name a character.
constexpr int32_t kCharacterTargetKind = 1;

ProximityListService* Proximity()
{
    return GetService<ProximityListService>(EWorldService_ProximityList);
}

CharacterManager* Manager()
{
    return CharacterManager::Get();
}

Character::AimMarkerDrawer s_aimMarkerDrawer = nullptr;
} // namespace

Character::Character()
{
    m_body.m_heldWeapon.Clear();
    m_body.m_animationPlayer = CreateObjectOfType<AnimationPlayer>(EObjectType_AnimationPlayer);
    m_body.m_carRide.Attach(this, &m_body);
    m_body.m_onFoot.Initialise(this, &m_body);
    m_body.m_bikeRide.Attach(this, &m_body);
    Shared();
}

Character::~Character()
{
    if (ProximityListService* proximity = Proximity())
    {
        proximity->DeleteTargetRef(m_body.m_aimReference);
        proximity->ClearReferencesTo(static_cast<const CharacterInterface*>(this), kCharacterTargetKind);
    }
    m_body.m_lookAt.Release(Proximity());
    m_body.m_aimReference = nullptr;
    RemoveAllListeners();
    for (CharacterBody::ClipHandle& clip : m_body.m_clipHandles)
        clip.m_handle.Clear();
    DeleteObject(m_body.m_animationPlayer);
    m_body.m_animationPlayer = nullptr;
}

uint32_t Character::GetPlayerStepCounter()
{
    return Shared().m_stepCounter;
}

uint32_t Character::GetIdentity() const
{
    return uint32_t(reinterpret_cast<uintptr_t>(this));
}

// --- Positioned object -----------------------------------------------------------------------------

void Character::GetPosition(Vector4& out) const
{
    out = m_body.m_worldMatrix.m_rows[3];
}

void Character::GetMatrix(Matrix44& out) const
{
    out = m_body.m_worldMatrix;
}

float Character::GetHeading() const
{
    if (m_body.m_currentVehicle != nullptr)
        return m_body.m_currentVehicle->GetHeading();
    const Vector4& forward = m_body.m_worldMatrix.m_rows[2];
    return std::atan2(forward.x, forward.z);
}

Vector4 Character::GetForward() const
{
    return m_body.m_worldMatrix.m_rows[2];
}

float Character::GetSpeed() const
{
    Vector4 velocity;
    GetVelocity(velocity);
    return velocity.Length3();
}

void Character::GetVelocity(Vector4& out) const
{
    if (m_body.m_currentVehicle != nullptr)
    {
        m_body.m_currentVehicle->GetVelocity(out);
        return;
    }
    out = m_body.m_worldMatrix.m_rows[3].Subtract(m_body.m_previousMatrix.m_rows[3]).Scale3(30.0f);
}

float Character::GetWidth() const
{
    return 1.0f;
}

float Character::GetLength() const
{
    return 1.0f;
}

float Character::GetHeight() const
{
    return 1.0f;
}

void Character::GetPlanePosition(float& x, float& z) const
{
    x = m_body.m_worldMatrix.m_rows[3].x;
    z = m_body.m_worldMatrix.m_rows[3].z;
}

// --- Listeners ----------------------------------------------------------------------------------

void Character::AddListener(CharacterListener* listener)
{
    if (listener == nullptr)
        return;
    CharacterListenerNode* const node = CharacterListenerNodes::Take();
    if (node == nullptr)
        return;
    node->m_listener = listener;
    // Kept in the order they were added.
    CharacterListenerNode** at = &m_listeners;
    while (*at != nullptr)
        at = &(*at)->m_next;
    *at = node;
}

void Character::RemoveListener(CharacterListener* listener)
{
    for (CharacterListenerNode** at = &m_listeners; *at != nullptr; at = &(*at)->m_next)
    {
        if ((*at)->m_listener != listener)
            continue;
        CharacterListenerNode* const node = *at;
        *at = node->m_next;
        CharacterListenerNodes::Give(node);
        return;
    }
}

void Character::NotifyListeners(int32_t event, int32_t seat, int32_t value)
{
    for (CharacterListenerNode* node = m_listeners; node != nullptr;)
    {
        // A listener may remove itself while it hears the event.
        CharacterListenerNode* const next = node->m_next;
        if (node->m_listener != nullptr)
            node->m_listener->OnCharacterEvent(event, seat, value, this);
        node = next;
    }
}

void Character::RemoveAllListeners()
{
    while (m_listeners != nullptr)
    {
        CharacterListenerNode* const node = m_listeners;
        m_listeners = node->m_next;
        CharacterListenerNodes::Give(node);
    }
}

int32_t Character::CountListeners() const
{
    int32_t count = 0;
    for (const CharacterListenerNode* node = m_listeners; node != nullptr; node = node->m_next)
        ++count;
    return count;
}

// --- Life ---------------------------------------------------------------------------------------

void Character::ClampAndSetHealth(float health)
{
    if (!(health > kDeadHealth))
        health = 0.0f;
    m_body.m_health = std::min(health, m_body.m_maxHealth);
}

void Character::FindBones()
{
    for (int32_t& index : m_body.m_boneIndices)
        index = -1;
    m_body.m_headRotations[3] = Quaternion::Identity();
    m_body.m_headRotations[2] = Quaternion::Identity();
    const Skeleton* const skeleton =
        m_body.m_animationPlayer != nullptr ? m_body.m_animationPlayer->GetSkeleton() : nullptr;
    if (skeleton == nullptr)
        return;
    int32_t found = 0;
    for (uint32_t bone = 0; bone < skeleton->GetBoneCount() && found < 4; ++bone)
    {
        const char* const name = skeleton->GetBoneName(bone);
        if (name == nullptr)
            continue;
        char lower[kBoneNameLength + 1] = {};
        for (size_t i = 0; i < kBoneNameLength && name[i] != '\0'; ++i)
            lower[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
        for (int32_t word = 0; word < 4; ++word)
        {
            if (m_body.m_boneIndices[word] >= 0 || std::strstr(lower, kBoneWords[word]) == nullptr)
                continue;
            m_body.m_boneIndices[word] = int32_t(bone);
            ++found;
            break;
        }
    }
    const int32_t head = m_body.m_boneIndices[kHeadBoneSlot];
    if (head < 0)
        return;
    const Quaternion bind = Quaternion::FromMatrix(skeleton->GetWorldBind(uint32_t(head)));
    m_body.m_headRotations[3] = bind;
    m_body.m_headRotations[2] = Quaternion{-bind.x, -bind.y, -bind.z, bind.w};
}

void Character::Reset(int32_t type, int32_t list, bool fullReset)
{
    CharacterBody& b = m_body;
    if (fullReset)
        RemoveAllListeners();
    for (auto& layer : b.m_clipRequests)
        for (CharacterBody::ClipRequest& request : layer)
            request = CharacterBody::ClipRequest{};
    b.m_characterType = type;
    b.m_list = list;
    b.m_maxHealth = kMaxHealth;
    const CharacterManager* const manager = Manager();
    b.m_clipGroup = manager != nullptr ? manager->GetOwnClipGroup(type) : -1;
    b.m_baseGroup = manager != nullptr ? manager->GetBaseClipGroup(type) : -1;
    b.m_seatClass = 0;
    b.m_seatPosition = 0;
    b.m_clipVariant = 0;
    b.m_seatState = 0;
    b.m_weaponLocatorKey = 0;
    b.m_onSeatPoint = false;
    b.m_poseCountdown = 0;
    b.m_atRest = false;
    m_settleContact = ControlProbeContact{};
    if (fullReset)
        b.m_exitKind = -2;
    b.m_requestedVehicleAction = -2;
    b.m_pendingWeapon = nullptr;
    b.m_heldWeapon.Clear();
    b.m_moveDirection = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    for (Vector4& offset : b.m_attachOffsets)
        offset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    ClearRequests();
    b.m_seatType = -1;
    b.m_seatFlags |= 3;
    b.m_coOccupant = nullptr;
    b.m_targetObject = nullptr;
    b.m_fadeStart = -1.0f;
    b.m_attacker = nullptr;
    b.m_groundObject = nullptr;
    b.m_groundNormal = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    b.m_controllerValue = -1;
    b.m_deathReaction = 1;
    b.m_weaponsAllowed = true;
    b.m_vehicleActionsAllowed = true;
    SetCurrentVehicle(nullptr);
    SetLinkedVehicle(nullptr, -2);
    const CharacterModelRoster* const roster = Roster();
    b.m_randomPhase = 0;
    if (roster != nullptr && (roster->GetRoleMask(type) & kRandomPhaseRoles) != 0)
        b.m_randomPhase =
            int32_t(float(manager != nullptr ? Manager()->NextRandomFloat() : 0.0f) * float(kRandomPhaseCount));
    b.m_turnLimiter.Initialise(kFootTurnLimit);
    if (b.m_animationPlayer != nullptr)
    {
        b.m_animationPlayer->SetSkeleton(0u);
    }
    b.m_headLook = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    for (Quaternion& rotation : b.m_headRotations)
        rotation = Quaternion::Identity();
    FindBones();
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_scriptedTurnRate = 0.0f;
    b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_displacement = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_previousDisplacement = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    for (Quaternion& rotation : b.m_blendRotations)
        rotation = Quaternion::Identity();
    b.m_blendTimer = 0.0f;
    b.m_blendDuration = -3.4028235e38f;
    b.m_blendRotationOnly = true;
    b.m_blendSpherical = list == kPlayerList;
    b.m_health = 1.0f;
    b.m_attachedVehicle = nullptr;
    b.m_seatLocalOffset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_seatRotation = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_drawMode = list == kPlayerList ? 1 : 0;
    SetEyeAndCentre(Vector4{0.0f, 0.0f, 0.0f, 0.0f}, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    b.m_lastStepTime = 0.0f;
    b.m_modelReadiness = 1.0f;
    b.m_modelAvailability = roster != nullptr && roster->GetTypeRecord(type) != nullptr ? 0 : 2;
    b.m_levelOfDetail = 4;
    b.m_standingFlag = true;
    b.m_groundSurface = -1;
    for (CharacterBody::ClipHandle& clip : b.m_clipHandles)
    {
        if (clip.m_handle.IsValid() && b.m_animationPlayer != nullptr)
            b.m_animationPlayer->Release(clip.m_handle);
        clip.m_handle.Clear();
        clip.m_animation = CharacterBody::kNoAnimation;
    }
    if (b.m_aimReference == nullptr)
        if (ProximityListService* proximity = Proximity())
            b.m_aimReference = proximity->NewTargetRef();
    b.m_lookAt.Acquire(Proximity());
    b.m_modelState.Initialise(type, b.m_animationPlayer);
}

void Character::SetEyeAndCentre(const Vector4& eye, const Vector4& centre)
{
    m_body.m_eyeOffsetTarget = eye;
    m_body.m_eyeOffset = eye;
    m_body.m_previousEyeOffset = eye;
    m_body.m_centreOffsetTarget = centre;
    m_body.m_centreOffset = centre;
    m_body.m_previousCentreOffset = centre;
}

void Character::AttachControllers()
{
    m_body.m_carRide.Attach(this, &m_body);
    m_body.m_onFoot.Initialise(this, &m_body);
    m_body.m_bikeRide.Attach(this, &m_body);
}

void Character::SetHeldWeapon(const Weapon* weapon)
{
    if (weapon == nullptr)
        m_body.m_heldWeapon.Clear();
    else
        m_body.m_heldWeapon = *weapon;
}

void Character::SpawnAt(const CharacterFootSpawn& spawn)
{
    CharacterBody& b = m_body;
    b.m_state = ECharacterState_OnFoot;
    Reset(spawn.m_characterType, spawn.m_list, spawn.m_fullReset);
    ClampAndSetHealth(spawn.m_health);
    b.m_worldMatrix = HeadingMatrix(spawn.m_position, spawn.m_heading);
    b.m_previousMatrix = b.m_worldMatrix;
    b.m_isPlayer = spawn.m_list == kPlayerList;
    if (spawn.m_moveDirection != nullptr)
    {
        b.m_moveDirection = *spawn.m_moveDirection;
        b.m_moveFlag = spawn.m_moveFlag;
    }
    SetHeldWeapon(spawn.m_weapon);
    b.m_crouchRequest = spawn.m_crouch;
    b.m_seatState = spawn.m_seatState;
    b.m_seatPose = 0;
    if (spawn.m_withStartClip)
        b.m_clipHandles[0].m_animation = kStartClipAnimation;
    AttachControllers();
    b.m_turnLimiter.StepTurn(spawn.m_heading);
    b.m_turnLimiter.StepTurn(spawn.m_heading);
    AdvanceAnimation();
    if (spawn.m_crouch)
        SetEyeAndCentre(kCrouchedEye, kCrouchedCentre);
    else
        SetEyeAndCentre(kStandingEye, kStandingCentre);
}

void Character::SpawnInVehicle(const CharacterSeatSpawn& spawn)
{
    CharacterBody& b = m_body;
    VehicleBody* const vehicle = spawn.m_vehicle;
    if (spawn.m_seatType == 6 || spawn.m_seatType == 7)
    {
        // Outside standing points: on foot beside the vehicle.
        b.m_state = ECharacterState_OnFoot;
        Reset(spawn.m_characterType, spawn.m_list, spawn.m_seated);
        ClampAndSetHealth(spawn.m_health);
        b.m_isPlayer = spawn.m_list == kPlayerList;
        SetHeldWeapon(spawn.m_weapon);
        b.m_seatPose = 0;
        b.m_seatState = spawn.m_seatState;
        b.m_onSeatPoint = true;
        AttachControllers();
        AdvanceAnimation();
        SetEyeAndCentre(kStandingEye, kStandingCentre);
        return;
    }
    Reset(spawn.m_characterType, spawn.m_list, spawn.m_seated);
    b.m_turnLimiter.Initialise(kSeatedTurnLimit);
    ClampAndSetHealth(spawn.m_health);
    if (spawn.m_seated)
    {
        b.m_exitKind = -1;
        b.m_state = ECharacterState_Seated;
    }
    SetCurrentVehicle(vehicle);
    SetLinkedVehicle(nullptr, -2);
    b.m_seatClass = vehicle != nullptr ? SeatAnimationSet(vehicle->GetDefinition()) : 0;
    b.m_seatType = spawn.m_seatType;
    b.m_seatPosition = GetSeatPosition(spawn.m_seatType);
    int32_t s = spawn.m_seatState;
    int32_t p = spawn.m_seatPose;
    if (b.m_health == 0.0f)
    {
        b.m_seatState = 5;
        b.m_seatPose = 3;
    }
    else
    {
        if (p == 3)
        {
            p = 1;
            s = 1;
        }
        b.m_seatState = s == 1 ? 4 : s;
        b.m_seatPose = s == -1 ? -1 : (s != 0 ? p : 0);
    }
    if (b.m_seatState == 4)
    {
        if (b.m_seatPose == 1 && b.m_seatPosition == 1)
            b.m_seatPose = 2;
        b.m_seatFlags |= 2;
        if (b.m_seatPose == 2)
            b.m_seatFlags |= 1;
    }
    else
        b.m_seatFlags &= ~2;
    if (vehicle != nullptr && b.m_currentVehicle == vehicle)
    {
        if (b.m_seatPosition == 1)
            vehicle->SetOccupantAtWheel(this, 1);
        else
            vehicle->AddPassenger(this, 1);
    }
    if (spawn.m_weaponAmount == -2)
        b.m_heldWeapon.Clear();
    else
        SetHeldWeapon(spawn.m_weapon);
    b.m_clipVariant = spawn.m_weapon != nullptr ? spawn.m_weaponAmount : -2;
    if (b.m_clipVariant == -1)
        b.m_clipVariant = 1;
    b.m_weaponLocatorKey = GetWeaponLocatorKey(b.m_seatPosition);
    AttachControllers();
    b.m_seatLocalOffset = GetSeatOffset(spawn.m_seatType, vehicle);
    b.m_attachedVehicle = b.m_currentVehicle;
    b.m_seatRotation = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    Move(kStepSeconds, false);
    b.m_previousMatrix = b.m_worldMatrix;
    if (!IsExposedSeatClass(b.m_seatClass) && b.m_seatState == 4 && b.m_seatPose != 2)
        SetStandingFlag(false);
    b.m_isPlayer = spawn.m_list == kPlayerList;
    AdvanceAnimation();
    SetEyeAndCentre(kSeatedOffset, kSeatedOffset);
}

void Character::PlaceAt(const CharacterFootSpawn& spawn)
{
    if (m_body.m_onSeatPoint)
    {
        NotifyListeners(2, m_body.m_seatType, 0);
        NotifyListeners(3, m_body.m_seatType, 0);
        NotifyListeners(5, m_body.m_seatType, 0);
        ClearLinkedVehicle(true);
    }
    else
        LeaveVehicle();
    Release(false);
    CharacterFootSpawn again = spawn;
    again.m_fullReset = false;
    SpawnAt(again);
}

void Character::PlaceInVehicle(const CharacterSeatSpawn& spawn)
{
    if (m_body.m_onSeatPoint)
    {
        NotifyListeners(2, m_body.m_seatType, 0);
        NotifyListeners(3, m_body.m_seatType, 0);
        NotifyListeners(5, m_body.m_seatType, 0);
        ClearLinkedVehicle(true);
    }
    else if (m_body.m_currentVehicle != nullptr)
        LeaveVehicle();
    Release(false);
    SetLinkedVehicle(spawn.m_vehicle, spawn.m_seatType);
    NotifyListeners(0, spawn.m_seatType, 0);
    m_body.m_state = ECharacterState_Placing;
    m_body.m_exitKind = 7;
    NotifyListeners(1, spawn.m_seatType, 0);
    m_body.m_exitKind = -1;
    m_body.m_state = ECharacterState_Seated;
    CharacterSeatSpawn again = spawn;
    again.m_seated = false;
    SpawnInVehicle(again);
    NotifyListeners(4, spawn.m_seatType, GetSeatPosition(spawn.m_seatType) != 1 ? 1 : 0);
}

void Character::Release(bool clearListeners)
{
    CharacterBody& b = m_body;
    if (clearListeners)
        RemoveAllListeners();
    b.m_heldWeapon.Clear();
    // The on-foot controller first: it forgets the handles whose clips have already gone.
    b.m_onFoot.ReleaseAnimations();
    for (CharacterBody::ClipHandle& clip : b.m_clipHandles)
    {
        if (clip.m_handle.IsValid() && b.m_animationPlayer != nullptr)
            b.m_animationPlayer->Release(clip.m_handle);
        clip.m_handle.Clear();
        clip.m_animation = CharacterBody::kNoAnimation;
    }
    b.m_bikeRide.ReleaseClips();
    b.m_carRide.ReleaseClips();
    b.m_attachedVehicle = nullptr;
    b.m_modelState.Clear();
    LeaveOccupancy();
    ClearLinkedVehicle(true);
    ClearCurrentVehicle(true);
    b.m_weaponsAllowed = false;
    b.m_vehicleActionsAllowed = false;
    if (b.m_animationPlayer != nullptr)
        b.m_animationPlayer->Reset();
    b.m_lookAt.Release(Proximity());
    if (ProximityListService* proximity = Proximity())
    {
        proximity->DeleteTargetRef(b.m_aimReference);
        // A released character is no longer there to aim at.
        proximity->ClearReferencesTo(static_cast<const CharacterInterface*>(this), kCharacterTargetKind);
    }
    b.m_aimReference = nullptr;
}

void Character::RespawnOnFootHere()
{
    const Vector4 position = m_body.m_worldMatrix.m_rows[3];
    const Vector4 forward = m_body.m_worldMatrix.m_rows[2];
    const float heading = std::atan2(forward.x, forward.z);
    const float health = m_body.m_health;
    Release(false);
    CharacterFootSpawn spawn;
    spawn.m_position = position;
    spawn.m_heading = heading;
    spawn.m_characterType = m_body.m_characterType;
    spawn.m_list = m_body.m_list;
    spawn.m_health = health;
    spawn.m_fullReset = false;
    SpawnAt(spawn);
}

void Character::OnVehicleEvent(uint32_t key)
{
    const bool aboard = m_body.m_currentVehicle != nullptr || m_body.m_linkedVehicle != nullptr;
    const int32_t seat = m_body.m_seatType;
    if (CharacterManager* manager = Manager())
        manager->RemoveOccupant(m_body.m_linkedVehicle, this);
    if (key == kCurrentVehicleKey)
    {
        m_body.m_currentVehicle = nullptr;
        m_body.m_attachedVehicle = nullptr;
    }
    else if (key == kLinkedVehicleKey && m_body.m_linkedVehicle != nullptr)
        ClearLinkedVehicle(false);
    // Whoever drives through this character (the player's controls) lets go of the going vehicle.
    if (aboard)
    {
        NotifyListeners(2, seat, 0);
        NotifyListeners(5, seat, 0);
    }
    RespawnOnFootHere();
}

bool Character::ChangeCharacterType(int32_t type, int32_t phase)
{
    CharacterModelRoster* const roster = Roster();
    if (roster == nullptr || roster->GetTypeRecord(type) == nullptr)
        return false;
    roster->RemoveUse(m_body.m_characterType);
    roster->AddUse(type);
    m_body.m_randomPhase = phase;
    m_body.m_characterType = type;
    m_body.m_modelState.SetCharacterType(type);
    m_body.m_clipGroup = roster->GetOwnClipGroup(type);
    m_body.m_baseGroup = roster->GetBaseClipGroup(type);
    return true;
}

bool Character::IsModelResident() const
{
    const CharacterModelRoster* const roster = Roster();
    return roster != nullptr && roster->IsResident(m_body.m_characterType);
}

// --- Vehicle links --------------------------------------------------------------------------

bool Character::SetCurrentVehicle(VehicleBody* vehicle)
{
    VehicleSystem* const system = VehicleSystem::Get();
    if (vehicle != nullptr)
    {
        // A refused registration leaves the character without the vehicle: it would not be told
        // when the vehicle goes.
        if (system == nullptr || !system->AddVehicleListener(this, vehicle, kCurrentVehicleKey))
            return false;
        m_body.m_currentVehicle = vehicle;
        return true;
    }
    if (m_body.m_currentVehicle != nullptr && system != nullptr)
        system->RemoveVehicleListener(this, m_body.m_currentVehicle, kCurrentVehicleKey);
    ReleaseOccupantReference();
    m_body.m_currentVehicle = nullptr;
    return true;
}

void Character::ReleaseOccupantReference()
{
    // Whoever aimed at this character through the vehicle it leaves now aims at the character.
    if (m_body.m_currentVehicle != nullptr)
        if (ProximityListService* proximity = Proximity())
            proximity->RetargetOnVehicleExit(this, m_body.m_currentVehicle);
}

void Character::ClearCurrentVehicle(bool unregister)
{
    if (m_body.m_currentVehicle == nullptr)
        return;
    if (unregister)
        if (VehicleSystem* system = VehicleSystem::Get())
            system->RemoveVehicleListener(this, m_body.m_currentVehicle, kCurrentVehicleKey);
    ReleaseOccupantReference();
    m_body.m_currentVehicle = nullptr;
}

bool Character::SetLinkedVehicle(VehicleBody* vehicle, int32_t seat)
{
    VehicleSystem* const system = VehicleSystem::Get();
    if (vehicle != nullptr)
    {
        // Already linked to it: the one registration and the occupant entry stand.
        if (vehicle == m_body.m_linkedVehicle)
            return true;
        if (system == nullptr || !system->AddVehicleListener(this, vehicle, kLinkedVehicleKey))
            return false;
        if (CharacterManager* manager = Manager())
            manager->SetVehicleOccupant(vehicle, this, seat);
        m_body.m_linkedVehicle = vehicle;
        return true;
    }
    if (m_body.m_linkedVehicle != nullptr)
    {
        if (CharacterManager* manager = Manager())
            manager->RemoveOccupant(m_body.m_linkedVehicle, this);
        if (system != nullptr)
            system->RemoveVehicleListener(this, m_body.m_linkedVehicle, kLinkedVehicleKey);
    }
    m_body.m_linkedVehicle = nullptr;
    return true;
}

void Character::ClearLinkedVehicle(bool unregister)
{
    if (m_body.m_linkedVehicle == nullptr)
        return;
    if (CharacterManager* manager = Manager())
        manager->RemoveOccupant(m_body.m_linkedVehicle, this);
    if (unregister)
        if (VehicleSystem* system = VehicleSystem::Get())
            system->RemoveVehicleListener(this, m_body.m_linkedVehicle, kLinkedVehicleKey);
    m_body.m_linkedVehicle = nullptr;
}

void Character::LeaveOccupancy()
{
    if (CharacterManager* manager = Manager(); manager != nullptr && m_body.m_linkedVehicle != nullptr)
        manager->RemoveOccupant(m_body.m_linkedVehicle, this);
    VehicleBody* const vehicle = m_body.m_currentVehicle;
    if (vehicle == nullptr)
        return;
    if (vehicle->GetOccupantAtWheel() == this)
        vehicle->SetOccupantAtWheel(nullptr, 0);
    CharacterInterface* passengers[6] = {};
    const int32_t count = vehicle->GetPassengers(passengers, 6);
    for (int32_t i = 0; i < count && i < 6; ++i)
        if (passengers[i] == this)
            vehicle->RemovePassenger(this);
}

VehicleBody* Character::GetCurrentVehicle() const
{
    return m_body.m_currentVehicle;
}

VehicleBody* Character::GetCurrentVehicleAgain() const
{
    return m_body.m_currentVehicle;
}

VehicleBody* Character::GetLinkedVehicle() const
{
    return m_body.m_linkedVehicle;
}

VehicleBody* Character::GetLinkedVehicleAgain() const
{
    return m_body.m_linkedVehicle;
}

void Character::GetAttachedVehicle(const PositionedObject*& out) const
{
    out = m_body.m_attachedVehicle;
}

void Character::GetSelf(CharacterInterface*& out)
{
    out = this;
}

ScratchStack* Character::GetCollisionCache()
{
    return nullptr;
}

bool Character::ProbeGroundStep()
{
    return m_body.m_onFoot.ProbeStep();
}

void Character::RequestVehicleAction(int32_t action, int32_t /*flagA*/, int32_t /*flagB*/)
{
    if (Shared().m_inputLock && m_body.m_vehicleActionRequested)
        return;
    if (m_body.m_onSeatPoint)
    {
        if (m_body.m_vehicleActionsAllowed)
        {
            m_body.m_vehicleActionRequested = true;
            m_body.m_requestedVehicleAction = action;
        }
        return;
    }
    // Getting in or out (linked but not riding) a request may only cut the transition short; a
    // seated rider's own request is not a transition to abort.
    if (m_body.m_linkedVehicle != nullptr && m_body.GetRideMode() == ERideMode_OnFoot &&
        !AbortVehicleTransition(false, action))
        return;
    if (m_body.m_currentVehicle == nullptr || (action != 1 && IsDead()) || !m_body.m_vehicleActionsAllowed)
        return;
    m_body.m_vehicleActionRequested = true;
    m_body.m_requestedVehicleAction = action;
}

void Character::RequestVehicleActionAsPassenger(int32_t action, int32_t flagA, int32_t flagB)
{
    m_body.m_seatType = 1;
    RequestVehicleAction(action, flagA, flagB);
}

void Character::LeaveVehicle()
{
    if (m_body.m_linkedVehicle != nullptr && m_body.m_currentVehicle == nullptr)
        MoveToSeat(m_body.m_linkedVehicle, m_body.m_onFoot.GetSavedSeat(), (m_body.m_seatFlags & 2) != 0);
    if (m_body.m_currentVehicle == nullptr)
        return;
    // A rider getting on or off a motorbike is not in ride mode 2 yet is left by the bike's controller.
    const int32_t rideMode = m_body.GetRideMode();
    const bool bike = rideMode == ERideMode_Bike ||
                      (rideMode != ERideMode_Car &&
                       GetVehicleDynamicsType(m_body.m_currentVehicle) == CharacterBody::kMotorbikeDynamics);
    if (bike)
        m_body.m_bikeRide.FinishLeaving(nullptr);
    else
        m_body.m_carRide.FinishLeaving(nullptr);
}

void Character::SetVehicleActionsAllowed(bool allowed)
{
    m_body.m_vehicleActionsAllowed = allowed;
}

bool Character::GetSeatedMatrix(Matrix44& out, float fraction) const
{
    if (m_body.m_currentVehicle == nullptr)
        return false;
    GetAttachedMatrix(out, fraction);
    return true;
}

// --- Update -------------------------------------------------------------------------------------

void Character::Move(float step, bool resetPrevious)
{
    if (resetPrevious)
        m_body.m_previousMatrix = m_body.m_worldMatrix;
    MoveStep(step);
    m_body.m_previousDisplacement = m_body.m_displacement;
    m_body.m_displacement = m_body.m_worldMatrix.m_rows[3].Subtract(m_body.m_previousMatrix.m_rows[3]);
}

void Character::AdvanceAnimation()
{
    if (m_body.m_animationPlayer != nullptr)
        m_body.m_animationPlayer->Update();
}

void Character::ClearRequests()
{
    CharacterBody& b = m_body;
    b.m_pendingWeapon = nullptr;
    b.m_moveDirection = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_moveFlag = false;
    b.m_moveFlag2 = false;
    b.m_fireRequest = false;
    b.m_fireKind = 0;
    b.m_fireValue = 0.0f;
    b.m_aimRequest = false;
    b.m_holsterRequest = false;
    b.m_weaponOutRequest = false;
    b.m_runSwingRequest = false;
    b.m_reloadRequest = false;
    b.m_crouchRequest = false;
    b.m_sideRequests[0] = false;
    b.m_sideRequests[1] = false;
    b.m_targetChanged = false;
    b.m_targetObject = nullptr;
    b.m_hitByShot = false;
    b.m_entering = false;
    b.m_vehicleActionRequested = false;
    b.m_attacker = nullptr;
    for (auto& layer : b.m_clipRequests)
        for (CharacterBody::ClipRequest& request : layer)
            if (request.m_state == 0)
                request.m_state = 3;
}

void Character::Update()
{
    CharacterBody& b = m_body;
    PlayerShared& shared = Shared();
    const bool player = b.m_list == kPlayerList;
    if (player)
    {
        shared.m_inputLock = false;
        shared.m_previous = shared.m_current;
        shared.m_current = b.m_worldMatrix;
        shared.m_previousFacing = shared.m_facing;
        shared.m_facing = b.m_turnLimiter.GetFacing();
    }
    b.m_lastStepTime = float(NowSeconds());
    if (player)
        ++shared.m_stepCounter;
    if (b.m_worldMatrix.m_rows[3].y < kDeathHeight)
        b.m_health = 0.0f;
    b.m_previousMatrix = b.m_worldMatrix;
    b.m_carRide.Update(kStepSeconds);
    b.m_onFoot.Update();
    b.m_bikeRide.Update(kStepSeconds);
    if (HasHeldWeapon())
        for (int32_t i = 0; i < kWeaponTicksPerStep; ++i)
            b.m_heldWeapon.Tick();
    Move(kStepSeconds, false);
    b.m_lookAt.Update(kStepSeconds);
    if (b.m_poseCountdown > 0)
        --b.m_poseCountdown;
    if (player)
    {
        SettlePlayer();
        b.m_poseCountdown = 1;
    }
    else if (!b.m_atRest && (IsUncontrolled() || IsDead() || b.m_groundObject != nullptr || b.m_poseCountdown > 0))
    {
        b.m_poseCountdown =
            b.m_groundObject != nullptr ? kGroundObjectCountdown : (b.m_poseCountdown == 0 ? 1 : b.m_poseCountdown);
        SettleOther();
    }
    if (!player && ((GetIdentity() ^ shared.m_stepCounter) & kGroundCheckMask) == 0)
    {
        if (GroundBsp* ground = GroundBsp::GetMade())
        {
            const Vector4& position = b.m_worldMatrix.m_rows[3];
            const float height = ground->QueryGround(position).m_groundHeight;
            if (height <= GroundBsp::kNoGround)
            {
                // Nothing there: the step ends here, but its requests do not replay next step.
                ClearRequests();
                return;
            }
            const float below = height - position.y;
            if (below > kUnderGroundMin && below < kUnderGroundMax)
                b.m_health = 0.0f;
        }
    }
    ClearRequests();
    AdvanceAnimation();
    b.m_turnLimiter.Step(GetHeading());
    UpdateOffsets();
    UpdateModelAvailability();
}

void Character::UpdateOffsets()
{
    CharacterBody& b = m_body;
    b.m_previousEyeOffset = b.m_eyeOffset;
    b.m_previousCentreOffset = b.m_centreOffset;
    if (b.m_modelState.HasSpecialPoints())
    {
        b.m_eyeOffsetTarget = Vector4{-0.1f, b.m_modelState.GetHeadHeight() + 0.25f, 0.0f, 0.0f};
    }
    else if (b.m_currentVehicle != nullptr)
    {
        const bool standing = b.m_state == ECharacterState_Placing || b.m_state == ECharacterState_OnFoot ||
                              b.m_state == ECharacterState_GettingOut;
        b.m_eyeOffsetTarget = standing ? kStandingEye : kSeatedOffset;
        b.m_centreOffsetTarget = standing ? kStandingCentre : kSeatedOffset;
    }
    else if (b.m_state == ECharacterState_OnFoot || b.m_state == ECharacterState_GettingOut)
    {
        if (IsDead())
            b.m_centreOffsetTarget = kDeadCentre;
        else
        {
            switch (GetCrouchKind())
            {
            case 0:
            case 2:
                b.m_eyeOffsetTarget = kStandingEye;
                b.m_centreOffsetTarget = kStandingCentre;
                break;
            case 1:
            case 3:
                b.m_eyeOffsetTarget = kCrouchedEye;
                b.m_centreOffsetTarget = kCrouchedCentre;
                break;
            default:
                break;
            }
        }
    }
    else
    {
        b.m_eyeOffsetTarget = kStandingEye;
        b.m_centreOffsetTarget = kStandingCentre;
    }
    b.m_eyeOffset = b.m_eyeOffset.Add(b.m_eyeOffsetTarget.Subtract(b.m_eyeOffset).Scale(kOffsetRate));
    b.m_centreOffset = b.m_centreOffset.Add(b.m_centreOffsetTarget.Subtract(b.m_centreOffset).Scale(kOffsetRate));
}

void Character::UpdateModelAvailability()
{
    CharacterBody& b = m_body;
    const CharacterModelRoster* const roster = Roster();
    b.m_playerModel = roster != nullptr && b.m_characterType == roster->GetPlayerCharacterType() &&
                      (b.m_currentVehicle == nullptr ||
                       GetVehicleDynamicsType(b.m_currentVehicle) == CharacterBody::kMotorbikeDynamics);
    if (roster == nullptr || !roster->IsResident(b.m_characterType))
    {
        b.m_modelAvailability = 2;
        b.m_modelReadiness = 0.0f;
    }
    else if (roster->IsResidentAndWanted(b.m_characterType))
    {
        b.m_modelAvailability = 0;
        b.m_modelReadiness = 1.0f;
    }
    else
    {
        b.m_modelReadiness = std::max(0.0f, b.m_modelReadiness - kStepSeconds);
        b.m_modelAvailability = 1;
    }
}

// --- Points and interpolation -----------------------------------------------------------------

float Character::GetOwnFraction() const
{
    const float f = float((NowSeconds() - double(m_body.m_lastStepTime)) * double(kOwnFractionRate));
    return std::clamp(f, 0.0f, 1.0f);
}

Matrix44 Character::PoseForPoint(bool smoothed, float alpha) const
{
    Matrix44 pose;
    if (m_body.m_currentVehicle != nullptr && IsSeated() && GetSeatedMatrix(pose, smoothed ? alpha : 1.0f))
        return pose;
    if (!smoothed)
        return m_body.m_worldMatrix;
    return Matrix44::Blend(m_body.m_previousMatrix, m_body.m_worldMatrix, alpha, 1, 2);
}

void Character::GetEyePoint(Vector4& out) const
{
    out = CarryPoint(PoseForPoint(false, 1.0f), m_body.m_eyeOffset);
}

void Character::GetEyePointAt(Vector4& out, float alpha) const
{
    out = CarryPoint(PoseForPoint(true, std::clamp(alpha, 0.0f, 1.0f)), m_body.m_eyeOffset);
}

void Character::GetEyePointSmoothed(Vector4& out) const
{
    const float f = GetOwnFraction();
    out = CarryPoint(PoseForPoint(true, f), m_body.m_previousEyeOffset.Lerp(m_body.m_eyeOffset, f));
}

void Character::GetCentrePoint(Vector4& out) const
{
    out = CarryPoint(PoseForPoint(false, 1.0f), m_body.m_centreOffset);
}

void Character::GetCentrePointSmoothed(Vector4& out) const
{
    const float f = GetOwnFraction();
    out = CarryPoint(PoseForPoint(true, f), m_body.m_previousCentreOffset.Lerp(m_body.m_centreOffset, f));
}

float Character::GetHeadingInterpolated() const
{
    if (m_body.m_currentVehicle != nullptr)
        return m_body.m_currentVehicle->GetHeading();
    const Matrix44 blended = Matrix44::Blend(m_body.m_previousMatrix, m_body.m_worldMatrix, GetOwnFraction(), 1, 2);
    return std::atan2(blended.m_rows[2].x, blended.m_rows[2].z);
}

void Character::GetFacingDirection(Vector4& out) const
{
    out = m_body.m_turnLimiter.GetFacing();
}

void Character::GetFacingInterpolated(Vector4& out) const
{
    out = m_body.m_turnLimiter.GetFacingInterpolated();
}

Vector4* Character::GetEyeOffsetTarget()
{
    return &m_body.m_eyeOffsetTarget;
}

// --- Drawing ------------------------------------------------------------------------------------

float Character::GetFadeFactor() const
{
    if (m_body.m_fadeStart <= -1.0f)
        return 1.0f;
    float factor = 1.0f - float(NowSeconds() - double(m_body.m_fadeStart)) * kFadeRate;
    if (factor < 0.00001f)
        factor = 0.0f;
    if (factor > 0.99999f)
        factor = 1.0f;
    return factor;
}

void Character::StartFadeOut()
{
    m_body.m_fadeStart = float(NowSeconds());
}

bool Character::IsFadingOut() const
{
    return m_body.m_fadeStart > -1.0f;
}

bool Character::HasFadedOut() const
{
    return GetFadeFactor() == 0.0f;
}

int32_t Character::LevelOfDetailAt(float squaredDistance, float projectionScale)
{
    float size = 100000.0f;
    if (projectionScale != 0.0f && squaredDistance != 0.0f)
        size = 2.0f / (projectionScale * std::sqrt(squaredDistance));
    if (size >= 2.0f / 23.561945f)
        return 48;
    if (size >= 2.0f / 47.12389f)
        return 40;
    if (size >= 2.0f / 267.03537f)
        return 4;
    return 0;
}

int32_t Character::GetPoseVariant() const
{
    if (IsBusy())
        return -1;
    switch (m_body.m_clipHandles[0].m_animation)
    {
    case 2:
    case 39:
        return 2;
    case 186:
        switch (m_body.m_seatClass)
        {
        case 12:
            return 5;
        case 13:
            return 6;
        default:
            return 4;
        }
    case 198:
    case 233:
        return 3;
    default:
        return -1;
    }
}

Matrix44 Character::GetDrawMatrix(float alpha) const
{
    Matrix44 drawMatrix;
    if (m_body.m_currentVehicle != nullptr && IsSeated() && GetSeatedMatrix(drawMatrix, ClockFraction()))
        return drawMatrix;
    return Matrix44::Blend(m_body.m_previousMatrix, m_body.m_worldMatrix, std::clamp(alpha, 0.0f, 1.0f), 1, 2);
}

bool Character::IsHiddenInClosedSeat(float squaredDistance, float projectionScale) const
{
    if (!IsSeated() || IsExposedSeatClass(m_body.m_seatClass) || m_body.m_list == kPlayerList)
        return false;
    const float limit = projectionScale < 1.0f ? float(kClosedSeatDrawSquaredWide) : float(kClosedSeatDrawSquared);
    return squaredDistance > limit;
}

void Character::DrawAimMarker(RenderView& view) const
{
    const GameWorld* const world = GameWorld::Get();
    const TargetRef* const aim = m_body.m_aimReference;
    if (world == nullptr || world->GetPlayerCharacter() != this || aim == nullptr || !aim->IsSet())
        return;
    // Behind a mounted gun the reticle sits where the gun's camera fixed it.
    const MountedGunState& gun = MountedGunState::Get();
    const Vector4 point = m_body.m_onSeatPoint && gun.m_active ? gun.m_aimPoint : aim->GetPosition();
    if (s_aimMarkerDrawer != nullptr)
        s_aimMarkerDrawer(view, point);
}

void Character::SetAimMarkerDrawer(AimMarkerDrawer drawer)
{
    s_aimMarkerDrawer = drawer;
}

void Character::Draw(RenderView& view, float alpha)
{
    CharacterBody& b = m_body;
    b.m_lastDrawMode = b.m_drawMode;
    DrawAimMarker(view);
    if (b.m_drawMode == 2)
        return;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    const Matrix44 drawMatrix = GetDrawMatrix(alpha);
    const Vector4& camera = view.GetCameraMatrix().m_rows[3];
    const float dx = camera.x - drawMatrix.m_rows[3].x;
    const float dz = camera.z - drawMatrix.m_rows[3].z;
    const float squared = dx * dx + dz * dz;
    const float projectionScale = std::tan(view.GetFieldOfView() * 0.5f);
    switch (b.m_drawMode)
    {
    case 1:
        b.m_levelOfDetail = kPlayerLevelOfDetail;
        break;
    case 3:
        b.m_levelOfDetail = 4;
        break;
    case 4:
        b.m_levelOfDetail = 32;
        break;
    case 0:
        b.m_levelOfDetail = LevelOfDetailAt(squared, projectionScale);
        break;
    default:
        return;
    }
    if (b.m_levelOfDetail == 0)
        return;
    if (IsHiddenInClosedSeat(squared, projectionScale))
        return;
    bool shadow = !IsSeated() && !IsExposedSeatClass(b.m_seatClass) && !IsUncontrolled();
    const VehicleBody* const vehicle = b.m_currentVehicle != nullptr ? b.m_currentVehicle : b.m_linkedVehicle;
    if (vehicle != nullptr && GetVehicleDynamicsType(vehicle) == CharacterBody::kMotorbikeDynamics)
        shadow = false;
    CharacterModelDrawArgs args;
    args.m_matrix = &drawMatrix;
    args.m_flags = b.m_levelOfDetail;
    args.m_modelValue = b.m_randomPhase;
    args.m_fade = GetFadeFactor();
    args.m_fraction = alpha;
    args.m_cachedSlot = GetPoseVariant();
    args.m_drawWeapon = !b.m_heldWeapon.IsNone();
    args.m_weaponModel = b.m_heldWeapon.GetModelNumber();
    args.m_weaponLocator = b.m_weaponLocatorKey;
    args.m_blobShadow = shadow;
    // A look turns the head bone by the look-at controller's matrix.
    Matrix44 headMatrix;
    if (IsLooking())
    {
        headMatrix = GetLookMatrix(drawMatrix);
        args.m_overrideMatrix = &headMatrix;
    }
    CharacterModelDrawResult result;
    b.m_modelState.Draw(view, args, &result);
    b.m_headRotations[0] = Quaternion::FromMatrix(result.m_bone20);
    b.m_headRotations[1] = Quaternion::FromMatrix(result.m_second);
    if (b.m_snapHead)
    {
        b.m_headRotations[2] = b.m_headRotations[0];
        b.m_snapHead = false;
    }
}

// --- Requests and small queries -------------------------------------------------------------------

void Character::SetMatrix(const Matrix44& matrix)
{
    m_body.m_worldMatrix = matrix;
}

void Character::SetMatrixKeepPrevious(const Matrix44& matrix)
{
    m_body.m_previousMatrix = m_body.m_worldMatrix;
    m_body.m_worldMatrix = matrix;
}

void Character::SetMoveDirection(const Vector4& direction, bool flag, bool flag2)
{
    m_body.m_moveDirection = direction;
    m_body.m_moveDirection.w = 0.0f;
    if (direction.y != 0.0f)
    {
        // Along the ground, at the direction's full length.
        const float length = direction.Length3();
        const Vector4 flat{direction.x, 0.0f, direction.z, 0.0f};
        const float flatLength = flat.Length3();
        m_body.m_moveDirection = flatLength > 0.0f ? flat.Scale3(length / flatLength) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    m_body.m_moveFlag = flag;
    m_body.m_moveFlag2 = flag2;
}

void Character::SetCrouch(bool crouch, bool flag)
{
    m_body.m_crouchRequest = crouch;
    m_body.m_crouchHeld = flag;
}

void Character::RequestRecoveryOfPlayer()
{
    GameWorld* const world = GameWorld::Get();
    if (PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr)
        player->RequestRecovery();
}

int32_t Character::ResetToIdle()
{
    const int32_t mode = m_body.GetRideMode();
    if (mode == ERideMode_OnFoot)
    {
        m_body.m_onFoot.EnterStand();
        m_body.m_onFoot.FadeOverlay();
    }
    return mode;
}

int32_t Character::GetHeldWeaponType() const
{
    return m_body.m_heldWeapon.GetWeaponType();
}

int32_t Character::GetDropPickupKind() const
{
    return HasHeldWeapon() ? PickupKindOfWeapon(GetHeldWeaponType()) : int32_t(EPickupKind_Pistol);
}

int32_t Character::GetHeldWeaponModel() const
{
    return m_body.m_heldWeapon.GetModelNumber();
}

Weapon* Character::GetHeldWeapon() const
{
    return m_body.m_heldWeapon.IsNone() ? nullptr : const_cast<Weapon*>(&m_body.m_heldWeapon);
}

Weapon* Character::GetHeldWeaponAgain() const
{
    return GetHeldWeapon();
}

bool Character::HasHeldWeapon() const
{
    return !m_body.m_heldWeapon.IsNone();
}

void Character::SetWeaponsAllowed(bool allowed)
{
    m_body.m_weaponsAllowed = allowed;
}

bool Character::GetWeaponsAllowed() const
{
    return m_body.m_weaponsAllowed;
}

bool Character::GetVehicleActionsAllowed() const
{
    return m_body.m_vehicleActionsAllowed;
}

void Character::SetTurnLimit(float limit)
{
    m_body.m_turnLimiter.Initialise(limit);
}

void Character::SetTurn(float fraction)
{
    m_body.m_turnLimiter.SetTurn(fraction);
}

void Character::StepTurn(float heading)
{
    m_body.m_turnLimiter.StepTurn(heading);
}

float Character::GetTurnAngle() const
{
    return m_body.m_turnLimiter.GetTurnAngle();
}

float Character::GetPreviousTurnAngle() const
{
    return m_body.m_turnLimiter.GetPreviousTurnAngle();
}

float Character::GetTurnLimit() const
{
    return m_body.m_turnLimiter.GetTurnLimit();
}

bool Character::IsSeated() const
{
    return m_body.m_state == ECharacterState_Seated;
}

bool Character::IsSeatedAgain() const
{
    return IsSeated();
}

bool Character::IsHoldingPose() const
{
    return m_body.m_holdPose;
}

bool Character::HasPoseRequest() const
{
    return m_body.m_poseRequest || m_body.m_poseCountdown > 0;
}

bool Character::IsOnSeatPoint() const
{
    return m_body.m_onSeatPoint;
}

const void* Character::GetGroundObject() const
{
    return m_body.m_groundObject;
}

int32_t Character::GetCrouchKind() const
{
    if (m_body.GetRideMode() != ERideMode_OnFoot)
        return 0;
    switch (m_body.m_onFoot.GetFullBodyMode())
    {
    case 6:
        return 1;
    case 8:
        return 2;
    case 7:
    case 9:
    case 10:
        return 3;
    default:
        return 0;
    }
}

bool Character::IsCrouching() const
{
    const int32_t mode = m_body.m_onFoot.GetFullBodyMode();
    return mode == 6 || mode == 7 || mode == 9 || mode == 10;
}

float Character::GetSpeedThresholdA() const
{
    return m_body.m_onFoot.GetSpeedThresholdA();
}

float Character::GetSpeedThresholdB() const
{
    return m_body.m_onFoot.GetSpeedThresholdB();
}

float Character::GetSpeedThresholdC() const
{
    return m_body.m_onFoot.GetSpeedThresholdC();
}

float Character::GetSpeedThresholdBAgain() const
{
    return m_body.m_onFoot.GetSpeedThresholdB();
}

int32_t Character::GetExitKind() const
{
    return m_body.m_exitKind;
}

int32_t Character::GetRequestedVehicleAction() const
{
    return m_body.m_requestedVehicleAction;
}

int32_t Character::GetState() const
{
    return m_body.m_state;
}

void Character::GetExtraVelocity(Vector4& out) const
{
    out = m_body.GetRideMode() == ERideMode_OnFoot ? m_body.m_onFoot.GetVelocity() : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

float Character::GetHealth() const
{
    return m_body.m_health;
}

bool Character::IsDead() const
{
    return m_body.m_health == 0.0f;
}

bool Character::GetSeatFlagA() const
{
    return (m_body.m_seatFlags & 1) != 0;
}

bool Character::GetSeatFlagB() const
{
    return (m_body.m_seatFlags & 2) != 0;
}

int32_t Character::GetSeatType() const
{
    return m_body.m_currentVehicle != nullptr ? m_body.m_seatType : -2;
}

int32_t Character::GetSavedSeat() const
{
    return m_body.m_onFoot.GetSavedSeat();
}

int32_t Character::GetSeatState() const
{
    return m_body.m_seatState;
}

int32_t Character::GetSeatPose() const
{
    return m_body.m_seatPose;
}

void Character::SetValuePair(int32_t value)
{
    m_body.m_valuePair = value;
}

int32_t Character::GetValuePair() const
{
    return m_body.m_valuePair;
}

int32_t Character::GetList() const
{
    return m_body.m_list;
}

int32_t Character::GetCharacterType() const
{
    return m_body.m_characterType;
}

int32_t Character::GetGroundSurface() const
{
    return m_body.m_groundSurface;
}

uint32_t Character::GetEventMask() const
{
    return m_body.m_animationPlayer != nullptr ? m_body.m_animationPlayer->GetEventMask() : 0u;
}

void Character::SetStandingFlag(bool flag)
{
    m_body.m_standingFlag = flag;
}

bool Character::GetStandingFlag() const
{
    return m_body.m_standingFlag;
}

CharacterModelState* Character::GetModelState()
{
    return &m_body.m_modelState;
}

static const StaticRegistration s_registration{
    [] { RegisterObjectType(&CreateOnHeap<Character, CharacterInterface>, EObjectType_Character); }};
