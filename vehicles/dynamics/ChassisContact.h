#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

struct HandlingBlock;
struct PhysicsBody;
struct PhysicsWorld;
class VehicleDefinition;

/// Holds a car's chassis up where it sinks into the ground or water: four corners (the wheel centres
/// of slots 0-3, or of slots 2 and 3 for a two-wheeled definition) each with a weight and a depth.
/// Its result is the greatest depth below any surface; the greatest depth below water is what sinks
/// a vehicle (a corner pressed into the ground or under another body's surface in a crash is held
/// up, never sunk).
class ChassisContact
{
public:
    static constexpr int32_t kCorners = 4;
    static constexpr float kStartWeight = 0.5f;
    /// Forces take at most this depth.
    static constexpr float kDepthLimit = 0.3f;
    /// The ground ray's mask.
    static constexpr uint32_t kGroundMask = 511;

    struct Input
    {
        PhysicsWorld* m_world = nullptr;
        PhysicsBody* m_body = nullptr;
        const VehicleDefinition* m_definition = nullptr;
        /// The definition's own handling block (never an override).
        const HandlingBlock* m_handling = nullptr;
        Matrix44 m_transform = Matrix44::Identity();
        Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
        /// A wheel probe started inside the ground in this sub-step: the corners look for it.
        bool m_testGround = false;
        /// The water height above a point, or false; null: no water.
        bool (*m_waterHeightAt)(const Vector4& point, float& outHeight) = nullptr;
    };

    /// Weights back to 0.5, depths and result 0.
    void Reset();
    /// One sub-step: finds the surface over each corner, adds the holding forces to the
    /// accumulators and answers the result (the greatest depth, unclamped; 0 without a surface).
    float Run(const Input& input, Vector4& force, Vector4& angular);

    float GetResult() const { return m_result; }
    /// The greatest depth of a corner below a water surface at the last run; 0 out of the water.
    float GetWaterDepth() const { return m_waterDepth; }
    float GetWeight(int32_t corner) const { return m_weights[corner]; }
    float GetDepth(int32_t corner) const { return m_depths[corner]; }
    /// Corners below a surface at the last run.
    int32_t GetTouchingCorners() const { return m_touching; }

private:
    /// The surface height over a corner point, when there is one.
    static bool SurfaceOver(const Input& input, const Vector4& corner, float& outHeight, bool& outWater);

    float m_weights[kCorners] = {kStartWeight, kStartWeight, kStartWeight, kStartWeight};
    float m_depths[kCorners] = {};
    float m_result = 0.0f;
    float m_waterDepth = 0.0f;
    int32_t m_touching = 0;
};
