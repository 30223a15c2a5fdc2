#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstddef>
#include <cstdint>

/// Kinds of collision shape, as stored in the shape's kind byte.
enum ECollisionShapeKind : uint8_t
{
    ECollisionShapeKind_Box = 0,
    ECollisionShapeKind_Cylinder = 1,
    ECollisionShapeKind_Sphere = 2,
};

/// Number of shape kinds; a kind byte at or above it is not a shape.
inline constexpr uint8_t kCollisionShapeKindCount = 3;

/// One collision shape of a shape set: 96 bytes, the layout of the physics data blobs.
/// Dimensions: Box half extents x, y, z; Cylinder radius and half height (its axis is local y);
/// Sphere radius.
struct CollisionShape
{
    /// Flag bit that switches the shape off.
    static constexpr uint8_t kFlagDisabled = 0x80;

    Vector4 m_dimensions;
    /// Rows 0-2 the axes, row 3 the position, relative to the body.
    Matrix44 m_localMatrix;
    uint8_t m_kind;
    /// Surface id (0-71 in the game's surface table).
    uint8_t m_surface;
    uint8_t m_unused;
    uint8_t m_flags;
    uint8_t m_padding[12];

    void CopyDimensions(Vector4& out) const { out = m_dimensions; }
    float GetRadius() const { return m_dimensions.x; }
    float GetHalfHeight() const { return m_dimensions.y; }
    void CopyLocalMatrix(Matrix44& out) const { out = m_localMatrix; }
    const Matrix44& GetLocalMatrix() const { return m_localMatrix; }
    Matrix44& GetLocalMatrix() { return m_localMatrix; }
    uint8_t GetKind() const { return m_kind; }
    uint8_t GetSurface() const { return m_surface; }
    void SetDimensions(const Vector4& dimensions) { m_dimensions = dimensions; }
    void SetSurface(uint8_t surface) { m_surface = surface; }
    bool IsEnabled() const { return (m_flags & kFlagDisabled) == 0; }
    void SetEnabled(bool enabled)
    {
        m_flags = enabled ? static_cast<uint8_t>(m_flags & ~kFlagDisabled) : static_cast<uint8_t>(m_flags | kFlagDisabled);
    }
};

static_assert(sizeof(CollisionShape) == 96, "a stored collision shape is 96 bytes");
static_assert(offsetof(CollisionShape, m_localMatrix) == 16);
static_assert(offsetof(CollisionShape, m_kind) == 80);
static_assert(offsetof(CollisionShape, m_surface) == 81);
static_assert(offsetof(CollisionShape, m_flags) == 83);
