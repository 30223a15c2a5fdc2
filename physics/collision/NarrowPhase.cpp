/*
 * Tests box against box, box against sphere, sphere against sphere and cylinder against sphere,
 * and fills a contact whose normal points from B towards A. The box pair runs a separating-axis
 * search: face axes into one record, edge axes into a second that has to beat it, and any axis
 * with a gap ends the test. The sphere tests instead express the sphere's centre relative to the
 * other shape and pick the nearest face, edge or rim. ClosestPointsOfSegments turns a winning edge
 * pair into two contact points and serves the cylinder tests as well.
 */
#include "physics/collision/NarrowPhase.h"

#include "physics/collision/NarrowPhaseFrames.h"

#include <cmath>

namespace
{
/// Segments shorter than this (squared) have no direction.
constexpr float kDegenerateSegmentSquared = 1e-10f;
/// Below this the two segment directions count as parallel.
constexpr float kParallelDeterminant = 0.00001f;
/// Closest box points nearer the sphere centre than this give no normal.
constexpr float kNoDirectionLength = 0.00001f;

// Gives 1 for zero rather than 0, so a normal scaled by it never collapses.
float Sign(float value) { return value < 0.0f ? -1.0f : 1.0f; }

void Finish(const SeparationRecord& run, ContactRecord& record)
{
    record.m_normal = run.m_normal;
    record.m_pointA = run.m_pointA;
    // A face run finds a single vertex, which then stands for both points.
    record.m_pointB = run.m_edgeContact != 0 ? run.m_pointB : run.m_pointA;
    record.m_depth = run.m_leastPenetration;
    record.m_valid = 1;
}

int32_t NoContact(ContactRecord& record)
{
    // Clears the flag so that a reused record does not pass off an earlier contact as current.
    record.m_valid = 0;
    return kShapeTestNoContact;
}

/// A single-point contact: both points at `point`.
int32_t PointContact(ContactRecord& record, const Vector4& point, const Vector4& normal, float depth)
{
    record.m_pointA = point;
    record.m_pointB = point;
    record.m_normal = {normal.x, normal.y, normal.z, 0.0f};
    record.m_depth = depth;
    record.m_valid = 1;
    return kShapeTestContact;
}
} // namespace

void SeparationRecord::Reset()
{
    // High enough for the first measured axis to replace it. Points, normal and edges are not
    // cleared and mean nothing until a run fills them.
    m_leastPenetration = kNoPenetrationYet;
    m_contactFound = 0;
    m_edgeContact = 0;
    m_cylinderFrame = 0;
}

int32_t ClosestPointsOfSegments(SeparationRecord& record)
{
    const Vector4 dA = record.m_edgeA1.Subtract(record.m_edgeA0);
    const Vector4 dB = record.m_edgeB1.Subtract(record.m_edgeB0);
    const float aa = dA.Dot3(dA);
    const float bb = dB.Dot3(dB);
    if (aa < kDegenerateSegmentSquared || bb < kDegenerateSegmentSquared)
        return 0;
    const float ab = dA.Dot3(dB);
    // Equals aa * bb times the squared sine of the angle between the segments, so it nears zero as
    // they become parallel and could not be divided by.
    const float den = aa * bb - ab * ab;
    if (std::fabs(den) < kParallelDeterminant)
        return 0;
    const Vector4 w = record.m_edgeA0.Subtract(record.m_edgeB0);
    // Solves for the two points whose connecting line is perpendicular to both segments. For A
    // from (-1,0,0) to (1,0,0) and B from (0,1,-1) to (0,1,1), den is 16, s is 8 / 16 = 0.5 and t
    // is 2 / 4 = 0.5, giving points one unit apart.
    const float s = (ab * w.Dot3(dB) - w.Dot3(dA) * bb) / den;
    // A value outside 0 to 1 is refused, not clamped, so the caller can fall back to another
    // contact. The negated form also refuses NaN.
    if (!(s >= 0.0f && s <= 1.0f))
        return 0;
    const float t = (s * ab + w.Dot3(dB)) / bb;
    if (!(t >= 0.0f && t <= 1.0f))
        return 0;
    record.m_pointA = record.m_edgeA0.Add3(dA.Scale3(s));
    record.m_pointB = record.m_edgeB0.Add3(dB.Scale3(t));
    // Overwrites the penetration measured along the axis with the distance between the points, so
    // callers compare penetrations before they call this.
    record.m_leastPenetration = record.m_pointA.Subtract(record.m_pointB).Length3();
    return 1;
}

