/*
 * Turns one driver control record into the drive demand, brake, steering, burnout and handbrake
 * values that the car keeps, and answers status questions from them. ApplyControls works in a
 * fixed sequence: it rejects bad records, wakes or parks the car, conditions the drive value, then
 * calls Thrust, ShapeDrive and Steer. A burnout amount travels beside the drive value, since the
 * launch step may replace it and traction control reads it before it fades with speed. FillStatus
 * collects the results for a reader and uses up the stored impact.
 */
#include "vehicles/dynamics/CarDynamics.h"

#include "core/maths/VehicleClassFunctions.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr int kForwardRow = 2;
/// A parked car holds its handbrake below this squared speed.
constexpr float kParkedSquaredSpeed = 0.0225f;
constexpr float kSignDeadZone = 0.00001f;
constexpr float kReverseGuardBlock = 0.5f;
constexpr float kReversingTime = 0.1f;
constexpr float kReversingSpeed = -0.01f;
constexpr float kTouchCompression = 0.001f;
/// Steering degrees to steering units (1/4096 of a turn).
constexpr float kDegreesToSteering = 11.377778f;
/// The loose surface that halves the burnout fade speeds.
constexpr int32_t kLooseSurface = 31;
/// Vehicle classes that drive on their second throttle.
constexpr VehicleClass kSpecialDriveClasses[] = {2, 5, 6, 7, 8, 11, 13};
/// Player-like scripted control gets a little more thrust.
constexpr float kScriptedThrustFactors[] = {1.05f, 1.1f, 1.1f};

bool IsFinite(float value)
{
    return std::isfinite(value);
}

} // namespace

bool CarControls::IsSpecialDrive(const VehicleDefinition* definition, const HandlingBlock& handling)
{
    // Tested before the null check, so a car without a definition can still be a special drive.
    if (handling.GetSwitch(202))
        return true;
    if (definition == nullptr)
        return false;
    const VehicleClass vehicleClass = definition->GetVehicleClass();
    return std::find(std::begin(kSpecialDriveClasses), std::end(kSpecialDriveClasses), vehicleClass) !=
           std::end(kSpecialDriveClasses);
}

bool CarControls::IsReversingNow(const CarDynamics& car)
{
    // The negated comparison makes a NaN wheel speed count as not reversing.
    if (!(car.m_frontWheelSpeed < kReversingSpeed))
        return false;
    const int32_t front = car.IsWheelPresent(0) ? 0 : 2;
    if (!car.WheelTouches(front))
        return false;
    // Either the brake input still asks for it, or a reversal already under way carries on, so
    // letting go of the pedal while rolling back does not end it at once.
    return car.m_brakeInput < kReversingSpeed || (car.m_wasReversing && car.m_reversingTime > 0.01f);
}

// Gives two results: the returned factor scales the drive value, and outBurnout replaces the
// burnout amount. Full throttle at standstill gives 1 for both; half throttle gives a factor of 1
// but no burnout.
float CarControls::LaunchCurve(float rearWheelSpeed, float bodySpeed, float throttle, float& outBurnout)
{
    // Throttle 0.5 gives 64 / 126 = 0.508, and the sag on the next line lowers it to about 0.408.
    // Both ends, 0 and 1, stay where they are.
    float x = std::min(std::max(throttle, 0.0f) * 128.0f, 126.0f) / 126.0f;
    x -= (1.0f - x) * x * 0.4f;
    const float a = 126.0f * x;
    // At full throttle a is 126, so the term is (98.4 - 60) / 30, clamped to 1. At throttle 0.5 a
    // is about 51, the term is negative and c is 0. Faster rear wheels raise the threshold and so
    // reduce c.
    const float c =
        std::clamp((a * 0.78125f - (std::max(rearWheelSpeed * 2.2371364f, 0.0f) * 0.4f + 60.0f)) * 0.033333335f,
                   0.0f, 1.0f);
    outBurnout =
        std::clamp(std::max(1.0f - std::fabs(bodySpeed) * 0.031959094f, 0.0f) * c * 100.9375f * 0.01f, 0.0f, 1.0f);
    // The factor reaches 1 at throttle 0.3, so only a light throttle is softened: 0.2 gives 0.667.
    return std::clamp(throttle * 3.3333333f, -1.0f, 1.0f);
}

