// Auto-aim over a recording proximity list and a physics world: the cone and window choices,
// ties, health, sides and the line of sight.
#include "core/app/seams/TargetableObject.h"
#include "core/registry/ServiceTable.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/fire/AutoAim.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

namespace
{
// A target whose place and state a test sets directly; the reference that points at it reads both
// anew through the interface.
class AimedThing final : public TargetableObject
{
public:
    explicit AimedThing(const Vector4& position) : m_position(position) {}
    Vector4 GetTargetPosition() const override { return m_position; }
    bool IsTargetDestroyed() const override { return m_destroyed; }
    Vector4 m_position;
    bool m_destroyed = false;
};

/// Answers its references, in order, to every gather.
class ListedTargets final : public ProximityListService
{
public:
    // The place and radius asked for are ignored and the whole list is reported, so whatever
    // narrowing the tests see is done by the aiming code.
    uint32_t GatherNear(const Vector4&, float) override { return uint32_t(m_entries.size()); }
    TargetRef* Entry(uint32_t i) override { return i < m_entries.size() ? m_entries[i] : nullptr; }
    // Points at references held elsewhere; their order here is the order in which the aiming code
    // meets them.
    std::vector<TargetRef*> m_entries;
};

// Has no behaviour of its own: what counts in the sight test is that a body has an owner at all.
class AnOwner final : public PhysicsBodyOwner
{
public:
    ContactListener* GetContactListener() override { return nullptr; }
};

class AutoAimTest : public ::testing::Test
{
protected:
    void SetUp() override { ServiceTable[EWorldService_ProximityList] = &m_list; }
    void TearDown() override { ServiceTable[EWorldService_ProximityList] = nullptr; }

    /// A point target (ordinary) or a radar entity (priority) at the place.
    TargetRef& Add(const Vector4& at, bool priority = false)
    {
        // The container is a deque because adding at its end leaves existing elements in place.
        // The list keeps pointers and tests keep the returned references, and both would dangle if
        // a vector grew.
        TargetRef& reference = m_references.emplace_back();
        if (priority)
            reference.SetBlipTarget3(&m_things.emplace_back(at));
        else
            reference.SetPoint(at);
        m_list.m_entries.push_back(&reference);
        return reference;
    }
    PhysicsBody* AddBox(const Vector4& centre)
    {
        m_box.MakeBox({2.0f, 2.0f, 0.2f, 0.0f}, 3);
        PhysicsBody* const body = AddRayTestBody(*m_world.Get(), m_box.m_set, centre);
        // No physics step runs before the sight queries, so the broadphase is brought up to date
        // here for the new body to be found.
        RefreshBroadphaseEndpoints(*m_world.Get());
        return body;
    }

    static constexpr Vector4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr Vector4 kAlongZ{0.0f, 0.0f, 1.0f, 0.0f};
    static constexpr Vector4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};

    ScopedPhysicsWorld m_world;
    ListedTargets m_list;
    std::deque<TargetRef> m_references;
    std::deque<AimedThing> m_things;
    RayTestShapes m_box;
    AutoAim m_aim;
};

/// The seat animation set 1 window.
AimWindow SeatSetOneWindow()
{
    // In degrees the edges are about -118.5 and 28.5, and the final yaw is -45. Their sign runs
    // against that of AtYaw: there the window reaches from about -28.5 to 118.5.
    AimWindow window;
    window.m_edgeA = -2.0682151f;
    window.m_edgeB = 0.49741885f;
    window.m_finalYaw = -0.7853982f;
    return window;
}

// A point at ground height, with 0 degrees along +z and 90 along +x: AtYaw(90, 20) is about (20,
// 0, 0).
Vector4 AtYaw(float degrees, float distance)
{
    const float radians = degrees * 3.14159265f / 180.0f;
    return {std::sin(radians) * distance, 0.0f, std::cos(radians) * distance, 1.0f};
}
} // namespace

TEST_F(AutoAimTest, ATargetOnTheConeEdgeIsNeverChosen)
{
    Add({0.0f, 0.0f, 5.0f, 1.0f});
    // Along this direction the target's cosine is 0.75 exactly.
    const Vector4 direction{std::sqrt(1.0f - 0.5625f), 0.0f, 0.75f, 0.0f};
    TargetRef out;
    EXPECT_FALSE(m_aim.SelectInCone(kOrigin, direction, out));
    EXPECT_FALSE(out.IsSet());
    // The same target seen straight ahead has cosine 1, so it was the edge that refused it before.
    EXPECT_TRUE(m_aim.SelectInCone(kOrigin, kAlongZ, out));
}

TEST_F(AutoAimTest, AFarPriorityTargetBeatsANearOrdinaryOne)
{
    Add({0.0f, 0.0f, 5.0f, 1.0f});
    // The ordinary target is better on both counts, at 5 m and dead ahead, while this one is at 28
    // m and about 2 degrees off. Priority must therefore outweigh distance and angle.
    const TargetRef& far = Add({1.0f, 0.0f, 28.0f, 1.0f}, true);
    TargetRef out;
    ASSERT_TRUE(m_aim.SelectInCone(kOrigin, kAlongZ, out));
    EXPECT_TRUE(out.Equals(far));
}

