/*
 * Derives a character's world matrix from the vehicle or object that carries it, and moves it with
 * its root motion while attached. GetAttachedMatrix gives the bare placement; MoveAttached starts
 * from it, adds the displacement gathered so far and writes the world matrix;
 * GetAttachedMatrixSmoothed adds an in-between displacement instead. The two share the
 * displacements and blend rotations in m_body, whose previous values MoveAttached keeps for the
 * smoothed one. GetAttachMatrix applies the seat offset alone.
 */
#include "characters/Character.h"

#include "characters/animation/AnimationClip.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "core/maths/Quaternion.h"
#include "vehicle_use/CharacterAttachment.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>

// The attached placement of a character on a vehicle: where it sits, stands on an outside seat
// point, or walks to or from a seat, derived from the vehicle's matrix.

namespace
{
constexpr float kLongEnoughSquared = 0.00001f;
// Root motion is an amount per thirtieth of a second: a step of 1/60 s takes half of it.
constexpr float kStepsPerSecond = 30.0f;
/// Seated clips of the second seat whose root motion does not move the character.
constexpr int32_t kSeatedStillClips[] = {155, 156};
/// A linked vehicle's matrix places the character in these states.
constexpr int32_t kLinkedPlacingStates[] = {3, 6};
/// A re-orientation blend runs while its duration is above this.
constexpr float kBlendRunsAbove = 1.1920929e-7f;
constexpr float kNoBlend = -3.4028235e38f;

/// The vehicle's matrix at the fraction of the step, through its dynamics when it has them.
Matrix44 VehicleMatrixAt(const VehicleBody& vehicle, float fraction)
{
    Matrix44 m;
    if (const VehicleDynamics* const dynamics = vehicle.GetDynamics())
        dynamics->GetInterpolatedMatrix(m, fraction);
    else
        vehicle.GetMatrix(m);
    return m;
}

bool IsLong(const Vector4& v)
{
    return v.Dot3(v) > kLongEnoughSquared;
}

bool IsUnit(const Vector4& v)
{
    // One-sided test on 1 minus the squared length: a zero vector fails (1 - 0 = 1), while lengths
    // of about one or more pass.
    return 1.0f - v.Dot3(v) < kLongEnoughSquared;
}
/// The offset's four components weighing the matrix's four rows.
Vector4 WeighRows(const Matrix44& m, const Vector4& local)
{
    // The w component weighs the position row: with w 1 the result is a point, with w 0 an offset
    // without the vehicle's position. (1, 0, 2, 1) gives row 0 plus twice row 2 plus row 3.
    return m.m_rows[0]
        .Scale3(local.x)
        .Add3(m.m_rows[1].Scale3(local.y))
        .Add3(m.m_rows[2].Scale3(local.z))
        .Add3(m.m_rows[3].Scale3(local.w));
}

bool IsBlendRunning(const CharacterBody& b)
{
    return b.m_blendDuration > kBlendRunsAbove;
}

Quaternion BlendBetween(const CharacterBody& b, const Quaternion& from, const Quaternion& to, float f)
{
    return b.m_blendSpherical ? from.Slerp(to, f) : Nlerp(from, to, f);
}

/// A blend rotation put on the matrix: as its whole rotation, or turning its three rotation rows.
void ApplyBlendRotation(const CharacterBody& b, const Quaternion& rotation, Matrix44& m)
{
    if (b.m_blendRotationOnly)
    {
        m = Matrix44::FromQuaternionAndPosition(rotation, m.m_rows[3]);
        return;
    }
    // The position row is left out, so the character turns on the spot.
    for (int32_t row = 0; row < 3; ++row)
        m.m_rows[row] = m.m_rows[row].RotateByQuaternion(rotation);
}

/// One step of the timed re-orientation: the current rotation moves from the first towards the
/// second rotation and is put on the matrix; the blend ends once its time is up.
void StepBlend(CharacterBody& b, float step, Matrix44& m)
{
    if (!IsBlendRunning(b))
        return;
    // Capped at the duration so the last step lands exactly on the second rotation: with 0.4 of
    // 0.5 done and a step of 0.2, the timer is 0.5 and f is 1.
    b.m_blendTimer = std::min(b.m_blendTimer + step, b.m_blendDuration);
    const float f = std::clamp(b.m_blendTimer / b.m_blendDuration, -1.0f, 1.0f);
    Quaternion* const rotations = b.m_blendRotations;
    // Saved before the current rotation is replaced; GetAttachedMatrixSmoothed blends between the
    // two.
    rotations[CharacterBody::EBlendRotation_Previous] = rotations[CharacterBody::EBlendRotation_Current];
    rotations[CharacterBody::EBlendRotation_Current] = BlendBetween(
        b, rotations[CharacterBody::EBlendRotation_From], rotations[CharacterBody::EBlendRotation_To], f);
    ApplyBlendRotation(b, rotations[CharacterBody::EBlendRotation_Current], m);
    if (b.m_blendTimer >= b.m_blendDuration)
    {
        b.m_blendTimer = 0.0f;
        b.m_blendDuration = kNoBlend;
    }
}
} // namespace