// Full burnout below lo, none from hi upwards, linear between. With lo 10, hi 20 and wheel speed
// 15, a burnout of 0.8 becomes 0.4.
float CarControls::FadeBurnout(float burnout, float frontWheelSpeed, const HandlingBlock& handling,
                               bool looseSurface)
{
    float lo = handling.GetFloat(245) * CarDynamics::kMph;
    float hi = handling.GetFloat(246) * CarDynamics::kMph;
    if (looseSurface)
    {
        lo *= 0.5f;
        hi *= 0.5f;
    }
    // Limits that coincide would make the division below blow up, and the negated test also
    // catches NaN. Both cases give no burnout.
    if (!(std::fabs(hi - lo) >= kSignDeadZone))
        return 0.0f;
    const float f = std::fabs(frontWheelSpeed);
    if (f >= hi)
        return 0.0f;
    if (f >= lo)
        return burnout * (1.0f - (f - lo) / (hi - lo));
    return burnout;
}

// Returns false only for a record with a non-finite value, and then nothing in the car has
// changed. A disabled car still returns true.
bool CarDynamics::ApplyControls(const VehicleControlRecord& record)
{
    // 1. Only finite records.
    if (!IsFinite(record.m_drive) || !IsFinite(record.m_steer) || !IsFinite(record.m_burnOut) ||
        !IsFinite(record.m_horn) || !IsFinite(record.m_lean))
        return false;

    // 2. A sunk car takes no controls.
    if (m_disabled)
    {
        m_handbrake = 0;
        m_driveDemand = 0.0f;
        m_burnoutRequest = 0.0f;
        m_steering = 0.0f;
        return true;
    }

    // The level is refreshed first because the player test, IsReversing and Thrust all depend on
    // it.
    if (m_body != nullptr)
        m_physicsLevel = m_body->GetPhysicsLevel();
    const HandlingBlock& handling = GetHandlingInUse();
    const bool player = IsPlayerLevel(m_physicsLevel);
    // Must be asked before step 7 overwrites m_brakeInput: the answer rests on the input of the
    // previous record.
    const bool reversing = IsReversing();

    // 3. Burnout request, or the second throttle of a special drive.
    float u = reversing ? 0.0f : record.m_burnOut;
    float secondThrottle = 0.0f;
    const bool specialDrive = CarControls::IsSpecialDrive(m_definition, handling);
    if (specialDrive)
    {
        u = 0.0f;
        secondThrottle = record.m_burnOut;
    }

    // 4. Parked: nobody touches the controls and a wheel is lost.
    const bool parked = WakeOrPark(record);

    // 5. Throttle and its sign.
    float a = record.m_drive != 0.0f ? record.m_drive : secondThrottle;
    // Taken before the reverse guard, so the sign stays -1 even when the guard then zeroes the
    // drive value.
    m_throttleSign = a < -kSignDeadZone ? -1.0f : (a > kSignDeadZone ? 1.0f : 0.0f);

    // 6. Brake slide at full brake (the player's car only).
    if (player)
    {
        m_brakeSlideRequest = a <= -1.0f;
    }
    else
    {
        // The running slide is cleared too, so a car that leaves player control does not keep
        // sliding.
        m_brakeSlideRequest = false;
        m_brakeSlide = false;
    }

    // 7. Brake input and shaped throttle.
    m_brakeInput = record.m_drive;
    m_shapedThrottle = record.m_drive;
    // The record's third byte (its action byte) is the brake.
    if (record.m_action != 0 && record.m_drive >= 0.0f)
        m_brakeInput = -1.0f;

    // 8. The reverse guard holds back reversing.
    if (m_reverseGuardTime > kReverseGuardBlock && a < 0.0f)
        a = 0.0f;

    // 9. A burnout shapes the throttle.
    if (u > 0.0f)
    {
        const float rest = 1.0f - u;
        // Replaces the shaped throttle but leaves the drive value alone. A burnout of 0.5 gives (1
        // - 0.125) * 0.7 + 0.3 = 0.9125; the smallest ones start near 0.3. GetTyreSqueal reads
        // this value.
        m_shapedThrottle = (1.0f - rest * rest * rest) * 0.7f + 0.3f;
    }

    // 10. Whether braking may lock the wheels.
    m_lockAllowed = (m_noTopSpeedLimit && m_handlingOverride != EHandlingOverride_ReferenceA) ||
                    (a < -handling.GetFloat(166) && !m_brakeSlide && handling.GetSwitch(239));

    // 11. Boost.
    const bool boost = record.m_boost != 0;
    // Only the press refills the boost time; holding the button does not.
    if (boost && !m_boost)
        m_boostTime = 1.0f;
    m_boost = boost;

    // 12-18. Thrust and the drive demand.
    const float g = Thrust(handling);
    // ShapeDrive may overwrite u with the launch burnout, so the fade in step 21 must come after
    // it. Launch is limited to a player who drives forwards without asking for a burnout.
    a = ShapeDrive(handling, a, g, u, player && u == 0.0f && !specialDrive && !reversing);
    m_driveDemand = g * a;

    // 19. Steering, shaped by the exponent for the player.
    Steer(handling, record.m_steer, player);

    // 20. Handbrake.
    m_handbrake = parked || record.m_handbrake != 0 ? 1 : 0;

    // 21. The burnout fades with speed.
    if (u > 0.0f)
        u = CarControls::FadeBurnout(u, m_frontWheelSpeed, handling, LoadBearingWheelOnLooseGround());

    // 22. Store; the no-steer switch keeps the wheels straight.
    m_burnoutRequest = u;
    // Keeps the steering that was asked for, because the switch below may zero the value in use.
    m_requestedSteering = m_steering;
    if (handling.GetSwitch(195))
        m_steering = 0.0f;
    return true;
}

