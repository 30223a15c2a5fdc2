/*
 * Adds the linear force and the torque of one grounded wheel at a time to the frame's running
 * sums. GroundedWheel works out spring, sideways force and drive, then lets the rear-lock, burnout
 * and flat-tyre rules rewrite the bike's grip shares and yaw damping before ApplyWheelForces reads
 * the shares. The order matters because a later rule may replace what an earlier one set.
 * ReverseHoldDrag acts on the whole bike instead: it reads the grip shares to choose between
 * backing up, holding and drag.
 */
#include "vehicles/dynamics/MotorbikeSteps.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/MotorbikeStepsShared.h"
#include "vehicles/dynamics/SurfaceTable.h"
#include "vehicles/HandlingBlock.h"

#include "physics/world/PhysicsBody.h"

#include <algorithm>
#include <cmath>

using namespace MotorbikeStepsShared;

// The spring is damped by the difference between the frame's compression and the record's, so
// storing the new compression in the record before this call would remove the damping.
void MotorbikeSteps::GroundedWheel(MotorbikeDynamics& bike, Frame& frame, int32_t wheel)
{
    const HandlingBlock& handling = *frame.m_handling;
    MotorbikeWheelFrame& w = frame.m_wheels[wheel];
    MotorbikeWheel& record = bike.m_wheels[wheel];
    const float c = w.m_compression;
    const float forwardSpeed = bike.m_forwardSpeed;
    const bool flat = bike.m_body != nullptr && bike.m_body->IsTyreFlat(SlotOf(wheel));

    // 1. At walking pace the ground counts as level.
    Vector4 normal = forwardSpeed <= kWalkingPace ? kWorldUp : w.m_normal;

    // 2-3. Spring.
    float spring = handling.GetFloat(1) * c + handling.GetFloat(2) * std::clamp(c - record.m_compression, -0.06f, 0.06f);
    // The change in compression counts for at most 0.06 either way: going from 0.02 to 0.10 damps
    // as 0.06, not 0.08. A quick rebound can turn the sum negative, and the ground can't pull the
    // wheel down.
    if (spring < 0.0f || c == kTouching)
        spring = 0.0f;
    Vector4 springAxis = normal;
    // On a face steeper than 60 degrees the spring pushes straight up if the face and the bike's
    // up axis don't lean the same way horizontally.
    if (normal.y < 0.5f && (record.m_surface == 1 || record.m_surface == 5))
    {
        const Vector4 a = Normalised(Vector4{normal.x, 0.0f, normal.z, 0.0f}, Vector4{});
        const Vector4 b = Normalised(Vector4{frame.m_up.x, 0.0f, frame.m_up.z, 0.0f}, Vector4{});
        if (a.Dot3(b) < 0.2f)
            springAxis = kWorldUp;
    }
    const Vector4 springForce = springAxis.Scale3(spring);

    // 4-6. Contact velocity and lateral force.
    const Vector4 contact = ContactVelocity(frame, wheel);
    record.m_contactSpeed = contact.Length3();
    const float slip = contact.Dot3(w.m_lateral);
    // A throw doesn't end the step; the wheel's forces are still worked out below.
    if (std::fabs(slip) > kThrowSlip)
        bike.ThrowRider(false, 1, slip > 0.0f ? 1 : 0);
    // The force opposes the slip up to value 71, which must not be negative because std::clamp
    // needs ordered bounds. With a gain of 2 and a limit of 5, a slip of 3 gives -5 rather than
    // -6.
    const float lateral = std::clamp(-handling.GetFloat(70) * slip, -handling.GetFloat(71), handling.GetFloat(71));

    Vector4 drive = WheelDrive(bike, frame, wheel, contact, flat);
    RearLockShares(bike, frame, wheel);
    // Takes the drive by reference and may weaken it, so it has to run after WheelDrive and before
    // the forces are applied.
    BurnoutShares(bike, frame, wheel, drive);
    if (wheel == kRear && flat)
        FlatRearShares(bike, frame);
    ApplyWheelForces(bike, frame, wheel, springForce, lateral, drive);
}

