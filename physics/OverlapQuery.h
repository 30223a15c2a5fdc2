#pragma once

#include "physics/CylinderQuery.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

struct CollisionShape;
struct PhysicsBody;
struct PhysicsWorld;

/// What a shape placed by `worldMatrix` overlaps: the deepest touch with each body or static item
/// (those in `exclude` left out), then the ground's touch last, up to `maximum`. Answers the number
/// of contacts written.
int32_t TestShapeOverlap(PhysicsWorld& world, const Matrix44& worldMatrix, PhysicsBody* const* exclude,
                         int32_t excludeCount, const CollisionShape& shape, QueryContact* contacts, int32_t maximum);

/// TestShapeOverlap with a box of the given half extents (identity local matrix, surface 0).
int32_t TestBoxOverlap(PhysicsWorld& world, const Matrix44& worldMatrix, PhysicsBody* const* exclude,
                       int32_t excludeCount, const Vector4& halfExtents, QueryContact* contacts, int32_t maximum);
