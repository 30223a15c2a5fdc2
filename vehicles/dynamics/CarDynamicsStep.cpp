/*
 * Advances the car by one 1/120 s world step and, when the clock says so, by one 0.04 s sub-step.
 * The sub-step gathers top-speed drag, wheel forces, damping, gravity and chassis contact in
 * m_force and m_angular, then gives them to the body as one impulse, so the order of its parts
 * decides what each one sees. Wheel speeds, lock flags, drift and the airborne counter carry over
 * from one sub-step to the next, and several parts read the previous value before a later part
 * replaces it. The timers run on every step, after a possible sub-step, on a freshly read
 * velocity.
 */
#include "vehicles/dynamics/CarDynamics.h"

#include "core/app/seams/CharacterInterface.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/CoastDrag.h"
#include "vehicles/dynamics/SurfaceTable.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace
{
constexpr int kRightRow = 0;
constexpr int kUpRow = 1;
constexpr int kForwardRow = 2;
constexpr int kPositionRow = 3;
/// Up axis y below this: tilted by more than 80 degrees.
/// The character list of the player.
constexpr int32_t kPlayerList = 0;
// The cosine of 80 degrees, compared with the world y of the body's up axis.
constexpr float kUpsideDownY = 0.17365f;
/// A parked car holds its handbrake below this squared speed.
constexpr float kParkedSquaredSpeed = 0.0225f;
constexpr float kChassisBurstLevel = 0.5f;
constexpr float kStuckClearAfter = 3.0f;
// In m/s along the forward axis; the reverse guard looks for a crossing of this speed from above.
constexpr float kReversingThreshold = 0.15f;
// The rumble reaches full strength at 1 / 0.037284, about 26.8 m/s.
constexpr float kRumbleSpeedScale = 0.037284f;
constexpr float kTouchCompression = 0.001f;
// Counted in sub-steps, so the airborne counter stops growing after 4 s.
constexpr int32_t kMaxAirborne = 100;
constexpr int32_t kMaxPassengers = 6;
/// Drift limit (steering units) of cars not under player-like control.
constexpr float kOtherDriftLimit = 3.0f;

float Length3(const Vector4& v)
{
    return std::sqrt(v.Dot3(v));
}

float Power4(float x)
{
    const float squared = x * x;
    return squared * squared;
}
} // namespace

// ApplyGroundForces divides by this result. Zero, negative, NaN and infinite scales in the
// handling therefore fall through to the class preset, whose value is returned as it stands.
float CarDynamics::InertiaScale(const HandlingBlock& handling) const
{
    // The same rule as the body's inertia: a scale that is not positive and finite is the preset's.
    const float scale = handling.GetFloat(26);
    if (scale > 0.0f && std::isfinite(scale))
        return scale;
    return VehicleDefinition::GetClassPreset(m_definition->GetVehicleClass()).GetFloat(26);
}

TopSpeedDrag TopSpeedDrag::Measure(float speed, float topSpeed, float throttleSign, float travelCosine)
{
    TopSpeedDrag drag;
    if (!(topSpeed > 0.0f) || !std::isfinite(topSpeed))
        return drag;
    // The two signs work together: a negative throttle sign with a negative travel cosine gives a
    // positive r, so reversing under power meets its limit too. Without throttle r is 0, and power
    // against the direction of travel makes it negative; neither gives any drag.
    const float r = std::fabs(speed / topSpeed) * throttleSign * travelCosine;
    if (r >= 1.0f)
    {
        // Both factors grow with the excess, so the drag sets in softly. At r = 1.2, m is 0.44 and
        // s is 0.2, which takes 8.8% of the velocity in one sub-step. m is full from r = 1.414 and
        // s from r = 2, where the impulse cancels the whole velocity.
        drag.m_m = std::min(r * r - 1.0f, 1.0f);
        drag.m_s = std::clamp(r - 1.0f, 0.0f, 1.0f);
        drag.m_nearTop = r;
    }
    else if (r >= 0.0f)
    {
        // Six squarings give the 64th power. The result stays near 0 until just below the limit: r
        // = 0.9 gives about 0.001, r = 0.99 about 0.53.
        float n = r;
        for (int i = 0; i < 6; ++i)
            n *= n;
        drag.m_nearTop = n;
    }
    return drag;
}

bool CarDynamics::WheelTouches(int32_t slot) const
{
    return IsWheelPresent(slot) && m_wheels[slot]->m_compression > kTouchCompression;
}

bool CarDynamics::RearWheelsPresent() const
{
    return IsWheelPresent(1) && IsWheelPresent(3);
}

float CarDynamics::MeanRearRollingSpeed() const
{
    if (!RearWheelsPresent())
        return 0.0f;
    return (m_wheels[1]->m_rollingSpeed + m_wheels[3]->m_rollingSpeed) * 0.5f;
}