int32_t TestBoxBox(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA, const Matrix44& worldB,
                   ContactRecord& record)
{
    const BoxFrame boxA = BoxFrame::Make(a, worldA);
    const BoxFrame boxB = BoxFrame::Make(b, worldB);
    // Runs from A to B; its sign along an axis decides which way that axis is turned.
    const Vector4 diff = boxB.m_centre.Subtract(boxA.m_centre);
    SeparationRecord face;
    face.Reset();

    // Face axes of A: B's deepest vertex against the axis.
    for (int i = 0; i < 3; ++i)
    {
        Vector4 n = boxA.m_axes[i];
        if (n.Dot3(diff) < 0.0f)
            n = n.Negate3();
        // Sum of both extents less the centre distance along n: extents 1 and 1 with centres 1.5
        // apart give 0.5. Exactly zero is still a contact; only a negative value separates.
        const float penetration = boxA.m_halfExtents[i] + boxB.ExtentOn(n) - std::fabs(n.Dot3(diff));
        if (penetration < 0.0f)
            return NoContact(record);
        // Strictly less, so on a tie the earlier axis stays and A's faces go before B's.
        if (penetration < face.m_leastPenetration)
        {
            face.m_leastPenetration = penetration;
            face.m_pointA = boxB.DeepestVertex(n.Negate3());
            face.m_normal = n.Negate3();
            face.m_contactFound = 1;
        }
    }
    // Face axes of B: A's deepest vertex; n already points from B towards A.
    for (int j = 0; j < 3; ++j)
    {
        Vector4 n = boxB.m_axes[j];
        if (n.Dot3(diff) > 0.0f)
            n = n.Negate3();
        const float penetration = boxB.m_halfExtents[j] + boxA.ExtentOn(n) - std::fabs(n.Dot3(diff));
        if (penetration < 0.0f)
            return NoContact(record);
        if (penetration < face.m_leastPenetration)
        {
            face.m_leastPenetration = penetration;
            face.m_pointA = boxA.DeepestVertex(n.Negate3());
            face.m_normal = n;
            face.m_contactFound = 1;
        }
    }

    // Edge axes, into a second record that must beat the best face.
    SeparationRecord edge;
    edge.Reset();
    // Starting from the face result means an edge pair has to be strictly shallower to be taken.
    if (face.m_contactFound != 0)
        edge.m_leastPenetration = face.m_leastPenetration;
    bool edgeImproved = false;
    for (int i = 0; i < 3; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            Vector4 n = boxA.m_axes[i].Cross(boxB.m_axes[k]);
            // Two nearly parallel edges give no usable direction, and normalising the tiny product
            // would yield noise.
            if (n.Dot3(n) < kNoAxisSquared)
                continue;
            n.SetNormalised3();
            if (n.Dot3(diff) < 0.0f)
                n = n.Negate3();
            // Edges i and k lie across n and add nothing to the extents, so they are left out of
            // the sums.
            const float penetration =
                boxA.ExtentOnExcept(n, i) + boxB.ExtentOnExcept(n, k) - std::fabs(n.Dot3(diff));
            if (penetration < 0.0f)
                return NoContact(record);
            // A zero edge penetration is passed over, which leaves a touching pair to the face
            // result.
            if (penetration < edge.m_leastPenetration && penetration > 0.0f)
            {
                edge.m_leastPenetration = penetration;
                const Vector4 edgeA = boxA.DeepestEdgeCentre(n, i);
                const Vector4 edgeB = boxB.DeepestEdgeCentre(n.Negate3(), k);
                // The edge's centre plus and minus its half axis gives the two ends of the
                // segment.
                edge.m_edgeA0 = edgeA.Subtract(boxA.m_halfAxes[i]);
                edge.m_edgeA1 = edgeA.Add3(boxA.m_halfAxes[i]);
                edge.m_edgeB0 = edgeB.Subtract(boxB.m_halfAxes[k]);
                edge.m_edgeB1 = edgeB.Add3(boxB.m_halfAxes[k]);
                edge.m_normal = n;
                edgeImproved = true;
            }
        }
    }
    // When the closest points miss either segment the edge result is dropped and the face contact
    // below is used.
    if (edgeImproved && ClosestPointsOfSegments(edge) != 0)
    {
        // n was turned from A towards B for the search, while the record wants B towards A.
        edge.m_normal = edge.m_normal.Negate3();
        edge.m_edgeContact = 1;
        Finish(edge, record);
        return kShapeTestContact;
    }
    // The face record is still empty here only if no penetration came out below the starting
    // value, as with NaN input.
    if (face.m_contactFound == 0)
        return NoContact(record);
    Finish(face, record);
    return kShapeTestContact;
}

