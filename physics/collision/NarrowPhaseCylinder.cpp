/*
 * Tests a box against a cylinder and a cylinder against a cylinder by separating axes. Each axis
 * with a gap ends the test at once; otherwise the shallowest candidate is kept in a
 * SeparationRecord. The box test works in the cylinder's local frame and converts its result to
 * world space at the end, while the cylinder pair stays in world space throughout. Contacts
 * between a straight edge and a side, or between two sides, need ClosestPointsOfSegments to find
 * points within both segments, and fall back to the best other contact when it finds none.
 */
#include "physics/collision/NarrowPhase.h"

#include "physics/collision/NarrowPhaseFrames.h"

#include <cmath>

namespace
{
/// Box centres and vertices this close to the cylinder axis (per component or in distance) give no
/// radial direction.
constexpr float kNearAxis = 0.00001f;
/// Box edge components below this count as zero.
constexpr float kNegligibleComponent = 0.00001f;

// The cylinder's axis in its own frame, not a world direction in the box test.
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

float Sign(float value) { return value < 0.0f ? -1.0f : 1.0f; }

// Expects unit vectors; opposite directions count as aligned too.
bool Aligned(const Vector4& u, const Vector4& v) { return 1.0f - std::fabs(u.Dot3(v)) <= kAlignedTolerance; }

/// The part of v across the unit axis.
Vector4 Across(const Vector4& v, const Vector4& axis) { return v.Subtract(axis.Scale3(v.Dot3(axis))); }

int32_t NoContact(ContactRecord& record)
{
    record.m_valid = 0;
    return kShapeTestNoContact;
}

/// A box given in a cylinder's local frame (cylinder axis y, centre at the origin).
struct LocalBox
{
    Vector4 m_centre;
    // Unit directions; the half axes are the same directions scaled by the half extents.
    Vector4 m_axes[3];
    Vector4 m_halfAxes[3];

    // Half the box's width along n. An edge direction known to lie across n can be skipped, as it
    // would add nothing.
    float ExtentOn(const Vector4& n, int skipped = -1) const
    {
        float extent = 0.0f;
        for (int i = 0; i < 3; ++i)
            extent += i == skipped ? 0.0f : std::fabs(m_halfAxes[i].Dot3(n));
        return extent;
    }
    Vector4 Deepest(const Vector4& direction, int skipped = -1) const
    {
        Vector4 point = m_centre;
        for (int i = 0; i < 3; ++i)
        {
            if (i == skipped)
                continue;
            // Steps from the centre to the side of each axis that lies along the direction, and a
            // zero product takes the plus side. With one axis skipped the result is the middle of
            // an edge instead of a vertex.
            point = m_halfAxes[i].Dot3(direction) < 0.0f ? point.Subtract(m_halfAxes[i]) : point.Add3(m_halfAxes[i]);
        }
        return point;
    }
};

/// The local cylinder's point furthest along n: an axis end moved to the rim (no rim offset when n is
/// aligned with the axis).
Vector4 CylinderSupport(const Vector4& n, float radius, float halfHeight)
{
    // A level n picks the upper end, because Sign gives 1 for zero.
    Vector4 point{0.0f, Sign(n.y) * halfHeight, 0.0f, 0.0f};
    if (!Aligned(n, kUp))
    {
        // Only the part of n across the axis matters at the rim. The aligned case is kept out
        // because this length would be close to zero there.
        Vector4 across{n.x, 0.0f, n.z, 0.0f};
        point = point.Add3(across.Scale3(radius / across.Length3()));
    }
    return point;
}

void Record(SeparationRecord& run, float penetration, const Vector4& point, const Vector4& normal)
{
    run.m_leastPenetration = penetration;
    run.m_pointA = point;
    run.m_normal = normal;
    run.m_contactFound = 1;
    // Marks the single point as standing for both shapes, whatever the run held before.
    run.m_edgeContact = 0;
}
} // namespace

