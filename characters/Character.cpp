/*
 * Runs a character's step and answers questions about its state, nearly all of which lives in
 * m_body. Update saves the old matrix, lets the car, on-foot and bike parts act, moves and settles
 * the character, then clears the step's requests and refreshes animation, view offsets and model
 * state. Requests are written between updates and last for one step. Velocity and displacement
 * come from comparing the current matrix with the previous one, so code that sets either matrix
 * also changes the reported speed. Death is stored as a health of exactly zero.
 */
#include "characters/Character.h"

#include "characters/CharacterCommon.h"
#include "characters/animation/CharacterModelRoster.h"
#include "characters/animation/Skeleton.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/PickupKinds.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/static/GroundBsp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace
{
// Depths below the ground between these two limits, both excluded, kill a character in the check
// made by Update.
constexpr float kUnderGroundMin = 0.6f;
constexpr float kUnderGroundMax = 2.5f;
// Compares the low six bits, so the check comes round once in 64 counts.
constexpr uint32_t kGroundCheckMask = 63;
// The share of the remaining distance that an offset covers in a step.
constexpr float kOffsetRate = 0.1f;
constexpr int32_t kWeaponTicksPerStep = 4;
constexpr uint8_t kGroundObjectCountdown = 30;
constexpr size_t kBoneNameLength = 43;
// The order here fixes the slots of m_boneIndices; kHeadBoneSlot has to stay the position of
// "head".
constexpr const char* kBoneWords[4] = {"skeleton", "pelvis", "head", "left_foot"};
constexpr int32_t kHeadBoneSlot = 2;
} // namespace

using namespace CharacterCommon;

// The three ride parts get pointers to this character and its body, so a Character must stay at
// the address where it was built.
Character::Character()
{
    m_body.m_heldWeapon.Clear();
    m_body.m_animationPlayer = CreateObjectOfType<AnimationPlayer>(EObjectType_AnimationPlayer);
    m_body.m_carRide.Attach(this, &m_body);
    m_body.m_onFoot.Initialise(this, &m_body);
    m_body.m_bikeRide.Attach(this, &m_body);
    Shared();
}

// Withdraws from the outside first, from the proximity lists and then the listeners, so that
// nothing is left pointing at the character. The clip handles are cleared before the animation
// player is deleted.
Character::~Character()
{
    if (ProximityListService* proximity = Proximity())
    {
        proximity->DeleteTargetRef(m_body.m_aimReference);
        // The cast selects the address of the CharacterInterface part, which can differ from the
        // address of the whole object.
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

// The low 32 bits of the object's address: constant for its lifetime, but not the same from run to
// run. Update uses it to spread the ground checks over different steps.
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

// In a vehicle the vehicle's heading counts. Otherwise the angle is in radians from +z towards +x:
// a forward of (0, 0, 1) gives 0 and (1, 0, 0) gives pi / 2.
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
    // Scales one step's movement to a second at 30 steps a second: 0.1 m in a step gives 3 m/s. A
    // jump in position shows up as speed in the same way.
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

// --- Life ---------------------------------------------------------------------------------------

void Character::ClampAndSetHealth(float health)
{
    // Written as a negated comparison so that NaN, too, ends up as 0. Values at or below
    // kDeadHealth snap to exactly 0, which is what IsDead tests for.
    if (!(health > kDeadHealth))
        health = 0.0f;
    m_body.m_health = std::min(health, m_body.m_maxHealth);
}

// Gives each of the four words the first bone whose name contains it, ignoring case. Slots without
// a match stay at -1, and the head rotations stay at identity when there is no skeleton or no head
// bone.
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
        // One byte longer than the text copied and zero-filled, so the string is terminated even
        // when a name is cut at 43 characters. A word beyond that point is not found.
        char lower[kBoneNameLength + 1] = {};
        for (size_t i = 0; i < kBoneNameLength && name[i] != '\0'; ++i)
            lower[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
        for (int32_t word = 0; word < 4; ++word)
        {
            // A filled slot is passed over, which lets a bone match a later word. With
            // "skeleton_root" followed by "skeleton_pelvis", the first takes slot 0 and the second
            // goes on to slot 1.
            if (m_body.m_boneIndices[word] >= 0 || std::strstr(lower, kBoneWords[word]) == nullptr)
                continue;
            m_body.m_boneIndices[word] = int32_t(bone);
            ++found;
            // A bone fills one slot at most, even if its name contains several of the words.
            break;
        }
    }
    const int32_t head = m_body.m_boneIndices[kHeadBoneSlot];
    if (head < 0)
        return;
    const Quaternion bind = Quaternion::FromMatrix(skeleton->GetWorldBind(uint32_t(head)));
    m_body.m_headRotations[3] = bind;
    // The conjugate, which for a unit quaternion is the inverse: slot 2 undoes the bind rotation
    // kept in slot 3.
    m_body.m_headRotations[2] = Quaternion{-bind.x, -bind.y, -bind.z, bind.w};
}

// Checks the roster and the type before changing anything, so a false result leaves the character
// as it was. The use is moved from the old type to the new one, which keeps the two calls balanced
// even if the type is the same.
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

// --- Update -------------------------------------------------------------------------------------

void Character::Move(float step, bool resetPrevious)
{
    // With the flag set, the displacement covers this move alone. Update passes false, as it has
    // saved the matrix before the ride parts ran and wants the whole step measured.
    if (resetPrevious)
        m_body.m_previousMatrix = m_body.m_worldMatrix;
    MoveStep(step);
    // Must come before the next line, which overwrites the value being kept.
    m_body.m_previousDisplacement = m_body.m_displacement;
    m_body.m_displacement = m_body.m_worldMatrix.m_rows[3].Subtract(m_body.m_previousMatrix.m_rows[3]);
}

void Character::AdvanceAnimation()
{
    if (m_body.m_animationPlayer != nullptr)
        m_body.m_animationPlayer->Update();
}

// Drops the requests of the step just handled. Update calls it on its early exit as well as on the
// normal path, or old requests would act again in the next step.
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
    // Only the request is dropped; m_crouchHeld, set by the same SetCrouch call, keeps its value.
    b.m_crouchRequest = false;
    b.m_sideRequests[0] = false;
    b.m_sideRequests[1] = false;
    b.m_targetChanged = false;
    b.m_targetObject = nullptr;
    b.m_hitByShot = false;
    b.m_entering = false;
    b.m_vehicleActionRequested = false;
    b.m_attacker = nullptr;
    // Clip requests still in state 0 go to state 3, and those in other states are left alone.
    for (auto& layer : b.m_clipRequests)
        for (CharacterBody::ClipRequest& request : layer)
            if (request.m_state == 0)
                request.m_state = 3;
}

