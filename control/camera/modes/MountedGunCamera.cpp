/*
 * Drives the camera and the player's character while the character mans a gun on a vehicle's seat
 * point. Start takes hold of the character, swaps the player's weapons for a loadout and sets the
 * angles; the destructor undoes this. Each Update reads look input into target angles, eases the
 * pitch and yaw after them, builds the camera from the eased angles and turns the character with
 * the yaw. The aim goes out through the shared MountedGunState and the character's aim reference.
 * ApplyToView blends the last two step matrices, so Update belongs once in each step.
 */
#include "control/camera/modes/MountedGunCamera.h"

#include "control/camera/modes/CameraProbe.h"
#include "control/camera/modes/CameraProfile.h"
#include "control/camera/modes/CameraViewParameters.h"
#include "control/camera/modes/MainCamera.h"
#include "control/camera/modes/VehicleCameraData.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/input/InputActions.h"
#include "core/input/InputContext.h"
#include "core/input/InputService.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ServiceTable.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/levels/LevelData.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTurnRise = 0.012f;
constexpr float kLookLimit = 2.0f;
constexpr float kMouseShare = 0.5f;
constexpr float kLeastPitchTarget = -40.0f;
constexpr float kGreatestPitchTarget = 20.0f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kPitchTargetToRadians = 0.01754386f;
constexpr float kFrameDegreesToRadians = 0.017455555f;
constexpr float kPitchAboveTarget = 13.0f;
constexpr float kPitchBelowTarget = 15.0f;
constexpr float kLeastPitch = -25.0f;
constexpr float kGreatestPitch = 7.0f;
constexpr float kEase = 0.02f;
constexpr float kOrientationEase = 0.06f;
constexpr float kOffsetBack = -2.0f;
constexpr float kLowPitchPull = 0.035f;
constexpr float kLowPitchPullMost = 1.8f;
constexpr float kViewReach = 100.0f;
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
const Vector4 kStartEye{0.0f, 10.0f, 0.0f, 1.0f};
/// Clips of the loadout's first weapon (unlimited) and of its second.
constexpr int32_t kFirstClips = 2;
constexpr int32_t kSecondClips = 10;

/// An angle in degrees wrapped into [0, 360).
float WrapDegrees(float angle)
{
    angle = std::fmod(angle, 360.0f);
    return angle < 0.0f ? angle + 360.0f : angle;
}

/// b − a in degrees, wrapped into [−180, 180).
float DegreesBetween(float a, float b)
{
    // Adding 180 before the wrap and taking it off afterwards gives the short way round: from 350
    // to 10, 10 − 350 + 180 = −160 wraps to 200, which leaves 20 rather than −340.
    return WrapDegrees(b - a + 180.0f) - 180.0f;
}

/// The rotation rows of a matrix without its position.
Matrix44 RotationOf(const Matrix44& matrix)
{
    Matrix44 rotation = matrix;
    rotation.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    return rotation;
}

/// Raised about the side axis: a positive angle tips the forward row upwards.
Matrix44 TurnAboutSide(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix44 m = Matrix44::Identity();
    m.m_rows[1] = Vector4{0.0f, c, -s, 0.0f};
    m.m_rows[2] = Vector4{0.0f, s, c, 0.0f};
    return m;
}

OverlayManager* Overlays()
{
    return GetService<OverlayManager>(EService_OverlayManager);
}

void ShowWeaponDisplay(bool shown)
{
    if (OverlayManager* overlays = Overlays())
        overlays->SetWeaponDisplayShown(shown);
}

PlayerWeaponStore* WeaponsOf(PlayerObject* player)
{
    return player != nullptr ? player->GetWeaponStore() : nullptr;
}
} // namespace

std::array<int32_t, 2> MountedGunCamera::LoadoutTypes(int32_t era)
{
    return era == 0 ? std::array<int32_t, 2>{4, 6} : std::array<int32_t, 2>{11, 13};
}