// One wheel is enough, but it must be load-bearing, rear, not lost and compressed. StepTimers uses
// the answer to tell a driving car from a stuck one.
bool CarDynamics::AnyLoadBearingRearWheelTouches() const
{
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        if (!IsWheelPresent(slot))
            continue;
        const uint32_t flags = m_wheels[slot]->m_flags;
        if ((flags & EWheelFlag_LoadBearing) != 0 && (flags & EWheelFlag_Rear) != 0 && (flags & EWheelFlag_Lost) == 0 &&
            m_wheels[slot]->m_compression > kTouchCompression)
            return true;
    }
    return false;
}

// Does nothing until both the vehicle body and its physics body are attached. The previous
// transform is stored on every step, before anything here moves the body, while the wheel and
// steering snapshot is only taken on a sub-step.
void CarDynamics::Step()
{
    if (m_body == nullptr || m_physicsBody == nullptr)
        return;
    m_previousTransform = m_physicsBody->GetTransform();
    m_physicsLevel = m_body->GetPhysicsLevel();
    Vector4 velocity;
    m_physicsBody->CopyLinearVelocity(velocity);

    const bool fired = m_clock.Advance();
    if (fired)
        SubStepFires(velocity);

    // Read again because the sub-step may have given the body an impulse; the timers must not
    // judge the speed from before it.
    m_physicsBody->CopyLinearVelocity(velocity);
    StepTimers(velocity, fired);
    // Stored last, so that the reversing tests inside StepTimers still see the previous step's
    // answer. One step is 0.0083 s, below the 0.01 s that IsReversingNow asks for, so a single
    // step of reversing does not sustain itself.
    m_wasReversing = CarControls::IsReversingNow(*this);
}

// The velocity passed in is the one from before the sub-step and only serves the parking test. A
// sleeping car skips the wheels and forces, but its snapshot, burnout, probe mask and one-shot
// flags are still kept up.
void CarDynamics::SubStepFires(const Vector4& velocity)
{
    ++m_subSteps;
    // Taken before the snapshot below replaces m_previousSteering; comparing afterwards would
    // never show a change of steering, and the blend would not restart.
    const float snapshotSteering = m_previousSteering;
    const HandlingBlock& handling = GetHandlingInUse();

    // a. Drawing snapshot and this sub-step's burnout.
    if (!m_holdSnapshot)
        SaveDrawingSnapshot();
    // A working copy for this sub-step: ShareLateralGrip sets it to 0 under the handbrake without
    // touching the request.
    m_burnout = m_burnoutRequest;
    m_burnoutActive = m_burnoutRequest > 0.0f && handling.GetFloat(21) > m_bodySpeed;

    // b. A tuned body drives without the top speed's gearing.
    if (m_body->GetSetup() != nullptr)
        m_gearbox.SetForwardScale(CarGearboxScales::Unlimited(handling));

    // c. The probes' mask.
    m_probeMask = ProbeMaskOfLevel(m_physicsLevel);

    // d. The wheels and the forces.
    if (m_physicsState < EPhysicsState_Asleep)
    {
        bool lostWheel = false;
        for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        {
            if (!IsWheelPresent(slot))
                continue;
            WheelState& wheel = *m_wheels[slot];
            // Both flags are rebuilt from the body on every sub-step, so a repaired tyre or a
            // refitted wheel loses its flag by itself.
            wheel.m_flags &= ~uint32_t(EWheelFlag_Burst | EWheelFlag_Lost);
            if (m_body->IsTyreFlat(slot))
                wheel.m_flags |= EWheelFlag_Burst;
            if (m_body->IsWheelLost(slot))
            {
                wheel.m_flags |= EWheelFlag_Lost;
                lostWheel = true;
            }
        }
        // Without a driver, a car that has lost a wheel and moves at 0.15 m/s or less (0.0225
        // squared) gets its handbrake pulled, so it does not creep away.
        if (m_body->GetOccupantAtWheel() == nullptr && lostWheel && velocity.Dot3(velocity) <= kParkedSquaredSpeed)
            m_handbrake = 1;
        // Kept so that the burst below fires only on the sub-step in which the result crosses 0.5
        // from below, not on each one spent under the surface.
        const float chassisBefore = m_chassis.GetResult();
        SubStep();
        bool onBody = false;
        for (int32_t slot = 0; slot < kWheelSlots; ++slot)
            onBody = onBody || (IsWheelPresent(slot) && (m_wheels[slot]->m_flags & EWheelFlag_OnBody) != 0);
        // A car standing on another body must not fall asleep, since that body may move away
        // beneath it. The rest timer is cleared, and the state is put back to awake in case it
        // changed during the sub-step.
        if (onBody)
        {
            m_rest.ClearTimer();
            m_physicsBody->Wake();
            if (m_physicsState == EPhysicsState_Asleep)
                m_physicsState = EPhysicsState_Awake;
        }

        // e. A sunk car's occupants drown.
        if (m_disabled)
            KillOccupants();

        // f. The chassis went under: one burst where it met the surface.
        if (chassisBefore < kChassisBurstLevel && m_chassis.GetResult() >= kChassisBurstLevel)
        {
            Vector4 current;
            m_physicsBody->CopyLinearVelocity(current);
            const float speed = Length3(current);
            Vector4 point = m_physicsBody->GetTransform().m_rows[kPositionRow];
            if (speed > 0.0f)
            {
                const Vector4 direction = current.Scale3(1.0f / speed);
                // Ranges from 0.5 when the car moves at right angles to its up axis to 1 when it
                // moves along it. The burst point is shifted from the body's position along the
                // travel by this share of the auxiliary value; a car at rest bursts at its own
                // position.
                const float facing =
                    std::fabs(direction.Dot3(m_physicsBody->GetTransform().m_rows[kUpRow])) * 0.5f + 0.5f;
                point.Add3InPlace(direction.Scale3(m_body->GetAuxValue() * facing));
                point.w = 1.0f;
            }
            if (GetCarDynamicsSeams().m_sinkBurst != nullptr)
                GetCarDynamicsSeams().m_sinkBurst(point);
            m_impact = 1.0f;
        }
    }
    else if (m_disabled)
    {
        // Sleep does not spare the occupants: a sunk car that came to rest still runs this on
        // every sub-step.
        KillOccupants();
    }

    // g. Steering blend and one-shot flags.
    if (m_steering != snapshotSteering)
        m_steeringBlend = 0.0f;
    m_resetRequest = false;
    // Ground samples given from outside serve one sub-step. If the flag stayed set, the wheels
    // would go on using old ground heights.
    m_samplesGiven = false;
    if (m_holdSnapshot)
    {
        // With the snapshot held, it is taken here instead of at the start, after the values have
        // changed. Drawing then blends between equal values and shows no glide from the old state
        // to the new one.
        SaveDrawingSnapshot();
        m_holdSnapshot = false;
    }
}