// The order matters: the previous matrix is saved before anything can move the character, requests
// are cleared after the ride parts have run, and the offsets come after movement and health are
// settled for the step.
void Character::Update()
{
    CharacterBody& b = m_body;
    PlayerShared& shared = Shared();
    const bool player = b.m_list == kPlayerList;
    if (player)
    {
        shared.m_inputLock = false;
        // Shifts the last step's matrix and facing back before taking the new ones, so the shared
        // state holds two successive steps.
        shared.m_previous = shared.m_current;
        shared.m_current = b.m_worldMatrix;
        shared.m_previousFacing = shared.m_facing;
        shared.m_facing = b.m_turnLimiter.GetFacing();
    }
    b.m_lastStepTime = float(NowSeconds());
    // Advanced by characters on the player's list only, yet it also paces the ground check of the
    // others below.
    if (player)
        ++shared.m_stepCounter;
    if (b.m_worldMatrix.m_rows[3].y < kDeathHeight)
        b.m_health = 0.0f;
    // Saved ahead of the ride updates, so that any movement they make counts towards this step's
    // displacement and velocity.
    b.m_previousMatrix = b.m_worldMatrix;
    b.m_carRide.Update(kStepSeconds);
    b.m_onFoot.Update();
    b.m_bikeRide.Update(kStepSeconds);
    // Four ticks for each character step: at the 30 steps a second that GetVelocity uses, this
    // makes 120 weapon ticks a second.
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
        // Set again after the decrement above, so HasPoseRequest stays true for the player between
        // updates.
        b.m_poseCountdown = 1;
    }
    else if (!b.m_atRest && (IsUncontrolled() || IsDead() || b.m_groundObject != nullptr || b.m_poseCountdown > 0))
    {
        // Standing on an object sets the count to 30 each step. After stepping off it falls to 29,
        // 28 and so on, so settling goes on for 29 more steps. Without an object a running count
        // is kept and 0 becomes 1, which asks for a pose in this step only.
        b.m_poseCountdown =
            b.m_groundObject != nullptr ? kGroundObjectCountdown : (b.m_poseCountdown == 0 ? 1 : b.m_poseCountdown);
        SettleOther();
    }
    // True when the low six bits of identity and counter agree. A character whose bits are 16 is
    // checked at counts 16, 80 and 144, which spreads the ground queries over the steps.
    if (!player && ((GetIdentity() ^ shared.m_stepCounter) & kGroundCheckMask) == 0)
    {
        if (GroundBsp* ground = GroundBsp::GetMade())
        {
            const Vector4& position = b.m_worldMatrix.m_rows[3];
            const float height = ground->QueryGround(position).m_groundHeight;
            // On this path the animation, turn limiter, offsets and model availability are not
            // updated for the step.
            if (height <= GroundBsp::kNoGround)
            {
                // Nothing there: the step ends here, but its requests do not replay next step.
                ClearRequests();
                return;
            }
            // Positive when the character is under the ground. With the ground at 10, a height of
            // 9 gives 1.0 and kills, while 9.5 gives 0.5 and 7 gives 3.0, both outside the limits.
            const float below = height - position.y;
            if (below > kUnderGroundMin && below < kUnderGroundMax)
                b.m_health = 0.0f;
        }
    }
    // A request made from here on, for instance during the animation update, is not wiped until
    // the next step has had the chance to use it.
    ClearRequests();
    AdvanceAnimation();
    b.m_turnLimiter.Step(GetHeading());
    UpdateOffsets();
    UpdateModelAvailability();
}