// Returns a force along the wheel's heading. Brake comes first, engine drive replaces it on the
// rear wheel, and a flat tyre's drag is taken off whichever is left.
Vector4 MotorbikeSteps::WheelDrive(MotorbikeDynamics& bike, const Frame& frame, int32_t wheel, const Vector4& contact,
                                   bool flat)
{
    const HandlingBlock& handling = *frame.m_handling;
    const MotorbikeWheelFrame& w = frame.m_wheels[wheel];
    const MotorbikeWheel& record = bike.m_wheels[wheel];
    const float forwardSpeed = bike.m_forwardSpeed;
    const float rearC = frame.m_wheels[kRear].m_compression;

    // 7. Brakes.
    Vector4 drive{0.0f, 0.0f, 0.0f, 0.0f};
    const bool braking = bike.m_brake != 0 && (bike.m_smoothedThrottle < 0.0f || bike.m_burnoutValue > 0.0f) &&
                         !(rearC > 0.0011234f && forwardSpeed < 0.0f);
    if (braking)
    {
        // Burnout counts as braking against the throttle: throttle 0.2 with burnout 0.5 gives
        // -0.3, while throttle 0.8 gives 0.3, which is held to 0 and brakes nothing.
        float b = bike.m_smoothedThrottle;
        if (bike.m_burnoutValue > 0.0f)
            b -= bike.m_burnoutValue;
        b = std::min(b, 0.0f);
        if (wheel == kFront)
        {
            // The front brake follows the sign of the contact speed, so it also resists rolling
            // backward. In a burnout it lets go below 0.4.
            const float u = contact.Dot3(w.m_heading);
            if (!(bike.m_burnoutFlag && u < 0.4f))
                drive = w.m_heading.Scale3(b * handling.GetFloat(72) * (u < 0.0f ? -1.0f : 1.0f));
        }
        else
        {
            drive = w.m_heading.Scale3(b * handling.GetFloat(73));
        }
    }

    // 8. Drive (rear).
    if (wheel == kRear && (bike.m_throttleInUse > 0.0f || bike.m_burnoutValue > 0.0f))
    {
        const float t = bike.m_throttleInUse > 0.0f ? bike.m_throttleInUse : bike.m_burnoutValue;
        // Drive is undiminished up to a speed of about 19.4 and halves by about 38.9; rolling
        // backward leaves the divisor at 1.
        float d = handling.GetFloat(43) / std::max(forwardSpeed * 0.05142857f, 1.0f);
        // The part that depends on boost time fades to nothing at a speed of about 53.6. With a
        // boost time of 1 the factor is about 2.52 at a standstill and 1.44 from there on.
        if (bike.m_boost != 0)
            d *= 1.15f * (bike.m_boostTime * std::max(1.0f - std::fabs(forwardSpeed) * 0.018642f, 0.0f) * 0.75f + 1.0f) *
                 1.25f;
        if (record.m_surface == kLooseSurface)
        {
            // The loose surface has its own factor instead of the table's: 0.5 at a standstill,
            // falling to 0.125 at a speed of about 13.4.
            const float q = std::min(std::fabs(forwardSpeed * 0.074568f), 1.0f);
            d *= (1.0f - q) * 0.5f + q * 0.125f;
        }
        else
        {
            d *= SurfaceTable::GetDriveFactor(record.m_surface);
        }
        // Assigned, not added: a driven rear wheel loses the brake force set above.
        drive = w.m_heading.Scale3(d * t * bike.m_gearbox.GetDriveFactor());
    }

    // 9. A flat tyre drags.
    if (flat)
        drive.SubtractInPlace(w.m_heading.Scale3(forwardSpeed));

    return drive;
}

void MotorbikeSteps::RearLockShares(MotorbikeDynamics& bike, Frame& frame, int32_t wheel)
{
    const HandlingBlock& handling = *frame.m_handling;
    const float frontC = frame.m_wheels[kFront].m_compression;
    const float rearC = frame.m_wheels[kRear].m_compression;

    // 10. Rear lock.
    const float speed = bike.m_speed;
    // The lower speed limit also keeps the division by speed below away from zero.
    if (bike.m_rearLock != 0 && rearC > 0.0f && speed > 0.2f)
    {
        if (wheel == kFront)
        {
            // Front share while the rear is locked: 1 with no steering, 0.4 when steering against
            // the yaw, and 0 when steering with it in a slide past 10 degrees. Below a speed of 2
            // it is 1 whatever the steering.
            bike.m_yawDamping = 0.0f;
            bike.m_gripShare[kFront] = 0.4f;
            if (bike.m_steerInput == 0.0f)
                bike.m_gripShare[kFront] = 1.0f;
            else if (!SameSign(bike.m_steerInput, frame.m_yawRate))
                bike.m_yawDamping = -10.0f;
            else if (std::fabs(bike.m_slideAngle) > 0.17453294f)
                bike.m_gripShare[kFront] = 0.0f;
            if (speed < 2.0f)
                bike.m_gripShare[kFront] = 1.0f;
        }
        else
        {
            if (frontC == 0.0f)
            {
                bike.m_gripShare[kRear] = 0.99f;
            }
            else
            {
                // Grip comes back as the bike slows: a base share of 0.3 becomes 0.8 at a speed of
                // 1.5. The cap of 0.99 keeps ReverseHoldDrag from counting the grips as full.
                float share = handling.GetFloat(78);
                if (speed < 2.0f)
                    share += 2.0f - speed;
                bike.m_yawDamping = handling.GetFloat(122);
                bike.m_gripShare[kRear] = std::min(share, 0.99f);
            }
            // Done in the rear wheel's pass alone, so the drag isn't taken twice. Dividing value
            // 82 by the speed makes that part nearly the same size at any speed.
            frame.m_linear.SubtractInPlace(frame.m_velocity.Scale3(std::fabs(bike.m_slideAngle) * handling.GetFloat(81))
                                               .Add3(frame.m_velocity.Scale3(handling.GetFloat(82) / speed)));
        }
    }
}