// Runs again on every sub-step while the car is sunk, so the dead are passed over. The player's
// character is spared as well. With no seam installed, the occupant's health is set to 0 directly.
void CarDynamics::KillOccupants()
{
    const CarDynamicsSeams& seams = GetCarDynamicsSeams();
    const auto kill = [&seams](CharacterInterface* occupant) {
        if (occupant == nullptr || occupant->IsDead() || occupant->GetList() == kPlayerList)
            return;
        if (seams.m_killOccupant != nullptr)
            seams.m_killOccupant(occupant);
        else
            occupant->SetHealth(0.0f);
    };
    kill(m_body->GetOccupantAtWheel());
    CharacterInterface* passengers[kMaxPassengers] = {};
    const int32_t count = m_body->GetPassengers(std::span<CharacterInterface*>(passengers), kMaxPassengers);
    // The second bound keeps the loop inside the array even if the returned count is larger than
    // six.
    for (int32_t i = 0; i < count && i < kMaxPassengers; ++i)
        kill(passengers[i]);
}

// Turns the body about its right axis as it leaves the ground, more strongly the steeper its nose
// points up. The impulse goes straight to the body, because BeginSubStep clears the accumulators
// right afterwards.
void CarDynamics::ApplyTakeOffImpulse()
{
    const Matrix44& transform = m_physicsBody->GetTransform();
    const Vector4& right = transform.m_rows[kRightRow];
    float k = transform.m_rows[kForwardRow].y;
    const bool playerLike = IsPlayerLikeLevel(m_physicsLevel);
    static constexpr float kLiftLimit = 0.3f;
    static constexpr float kLiftAdd = 0.1f;
    // Player-like cars get a little extra lift, but not beyond 0.3: a slope of 0.05 becomes 0.15,
    // and 0.25 becomes 0.3. Steeper slopes stay as they are.
    if (playerLike && k < kLiftLimit)
        k = std::min(k + kLiftAdd, kLiftLimit);
    k = std::max(k * 0.88235295f, 0.0f);
    if (playerLike)
    {
        Vector4 angular;
        m_physicsBody->CopyAngularVelocity(angular);
        // Scales the impulse by the spin the car already has: 0.5 without rotation against the
        // right axis, 2 at 1 rad/s of it. Spin the other way counts as none.
        k *= std::max(-angular.Dot3(right), 0.0f) * 1.5f + 0.5f;
    }
    m_takeOffImpulse = right.Scale3(m_physicsBody->GetInertia().x * k);
    m_takeOffSubStep = m_subSteps;
    m_physicsBody->ApplyImpulse(nullptr, &m_takeOffImpulse);
}