int32_t TestBoxSphere(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA, const Matrix44& worldB,
                      ContactRecord& record)
{
    const BoxFrame box = BoxFrame::Make(a, worldA);
    const Vector4& sphereCentre = worldB.m_rows[3];
    const float r = b.GetRadius();
    const Vector4 offset = sphereCentre.Subtract(box.m_centre);
    float c[3];
    float s[3];
    float q[3];
    float d[3];
    int positive = 0;
    for (int i = 0; i < 3; ++i)
    {
        // In the box's own axes, c is the sphere centre, s its side, q its distance from the
        // middle and d how far it stands outside the face. The count of positive d values tells a
        // face (1) from an edge (2) and a corner (3).
        c[i] = offset.Dot3(box.m_axes[i]);
        s[i] = Sign(c[i]);
        q[i] = std::fabs(c[i]);
        d[i] = q[i] - box.m_halfExtents[i];
        positive += d[i] > 0.0f ? 1 : 0;
    }

    Vector4 normal;
    float depth = 0.0f;
    if (positive < 2)
    {
        // Face region: x unless y or z stands out, whatever x says.
        const int axis = d[1] > 0.0f ? 1 : d[2] > 0.0f ? 2 : 0;
        // With half extent 1, radius 0.5 and the centre 1.2 out, the depth is 0.3.
        depth = box.m_halfExtents[axis] + r - q[axis];
        if (!(depth > 0.0f))
            return NoContact(record);
        normal = box.m_axes[axis].Scale3(-s[axis]);
    }
    else
    {
        float closest[3];
        // On an edge the third axis keeps the centre's own coordinate; at a corner all three go to
        // the box's limits. With half extents 1 and centre (1.3, 1.4, 0.2) the closest point is
        // (1, 1, 0.2), at distance 0.5, so a radius of 0.6 gives depth 0.1.
        for (int i = 0; i < 3; ++i)
            closest[i] = positive == 2 && !(d[i] > 0.0f) ? c[i] : s[i] * box.m_halfExtents[i];
        const Vector4 v{closest[0] - c[0], closest[1] - c[1], closest[2] - c[2], 0.0f};
        const float length = v.Length3();
        if (length < kNoDirectionLength)
            return NoContact(record);
        depth = r - length;
        if (!(depth > 0.0f))
            return NoContact(record);
        normal = box.ToWorldDirection(v.Divide3(length));
    }
    // The normal points from the sphere to the box, so this is the sphere's surface point on the
    // box's side.
    return PointContact(record, sphereCentre.Add3(normal.Scale3(r)), normal, depth);
}