int32_t TestBoxCylinder(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA,
                        const Matrix44& worldB, ContactRecord& record)
{
    const BoxFrame box = BoxFrame::Make(a, worldA);
    const CylinderFrame cylinder = CylinderFrame::Make(b, worldB);
    const float radius = cylinder.m_radius;
    const float halfHeight = cylinder.m_halfHeight;
    // Every axis is worked in the cylinder's frame; dot products are the same as in world axes.
    LocalBox local;
    // Since the cylinder's centre is the origin here, c is also the vector from the cylinder to
    // the box, and its product with an axis is the centre distance.
    local.m_centre = cylinder.ToLocalPoint(box.m_centre);
    for (int i = 0; i < 3; ++i)
    {
        local.m_axes[i] = cylinder.ToLocalDirection(box.m_axes[i]);
        local.m_halfAxes[i] = local.m_axes[i].Scale3(box.m_halfExtents[i]);
    }
    const Vector4& c = local.m_centre;
    SeparationRecord run;
    run.Reset();
    run.m_cylinderFrame = 1;

    // Box face axes, n from the box towards the cylinder.
    for (int i = 0; i < 3; ++i)
    {
        Vector4 n = local.m_axes[i];
        // Turned against c, because c runs from the cylinder to the box and n has to run the other
        // way.
        if (n.Dot3(c) > 0.0f)
            n = n.Negate3();
        // The cap's height and the disc's radius each add their share: for n (0.6, 0.8, 0), half
        // height 2 and radius 1 the extent is 1.6 + 0.6 = 2.2.
        float cylinderExtent = halfHeight * std::fabs(n.y);
        if (!Aligned(n, kUp))
            cylinderExtent += radius * Vector4{n.x, 0.0f, n.z, 0.0f}.Length3();
        const float penetration = box.m_halfExtents[i] + cylinderExtent - std::fabs(n.Dot3(c));
        if (penetration < 0.0f)
            return NoContact(record);
        // The opposite of n points to the box, so it gives both the cylinder's deepest point and
        // the normal from B towards A.
        if (penetration < run.m_leastPenetration)
            Record(run, penetration, CylinderSupport(n.Negate3(), radius, halfHeight), n.Negate3());
    }

    // Radial axis towards the box centre.
    if (!(std::fabs(c.x) < kNearAxis && std::fabs(c.z) < kNearAxis))
    {
        const float distance = std::sqrt(c.x * c.x + c.z * c.z);
        const Vector4 e{c.x / distance, 0.0f, c.z / distance, 0.0f};
        // Can only rule out a contact; the depth for this direction is taken from the vertex
        // below.
        if (radius + local.ExtentOn(e) - distance < 0.0f)
            return NoContact(record);
        const Vector4 vertex = local.Deepest(e.Negate3());
        const float vertexDistance = std::sqrt(vertex.x * vertex.x + vertex.z * vertex.z);
        if (vertexDistance >= kNearAxis)
        {
            // The box's nearest vertex may lie in another direction from the axis than its centre
            // does, so that direction gets a separation test of its own.
            const Vector4 through{vertex.x / vertexDistance, 0.0f, vertex.z / vertexDistance, 0.0f};
            if (radius + local.ExtentOn(through) - std::fabs(through.Dot3(c)) < 0.0f)
                return NoContact(record);
        }
        // A vertex counts only while inside the cylinder, and its depth is the way out through the
        // side: radius 1 and distance 0.7 give 0.3.
        if (vertexDistance < radius && std::fabs(vertex.y) < halfHeight
            && radius - vertexDistance < run.m_leastPenetration)
        {
            // A vertex on the axis has no outward direction, so the axis itself is used to keep
            // the normal at unit length.
            const Vector4 normal = vertexDistance < kNearAxis
                                       ? kUp
                                       : Vector4{vertex.x / vertexDistance, 0.0f, vertex.z / vertexDistance, 0.0f};
            Record(run, radius - vertexDistance, vertex, normal);
        }
    }

    // Cap axis.
    {
        const float penetration = halfHeight + local.ExtentOn(kUp) - std::fabs(c.y);
        if (penetration < 0.0f)
            return NoContact(record);
        // The vertex furthest against this direction is the one deepest past the cap, and the
        // direction itself already runs from B to A.
        const Vector4 towardsBox{0.0f, Sign(c.y), 0.0f, 0.0f};
        if (penetration < run.m_leastPenetration)
            Record(run, penetration, local.Deepest(towardsBox.Negate3()), towardsBox);
    }

    // Axes across each box axis and the cylinder axis.
    for (int j = 0; j < 3; ++j)
    {
        const Vector4& q = local.m_axes[j];
        if (Aligned(q, kUp))
            continue;
        // The double product lies across q, in the plane shared by q and the cylinder's axis.
        Vector4 n = kUp.Cross(q).Cross(q);
        if (n.Dot3(n) < kNoAxisSquared)
            continue;
        n.SetNormalised3();
        // From here on n points from the cylinder to the box, the reverse of the face loop, so it
        // is stored without negation.
        if (n.Dot3(c) < 0.0f)
            n = n.Negate3();
        // Unit level direction along q. As n lies in the plane of q and the axis, its product with
        // s is the level part of n, which scales the disc's radius. The sign of s drops out in
        // fabs.
        Vector4 s = Across(q, kUp);
        s = s.Scale3(-1.0f / s.Length3());
        const float penetration = radius * std::fabs(s.Dot3(n)) + halfHeight * std::fabs(n.y) + local.ExtentOn(n, j)
                                  - std::fabs(n.Dot3(c));
        if (penetration < 0.0f)
            return NoContact(record);
        if (penetration < run.m_leastPenetration)
            Record(run, penetration, CylinderSupport(n, radius, halfHeight), n);
    }

    // Box edges against the cylinder's side.
    SeparationRecord edge = run;
    bool edgeImproved = false;
    for (int k = 0; k < 3; ++k)
    {
        const Vector4& q = local.m_axes[k];
        const float other1 = q[(k + 1) % 3];
        const float other2 = q[(k + 2) % 3];
        if (std::fabs(other1) < kNegligibleComponent && std::fabs(other2) < kNegligibleComponent)
            continue;
        // Level and across the box edge, which makes it the direction between that edge and the
        // cylinder's straight side. An upright edge yields no such direction and is skipped.
        Vector4 n = kUp.Cross(q);
        if (n.Dot3(n) < kNoAxisSquared)
            continue;
        n.SetNormalised3();
        if (n.Dot3(c) < 0.0f)
            n = n.Negate3();
        // n is level, so the cylinder reaches exactly its radius along it and its height plays no
        // part.
        const float penetration = radius + local.ExtentOn(n, k) - std::fabs(n.Dot3(c));
        if (penetration < 0.0f)
            return NoContact(record);
        if (penetration > 0.0f && penetration < edge.m_leastPenetration)
        {
            edge.m_leastPenetration = penetration;
            const Vector4 side = n.Scale3(radius);
            const Vector4 boxEdge = local.Deepest(n.Negate3(), k);
            edge.m_edgeA0 = boxEdge.Subtract(local.m_halfAxes[k]);
            edge.m_edgeA1 = boxEdge.Add3(local.m_halfAxes[k]);
            // The line on the cylinder's side that faces the box, running the full height from
            // bottom to top.
            edge.m_edgeB0 = side.Subtract(Vector4{0.0f, halfHeight, 0.0f, 0.0f});
            edge.m_edgeB1 = side.Add3(Vector4{0.0f, halfHeight, 0.0f, 0.0f});
            edge.m_normal = n;
            edgeImproved = true;
        }
    }
    // On success the depth becomes the distance between the two points, which may differ from the
    // penetration that won the search.
    if (edgeImproved && ClosestPointsOfSegments(edge) != 0)
    {
        edge.m_edgeContact = 1;
        edge.m_contactFound = 1;
        run = edge;
    }
    if (run.m_contactFound == 0)
        return NoContact(record);

    // Points need the cylinder's position as well as its rotation, while the normal needs the
    // rotation alone.
    record.m_pointA = cylinder.ToWorldPoint(run.m_pointA);
    record.m_pointB = run.m_edgeContact != 0 ? cylinder.ToWorldPoint(run.m_pointB) : record.m_pointA;
    record.m_normal = cylinder.ToWorldDirection(run.m_normal);
    record.m_depth = run.m_leastPenetration;
    record.m_valid = 1;
    return kShapeTestContact;
}

