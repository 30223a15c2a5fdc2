#pragma once

#include "physics/world/PhysicsBody.h"
#include "physics/collision/ShapeSet.h"

#include "core/maths/Quaternion.h"

#include <gtest/gtest.h>

#include <cstring>

/// A shape set with room for a few shapes, kept next to its entry as loaded data would be.
struct TestShapeSet
{
    static constexpr int kCapacity = 4;

    ShapeSet m_set;
    CollisionShape m_shapes[kCapacity];

    TestShapeSet() { std::memset(this, 0, sizeof(*this)); }
    TestShapeSet(const TestShapeSet&) = delete;
    TestShapeSet& operator=(const TestShapeSet&) = delete;

    /// Appends a shape at `offset` from the body with the given kind, dimensions and surface.
    CollisionShape& Add(ECollisionShapeKind kind, const Vector4& dimensions, const Vector4& offset, uint8_t surface)
    {
        CollisionShape& shape = m_shapes[m_set.m_count];
        shape.m_kind = kind;
        shape.m_dimensions = dimensions;
        shape.m_surface = surface;
        shape.m_localMatrix = Matrix44::Identity();
        shape.m_localMatrix.m_rows[3] = {offset.x, offset.y, offset.z, 1.0f};
        EXPECT_TRUE(m_set.Initialise(m_set.m_count + 1, m_shapes, 10.0f, 0));
        return shape;
    }
};

/// A body record outside any world: dynamic and awake (or static), placed, with its box computed.
inline void PlaceTestBody(PhysicsBody& body, ShapeSet* set, const Vector4& position, bool dynamic = true,
                          const Quaternion& orientation = Quaternion::Identity())
{
    std::memset(static_cast<void*>(&body), 0, sizeof(body));
    body.m_kind = dynamic ? EBodyKind_Dynamic : EBodyKind_Static;
    body.m_shapeSet = set;
    body.m_motion.m_state = dynamic ? EMotionState_Awake : EMotionState_Static;
    body.m_motion.m_position = {position.x, position.y, position.z, 0.0f};
    body.m_motion.m_orientation = orientation;
    body.m_transform = Matrix44::FromQuaternionAndPosition(orientation, position);
    body.m_motion.m_state = EMotionState_Awake;
    body.UpdateBounds();
    body.m_motion.m_state = dynamic ? EMotionState_Awake : EMotionState_Static;
}