int32_t TestSphereSphere(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA,
                         const Matrix44& worldB, ContactRecord& record)
{
    const Vector4& centreA = worldA.m_rows[3];
    const Vector4& centreB = worldB.m_rows[3];
    const Vector4 d = centreA.Subtract(centreB);
    const float length = d.Length3();
    const float depth = a.GetRadius() + b.GetRadius() - length;
    // Spheres that just touch are apart, unlike boxes, where zero penetration still counts.
    if (!(depth > 0.0f))
        return NoContact(record);
    // Coincident centres have no direction between them: push A up, the way a resting body leaves.
    const Vector4 normal = length > 0.0f ? d.Divide3(length) : kCoincidentCentresNormal;
    // Each point lies on its own sphere, so the two end up the depth apart along the normal.
    record.m_pointA = centreA.Subtract(normal.Scale3(a.GetRadius()));
    record.m_pointB = centreB.Add3(normal.Scale3(b.GetRadius()));
    // The centres come straight from matrix rows, whose w need not be zero.
    record.m_pointA.w = 0.0f;
    record.m_pointB.w = 0.0f;
    record.m_normal = normal;
    record.m_depth = depth;
    record.m_valid = 1;
    return kShapeTestContact;
}

int32_t TestCylinderSphere(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA,
                           const Matrix44& worldB, ContactRecord& record)
{
    const CylinderFrame cylinder = CylinderFrame::Make(a, worldA);
    const Vector4& sphereCentre = worldB.m_rows[3];
    const float r = b.GetRadius();
    const float radius = cylinder.m_radius;
    const float halfHeight = cylinder.m_halfHeight;
    // In this frame the axis is y and the centre the origin, so height and distance from the axis
    // can be treated apart.
    const Vector4 local = cylinder.ToLocalPoint(sphereCentre);
    const float y = local.y;
    const float absY = std::fabs(y);
    const float rhoSquared = local.x * local.x + local.z * local.z;
    const float capPenetration = halfHeight + r - absY;
    // Points from the sphere back towards the cylinder, hence the minus sign.
    const Vector4 capNormal = cylinder.m_axis.Scale3(-Sign(y));

    Vector4 normal;
    float depth = 0.0f;
    // Handled first because the branches below divide by the distance from the axis.
    if (rhoSquared <= kOnAxisSquared)
    {
        // On the axis only the cap can be met. A centre beyond the cap is apart.
        if (!(capPenetration > 0.0f))
            return NoContact(record);
        depth = capPenetration;
        normal = capNormal;
    }
    else
    {
        const float rho = std::sqrt(rhoSquared);
        if (absY <= halfHeight)
        {
            const float radialPenetration = radius + r - rho;
            if (!(radialPenetration > 0.0f))
                return NoContact(record);
            // The shallower way out wins, and a tie goes to the side. With radius 1, half height
            // 2, sphere radius 0.5, height 1.9 and distance 0.8 from the axis, the cap gives 0.6
            // and the side 0.7. The cap needs no test of its own, since at this height its
            // penetration is at least r.
            if (capPenetration < radialPenetration)
            {
                depth = capPenetration;
                normal = capNormal;
            }
            else
            {
                depth = radialPenetration;
                normal = cylinder.ToWorldDirection({-local.x / rho, 0.0f, -local.z / rho, 0.0f});
            }
        }
        else if (rho <= radius)
        {
            if (!(capPenetration > 0.0f))
                return NoContact(record);
            depth = capPenetration;
            normal = capNormal;
        }
        else
        {
            const float axial = absY - halfHeight;
            const float radial = rho - radius;
            // Distance to the nearest point of the rim circle: 0.3 above the cap and 0.4 outside
            // the side make 0.5.
            const float e = std::sqrt(axial * axial + radial * radial);
            if (!(e < r))
                return NoContact(record);
            Vector4 localNormal;
            if (e <= kNoDirectionLength)
            {
                // The centre sits on the rim itself and gives no direction, so the sphere's whole
                // radius is the depth and the normal aims at the cylinder's middle.
                depth = r;
                localNormal = Vector4{local.x, local.y, local.z, 0.0f}.Scale3(-1.0f / std::sqrt(y * y + rhoSquared));
            }
            else
            {
                depth = r - e;
                const Vector4 rim{radius * local.x / rho, halfHeight * Sign(y), radius * local.z / rho, 0.0f};
                localNormal = Vector4{local.x - rim.x, local.y - rim.y, local.z - rim.z, 0.0f}.Scale3(-1.0f / e);
            }
            normal = cylinder.ToWorldDirection(localNormal);
        }
    }
    return PointContact(record, sphereCentre.Add3(normal.Scale3(r)), normal, depth);
}
