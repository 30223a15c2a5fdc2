#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "physics/collision/CollisionShape.h"
#include "physics/collision/ShapeSet.h"

#include <cstdint>

struct PhysicsBody;

/// A vehicle's own copy of its model's collision shape set, which it may change: swinging doors'
/// shapes are appended to it and a crushed front or rear shortens its crush shape. A model set of
/// more than 16 shapes is only referred to (shared) and never changed.
class ShapeSetCopy
{
public:
    static constexpr int32_t kMaxShapes = 16;
    /// Appended shapes that keep a door's two velocities.
    static constexpr int32_t kVelocitySlots = 6;

    ShapeSetCopy();
    ShapeSetCopy(const ShapeSetCopy&) = delete;
    ShapeSetCopy& operator=(const ShapeSetCopy&) = delete;

    /// Copies the model's set (or refers to it when it has more than 16 shapes).
    void CopyFrom(const ShapeSet& model);
    /// The set bodies use: the shared model set, or the copy.
    ShapeSet* Resolve();
    /// Drops the appended shapes.
    void ResetToBase();
    /// Puts `shape` in place of base shape `index` (a crushed box): for shape 0 it is also what
    /// `ResetToBase` and `Finalise` start from. Nothing when shared or past the base.
    void SetBaseShape(int32_t index, const CollisionShape& shape);
    /// Appends a shape placed by `placement` (after its own local matrix) with a door's velocities;
    /// false when shared or full.
    bool Append(const CollisionShape& shape, const Matrix44& placement, const Vector4& linearVelocity,
                const Vector4& angularVelocity);
    /// Grows shape 0 over the appended boxes and puts the set on the body (nothing when shared or
    /// nothing is appended).
    void Finalise(PhysicsBody* body);
    /// An appended shape's position and velocities; false for any other shape.
    bool GetAppendedShape(int32_t shapeIndex, Vector4& outPosition, Vector4& outLinearVelocity,
                          Vector4& outAngularVelocity) const;

    bool IsShared() const { return m_shared != nullptr; }
    int32_t GetBaseCount() const { return m_baseCount; }
    int32_t GetCount() const { return int32_t(m_set.m_count); }
    CollisionShape& GetShape(int32_t i) { return m_shapes[i]; }
    const CollisionShape& GetShape(int32_t i) const { return m_shapes[i]; }

private:
    struct VelocitySlot
    {
        Vector4 m_linear{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4 m_angular{0.0f, 0.0f, 0.0f, 0.0f};
    };

    void Point(uint32_t count, float boundRadius);

    ShapeSet m_set{};
    CollisionShape m_shapes[kMaxShapes]{};
    VelocitySlot m_slots[kVelocitySlots];
    Vector4 m_baseDimensions{0.0f, 0.0f, 0.0f, 0.0f};
    Matrix44 m_baseInverse = Matrix44::Identity();
    int32_t m_baseCount = 0;
    ShapeSet* m_shared = nullptr;
};