// Splits a fixed total of lateral grip between the axles, b being the front part. Coasting gives b
// = 0.2288, so front 0.2502 and rear 0.2400. It also sets the lock flags and may clear the drive
// demand and the burnout, so it must run before RunWheels, which reads all of them.
void CarDynamics::ShareLateralGrip(float& front, float& rear)
{
    const HandlingBlock& handling = GetHandlingInUse();
    // Braking moves the share to the front, driving moves it to the rear.
    float b = m_driveDemand < 0.0f ? 0.35473633f : (m_driveDemand > 0.0f ? 0.20019531f : 0.22875977f);
    if (m_drift > 0.0f && m_rearWheelSpeed > 0.0f)
        b += (1.0f - m_burnout) * m_drift * 0.146f;
    // Uses the rear wheel speed of the previous sub-step, since RunWheels has not replaced it yet.
    // The shares follow this test even during a burnout, while the wheels themselves lock only
    // without one.
    const bool brakeLock =
        m_driveDemand < 0.0f && handling.GetFloat(24) < m_rearWheelSpeed && m_lockAllowed;
    const bool lock = brakeLock && m_burnout <= 0.0f;
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        if (!IsWheelPresent(slot))
            continue;
        if (lock)
            m_wheels[slot]->m_flags |= EWheelFlag_Locked;
        else
            m_wheels[slot]->m_flags &= ~uint32_t(EWheelFlag_Locked);
    }
    // Comes after the loop above, which would otherwise clear these lock flags again. Only slots 0
    // and 2, the steered pair, stay free to roll.
    if (m_handbrake != 0)
    {
        // Removed here, so that RunWheels does not spin the rear wheels up and ApplyGroundForces
        // treats the car as coasting. A negative demand, the brake, is kept.
        if (m_driveDemand > 0.0f)
            m_driveDemand = 0.0f;
        if (m_rearWheelSpeed > 0.0f)
            b += handling.GetFloat(59) * 0.16015625f;
        else
            b -= handling.GetFloat(59) * 0.091552734f;
        for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        {
            if (slot != 0 && slot != 2 && IsWheelPresent(slot))
                m_wheels[slot]->m_flags |= EWheelFlag_Locked;
        }
        m_burnout = 0.0f;
    }
    else if (m_burnout > 0.0f)
    {
        b += m_burnout * handling.GetFloat(247) * 0.14648438f;
    }
    // Rolling backwards without drive, the rear gets the larger part: coasting, b falls from
    // 0.2288 to 0.1311, which gives front 0.1434 and rear 0.3376.
    if (m_rearWheelSpeed < 0.0f && !(m_driveDemand > 0.0f) && m_handbrake == 0)
        b -= 0.09765625f;

    static constexpr float kShareTotal = 0.46875f;
    rear = kShareTotal - b;
    if (brakeLock)
    {
        // A brake lock raises both axles by a quarter. With the braking b of 0.3547 the front gets
        // 0.4434 and the rear 0.1425.
        front = 1.25f * b;
        rear = 1.25f * (kShareTotal - b);
    }
    else
    {
        front = 1.09375f * b;
    }
}

// The wheels are handed over as pointers, so changes to their state land in the car at once.
// Forces, wheel speeds and counters are copies, which RunWheels has to take back.
void CarDynamics::FillWheelContext(CarWheelContext& context, float frontShare, float rearShare, float frontGrip,
                                   float rearGrip) const
{
    context.m_world = PhysicsWorld::GetCurrent();
    context.m_body = m_physicsBody;
    context.m_vehicleBody = m_body;
    context.m_definition = m_definition;
    context.m_handling = &GetHandlingInUse();
    // An absent wheel becomes null, and the force loop tests for that.
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        context.m_wheels[slot] = IsWheelPresent(slot) ? m_wheels[slot] : nullptr;
    context.m_transform = m_transform;
    m_physicsBody->CopyLinearVelocity(context.m_velocity);
    m_physicsBody->CopyAngularVelocity(context.m_angularVelocity);
    context.m_bodySpeed = m_bodySpeed;
    context.m_mass = m_physicsBody->GetMass();
    context.m_physicsLevel = m_physicsLevel;
    context.m_probeMask = m_probeMask;
    context.m_steering = m_steering;
    context.m_driveDemand = m_driveDemand;
    context.m_driveScale = m_driveScale;
    context.m_gripScale = m_gripScale;
    context.m_gearboxDriveFactor = m_gearbox.GetDriveFactor();
    context.m_nearTop = m_topSpeed.m_nearTop;
    context.m_frontShare = frontShare;
    context.m_rearShare = rearShare;
    context.m_frontGrip = frontGrip;
    context.m_rearGrip = rearGrip;
    context.m_sagOffset = m_sagOffset;
    context.m_handbrake = m_handbrake != 0;
    context.m_brakeSlide = m_brakeSlide;
    context.m_noLimit = m_noTopSpeedLimit;
    context.m_burnoutActive = m_burnout > 0.0f;
    context.m_heldContacts = m_useHeldContacts;
    context.m_airborneCounter = m_airborne;
    context.m_frontWheelSpeed = m_frontWheelSpeed;
    context.m_rearWheelSpeed = m_rearWheelSpeed;
}

void CarDynamics::SubStep()
{
    const HandlingBlock& handling = GetHandlingInUse();

    // 1. Take-off: one sub-step after the last wheel left the ground.
    if (m_airborne == 1)
        ApplyTakeOffImpulse();

    SubStepMotion motion = BeginSubStep();
    UpdateGearbox();

    // 4. Shares of the lateral grip.
    float frontShare = 0.0f;
    float rearShare = 0.0f;
    ShareLateralGrip(frontShare, rearShare);

    ApplyTopSpeed(handling, motion);
    CarWheelContext context;
    RunWheels(handling, motion, frontShare, rearShare, context);
    UpdateDrift(handling);
    AverageWheelSpeeds(handling);
    ApplyGroundForces(handling, motion);
    RunChassisContact(motion, context);

    // 19. One impulse.
    m_physicsBody->ApplyImpulse(&m_force, &m_angular);
}

