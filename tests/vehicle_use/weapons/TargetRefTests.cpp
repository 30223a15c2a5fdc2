// Target references: smoothing, sizes, equality, health and priority by kind.
#include "core/app/seams/TargetableObject.h"
#include "vehicle_use/weapons/TargetRef.h"

#include <gtest/gtest.h>

namespace
{
/// An outside thing at a place, with a damage and a destroyed test.
class PlacedThing final : public TargetableObject
{
public:
    explicit PlacedThing(const Vector4& position) : m_position(position) {}
    Vector4 GetTargetPosition() const override { return m_position; }
    float GetTargetDamage() const override { return m_damage; }
    bool IsTargetDestroyed() const override { return m_destroyed; }
    Vector4 m_position;
    // Zero is unhurt; the kinds of reference that read it turn it into a health of one less the
    // damage.
    float m_damage = 0.0f;
    bool m_destroyed = false;
};
} // namespace

// A call both answers and moves the stored position. From 10 toward 20 it goes 10 + 1 = 11 and
// then 11 + 0.9 = 11.9, so the number of calls matters.
TEST(TargetRef, TheFirstSmoothedPositionIsExactThenATenthOfTheGapAPerCall)
{
    PlacedThing thing({10.0f, 2.0f, 0.0f, 1.0f});
    TargetRef reference;
    reference.SetBlipTarget3(&thing);
    const Vector4 first = reference.GetSmoothedPosition();
    EXPECT_EQ(first.x, 10.0f);
    EXPECT_EQ(first.y, 2.0f);
    thing.m_position = {20.0f, 2.0f, 0.0f, 1.0f};
    EXPECT_FLOAT_EQ(reference.GetSmoothedPosition().x, 11.0f);
    EXPECT_FLOAT_EQ(reference.GetSmoothedPosition().x, 11.9f);
}

// A stored position at the origin counts as not yet started. The jump to 5 is therefore taken
// whole, where smoothing would have given 0.5.
TEST(TargetRef, ATargetAtTheOriginIsTakenAfreshEveryCall)
{
    PlacedThing thing({0.0f, 0.0f, 0.0f, 1.0f});
    TargetRef reference;
    reference.SetBlipTarget3(&thing);
    EXPECT_EQ(reference.GetSmoothedPosition().x, 0.0f);
    thing.m_position = {5.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(reference.GetSmoothedPosition().x, 5.0f);
}

TEST(TargetRef, PointsAreNeverEqualButReferencesToOneThingAre)
{
    TargetRef a;
    TargetRef b;
    a.SetPoint({1.0f, 2.0f, 3.0f, 1.0f});
    b.SetPoint({1.0f, 2.0f, 3.0f, 1.0f});
    // A point is not even equal to itself, so Equals cannot serve to find a point target again.
    EXPECT_FALSE(a.Equals(a));
    EXPECT_FALSE(a.Equals(b));
    PlacedThing thing({0.0f, 0.0f, 0.0f, 1.0f});
    a.SetBlipTarget3(&thing);
    b.SetBlipTarget3(&thing);
    EXPECT_TRUE(a.Equals(b));
    // Both still refer to the same thing, so the difference in kind is enough to make them
    // unequal.
    b.SetBlipTarget4(&thing);
    EXPECT_FALSE(a.Equals(b)) << "another kind";
}

// The size is smoothed from zero, a tenth of the gap per call: 12 gives 1.2, then 1.2 + 1.08 =
// 2.28.
TEST(TargetRef, ClearKeepsTheSmoothedSizeAndAssignDoesNotCopyIt)
{
    PlacedThing thing({0.0f, 0.0f, 0.0f, 1.0f});
    TargetRef large;
    large.SetBlipTarget4(&thing);
    EXPECT_EQ(large.GetSize(), 12.0f);
    EXPECT_FLOAT_EQ(large.GetSmoothedSize(), 1.2f);
    EXPECT_FLOAT_EQ(large.GetSmoothedSize(), 2.28f);
    large.Clear();
    EXPECT_FALSE(large.IsSet());
    EXPECT_FLOAT_EQ(large.m_size, 2.28f);
    TargetRef copy;
    copy.Assign(&large);
    // Assign is tried from a cleared reference here and from a set one below; in both cases the
    // copy's smoothed size stays at its own zero.
    EXPECT_EQ(copy.m_size, 0.0f);
    large.SetBlipTarget4(&thing);
    copy.Assign(&large);
    EXPECT_TRUE(copy.Equals(large));
    EXPECT_EQ(copy.m_size, 0.0f);
    // Assigning null clears the reference.
    copy.Assign(nullptr);
    EXPECT_FALSE(copy.IsSet());
}

// With a damage of 0.25, the kinds that read the damage show 0.75 and the others full health.
// Priority varies independently of that.
TEST(TargetRef, HealthAndPriorityByKind)
{
    PlacedThing thing({0.0f, 0.0f, 0.0f, 1.0f});
    thing.m_damage = 0.25f;
    TargetRef reference;
    struct Case
    {
        // A pointer to the setter, so that one loop can make a reference of each kind.
        void (TargetRef::*set)(TargetableObject*);
        float health;
        bool priority;
    };
    const Case cases[] = {
        {&TargetRef::SetBlipTarget1, 0.75f, true},  {&TargetRef::SetBlipTarget2, 0.75f, false},
        {&TargetRef::SetBlipTarget3, 1.0f, true},   {&TargetRef::SetBlipTarget4, 0.75f, true},
        {&TargetRef::SetPoliceLargeUnit, 0.75f, true}, {&TargetRef::SetPedestrian, 1.0f, false},
        {&TargetRef::SetTrafficAgent, 1.0f, false}, {&TargetRef::SetKind4, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        (reference.*c.set)(&thing);
        // The one reference is used again for every row, so each setter also has to replace the
        // kind set before it.
        EXPECT_FLOAT_EQ(reference.GetHealth(), c.health) << reference.GetKind();
        EXPECT_EQ(reference.IsPriorityTarget(), c.priority) << reference.GetKind();
    }
    thing.m_destroyed = true;
    // This kind showed full health in the table in spite of the damage; the destroyed flag is what
    // brings it to zero.
    reference.SetBlipTarget3(&thing);
    EXPECT_EQ(reference.GetHealth(), 0.0f);
    reference.SetPoint({1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(reference.GetHealth(), 1.0f);
    EXPECT_FALSE(reference.IsPriorityTarget());
}
