#pragma once

#include "physics/collision/CollisionShape.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "physics/collision/ShapeSet.h"

#include "tests/physics/world/PhysicsWorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

/// Shapes for ray tests: the enclosing shape first, detail shapes after it.
struct RayTestShapes
{
    static constexpr int32_t kMaxShapes = 3;
    RayTestShapes() = default;
    RayTestShapes(const RayTestShapes&) = delete;
    RayTestShapes& operator=(const RayTestShapes&) = delete;

    ShapeSet m_set{};
    CollisionShape m_shapes[kMaxShapes]{};

    static CollisionShape MakeShape(ECollisionShapeKind kind, const Vector4& dimensions, const Vector4& offset,
                                    uint8_t surface)
    {
        CollisionShape shape{};
        shape.m_kind = kind;
        shape.m_dimensions = dimensions;
        shape.m_localMatrix = Matrix44::Identity();
        shape.m_localMatrix.m_rows[3] = Vector4(offset.x, offset.y, offset.z, 1.0f);
        shape.m_surface = surface;
        return shape;
    }

    void Build(uint32_t count, float boundRadius) { EXPECT_TRUE(m_set.Initialise(count, m_shapes, boundRadius, 0)); }

    /// A single box of the given half extents.
    void MakeBox(const Vector4& halfExtents, uint8_t surface)
    {
        m_shapes[0] = MakeShape(ECollisionShapeKind_Box, halfExtents, Vector4(0.0f, 0.0f, 0.0f, 0.0f), surface);
        Build(1, halfExtents.Length3());
    }
};

/// The ground the ray tests stand on: height = m_slope x (x coordinate), normal accordingly, one
/// surface; every sample is counted.
struct RayTestGround
{
    static constexpr int32_t kSurface = 33;
    static inline float s_slope = 0.0f;
    static inline int32_t s_samples = 0;

    static void Sample(const Vector4& point, GroundSample& out)
    {
        ++s_samples;
        out.m_height = s_slope * point.x;
        const float length = std::sqrt(1.0f + s_slope * s_slope);
        out.m_normal = Vector4(-s_slope / length, 1.0f / length, 0.0f, 0.0f);
        out.m_surface = kSurface;
    }

    static void Install(PhysicsWorld& world, float slope)
    {
        s_slope = slope;
        s_samples = 0;
        world.SetGroundCallback(&Sample);
    }
};

/// Adds a body with the shape set at a position; null when the pool is full.
inline PhysicsBody* AddRayTestBody(PhysicsWorld& world, ShapeSet& set, const Vector4& position)
{
    PhysicsBody* body = nullptr;
    world.AddBody(&set, position, Quaternion::Identity(), body);
    return body;
}
