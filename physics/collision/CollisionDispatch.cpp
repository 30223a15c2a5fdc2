/*
 * Tests the shapes of two bodies against each other and reports either the deepest contact or a
 * list of contacts. Both searches first test shape 0 of each set as a gate. If both sets hold one
 * shape, that result is the answer; otherwise the enabled detail shapes are tested pair by pair
 * through CollideShapes, which picks the test from the two shape kinds. Contact points come out
 * relative to their bodies' positions. FindDeepestContact returns a reference to one shared
 * record, which its next call overwrites.
 */
#include "physics/collision/CollisionDispatch.h"

#include "physics/collision/NarrowPhase.h"
#include "physics/world/PhysicsBody.h"
#include "physics/collision/ShapeSet.h"

#include <utility>

namespace
{
using ShapeTest = int32_t (*)(const CollisionShape&, const CollisionShape&, const Matrix44&, const Matrix44&,
                              ContactRecord&);

/// [smaller kind][larger kind]; the lower half is reached by exchanging the shapes.
constexpr ShapeTest kShapeTests[kCollisionShapeKindCount][kCollisionShapeKindCount] = {
    {TestBoxBox, TestBoxCylinder, TestBoxSphere},
    {nullptr, TestCylinderCylinder, TestCylinderSphere},
    {nullptr, nullptr, TestSphereSphere},
};

/// The engine's shared record and its scratch partner.
ContactRecord g_sharedRecord;
ContactRecord g_scratchRecord;

void MakeRelative(ContactRecord& record, const PhysicsBody& a, const PhysicsBody& b)
{
    record.m_pointA = record.m_pointA.Subtract(a.GetPosition());
    record.m_pointB = record.m_pointB.Subtract(b.GetPosition());
    record.m_pointA.w = 0.0f;
    record.m_pointB.w = 0.0f;
}

void SetSurfaces(ContactRecord& record, const CollisionShape& a, const CollisionShape& b)
{
    record.m_surfaceA = a.GetSurface();
    record.m_surfaceB = b.GetSurface();
}

/// First and end index of the shapes that carry the detail of a set: all of a single shape set, the
/// second to the last of a larger one.
int32_t FirstDetailShape(const ShapeSet& set) { return set.GetCount() > 1 ? 1 : 0; }

/// The two sets when the pair is worth testing at all.
bool HasShapes(const PhysicsBody& body)
{
    const ShapeSet* const set = body.m_shapeSet;
    if (set == nullptr || set->GetCount() == 0)
        return false;
    // The first shape of a larger set serves only as a gate, so whether it is enabled matters just
    // for a single shape.
    return set->GetCount() > 1 || set->GetShape(0)->IsEnabled();
}

/// Tests the first shapes of the two sets into `record`.
bool PassesGate(const PhysicsBody& a, const PhysicsBody& b, ContactRecord& record)
{
    const CollisionShape& shapeA = *a.m_shapeSet->GetShape(0);
    const CollisionShape& shapeB = *b.m_shapeSet->GetShape(0);
    return CollideShapes(shapeA, shapeB, PlaceShape(shapeA, a), PlaceShape(shapeB, b), record) == kShapeTestContact;
}

bool IsSingle(const PhysicsBody& body) { return body.m_shapeSet->GetCount() == 1; }
} // namespace

void ContactRecord::ExchangeRoles()
{
    // Depth is the same from either side and stays. Surfaces are not exchanged either, because the
    // callers write them in the right order after CollideShapes returns.
    std::swap(m_pointA, m_pointB);
    std::swap(m_restitutionA, m_restitutionB);
    std::swap(m_frictionA, m_frictionB);
    std::swap(m_tangentialFactorA, m_tangentialFactorB);
    m_normal = m_normal.Negate3();
}

int32_t CollideShapes(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA, const Matrix44& worldB,
                      ContactRecord& record)
{
    const uint8_t kindA = a.GetKind();
    const uint8_t kindB = b.GetKind();
    // A kind outside the test table cannot be looked up, so it counts as no contact.
    if (kindA >= kCollisionShapeKindCount || kindB >= kCollisionShapeKindCount)
    {
        record.m_valid = 0;
        return kShapeTestNoContact;
    }
    if (kindA <= kindB)
        return kShapeTests[kindA][kindB](a, b, worldA, worldB, record);
    // Only the upper half of the table is filled. A sphere (2) against a box (0) runs
    // TestBoxSphere with the box first, and a contact is then turned round so that A is the sphere
    // again.
    const int32_t answer = kShapeTests[kindB][kindA](b, a, worldB, worldA, record);
    if (answer == kShapeTestContact)
        record.ExchangeRoles();
    return answer;
}