// Chooses target offsets from the character's situation, then moves the current offsets part of
// the way there, so a change of stance does not make them jump. A branch that leaves a target
// unset keeps the one from an earlier step.
void Character::UpdateOffsets()
{
    CharacterBody& b = m_body;
    b.m_previousEyeOffset = b.m_eyeOffset;
    b.m_previousCentreOffset = b.m_centreOffset;
    if (b.m_modelState.HasSpecialPoints())
    {
        // Only the eye target is set here; the centre keeps its last target.
        b.m_eyeOffsetTarget = Vector4{-0.1f, b.m_modelState.GetHeadHeight() + 0.25f, 0.0f, 0.0f};
    }
    else if (b.m_currentVehicle != nullptr)
    {
        // With a vehicle set, the character still counts as standing while placing, on foot or
        // getting out.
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
            // Kinds 0 and 2 use the standing offsets, 1 and 3 the crouched ones.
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
    // Covers a tenth of the gap each step: from 0 towards 1 the offset goes 0.1, 0.19, 0.271. It
    // slows as it gets closer.
    b.m_eyeOffset = b.m_eyeOffset.Add(b.m_eyeOffsetTarget.Subtract(b.m_eyeOffset).Scale(kOffsetRate));
    b.m_centreOffset = b.m_centreOffset.Add(b.m_centreOffsetTarget.Subtract(b.m_centreOffset).Scale(kOffsetRate));
}

// Availability is 2 for a model that is not resident, 0 for one that is resident and wanted, and 1
// for one that is resident but no longer wanted. The no-roster case counts as not resident.
void Character::UpdateModelAvailability()
{
    CharacterBody& b = m_body;
    const CharacterModelRoster* const roster = Roster();
    // Also needs the character to be without a vehicle or on a motorbike; in any other vehicle the
    // flag is false.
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
        // Lowers readiness by the step's length, so it takes about a second to go from 1 to 0,
        // where it is held.
        b.m_modelReadiness = std::max(0.0f, b.m_modelReadiness - kStepSeconds);
        b.m_modelAvailability = 1;
    }
}

// --- Requests and small queries -------------------------------------------------------------------

void Character::SetMatrix(const Matrix44& matrix)
{
    // Leaves the previous matrix alone, so velocity is still measured from the older position.
    // With previous x = 0 and current x = 1, setting x = 3 gives a velocity of 90 here, but 60
    // through SetMatrixKeepPrevious.
    m_body.m_worldMatrix = matrix;
}

void Character::SetMatrixKeepPrevious(const Matrix44& matrix)
{
    m_body.m_previousMatrix = m_body.m_worldMatrix;
    m_body.m_worldMatrix = matrix;
}

// Keeps the direction in the ground plane with w at 0. A sloping input keeps its full length: (3,
// 4, 0) has length 5 and becomes (5, 0, 0).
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
        // A purely vertical direction has no flat part to scale, so it becomes zero instead of
        // dividing by zero.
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

// Acts on player 0, whichever character it is called on, and does nothing without a world or a
// player.
void Character::RequestRecoveryOfPlayer()
{
    GameWorld* const world = GameWorld::Get();
    if (PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr)
        player->RequestRecovery();
}

// Changes something only on foot. The returned ride mode tells the caller whether it did.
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
    // With no weapon held, the answer falls back to the pistol pickup.
    return HasHeldWeapon() ? PickupKindOfWeapon(GetHeldWeaponType()) : int32_t(EPickupKind_Pistol);
}

int32_t Character::GetHeldWeaponModel() const
{
    return m_body.m_heldWeapon.GetModelNumber();
}

// Returns null for no weapon, otherwise a pointer into this character's own body. The pointer is
// writable even though the method is const, and must not outlive the character.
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

// True for an explicit request and also while the countdown kept by Update is running.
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

// Groups the on-foot full-body modes into the kinds that UpdateOffsets reads; while riding, or in
// a mode not listed, the kind is 0.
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

// Covers the modes of kinds 1 and 3 but not mode 8. Unlike GetCrouchKind it does not look at the
// ride mode.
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

// The on-foot part's velocity, or zero in the other ride modes.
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
    // An exact comparison is enough because the code here that kills writes 0.0f itself.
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
    // Without a vehicle the stored seat type is ignored and -2 is returned.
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
    // No animation player means no events, so the mask is empty.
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

// Runs during static initialisation and registers the factory under EObjectType_Character, so a
// character can be created by type id and handled through CharacterInterface.
static const StaticRegistration s_registration{
    [] { RegisterObjectType(&CreateOnHeap<Character, CharacterInterface>, EObjectType_Character); }};
