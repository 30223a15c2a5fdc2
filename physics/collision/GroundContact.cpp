/*
 * Finds the one point of a body that lies deepest below the ground and writes it as a contact with
 * the body as A and the ground as B. The ground is known solely through the hook, which is asked
 * for a sample at one point at a time. The search narrows in order: the body's axis-aligned box,
 * then the enclosing shape if the set holds several, then each enabled shape. All shapes offer
 * their points to one shared GroundCandidate, so the deepest point over the whole body wins.
 */
#include "physics/collision/ContactGeneration.h"

#include "physics/collision/CollisionDispatch.h"
#include "physics/world/PhysicsBody.h"
#include "physics/collision/ShapeSet.h"

#include <cmath>

namespace
{
/// An axis whose y differs from 1 by less than this stands upright.
constexpr float kUprightTolerance = 0.00001f;
/// Above this |y| a tilted cylinder is sampled by a ring round its lower end.
constexpr float kSteepAxis = 0.9f;
/// sin 60 degrees: the sphere's three ground probes lie 120 degrees apart.
constexpr float kSinSixty = 0.86602f;
// Also sizes the point arrays that BoxCorners fills, and the box loops walk those arrays whole. It
// has to stay equal to kBoxCornerCount, or corners would overrun the array or unset points would
// be sampled.
constexpr int kRingPointCount = 8;
constexpr int kBoxCornerCount = 8;

/// The best point found so far.
struct GroundCandidate
{
    // Measured straight up for box and cylinder points, but along the ground plane's normal for a
    // sphere.
    float m_depth;
    GroundSample m_sample;
    // Set by FindGroundContact rather than Offer, since the sampling code does not know the index;
    // -1 means that no shape has won.
    int32_t m_shapeIndex;
    Vector4 m_point;
};

GroundSample Sample(GroundHook ground, const Vector4& point)
{
    // Zeroed first, so a field the hook does not write reads as zero rather than garbage.
    GroundSample sample{};
    ground(point, sample);
    return sample;
}

/// Offers a point with its ground sample and depth.
void Offer(GroundCandidate& best, float depth, const GroundSample& sample, const Vector4& point, bool& improved)
{
    // Written as a negated test so that a NaN depth is refused too. An equal depth keeps the
    // earlier point.
    if (!(depth > best.m_depth))
        return;
    best.m_depth = depth;
    best.m_sample = sample;
    best.m_point = point;
    // Never set back to false here, so one flag can gather the outcome of all the points of a
    // shape.
    improved = true;
}

Vector4 Row(const Matrix44& m, int row) { return {m.m_rows[row].x, m.m_rows[row].y, m.m_rows[row].z, 0.0f}; }

void BoxCorners(const CollisionShape& shape, const Matrix44& world, Vector4* corners)
{
    const Vector4 centre = Row(world, 3);
    const Vector4 x = Row(world, 0).Scale3(shape.m_dimensions.x);
    const Vector4 y = Row(world, 1).Scale3(shape.m_dimensions.y);
    const Vector4 z = Row(world, 2).Scale3(shape.m_dimensions.z);
    for (int corner = 0; corner < kBoxCornerCount; ++corner)
    {
        // Each bit of the index picks the sign of one half axis: corner 5 is binary 101, giving
        // +x, -y, +z.
        corners[corner] = centre.Add3((corner & 1) != 0 ? x : x.Negate3())
                              .Add3((corner & 2) != 0 ? y : y.Negate3())
                              .Add3((corner & 4) != 0 ? z : z.Negate3());
    }
}

/// Eight points round `centre` at the radius along local x and z and the two diagonals between them.
void Ring(const Matrix44& world, const Vector4& centre, float radius, Vector4* points)
{
    const Vector4 x = Row(world, 0);
    const Vector4 z = Row(world, 2);
    Vector4 diagonal = x.Add3(z);
    Vector4 antiDiagonal = z.Subtract(x);
    // The sum of two perpendicular unit axes is about 1.41 long; without this the diagonal points
    // would fall outside the circle.
    diagonal.SetNormalised3();
    antiDiagonal.SetNormalised3();
    const Vector4 directions[4] = {x, z, diagonal, antiDiagonal};
    for (int i = 0; i < 4; ++i)
    {
        points[2 * i] = centre.Add3(directions[i].Scale3(radius));
        points[2 * i + 1] = centre.Subtract(directions[i].Scale3(radius));
        points[2 * i + 1].w = 0.0f;
    }
}

// Passes only for an axis pointing up. One pointing straight down takes the tilted path and gets
// its ring round the lower end there.
bool IsUpright(const Vector4& axis) { return std::fabs(axis.y - 1.0f) < kUprightTolerance; }

/// The eight probe points of a cylinder (at the bottom face for an upright one, whose ground is read
/// at the matching top-face point).
void CylinderPoints(const CollisionShape& shape, const Matrix44& world, Vector4* queries, Vector4* points)
{
    const Vector4 centre = Row(world, 3);
    const Vector4 axis = Row(world, 1);
    const float radius = shape.GetRadius();
    const float halfHeight = shape.GetHalfHeight();
    if (IsUpright(axis))
    {
        Ring(world, centre.Add3({0.0f, halfHeight, 0.0f, 0.0f}), radius, queries);
        // The queries stay on the top face while the points drop by the full height: with centre y
        // 5 and half height 1, the ground is read from y 6 and depth is measured from y 4.
        for (int i = 0; i < kRingPointCount; ++i)
            points[i] = queries[i].Subtract({0.0f, 2.0f * halfHeight, 0.0f, 0.0f});
        return;
    }
    const Vector4 halfAxis = axis.Scale3(halfHeight);
    const Vector4 endPlus = centre.Add3(halfAxis);
    const Vector4 endMinus = centre.Subtract(halfAxis);
    // With a level axis the two heights tie, and endMinus serves as the lower end.
    const Vector4 lower = endPlus.y < endMinus.y ? endPlus : endMinus;
    const Vector4 upper = endPlus.y < endMinus.y ? endMinus : endPlus;
    // Within about 26 degrees of vertical all eight points go to the lower end; at a flatter tilt
    // either end may touch first, so each gets four.
    if (std::fabs(axis.y) > kSteepAxis)
        Ring(world, lower, radius, points);
    else
    {
        // The axis is well away from vertical in this branch, so the cross product cannot vanish.
        // u comes out level, and v lies across both u and the axis.
        const Vector4 u = axis.Cross({0.0f, 1.0f, 0.0f, 0.0f});
        const Vector4 v = axis.Cross(u);
        const Vector4 ur = u.Scale3(radius);
        const Vector4 vr = v.Scale3(radius);
        const Vector4 ends[2] = {lower, upper};
        for (int end = 0; end < 2; ++end)
        {
            points[4 * end + 0] = ends[end].Add3(ur);
            points[4 * end + 1] = ends[end].Subtract(ur);
            points[4 * end + 2] = ends[end].Add3(vr);
            points[4 * end + 3] = ends[end].Subtract(vr);
        }
    }
    for (int i = 0; i < kRingPointCount; ++i)
    {
        points[i].w = 0.0f;
        queries[i] = points[i];
    }
}

/// The sphere's depth below the ground plane spanned by three probes, and that plane's normal.
float SphereDepth(GroundHook ground, const Vector4& centre, float radius, Vector4& outNormal, Vector4& outP0)
{
    const Vector4 probes[3] = {centre.Add3({radius, 0.0f, 0.0f, 0.0f}),
                               centre.Add3({-0.5f * radius, 0.0f, -kSinSixty * radius, 0.0f}),
                               centre.Add3({-0.5f * radius, 0.0f, kSinSixty * radius, 0.0f})};
    Vector4 p[3];
    for (int i = 0; i < 3; ++i)
    {
        p[i] = probes[i];
        // Keeps the probe's x and z and takes the ground's height, which turns the probe into a
        // point on the ground.
        p[i].y = Sample(ground, probes[i]).m_height;
    }
    // The probe order matters: on flat ground this product points up, and swapping p[1] and p[2]
    // would turn it down and spoil the depth's sign.
    outNormal = p[1].Subtract(p[0]).Cross(p[2].Subtract(p[0]));
    outNormal.w = 0.0f;
    outNormal.SetNormalised3();
    outP0 = p[0];
    // Radius minus the centre's signed distance from the plane: a sphere of radius 1 whose centre
    // is 0.8 above flat ground gives 0.2.
    return radius - outNormal.Dot3(centre.Subtract(p[0]));
}

/// Offers every probe point of one shape; true when one of them became the best.
bool SampleShape(const CollisionShape& shape, const Matrix44& world, GroundHook ground, GroundCandidate& best)
{
    bool improved = false;
    Vector4 queries[kRingPointCount];
    Vector4 points[kRingPointCount];
    switch (shape.GetKind())
    {
    case ECollisionShapeKind_Box:
        BoxCorners(shape, world, points);
        for (const Vector4& point : points)
        {
            const GroundSample sample = Sample(ground, point);
            Offer(best, sample.m_height - point.y, sample, point, improved);
        }
        break;
    case ECollisionShapeKind_Cylinder:
        CylinderPoints(shape, world, queries, points);
        for (int i = 0; i < kRingPointCount; ++i)
        {
            // The height is read at the query point but compared with the matching probe point;
            // the two differ for an upright cylinder.
            const GroundSample sample = Sample(ground, queries[i]);
            Offer(best, sample.m_height - points[i].y, sample, points[i], improved);
        }
        break;
    case ECollisionShapeKind_Sphere:
    {
        const Vector4 centre = Row(world, 3);
        Vector4 normal;
        Vector4 p0;
        const float depth = SphereDepth(ground, centre, shape.GetRadius(), normal, p0);
        // Tested before Offer to save a further hook call when the sphere cannot win.
        if (depth > best.m_depth)
        {
            // The sphere's lowest point along the plane normal. The sample taken here supplies
            // height, normal and surface, while the depth stays the plane's.
            const Vector4 point = centre.Subtract(normal.Scale3(shape.GetRadius()));
            Offer(best, depth, Sample(ground, point), point, improved);
        }
        break;
    }
    default:
        break;
    }
    return improved;
}

/// Whether the enclosing shape reaches below the ground at all.
bool BoundingShapeTouches(const CollisionShape& shape, const Matrix44& world, GroundHook ground)
{
    Vector4 queries[kRingPointCount];
    Vector4 points[kRingPointCount];
    switch (shape.GetKind())
    {
    case ECollisionShapeKind_Box:
        BoxCorners(shape, world, points);
        for (const Vector4& point : points)
        {
            if (Sample(ground, point).m_height > point.y)
                return true;
        }
        return false;
    case ECollisionShapeKind_Cylinder:
        CylinderPoints(shape, world, queries, points);
        for (int i = 0; i < kRingPointCount; ++i)
        {
            if (Sample(ground, queries[i]).m_height > points[i].y)
                return true;
        }
        return false;
    case ECollisionShapeKind_Sphere:
    {
        // An enclosing sphere is probed like any sphere; refusing it would let the body sink.
        Vector4 normal;
        Vector4 p0;
        return SphereDepth(ground, Row(world, 3), shape.GetRadius(), normal, p0) > 0.0f;
    }
    default:
        return false;
    }
}

/// Whether any of the four top corners of the body's box has ground above the box's bottom.
bool BoxReachesGround(const PhysicsBody& body, GroundHook ground)
{
    const Vector4& lo = body.m_aabbMin;
    const Vector4& hi = body.m_aabbMax;
    const Vector4 corners[4] = {{hi.x, hi.y, hi.z, 0.0f},
                                {lo.x, hi.y, hi.z, 0.0f},
                                {lo.x, hi.y, lo.z, 0.0f},
                                {hi.x, hi.y, lo.z, 0.0f}};
    for (const Vector4& corner : corners)
    {
        // The hook is asked at the height of the box's top, yet its answer is compared with the
        // bottom, so ground anywhere above the bottom lets the search go on.
        if (Sample(ground, corner).m_height > lo.y)
            return true;
    }
    return false;
}
} // namespace