CarDynamics::SubStepMotion CarDynamics::BeginSubStep()
{
    // 2. Fresh accumulators and this sub-step's motion.
    m_force = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_angular = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_transform = m_physicsBody->GetTransform();
    SubStepMotion motion;
    m_physicsBody->CopyLinearVelocity(motion.m_velocity);
    m_physicsBody->CopyAngularVelocity(motion.m_angularVelocity);
    m_bodySpeed = Length3(motion.m_velocity);
    motion.m_mass = m_physicsBody->GetMass();
    return motion;
}

// Works on what the previous sub-step left behind, front wheel speed and lock flags included,
// because the wheels run later. The very first sub-step has no such results and skips the update.
void CarDynamics::UpdateGearbox()
{
    // 3. The gearbox.
    if (!m_firstSubStep)
    {
        const bool rearFree = IsWheelPresent(1) && IsWheelPresent(3) && m_wheels[1]->m_compression == 0.0f &&
                              m_wheels[3]->m_compression == 0.0f;
        const bool rearLocked = IsWheelPresent(1) && IsWheelPresent(3) &&
                                (m_wheels[1]->m_flags & EWheelFlag_Locked) != 0 &&
                                (m_wheels[3]->m_flags & EWheelFlag_Locked) != 0;
        // A sunk car counts as fully damaged, and full damage tells the gearbox that the engine is
        // not running.
        const float damage = m_disabled ? 1.0f : m_body->GetDamageLevel(true);
        m_gearbox.Update(m_frontWheelSpeed, m_shapedThrottle, m_burnoutActive || rearFree, rearLocked,
                         m_engineEverStarted && damage != 1.0f);
    }
    m_firstSubStep = false;
}

void CarDynamics::ApplyTopSpeed(const HandlingBlock& handling, SubStepMotion& motion)
{
    // 5. Travel cosine.
    const Vector4& forward = m_transform.m_rows[kForwardRow];
    motion.m_travel = 1.0f;
    // Below this speed the direction is mostly rounding noise, so the cosine stays at 1. The clamp
    // matters as well: rounding could push the quotient past 1, and the acos in RunWheels would
    // then return NaN.
    if (m_bodySpeed > 1e-6f)
        motion.m_travel = std::clamp(forward.Dot3(motion.m_velocity) / m_bodySpeed, -1.0f, 1.0f);

    // 6. Top speed.
    m_topSpeed = TopSpeedDrag{};
    if (!m_noTopSpeedLimit)
    {
        // Forward and backward travel have separate limits, both in miles per hour. A limit of 100
        // becomes 44.7 m/s, or 51.4 m/s with the boost.
        float top = (motion.m_travel >= 0.0f ? handling.GetFloat(160) : handling.GetFloat(187)) * kMph;
        if (m_boost)
            top *= 1.15f;
        m_topSpeed = TopSpeedDrag::Measure(m_bodySpeed, top, m_throttleSign, motion.m_travel);
        if (m_topSpeed.m_s > 0.0f)
            m_force.Add3InPlace(motion.m_velocity.Scale3(-motion.m_mass * m_topSpeed.m_s * m_topSpeed.m_m));
    }
}

