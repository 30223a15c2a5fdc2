/*
 * Collects shape sets and lays them out as one block of bytes: a header, a table of set entries,
 * then the shapes. AddShapeSet stores a copy of each set, and Write sizes the whole buffer before
 * filling it by offset. Field positions come from the engine's own structs through sizeof and
 * offsetof, so the bytes follow those declarations. Each table entry reaches its shapes through an
 * offset counted from the entry itself, and carries a bounding radius worked out from the shapes.
 */
#include "tools/content/PhysicsBlobWriter.h"

#include "physics/collision/PhysicsDataBlob.h"
#include "physics/collision/ShapeSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr size_t kEntryBytes = sizeof(ShapeSet);
constexpr size_t kShapeBytes = sizeof(CollisionShape);

// Shifting the value out a byte at a time gives little-endian output on any host. The buffer must
// already reach offset + 4.
void PutU32(std::vector<uint8_t>& out, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
    {
        out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The float's bits are copied into an integer so that floats get the same fixed byte order as
// integers.
void PutF32(std::vector<uint8_t>& out, size_t offset, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(out, offset, bits);
}

void PutVector(std::vector<uint8_t>& out, size_t offset, const Vector4& v)
{
    PutF32(out, offset + 0, v.x);
    PutF32(out, offset + 4, v.y);
    PutF32(out, offset + 8, v.z);
    PutF32(out, offset + 12, v.w);
}

// Writes only the named fields; any other byte of the shape keeps the 0 that Write filled the
// buffer with.
void PutShape(std::vector<uint8_t>& out, size_t offset, const PhysicsBlobShape& shape)
{
    PutVector(out, offset + offsetof(CollisionShape, m_dimensions), shape.m_dimensions);
    for (size_t row = 0; row < 4; ++row)
    {
        PutVector(out, offset + offsetof(CollisionShape, m_localMatrix) + 16 * row, shape.m_localMatrix.m_rows[row]);
    }
    out[offset + offsetof(CollisionShape, m_kind)] = shape.m_kind;
    out[offset + offsetof(CollisionShape, m_surface)] = shape.m_surface;
    out[offset + offsetof(CollisionShape, m_flags)] = shape.m_disabled ? CollisionShape::kFlagDisabled : 0;
}

PhysicsBlobShape MakeShape(ECollisionShapeKind kind, const Vector4& dimensions, const Matrix44& localMatrix,
                           uint8_t surface)
{
    PhysicsBlobShape shape;
    shape.m_kind = kind;
    shape.m_dimensions = dimensions;
    shape.m_localMatrix = localMatrix;
    shape.m_surface = surface;
    shape.m_disabled = false;
    return shape;
}
} // namespace

PhysicsBlobShape PhysicsBlobShape::Box(const Vector4& halfExtents, const Matrix44& localMatrix, uint8_t surface)
{
    return MakeShape(ECollisionShapeKind_Box, {halfExtents.x, halfExtents.y, halfExtents.z, 0.0f}, localMatrix,
                     surface);
}

PhysicsBlobShape PhysicsBlobShape::Cylinder(float radius, float halfHeight, const Matrix44& localMatrix, uint8_t surface)
{
    return MakeShape(ECollisionShapeKind_Cylinder, {radius, halfHeight, 0.0f, 0.0f}, localMatrix, surface);
}

PhysicsBlobShape PhysicsBlobShape::Sphere(float radius, const Matrix44& localMatrix, uint8_t surface)
{
    return MakeShape(ECollisionShapeKind_Sphere, {radius, 0.0f, 0.0f, 0.0f}, localMatrix, surface);
}

// Adds the distance of the shape's centre from the body origin to the farthest distance within the
// shape. A sphere of radius 2 placed at (3, 4, 0) reaches 5 + 2 = 7. The rotation is ignored, so
// the sum may exceed the true reach but does not fall short of it while the matrix axes have unit
// length.
float PhysicsBlobShape::GetReach() const
{
    const Vector4& d = m_dimensions;
    // A kind that the switch does not list keeps an extent of 0 and counts as a point.
    float extent = 0.0f;
    switch (m_kind)
    {
    case ECollisionShapeKind_Box:
        extent = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        break;
    case ECollisionShapeKind_Cylinder:
        // The farthest point of a cylinder is on its rim: radius 3 and half height 4 give 5.
        extent = std::sqrt(d.x * d.x + d.y * d.y);
        break;
    case ECollisionShapeKind_Sphere:
        extent = d.x;
        break;
    }
    return m_localMatrix.m_rows[3].Length3() + extent;
}

float PhysicsBlobShapeSet::ComputeBoundRadius() const
{
    // An empty set keeps this 0 as its radius.
    float radius = 0.0f;
    for (const PhysicsBlobShape& shape : m_shapes)
    {
        radius = std::max(radius, shape.GetReach());
    }
    return radius;
}

int32_t PhysicsBlobWriter::AddShapeSet(const PhysicsBlobShapeSet& shapeSet)
{
    m_shapeSets.push_back(shapeSet);
    // The index is the set's place in the list. Sets are only appended and are written in that
    // order, so an index handed out earlier stays valid.
    return static_cast<int32_t>(m_shapeSets.size() - 1);
}

std::vector<uint8_t> PhysicsBlobWriter::Write() const
{
    // The shapes of all sets are counted first because the buffer is sized once and the Put
    // functions do not grow it.
    size_t shapeCount = 0;
    for (const PhysicsBlobShapeSet& set : m_shapeSets)
    {
        shapeCount += set.m_shapes.size();
    }
    const size_t tableOffset = PhysicsDataBlob::kHeaderSize;
    const size_t shapesOffset = tableOffset + kEntryBytes * m_shapeSets.size();
    std::vector<uint8_t> out(shapesOffset + kShapeBytes * shapeCount, 0);

    PutU32(out, offsetof(PhysicsDataBlob, m_shapeSetCount), static_cast<uint32_t>(m_shapeSets.size()));
    PutU32(out, offsetof(PhysicsDataBlob, m_tableOffset), static_cast<uint32_t>(tableOffset));
    PutU32(out, offsetof(PhysicsDataBlob, m_secondOffset), static_cast<uint32_t>(shapesOffset));
    std::memcpy(out.data() + PhysicsDataBlob::kTagOffset, PhysicsDataBlob::kTag, PhysicsDataBlob::kTagSize);

    // Runs on across the sets and is not reset for each one. With two sets, the first of 3 shapes,
    // the table starts at 32 and the shapes at 64. Entry 0 stores 64 - 32 = 32. Entry 1 sits at 48
    // and its shapes at 64 + 3 * 96 = 352, so it stores 304. An empty set does not move the
    // offset.
    size_t shapeOffset = shapesOffset;
    for (size_t index = 0; index < m_shapeSets.size(); ++index)
    {
        const PhysicsBlobShapeSet& set = m_shapeSets[index];
        const size_t entryOffset = tableOffset + kEntryBytes * index;
        PutU32(out, entryOffset + offsetof(ShapeSet, m_count), static_cast<uint32_t>(set.m_shapes.size()));
        // Shapes follow the table, so the offset from the entry is never negative.
        PutU32(out, entryOffset + offsetof(ShapeSet, m_shapeOffset), static_cast<uint32_t>(shapeOffset - entryOffset));
        PutF32(out, entryOffset + offsetof(ShapeSet, m_boundRadius), set.ComputeBoundRadius());
        PutU32(out, entryOffset + offsetof(ShapeSet, m_flags), set.m_flags);
        for (const PhysicsBlobShape& shape : set.m_shapes)
        {
            PutShape(out, shapeOffset, shape);
            shapeOffset += kShapeBytes;
        }
    }
    return out;
}
