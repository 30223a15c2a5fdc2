/*
 * Holds a private copy of a collision shape set that can take extra shapes for a while. CopyFrom
 * fills the base shapes, Append adds placed shapes behind them, and Finalise widens shape 0 over
 * the added boxes and gives the set to a body; ResetToBase drops the additions again before the
 * next round. Base shapes fill the front of the array, so an index at or above m_baseCount means
 * an appended shape. A set too large to copy is used by pointer, and the changing methods then do
 * nothing.
 */
#include "vehicles/bodies/ShapeSetCopy.h"

#include "physics/world/PhysicsBody.h"

#include <algorithm>
#include <cmath>

ShapeSetCopy::ShapeSetCopy()
{
    Point(0, 0.0f);
}

void ShapeSetCopy::Point(uint32_t count, float boundRadius)
{
    // The entry and its shapes live in this object: the offset always fits.
    static_cast<void>(m_set.Initialise(count, m_shapes, boundRadius, m_set.m_flags));
}

void ShapeSetCopy::CopyFrom(const ShapeSet& model)
{
    m_shared = nullptr;
    if (model.GetCount() > uint32_t(kMaxShapes))
    {
        m_shared = const_cast<ShapeSet*>(&model);
        return;
    }
    const uint32_t count = model.GetCount();
    for (uint32_t i = 0; i < count; ++i)
        m_shapes[i] = *model.GetShape(int32_t(i));
    // Set before Point, which passes these flags on to Initialise.
    m_set.m_flags = model.GetFlags();
    Point(count, model.GetBoundRadius());
    m_baseCount = int32_t(count);
    for (VelocitySlot& slot : m_slots)
        slot = VelocitySlot{};
    if (count > 0)
    {
        m_baseDimensions = m_shapes[0].m_dimensions;
        m_baseInverse.AssignAffineInverse(m_shapes[0].m_localMatrix);
    }
}

ShapeSet* ShapeSetCopy::Resolve()
{
    return m_shared != nullptr ? m_shared : &m_set;
}

void ShapeSetCopy::ResetToBase()
{
    if (m_shared != nullptr)
        return;
    // Appended shapes stay in the array but are out of the count, so the next Append overwrites
    // them.
    m_set.m_count = uint32_t(m_baseCount);
    if (m_baseCount > 0)
        m_shapes[0].m_dimensions = m_baseDimensions;
}

void ShapeSetCopy::SetBaseShape(int32_t index, const CollisionShape& shape)
{
    if (m_shared != nullptr || index < 0 || index >= m_baseCount)
        return;
    m_shapes[index] = shape;
    if (index == 0)
    {
        m_baseDimensions = shape.m_dimensions;
        m_baseInverse.AssignAffineInverse(shape.m_localMatrix);
    }
}

bool ShapeSetCopy::Append(const CollisionShape& shape, const Matrix44& placement, const Vector4& linearVelocity,
                          const Vector4& angularVelocity)
{
    const int32_t count = GetCount();
    if (m_shared != nullptr || count >= kMaxShapes)
        return false;
    CollisionShape& added = m_shapes[count];
    added = shape;
    // The shape's own local matrix applies first, then the placement.
    added.m_localMatrix = Matrix44::Multiply(shape.m_localMatrix, placement);
    // With 4 base shapes, index 9 is appended shape 5 and takes the last velocity slot. Index 10
    // would still be added, but GetAppendedShape returns false for it.
    const int32_t appended = count - m_baseCount;
    if (appended >= 0 && appended < kVelocitySlots)
        m_slots[appended] = VelocitySlot{linearVelocity, angularVelocity};
    m_set.m_count = uint32_t(count + 1);
    return true;
}

void ShapeSetCopy::Finalise(PhysicsBody* body)
{
    const int32_t count = GetCount();
    if (m_shared != nullptr || count <= m_baseCount || m_baseCount == 0)
        return;
    // Starts from the stored base size and not from shape 0's present one, so repeated calls do
    // not add up.
    Vector4 half{std::fabs(m_baseDimensions.x), std::fabs(m_baseDimensions.y), std::fabs(m_baseDimensions.z), 0.0f};
    for (int32_t i = m_baseCount; i < count; ++i)
    {
        const CollisionShape& shape = m_shapes[i];
        if (shape.m_kind != ECollisionShapeKind_Box)
            continue;
        // The box's corners in shape 0's frame.
        const Matrix44 toBase = Matrix44::Multiply(shape.m_localMatrix, m_baseInverse);
        for (int32_t corner = 0; corner < 8; ++corner)
        {
            // The three low bits of the corner number pick the signs: corner 5 is +x, -y, +z.
            const Vector4 local{(corner & 1) != 0 ? shape.m_dimensions.x : -shape.m_dimensions.x,
                                (corner & 2) != 0 ? shape.m_dimensions.y : -shape.m_dimensions.y,
                                (corner & 4) != 0 ? shape.m_dimensions.z : -shape.m_dimensions.z, 1.0f};
            const Vector4 p = toBase.TransformPoint(local);
            half.x = std::max(half.x, std::fabs(p.x));
            half.y = std::max(half.y, std::fabs(p.y));
            half.z = std::max(half.z, std::fabs(p.z));
        }
    }
    // The half sizes grow on both sides of shape 0's centre: a corner at x = -1.3 against a half
    // width of 1.0 gives 1.3 either way.
    m_shapes[0].m_dimensions = Vector4{half.x, half.y, half.z, m_baseDimensions.w};
    m_set.m_boundRadius = half.Length3();
    if (body != nullptr)
        body->SetShapeSet(&m_set);
}

bool ShapeSetCopy::GetAppendedShape(int32_t shapeIndex, Vector4& outPosition, Vector4& outLinearVelocity,
                                    Vector4& outAngularVelocity) const
{
    const int32_t appended = shapeIndex - m_baseCount;
    if (m_shared != nullptr || appended < 0 || appended >= kVelocitySlots || shapeIndex >= GetCount())
        return false;
    outPosition = m_shapes[shapeIndex].m_localMatrix.m_rows[3];
    outLinearVelocity = m_slots[appended].m_linear;
    outAngularVelocity = m_slots[appended].m_angular;
    return true;
}
