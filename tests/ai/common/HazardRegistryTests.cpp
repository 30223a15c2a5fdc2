/*
 * Checks the hazard list: what it accepts and drops, which objects a moving query hits, and which
 * it gathers around a point. HazardBody supplies objects with fixed values, and entries hold
 * pointers to them, so each test keeps its bodies alive while it queries. The sweep's geometry is
 * tested apart from the roster, against a brute-force search over sampled points of both paths.
 * The last test goes through the service registry instead of a roster on the stack.
 */
#include "ai/common/HazardRoster.h"
#include "ai/common/HazardSweep.h"
#include "core/registry/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
/// An object with a set place, motion and size.
class HazardBody : public PositionedObject
{
public:
    HazardBody(Vector4 position = {0.0f, 0.0f, 0.0f, 1.0f}, Vector4 velocity = {0.0f, 0.0f, 0.0f, 0.0f},
               float radius = 0.0f, float height = 0.0f)
        : m_position(position), m_velocity(velocity), m_radius(radius), m_height(height)
    {
    }
    void GetPosition(Vector4& out) const override { out = m_position; }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    float GetRadius() const override { return m_radius; }
    float GetHeight() const override { return m_height; }

    Vector4 m_position;
    Vector4 m_velocity;
    float m_radius;
    float m_height;
};

// Each slot selects one kind and a zero leaves it out: {1, 1, 0, 1} in the sweep cases shuts out
// vehicles.
constexpr HazardKindMask kAllKinds{1, 1, 1, 1};
const Vector4 kAlongZ{0.0f, 0.0f, 1.0f, 0.0f};
const Vector4 kAtOrigin{0.0f, 0.0f, 0.0f, 1.0f};
} // namespace

TEST(HazardRoster, RefusesThe257thAndDuplicatesAndUnregisterRemovesEveryCopy)
{
    HazardRoster roster;
    // Sized once, so that the addresses given to the roster stay valid.
    std::vector<HazardBody> bodies(257);
    for (size_t i = 0; i < 256; ++i)
    {
        EXPECT_TRUE(roster.HasRoom());
        roster.Register(HazardEntry{int32_t(i % 4), &bodies[i]});
    }
    EXPECT_EQ(roster.GetCount(), 256u);
    EXPECT_FALSE(roster.HasRoom());
    roster.Register(HazardEntry{1, &bodies[256]});
    EXPECT_EQ(roster.GetCount(), 256u);

    // The same object under another kind is another entry; under the same kind it is a duplicate.
    roster.Unregister(HazardEntry{0, &bodies[0]});
    EXPECT_EQ(roster.GetCount(), 255u);
    // Body 1 went in with kind 1 (1 % 4). With one place free again, only the duplicate rule can
    // keep the count at 255.
    roster.Register(HazardEntry{1, &bodies[1]});
    EXPECT_EQ(roster.GetCount(), 255u);
    roster.Register(HazardEntry{2, &bodies[1]});
    EXPECT_EQ(roster.GetCount(), 256u);
    // Body 2 is listed under kind 2, and an entry matches only when kind and object both agree.
    roster.Unregister(HazardEntry{3, &bodies[2]}); // not present: nothing changes
    EXPECT_EQ(roster.GetCount(), 256u);
}

TEST(HazardRoster, UnregisterRemovesDuplicatesAlreadyInTheList)
{
    // Register never makes duplicates; a list that holds them (written straight into the fixed list)
    // still loses every copy.
    FixedList<HazardEntry, 8> list;
    HazardBody body;
    list.PushBack(HazardEntry{2, &body});
    list.PushBack(HazardEntry{1, &body});
    list.PushBack(HazardEntry{2, &body});
    // Both entries of kind 2 go, the first and the last; the middle one shares the object but not
    // the kind, so it stays.
    list.RemoveValue(HazardEntry{2, &body});
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Head()->m_value.m_kind, 1);
}

