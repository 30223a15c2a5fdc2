/*
 * Models engine speed and gear choice from wheel speed and throttle. FromHandling builds a spec
 * and CarGearboxScales the road speed scales, which Initialise stores before the first Update.
 * Update then derives a target engine speed, lets Rev move the engine one step towards it and, in
 * normal driving, lets Shift pick another gear. A shift sets a new target and the shifting flag;
 * later updates only chase that target until Rev reaches it and clears the flag.
 */
#include "vehicles/dynamics/EngineGearbox.h"

#include "vehicles/HandlingBlock.h"

#include <algorithm>
#include <cmath>

namespace
{
// Handling values the drivetrain reads.
constexpr int32_t kIdleValue = 40;
constexpr int32_t kMaximumValue = 42;
constexpr int32_t kUnreadValue = 43;
constexpr int32_t kRiseAddendValue = 44;
constexpr int32_t kRiseFactorValue = 45;
constexpr int32_t kFallAddendValue = 46;
constexpr int32_t kFallFactorValue = 47;
constexpr int32_t kFirstRatioValue = 275;
constexpr int32_t kGearCountValue = 282;
constexpr int32_t kDownShiftValue = 184;
constexpr int32_t kFullThrottleDownShiftValue = 185;
constexpr int32_t kDownShiftBlendValue = 186;
constexpr int32_t kThrustValue = 18;
constexpr int32_t kDragValue = 13;
constexpr int32_t kTopSpeedValue = 160;
constexpr int32_t kReverseTopSpeedValue = 187;

/// The per-update handling values are per second.
constexpr float kUpdateSeconds = 0.04f;
constexpr float kMphToMetres = 0.44701925f;
/// The reverse top speed's own conversion.
constexpr float kReverseMphToMetres = 0.44444448f;
} // namespace

int32_t EngineGearboxSpec::ClampGearCount(float count)
{
    // The negated test also sends NaN to the minimum. Both bounds are checked before the cast
    // because converting an out-of-range float to an integer is undefined.
    if (!(count >= float(kMinGears)))
        return kMinGears;
    if (count >= float(kMaxGears))
        return kMaxGears;
    return int32_t(count);
}

EngineGearboxSpec EngineGearboxSpec::FromHandling(const HandlingBlock& handling)
{
    EngineGearboxSpec spec;
    spec.m_idleSpeed = handling.GetFloat(kIdleValue);
    spec.m_maximumSpeed = handling.GetFloat(kMaximumValue);
    spec.m_unread = handling.GetFloat(kUnreadValue);
    // Scaled to one update of 0.04 s, so Rev must run at that rate for the engine to rise and fall
    // as the handling says.
    spec.m_riseAddend = handling.GetFloat(kRiseAddendValue) * kUpdateSeconds;
    spec.m_riseFactor = handling.GetFloat(kRiseFactorValue) * kUpdateSeconds;
    spec.m_fallAddend = handling.GetFloat(kFallAddendValue) * kUpdateSeconds;
    spec.m_fallFactor = handling.GetFloat(kFallFactorValue) * kUpdateSeconds;
    spec.m_gearCount = ClampGearCount(handling.GetFloat(kGearCountValue));
    for (int32_t i = 0; i < kRatioCount; ++i)
        spec.m_ratios[i] = handling.GetFloat(kFirstRatioValue + i);
    spec.m_automatic = 1;
    spec.m_fullCutWhileShifting = 0;
    spec.m_downShiftFraction = handling.GetFloat(kDownShiftValue);
    spec.m_upShiftFraction = 0.95f;
    spec.m_fullThrottleDownShiftFraction = handling.GetFloat(kFullThrottleDownShiftValue);
    spec.m_downShiftBlend = handling.GetFloat(kDownShiftBlendValue);
    return spec;
}

float CarGearboxScales::Reverse(const HandlingBlock& handling)
{
    return handling.GetFloat(kReverseTopSpeedValue) * kReverseMphToMetres;
}

float CarGearboxScales::Unlimited(const HandlingBlock& handling)
{
    const float drag = handling.GetFloat(kDragValue);
    // A thrust of 6 with a drag of 0.25 gives 48. Zero drag, or a result that is not positive and
    // finite, falls back to the converted top speed.
    const float scale = drag != 0.0f ? 2.0f * handling.GetFloat(kThrustValue) / drag : 0.0f;
    if (std::isfinite(scale) && scale > 0.0f)
        return scale;
    return handling.GetFloat(kTopSpeedValue) * kMphToMetres;
}

float CarGearboxScales::Forward(const HandlingBlock& handling)
{
    return std::min(handling.GetFloat(kTopSpeedValue) * kMphToMetres, Unlimited(handling));
}

