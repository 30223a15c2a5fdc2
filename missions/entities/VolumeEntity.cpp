/*
 * Answers where a mission area is, whether a point lies in it and how far off a point is. Position
 * comes first: the containment, distance and matrix answers start from GetPosition, which asks the
 * carrier anew at each call. The two shapes follow a carrier differently: the volume keeps a
 * world-space offset fixed at its first query, while the circle's centre is a point in the
 * carrier's own axes and swings round with it. The registration at the end ties both types to one
 * entity pool.
 */
#include "missions/entities/VolumeEntity.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "missions/entities/MissionEntity.h"

#include <algorithm>
#include <cmath>

namespace
{
const PositionedObject* PositionedOf(EntityInstance* instance)
{
    return instance != nullptr ? QueryPositioned(*instance) : nullptr;
}

/// The carrier's matrix, or the identity turned by its heading (0 without one); row 3 the position.
Matrix44 CarriedMatrix(const PositionedObject* carrier, const Vector4& position)
{
    // The identity stands when there is no carrier. Row 3 is written last because the carrier's
    // matrix brings its own position, which must give way to the shape's.
    Matrix44 matrix = Matrix44::Identity();
    if (carrier != nullptr)
        carrier->GetMatrix(matrix);
    matrix.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
    return matrix;
}
} // namespace

// The casts matter: each interface is a separate base with its own address inside the object, and
// a void pointer can't be adjusted later. A caller must cast the result back to exactly the
// interface it asked for.
void* MissionArea::QueryKind(int32_t kind)
{
    switch (kind)
    {
    case EInterfaceKind_Locatable:
        return static_cast<LocatableInterface*>(this);
    case EInterfaceKind_Positioned:
        return static_cast<PositionedObject*>(this);
    case EInterfaceKind_Volume:
        return static_cast<VolumeInterface*>(this);
    default:
        return nullptr;
    }
}

const PositionedObject* MissionArea::Carrier() const
{
    return PositionedOf(m_attached);
}

float MissionArea::GetHeading() const
{
    const PositionedObject* const carrier = Carrier();
    return carrier != nullptr ? carrier->GetHeading() : 0.0f;
}

float MissionArea::GetSpeed() const
{
    const PositionedObject* const carrier = Carrier();
    return carrier != nullptr ? carrier->GetSpeed() : 0.0f;
}

void MissionArea::GetVelocity(Vector4& out) const
{
    // Written before the carrier is asked, so the caller's vector holds a defined value even when
    // nothing carries the shape.
    out = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    if (const PositionedObject* const carrier = Carrier())
        carrier->GetVelocity(out);
}

void VolumeEntity::Create(const Matrix44& matrix, float a, float c, float b, float d, int32_t shape,
                          EntityInstance* attached)
{
    m_matrix = matrix;
    m_storedPosition = matrix.m_rows[3];
    m_a = a;
    m_c = c;
    m_b = b;
    m_d = d;
    m_offset = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // Makes the next GetPosition with a carrier measure a new offset from the position stored
    // here.
    m_offsetFixed = false;
    m_shape = shape;
    m_attached = attached;
}

void VolumeEntity::SetAttachment(EntityInstance* attached, float a)
{
    m_attached = attached;
    m_a = a;
}

bool VolumeEntity::GetStoredPosition(Vector4& out) const
{
    out = m_storedPosition;
    return true;
}

Vector4 VolumeEntity::GetPosition() const
{
    const PositionedObject* const carrier = Carrier();
    if (carrier == nullptr)
        return m_storedPosition;
    Matrix44 matrix;
    carrier->GetMatrix(matrix);
    // The first query with a carrier fixes the offset, though the method is const, so the moment
    // of that query matters. Stored x 10 with the carrier at x 4 gives offset 6; once the carrier
    // is at x 7, the volume answers x 13.
    if (!m_offsetFixed)
    {
        m_offset = m_storedPosition.Subtract(matrix.m_rows[3]);
        m_offsetFixed = true;
    }
    return matrix.m_rows[3].Add(m_offset);
}

void VolumeEntity::GetMatrix(Matrix44& out) const
{
    const PositionedObject* const carrier = Carrier();
    if (carrier != nullptr)
    {
        // The turn is the carrier's alone; the turn of m_matrix counts only in ToBoxSpace.
        out = CarriedMatrix(carrier, GetPosition());
        return;
    }
    out = Matrix44::TurnAboutY(0.0f);
    const Vector4 position = GetPosition();
    out.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
}

Vector4 VolumeEntity::ToBoxSpace(const Vector4& point) const
{
    // The box turns with its placement and its carrier about its centre, the position raised by
    // half its height.
    Matrix44 turn = m_matrix;
    // Both translations are cleared before the product so that it combines turns only; otherwise
    // the positions would be turned and added in as well. The real centre goes into row 3
    // afterwards.
    turn.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    if (const PositionedObject* const carrier = Carrier())
    {
        Matrix44 carried;
        carrier->GetMatrix(carried);
        carried.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        turn = Matrix44::Multiply(turn, carried);
    }
    const Vector4 position = GetPosition();
    // The position marks the middle of the box's floor. With y 10 and m_c 4 the centre is at y 12,
    // so local heights from -2 to 2 stand for world heights 10 to 14.
    turn.m_rows[3] = Vector4{position.x, position.y + 0.5f * m_c, position.z, 1.0f};
    Matrix44 inverse;
    inverse.AssignAffineInverse(turn);
    return inverse.TransformPoint(Vector4{point.x, point.y, point.z, 1.0f});
}