void CarDynamics::RunWheels(const HandlingBlock& handling, const SubStepMotion& motion, float frontShare,
                            float rearShare, CarWheelContext& context)
{
    // 7. Traction blend by the slip angle.
    const float frontTraction = handling.GetFloat(9);
    const float rearTraction = handling.GetFloat(27);
    // 2 / pi scales the angle to 0 for straight travel and 1 for fully sideways, with forward and
    // backward treated alike.
    const float slipAngle = std::acos(std::fabs(motion.m_travel)) * 0.63661975f;
    float wF = 1.0f;
    float wR = 1.0f;
    if (frontTraction > rearTraction)
    {
        // Only a car with more front than rear traction is blended; otherwise both weights stay 1
        // and each axle keeps its own values. At a slip of 0.5, a value 57 of 0.5 gives 0.75 to
        // the fourth power, about 0.32, so the front keeps 32% of its own traction and takes 68%
        // from the rear.
        wF = Power4(1.0f - handling.GetFloat(57) * slipAngle);
        wR = Power4(1.0f - handling.GetFloat(58) * slipAngle);
    }
    const float frontGrip = frontTraction * wF + rearTraction * (1.0f - wF);
    const float rearGrip = rearTraction * wF + frontTraction * (1.0f - wF);
    // The blend only moves shares between the axles; their sum stays the same.
    const float blendedFront = (1.0f - wR) * rearShare + wR * frontShare;
    const float blendedRear = (1.0f - wR) * frontShare + wR * rearShare;

    // 8. Wheel speeds before the wheels.
    if (m_burnout > 0.0f)
        m_rearWheelSpeed = m_burnout * handling.GetFloat(11);
    else if (m_driveDemand > 0.0f)
        m_rearWheelSpeed = handling.GetFloat(11);
    else if (m_driveDemand < 0.0f)
        m_rearWheelSpeed = -handling.GetFloat(12);
    else
        m_rearWheelSpeed *= 0.85f;
    // Without fresh wheel results the front speed fades by 15% per sub-step, to about half after
    // four. This and the rear speed are starting values that the wheels and AverageWheelSpeeds may
    // replace.
    m_frontWheelSpeed *= 0.85f;
    // Counted up before the wheels run; the value that comes back through the context decides
    // whether the next sub-step is the take-off.
    m_airborne = std::min(m_airborne + 1, kMaxAirborne);

    // 9. Load-bearing wheels.
    int32_t loadBearing = 0;
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        loadBearing += IsWheelPresent(slot) && (m_wheels[slot]->m_flags & EWheelFlag_LoadBearing) != 0 ? 1 : 0;

    // 10. The sag of non-player cars.
    m_sagOffset = IsPlayerLevel(m_physicsLevel)
                      ? 0.0f
                      : VehicleDefinition::CarSagOfHandling(handling) - m_definition->GetSag(false);

    // 11. The wheels.
    FillWheelContext(context, blendedFront, blendedRear, frontGrip, rearGrip);
    context.m_nearTop = m_topSpeed.m_nearTop;
    context.m_travelCosine = motion.m_travel;
    context.m_slipCurveX = m_drift;
    context.m_loadBearingWheels = loadBearing;
    context.m_force = m_force;
    context.m_angular = m_angular;
    // Probing comes before the force loop, because the forces depend on where the wheels meet the
    // ground. Samples given from outside are passed on only in the sub-step they were set for.
    ProbeWheels(context, m_samplesGiven ? &m_samples : nullptr, m_useHeldContacts);
    for (int32_t slot = kWheelSlots - 1; slot >= 0; --slot)
    {
        if (context.m_wheels[slot] != nullptr && (context.m_wheels[slot]->m_flags & EWheelFlag_Lost) == 0)
            ComputeWheelForce(context, slot);
    }
    // The context started from the car's sums, so these assignments keep the top-speed drag
    // already in m_force.
    m_force = context.m_force;
    m_angular = context.m_angular;
    m_airborne = context.m_airborneCounter;
    m_frontWheelSpeed = context.m_frontWheelSpeed;
    m_rearWheelSpeed = context.m_rearWheelSpeed;
    m_counterSteer = context.m_counterSteer;
    m_drivenOnGround = context.m_drivenWheelsOnGround;
}

void CarDynamics::UpdateDrift(const HandlingBlock& handling)
{
    // 12. Drift.
    const float driftLimit = IsPlayerLikeLevel(m_physicsLevel) ? handling.GetFloat(244) : kOtherDriftLimit;
    if (std::fabs(m_steering) > driftLimit && !m_counterSteer && handling.GetSwitch(29))
    {
        // Full at 270 steering units, about 24 degrees. At 135 units g is 0.5, and the drift grows
        // by 0.038 per sub-step until it reaches 0.5, which takes 13 sub-steps when nothing scales
        // it down. The grip shares use the new value one sub-step later.
        const float g = std::min(std::fabs(m_steering) * 0.0037037036f, 1.0f);
        m_drift = std::min(m_drift + g * 0.07692308f, g);
        if (IsPlayerLikeLevel(m_physicsLevel))
            m_drift *= handling.GetFloat(222);
    }
    else
    {
        // Drift builds up slowly but ends at once, on counter-steering as well as on straightening
        // up.
        m_drift = 0.0f;
    }
}

// A mean replaces the speed only when both wheels of the pair are present and turning. With one of
// them at exactly 0, the value from RunWheels stays.
void CarDynamics::AverageWheelSpeeds(const HandlingBlock& handling)
{
    // 13. Wheel speeds after the wheels.
    if (IsWheelPresent(0) && IsWheelPresent(2) && m_wheels[0]->m_rollingSpeed != 0.0f &&
        m_wheels[2]->m_rollingSpeed != 0.0f)
        m_frontWheelSpeed = (m_wheels[0]->m_rollingSpeed + m_wheels[2]->m_rollingSpeed) * 0.5f;
    if (IsWheelPresent(1) && IsWheelPresent(3) && m_wheels[1]->m_rollingSpeed != 0.0f &&
        m_wheels[3]->m_rollingSpeed != 0.0f)
        m_rearWheelSpeed = (m_wheels[1]->m_rollingSpeed + m_wheels[3]->m_rollingSpeed) * 0.5f;
    if (m_burnout > 0.0f)
    {
        const float b = std::min(m_burnout, 1.0f);
        // A burnout draws the rear speed toward value 11: at 0.25 it is three quarters of the
        // measured mean and one quarter of value 11. The cap at 1 keeps the blend from
        // overshooting.
        m_rearWheelSpeed = (1.0f - b) * m_rearWheelSpeed + b * handling.GetFloat(11);
    }
}