void EngineGearbox::Initialise(const EngineGearboxSpec& spec, float /*ignored*/, float reverseScale,
                               float forwardScale)
{
    m_spec = spec;
    // Clamped again because a spec need not come from FromHandling.
    m_spec.m_gearCount = std::clamp(spec.m_gearCount, EngineGearboxSpec::kMinGears, EngineGearboxSpec::kMaxGears);
    m_reverseScale = reverseScale;
    m_forwardScale = forwardScale;
    m_engineSpeed = m_targetSpeed = m_spec.m_idleSpeed;
    m_gear = 1;
    m_initialised = 1;
    m_shifting = 0;
    m_throttle = 0.0f;
    m_reverseRequested = 0;
    m_freeRev = 0;
    m_cut = 0;
    m_smoothedThrottle = 0.0f;
    m_wheelSpeed = 0.0f;
}

// Keeps the spec, both scales and the smoothed throttle, so it relies on an earlier Initialise.
bool EngineGearbox::Reset()
{
    m_engineSpeed = m_targetSpeed = m_spec.m_idleSpeed;
    m_shifting = 0;
    m_gear = 1;
    m_throttle = 0.0f;
    m_reverseRequested = 0;
    m_freeRev = 0;
    m_cut = 0;
    m_wheelSpeed = 0.0f;
    return false;
}

float EngineGearbox::GetDriveFactor() const
{
    if (m_shifting == 0)
        return 1.0f;
    return m_spec.m_fullCutWhileShifting != 0 ? 0.0f : kShiftDrive;
}

// Engine speed that road speed x demands in a gear, not clamped. With idle 1000, maximum 7000,
// ratio 0.5, up-shift fraction 0.95 and forward scale 60, a is 31.58, so x = 30 gives 6700. Gear 0
// makes a negative, so travelling backwards raises the engine speed.
float EngineGearbox::SpeedForGear(int32_t gear, float x) const
{
    const int32_t g = std::clamp(gear, 0, EngineGearboxSpec::kRatioCount - 1);
    const float perGear = m_spec.m_ratios[g] / m_spec.m_upShiftFraction;
    const float a = g >= 1 ? perGear * m_forwardScale : -(perGear * m_reverseScale);
    const float idle = m_spec.m_idleSpeed;
    if (a == 0.0f || !std::isfinite(a))
        return idle;
    return idle + (m_spec.m_maximumSpeed - idle) * x / a;
}

// How far the engine still runs above what the wheels demand, as a share of its range: 4000
// against 3400 in a range of 6000 gives 0.1. Negative while the engine lags behind.
float EngineGearbox::GetShiftProgress() const
{
    if (m_shifting != 0)
        return 0.0f;
    const float range = m_spec.m_maximumSpeed - m_spec.m_idleSpeed;
    if (!(range > 0.0f) || !std::isfinite(range))
        return 0.0f;
    const float wheelEngineSpeed = std::max(m_spec.m_idleSpeed, SpeedForGear(m_gear, m_wheelSpeed));
    return (m_engineSpeed - wheelEngineSpeed) / range;
}

float EngineGearbox::ClampToRange(float speed) const
{
    // Idle is applied last, so it wins if the maximum lies below it, and NaN comes out as idle.
    return std::max(m_spec.m_idleSpeed, std::min(speed, m_spec.m_maximumSpeed));
}