void Character::GetAttachedMatrix(Matrix44& out, float fraction) const
{
    const CharacterBody& b = m_body;
    Matrix44 m = Matrix44::Identity();
    const auto* const attachedVehicle = dynamic_cast<const VehicleBody*>(b.m_attachedVehicle);
    // The first carrier that fits wins: the vehicle of the seat point, then the current vehicle,
    // then the attached object, then the linked vehicle. A linked vehicle in a state outside
    // kLinkedPlacingStates leaves the identity, even with an attached object set.
    if (b.m_onSeatPoint && attachedVehicle != nullptr)
        m = VehicleMatrixAt(*attachedVehicle, fraction);
    else if (b.m_currentVehicle != nullptr)
        m = VehicleMatrixAt(*b.m_currentVehicle, fraction);
    else if (b.m_linkedVehicle == nullptr)
    {
        if (b.m_attachedVehicle != nullptr)
            b.m_attachedVehicle->GetMatrix(m);
    }
    else if (b.m_state == kLinkedPlacingStates[0] || b.m_state == kLinkedPlacingStates[1])
        m = VehicleMatrixAt(*b.m_linkedVehicle, fraction);

    const Vector4& up = b.m_attachOffsets[0];
    const Vector4& forwardHint = b.m_attachOffsets[1];
    const Vector4& entryPosition = b.m_attachOffsets[2];
    const Vector4& entryOffset = b.m_attachOffsets[3];
    const Vector4 local = IsLong(entryOffset) ? entryOffset : b.m_seatLocalOffset;
    const Vector4 start = IsLong(entryPosition) ? entryPosition : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 position;
    if (IsUnit(up))
    {
        // The build writes m, so the source axes and the origin are copied from it first.
        Matrix44 source = m;
        if (IsUnit(forwardHint))
            source.m_rows[2] = forwardHint;
        const Vector4 origin = m.m_rows[3];
        BuildMatrixFromAxis(m, source, up);
        position = origin.Add3(m.TransformDirection(Vector4{local.x, local.y, local.z, 0.0f}));
    }
    else
    {
        // All four components of the offset weigh the four rows.
        const Vector4 placed = WeighRows(m, local);
        position = start.Add3(placed);
    }
    // Only x, y and z are tested, so both an unset rotation and the identity (0, 0, 0, 1) skip the
    // turn.
    if (IsLong(b.m_seatRotation))
    {
        const Quaternion turn{b.m_seatRotation.x, b.m_seatRotation.y, b.m_seatRotation.z, b.m_seatRotation.w};
        const Matrix44 rotation = Matrix44::FromQuaternionAndPosition(turn, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        m = Matrix44::Multiply(rotation, m);
    }
    m.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
    RaiseToGround(m.m_rows[3]);
    out = m;
}

void Character::RaiseToGround(Vector4& position) const
{
    if (m_body.m_state == ECharacterState_Seated || m_body.m_state == ECharacterState_InVehicle)
        return;
    position.y = std::max(position.y, m_body.m_onFoot.GetGroundHeight());
}

void Character::MoveAttached(float step)
{
    CharacterBody& b = m_body;
    // The player's rotation is restored from this copy below, as the next call overwrites the
    // world matrix.
    const Matrix44 saved = b.m_worldMatrix;
    GetAttachedMatrix(b.m_worldMatrix, 1.0f);
    Matrix44& m = b.m_worldMatrix;

    Vector4 d = b.m_rootMotion.Scale3(kStepsPerSecond * step);
    if (b.m_rootMotionInVehicleFrame)
    {
        const int32_t layer0 = b.m_clipHandles[0].m_animation;
        d = b.m_seatType == 1 && (layer0 == kSeatedStillClips[0] || layer0 == kSeatedStillClips[1])
                ? Vector4{0.0f, 0.0f, 0.0f, 0.0f}
                : m.TransformDirection(Vector4{d.x, d.y, d.z, 0.0f});
    }
    // Must precede the addition: the smoothed placement runs from this value to the new one.
    b.m_previousAttachedDisplacement = b.m_attachedDisplacement;
    b.m_attachedDisplacement.Add3InPlace(d);
    // The placement is derived afresh each step, so the whole accumulated displacement is added,
    // not just this step's; the extra velocity counts for this step alone.
    const Vector4 accumulated = m.TransformDirection(
        Vector4{b.m_attachedDisplacement.x, b.m_attachedDisplacement.y, b.m_attachedDisplacement.z, 0.0f});
    m.m_rows[3].Add3InPlace(accumulated.Add3(b.m_extraVelocity.Scale3(step)));
    m.m_rows[3].w = 1.0f;
    StepBlend(b, step, m);
    // Repeated because the displacement may have moved the character below the ground.
    RaiseToGround(m.m_rows[3]);

    const int32_t mode = b.m_onFoot.GetFullBodyMode();
    const bool attachedMode =
        mode == EFullBodyMode_AttachedWait || mode == EFullBodyMode_AttachedClip || mode == EFullBodyMode_WalkOff;
    const auto* const vehicle = dynamic_cast<const VehicleBody*>(b.m_attachedVehicle);
    if ((!b.m_onSeatPoint && !attachedMode) || vehicle == nullptr)
    {
        b.m_previousMatrix = m;
        return;
    }
    if (b.m_list != kPlayerList)
    {
        Matrix44 own;
        vehicle->GetMatrix(own);
        // Weighed before the axes are flipped, since the seat offset is in the vehicle's own
        // frame.
        const Vector4 placed = WeighRows(own, b.m_seatLocalOffset);
        // Negating both axes is a half turn about the vehicle's up axis, which keeps the
        // handedness; negating one would mirror the character.
        own.m_rows[0] = own.m_rows[0].Scale3(-1.0f);
        own.m_rows[2] = own.m_rows[2].Scale3(-1.0f);
        own.m_rows[3] = Vector4{placed.x, placed.y, placed.z, 1.0f};
        m = own;
    }
    else
    {
        const Vector4 position = m.m_rows[3];
        m = saved;
        m.m_rows[3] = position;
    }
    b.m_previousMatrix = m;
}

void Character::GetAttachedMatrixSmoothed(Matrix44& out, float fraction, float vehicleFraction) const
{
    const CharacterBody& b = m_body;
    GetAttachedMatrix(out, vehicleFraction);
    const Vector4 between = b.m_previousAttachedDisplacement.Add3(
        b.m_attachedDisplacement.Subtract(b.m_previousAttachedDisplacement).Scale3(fraction));
    const Vector4 turned = out.TransformDirection(Vector4{between.x, between.y, between.z, 0.0f});
    out.m_rows[3].Add3InPlace(turned);
    out.m_rows[3].w = 1.0f;
    if (IsBlendRunning(b))
        ApplyBlendRotation(b,
                           BlendBetween(b, b.m_blendRotations[CharacterBody::EBlendRotation_Previous],
                                        b.m_blendRotations[CharacterBody::EBlendRotation_Current], fraction),
                           out);
    // The share of a 1/30 s step that has passed: a fraction of 0.5 gives 1/60 s of velocity.
    out.m_rows[3].Add3InPlace(b.m_extraVelocity.Scale3(fraction / kStepsPerSecond));
    out.m_rows[3].w = 1.0f;
}

void Character::GetAttachMatrix(Matrix44& out, float fraction) const
{
    const CharacterBody& b = m_body;
    Matrix44 m = Matrix44::Identity();
    if (b.m_currentVehicle != nullptr)
        m = VehicleMatrixAt(*b.m_currentVehicle, fraction);
    else if (b.m_attachedVehicle != nullptr)
        b.m_attachedVehicle->GetMatrix(m);
    const Vector4 placed = WeighRows(m, b.m_seatLocalOffset);
    m.m_rows[3] = Vector4{placed.x, placed.y, placed.z, 1.0f};
    out = m;
}
