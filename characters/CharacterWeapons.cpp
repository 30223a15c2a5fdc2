// The character's weapon, its requests to draw, aim, fire, reload and holster, its aim reference
// and auto-aim, and its looking.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "core/maths/MathsConstants.h"
#include "core/registry/ServiceTable.h"
#include "vehicle_use/weapons/AimWindow.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <cmath>

namespace
{
// Compared with squared lengths, so it stands for a length of about 0.003.
constexpr float kMinimumSquared = 0.00001f;
// One search serves all characters. While it is null, no auto-aim target is found.
Character::AutoAimSearch s_autoAimSearch = nullptr;

/// The camera's forward row with no height, normalised; false without a camera or a level row.
bool LevelCameraForward(Vector4& out)
{
    const Camera* const camera = GetCurrentCamera();
    if (camera == nullptr)
        return false;
    // The view looks along the matrix's negative third row.
    Vector4 forward = camera->GetMatrix().m_rows[2].Negate3();
    forward.y = 0.0f;
    forward.w = 0.0f;
    // A camera looking straight up or down has almost nothing left once its height is removed, and
    // normalising that would give a meaningless direction.
    if (forward.Dot3(forward) <= kMinimumSquared)
        return false;
    out = forward.SetNormalised3();
    return true;
}

// Unlike LevelCameraForward, this keeps the height. On a false return the forward vector may
// already have been written, so callers must not use it.
bool CameraFrame(Vector4& position, Vector4& forward)
{
    const Camera* const camera = GetCurrentCamera();
    if (camera == nullptr)
        return false;
    const Matrix44 matrix = camera->GetMatrix();
    forward = matrix.m_rows[2].Negate3();
    forward.w = 0.0f;
    if (forward.Dot3(forward) <= kMinimumSquared)
        return false;
    forward.SetNormalised3();
    position = matrix.m_rows[3];
    return true;
}
} // namespace

// Keeps the pointer, not a copy, until the request is dealt with or Reset drops it. The weapon
// must therefore live that long.
void Character::RequestDrawWeapon(Weapon* weapon)
{
    if (weapon != nullptr && m_body.m_weaponsAllowed)
        m_body.m_pendingWeapon = weapon;
}

void Character::RequestAim()
{
    if (HasHeldWeapon())
        m_body.m_aimRequest = true;
}

void Character::RequestHolster()
{
    if (HasHeldWeapon())
        m_body.m_holsterRequest = true;
}

void Character::RequestWeaponOut()
{
    if (HasHeldWeapon())
        m_body.m_weaponOutRequest = true;
}

// Needs the weapon permission as well as a weapon in hand, where aiming and holstering need just
// the weapon. The details are stored beside the flag, so a later call before it is handled
// replaces them.
void Character::RequestFireAt(int32_t kind, float value, float distance)
{
    if (!HasHeldWeapon() || !m_body.m_weaponsAllowed)
        return;
    m_body.m_fireKind = kind;
    m_body.m_fireDistance = distance;
    m_body.m_fireRequest = true;
    m_body.m_fireValue = value;
}

void Character::RequestReload()
{
    if (HasHeldWeapon() && m_body.m_weaponsAllowed)
        m_body.m_reloadRequest = true;
}

void Character::ClearHeldWeapon()
{
    m_body.m_heldWeapon.Clear();
}

void Character::SetTargetObject(const void* object)
{
    m_body.m_targetObject = object;
    // Raised on each call, even when the same object is set again.
    m_body.m_targetChanged = true;
}

void Character::SetAimPoint(const Vector4& point)
{
    // After Release there is no aim reference until the next Reset, so setting a point then has no
    // effect.
    if (m_body.m_aimReference != nullptr)
        m_body.m_aimReference->SetPoint(point);
}

void Character::SetAimReference(TargetRef* reference)
{
    if (m_body.m_aimReference != nullptr)
        m_body.m_aimReference->Assign(reference);
}

void Character::GetAimReference(TargetRef*& out) const
{
    out = m_body.m_aimReference;
}

void Character::ReleaseAim(bool stopLook)
{
    TargetRef* const aim = m_body.m_aimReference;
    if (stopLook)
    {
        if (IsLooking())
        {
            const TargetRef* const look = GetLookTarget();
            // The look ends only if it follows the aim's own target; a look at something else
            // carries on. The comparison must precede the aim's reset below, which would leave
            // nothing to compare.
            if (look != nullptr && aim != nullptr && look->Equals(*aim))
                StopLooking(false);
        }
        else
        {
            StopLooking(true);
        }
    }
    if (aim != nullptr)
        aim->Reset();
}