TEST(HazardRoster, SweepHitsFollowTheStrictBoundsAndTheKindMask)
{
    // The height limit is 2 + 0.5, and 2.5 itself misses; across, R = 1 + 1 is not widened by the
    // tolerance, so 2.0 misses. At speed 20 the sweep ends at z 20, which leaves 2.5 to the object
    // at 22.5. The crossing object gets from x -10 to 0 in the one second and meets the query at z
    // 10.
    struct Case
    {
        const char* m_name;
        HazardBody m_body;
        float m_speed;
        HazardKindMask m_kinds;
        bool m_hit;
    };
    // Query radius 1, tolerance 0.5, 1 s; the objects have radius 1 and box height 2, so R = 2.
    const Case cases[] = {
        {"standing object on the origin, standing query", HazardBody{kAtOrigin, {}, 1.0f, 2.0f}, 0.0f, kAllKinds, true},
        {"height difference just below height + tolerance", HazardBody{{0.0f, 2.49f, 0.0f, 1.0f}, {}, 1.0f, 2.0f}, 0.0f,
         kAllKinds, true},
        {"height difference equal to height + tolerance", HazardBody{{0.0f, 2.5f, 0.0f, 1.0f}, {}, 1.0f, 2.0f}, 0.0f,
         kAllKinds, false},
        {"exactly R across", HazardBody{{2.0f, 0.0f, 0.0f, 1.0f}, {}, 1.0f, 2.0f}, 0.0f, kAllKinds, false},
        {"just inside R", HazardBody{{1.99f, 0.0f, 0.0f, 1.0f}, {}, 1.0f, 2.0f}, 0.0f, kAllKinds, true},
        {"on the sweep ahead", HazardBody{{1.5f, 0.0f, 10.0f, 1.0f}, {}, 1.0f, 2.0f}, 20.0f, kAllKinds, true},
        {"beyond the sweep end", HazardBody{{0.0f, 0.0f, 22.5f, 1.0f}, {}, 1.0f, 2.0f}, 20.0f, kAllKinds, false},
        {"crossing the sweep", HazardBody{{-10.0f, 0.0f, 10.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 2.0f}, 10.0f,
         kAllKinds, true},
        {"kind not selected, on the origin", HazardBody{kAtOrigin, {}, 1.0f, 2.0f}, 0.0f, HazardKindMask{1, 1, 0, 1},
         false},
    };
    for (const Case& item : cases)
    {
        HazardRoster roster;
        HazardBody body = item.m_body;
        roster.Register(HazardEntry{EHazardKind_Vehicle, &body});
        EXPECT_EQ(roster.QuerySweep(kAtOrigin, kAlongZ, item.m_speed, 1.0f, 0.5f, 1.0f, item.m_kinds), item.m_hit)
            << item.m_name;
    }
    HazardRoster empty;
    EXPECT_FALSE(empty.QuerySweep(kAtOrigin, kAlongZ, 0.0f, 1.0f, 0.5f, 1.0f, kAllKinds));
}

TEST(HazardRoster, GatherNearKeepsRosterOrderWindowAndCapacity)
{
    HazardRoster roster;
    HazardBody near{{3.0f, 0.0f, 4.0f, 1.0f}};
    HazardBody onWindowTop{{1.0f, 8.0f, 0.0f, 1.0f}};
    HazardBody onWindowBottom{{1.0f, -8.0f, 0.0f, 1.0f}};
    HazardBody far{{30.0f, 0.0f, 0.0f, 1.0f}};
    HazardBody other{{0.0f, 1.0f, 1.0f, 1.0f}};
    HazardBody character{{0.0f, 7.9f, 2.0f, 1.0f}};
    roster.Register(HazardEntry{EHazardKind_Vehicle, &near});
    roster.Register(HazardEntry{EHazardKind_Vehicle, &onWindowTop});
    roster.Register(HazardEntry{EHazardKind_Vehicle, &onWindowBottom});
    roster.Register(HazardEntry{EHazardKind_Vehicle, &far});
    roster.Register(HazardEntry{EHazardKind_MissionObject, &other});
    roster.Register(HazardEntry{EHazardKind_Character, &character});

    PositionedObject* found[8] = {};
    const HazardKindMask peopleAndCars{0, 1, 1, 0};
    // Two of the six remain. The body far has a squared distance of 900, exactly the limit; the
    // two window bodies lie exactly 8 above and below; other is of a kind the mask leaves out. The
    // character at height 7.9 is just inside. Results follow the order of registration.
    ASSERT_EQ(roster.GatherNear(0.0f, 0.0f, 0.0f, 123.0f, 900.0f, 8.0f, peopleAndCars, found, 8), 2);
    EXPECT_EQ(found[0], &near);
    EXPECT_EQ(found[1], &character);

    PositionedObject* one[1] = {};
    // Three entries match with all kinds selected, but the array holds one: the first registered
    // wins.
    EXPECT_EQ(roster.GatherNear(0.0f, 0.0f, 0.0f, 1.0f, 900.0f, 8.0f, kAllKinds, one, 1), 1);
    EXPECT_EQ(one[0], &near);

    // Filled with far, which this query does not find, so a write to the first place would show.
    PositionedObject* untouched[2] = {&far, &far};
    EXPECT_EQ(roster.GatherNear(0.0f, 0.0f, 0.0f, 1.0f, 900.0f, 8.0f, kAllKinds, untouched, 0), 0);
    EXPECT_EQ(untouched[0], &far);

    HazardRoster empty;
    EXPECT_EQ(empty.GatherNear(0.0f, 0.0f, 0.0f, 1.0f, 900.0f, 8.0f, kAllKinds, found, 8), 0);
}

namespace
{
/// The smallest distance between the two paths, sampled densely.
float SampledClosestDistance(const Vector4& origin, const Vector4& sweep, const Vector4& position,
                             const Vector4& objectSweep)
{
    constexpr int kSteps = 500;
    float best = INFINITY;
    // Both ends are sampled, and i and j run independently: points are compared wherever they lie
    // on the two paths, whether or not both are reached at the same moment.
    for (int i = 0; i <= kSteps; ++i)
    {
        const Vector4 q = origin.Add3(sweep.Scale3(float(i) / kSteps));
        for (int j = 0; j <= kSteps; ++j)
        {
            const Vector4 p = position.Add3(objectSweep.Scale3(float(j) / kSteps));
            const Vector4 gap = p.Subtract(q);
            best = std::fmin(best, gap.Dot3(gap));
        }
    }
    return std::sqrt(best);
}
} // namespace

TEST(HazardSweep, ClosestApproachMatchesDenseSampling)
{
    struct Case
    {
        const char* m_name;
        float m_speed;
        Vector4 m_position;
        Vector4 m_velocity;
    };
    const Case cases[] = {
        {"object still, beside the sweep", 10.0f, {3.0f, 0.5f, 4.0f, 1.0f}, {}},
        {"object still, behind the origin", 10.0f, {1.0f, 0.0f, -6.0f, 1.0f}, {}},
        {"object still, past the end", 10.0f, {-2.0f, 0.0f, 15.0f, 1.0f}, {}},
        {"query still, object passing", 0.0f, {-5.0f, 1.0f, 2.0f, 1.0f}, {8.0f, 0.0f, 0.0f, 0.0f}},
        {"query still, object moving away", 0.0f, {2.0f, 0.0f, 3.0f, 1.0f}, {1.0f, 0.0f, 2.0f, 0.0f}},
        {"both move, paths cross inside", 10.0f, {-6.0f, 0.3f, 5.0f, 1.0f}, {12.0f, 0.0f, 0.0f, 0.0f}},
        {"both move, object ends short", 10.0f, {-9.0f, 0.0f, 5.0f, 1.0f}, {4.0f, 0.0f, 1.0f, 0.0f}},
        {"both move, parallel", 10.0f, {2.0f, 0.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 5.0f, 0.0f}},
        {"both move, object ahead of the end", 5.0f, {1.0f, 0.0f, 12.0f, 1.0f}, {0.0f, 0.0f, 3.0f, 0.0f}},
        {"both move, skew in height", 8.0f, {-4.0f, 2.0f, 3.0f, 1.0f}, {6.0f, -1.0f, 2.0f, 0.0f}},
    };
    for (const Case& item : cases)
    {
        const HazardSweep sweep = HazardSweep::Prepare(kAtOrigin, kAlongZ, item.m_speed, 1.0f, 0.0f, 1.0f, kAllKinds);
        const Vector4 separation = sweep.Separation(item.m_position, item.m_velocity);
        // The velocity serves as the object's whole path because the sweep lasts one second. For
        // the object that ends short, the path runs from x -9 to -5 and ends at z 6, which the
        // query passes, so the distance is 5.
        const float sampled = SampledClosestDistance(kAtOrigin, sweep.m_sweep, item.m_position, item.m_velocity);
        // The longest paths, 10 and 12, have steps of 0.02 and 0.024; being off by half a step on
        // each adds at most 0.022, which 0.03 covers.
        EXPECT_NEAR(separation.Length3(), sampled, 0.03f) << item.m_name;
    }
}

TEST(HazardRoster, IsTheServiceThatNumber112Makes)
{
    // The test owns the created service and deletes it at the end.
    HazardRegistry* registry = CreateService<HazardRegistry>(EWorldService_HazardRegistry);
    ASSERT_NE(registry, nullptr);
    HazardBody body;
    registry->Register(HazardEntry{EHazardKind_Player, &body});
    PositionedObject* found[1] = {};
    EXPECT_EQ(registry->GatherNear(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, kAllKinds, found, 1), 1);
    EXPECT_EQ(found[0], &body);
    delete registry;
}