bool VolumeEntity::Contains(const Vector4& point) const
{
    if (m_shape == EShape_Cylinder)
    {
        const Vector4 p = GetPosition();
        const float dx = point.x - p.x;
        const float dz = point.z - p.z;
        // The radius test is strict, so a point exactly on the side is outside, while the bottom
        // and top planes count as inside. Comparing squares avoids a root.
        return dx * dx + dz * dz < m_a * m_a && p.y <= point.y && point.y <= p.y + m_c;
    }
    if (m_shape == EShape_Box)
    {
        const Vector4 local = ToBoxSpace(point);
        // The faces are inclusive. m_a, m_c and m_b are full sizes along the box's x, y and z
        // axes, hence the halves.
        return std::fabs(local.x) <= 0.5f * m_a && std::fabs(local.y) <= 0.5f * m_c && std::fabs(local.z) <= 0.5f * m_b;
    }
    return false;
}

float VolumeEntity::Distance(const Vector4& point) const
{
    if (m_shape == EShape_Cylinder)
    {
        const Vector4 p = GetPosition();
        const float dx = p.x - point.x;
        const float dz = p.z - point.z;
        // The side distance ignores height and runs slightly long because of the added 1: with
        // radius 5 and a point 12 away it is sqrt(145) - 5, about 7.04.
        const float h = std::sqrt(dx * dx + dz * dz + 1.0f) - m_a;
        // Over or under the cylinder the answer is a flat 1, however large the height gap, so such
        // a point doesn't pass for one inside.
        if (h <= 0.0f && (point.y < p.y || point.y > p.y + m_c))
            return 1.0f;
        // The 1 under the root would keep a narrow cylinder (radius 1 or less) from ever being
        // reached: a point inside answers no more than 0.
        return Contains(point) ? std::min(h, 0.0f) : h;
    }
    if (m_shape == EShape_Box)
    {
        const Vector4 local = ToBoxSpace(point);
        const float ex = std::max(std::fabs(local.x) - 0.5f * m_a, 0.0f);
        const float ey = std::max(std::fabs(local.y) - 0.5f * m_c, 0.0f);
        const float ez = std::max(std::fabs(local.z) - 0.5f * m_b, 0.0f);
        if (ex == 0.0f && ey == 0.0f && ez == 0.0f)
            return 0.0f;
        // The added 1 makes the answer jump from 0 on the surface to just over 1 outside: 0.1
        // beyond one face gives about 1.005. Unlike the cylinder, the box never answers below 0.
        return std::sqrt(ex * ex + ey * ey + ez * ez + 1.0f);
    }
    return 0.0f;
}

float VolumeEntity::GetExtent() const
{
    // For a box this is the longer full side, not half of it; height plays no part. GetRadius
    // passes the same value on.
    return m_shape == EShape_Cylinder ? m_a : std::max(m_a, m_b);
}

void CircleArea::Create(int32_t kind, float x, float z, float radius, EntityInstance* attached)
{
    m_kind = kind;
    m_x = x;
    m_z = z;
    m_radius = radius;
    m_attached = attached;
}

void CircleArea::Set(EntityInstance* attached, float radius)
{
    m_attached = attached;
    m_radius = radius;
}

Vector4 CircleArea::GetPosition() const
{
    const Vector4 centre{m_x, 0.0f, m_z, 1.0f};
    const PositionedObject* const carrier = Carrier();
    if (carrier == nullptr)
        return centre;
    Matrix44 matrix;
    carrier->GetMatrix(matrix);
    // The centre is given in the carrier's axes, so the whole matrix applies, turn included.
    // Without a carrier m_x and m_z are world coordinates.
    Vector4 moved = matrix.TransformPoint(centre);
    moved.w = 1.0f;
    return moved;
}

bool CircleArea::Contains(const Vector4& point) const
{
    if (m_kind != 0)
        return false;
    const Vector4 centre = GetPosition();
    const float dx = point.x - centre.x;
    const float dz = point.z - centre.z;
    // Height is ignored, and a point exactly on the rim is outside.
    return dx * dx + dz * dz < m_radius * m_radius;
}

float CircleArea::Distance(const Vector4& point) const
{
    if (m_kind != 0)
        return 0.0f;
    const Vector4 centre = GetPosition();
    // Negative inside: with radius 5, a point 3 from the centre answers -2.
    return std::hypot(point.x - centre.x, point.z - centre.z) - m_radius;
}

void CircleArea::GetMatrix(Matrix44& out) const
{
    out = CarriedMatrix(Carrier(), GetPosition());
}

// A type needs both calls, and they must name the same pool.
static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateInPool<VolumeEntity, EEntityPool_Areas, MissionArea>, int(VolumeEntity::kTypeId));
    DeclarePooledType<VolumeEntity>(EEntityPool_Areas);
    RegisterObjectType(&CreateInPool<CircleArea, EEntityPool_Areas, MissionArea>, int(CircleArea::kTypeId));
    DeclarePooledType<CircleArea>(EEntityPool_Areas);
}};
