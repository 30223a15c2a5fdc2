/*
 * Advances the helicopter's pose by one fixed step per Update and keeps what is drawn and heard in
 * line with it. Fly turns the goal, wanted velocity and heading into position, facing and tilt;
 * Orient folds facing and tilt into the three axis rows, and BodyMatrix joins those rows with the
 * position for rotors, smoke and props. Update places the props before it calls Fly, so they show
 * the pose the previous step ended with. Effects are kept by handle from step to step, and a null
 * handle means none is running.
 */
#include "ai/pursuit/police/PoliceHelicopter.h"

#include "ai/pursuit/police/PoliceHelicopterServices.h"
#include "core/maths/FastTrig.h"
#include "sound/game/AiOneShotSounds.h"
#include "world/seams/PresentationSeams.h"

#include <cmath>

namespace
{
constexpr float kPiValue = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// This is 1 / 25, so a squared distance times it reaches 1 at exactly 5 units.
constexpr float kJumpScale = 0.04f;
constexpr float kSpringGain = 1.25f;
constexpr float kSpringFloor = 0.00001f;
constexpr float kVelocityGain = 0.275f;
constexpr float kBobStep1 = 1.0f / 120.0f;
// The three bob steps are 1/120, 1/168 and 1/280 radian. While the first phase makes seven turns
// the second makes five and the third three, so the sway takes long to repeat.
constexpr float kBobStep2 = 0.005952381f;
constexpr float kBobStep3 = 0.0035714286f;
constexpr float kBobScale = 0.5f / 120.0f;
constexpr float kYawScale = 0.075f;
constexpr float kCrashYawScale = 0.033333335f;
constexpr float kDrag = 0.9975f;
constexpr float kTiltAcceleration = 3.5f;
constexpr float kTiltVelocity = 0.005f;
constexpr float kTiltStep = 0.00513f;

/// Into [-π, π] by whole turns.
float Wrap(float angle)
{
    // An infinite angle would never leave the loops below, and a NaN would pass through them into
    // the sines and the matrices.
    if (!std::isfinite(angle))
        return 0.0f;
    while (angle > kPiValue)
        angle -= kTwoPi;
    while (angle < -kPiValue)
        angle += kTwoPi;
    return angle;
}

Matrix44 TurnAboutZ(float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    Matrix44 m = Matrix44::Identity();
    m.m_rows[0] = Vector4{c, s, 0.0f, 0.0f};
    m.m_rows[1] = Vector4{-s, c, 0.0f, 0.0f};
    return m;
}

Matrix44 PlacedAt(Matrix44 m, const Vector4& offset)
{
    // The w is forced to 1 whatever the offset carries, since this row is the translation.
    m.m_rows[3] = Vector4{offset.x, offset.y, offset.z, 1.0f};
    return m;
}

/// One tilt step toward its target, never past it.
float TiltToward(float tilt, float target)
{
    // A step that would overshoot is not taken at all, so the tilt rests up to one step short.
    // With target 0.012 it goes 0, 0.00513, 0.01026 and stays there.
    if (tilt < target)
        return tilt + kTiltStep > target ? tilt : tilt + kTiltStep;
    if (tilt > target)
        return tilt - kTiltStep < target ? tilt : tilt - kTiltStep;
    return tilt;
}
} // namespace

Matrix44 PoliceHelicopter::BodyMatrix() const
{
    Matrix44 m;
    m.m_rows[0] = m_right;
    m.m_rows[1] = m_up;
    m.m_rows[2] = m_forward;
    m.m_rows[3] = m_position;
    return m;
}

Matrix44 PoliceHelicopter::MainRotorMatrix() const
{
    // The body matrix turns the rotor with the body again, so the heading is taken off first;
    // otherwise yawing would add to the blades' own spin.
    const float turn = Wrap(m_mainRotorAngle - GetHeading());
    return Matrix44::Multiply(PlacedAt(Matrix44::TurnAboutY(turn), Offsets().m_mainRotor), BodyMatrix());
}

Matrix44 PoliceHelicopter::TailRotorMatrix() const
{
    return Matrix44::Multiply(PlacedAt(Matrix44::TurnAboutX(m_tailRotorAngle), Offsets().m_tailRotor), BodyMatrix());
}