namespace
{
/// Y's point nearest X along -n: the end of Y's axis nearer X, moved by Y's radius along its rim
/// direction towards X. False when Y has no rim direction for n.
bool CylinderDeepestPoint(const CylinderFrame& x, const CylinderFrame& y, const Vector4& n, Vector4& rimDirection,
                          Vector4& point)
{
    // Normally the rim direction is the part of n across Y's axis. When n runs along that axis all
    // rim points are equally near, so the sideways offset between the centres decides, and without
    // an offset there is no answer.
    if (!Aligned(n, y.m_axis))
        rimDirection = Across(n, y.m_axis);
    else
    {
        rimDirection = Across(y.m_centre.Subtract(x.m_centre), y.m_axis);
        if (rimDirection.Dot3(rimDirection) < kNoAxisSquared)
            return false;
    }
    rimDirection.SetNormalised3();
    // Along n the nearer end is the one against n; across n, the one on X's side.
    float towardsFar = y.m_halfAxis.Dot3(n);
    if (std::fabs(towardsFar) < kNegligibleComponent)
        towardsFar = y.m_halfAxis.Dot3(y.m_centre.Subtract(x.m_centre));
    // If the half axis runs along n, away from X, the near end is the minus end; otherwise it is
    // the plus end.
    const Vector4 end = towardsFar > 0.0f ? y.m_centre.Subtract(y.m_halfAxis) : y.m_centre.Add3(y.m_halfAxis);
    // The rim direction leads away from X, so subtracting it moves the point towards X.
    point = end.Subtract(rimDirection.Scale3(y.m_radius));
    return true;
}

/// Cap and rim axes of X against Y into `run`; false when one of them separates the two.
bool CapAndRimAxes(const CylinderFrame& x, const CylinderFrame& y, bool xIsA, SeparationRecord& run)
{
    // Every axis below is turned to run from X to Y. Negating it when X is A keeps the stored
    // normal pointing from B towards A for either order of the call.
    const Vector4 diff = y.m_centre.Subtract(x.m_centre);
    // Cap axis.
    {
        Vector4 n = x.m_axis;
        if (n.Dot3(diff) < 0.0f)
            n = n.Negate3();
        Vector4 rim;
        Vector4 point;
        const bool hasRim = CylinderDeepestPoint(x, y, n, rim, point);
        const float rimExtent = hasRim ? y.m_radius * std::fabs(rim.Dot3(n)) : 0.0f;
        // With half height 1, Y lying level with radius 0.5 and centres 1.3 apart along n, this is
        // 1 + 0 + 0.5 - 1.3 = 0.2.
        const float penetration = x.m_halfHeight + std::fabs(y.m_halfAxis.Dot3(n)) + rimExtent - std::fabs(n.Dot3(diff));
        if (penetration < 0.0f)
            return false;
        if (hasRim && penetration < run.m_leastPenetration)
            Record(run, penetration, point, xIsA ? n.Negate3() : n);
    }
    // Rim axis.
    const Vector4 across = Across(diff, x.m_axis);
    // Y's centre lies on X's axis, so there is no sideways direction to test; true means only that
    // nothing separated the two.
    if (across.Dot3(across) < kNoAxisSquared)
        return true;
    const Vector4 n = across.Scale3(1.0f / across.Length3());
    Vector4 yAcross = Across(n, y.m_axis);
    const float yAcrossSquared = yAcross.Dot3(yAcross);
    // Y's disc reaches along n by its radius times the part of n across Y's axis, and by nothing
    // when n runs along that axis.
    const float rimExtent = yAcrossSquared < kNoAxisSquared
                                ? 0.0f
                                : y.m_radius * std::fabs(yAcross.Scale3(1.0f / std::sqrt(yAcrossSquared)).Dot3(n));
    const float penetration = x.m_radius + std::fabs(y.m_halfAxis.Dot3(n)) + rimExtent - std::fabs(n.Dot3(diff));
    if (penetration < 0.0f)
        return false;
    Vector4 rim;
    Vector4 point;
    if (!CylinderDeepestPoint(x, y, n, rim, point))
        return true;
    const Vector4 fromAxis = Across(point.Subtract(x.m_centre), x.m_axis);
    const float w = fromAxis.Length3();
    // The depth recorded is not the penetration above but how far the point lies inside X's side:
    // radius 1 and distance 0.75 give 0.25. A point outside the side records nothing, though the
    // axis still does not separate.
    if (w <= x.m_radius && x.m_radius - w < run.m_leastPenetration)
        Record(run, x.m_radius - w, point, xIsA ? n.Negate3() : n);
    return true;
}
} // namespace

