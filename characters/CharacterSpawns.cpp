// The character's reset, its spawns on foot and in a vehicle, its placements, its release and its
// respawn on foot where it stands.
#include "characters/Character.h"

#include "characters/CharacterCommon.h"
#include "characters/CharacterSeats.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>

namespace
{
constexpr float kSeatedTurnLimit = 0.4014257f;
constexpr float kFootTurnLimit = 1.15f;
constexpr int32_t kRandomPhaseCount = 60;
// A type needs just one of these two role bits to get a random phase, as Reset tests the mask for
// any overlap.
constexpr uint32_t kRandomPhaseRoles = 0x800 | 0x4;

// Builds an upright matrix from a heading. Row 2, the forward row, becomes (sin, 0, cos), so
// heading 0 faces +z and a quarter turn faces +x. RespawnOnFootHere relies on this layout when it
// recovers the heading with atan2(x, z).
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
} // namespace

using namespace CharacterCommon;

// Puts the body back to its starting values, so callers must write the spawn's own weapon, seat,
// move direction and vehicle after it, not before. It does not write the world matrix or the
// character state. A full reset also drops the listeners and the exit kind; the placing methods
// avoid that so their listeners live on.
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
    // Going through the setters rather than assigning null takes back the listener registrations
    // and the occupant entry of any earlier vehicle.
    SetCurrentVehicle(nullptr);
    SetLinkedVehicle(nullptr, -2);
    const CharacterModelRoster* const roster = Roster();
    b.m_randomPhase = 0;
    // The random float is scaled by 60 and cut to a whole number, so 0.5 gives phase 30. Without a
    // manager the phase stays 0.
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
    // 0 when the roster has a record for this type, 2 when it has none or there is no roster.
    b.m_modelAvailability = roster != nullptr && roster->GetTypeRecord(type) != nullptr ? 0 : 2;
    b.m_levelOfDetail = 4;
    b.m_standingFlag = true;
    b.m_groundSurface = -1;
    for (CharacterBody::ClipHandle& clip : b.m_clipHandles)
    {
        // The player gets a valid handle back before it is cleared, because afterwards nothing in
        // the slot would name the clip to release.
        if (clip.m_handle.IsValid() && b.m_animationPlayer != nullptr)
            b.m_animationPlayer->Release(clip.m_handle);
        clip.m_handle.Clear();
        clip.m_animation = CharacterBody::kNoAnimation;
    }
    // The aim reference outlives a reset and is made just when there is none. Release deletes it
    // and nulls the pointer, so the next Reset asks for a new one.
    if (b.m_aimReference == nullptr)
        if (ProximityListService* proximity = Proximity())
            b.m_aimReference = proximity->NewTargetRef();
    b.m_lookAt.Acquire(Proximity());
    b.m_modelState.Initialise(type, b.m_animationPlayer);
}

// Writes target, current and previous offsets alike, so no difference from the old pose is left to
// blend over.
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

// Copies the weapon object into the body, so the body does not hold on to the pointer passed in.
// Null means empty hands.
void Character::SetHeldWeapon(const Weapon* weapon)
{
    if (weapon == nullptr)
        m_body.m_heldWeapon.Clear();
    else
        m_body.m_heldWeapon = *weapon;
}

