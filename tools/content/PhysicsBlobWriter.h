#pragma once

#include "physics/collision/CollisionShape.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>
#include <vector>

/// One collision shape as the content builder describes it.
struct PhysicsBlobShape
{
    ECollisionShapeKind m_kind;
    /// Box half extents; Cylinder radius and half height; Sphere radius.
    Vector4 m_dimensions;
    /// Placement relative to the body (rows 0-2 axes, row 3 position).
    Matrix44 m_localMatrix;
    uint8_t m_surface;
    bool m_disabled;

    static PhysicsBlobShape Box(const Vector4& halfExtents, const Matrix44& localMatrix, uint8_t surface);
    static PhysicsBlobShape Cylinder(float radius, float halfHeight, const Matrix44& localMatrix, uint8_t surface);
    static PhysicsBlobShape Sphere(float radius, const Matrix44& localMatrix, uint8_t surface);

    /// Distance from the body origin to the farthest point the shape can reach.
    float GetReach() const;
};

/// One shape set: the first of several shapes must enclose the others.
struct PhysicsBlobShapeSet
{
    std::vector<PhysicsBlobShape> m_shapes;
    /// ShapeSet flag bits (bit 0 and bit 1 clear body flag bits 7 and 1).
    uint32_t m_flags = 0;

    /// Radius of a sphere about the body origin that holds every shape.
    float ComputeBoundRadius() const;
};

/// Writes physics data blobs in the engine's layout: the 32-byte header with the blob tag, the table
/// of 16-byte shape-set entries right after it, then every set's 96-byte shapes in set order. The
/// header's unread second word is 0 and its second offset names the first shape.
class PhysicsBlobWriter
{
public:
    /// Appends a set; answers its entry index in the blob.
    int32_t AddShapeSet(const PhysicsBlobShapeSet& shapeSet);

    /// The blob's bytes (little-endian).
    std::vector<uint8_t> Write() const;

private:
    std::vector<PhysicsBlobShapeSet> m_shapeSets;
};
