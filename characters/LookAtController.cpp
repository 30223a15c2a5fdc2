/*
 * Works out where a character's head points during a look, the blend-out after it and at rest.
 * LookAtTarget and LookAtPoint fill the one target reference and hand over to StartLook, Update
 * runs the timers, and GetHeadMatrix builds the rotation from GetLookDirection. The state is read
 * from the timers and from whether the target is set, with kLookNone marking a stopped timer.
 * Acquire has to supply the reference first, since no look starts without one.
 */
#include "characters/LookAtController.h"

#include "core/maths/FastTrig.h"
#include "core/maths/MathsConstants.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
const Vector4 kForward{0.0f, 0.0f, 1.0f, 0.0f};
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

Vector4 Normalised(const Vector4& v)
{
    Vector4 out = v;
    out.SetNormalised3();
    return out;
}

/// The vector turned about a unit axis by an angle.
Vector4 TurnAbout(const Vector4& v, const Vector4& axis, float angle)
{
    return v.RotateByQuaternion(Quaternion::FromAxisAngle(axis, angle));
}
} // namespace

LookAtController::LookAtController()
{
    Reset();
}

LookAtController::~LookAtController() = default;

void LookAtController::Acquire(ProximityListService* proximity)
{
    // A controller that already holds a reference keeps it, so repeated spawns do not take a
    // second one. NewTargetRef may answer null, and looks then stay off.
    if (m_target == nullptr && proximity != nullptr)
        m_target = proximity->NewTargetRef();
    Reset();
}

void LookAtController::Release(ProximityListService* proximity)
{
    // Without the list the reference went with it: it is not touched again.
    if (proximity == nullptr)
        m_target = nullptr;
    Reset();
    if (proximity != nullptr)
        proximity->DeleteTargetRef(m_target);
    m_target = nullptr;
}

void LookAtController::Reset()
{
    if (m_target != nullptr)
        m_target->Reset();
    m_duration = kLookNone;
    m_blendInTime = kLookNone;
    m_blendOutTime = kLookNone;
    m_lookTime = kLookNone;
    m_blendTime = kLookNone;
    m_lookVector = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_headMatrix = Matrix44::Identity();
    m_startOrientation = Quaternion::Identity();
    m_restOrientation = Quaternion::Identity();
    m_coneMode = false;
    m_coneLimit = kPi;
    m_coneCosine = FastCos(m_coneLimit);
}

float LookAtController::ReduceConeLimit(float limit)
{
    if (!std::isfinite(limit))
        return kPi;
    // The remainder already lands in [-π, π] up to rounding, and the two corrections below catch a
    // value just outside. A limit of 7.0 becomes 7.0 - 6.283 = 0.717, and 4.0 becomes -2.283,
    // which LimitToCone takes as 2.283 through fabs.
    limit = std::remainder(limit, kTwoPi);
    if (limit > kPi)
        limit -= kTwoPi;
    else if (limit < -kPi)
        limit += kTwoPi;
    return limit;
}

void LookAtController::LookAtTarget(const TargetRef* target, const Quaternion& start, const Quaternion& rest,
                                    float duration, bool coneMode, float coneLimit)
{
    if (m_target == nullptr)
    {
        Reset();
        return;
    }
    m_target->Assign(target);
    StartLook(start, rest, duration, coneMode, coneLimit);
}

void LookAtController::LookAtPoint(const Vector4& point, const Quaternion& start, const Quaternion& rest,
                                   float duration, bool coneMode, float coneLimit)
{
    if (m_target == nullptr)
    {
        Reset();
        return;
    }
    m_target->SetPoint(point);
    StartLook(start, rest, duration, coneMode, coneLimit);
}