void CarDynamics::ApplyGroundForces(const HandlingBlock& handling, const SubStepMotion& motion)
{
    const Vector4& velocity = motion.m_velocity;
    const Vector4& angularVelocity = motion.m_angularVelocity;
    const float mass = motion.m_mass;

    // 14. Angular damping on the ground.
    const float inertiaScale = InertiaScale(handling);
    static constexpr int32_t kDampingWheels = 3;
    if (m_drivenOnGround >= kDampingWheels)
    {
        const float k = handling.GetFloat(14);
        const Vector4 inertia = m_physicsBody->GetInertia();
        // The scale is divided out here because step 17 multiplies the whole angular sum by it.
        // The damping thus ends up with the body's full inertia, while the wheels' part does get
        // scaled.
        const float ix = inertia.x / inertiaScale;
        const float iy = inertia.y / inertiaScale;
        const Vector4 c{m_transform.m_rows[0].z, m_transform.m_rows[1].z, m_transform.m_rows[2].z, 0.0f};
        const float along = c.Dot3(angularVelocity);
        const Vector4 axial = c.Scale3(along);
        const Vector4 rest = angularVelocity.Subtract(axial);
        m_angular.Add3InPlace(axial.Scale3(-k * ix).Add3(rest.Scale3(-k * iy)));
    }

    // 15. Gravity: the wheels carry the car on the ground.
    if (m_drivenOnGround > 0)
    {
        // The body's own gravity is switched off while the sub-step supplies the pull as an
        // impulse; leaving it on would count the weight twice. A mass of 1000 with a value 140 of
        // -10 gives -400 per sub-step.
        m_physicsBody->SetGravity(Vector4{0.0f, 0.0f, 0.0f, 0.0f});
        m_force.y += mass * handling.GetFloat(140) * kSubStep;
    }
    else
    {
        m_physicsBody->SetGravity(Vector4{0.0f, handling.GetFloat(141), 0.0f, 0.0f});
    }

    // 15b. The player's car rolling on its wheels with neither drive nor brake (the handbrake takes
    // the drive away): the rolling of the tyres and the engine in gear take speed off. The other
    // cars' drivers hold their speed on the pedals.
    if (IsPlayerLikeLevel(m_physicsLevel) && m_drivenOnGround > 0 && m_driveDemand == 0.0f && !(m_burnout > 0.0f))
        m_force.Add3InPlace(CoastDrag::Impulse(m_transform.m_rows[kForwardRow], velocity, mass, kSubStep));

    // 16. Creep stop.
    static constexpr float kCreepSquared = 0.0001f;
    const float horizontal = velocity.x * velocity.x + velocity.z * velocity.z;
    // The speed change this impulse would cause; a mass that is not positive gives 0 instead of a
    // division by zero.
    const float changeX = mass > 0.0f ? m_force.x / mass : 0.0f;
    const float changeZ = mass > 0.0f ? m_force.z / mass : 0.0f;
    // When both the speed and its coming change are under 0.01 m/s, the impulse is replaced by the
    // one that stops the car exactly. Otherwise tiny leftover forces would keep it crawling and
    // awake. Vertical motion is left alone.
    if (horizontal < kCreepSquared && changeX * changeX + changeZ * changeZ < kCreepSquared)
    {
        m_force.x = -mass * velocity.x;
        m_force.z = -mass * velocity.z;
    }

    // 16b. A brake stops the car but never sends it backwards: near the stop the grip-limited push
    // of braked and locked wheels is larger than the car's speed, so the horizontal impulse against
    // a forward travel is held to the one that stops it. Reversing is the drive's work, later.
    if (m_brakeInput < 0.0f && mass > 0.0f && horizontal > 0.0f && velocity.Dot3(m_transform.m_rows[2]) > 0.0f)
    {
        const float speed = std::sqrt(horizontal);
        const float alongX = velocity.x / speed;
        const float alongZ = velocity.z / speed;
        // Negative when the push would turn the car round. With mass 1000, speed 0.5 and a push of
        // -800 along the travel, the excess is -300; taking it away leaves -500, which just stops
        // the car. The sideways part of the impulse is not touched.
        const float excess = m_force.x * alongX + m_force.z * alongZ + mass * speed;
        if (excess < 0.0f)
        {
            m_force.x -= excess * alongX;
            m_force.z -= excess * alongZ;
        }
    }

    // 17. The angular impulse.
    m_angular = m_angular.Scale3(inertiaScale);
}

// Runs last, after the creep stop, the brake limit and the inertia scale, so none of them alters
// the contact's share of the impulse.
void CarDynamics::RunChassisContact(const SubStepMotion& motion, const CarWheelContext& context)
{
    // 18. Chassis contact.
    ChassisContact::Input chassis;
    chassis.m_world = PhysicsWorld::GetCurrent();
    chassis.m_body = m_physicsBody;
    chassis.m_definition = m_definition;
    chassis.m_handling = &m_definition->GetHandling();
    chassis.m_transform = m_transform;
    chassis.m_velocity = motion.m_velocity;
    chassis.m_angularVelocity = motion.m_angularVelocity;
    chassis.m_testGround = context.m_chassisTestsGround || context.m_probeStartedInGround;
    chassis.m_waterHeightAt = GetCarDynamicsSeams().m_waterHeightAt;
    m_chassis.Run(chassis, m_force, m_angular);
    // The flag outlasts the contact: from the next sub-step on the gearbox gets a stopped engine,
    // and the occupants are killed even when the car sleeps.
    if (m_chassis.GetWaterDepth() > kSinkDepth)
        m_disabled = true;
}