// Every early return leaves the record untouched, so its fields mean something only after
// kContactStepContact.
int32_t FindGroundContact(const PhysicsBody& body, GroundHook ground, ContactRecord& record)
{
    const ShapeSet* const set = body.m_shapeSet;
    if (ground == nullptr || set == nullptr || set->GetCount() == 0 || !BoxReachesGround(body, ground))
        return kContactStepNoContact;
    const int32_t count = static_cast<int32_t>(set->GetCount());
    int32_t first = 0;
    if (count > 1)
    {
        const CollisionShape& bounding = *set->GetShape(0);
        if (!BoundingShapeTouches(bounding, PlaceShape(bounding, body), ground))
            return kContactStepNoContact;
        // With several shapes, shape 0 serves as the enclosure and is never a contact itself. A
        // lone shape has no enclosure and is sampled directly.
        first = 1;
    }
    GroundCandidate best{};
    // Starting at zero means that only points strictly below the ground can win.
    best.m_depth = 0.0f;
    best.m_shapeIndex = -1;
    for (int32_t index = first; index < count; ++index)
    {
        const CollisionShape& shape = *set->GetShape(index);
        if (!shape.IsEnabled())
            continue;
        // A later shape takes over the index only when it offered a deeper point, which keeps
        // index and point in step.
        if (SampleShape(shape, PlaceShape(shape, body), ground, best))
            best.m_shapeIndex = index;
    }
    if (!(best.m_depth > 0.0f) || best.m_shapeIndex < 0)
        return kContactStepNoContact;
    const Vector4& origin = body.m_transform.m_rows[3];
    // Relative to the body's origin but still along world axes, as only the translation is taken
    // off. Point B stays in world space, directly above or below at the ground's height.
    record.m_pointA = {best.m_point.x - origin.x, best.m_point.y - origin.y, best.m_point.z - origin.z, 0.0f};
    record.m_pointB = {best.m_point.x, best.m_sample.m_height, best.m_point.z, 0.0f};
    record.m_normal = best.m_sample.m_normal;
    record.m_depth = best.m_depth;
    record.m_valid = 1;
    record.m_surfaceA = set->GetShape(best.m_shapeIndex)->GetSurface();
    record.m_surfaceB = best.m_sample.m_surface;
    record.m_shapeIndexA = best.m_shapeIndex;
    record.m_shapeIndexB = ContactRecord::kGroundShapeIndex;
    return kContactStepContact;
}