// Returns true when the handbrake should hold the car. It also has the side effect of waking a
// sleeping body, so it has to run for each accepted record. The handbrake, boost and action fields
// alone do not wake the car.
bool CarDynamics::WakeOrPark(const VehicleControlRecord& record)
{
    // Controls wake the car; without them a car that lost a wheel and hardly moves is parked.
    if (record.m_drive != 0.0f || record.m_steer != 0.0f || record.m_burnOut > 0.0f)
    {
        m_rest.ClearTimer();
        if (m_physicsBody != nullptr)
            m_physicsBody->Wake();
        if (m_physicsState == EPhysicsState_Asleep)
            m_physicsState = EPhysicsState_Awake;
        return false;
    }
    if (m_physicsState > EPhysicsState_Kinematic || m_physicsBody == nullptr)
        return false;
    bool lost = false;
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        lost = lost || (IsWheelPresent(slot) && (m_wheels[slot]->m_flags & EWheelFlag_Lost) != 0);
    Vector4 velocity;
    m_physicsBody->CopyLinearVelocity(velocity);
    // The limit 0.0225 is 0.15 squared, which spares a square root.
    return lost && velocity.Dot3(velocity) <= kParkedSquaredSpeed;
}

float CarDynamics::Thrust(const HandlingBlock& handling) const
{
    // 12. Thrust.
    float g = handling.GetFloat(18);
    if (m_physicsLevel == 3)
    {
        // Together the factors give 1.05 * 1.1 * 1.1 = 1.2705, about 27 percent more thrust.
        for (float factor : kScriptedThrustFactors)
            g *= factor;
    }
    if (m_body != nullptr)
    {
        VehicleMessage message;
        message.m_kind = kPartnerMessage;
        m_body->HandleMessage(message);
        // Word 1 is read after HandleMessage returns, so the message carries the answer back as
        // well as the question.
        if (message.GetWord(1) != 0)
            g *= handling.GetFloat(270);
    }
    return g;
}