void MotorbikeSteps::BurnoutShares(MotorbikeDynamics& bike, const Frame& frame, int32_t wheel, Vector4& drive)
{
    const HandlingBlock& handling = *frame.m_handling;
    const float forwardSpeed = bike.m_forwardSpeed;
    const float rearC = frame.m_wheels[kRear].m_compression;
    const float speed = bike.m_speed;

    // 11. Burnout.
    if (bike.m_burnoutFlag && rearC > 0.0f && forwardSpeed >= 0.0f && speed < handling.GetFloat(86))
    {
        bike.m_yawDamping = 0.0f;
        const float k = std::clamp(Ratio(std::fabs(frame.m_yawRate), handling.GetFloat(124)), 0.0f, 1.0f);
        bike.m_gripShare[kFront] = 0.5f;
        if (wheel == kRear)
        {
            drive = drive.Scale3(0.7f);
            // Faster yaw costs rear grip: k of 0.1 gives 1, 0.3 gives 0.5 and 0.6 or more gives 0.
            // After the lean bonus the clamp turns these into 0.7, 0.5 and 0.1 if there is no
            // lean.
            float share = k < 0.2f ? 1.0f : (k < 0.6f ? 1.0f - k * 1.6666666f : 0.0f);
            if (std::fabs(bike.m_leanTarget) >= 0.01f && SameSign(bike.m_leanTarget, frame.m_yawRate))
                share += std::fabs(bike.m_leanTarget) * 0.5f;
            share = std::clamp(share, 0.1f, 0.7f);
            bike.m_gripShare[kRear] = share;
        }
        if (bike.m_smoothedThrottle < 0.0f)
        {
            bike.m_gripShare[kFront] = 1.0f;
            bike.m_gripShare[kRear] = 0.15f;
        }
        // Fades the share in with the burnout value: a share of 0.4 at burnout 0.5 becomes 0.7,
        // and at burnout 0 grip is full.
        bike.m_gripShare[kRear] =
            (1.0f - bike.m_burnoutValue) + bike.m_burnoutValue * bike.m_gripShare[kRear];
    }
}

void MotorbikeSteps::FlatRearShares(MotorbikeDynamics& bike, const Frame& frame)
{
    const HandlingBlock& handling = *frame.m_handling;
    // 12. A flat rear tyre.
    bike.m_yawDamping = std::min(bike.m_yawDamping, 0.75f * handling.GetFloat(122));
    // A locked rear wheel keeps the share RearLockShares gave it; otherwise this replaces the
    // burnout's share.
    if (bike.m_rearLock == 0)
    {
        const float steer = std::fabs(bike.m_steerInput);
        // With steering at 0.4 the share is 0.85 when turning with the yaw and 0.71 against it.
        bike.m_gripShare[kRear] =
            SameSign(bike.m_steerInput, frame.m_yawRate) ? 0.75f + steer * 0.25f : 0.75f - steer * 0.1f;
    }
}