const PositionedObject* MountedGunCamera::AttachedVehicle() const
{
    const PositionedObject* vehicle = nullptr;
    if (m_character != nullptr)
        m_character->GetAttachedVehicle(vehicle);
    return vehicle;
}

bool MountedGunCamera::Start()
{
    PlayerObject* const player = MainCamera::FindPlayer();
    CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
    // Nothing has been stored or changed up to here, so after a refused first Start m_character is
    // null and both Update and the destructor do nothing.
    if (character == nullptr || !character->IsOnSeatPoint())
        return false;
    m_player = player;
    m_character = character;
    character->SetVehicleActionsAllowed(false);

    m_current.MakeLookAt(kStartEye, Vector4{0.0f, 10.0f, 50.0f, 1.0f}, kUp);
    m_previous = m_current;
    if (const PositionedObject* vehicle = AttachedVehicle())
    {
        Matrix44 matrix;
        vehicle->GetMatrix(matrix);
        // Aim eases m_orientation by a small share each step; starting at the vehicle's own
        // orientation spares the view a long swing from identity.
        m_orientation = Quaternion::FromMatrix(matrix);
    }
    MountedGunState& shared = MountedGunState::Get();
    shared.m_aimDirection = kStartEye;
    shared.m_cameraPosition = kStartEye;
    shared.m_active = true;

    m_offset = Vector4{-0.65f, 1.3f, kOffsetBack, 1.0f};
    m_pitch = m_pitchTarget = 0.0f;
    m_yaw = m_yawTarget = 180.0f;
    m_turnSpeed = kLeastTurnSpeed;

    m_context = CreateObjectOfType<InputContext>(EObjectType_InputContext);
    if (m_context != nullptr)
        m_context->Init(0, EObjectType_WeaponInputDescriberA);

    ShowWeaponDisplay(false);
    LendLoadout();
    return true;
}

void MountedGunCamera::LendLoadout()
{
    PlayerWeaponStore* const weapons = WeaponsOf(m_player);
    if (weapons == nullptr)
        return;
    // The notes must be complete before Clear empties the store, since GiveBackWeapons rebuilds
    // the inventory from m_noted.
    for (int32_t type = 0; type < kWeaponTypes; ++type)
    {
        NotedWeapon& noted = m_noted[static_cast<size_t>(type)];
        noted.m_owned = weapons->Owns(type);
        noted.m_ammunition = noted.m_owned ? weapons->GetAmmunition(type) : 0;
        noted.m_unlimited = noted.m_owned && weapons->IsUnlimited(type);
    }
    m_character->RequestHolster();
    weapons->Clear();
    const std::array<int32_t, 2> loadout = LoadoutTypes(LevelData::Get().GetLevelEra());
    weapons->AddWeapon(loadout[0], kFirstClips, true);
    weapons->AddWeapon(loadout[1], kSecondClips, false);
    m_loanedType = loadout[1];
}

MountedGunCamera::~MountedGunCamera()
{
    if (m_character == nullptr)
        return;
    m_character->SetVehicleActionsAllowed(true);
    m_character->RequestVehicleAction(1, 0, 0);
    ShowWeaponDisplay(true);
    m_character->RequestHolster();
    MountedGunState::Get().m_active = false;
    DeleteObject(m_context);
    GiveBackWeapons();
}

void MountedGunCamera::GiveBackWeapons()
{
    PlayerWeaponStore* const weapons = WeaponsOf(m_player);
    if (weapons == nullptr)
        return;
    // The count has to be read before Clear empties the store. It is handed over by GiveAmmo at
    // the end, after the player's own weapons are restored.
    const int32_t remaining = m_loanedType >= 0 ? weapons->GetAmmunition(m_loanedType) : 0;
    weapons->Clear();
    for (int32_t type = 0; type < kWeaponTypes; ++type)
    {
        const NotedWeapon& noted = m_noted[static_cast<size_t>(type)];
        if (noted.m_owned)
            weapons->Restore(type, noted.m_ammunition, noted.m_unlimited);
    }
    if (m_loanedType >= 0)
        weapons->GiveAmmo(m_loanedType, remaining);
}