void PoliceHelicopter::RotorStep()
{
    m_mainRotorAngle = Wrap(m_mainRotorAngle + kMainRotorStep);
    m_tailRotorAngle = Wrap(m_tailRotorAngle + kTailRotorStep);
}

void PoliceHelicopter::Update()
{
    // A destroyed unit stops here, so its rotors, effects, props and flight all keep their last
    // state.
    if (m_destroyed != 0)
        return;
    RotorStep();
    UpdateSmoke();
    if (AiOneShotSounds* const sound = PoliceHelicopterServices::RotorSound())
        sound->PlayOrMove(m_position);
    UpdateDust();
    MoveProps();
    Fly();
}

void PoliceHelicopter::UpdateSmoke()
{
    if (m_effects == nullptr)
        return;
    if (m_damage > kSmokeDamage)
    {
        // The effect gets the body's axes, but its translation is the smoke offset already carried
        // into the world.
        const Matrix44 at = PlacedAt(BodyMatrix(), BodyMatrix().TransformPoint(Offsets().m_smoke));
        // A running effect is moved; one that ended (or never started) starts again.
        if (m_smokeEffect.IsNull() || !m_effects->SetEffectTransform(m_smokeEffect, at))
            m_smokeEffect = m_effects->StartLoopingEffect(kSmokeEffect, at);
    }
    else if (!m_smokeEffect.IsNull())
    {
        m_effects->StopEffect(m_smokeEffect);
        // Forgetting the handle makes the next rise above the damage limit start a new effect
        // instead of moving the stopped one.
        m_smokeEffect = ParticleEffectHandle{};
    }
}

void PoliceHelicopter::ProbeGround()
{
    // With a period of N, N calls only count down and the next one casts the ray. In between,
    // m_groundHeight keeps its old value even though the unit moves on.
    if (m_groundProbeCountdown != 0)
    {
        --m_groundProbeCountdown;
        return;
    }
    m_groundProbeCountdown = kGroundProbePeriod;
    m_groundHeight = PoliceHelicopterServices::ProbeGround(m_position, kGroundProbeDrop, kGroundProbeLength);
}

void PoliceHelicopter::UpdateDust()
{
    // Probed before the test for effects, so the ground height stays current without them.
    ProbeGround();
    if (m_effects == nullptr)
        return;
    Matrix44 at = Matrix44::Identity();
    at.m_rows[3] = Vector4{m_position.x, m_groundHeight, m_position.z, 1.0f};
    if (m_dustEffect.IsNull() || !m_effects->SetEffectTransform(m_dustEffect, at))
        m_dustEffect = m_effects->StartLoopingEffect(kDustEffect, at);
}