// Starts a character on foot. Reset has to run before the spawn's values are applied, since it
// clears the move direction, held weapon and seat state that are filled in here.
void Character::SpawnAt(const CharacterFootSpawn& spawn)
{
    CharacterBody& b = m_body;
    b.m_state = ECharacterState_OnFoot;
    Reset(spawn.m_characterType, spawn.m_list, spawn.m_fullReset);
    ClampAndSetHealth(spawn.m_health);
    b.m_worldMatrix = HeadingMatrix(spawn.m_position, spawn.m_heading);
    // Equal current and previous matrices keep the spawn from looking like a move from the old
    // place.
    b.m_previousMatrix = b.m_worldMatrix;
    b.m_isPlayer = spawn.m_list == kPlayerList;
    // Direction and flag come as a pair. With no direction, the zero vector from Reset stands and
    // the flag is not written here.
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

// Starts a character in a seat, or on foot for the two outside points. The seated flag of the
// spawn does double duty: it asks Reset for a full reset and makes this method set the seated
// state. PlaceInVehicle clears it because it has set that state itself and needs its listeners
// kept.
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
        // Set after Reset, which clears it. PlaceAt, PlaceInVehicle and RequestVehicleAction later
        // branch on this flag.
        b.m_onSeatPoint = true;
        AttachControllers();
        AdvanceAnimation();
        SetEyeAndCentre(kStandingEye, kStandingCentre);
        return;
    }
    Reset(spawn.m_characterType, spawn.m_list, spawn.m_seated);
    // Reset has just installed the on-foot limit, so the seated one must follow it.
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
    // Zero health overrides the state and pose the spawn asked for.
    if (b.m_health == 0.0f)
    {
        b.m_seatState = 5;
        b.m_seatPose = 3;
    }
    else
    {
        // Pose 3 belongs to the dead branch above, so a living character asking for it gets pose 1
        // with state 1. At the wheel that request goes on to end as state 4 with pose 2.
        if (p == 3)
        {
            p = 1;
            s = 1;
        }
        // State 1 is stored as 4. A state of -1 forces pose -1 and a state of 0 forces pose 0;
        // other states keep the pose, so state 2 with pose 1 stays 2 and 1.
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
    // SetCurrentVehicle may refuse the vehicle and leave the pointer null. Comparing here keeps a
    // character out of the occupant lists of a vehicle that would not tell it when it goes.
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
    // Without a weapon the variant is -2, and an amount of -1 becomes 1. Any other amount is
    // stored as it is.
    b.m_clipVariant = spawn.m_weapon != nullptr ? spawn.m_weaponAmount : -2;
    if (b.m_clipVariant == -1)
        b.m_clipVariant = 1;
    b.m_weaponLocatorKey = GetWeaponLocatorKey(b.m_seatPosition);
    AttachControllers();
    b.m_seatLocalOffset = GetSeatOffset(spawn.m_seatType, vehicle);
    b.m_attachedVehicle = b.m_currentVehicle;
    b.m_seatRotation = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // This path writes no world matrix directly, so the step comes once the seat, offset and
    // attached vehicle are known. Copying the result to the previous matrix then hides the jump
    // from the old place.
    Move(kStepSeconds, false);
    b.m_previousMatrix = b.m_worldMatrix;
    // Reset left the standing flag on. It goes off just for state 4 in a seat class that is not
    // exposed, and pose 2, which the wheel position gets in place of pose 1, keeps it on.
    if (!IsExposedSeatClass(b.m_seatClass) && b.m_seatState == 4 && b.m_seatPose != 2)
        SetStandingFlag(false);
    b.m_isPlayer = spawn.m_list == kPlayerList;
    AdvanceAnimation();
    SetEyeAndCentre(kSeatedOffset, kSeatedOffset);
}

// Moves an existing character to a place on foot: it first leaves its vehicle or seat point, then
// releases what it holds, then spawns afresh without a full reset so its listeners survive.
void Character::PlaceAt(const CharacterFootSpawn& spawn)
{
    if (m_body.m_onSeatPoint)
    {
        // Listeners are told while the old seat type is still stored, as the Reset inside SpawnAt
        // sets it to -1.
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

// Puts an existing character straight into a seat while sending listeners the numbered notices 0,
// 1 and 4 around the spawn. The order matters to a listener that reads the character's state
// during a notice.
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
    // This link holds during notices 0 and 1. The Reset in SpawnInVehicle drops it again, and from
    // then on the current vehicle carries the relation.
    SetLinkedVehicle(spawn.m_vehicle, spawn.m_seatType);
    NotifyListeners(0, spawn.m_seatType, 0);
    // The placing state and exit kind 7 last for notice 1 alone, then give way to the seated
    // values.
    m_body.m_state = ECharacterState_Placing;
    m_body.m_exitKind = 7;
    NotifyListeners(1, spawn.m_seatType, 0);
    m_body.m_exitKind = -1;
    m_body.m_state = ECharacterState_Seated;
    CharacterSeatSpawn again = spawn;
    again.m_seated = false;
    SpawnInVehicle(again);
    // The last argument is 0 for position 1 and 1 for the rest, so seat type 0 sends 0 and seat
    // type 1 sends 1.
    NotifyListeners(4, spawn.m_seatType, GetSeatPosition(spawn.m_seatType) != 1 ? 1 : 0);
}

// Gives back clips, vehicle links and the aim reference. It does not write the type, list or world
// matrix, which lets a respawn follow from the same body.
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
    // Must come before the current vehicle is cleared, because it reaches the wheel and passenger
    // places through that pointer.
    LeaveOccupancy();
    ClearLinkedVehicle(true);
    ClearCurrentVehicle(true);
    // Both permissions stay off until Reset turns them on again, so a released character refuses
    // fire, draw and vehicle requests.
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

// Takes the place, heading and health before Release, then spawns from those copies. Only the
// heading of the old rotation survives, so a tilted character comes back upright. A forward row of
// (1, 0, 0) gives atan2(1, 0), a quarter turn.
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