Matrix44 PlaceShape(const CollisionShape& shape, const PhysicsBody& body)
{
    return Matrix44::Multiply(shape.GetLocalMatrix(), body.m_transform);
}

ContactRecord& FindDeepestContact(const PhysicsBody& a, const PhysicsBody& b)
{
    ContactRecord& shared = g_sharedRecord;
    shared.m_valid = 0;
    if (!HasShapes(a) || !HasShapes(b) || !PassesGate(a, b, shared))
        return shared;
    const ShapeSet& setA = *a.m_shapeSet;
    const ShapeSet& setB = *b.m_shapeSet;
    if (IsSingle(a) && IsSingle(b))
    {
        SetSurfaces(shared, *setA.GetShape(0), *setB.GetShape(0));
        MakeRelative(shared, a, b);
        return shared;
    }

    // The gate left its contact in the shared record; it must not pass for a detail contact.
    shared.m_valid = 0;
    bool found = false;
    int32_t winnerA = 0;
    int32_t winnerB = 0;
    // A single-shape set takes part with shape 0, a larger one from shape 1 on: sets of 1 and 4
    // shapes give up to 3 tests.
    for (int32_t i = FirstDetailShape(setA); i < static_cast<int32_t>(setA.GetCount()); ++i)
    {
        const CollisionShape& shapeA = *setA.GetShape(i);
        if (!shapeA.IsEnabled())
            continue;
        const Matrix44 worldA = PlaceShape(shapeA, a);
        for (int32_t j = FirstDetailShape(setB); j < static_cast<int32_t>(setB.GetCount()); ++j)
        {
            const CollisionShape& shapeB = *setB.GetShape(j);
            if (!shapeB.IsEnabled())
                continue;
            // The first contact goes straight into the shared record. Later tests write to the
            // scratch record so that they cannot spoil the best one.
            ContactRecord& target = found ? g_scratchRecord : shared;
            if (CollideShapes(shapeA, shapeB, worldA, PlaceShape(shapeB, b), target) != kShapeTestContact)
                continue;
            // A tie keeps the earlier contact: depths 0.1, 0.3 and 0.3 leave the second as the
            // winner.
            if (found && !(target.m_depth > shared.m_depth))
                continue;
            if (found)
                shared = target;
            found = true;
            winnerA = i;
            winnerB = j;
        }
    }
    if (!found)
    {
        shared.m_valid = 0;
        return shared;
    }
    SetSurfaces(shared, *setA.GetShape(winnerA), *setB.GetShape(winnerB));
    shared.m_shapeIndexA = winnerA;
    shared.m_shapeIndexB = winnerB;
    MakeRelative(shared, a, b);
    return shared;
}

void FindContacts(const PhysicsBody& a, const PhysicsBody& b, ContactRecord* records, int32_t maximumCount,
                  int32_t& outCount)
{
    outCount = 0;
    // The count is checked before the gate runs because the gate uses records[0] as its working
    // space.
    if (records == nullptr || maximumCount <= 0 || !HasShapes(a) || !HasShapes(b) || !PassesGate(a, b, records[0]))
        return;
    const ShapeSet& setA = *a.m_shapeSet;
    const ShapeSet& setB = *b.m_shapeSet;
    if (IsSingle(a) && IsSingle(b))
    {
        SetSurfaces(records[0], *setA.GetShape(0), *setB.GetShape(0));
        records[0].m_shapeIndexA = 0;
        records[0].m_shapeIndexB = 0;
        MakeRelative(records[0], a, b);
        outCount = 1;
        return;
    }
    for (int32_t i = FirstDetailShape(setA); i < static_cast<int32_t>(setA.GetCount()); ++i)
    {
        const CollisionShape& shapeA = *setA.GetShape(i);
        if (!shapeA.IsEnabled())
            continue;
        const Matrix44 worldA = PlaceShape(shapeA, a);
        for (int32_t j = FirstDetailShape(setB); j < static_cast<int32_t>(setB.GetCount()); ++j)
        {
            const CollisionShape& shapeB = *setB.GetShape(j);
            if (!shapeB.IsEnabled())
                continue;
            // The slot counts only once outCount moves past it: the first detail test reuses the
            // gate's record, and a miss leaves the slot for the next pair.
            ContactRecord& record = records[outCount];
            if (CollideShapes(shapeA, shapeB, worldA, PlaceShape(shapeB, b), record) != kShapeTestContact)
                continue;
            SetSurfaces(record, shapeA, shapeB);
            // Written here so that no record carries the indices of an earlier query.
            record.m_shapeIndexA = i;
            record.m_shapeIndexB = j;
            MakeRelative(record, a, b);
            // A full array ends the search, so the caller gets the first contacts in shape order,
            // not the deepest.
            if (++outCount == maximumCount)
                return;
        }
    }
}