// Drops the aim once a test fails: a weapon in hand or changing, a dead target's grace time, the
// reach, the camera angle and, in a vehicle, the seat's own ranges.
void Character::UpdateAim(bool checkCamera)
{
    CharacterBody& b = m_body;
    TargetRef* const aim = b.m_aimReference;
    if (aim == nullptr || !aim->IsSet())
        return StopLooking(false);
    if (!HasHeldWeapon() && !IsChangingWeapon())
        return ReleaseAim(true);
    // A dead target is not dropped at once. Its spare value grows by a step per update, and the
    // aim is released on the first update that finds it at 1 or more.
    if (aim->GetHealth() == 0.0f)
    {
        if (aim->m_spare >= 1.0f)
            return ReleaseAim(true);
        aim->m_spare += kDeadAimStep;
    }
    const Vector4 target = aim->GetSmoothedPosition();
    Vector4 position;
    GetPosition(position);
    const Vector4 d = target.Subtract(position);
    const float length = d.Length4();
    if (length == 0.0f || length > kAimReach)
        return ReleaseAim(true);
    // The limit is the lowest cosine allowed between camera and target: 0.75 is about 41 degrees,
    // -0.5 is 120 degrees at the wheel, and -1 means no limit.
    float limit = b.m_moveFlag ? -1.0f : 0.75f;
    if (b.m_currentVehicle != nullptr)
        limit = b.m_seatPosition == 1 ? -0.5f : -1.0f;
    // With no limit the aim is kept here, so the camera and seat range tests below are not reached
    // for those seats.
    if (limit <= -1.0f)
        return;
    Vector4 u{d.x, 0.0f, d.z, 0.0f};
    // A target almost straight above or below keeps its tiny vector. Its dot product is then near
    // 0, which fails the 0.75 limit but passes -0.5.
    if (u.Dot3(u) > kMinimumSquared)
        u.SetNormalised3();
    Vector4 camera;
    if (checkCamera && LevelCameraForward(camera) && limit > camera.Dot3(u))
        return ReleaseAim(true);
    if (b.m_currentVehicle != nullptr && !CanAimAt(target))
        ReleaseAim(true);
}

bool Character::CanAimAt(const Vector4& point) const
{
    // In a car the seat's aim ranges decide, measured from the eye in the character's frame.
    if (GetRideMode() != ERideMode_Car)
        return true;
    const Matrix44& frame = m_body.m_worldMatrix;
    Vector4 eye;
    GetEyePoint(eye);
    const Vector4 offset = eye.Subtract(frame.m_rows[3]);
    // Dot products with the matrix rows turn the world offset into the character's own axes. An
    // eye 1.5 above an upright character gives (0, 1.5, 0).
    const Vector4 origin{frame.m_rows[0].Dot3(offset), frame.m_rows[1].Dot3(offset), frame.m_rows[2].Dot3(offset), 1.0f};
    return m_body.m_carRide.CanAimAt(frame, point, Vector4{origin.x, origin.y, origin.z, 0.0f}, false);
}

bool Character::CanAimAtObject(const PositionedObject* object) const
{
    if (GetRideMode() != ERideMode_Car)
        return true;
    // In a car the one object refused is the vehicle the character rides. Just the addresses are
    // compared, and null passes.
    if (object != nullptr && object == reinterpret_cast<const PositionedObject*>(m_body.m_currentVehicle))
        return false;
    return true;
}

void Character::GetSeatedAimLimits(AimWindow& out) const
{
    out = AimWindow{};
    out.m_tilt = 0.0f;
    out.m_rangeLimited = true;
    out.m_secondFlag = false;
    out.m_scoreValue1 = 1.0f;
    out.m_minimumRange = 0.0f;
    out.m_maximumRange = 100.0f;
    out.m_scoreValue2 = 1.0f;
    out.m_sideMode = 0;
    out.m_weight = 0.35f;
    // The bike is tested first, so its window applies whatever the seat. Taken as radians, the
    // edges run from about -58.5 to 88.5 degrees.
    if (GetRideMode() == ERideMode_Bike)
    {
        out.m_edgeA = -1.0210177f;
        out.m_edgeB = 1.5446165f;
        out.m_finalYaw = 0.0f;
    }
    else if (m_body.m_seatPosition == 1)
    {
        out.m_edgeA = -2.0682151f;
        out.m_edgeB = 0.4974189f;
        out.m_finalYaw = -0.7853982f;
    }
    else if (m_body.m_seatPosition == 2)
    {
        out.m_edgeA = -0.4974189f;
        out.m_edgeB = 3.1154127f;
        out.m_finalYaw = 0.7853982f;
    }
    else
    {
        out.m_edgeA = -3.1154127f;
        out.m_edgeB = 3.1154127f;
        out.m_finalYaw = 0.0f;
    }
}