void PoliceHelicopter::MoveProps()
{
    WorldProps* const props = PoliceHelicopterServices::Props();
    if (props == nullptr)
        return;
    // Matrices and handles are paired by index, so both arrays must keep the same order.
    const Matrix44 matrices[3] = {BodyMatrix(), MainRotorMatrix(), TailRotorMatrix()};
    const PropHandle* const handles[3] = {&m_bodyProp, &m_mainRotorProp, &m_tailRotorProp};
    for (int i = 0; i < 3; ++i)
    {
        PropState state;
        if (!props->GetPropState(*handles[i], state))
            continue;
        // The prop is placed by its body's frame (the model's place on its body, then the part's),
        // body and all, so that shots and knocks meet it where it is drawn.
        props->SetPropState(*handles[i], Matrix44::Multiply(state.m_inverseBodyRelative, matrices[i]), m_velocity,
                            Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    }
}

void PoliceHelicopter::PlaceOnPath(const Vector4& position, const Vector4& velocity, float heading)
{
    m_position = position;
    // Goal and wanted velocity are set equal to the actual ones, so the next Fly finds nothing to
    // correct and adds only the bobbing. The tilts are left as they were.
    m_goal = position;
    m_velocity = velocity;
    m_wantedVelocity = velocity;
    m_heading = heading;
    m_yawAccumulator = heading;
    m_facing = Vector4{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
    // Orient needs the new m_facing, and MoveProps needs the axes Orient writes, so this order
    // matters.
    Orient();
    MoveProps();
}

void PoliceHelicopter::Fly()
{
    // The spring toward the goal; farther than 5 m the unit jumps to 5 m.
    Vector4 d = m_goal.Subtract(m_position);
    const Vector4 dv = m_wantedVelocity.Subtract(m_velocity);
    // All four components enter the length, so goal and position must carry the same w.
    float s = kJumpScale * d.LengthSquared4();
    if (s > 1.0f)
    {
        // The jump leaves distance / s to go. At 10 units s is 4: the unit moves 7.5 at once and
        // 2.5 remain, and d is cut to match.
        m_position = m_position.Add(d.Scale((s - 1.0f) / s));
        d = d.Scale(1.0f / s);
        s = 1.0f;
    }
    const float spring = kSpringGain * s;
    // The gain grows with the fourth power of distance: at 2.5 units s is 0.25 and the squared
    // term is a sixteenth of its value at 5. The floor keeps a slight pull close to the goal,
    // where that term all but vanishes.
    const float k = spring * spring / kStepsPerSecond + kSpringFloor;
    Vector4 a = d.Scale(k).Add(dv.Scale(kVelocityGain / kStepsPerSecond));

    // Bobbing.
    m_bobPhase1 = Wrap(m_bobPhase1 + kBobStep1);
    m_bobPhase2 = Wrap(m_bobPhase2 + kBobStep2);
    m_bobPhase3 = Wrap(m_bobPhase3 + kBobStep3);
    // Sway also scales the tilt targets below, so at zero the unit neither bobs nor wobbles and
    // levels out.
    const float sway = m_flightFactor * m_wobble;
    const float sin1 = std::sin(m_bobPhase1);
    const float sin2 = std::sin(m_bobPhase2);
    const float sin3 = std::sin(m_bobPhase3);
    a = a.Add(Vector4{sin1, sin2, sin3, 0.0f}.Scale(kBobScale * sway));

    // Yaw: the commanded heading with a wobble, or a spin while crashing.
    const float yaw = (sin1 + sin2 + sin3) * sway * kYawScale;
    if (m_crashing != 0)
    {
        CrashStep();
        // The absolute value makes this term push the spin one way only, where the signed wobble
        // would swing back.
        m_yawAccumulator += kCrashYawScale * std::fabs(yaw);
    }
    else
    {
        // Assigned, not added, so the wobble never builds up, and a crash starts its spin from the
        // heading last shown.
        m_yawAccumulator = m_heading + yaw;
    }
    const float facing = Wrap(m_yawAccumulator);
    m_facing = Vector4{std::sin(facing), 0.0f, std::cos(facing), 0.0f};

    // Position is moved by the velocity just updated, not the old one. Drag alone would halve the
    // speed in about 277 steps.
    m_velocity = m_velocity.Scale(kDrag).Add(a);
    m_position = m_position.Add(m_velocity.Scale(1.0f / kStepsPerSecond));
    // The four-component sums above may shift w, and BodyMatrix uses this vector as its
    // translation row.
    m_position.w = 1.0f;

    // Acceleration weighs 700 times as much as velocity here, so the unit leans mostly while it
    // changes speed.
    const float targetSide = FastAtan((a.x * kTiltAcceleration + m_velocity.x * kTiltVelocity) * sway);
    const float targetForward = FastAtan((a.z * kTiltAcceleration + m_velocity.z * kTiltVelocity) * sway);
    m_tiltSide = TiltToward(m_tiltSide, targetSide);
    m_tiltForward = TiltToward(m_tiltForward, targetForward);
    Orient();
}

void PoliceHelicopter::Orient()
{
    // Tilt is applied in the body's own frame and the heading after it; the other order would lean
    // the unit about world axes.
    const Matrix44 tilt = Matrix44::Multiply(Matrix44::TurnAboutX(m_tiltForward), TurnAboutZ(-m_tiltSide));
    Matrix44 turn = Matrix44::Identity();
    // The right axis is the facing turned a quarter in the horizontal plane. Facing (0, 0, 1)
    // gives (1, 0, 0), and facing (1, 0, 0) gives (0, 0, -1).
    turn.m_rows[0] = Vector4{m_facing.z, 0.0f, -m_facing.x, 0.0f};
    turn.m_rows[2] = m_facing;
    const Matrix44 m = Matrix44::Multiply(tilt, turn);
    m_right = m.m_rows[0];
    m_up = m.m_rows[1];
    m_forward = m.m_rows[2];
}