void CarDynamics::StepTimers(const Vector4& velocity, bool subStepFired)
{
    // 3. Reversing.
    m_reversingTime = CarControls::IsReversingNow(*this) ? m_reversingTime + kStep : 0.0f;

    // 4. Measures.
    const Matrix44& transform = m_physicsBody->GetTransform();
    m_bodySpeed = Length3(velocity);
    const float forwardSpeed = transform.m_rows[kForwardRow].Dot3(velocity);
    const bool player = IsPlayerLevel(m_physicsLevel);

    // 5. Reverse guard and boost.
    if (player)
    {
        // The guard starts when braking brings the car from forward travel to a stop.
        m_reverseGuardTime = std::max(m_reverseGuardTime - kStep, 0.0f);
        // Compares the speed now with that of the last sub-step, so it is only tested when one has
        // fired. Braking from 0.3 to 0.1 m/s crosses the 0.15 threshold and starts the 0.875 s,
        // which begin to run down on the next step.
        if (m_reverseGuardTime == 0.0f && subStepFired && m_brakeInput < 0.0f &&
            forwardSpeed < kReversingThreshold && m_guardForwardSpeed > kReversingThreshold)
            m_reverseGuardTime = kReverseGuardTime;
        m_boostTime = std::max(m_boostTime - kStep, 0.0f);

        // 6. The rumble of the road.
        float bump = 0.0f;
        // The roughest surface under any touching wheel sets the rumble; wheels without a surface
        // index are left out.
        for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        {
            if (!IsWheelPresent(slot))
                continue;
            const WheelState& wheel = *m_wheels[slot];
            if ((wheel.m_flags & EWheelFlag_Lost) == 0 && wheel.m_surface >= 0 && wheel.m_compression > kTouchCompression)
                bump = std::max(bump, SurfaceTable::GetBump(wheel.m_surface));
        }
        PlayDrivingRumble(std::min(m_bodySpeed * kRumbleSpeedScale, 1.0f) * bump);

        // 7. Brake slide.
        if (forwardSpeed > 0.0f && m_brakeSlideRequest)
        {
            // The request must last about 30 steps of forward travel before the slide begins. Once
            // the car stops moving forward, the request is dropped and the full delay has to pass
            // again.
            m_brakeSlideDelay -= kStep;
            if (m_brakeSlideDelay <= 0.0f)
            {
                m_brakeSlideDelay = 0.0f;
                m_brakeSlide = true;
            }
        }
        else
        {
            m_brakeSlideRequest = false;
            m_brakeSlideDelay = kBrakeSlideDelay;
        }
        static constexpr float kSlideHoldSpeed = 0.25f;
        // Written as a negated comparison so that a NaN speed also ends the slide.
        if (m_brakeSlide && (CarControls::IsReversingNow(*this) || !(forwardSpeed > kSlideHoldSpeed)))
            m_brakeSlide = false;
    }

    // Updated after the guard's test above; doing it earlier would compare the speed with itself,
    // and the guard would never start.
    if (subStepFired)
        m_guardForwardSpeed = forwardSpeed;

    // 8. Rest and sleep.
    StepRest();

    // 9. Upside down.
    m_upsideDownTime = transform.m_rows[kUpRow].y < kUpsideDownY ? m_upsideDownTime + kStep : 0.0f;

    // 10. Stuck.
    static constexpr int32_t kNeverStuckLevel = 9;
    static constexpr float kMovingSpeed = 1.0f;
    // Wheel contact is the usual proof of driving, but a car moving faster than 1 m/s is not stuck
    // either, even in the air.
    const bool driving = (AnyLoadBearingRearWheelTouches() && m_drivenOnGround > 0) ||
                         m_physicsLevel == kNeverStuckLevel || m_bodySpeed > kMovingSpeed;
    if (driving)
    {
        m_drivingNormallyTime += kStep;
        // Stuck time is forgiven only after more than 3 s of unbroken driving. A shorter spell
        // leaves it standing, and it goes on growing from there when the car sticks again.
        if (m_drivingNormallyTime > kStuckClearAfter)
        {
            m_drivingNormallyTime = 0.0f;
            m_stuckTime = 0.0f;
        }
    }
    else
    {
        m_stuckTime += kStep;
        m_drivingNormallyTime = 0.0f;
    }

    // 11. Steering blend.
    m_steeringBlend = std::min(m_steeringBlend + 1.0f / 60.0f, 1.0f);

    // 12. Wheel effects, then the height guard.
    StepWheelEffects();
    StepHeightGuard(player);
}