void MountedGunCamera::SetLook(const Vector4& position, const Vector4& target)
{
    // The old matrix moves to m_previous even when the look below is refused; the blend then rests
    // between two equal matrices instead of repeating the last movement.
    m_previous = m_current;
    // A look from a point onto itself has no direction: the matrix stays.
    if (target.Subtract(position).Length3() > 0.0f)
        m_current.MakeLookAt(position, target, kUp);
}

void MountedGunCamera::Update()
{
    if (m_character == nullptr || !m_character->IsOnSeatPoint())
        return;
    // A dead character takes no more look input, yet the easing and aiming below go on towards the
    // last targets.
    if (!m_character->IsDead())
        Turn();

    // Looking down slides the camera forward: at pitch −20 the pull is 20 × 0.035 = 0.7, so z goes
    // from −2 to −1.3. The pitch used is the one before this step's easing.
    m_offset.z = m_pitch < 0.0f ? kOffsetBack + std::min(-m_pitch * kLowPitchPull, kLowPitchPullMost) : kOffsetBack;
    // Closes 2 percent of the gap per step: from 0 towards 10 the first step gives 0.2. The target
    // may run to −40 or 20, but the pitch itself stops at −25 and 7.
    m_pitch = std::clamp(m_pitch + (m_pitchTarget - m_pitch) * kEase, kLeastPitch, kGreatestPitch);
    m_yaw = WrapDegrees(m_yaw + DegreesBetween(m_yaw, m_yawTarget) * kEase);

    Aim();

    if (const PositionedObject* vehicle = AttachedVehicle())
    {
        // The yaw is relative to the vehicle, so the heading is added; at the starting yaw of 180
        // the character faces opposite to the vehicle's heading. Its position is read back and
        // kept.
        Matrix44 matrix = Matrix44::TurnAboutY(vehicle->GetHeading() + m_yaw * kDegreesToRadians);
        Vector4 position;
        m_character->GetPosition(position);
        matrix.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
        m_character->SetMatrix(matrix);
    }
}

void MountedGunCamera::Turn()
{
    m_lookX = 0.0f;
    m_lookY = 0.0f;
    if (m_context != nullptr)
    {
        m_context->Update();
        m_lookX = m_context->GetActionValue(EInputAction_Character_Look_LeftRight);
        // The action's vertical value is negated while the mouse's is added as it comes; the
        // inversion setting then acts on their clamped sum, so it flips both.
        m_lookY = -m_context->GetActionValue(EInputAction_Character_Look_UpDown);
    }
    if (const auto* input = GetService<InputService>(EService_InputService))
    {
        m_lookX += input->MouseMotionX() * kMouseShare;
        m_lookY += input->MouseMotionY() * kMouseShare;
    }
    m_lookX = std::clamp(m_lookX, -kLookLimit, kLookLimit);
    m_lookY = std::clamp(m_lookY, -kLookLimit, kLookLimit);
    if (CameraProfile::Get().IsLookInverted())
        m_lookY = -m_lookY;
    // The speed climbs by 0.012 for each step with input, from 0.15 to its cap of 0.7 in about 46
    // steps; one step without input resets it. At the cap, a full look of 2 moves a target by 1.4
    // degrees a step.
    if (m_lookX == 0.0f && m_lookY == 0.0f)
        m_turnSpeed = kLeastTurnSpeed;
    else
        m_turnSpeed = std::min(m_turnSpeed + kTurnRise, kGreatestTurnSpeed);

    m_pitchTarget += m_lookY * m_turnSpeed;
    m_yawTarget = WrapDegrees(m_yawTarget - m_lookX * m_turnSpeed);
    // Positive when the yaw is ahead of its target. The yaw is held between 8 degrees behind and
    // 22 ahead: with the target at 100, a yaw of 130 is pulled to 122 and one of 85 to 92.
    const float fromTarget = DegreesBetween(m_yawTarget, m_yaw);
    if (fromTarget < -kYawBehind)
        m_yaw = WrapDegrees(m_yawTarget - kYawBehind);
    else if (fromTarget > kYawAhead)
        m_yaw = WrapDegrees(m_yawTarget + kYawAhead);
    m_pitchTarget = std::clamp(m_pitchTarget, kLeastPitchTarget, kGreatestPitchTarget);
    MountedGunState::Get().m_pitchTarget = m_pitchTarget * kPitchTargetToRadians;
    // With the target at −40 this window ends at −27, below the −25 that Update allows; Update's
    // clamp runs later and decides.
    m_pitch = std::clamp(m_pitch, m_pitchTarget - kPitchBelowTarget, m_pitchTarget + kPitchAboveTarget);
}