// Looks for a new target and replaces the aim with the result. A weapon still waiting to be drawn
// is enough, so the target can be ready before the weapon is out.
bool Character::AcquireAutoAimTarget()
{
    CharacterBody& b = m_body;
    if ((!HasHeldWeapon() && b.m_pendingWeapon == nullptr) || b.m_aimReference == nullptr)
        return false;
    Vector4 cameraPosition;
    Vector4 cameraForward;
    Vector4 eye;
    GetEyePoint(eye);
    bool found = false;
    if (s_autoAimSearch != nullptr && CameraFrame(cameraPosition, cameraForward))
    {
        TargetRef chosen;
        AimWindow window;
        GetSeatedAimLimits(window);
        // The window limits the search just in a vehicle; on foot the search gets null instead.
        found = s_autoAimSearch(eye, cameraPosition, cameraForward, b.m_currentVehicle != nullptr ? &window : nullptr,
                                b.m_worldMatrix, b.m_currentVehicle, b.m_list, chosen);
        if (found)
            b.m_aimReference->Assign(&chosen);
    }
    // Failing for want of a search, a camera or a target also drops the previous aim, so the old
    // target is not kept as a fallback.
    if (!found)
    {
        b.m_aimReference->Reset();
        StopLooking(false);
    }
    return found;
}

void Character::SetAutoAimSearch(AutoAimSearch search)
{
    s_autoAimSearch = search;
}

void Character::UpdateAutoAim(float /*a*/, float /*b*/)
{
    // The auto-aim keeps no state between its searches, so a held target is kept as it is.
}

// Turns the head towards a reference, unless the draw mode is 2. Rotation slots 0 and 2 give the
// start and rest poses, each multiplied by slot 3 first. A bike rider gets a cone limit of its
// own, while LookAtPoint uses the common one in every ride mode.
void Character::LookAt(TargetRef* reference, float time)
{
    CharacterBody& b = m_body;
    if (b.m_drawMode == 2)
        return;
    const Quaternion bind = b.m_headRotations[3];
    const Quaternion start = b.m_headRotations[0].Multiply(bind);
    const Quaternion rest = b.m_headRotations[2].Multiply(bind);
    const float limit = GetRideMode() == ERideMode_Bike ? kBikeLookConeLimit : kLookConeLimit;
    b.m_lookAt.LookAtTarget(reference, start, rest, time, true, limit);
}

void Character::LookAtPoint(const Vector4& point, float time)
{
    CharacterBody& b = m_body;
    if (b.m_drawMode == 2)
        return;
    const Quaternion bind = b.m_headRotations[3];
    b.m_lookAt.LookAtPoint(point, b.m_headRotations[0].Multiply(bind), b.m_headRotations[2].Multiply(bind), time,
                           true, kLookConeLimit);
}

void Character::StopLooking(bool immediate)
{
    m_body.m_lookAt.EndLook(immediate);
}

bool Character::IsLooking() const
{
    return m_body.m_lookAt.IsLooking(true);
}

TargetRef* Character::GetLookTarget() const
{
    return m_body.m_lookAt.GetTarget();
}

Matrix44 Character::GetLookMatrix(const Matrix44& drawMatrix)
{
    CharacterBody& b = m_body;
    return b.m_lookAt.GetHeadMatrix(drawMatrix, b.m_eyeOffsetTarget, b.m_headRotations[3], b.m_headRotations[3]);
}

Vector4 Character::GetLookDirection(const Matrix44& drawMatrix)
{
    CharacterBody& b = m_body;
    // The result is also stored in the body, so this call changes state and replaces the direction
    // from the last one.
    b.m_headLook = b.m_lookAt.GetLookDirection(drawMatrix, b.m_eyeOffsetTarget, b.m_headRotations[3],
                                               b.m_headRotations[3]);
    return b.m_headLook;
}