float CarDynamics::ShapeDrive(const HandlingBlock& handling, float a, float g, float& u, bool launch)
{
    // 13. Reverse thrust: the drive demand becomes -value 19 x a.
    if (a < 0.0f && g != 0.0f && IsFinite(g))
        a = (-handling.GetFloat(19) / g) * a;

    // 14. Boost fades with speed.
    const float fade = std::max(1.0f - m_bodySpeed * 0.018642f, 0.0f);
    // At standstill with a fresh boost the factor is 1.75 * 1.15 = 2.0125. Once the boost time or
    // the fade reaches 0 (at a speed near 53.6), 1.15 remains while the button is held.
    if (m_boost)
        a *= (m_boostTime * fade * 0.75f + 1.0f) * 1.15f;

    // 15. Damage.
    const float damage = m_body != nullptr ? m_body->GetDamage() : 0.0f;
    // Values 254, 255 and 256 must rise in that order for each damage band to be reachable.
    if (damage >= handling.GetFloat(254))
    {
        if (damage < handling.GetFloat(255))
            a *= handling.GetFloat(257);
        else if (damage < handling.GetFloat(256))
            a *= handling.GetFloat(258);
        else
            a *= handling.GetFloat(259);
    }

    // 16. Launch.
    if (launch)
    {
        float launchBurnout = 0.0f;
        // The absolute value keeps the sign of a, since the curve returns a negative factor for a
        // negative throttle.
        a *= std::fabs(CarControls::LaunchCurve(MeanRearRollingSpeed(), m_bodySpeed, a, launchBurnout));
        u = launchBurnout;
    }

    // 17. Traction control.
    m_tractionCut = 0.0f;
    const float range = handling.GetFloat(264);
    if (IsPlayerLevel(m_physicsLevel) && RearWheelsPresent() && range != 0.0f && IsFinite(range))
    {
        const float w = MeanRearRollingSpeed();
        if (std::fabs(w) > kSignDeadZone)
        {
            // The expression reduces to u * (value 11 / w - 1) / range. With w = 10, value 11 =
            // 20, u = 0.5 and range = 1 the slip is 0.5.
            const float slip = std::clamp(((w - (w - handling.GetFloat(11)) * u) / w - 1.0f) / range, 0.0f, 1.0f);
            const float open = (1.0f - slip) * (1.0f - slip);
            // Slip 0 gives k = 0 and slip 1 gives k = 1, with a smooth rise between; slip 0.5
            // gives about 0.854. Value 263 is thus the share of drive kept at full slip.
            const float k = std::max(std::cos(open * std::numbers::pi_v<float>) * 0.5f + 0.5f, 0.0f);
            m_tractionCut = (1.0f - handling.GetFloat(263)) * k;
            a *= 1.0f - m_tractionCut;
        }
    }
    return a;
}

void CarDynamics::Steer(const HandlingBlock& handling, float steerInput, bool player)
{
    float steer = steerInput;
    if (player)
    {
        const float exponent = std::floor(handling.GetFloat(274));
        // Only the magnitude is raised to the power, so the sign survives: input -0.5 with
        // exponent 3 gives -0.5 * 0.25 = -0.125. The ends stay at full lock, and an exponent of 1
        // or less leaves the input linear.
        if (exponent > 1.0f && IsFinite(exponent))
            steer *= std::pow(std::clamp(std::fabs(steerInput), 0.0f, 1.0f), exponent - 1.0f);
    }
    m_steering = handling.GetFloat(190) * steer * kDegreesToSteering;
}

bool CarDynamics::LoadBearingWheelOnLooseGround() const
{
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        if (IsWheelPresent(slot) && (m_wheels[slot]->m_flags & EWheelFlag_LoadBearing) != 0 &&
            m_wheels[slot]->m_compression > 0.0f && m_wheels[slot]->m_surface == kLooseSurface)
            return true;
    }
    return false;
}