void EngineGearbox::Update(float wheelSpeed, float throttle, bool freeRev, bool wheelsLocked, bool ignition)
{
    if (!std::isfinite(wheelSpeed))
        wheelSpeed = 0.0f;
    if (!std::isfinite(throttle))
        throttle = 0.0f;
    if (!ignition)
        freeRev = false;
    if (wheelsLocked)
    {
        wheelSpeed = 0.0f;
        freeRev = false;
    }
    m_freeRev = freeRev ? 1 : 0;
    m_wheelSpeed = wheelSpeed;

    m_reverseRequested = throttle < 0.0f ? 1 : 0;
    // In a forward gear a negative throttle gives no drive, but the request noted above remains
    // for Shift to select reverse.
    if (throttle < 0.0f && !(m_spec.m_automatic != 0 && m_gear == kReverseGear))
        throttle = 0.0f;
    m_throttle = std::clamp(throttle, -1.0f, 1.0f);

    float demand = 0.0f;
    if (m_reverseRequested != 0)
    {
        demand = -m_throttle;
        // In reverse the throttle becomes a positive amount: -0.6 is stored as 0.6.
        m_throttle = demand;
    }
    else if (m_gear != kReverseGear)
    {
        demand = m_throttle;
    }

    if (m_shifting != 0)
    {
        // The throttle is blipped towards 1 when the engine must speed up for the new gear and
        // lifted towards 0 when it must slow down.
        const float goal = m_targetSpeed > m_engineSpeed ? 1.0f : 0.0f;
        m_smoothedThrottle += (goal - m_smoothedThrottle) * kShiftSmoothing;
    }
    else
    {
        m_smoothedThrottle += (demand - m_smoothedThrottle) * kDriveSmoothing;
    }

    if (m_shifting != 0)
    {
        if (m_spec.m_automatic == 0)
            m_targetSpeed = SpeedForGear(m_gear, m_wheelSpeed);
        // Needed because an up-shift stores its target unclamped. An automatic box otherwise keeps
        // the target Shift chose, while a manual one follows the wheels.
        m_targetSpeed = ClampToRange(m_targetSpeed);
        Rev();
        // Returning here prevents a second shift from starting before this one ends.
        return;
    }
    if (m_freeRev != 0)
    {
        if (m_gear == kReverseGear && m_reverseRequested == 0 && m_throttle > 0.0f)
            m_gear = 1;
        const float idle = m_spec.m_idleSpeed;
        // The throttle alone sets the speed here: half throttle between 1000 and 7000 aims for
        // 4000.
        m_targetSpeed = ClampToRange(idle + (m_spec.m_maximumSpeed - idle) * m_throttle);
        Rev();
        return;
    }
    if (!ignition)
    {
        // Not clamped to idle, so the engine can run down to a stop.
        m_targetSpeed = 0.0f;
        Rev();
        return;
    }
    m_targetSpeed = ClampToRange(SpeedForGear(m_gear, m_wheelSpeed));
    Rev();
    // Waits until the engine has come down near the wheels' demand, so a shift is not chosen while
    // it still over-revs.
    if (GetShiftProgress() < kShiftProgressLimit)
        Shift(m_wheelSpeed);
}

void EngineGearbox::Rev()
{
    if (m_targetSpeed > m_engineSpeed)
    {
        // The addend lets the engine rise from 0, where the factor alone would add nothing.
        const float candidate = m_engineSpeed * (1.0f + m_spec.m_riseFactor) + m_spec.m_riseAddend;
        if (candidate < m_targetSpeed)
        {
            m_engineSpeed = candidate;
            return;
        }
    }
    else
    {
        const float candidate = m_engineSpeed - m_engineSpeed * m_spec.m_fallFactor - m_spec.m_fallAddend;
        if (candidate > m_targetSpeed)
        {
            m_engineSpeed = candidate;
            return;
        }
    }
    // A step that would reach or pass the target lands on it, which also ends any shift.
    m_engineSpeed = m_targetSpeed;
    m_shifting = 0;
}

void EngineGearbox::Shift(float x)
{
    const float maximum = m_spec.m_maximumSpeed;
    // The gear count includes gear 0: a count of 6 makes 5 the top gear. The engine's real speed
    // is tested, not the wheels' demand.
    if (m_gear > 0 && m_gear < m_spec.m_gearCount - 1 && m_engineSpeed > m_spec.m_upShiftFraction * maximum)
    {
        ++m_gear;
        m_targetSpeed = SpeedForGear(m_gear, x);
        m_shifting = 1;
        return;
    }

    const float fraction =
        m_throttle == 1.0f ? m_spec.m_fullThrottleDownShiftFraction : m_spec.m_downShiftFraction;
    const float limit = maximum * fraction;
    // Can drop several gears in one call. With a limit of 4200, third demanding 3800 and second
    // 5200, fourth goes to third and stops; the last gear's target stands.
    while (m_gear > 1 && SpeedForGear(m_gear - 1, x) < limit)
    {
        --m_gear;
        const float v = ClampToRange(SpeedForGear(m_gear, x));
        const float blend = m_spec.m_downShiftBlend;
        // With v = 3800, a blend of 0.25 and a maximum of 7000, the target is 2850 + 1750 = 4600,
        // above what the wheels demand.
        m_targetSpeed = m_spec.m_automatic != 0 ? (1.0f - blend) * v + blend * maximum : v;
        m_shifting = 1;
    }

    if (m_spec.m_automatic == 0)
        return;
    bool changed = false;
    // Direction changes only once the wheels already turn the wanted way. The loop above may have
    // just reached first gear, so reverse can follow in the same call.
    if (m_gear == 1 && x < 0.0f && m_reverseRequested != 0)
    {
        m_gear = kReverseGear;
        changed = true;
    }
    else if (m_gear == kReverseGear && x > 0.0f && m_reverseRequested == 0)
    {
        m_gear = 1;
        changed = true;
    }
    if (changed)
    {
        m_targetSpeed = ClampToRange(SpeedForGear(m_gear, x));
        m_shifting = 1;
    }
}