void LookAtController::StartLook(const Quaternion& start, const Quaternion& rest, float duration, bool coneMode,
                                 float coneLimit)
{
    m_lookTime = 0.0f;
    m_blendTime = 0.0f;
    m_duration = duration;
    // A duration that is not set makes an untimed look: it has no blend-in, and Update leaves it
    // running until EndLook. The 0 written here is below kTimeEpsilon and so counts as not set.
    m_blendInTime = IsSet(duration) ? kBlendInSeconds : 0.0f;
    // Cancels a blend-out still running from the look before.
    m_blendOutTime = kLookNone;
    m_startOrientation = start;
    m_restOrientation = rest;
    m_restForward = kForward.RotateByQuaternion(rest);
    m_restUp = kUp.RotateByQuaternion(rest);
    m_coneMode = coneMode;
    m_coneLimit = coneMode ? ReduceConeLimit(coneLimit) : kPi;
    m_coneCosine = FastCos(m_coneLimit);
}

void LookAtController::EndLook(bool atOnce)
{
    // Only a look whose target is set eases out. A second call during the blend-out finds the
    // target unset and resets at once.
    if (!atOnce && m_target != nullptr && m_target->IsSet())
    {
        m_lookTime = kLookNone;
        m_duration = kLookNone;
        m_blendInTime = kLookNone;
        m_blendOutTime = kBlendOutSeconds;
        m_blendTime = 0.0f;
        m_target->Reset();
        // The blend-out starts from the head as last built. It is stored apart because
        // GetHeadMatrix overwrites m_headMatrix on each call during the blend.
        m_startOrientation = Quaternion::FromMatrix(m_headMatrix);
        m_lookVector = m_headMatrix.m_rows[2];
        return;
    }
    Reset();
}

bool LookAtController::IsLooking(bool countBlendOut) const
{
    if (m_target == nullptr)
        return false;
    if (m_target->IsSet())
        return true;
    return countBlendOut && IsSet(m_blendOutTime);
}

void LookAtController::Update(float step)
{
    if (IsSet(m_duration))
    {
        m_lookTime += step;
        if (IsSet(m_blendInTime))
        {
            m_blendTime += step;
            if (m_blendTime > m_blendInTime)
            {
                m_blendInTime = kLookNone;
                m_blendTime = kLookNone;
            }
        }
        if (m_lookTime > m_duration)
        {
            // If the target came unset during the look, EndLook resets everything and leaves no
            // blend-out running. The lines after it set the timers in either case, so the head
            // still eases back, then from the identity orientation.
            EndLook(false);
            m_duration = kLookNone;
            m_lookTime = kLookNone;
            m_blendTime = 0.0f;
            m_blendOutTime = kBlendOutSeconds;
        }
        return;
    }
    if (IsSet(m_blendOutTime))
    {
        m_blendTime += step;
        if (m_blendTime > m_blendOutTime)
        {
            m_blendOutTime = kLookNone;
            m_blendTime = kLookNone;
            Reset();
        }
        return;
    }
    if (m_target == nullptr || !m_target->IsSet())
    {
        m_lookVector = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        m_headMatrix = Matrix44::Identity();
    }
}

float LookAtController::BlendFraction(float blendLength) const
{
    // An unset time is a huge negative number and useless in the division, so it counts as
    // fraction 0. With 0.1 s of a 0.25 s blend gone, the answer is 0.4.
    if (!IsSet(m_blendTime) || !IsSet(blendLength))
        return 0.0f;
    return std::min(m_blendTime / blendLength, 1.0f);
}

Vector4 LookAtController::LimitToCone(const Vector4& look) const
{
    const float length = look.Length3();
    if (length * length <= kMinimumSquared)
        return m_restForward;
    const Vector4 unit = look.Divide3(length);
    if (unit.Dot3(m_restForward) >= m_coneCosine)
        return look;
    // The cone's edge on the look's side: the rest forward turned toward the look by the limit.
    const Vector4 axis = m_restForward.Cross(unit);
    if (axis.Dot3(axis) <= kMinimumSquared)
        return m_restForward;
    // With a limit of 0.5, a look 1.2 radians off comes back 0.5 radians off on the same side, at
    // its old length.
    return TurnAbout(m_restForward, Normalised(axis), std::fabs(m_coneLimit)).Scale(length);
}

