/*
 * Turns how far the chassis corners have sunk below water or ground into lift, damping and a
 * turning moment. Run places each corner in the world, asks SurfaceOver for a surface above it and
 * adds to the caller's force and angular accumulators, which it never clears. The corner weights
 * carry over between runs and scale the lift: they shrink while a corner is under and recover
 * while the body rises, until Reset restores them.
 */
#include "vehicles/dynamics/ChassisContact.h"

#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kUpRow = 1;
constexpr float kWaterReach = 3.0f;
constexpr float kRayLift = 1.0f;
constexpr int32_t kChassisGroundSteps = 4;
/// Handling value 0 (the mass) to the force scale s.
constexpr float kMassScale = 0.0007936508f;
constexpr float kVerticalSpeedLimit = 0.06f;
constexpr float kHorizontalDamping = 20.0f;
constexpr float kAngularDamping = 100.0f;
constexpr float kWeightDecay = 0.985f;
constexpr float kWeightGrowth = 1.05f;
} // namespace

void ChassisContact::Reset()
{
    for (int32_t i = 0; i < kCorners; ++i)
    {
        m_weights[i] = kStartWeight;
        m_depths[i] = 0.0f;
    }
    m_result = 0.0f;
    m_waterDepth = 0.0f;
    m_touching = 0;
}

// Water wins over ground: the ray is cast only when no water surface lies between 0 and 3 above
// the corner.
bool ChassisContact::SurfaceOver(const Input& input, const Vector4& corner, float& outHeight, bool& outWater)
{
    float water = 0.0f;
    outWater = input.m_waterHeightAt != nullptr && input.m_waterHeightAt(corner, water) && water - corner.y >= 0.0f &&
               water - corner.y <= kWaterReach;
    if (outWater)
    {
        outHeight = water;
        return true;
    }
    if (!input.m_testGround || input.m_world == nullptr)
        return false;
    RayDescriptor ray{};
    ray.m_ignoreBody = input.m_body;
    // The ray starts 1 above the corner and ends at it, so it finds ground the corner has sunk
    // into. A hit at distance 0.75 puts the surface 0.25 above the corner.
    ray.m_origin = Vector4{corner.x, corner.y + kRayLift, corner.z, 1.0f};
    ray.m_direction = Vector4{0.0f, -1.0f, 0.0f, 0.0f};
    ray.m_length = kRayLift;
    ray.m_flagMask = kGroundMask;
    RayCastResult result{};
    ResetRayCastResult(result, ray.m_length);
    input.m_world->RayCast(ray, result, kChassisGroundSteps, 0.0f, nullptr, nullptr, 0);
    if (result.m_status != EPhysicsResult_Success)
        return false;
    outHeight = ray.m_origin.y - result.m_distance;
    // Ground level with the corner is no surface, while water at that same height counts as one
    // with depth 0.
    return outHeight > corner.y;
}

float ChassisContact::Run(const Input& input, Vector4& force, Vector4& angular)
{
    // Cleared before the null check, so a run without a definition or handling leaves no old
    // result behind. Weights and depths stay as they were.
    m_touching = 0;
    m_result = 0.0f;
    m_waterDepth = 0.0f;
    if (input.m_definition == nullptr || input.m_handling == nullptr)
        return m_result;
    const VehicleDefinition& definition = *input.m_definition;
    int32_t wheels = 0;
    for (int32_t slot = 0; slot < VehicleDefinition::kWheelCount; ++slot)
        wheels += definition.IsWheelPresent(slot) ? 1 : 0;
    static constexpr int32_t kFourCorners[] = {0, 1, 2, 3};
    static constexpr int32_t kTwoCorners[] = {2, 3};
    // Weights and depths follow the position in this list, not the wheel slot: with two wheels,
    // slot 2 uses entry 0.
    const int32_t* slots = wheels == 2 ? kTwoCorners : kFourCorners;
    const int32_t count = wheels == 2 ? 2 : kCorners;

    const HandlingBlock& handling = *input.m_handling;
    const float s = handling.GetFloat(0) * kMassScale;
    // A mass of 2520 gives s = 2 and halves the lift; 630 gives s = 0.5, where 1/s = 2 is capped
    // to 1. A mass of 0 skips the division.
    const float lift = s > 0.0f ? std::min(1.0f / s, 1.0f) : 1.0f;
    const Vector4& up = input.m_transform.m_rows[kUpRow];
    const Vector4 position = input.m_transform.m_rows[3];
    bool anySurface = false;
    float deepest = 0.0f;

    for (int32_t i = 0; i < count; ++i)
    {
        const Vector4 local = definition.GetWheelCentre(slots[i], &handling);
        Vector4 corner = input.m_transform.TransformPoint(Vector4{local.x, local.y, local.z, 1.0f});
        corner.w = 1.0f;
        float surface = 0.0f;
        float g = 0.0f;
        bool water = false;
        const bool found = SurfaceOver(input, corner, surface, water);
        if (found)
        {
            g = surface - corner.y;
            if (water)
                m_waterDepth = std::max(m_waterDepth, g);
            m_depths[i] = g;
            deepest = anySurface ? std::max(deepest, g) : g;
            anySurface = true;
        }
        else
        {
            m_depths[i] = 0.0f;
        }
        const Vector4 lever{corner.x - position.x, corner.y - position.y, corner.z - position.z, 0.0f};
        if (found && g > 0.0f)
        {
            ++m_touching;
            // Only the force uses the capped depth; the stored depth and the result keep the full
            // one.
            const float depth = std::min(g, kDepthLimit);
            const Vector4 pointVelocity = input.m_velocity.Add3(input.m_angularVelocity.Cross(lever));
            const float vertical = std::clamp(pointVelocity.y, -kVerticalSpeedLimit, kVerticalSpeedLimit);
            const Vector4 lift3 = up.Scale3(m_weights[i] * handling.GetFloat(1) * depth * lift);
            force.Add3InPlace(lift3);
            force.Add3InPlace(up.Scale3(-handling.GetFloat(2) * vertical));
            force.Add3InPlace(Vector4{pointVelocity.x, 0.0f, pointVelocity.z, 0.0f}.Scale3(-kHorizontalDamping * s));
            // The lift acts at the corner, so it also turns the body about its position; the
            // damping forces add no such moment.
            angular.Add3InPlace(lever.Cross(lift3));
            // Added once per touching corner, so four corners damp the turning four times as
            // strongly as one.
            angular.Add3InPlace(input.m_angularVelocity.Scale3(-kAngularDamping * s));
            // Decays after use: the first run under a surface lifts with 0.5, the next with
            // 0.4925, and about 46 runs halve it.
            m_weights[i] *= kWeightDecay;
        }
        else if (input.m_velocity.y > 0.0f)
        {
            // A free corner regains 5% a run, and only while the body moves upwards; otherwise it
            // keeps its reduced weight.
            m_weights[i] = std::min(m_weights[i] * kWeightGrowth, kStartWeight);
        }
    }
    m_result = anySurface ? deepest : 0.0f;
    return m_result;
}
