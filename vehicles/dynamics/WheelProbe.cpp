/*
 * Finds the ground under a car's wheels and leaves a rest point, ground point, normal and surface
 * per slot for ComputeWheelForce. ProbeWheels first builds one ray for every usable wheel, then
 * casts them as a batch unless samples or held contacts are given, and finally reads the chosen
 * source into the probes. The rays start closer to the car's centre line than the wheels, so the
 * points found are moved back out at the end. Held contacts depend on the matrix and compression
 * that the force calculation stored in the WheelState earlier.
 */
#include "vehicles/dynamics/WheelModel.h"

#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>

namespace
{
constexpr int32_t kTravelValue = 3;

/// The probe starts this far above the rest point.
constexpr float kProbeLift = 0.5f;
/// A miss puts the ground this far below the start.
constexpr float kMissDepth = 3.0f;
/// Up y from which the cast may use the car body's own candidate cache.
constexpr float kUprightForCache = 0.966f;
constexpr float kHeldCompression = 0.00001f;
constexpr int32_t kGroundSteps = 1;
constexpr int32_t kGroundRefinements = 4;

constexpr uint32_t kProbeClearedFlags = EWheelFlag_Probe10 | EWheelFlag_Probe20;

Vector4 AsPoint(const Vector4& v)
{
    return Vector4{v.x, v.y, v.z, 1.0f};
}

/// The ground point, normal and surface of a probe that found nothing.
void SetMiss(WheelProbe& probe, const Vector4& up)
{
    // This lies 2.5 below the rest point, so with an ordinary ride offset the force calculation
    // sees the wheel as off the ground.
    probe.m_groundPoint = AsPoint(probe.m_start.Subtract(up.Scale3(kMissDepth)));
    probe.m_normal = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    probe.m_surface = -1;
    probe.m_passThroughDistance = -1.0f;
    probe.m_hitDistance = -1.0f;
    probe.m_body = nullptr;
}

/// The wheel's contact point in the body's frame.
Vector4 WheelBasePoint(const CarWheelContext& car, int32_t slot)
{
    if (car.m_vehicleBody != nullptr)
        return car.m_vehicleBody->GetWheelContactPoint(slot);
    if (car.m_definition != nullptr)
        return car.m_definition->GetWheelContactPoint(slot, car.m_handling);
    return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

/// The move toward the car's centre line, in world axes.
Vector4 InwardOffset(const CarWheelContext& car, int32_t slot, const Vector4& local)
{
    if (car.m_definition == nullptr || local.x == 0.0f)
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    const float width = car.m_definition->GetWheel(slot).m_width * (car.m_halfWidthProbes ? 0.5f : 1.0f);
    // The sign pulls the probe inward on either side: a wheel at x 0.8 with a width of 0.2 is
    // probed at 0.6, and one at -0.8 at -0.6.
    const float inward = local.x > 0.0f ? -width : width;
    return car.m_transform.m_rows[0].Scale3(inward);
}

void ReadCast(CarWheelContext& car, WheelState& wheel, WheelProbe& probe, const RayCastResult& hit,
              const Vector4& up, float speedFactor)
{
    if (hit.m_status != EQuadtreeRayStatus_Hit)
    {
        SetMiss(probe, up);
        wheel.m_flags &= ~uint32_t(EWheelFlag_PassThrough);
        return;
    }
    // Positive noise shortens the depth and so raises the ground: a hit at 0.6 with 0.02 of noise
    // puts it 0.58 below the start. The hit distance stored below stays free of noise, so the test
    // for exactly 0 still works.
    const float depth = hit.m_distance - BumpNoise(hit.m_surface, probe.m_start, speedFactor);
    probe.m_groundPoint = AsPoint(probe.m_start.Subtract(up.Scale3(depth)));
    probe.m_normal = hit.m_normal;
    probe.m_surface = hit.m_surface;
    probe.m_body = hit.m_body;
    probe.m_hitDistance = hit.m_distance;
    probe.m_passThroughDistance = hit.m_passThroughDistance;
    if (hit.m_passThroughDistance >= 0.0f)
        wheel.m_flags |= EWheelFlag_PassThrough;
    else
        wheel.m_flags &= ~uint32_t(EWheelFlag_PassThrough);
    if (hit.m_passThroughDistance == 0.0f)
        car.m_chassisTestsGround = true;
    if (hit.m_distance == 0.0f)
        car.m_probeStartedInGround = true;
}

void ReadHeld(const WheelState& wheel, WheelProbe& probe, const Vector4& up)
{
    // The threshold lies far above the tiny touching value of the force calculation, so a wheel
    // that was merely within reach of the ground is held as a miss. The negated test sends a NaN
    // there as well.
    if (!(wheel.m_compression > kHeldCompression))
    {
        SetMiss(probe, up);
        return;
    }
    const Vector4 normal = wheel.m_matrix.m_rows[2].Negate3();
    const Vector4 down = up.Negate3();
    // Near zero the remembered ground plane runs parallel to the probe; there is no crossing
    // point, and the division below would blow up.
    const float along = normal.Dot3(down);
    if (std::fabs(along) < 1e-6f)
    {
        SetMiss(probe, up);
        return;
    }
    // Where the probe crosses the remembered plane. With a normal straight up and the plane 0.6
    // below the start this is -0.6 / -1 = 0.6, so a car that has moved a little still gets a
    // fitting ground point.
    const float t = normal.Dot3(wheel.m_matrix.m_rows[3].Subtract(probe.m_start)) / along;
    probe.m_groundPoint = AsPoint(probe.m_start.Add3(down.Scale3(t)));
    probe.m_normal = normal;
    probe.m_surface = wheel.m_surface;
    probe.m_passThroughDistance = -1.0f;
    probe.m_hitDistance = -1.0f;
    probe.m_body = nullptr;
}

void ReadSample(const WheelGroundSamples& samples, int32_t slot, WheelProbe& probe, const Vector4& up)
{
    // Sample heights count from the rest point: a height of 0.1 puts the ground 0.4 below the
    // start, which is 0.1 above the rest point.
    probe.m_groundPoint = AsPoint(probe.m_start.Subtract(up.Scale3(kProbeLift - samples.m_heights[slot])));
    probe.m_normal = samples.m_normals[slot];
    probe.m_surface = samples.m_surfaces[slot];
    probe.m_passThroughDistance = -1.0f;
    probe.m_hitDistance = -1.0f;
    probe.m_body = nullptr;
}
} // namespace

void ProbeWheels(CarWheelContext& car, const WheelGroundSamples* samples, bool held)
{
    const Vector4 up = car.m_transform.m_rows[1];
    const float travel = car.m_handling != nullptr ? car.m_handling->GetFloat(kTravelValue) : 0.0f;
    const float speedFactor = ProbeSpeedFactor(car.m_bodySpeed);
    car.m_chassisTestsGround = false;
    car.m_probeStartedInGround = false;

    RayDescriptor rays[CarWheelContext::kWheelSlots];
    RayCastResult results[CarWheelContext::kWheelSlots];
    Vector4 offsets[CarWheelContext::kWheelSlots];
    int32_t slots[CarWheelContext::kWheelSlots];
    int32_t count = 0;
    for (int32_t slot = CarWheelContext::kWheelSlots - 1; slot >= 0; --slot)
    {
        WheelProbe& probe = car.m_probes[slot];
        // Cleared before the skip below, so that an absent or lost wheel cannot feed the force
        // calculation with its probe of an earlier sub-step.
        probe.m_probed = false;
        WheelState* wheel = car.m_wheels[slot];
        if (wheel == nullptr || (wheel->m_flags & EWheelFlag_Present) == 0 || (wheel->m_flags & EWheelFlag_Lost) != 0)
            continue;
        wheel->m_flags &= ~kProbeClearedFlags;
        // Speed and slip start at zero on each round, so a wheel that then finds no ground does
        // not keep old values.
        wheel->m_rollingSpeed = 0.0f;
        wheel->m_slipRatio = 0.0f;

        const Vector4 local = WheelBasePoint(car, slot);
        const Vector4 offset = InwardOffset(car, slot, local);
        const Vector4 base = car.m_transform.TransformPoint(local).Add3(offset);
        probe.m_probed = true;
        probe.m_start = AsPoint(base.Add3(up.Scale3(kProbeLift)));
        RayDescriptor& ray = rays[count];
        ray.m_ignoreBody = car.m_body;
        ray.m_origin = probe.m_start;
        ray.m_direction = up.Negate3();
        // Reaches 1.25 times the travel below the rest point: a travel of 0.4 gives a length of
        // 1.0. Without a handling block the ray ends at the rest point.
        ray.m_length = 1.25f * travel + kProbeLift;
        ray.m_flagMask = car.m_probeMask;
        offsets[count] = offset;
        // The batch is packed without gaps, so this array leads from a ray's index back to its
        // wheel slot.
        slots[count++] = slot;
    }

    const bool cast = samples == nullptr && !held;
    if (cast)
    {
        // The reset is needed even without a world, because the loop below reads these results
        // whether or not a cast took place.
        for (int32_t k = 0; k < count; ++k)
            ResetRayCastResult(results[k], rays[k].m_length);
        if (car.m_world != nullptr && count > 0)
        {
            PhysicsBody* cacheBody = up.y >= kUprightForCache ? car.m_body : nullptr;
            car.m_world->RayCastMany(rays, results, count, kGroundSteps, cacheBody, 0.0f, kGroundRefinements);
        }
    }

    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t slot = slots[k];
        WheelState& wheel = *car.m_wheels[slot];
        WheelProbe& probe = car.m_probes[slot];
        probe.m_restPoint = AsPoint(probe.m_start.Subtract(up.Scale3(kProbeLift)));
        // Samples take precedence over held contacts when both are given.
        if (samples != nullptr)
            ReadSample(*samples, slot, probe, up);
        else if (held)
            ReadHeld(wheel, probe, up);
        else
            ReadCast(car, wheel, probe, results[k], up, speedFactor);
        // Only a cast can report a body; samples, held contacts and misses set it to null and
        // thereby clear the flag.
        if (probe.m_body != nullptr)
            wheel.m_flags |= EWheelFlag_OnBody;
        else
            wheel.m_flags &= ~uint32_t(EWheelFlag_OnBody);
        // Both points move by the same offset, so the height between them, which becomes the
        // compression, is unchanged, while the lever arm starts from the wheel's real place.
        probe.m_restPoint = AsPoint(probe.m_restPoint.Subtract(offsets[k]));
        probe.m_groundPoint = AsPoint(probe.m_groundPoint.Subtract(offsets[k]));
    }
}