int32_t TestCylinderCylinder(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA,
                             const Matrix44& worldB, ContactRecord& record)
{
    const CylinderFrame cylA = CylinderFrame::Make(a, worldA);
    const CylinderFrame cylB = CylinderFrame::Make(b, worldB);
    const Vector4 diff = cylB.m_centre.Subtract(cylA.m_centre);
    SeparationRecord side;
    side.Reset();
    // Copied from the freshly reset record, so both runs start empty with the same high
    // penetration.
    SeparationRecord caps = side;

    Vector4 n = cylA.m_axis.Cross(cylB.m_axis);
    // Parallel axes have no common perpendicular to use, so the sideways distance is checked alone
    // and any contact is left to the caps run. Sides that just touch count as apart here.
    if (n.Dot3(n) < kNoAxisSquared)
    {
        if (Across(diff, cylA.m_axis).Length3() >= cylA.m_radius + cylB.m_radius)
            return NoContact(record);
    }
    else
    {
        n.SetNormalised3();
        if (n.Dot3(diff) < 0.0f)
            n = n.Negate3();
        // The product is the shortest distance between the two axis lines: radii of 0.5 each and a
        // distance of 0.8 give 0.2.
        const float penetration = cylA.m_radius + cylB.m_radius - std::fabs(n.Dot3(diff));
        if (penetration < 0.0f)
            return NoContact(record);
        side.m_leastPenetration = penetration;
        // The side line of each cylinder that faces the other, later cut to the cylinder's height
        // by its half axis.
        const Vector4 sideA = cylA.m_centre.Add3(n.Scale3(cylA.m_radius));
        const Vector4 sideB = cylB.m_centre.Subtract(n.Scale3(cylB.m_radius));
        side.m_edgeA0 = sideA.Subtract(cylA.m_halfAxis);
        side.m_edgeA1 = sideA.Add3(cylA.m_halfAxis);
        side.m_edgeB0 = sideB.Subtract(cylB.m_halfAxis);
        side.m_edgeB1 = sideB.Add3(cylB.m_halfAxis);
        side.m_normal = n.Negate3();
        side.m_edgeContact = 1;
        side.m_contactFound = 1;
    }
    // Both calls share one run, so the second has to beat the first. The swapped call passes false
    // because X is then B.
    if (!CapAndRimAxes(cylA, cylB, true, caps) || !CapAndRimAxes(cylB, cylA, false, caps))
        return NoContact(record);

    SeparationRecord* winner = &side;
    // Has to come before ClosestPointsOfSegments, which overwrites the side's penetration with a
    // distance. On a tie the side is tried first, and if its points miss the segments the caps run
    // takes over.
    if (caps.m_leastPenetration < side.m_leastPenetration)
        winner = &caps;
    else if (side.m_contactFound != 0 && ClosestPointsOfSegments(side) == 0)
        winner = &caps;
    // The caps run may have been chosen without ever recording a point.
    if (winner->m_contactFound == 0)
        return NoContact(record);
    record.m_pointA = winner->m_pointA;
    record.m_pointB = winner->m_edgeContact != 0 ? winner->m_pointB : winner->m_pointA;
    record.m_normal = winner->m_normal;
    record.m_depth = winner->m_leastPenetration;
    record.m_valid = 1;
    return kShapeTestContact;
}