float CarDynamics::GetTyreSqueal(bool side) const
{
    const int32_t slot = side ? 3 : 1;
    const bool touches = IsWheelPresent(slot) && m_wheels[slot]->m_compression > 0.0f;
    const HandlingBlock& handling = GetHandlingInUse();
    float r = 0.0f;
    // While the rear wheels outrun the body in a burnout, the squeal follows the throttle instead
    // of the wheel's skid.
    if (m_burnoutRequest > 0.0f && m_rearWheelSpeed - m_bodySpeed > 1.0f && handling.GetFloat(21) > m_bodySpeed)
        r = touches ? m_shapedThrottle : 0.0f;
    else
        r = touches ? m_wheels[slot]->m_skid : 0.0f;

    if (m_brakeSlide && m_physicsBody != nullptr)
    {
        const int32_t front = IsWheelPresent(2) ? 2 : 0;
        if (IsWheelPresent(front) && m_wheels[front]->m_compression > 0.0f)
        {
            Vector4 velocity;
            m_physicsBody->CopyLinearVelocity(velocity);
            const float slide = std::fabs(velocity.Dot3(m_previousTransform.m_rows[kForwardRow]));
            // Sliding can only raise the squeal. It reaches 1 at a forward speed of about 62.6.
            r = std::max(r, std::min(slide * 0.015978858f, 1.0f));
        }
    }

    if (IsPlayerLevel(m_physicsLevel))
    {
        r *= 2.0f;
        // Zero stays silent; a squeal of 0.1 becomes 0.6, and the cap is met from 0.25 upwards.
        if (r > 0.0f)
            r += 0.4f;
    }
    else if (r < 0.5f)
    {
        // Quietens weak squeal: 0.25 becomes 0.0625. At 0.5 the cubic gives 0.5 as well, so it
        // joins the unchanged upper range without a jump.
        r = 4.0f * r * r * r;
    }
    static constexpr float kMostSqueal = 0.9f;
    return std::min(r, kMostSqueal);
}

bool CarDynamics::IsBraking() const
{
    // A negative input while the car already rolls backwards is reverse drive, not braking.
    return m_brakeInput < 0.0f && GetForwardSpeed() >= kReversingSpeed;
}

bool CarDynamics::IsEngineRunning() const
{
    return m_gearbox.GetEngineSpeed() > 0.2f * GetHandlingInUse().GetFloat(40);
}

bool CarDynamics::IsReversing() const
{
    // The time limit keeps a brief backward roll from counting as reversing. A player's car must
    // also have let the guard time run down to 0.5.
    if (!CarControls::IsReversingNow(*this) || m_reversingTime < kReversingTime)
        return false;
    return !IsPlayerLevel(m_physicsLevel) || m_reverseGuardTime <= kReverseGuardBlock;
}

void CarDynamics::FillStatus(DynamicsStatus& out) const
{
    static constexpr float kScrapeScale = 0.022222223f;
    out = DynamicsStatus{};
    GetPosition(out.m_position);
    GetVelocity(out.m_velocity);
    out.m_engineSpeed = m_gearbox.GetEngineSpeed();
    out.m_throttle = m_gearbox.GetSmoothedThrottle();
    out.m_braking = IsBraking() ? 1 : 0;
    out.m_forwardSpeed = GetForwardSpeed();
    out.m_squealLeft = GetTyreSqueal(false);
    out.m_squealRight = GetTyreSqueal(true);
    GetWheelCompressions(out.m_wheelCompressions);
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        out.m_wheelSurfaces[slot] = GetWheelSurface(slot);
    out.m_engineRunning = IsEngineRunning() ? 1 : 0;
    out.m_reversing = IsReversing() ? 1 : 0;
    // Needs the velocity filled in above. A speed of 22.5 gives 0.5, and the ratio is not capped
    // at 1.
    out.m_scrapeRatio =
        m_chassis.GetTouchingCorners() > 0 ? std::sqrt(out.m_velocity.Dot3(out.m_velocity)) * kScrapeScale : 0.0f;
    out.m_impact = m_impact;
    // Reading the impact consumes it, even though the method is const: a second call reports 0
    // until a new impact is stored.
    m_impact = 0.0f;
}
