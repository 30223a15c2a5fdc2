/*
 * Follows a character on foot from behind its eye. Attach seeds the yaw and matrices; each Update
 * then places the camera from the yaw, eye and facing, lets TurnYaw change the yaw, adjusts the
 * distance through the collision rig and has LiftWhenTooClose raise a camera that is nearly over
 * the character. Because the position is worked out before TurnYaw runs, a turn shows in the next
 * step. Update keeps the former matrix in m_previous, and ApplyToView blends from it to the
 * current one.
 */
#include "control/camera/modes/OnFootCamera.h"

#include "control/camera/modes/CameraViewParameters.h"
#include "control/camera/modes/CharacterCameraSupport.h"
#include "control/camera/modes/MainCamera.h"
#include "control/input/InputActionMap.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/input/InputService.h"
#include "core/maths/MathsConstants.h"
#include "core/registry/ServiceTable.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kFreeAimOffset = 0.3f;
constexpr float kLeastMove = 0.001f;
constexpr float kFollowRate = 0.3f;
constexpr float kAimTurnRate = 0.05f;
constexpr float kLookRate = 0.03f;
constexpr float kMouseRate = 0.005f;
constexpr float kEaseOut = 0.03f;
constexpr float kPullIn = 0.3f;
constexpr float kFieldOfViewRate = 0.05f;
constexpr float kFarLook = 1000.0f;
constexpr float kDropStart = 0.3f;
constexpr float kDrop = 0.4f;
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
const char* const kLookAction = "Character_Look_LeftRight";

/// The too-close band: threshold, band width and height above the feet.
struct CloseBand
{
    float m_threshold;
    float m_band;
    float m_height;
};


float WrapAngle(float angle)
{
    while (angle > kPi)
        angle -= kTwoPi;
    while (angle < -kPi)
        angle += kTwoPi;
    return angle;
}

InputService* Input()
{
    return GetService<InputService>(EService_InputService);
}

void ClearMouse()
{
    if (InputService* input = Input())
        input->ClearMouseMotion();
}

bool HasLookBinding()
{
    return GetGlobalActionMap().HasActionText(kLookAction);
}


PlayerLookState ReadLookState()
{
    const PlayerObject* player = MainCamera::FindPlayer();
    return player != nullptr ? player->GetLookState() : PlayerLookState{};
}

bool IsAimReferenceSet(const CharacterInterface& character)
{
    TargetRef* reference = nullptr;
    character.GetAimReference(reference);
    return reference != nullptr && reference->IsSet();
}
} // namespace

void OnFootCamera::Attach(CharacterInterface* character, float /*ignored*/, bool snap)
{
    m_character = character;
    if (character != nullptr)
    {
        m_previous = CharacterEyeMatrix(*character);
        m_lastEye = m_previous.m_rows[3];
    }
    m_current = m_previous;
    if (snap && character != nullptr)
    {
        m_yaw = character->GetHeading();
    }
    else
    {
        const Camera* camera = GetCurrentCamera();
        const Matrix44 matrix = camera != nullptr ? camera->GetMatrix() : Matrix44::Identity();
        m_yaw = std::atan2(-matrix.m_rows[2].x, -matrix.m_rows[2].z);
    }
    m_rig.Init(m_previous, kDistance);
    m_distance = kDistance;
    m_ratio = 1.0f;
    m_fieldOfViewScale = 1.0f;
    m_previousFreeAim = false;
    m_previousAiming = false;
    m_previousTargetSet = false;
    m_attachStep = CameraClockTicks();
    ClearMouse();
}

void OnFootCamera::Update()
{
    if (m_character == nullptr)
        return;
    // Mouse motion is dropped once more in the step after attaching, before TurnYaw reads it, so
    // leftover motion doesn't turn the new view.
    if (CameraClockTicks() == m_attachStep + 1)
        ClearMouse();

    // 2-6: where the camera would stand, yaw turned from behind the facing.
    const PlayerLookState look = ReadLookState();
    const bool aimReferenceSet = IsAimReferenceSet(*m_character);
    m_previous = m_current;
    Vector4 eye;
    m_character->GetEyePointSmoothed(eye);
    eye.w = 1.0f;
    // True just in the step where free aim or aiming begins; the uninterpolated facing and heading
    // are used then, so the camera doesn't trail the change.
    const bool transition = (look.m_freeAim && !m_previousFreeAim) || (look.m_aiming && !m_previousAiming);
    Vector4 facing;
    if (transition)
        m_character->GetFacingDirection(facing);
    else
        m_character->GetFacingInterpolated(facing);
    // Keeps the facing's slope but drops its compass direction, which m_yaw supplies instead. A
    // level facing gives (0, 0, 1) and so an offset of (0, 0, −4); free aim mode shrinks that to
    // −1.2.
    Vector4 offset{0.0f, facing.y, std::sqrt(facing.x * facing.x + facing.z * facing.z), 0.0f};
    const float offsetLength = offset.Length3();
    offset = offsetLength > 0.0f ? offset.Scale3(-kDistance / offsetLength) : Vector4{0.0f, 0.0f, -kDistance, 0.0f};
    if (look.m_freeAimMode)
        offset = offset.Scale3(kFreeAimOffset);
    Vector4 desired = eye.Add3(TurnAboutVertical(offset, m_yaw));
    desired.w = 1.0f;
    m_current.MakeLookAt(desired, eye, kUp);

    float heading = transition ? m_character->GetHeading() : m_character->GetHeadingInterpolated();
    // Brings the heading within half a turn of the yaw so that TurnYaw goes the short way: with
    // yaw 3.0, a heading of −3.0 becomes about 3.28.
    if (std::fabs(heading - m_yaw) > kPi)
        heading += m_yaw > 0.0f ? kTwoPi : -kTwoPi;
    m_previousFreeAim = look.m_freeAim;
    m_previousAiming = look.m_aiming;
    m_previousTargetSet = aimReferenceSet;

    // 7: how far the eye moved this step.
    m_moved = eye.Subtract(m_lastEye).Length4();
    if (m_moved < kLeastMove || m_character->IsOnSeatPoint())
        m_moved = 0.0f;
    m_lastEye = eye;

    TurnYaw(look, heading, transition, aimReferenceSet);

    // 14-16: the rig keeps the camera out of walls; without a hit it eases back out.
    const float wanted = desired.Subtract(eye).Length3();
    float result = wanted;
    const bool hit = m_rig.Update(m_current, wanted, CharacterCollisionOwner(*m_character), &result);
    // A wall pulls the camera in at once, but the way out closes 3 percent of the gap per step:
    // after a hit at 1 of 4 the ratio is 0.25, and a clear step with the result back at 4 gives
    // 0.2725, or 1.09 units.
    if (hit)
    {
        m_distance = std::max(result, kLeastDistance);
        m_ratio = m_distance / wanted;
    }
    else
    {
        m_ratio += (result / wanted - m_ratio) * kEaseOut;
        m_distance = m_ratio * wanted;
    }
    // Taken off after m_ratio is settled, so it doesn't add up over the steps: an open view stands
    // at 4 − 0.3 = 3.7.
    if (m_distance > kPullIn && !look.m_freeAimMode)
        m_distance -= kPullIn;
    Vector4 camera = eye.Add3(m_current.m_rows[2].Scale3(m_distance));
    camera.w = 1.0f;
    m_current.m_rows[3] = camera;

    const Vector4 lookTarget = LiftWhenTooClose(eye, look.m_freeAimMode);
    CameraRig::LookAt(m_current, lookTarget);
    const float wantedScale = look.m_freeAimMode ? kFreeAimFieldOfView : 1.0f;
    m_fieldOfViewScale += (wantedScale - m_fieldOfViewScale) * kFieldOfViewRate;
}