// Two targets of the same kind at the same place differ in their list order alone. The cone keeps
// the first of equals, the window lets a later equal replace it.
TEST_F(AutoAimTest, TiesGoToTheEarlierRecordOnFootAndTheLaterSeated)
{
    const TargetRef& earlier = Add({0.0f, 0.0f, 10.0f, 1.0f}, true);
    const TargetRef& later = Add({0.0f, 0.0f, 10.0f, 1.0f}, true);
    TargetRef out;
    ASSERT_TRUE(m_aim.SelectInCone(kOrigin, kAlongZ, out));
    EXPECT_TRUE(out.Equals(earlier));
    ASSERT_TRUE(m_aim.SelectInWindow(kOrigin, kAlongZ, kUpAxis, kOrigin, kAlongZ, SeatSetOneWindow(), out, nullptr));
    EXPECT_TRUE(out.Equals(later));
}

TEST_F(AutoAimTest, ATargetWithNoHealthIsNeverChosen)
{
    Add({0.0f, 0.0f, 10.0f, 1.0f}, true);
    // Add made this thing last, so it is the one the sole reference points at.
    m_things.back().m_destroyed = true;
    TargetRef out;
    EXPECT_FALSE(m_aim.SelectInCone(kOrigin, kAlongZ, out));
    EXPECT_FALSE(m_aim.SelectInWindow(kOrigin, kAlongZ, kUpAxis, kOrigin, kAlongZ, SeatSetOneWindow(), out, nullptr));
}

// The plane runs through the origin along +z: smaller x goes to the first result and larger x to
// the second, with the current target left out.
TEST_F(AutoAimTest, LeftAndRightOfThePlane)
{
    const TargetRef& current = Add({0.0f, 0.0f, 10.0f, 1.0f}, true);
    const TargetRef& towardMinusX = Add({-2.0f, 0.0f, 10.0f, 1.0f}, true);
    const TargetRef& towardPlusX = Add({2.0f, 0.0f, 12.0f, 1.0f}, true);
    TargetRef first;
    TargetRef second;
    m_aim.SelectLeftRight(kOrigin, current, kOrigin, kAlongZ, first, second);
    EXPECT_TRUE(first.Equals(towardMinusX));
    EXPECT_TRUE(second.Equals(towardPlusX));
    // Alone on the plane, a target goes to the second; the first side is cleared.
    m_list.m_entries = {const_cast<TargetRef*>(&current)};
    // Another target is named as the current one, so the one on the list is a candidate. The first
    // result still holds its earlier answer, which is how the clearing shows.
    m_aim.SelectLeftRight(kOrigin, towardMinusX, kOrigin, kAlongZ, first, second);
    EXPECT_FALSE(first.IsSet());
    EXPECT_TRUE(second.Equals(current));
}

// One box stands half-way to the target, and each check changes one condition: the last flag, the
// ignored body, the owner, and finally the target's distance.
TEST_F(AutoAimTest, AnOwnedBodyInTheWayIsSeenThroughAndAnUnownedOneIsNot)
{
    PhysicsBody* const body = AddBox({0.0f, 0.0f, 5.0f, 1.0f});
    const Vector4 target{0.0f, 0.0f, 10.0f, 1.0f};
    EXPECT_FALSE(AutoAim::HasLineOfSight(kOrigin, target, nullptr, nullptr, false));
    EXPECT_TRUE(AutoAim::HasLineOfSight(kOrigin, target, nullptr, nullptr, true)) << "any body will do";
    EXPECT_TRUE(AutoAim::HasLineOfSight(kOrigin, target, body, nullptr, false)) << "the ignored body";
    AnOwner owner;
    body->SetOwner(&owner);
    EXPECT_TRUE(AutoAim::HasLineOfSight(kOrigin, target, nullptr, nullptr, false)) << "a vehicle in the way";
    // The owner is a local and must come off the body. The box now blocks again as in the first
    // check, so the last one shows that a body beyond the target does not count.
    body->SetOwner(nullptr);
    EXPECT_TRUE(AutoAim::HasLineOfSight(kOrigin, {0.0f, 0.0f, 4.0f, 1.0f}, nullptr, nullptr, false));
}

TEST_F(AutoAimTest, TheSeatWindowKeepsItsEdgesAndRange)
{
    struct Case
    {
        const char* name;
        Vector4 at;
        bool eligible;
    };
    // The yaws lie on either side of the edges at about -28.5 and 118.5 degrees, and the distances
    // on either side of 100 m. The last two rows have no direction in the ground plane to measure
    // a yaw from.
    const Case cases[] = {
        {"30 degrees to edge B", AtYaw(-30.0f, 20.0f), false},
        {"20 degrees to edge B", AtYaw(-20.0f, 20.0f), true},
        {"100 degrees to edge A", AtYaw(100.0f, 20.0f), true},
        {"130 degrees to edge A", AtYaw(130.0f, 20.0f), false},
        {"ahead at 99 m", AtYaw(0.0f, 99.0f), true},
        {"ahead beyond 100 m", AtYaw(0.0f, 100.5f), false},
        {"at the origin", kOrigin, false},
        {"straight up", {0.0f, 10.0f, 0.0f, 1.0f}, false},
    };
    for (const Case& c : cases)
    {
        TargetRef target;
        target.SetPoint(c.at);
        EXPECT_EQ(AutoAim::IsInAimWindow(kOrigin, kAlongZ, kUpAxis, target, SeatSetOneWindow()), c.eligible) << c.name;
    }
}