Vector4 LookAtController::GetLookDirection(const Matrix44& head, const Vector4& eyeOffset, const Quaternion& /*rest*/,
                                           const Quaternion& /*defaultOrientation*/)
{
    if (m_target != nullptr && m_target->IsSet())
    {
        const Vector4 relative = m_target->GetSmoothedPosition().Subtract(head.m_rows[3]);
        // Dot products with the head's rows bring the world offset into the head's frame. Taking
        // off the eye offset then measures the direction from the eye.
        const Vector4 d = Vector4{relative.Dot3(head.m_rows[0]), relative.Dot3(head.m_rows[1]),
                                  relative.Dot3(head.m_rows[2]), 0.0f}
                                .Subtract(eyeOffset);
        const float squared = d.Dot3(d);
        if (squared > kMinimumSquared && IsSet(m_blendInTime))
        {
            const float f = BlendFraction(m_blendInTime);
            const Vector4 axis = kForward.Cross(Normalised(d));
            const float sine = std::clamp(axis.Length3(), -1.0f, 1.0f);
            const Quaternion toward =
                sine * sine > kMinimumSquared ? Quaternion::FromAxisAngle(axis, FastAsin(sine)) : Quaternion::Identity();
            // The slerp runs from the target back to the start, hence 1 - f: at f = 0.4 the look
            // is still 0.6 of the way toward m_startOrientation.
            const Quaternion q = toward.Slerp(m_startOrientation, 1.0f - f);
            m_lookVector = kForward.RotateByQuaternion(q).Scale(std::sqrt(squared));
        }
        else if (squared > kMinimumSquared)
        {
            m_lookVector = Normalised(d);
        }
        else
        {
            m_lookVector = m_restForward;
        }
        if (m_coneMode)
            m_lookVector = LimitToCone(m_lookVector);
        return m_lookVector;
    }
    if (IsSet(m_blendOutTime) && m_lookVector.Dot3(m_lookVector) > kMinimumSquared)
    {
        // Eases from the last look back to the rest forward over the blend-out.
        const float f = BlendFraction(m_blendOutTime);
        const float length = m_lookVector.Length3();
        const Vector4 unit = m_lookVector.Divide3(length);
        const Vector4 axis = unit.Cross(m_restForward);
        if (axis.Dot3(axis) <= kMinimumSquared)
            return m_lookVector;
        const float angle = std::acos(std::clamp(unit.Dot3(m_restForward), -1.0f, 1.0f));
        // m_lookVector is not updated here, so each call turns from the same starting look and f
        // alone sets the progress.
        return TurnAbout(unit, Normalised(axis), angle * f).Scale(length);
    }
    return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

const Matrix44& LookAtController::GetHeadMatrix(const Matrix44& head, const Vector4& eyeOffset, const Quaternion& rest,
                                                const Quaternion& defaultOrientation)
{
    const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    if (m_target == nullptr || !m_target->IsSet())
    {
        Quaternion orientation = defaultOrientation;
        if (IsSet(m_blendOutTime))
            orientation = m_startOrientation.Slerp(defaultOrientation, BlendFraction(m_blendOutTime));
        m_headMatrix = Matrix44::FromQuaternionAndPosition(orientation, origin);
        return m_headMatrix;
    }
    const Vector4 v = GetLookDirection(head, eyeOffset, rest, defaultOrientation);
    // Crossing with the rest up drops the look's height, so the head only turns sideways. With up
    // (0, 1, 0) and v (0, 3, 4), side is (4, 0, 0) and the forward row comes out as (0, 0, 1). A
    // look along the up axis leaves no side, and the default orientation is used.
    const Vector4 side = m_restUp.Cross(v);
    if (v.Dot3(v) > kMinimumSquared && side.Dot3(side) > kMinimumSquared)
    {
        m_headMatrix.m_rows[1] = m_restUp;
        m_headMatrix.m_rows[0] = Normalised(side);
        m_headMatrix.m_rows[2] = m_headMatrix.m_rows[0].Cross(m_restUp);
        m_headMatrix.m_rows[3] = origin;
    }
    else
    {
        m_headMatrix = Matrix44::FromQuaternionAndPosition(defaultOrientation, origin);
    }
    return m_headMatrix;
}