void OnFootCamera::TurnYaw(const PlayerLookState& look, float heading, bool /*transition*/, bool aimReferenceSet)
{
    const float difference = std::fabs(heading - m_yaw);
    const float s = std::sin(difference);
    // The squared sine makes the pull strongest with the character side-on and zero when it walks
    // straight away from or towards the camera. At a right angle, 0.1 units moved turn the yaw by
    // 0.03.
    float rate = s * s * m_moved * kFollowRate;
    bool turned = false;
    if (look.m_freeAim || look.m_freeAimMode)
    {
        m_yaw = m_character->GetHeading();
        heading = m_yaw;
        rate = 0.0f;
        turned = true;
    }
    if (aimReferenceSet && look.m_aiming && HasLookBinding())
    {
        rate = std::fabs(heading - m_yaw) * kAimTurnRate;
        turned = true;
    }
    if (heading > m_yaw)
        m_yaw = std::min(m_yaw + rate, heading);
    else
        m_yaw = std::max(m_yaw - rate, heading);
    m_yaw = WrapAngle(m_yaw);

    if (!look.m_targetHeld && !look.m_aiming && !turned)
        m_yaw -= look.m_lookX * kLookRate;
    const InputService* input = Input();
    const float mouse = input != nullptr ? input->MouseMotionX() : 0.0f;
    const float term = mouse * kMouseRate;
    if (!look.m_freeAim && !look.m_freeAimMode && !look.m_aiming)
    {
        m_yaw -= term;
        // With a target held the look input above is ignored, and the mouse turns the yaw at
        // double rate.
        if (look.m_targetHeld)
            m_yaw -= term;
    }
}

Vector4 OnFootCamera::LiftWhenTooClose(const Vector4& eye, bool freeAimMode)
{
    Vector4 camera = m_current.m_rows[3];
    const float dx = camera.x - eye.x;
    const float dz = camera.z - eye.z;
    const float horizontal = std::sqrt(dx * dx + dz * dz);
    const CloseBand band = freeAimMode ? CloseBand{0.7f, 0.05f, m_character->IsCrouching() ? 1.065f : 2.065f}
                                       : CloseBand{1.5f, 0.7f, 2.065f};
    if (!(horizontal < band.m_threshold))
        return eye;
    // Grows from 0 at the threshold to 1 at the band's inner edge: outside free aim mode, a
    // horizontal distance of 1.15 gives (1.5 − 1.15) / 0.7 = 0.5, half the rise.
    const float a = std::min(1.0f, (band.m_threshold - horizontal) / band.m_band);
    Vector4 feet;
    m_character->GetPosition(feet);
    float targetY = camera.y + (feet.y + band.m_height - camera.y) * a;
    Vector4 toEye = eye.Subtract(camera);
    toEye.w = 0.0f;
    const float length = toEye.Length3();
    const Vector4 u = length > 0.0f ? toEye.Scale3(1.0f / length) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (u.y + kDropStart > 0.0f)
        targetY -= kDrop * (u.y + kDropStart);
    // This step may raise the camera but not lower it; when the height comes out no greater, the
    // camera stays and looks at the eye.
    if (!(targetY > camera.y))
        return eye;
    // Risen, the camera looks along its old line rather than down at the eye.
    const Vector4 far = camera.Add3(toEye.Scale3(kFarLook));
    camera.y = targetY;
    m_current.m_rows[3] = camera;
    return Vector4{far.x, far.y, far.z, 1.0f};
}

void OnFootCamera::ApplyToView(CameraViewParameters& view)
{
    view.m_fieldOfView = m_fieldOfViewScale * CameraViewParameters::kDefaultFieldOfView;
    view.m_viewMatrix = Matrix44::Blend(m_previous, m_current, CameraClockFraction(), 1, 2);
}
