/*
 * Provides the straight and arc pieces of a pedestrian's way, created through the object registry.
 * Each is set up once by Initialise, which stores the lengths, directions or angles that the later
 * queries rely on; a refused setup leaves the shape as it was. Queries then turn a parameter from
 * 0 to 1 into a place or direction, or project a point back onto the piece. Arc angles are
 * measured from +z towards +x, so sine gives x and cosine gives z.
 */
#include "ai/population/pedestrians/PathShapes.h"

#include "core/maths/FastTrig.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <cmath>

namespace
{
constexpr float kFullTurn = 6.2831855f;

/// The angle brought into [0, 2π).
float WrapTurn(float angle)
{
    // Floor rounds downwards, so negative angles wrap too: -1.57 lies -0.25 of a turn round, floor
    // gives -1, and the result is 4.71.
    angle -= std::floor(angle / kFullTurn) * kFullTurn;
    // Rounding can lift a tiny negative angle to exactly a full turn, which would fall outside the
    // range.
    return angle >= kFullTurn ? 0.0f : angle;
}
} // namespace

void PathShape::Release(PathShape* shape)
{
    DeleteObject(shape);
}

// --- Straight segments -----------------------------------------------------------------------

bool PathShapeStraight::Initialise(const Vector4& start, const Vector4& end)
{
    if (start.NearlyEqual(end))
        return false;
    const Vector4 offset = end.Subtract(start);
    const float length = offset.Length3();
    // Written as a negation so that a NaN length is refused as well.
    if (!(length > 0.0f))
        return false;
    m_start = start;
    m_start.w = 1.0f;
    m_direction = offset.Scale3(1.0f / length);
    m_length = length;
    m_inverseLength = 1.0f / length;
    m_kind = kKindStraight;
    return true;
}

float PathShapeStraight::FindNearestParameter(const Vector4& point, float& squaredDistance, Vector4& nearest) const
{
    // The distance along the segment is clamped to its ends: on a length of 4, 1 along gives t =
    // 0.25, while -2 gives 0 and 6 gives 1.
    const float s = point.Dot3(m_direction) - m_start.Dot3(m_direction);
    const float t = s <= 0.0f ? 0.0f : (s > m_length ? 1.0f : s * m_inverseLength);
    nearest = GetPositionAt(t);
    const Vector4 offset = point.Subtract(nearest);
    squaredDistance = offset.Dot3(offset);
    return t;
}

Vector4 PathShapeStraight::GetPositionAt(float t) const
{
    Vector4 position = m_start.Add3(m_direction.Scale3(m_length * t));
    position.w = 1.0f;
    return position;
}

PathShapeStraight* PathShapeStraight::Create()
{
    return CreateObjectOfType<PathShapeStraight>(EObjectType_PathShapeStraight);
}

// --- Arcs ----------------------------------------------------------------------------------------

bool PathShapeArc::Initialise(bool turning, float radius, const Vector4& start, const Vector4& end,
                              const Vector4& centre)
{
    if (start.NearlyEqual(end))
        return false;
    const float a = ApproxAtan2(start.x - centre.x, start.z - centre.z);
    const float b = ApproxAtan2(end.x - centre.x, end.z - centre.z);
    // With the centre on the side the angle falls as the arc is walked, else it rises.
    const float sense = turning ? -1.0f : 1.0f;
    // The flag decides which way round the arc goes: from angle 0 to 1.57 it sweeps 1.57 when
    // clear, but 4.71 when set. The radius is taken as given, so it must match the distance of
    // both ends from the centre.
    const float sweep = WrapTurn(sense * (b - a));
    // An arc of next to no length would answer an endless inverse length.
    if (!(sweep * radius > kShortest))
        return false;
    m_start = start;
    m_end = end;
    m_centre = centre;
    m_start.w = m_end.w = m_centre.w = 1.0f;
    m_turning = turning ? 1 : 0;
    m_radius = radius;
    m_startAngle = a;
    m_sweep = sweep;
    m_length = sweep * radius;
    m_inverseLength = 1.0f / m_length;
    m_kind = kKindArc;
    return true;
}

float PathShapeArc::AngleAt(float t) const
{
    return m_startAngle + (m_turning != 0 ? -t : t) * m_sweep;
}

Vector4 PathShapeArc::GetSideAt(float t) const
{
    const float angle = AngleAt(t);
    const float sense = m_turning != 0 ? -1.0f : 1.0f;
    // Points away from the centre, or towards it when the turning flag is set.
    return Vector4{sense * std::sin(angle), 0.0f, sense * std::cos(angle), 0.0f};
}

Vector4 PathShapeArc::GetDirectionAt(float t) const
{
    const Vector4 side = GetSideAt(t);
    // A quarter turn of the side vector gives the direction of travel for both senses, since the
    // side already carries the sign.
    return Vector4{side.z, 0.0f, -side.x, 0.0f};
}

Vector4 PathShapeArc::GetPositionAt(float t) const
{
    const float angle = AngleAt(t);
    // Height runs linearly from the start to the end; the centre's height plays no part.
    return Vector4{m_centre.x + std::sin(angle) * m_radius, m_start.y + (m_end.y - m_start.y) * t,
                   m_centre.z + std::cos(angle) * m_radius, 1.0f};
}

float PathShapeArc::FindNearestParameter(const Vector4& point, float& squaredDistance, Vector4& nearest) const
{
    float dx = point.x - m_centre.x;
    float dz = point.z - m_centre.z;
    // A point on the centre has no angle of its own, so the end's is used and the answer is the
    // end of the arc.
    if (dx * dx + dz * dz < 1.0e-12f)
    {
        dx = m_end.x - m_centre.x;
        dz = m_end.z - m_centre.z;
    }
    const float sense = m_turning != 0 ? -1.0f : 1.0f;
    // Measured from the start in the walking sense. With a sweep of 1.57, a point at 6.0 is 0.28
    // short of the start but 4.43 past the end, so it snaps to the start.
    float along = WrapTurn(sense * (ApproxAtan2(dx, dz) - m_startAngle));
    // Off the arc: the nearer end.
    if (along > m_sweep)
        along = kFullTurn - along < along - m_sweep ? 0.0f : m_sweep;
    const float t = m_sweep > 0.0f ? along / m_sweep : 0.0f;
    nearest = GetPositionAt(t);
    // The parameter is found in the ground plane alone, but this distance includes the height
    // difference.
    const Vector4 offset = point.Subtract(nearest);
    squaredDistance = offset.Dot3(offset);
    return t;
}

PathShapeArc* PathShapeArc::Create()
{
    return CreateObjectOfType<PathShapeArc>(EObjectType_PathShapeArc);
}

// Each shape gets its own pool, and the type ids registered here are the ones the Create methods
// ask for.
static const StaticRegistration s_registration{[] {
    DeclarePooledType<PathShapeStraight>(EObjectPool_PathShapeStraights);
    DeclarePooledType<PathShapeArc>(EObjectPool_PathShapeArcs);
    RegisterObjectType(&CreateInPool<PathShapeStraight, EObjectPool_PathShapeStraights>,
                       EObjectType_PathShapeStraight);
    RegisterObjectType(&CreateInPool<PathShapeArc, EObjectPool_PathShapeArcs>, EObjectType_PathShapeArc);
}};