void MotorbikeSteps::ApplyWheelForces(MotorbikeDynamics& bike, Frame& frame, int32_t wheel, const Vector4& springForce,
                                      float lateral, const Vector4& drive)
{
    MotorbikeWheelFrame& w = frame.m_wheels[wheel];
    const MotorbikeWheel& record = bike.m_wheels[wheel];
    const float c = w.m_compression;
    const float frontC = frame.m_wheels[kFront].m_compression;
    const float rearC = frame.m_wheels[kRear].m_compression;

    // 13. Slope.
    float slope = 1.0f;
    // The rear wheel's normal sets the slope for both wheels, while the surface is the wheel's
    // own. Past about 30 degrees the cube cuts hard: a normal y of 0.8 leaves 0.512.
    const float rearNormalY = frame.m_wheels[kRear].m_normal.y;
    if (!SurfaceTable::IsPaved(record.m_surface) && rearNormalY <= 0.866f)
    {
        const float n = std::max(rearNormalY, 0.0f);
        slope = n * n * n;
    }

    // 14. Forces.
    const Vector4 lateralForce = w.m_lateral.Scale3(lateral * bike.m_gripShare[wheel] * slope);
    Vector4 driveForce = drive.Scale3(slope);
    // With both wheels down and the nose more than about 53 degrees up, the drive adds no linear
    // force, so the bike can't power up a near-vertical face.
    if (frontC > 0.0f && rearC > 0.0f && frame.m_forward.y > 0.8f)
        driveForce = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 force = springForce.Add3(lateralForce);
    if (c > 0.0f)
        force.Add3InPlace(driveForce);
    frame.m_linear.Add3InPlace(force);

    // 15. Torques: the spring pitches, the brake of the rear wheel pitches, the lateral force yaws.
    const Vector4& r = w.m_offset;
    // Keeping just the part about the right axis lets the spring pitch the bike without rolling or
    // yawing it.
    frame.m_angular.Add3InPlace(frame.m_right.Scale3(r.Cross(springForce).Dot3(frame.m_right)));
    // Without throttle or burnout the drive holds no engine force, so this torque comes from
    // braking and a flat tyre's drag. It uses the drive before the slope factor.
    if (wheel == kRear && rearC > 0.0f && bike.m_throttleInUse == 0.0f && bike.m_burnoutValue == 0.0f)
        frame.m_angular.Add3InPlace(frame.m_right.Scale3(r.Cross(drive).Dot3(frame.m_right)));
    if (rearC > 0.0f && c > 0.0f)
        frame.m_angular.Add3InPlace(w.m_normal.Scale3(r.Cross(lateralForce).Dot3(w.m_normal)));

    // 16. Another body under the wheel takes the reaction.
    if (w.m_groundBody != nullptr && w.m_groundBody->GetMass() > 0.0f && frame.m_mass > 0.0f && Finite(force))
    {
        // A lighter body gets more than its mass ratio: a ratio of 0.1 gives a weight of 0.324,
        // while 0.5 gives 0.5 and 2 gives 2. The mass tests above rule out a division by zero.
        const float ratio = w.m_groundBody->GetMass() / frame.m_mass;
        const float share = std::clamp(1.0f - ratio, 0.0f, 1.0f);
        const float weight = std::max(4.0f * share * share, 1.0f) * ratio;
        const Vector4 at = w.m_hitPoint.Subtract(w.m_groundBody->GetPosition());
        w.m_groundBody->ApplyImpulseAtPoint(force.Scale3(-weight), Vector4{at.x, at.y, at.z, 0.0f});
    }
}

void MotorbikeSteps::ReverseHoldDrag(MotorbikeDynamics& bike, Frame& frame)
{
    const HandlingBlock& handling = *frame.m_handling;
    const float forwardSpeed = bike.m_forwardSpeed;
    const float throttle = bike.m_throttleInUse;
    // This case returns even with the rear wheel unloaded, so neither hold nor drag is added then.
    if (forwardSpeed <= 0.0f && throttle < 0.0f)
    {
        // Backing up toward walking pace; with the nose down the bike is held instead.
        if (bike.m_wheels[kRear].m_compression > kTouching)
        {
            if (frame.m_forward.y > -0.3f)
            {
                // The push fades to zero as the backward speed reaches kReverseSpeed and turns
                // forward beyond it, which limits the speed.
                frame.m_linear.SubtractInPlace(
                    frame.m_forward.Scale3((forwardSpeed + kReverseSpeed) * handling.GetFloat(95)));
            }
            else
            {
                frame.m_linear.SubtractInPlace(frame.m_velocity.Scale3(kHoldFactor));
                frame.m_linear.Add3InPlace(frame.m_forward.Scale3(100.0f));
            }
        }
        return;
    }
    // An exact comparison works because full grip is assigned as 1. Any reduced share rules out
    // the walking-pace hold, so a locked or spinning wheel can still slide.
    const bool gripsFull = bike.m_gripShare[kFront] == 1.0f && bike.m_gripShare[kRear] == 1.0f;
    if ((throttle <= 0.0f && forwardSpeed <= kWalkingPace && gripsFull) || (throttle >= 0.0f && forwardSpeed < 0.0f))
    {
        frame.m_linear.SubtractInPlace(frame.m_velocity.Scale3(kHoldFactor));
        return;
    }
    // Air drag grows with the square of the speed on top of a constant: with value 97 at 1 and
    // value 96 at 0, a speed of 20 gives about 18.9.
    const float drag = 0.0473f * handling.GetFloat(97) * forwardSpeed * forwardSpeed + handling.GetFloat(96);
    if (forwardSpeed > 0.0f)
        frame.m_linear.SubtractInPlace(frame.m_forward.Scale3(drag));
    else
        frame.m_linear.Add3InPlace(frame.m_forward.Scale3(drag));
}