void MountedGunCamera::Aim()
{
    const PositionedObject* const vehicle = AttachedVehicle();
    if (vehicle != nullptr)
    {
        Matrix44 matrix;
        vehicle->GetMatrix(matrix);
        // Takes 6 percent of the remaining turn per step, so the view follows the vehicle's
        // tilting softly. Without a vehicle the last orientation stays.
        m_orientation = m_orientation.Slerp(Quaternion::FromMatrix(RotationOf(matrix)), kOrientationEase);
    }
    Matrix44 attach;
    m_character->GetAttachMatrix(attach, 1.0f);
    const Vector4 attachPoint = attach.m_rows[3];

    const Matrix44 frame = Matrix44::Multiply(
        Matrix44::Multiply(TurnAboutSide(m_pitch * kFrameDegreesToRadians), Matrix44::TurnAboutY(m_yaw * kFrameDegreesToRadians)),
        Matrix44::FromQuaternionAndPosition(m_orientation, Vector4{0.0f, 0.0f, 0.0f, 1.0f}));
    Vector4 camera = attachPoint.Add3(frame.TransformDirection(m_offset));
    camera.w = 1.0f;
    Vector4 view = camera.Add3(frame.TransformDirection(Vector4{0.0f, 0.0f, kViewReach, 0.0f}));
    view.w = 1.0f;
    SetLook(camera, view);
    MountedGunState& shared = MountedGunState::Get();
    shared.m_cameraPosition = camera;
    Vector4 direction = view.Subtract(camera);
    direction.w = 0.0f;
    direction.SetNormalised3();
    shared.m_aimDirection = direction;

    const auto* const body = dynamic_cast<const VehicleBody*>(vehicle);
    const void* const ignored = body != nullptr ? VehicleCameraData::GetCollisionOwner(*body) : nullptr;
    CameraRayHit hit;
    float distance = kAimReach;
    if (CameraProbeWorld::Get().CastRay(camera, direction, kAimReach, ignored, kAimGroupMask, hit))
        distance = hit.m_distance;
    // A miss leaves the full reach of 100; a hit at 1 is moved out to 2.5, so the aim point keeps
    // a least distance from the camera.
    distance = std::clamp(distance, kNearestAim, kAimReach);
    Vector4 aimPoint = camera.Add3(direction.Scale3(distance));
    aimPoint.w = 1.0f;
    shared.m_aimPoint = aimPoint;
    m_aim.SetPoint(aimPoint);
    m_character->SetAimReference(&m_aim);
}

void MountedGunCamera::ApplyToView(CameraViewParameters& view)
{
    view.m_viewMatrix = Matrix44::Blend(m_previous, m_current, CameraClockFraction(), 1, 2);
    // Replaces the step position stored by Aim with the blended one, so the shared state matches
    // the view matrix handed out here.
    MountedGunState::Get().m_cameraPosition = view.m_viewMatrix.m_rows[3];
}
