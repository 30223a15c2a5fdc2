// The character's eye and centre points, its fade, level of detail, pose variant and drawing.
#include "characters/Character.h"

#include "characters/CharacterCommon.h"
#include "render/core/RenderView.h"
#include "vehicle_use/weapons/MountedGunState.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"

#include <algorithm>
#include <cmath>

namespace
{
// A shade under 30 steps a second. Multiplying the seconds since the last step by it gives the
// share of a step that has passed: 1/60 s gives about 0.5.
constexpr float kOwnFractionRate = 29.999998f;
constexpr int32_t kPlayerLevelOfDetail = 48;
// Both limits are squared distances, to be compared without a square root: 900 is 30 units, 5000
// about 70.7.
constexpr int32_t kClosedSeatDrawSquared = 900;
constexpr int32_t kClosedSeatDrawSquaredWide = 5000;
constexpr float kFadeRate = 2.0f;

// With no clock, or a fraction that is not finite, the answer is 1, the newest pose. The finite
// test has to come first because std::clamp would let a NaN through.
float ClockFraction()
{
    const GameClock* const clock = GameClock::Get();
    if (clock == nullptr || !std::isfinite(clock->m_interpolationFraction))
        return 1.0f;
    return std::clamp(clock->m_interpolationFraction, 0.0f, 1.0f);
}

// Turns the offset by the pose's rotation rows, then adds the translation row. w is forced to 1
// because the result is a position, whatever w the offset carried.
Vector4 CarryPoint(const Matrix44& pose, const Vector4& offset)
{
    Vector4 point = pose.TransformDirection(offset).Add(pose.m_rows[3]);
    point.w = 1.0f;
    return point;
}

Character::AimMarkerDrawer s_aimMarkerDrawer = nullptr;
} // namespace

using namespace CharacterCommon;

// --- Points and interpolation -----------------------------------------------------------------

float Character::GetOwnFraction() const
{
    // The subtraction is done in double and only the small difference is narrowed, so a long
    // running clock does not cost precision. Past a full step the clamp holds the result at 1, so
    // points stop at the newest pose instead of running ahead of it.
    const float f = float((NowSeconds() - double(m_body.m_lastStepTime)) * double(kOwnFractionRate));
    return std::clamp(f, 0.0f, 1.0f);
}

// The pose that eye and centre points hang from. A seated character takes the seat's matrix. If
// there is no vehicle or GetSeatedMatrix fails, the character's own matrices serve: the current
// one as it stands, or a blend from the previous one by alpha.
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

// Pose and offset are blended by the same fraction, so the eye stays in step with the body while
// the offset itself is changing, for example between two stances.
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
    // In a vehicle the heading is the vehicle's own, without blending by this character's step
    // fraction.
    if (m_body.m_currentVehicle != nullptr)
        return m_body.m_currentVehicle->GetHeading();
    const Matrix44 blended = Matrix44::Blend(m_body.m_previousMatrix, m_body.m_worldMatrix, GetOwnFraction(), 1, 2);
    // The angle of the forward row about the vertical: forward along +z gives 0, along +x gives a
    // quarter turn.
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
    // Hands out the member itself, so a write through the pointer changes the target at once. The
    // pointer must not outlive the character.
    return &m_body.m_eyeOffsetTarget;
}

// --- Drawing ------------------------------------------------------------------------------------

float Character::GetFadeFactor() const
{
    // A start time of -1 or less means no fade is running, and the character is fully opaque.
    if (m_body.m_fadeStart <= -1.0f)
        return 1.0f;
    // Falls from 1 to 0 in half a second: 0.25 s after the start the factor is 0.5.
    float factor = 1.0f - float(NowSeconds() - double(m_body.m_fadeStart)) * kFadeRate;
    // Snapping to exactly 0 also catches the negative values after the fade has ended. HasFadedOut
    // compares with 0 exactly and depends on it.
    if (factor < 0.00001f)
        factor = 0.0f;
    if (factor > 0.99999f)
        factor = 1.0f;
    return factor;
}

void Character::StartFadeOut()
{
    // Calling this again during a fade restarts it from full opacity.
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

// Picks the level from the apparent size, 2 / (projection scale * distance). With scale 0.5 and
// distance 60 the size is 0.067, below 2/23.56 (0.085) but above 2/47.12 (0.042), so the level is
// 40. Level 0 means too small to draw.
int32_t Character::LevelOfDetailAt(float squaredDistance, float projectionScale)
{
    // Stands in when the distance or the scale is zero, which would divide by zero; it is large
    // enough to give the top level.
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

// Chooses a variant from the animation on the first clip layer; -1 means none applies. Being busy
// rules a variant out whatever clip is playing.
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
    // The seated matrix is taken at the game clock's fraction, not at alpha; alpha only blends the
    // character's own matrices.
    if (m_body.m_currentVehicle != nullptr && IsSeated() && GetSeatedMatrix(drawMatrix, ClockFraction()))
        return drawMatrix;
    return Matrix44::Blend(m_body.m_previousMatrix, m_body.m_worldMatrix, std::clamp(alpha, 0.0f, 1.0f), 1, 2);
}

bool Character::IsHiddenInClosedSeat(float squaredDistance, float projectionScale) const
{
    if (!IsSeated() || IsExposedSeatClass(m_body.m_seatClass) || m_body.m_list == kPlayerList)
        return false;
    // The scale is the tangent of half the field of view, so a view narrower than 90 degrees,
    // which magnifies, gets the longer limit.
    const float limit = projectionScale < 1.0f ? float(kClosedSeatDrawSquaredWide) : float(kClosedSeatDrawSquared);
    return squaredDistance > limit;
}

void Character::DrawAimMarker(RenderView& view) const
{
    const GameWorld* const world = GameWorld::Get();
    const TargetRef* const aim = m_body.m_aimReference;
    // Only the player's character has a marker, and only while its aim reference is set.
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
    // Comes before the test for mode 2, so the marker is still drawn when the body is not.
    DrawAimMarker(view);
    if (b.m_drawMode == 2)
        return;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    const Matrix44 drawMatrix = GetDrawMatrix(alpha);
    const Vector4& camera = view.GetCameraMatrix().m_rows[3];
    const float dx = camera.x - drawMatrix.m_rows[3].x;
    const float dz = camera.z - drawMatrix.m_rows[3].z;
    // Horizontal distance only; a camera high above the character counts as near.
    const float squared = dx * dx + dz * dz;
    const float projectionScale = std::tan(view.GetFieldOfView() * 0.5f);
    // Modes 1, 3 and 4 fix the level whatever the distance; only mode 0 measures it. An unknown
    // mode draws nothing.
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
    // The linked vehicle stands in when there is no current one, so a link to a motorbike is
    // enough to drop the shadow.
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
        // The arguments hold only the address, so the matrix is declared outside this block to be
        // alive still when the model is drawn.
        args.m_overrideMatrix = &headMatrix;
    }
    CharacterModelDrawResult result;
    b.m_modelState.Draw(view, args, &result);
    b.m_headRotations[0] = Quaternion::FromMatrix(result.m_bone20);
    b.m_headRotations[1] = Quaternion::FromMatrix(result.m_second);
    // Copies the fresh head rotation once and clears the request. Frames that return early above
    // leave the request standing until the character is really drawn.
    if (b.m_snapHead)
    {
        b.m_headRotations[2] = b.m_headRotations[0];
        b.m_snapHead = false;
    }
}
