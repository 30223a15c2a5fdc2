/*
 * Drives the switched nodes of the model: each update reads the night state and the vehicle's
 * dynamics and sets the on, intensity and broken fields of every light record by its node id.
 * Records held by an explicit switch keep their state, while the others follow the driving state.
 * Corner damage decides which lamps break, and the first break of a lamp starts a glass sound and,
 * where possible, a burst of glass. Timers advance only on calls marked as ticks, so extra
 * refreshes do not speed them up.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleDrawRules.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <cmath>

// The switched nodes: lamps following the driving state and the night, breaking with the body
// corner they sit in, wheel-blur discs and siren lamps.

namespace
{
/// The siren's timer runs down by this much per 30 Hz tick.
constexpr float kSirenTickDown = 0.13333334f;
constexpr float kTickTime = 1.0f / 30.0f;
constexpr int32_t kFlashRateValue = 286;
constexpr float kFlashPeriod = 2.0f;
/// Wheel spin from which the blur discs show.
constexpr float kBlurDiscSpin = 349.0659f;
constexpr float kTailLightIntensity = 0.75f;
/// The lowest crush allowance a corner keeps, and its share of the lamp thresholds.
constexpr float kLeastAllowance = 0.049999997f;
// Weights of the far and the near corner: a lamp feels its own corner four times as strongly as
// the opposite one.
constexpr float kThresholdShare = 0.2f;
constexpr float kNearShare = 0.8f;
constexpr float kSirenBreakDamage = 0.6f;
constexpr int32_t kBalanceLightsOff = 2;
/// Corners of the corner damage: front A, front B, rear A, rear B.
constexpr int32_t kFrontA = 0;
constexpr int32_t kFrontB = 1;
constexpr int32_t kRearA = 2;
constexpr int32_t kRearB = 3;
constexpr float kBreakIntensity = 0.6f;
constexpr float kBreakSpread = 0.15f;

// Stops at zero instead of going negative: 0.1 less 0.133 gives 0.
float CountDown(float value, float by)
{
    return value > by ? value - by : 0.0f;
}
} // namespace

// Refreshes every light record. Without the tick flag only the lamp states are worked out again,
// which SetLightsOff relies on.
void StandardVehicle::UpdateSwitchedNodes(bool tick)
{
    if (m_definition == nullptr)
        return;
    const HandlingBlock& handling = Handling();
    if (tick)
    {
        // A timer started at 1 reaches zero on the eighth tick.
        m_siren.m_timer = CountDown(m_siren.m_timer, kSirenTickDown);
        // The phase runs from 0 up to 2 and then restarts at exactly 0, dropping any overshoot. A
        // rate of 3 adds 0.1 per tick, so one round takes about 20 ticks.
        m_lightFlashPhase += handling.GetFloat(kFlashRateValue) * kTickTime;
        if (m_lightFlashPhase >= kFlashPeriod)
            m_lightFlashPhase = 0.0f;
    }
    // The definition has no keep-lit switch yet: switched-off lights stay off.
    const bool lightsAllowed = m_lightsOff == 0;
    // With the lights off, no damage and no part records the lamps are left exactly as they are.
    if (!lightsAllowed && GetDamage() == 0.0f && m_parts == nullptr)
        return;

    const MoodFlags& mood = *VehicleDrawServices::Get().m_mood;
    const bool night = mood.IsNightTime();
    const float nightLighting = mood.GetNightTimeLighting();
    const bool driver = m_occupantAtWheel != nullptr;
    // A vehicle without dynamics counts as standing still: not braking, not reversing, no wheel
    // spin.
    const bool braking = m_dynamics != nullptr && m_dynamics->IsBraking();
    const bool reversing = m_dynamics != nullptr && m_dynamics->IsReversing();
    const float frontSpin = m_dynamics != nullptr ? std::fabs(m_dynamics->GetFrontWheelSpin()) : 0.0f;
    const float drivenSpin = m_dynamics != nullptr ? std::fabs(m_dynamics->GetDrivenWheelSpin()) : 0.0f;
    const int32_t balance = m_dynamics != nullptr ? m_dynamics->GetBalanceState() : 0;
    // The front part's damage comes with the part records; without them it is none.
    const float frontDamage = 0.0f;

    // The floor keeps the threshold above zero, so undamaged corners cannot break a lamp even at a
    // crush value of 1. A crush value of 0.5 gives 0.2 * 0.5 = 0.1, and one of 1 gives 0.2 * 0.05
    // = 0.01.
    const float b = kThresholdShare * std::max(kLeastAllowance, 1.0f - handling.GetFloat(kRearCrushValue));
    const float c = kThresholdShare * std::max(kLeastAllowance, 1.0f - handling.GetFloat(kFrontCrushValue));
    // With a threshold of 0.1, rear B at 0.2 and rear A at 0, this gives 0.8 * 0.2 = 0.16 and
    // breaks, while the mirrored test below gives 0.04 and holds.
    const bool j = kThresholdShare * m_cornerDamage[kRearA] + kNearShare * m_cornerDamage[kRearB] >= b;
    const bool k = kNearShare * m_cornerDamage[kRearA] + kThresholdShare * m_cornerDamage[kRearB] >= b;
    const bool l = kThresholdShare * m_cornerDamage[kFrontA] + kNearShare * m_cornerDamage[kFrontB] >= c;
    const bool m = kNearShare * m_cornerDamage[kFrontA] + kThresholdShare * m_cornerDamage[kFrontB] >= c;
    // Only when the model lacks nodes 78 and 79 do the brake lamps 46 and 47 double as tail
    // lights.
    const bool separateTailLights = m_definition->HasLight78Or79();

    const int32_t count = std::min(m_definition->GetLightCount(), kLightCount);
    for (int32_t i = 0; i < count; ++i)
    {
        SwitchedNode& light = m_lights[i];
        const int32_t id = m_definition->GetLight(i).m_nodeId;
        // With nobody at the wheel, a lamp that is not held keeps its last state instead of going
        // out.
        const bool automatic = light.m_held == 0 && driver;
        switch (id)
        {
        case 12: case 13:
            if (id == 12 ? j : k)
                SetLightBroken(i, true);
            break;
        // The blur discs need no driver and ignore the light switch; they depend on wheel spin
        // alone, in either direction.
        case 17: case 18: case 19:
            if (light.m_held == 0)
                light.m_on = frontSpin >= kBlurDiscSpin ? 1 : 0;
            break;
        case 20: case 21:
            if (light.m_held == 0)
                light.m_on = drivenSpin >= kBlurDiscSpin ? 1 : 0;
            break;
        case 46: case 47:
            if (automatic)
            {
                // Braking wins over the tail light: at night a braking lamp shines at 1.0 and
                // falls back to 0.75 when the brake is released.
                const bool brakeLit = braking && lightsAllowed && light.m_broken == 0;
                const bool tailLit = !separateTailLights && night && lightsAllowed;
                light.m_on = brakeLit || tailLit ? 1 : 0;
                light.m_intensity = brakeLit ? 1.0f : kTailLightIntensity;
            }
            if (id == 46 ? j : k)
                SetLightBroken(i, true);
            break;
        case 48: case 49:
            if (automatic)
                light.m_on = reversing && lightsAllowed ? 1 : 0;
            if (id == 48 ? j : k)
                SetLightBroken(i, true);
            break;
        case 50: case 51:
            if (automatic)
            {
                // A balance state of 2 keeps these lamps dark even at night.
                light.m_on = night && lightsAllowed && balance != kBalanceLightsOff ? 1 : 0;
                light.m_intensity = nightLighting;
            }
            if (id == 50 ? l : m)
                SetLightBroken(i, true);
            break;
        case 70: case 71:
            if (id == 70 ? l : m)
                SetLightBroken(i, true);
            break;
        case 78: case 79:
            if (automatic)
                light.m_on = night && lightsAllowed ? 1 : 0;
            if (id == 78 ? j : k)
                SetLightBroken(i, true);
            break;
        case 80: case 81: case 82: case 83:
            if (frontDamage >= kSirenBreakDamage)
                SetLightBroken(i, true);
            // The siren follows its lamps: a lamp switched through SetLightsById is noticed here,
            // and each change, on or off, restarts the timer.
            if (light.m_on != m_siren.m_on)
            {
                m_siren.m_on = light.m_on;
                m_siren.m_timer = 1.0f;
            }
            break;
        default:
            break;
        }
    }
}

// Marks a lamp as broken or whole. The effect starts only on the change from whole to broken, so
// UpdateSwitchedNodes may ask for the break on every call.
void StandardVehicle::SetLightBroken(int32_t record, bool broken)
{
    if (record < 0 || record >= kLightCount || m_definition == nullptr)
        return;
    SwitchedNode& light = m_lights[record];
    // A record beyond the definition's lights gets node id 0, which stops the effect before it
    // would look that light up.
    if (broken && light.m_broken == 0)
        StartLightBreakEffect(record < m_definition->GetLightCount() ? m_definition->GetLight(record).m_nodeId : 0,
                              record);
    light.m_broken = broken ? 1 : 0;
}

void StandardVehicle::StartLightBreakEffect(int32_t nodeId, int32_t record)
{
    // While the vehicle is still settling a lamp breaks without sound or glass.
    if (m_settleSteps > 0)
        return;
    // Set before the checks below, so siren lamps and vehicles without dynamics still make the
    // sound.
    m_glassSound = 1;
    if (nodeId == 0 || VehicleDrawRules::IsSirenLamp(nodeId) || m_dynamics == nullptr)
        return;
    DetachedPartEffect* const effect = VehicleDrawServices::Get().m_effects->AcquireDetachedPartEffect();
    if (effect == nullptr)
        return;
    Matrix44 world;
    m_dynamics->GetInterpolatedMatrix(world, 1.0f);
    const Vector4 local = m_definition->GetLight(record).m_query.m_position;
    const Vector4 position = world.TransformPoint(local);
    // Height is left out so that the glass flies level with the body. A lamp on the body's
    // vertical axis has no sideways direction, and the body's z axis stands in for it.
    Vector4 outward = world.TransformDirection(Vector4{local.x, 0.0f, local.z, 0.0f});
    if (outward.IsNearlyZero3())
        outward = world.m_rows[2];
    outward.SetNormalised3();
    // The glass leaves from a small square about the lamp, facing outwards.
    const Vector4 across = world.m_rows[0].Scale3(kBreakSpread);
    const Vector4 up = world.m_rows[1].Scale3(kBreakSpread);
    // The corners run round the square in order, each 0.15 from the lamp along both body axes.
    const Vector4 corners[4] = {position.Add3(across).Add3(up), position.Add3(across).Subtract(up),
                                position.Subtract(across).Subtract(up), position.Subtract(across).Add3(up)};
    effect->SetIntensity(kBreakIntensity);
    effect->Start(corners[0], corners[1], corners[2], corners[3], outward.x, outward.y, outward.z);
}

// Switches all records with this node id. Switching on always holds the lamp; switching off gives
// it back to the automatic rules unless force is set, which holds it dark.
void StandardVehicle::SetLightsById(int32_t lightId, bool on, bool force)
{
    if (m_definition == nullptr)
        return;
    const int32_t count = std::min(m_definition->GetLightCount(), kLightCount);
    for (int32_t i = 0; i < count; ++i)
    {
        if (m_definition->GetLight(i).m_nodeId != lightId)
            continue;
        m_lights[i].m_on = on ? 1 : 0;
        m_lights[i].m_held = on || force ? 1 : 0;
    }
}

void StandardVehicle::SetLightsOff(bool off)
{
    // Must come before the flag is stored: the lamps are refreshed once while lights are still
    // allowed, and without moving the timers on. Repeated calls with off do not refresh again.
    if (off && m_lightsOff == 0)
        UpdateSwitchedNodes(false);
    m_lightsOff = off ? 1 : 0;
}

// Looks at every record, so a visible blur disc or siren lamp counts as well.
bool StandardVehicle::AnyLightLit() const
{
    for (const SwitchedNode& light : m_lights)
    {
        if (light.m_on != 0 && light.m_broken == 0)
            return true;
    }
    return false;
}
