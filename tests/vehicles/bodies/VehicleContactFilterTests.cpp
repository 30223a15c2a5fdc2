// The vehicles' contact filter: owner-kind rules, the surface codes of vehicle sides, the drag at a
// bare hub, and a static-only parked car in the real physics world.
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorldService.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/VehicleContactFilter.h"
#include "vehicles/bodies/VehicleEntityOwner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Owner kinds are pointer-sized because the same word can also hold the address of another body,
// as the owner-kind cases below do. The small numbers here serve as plain kinds.
constexpr intptr_t kFilterVehicleKind = 1;
constexpr intptr_t kFilterStaticOnlyKind = 2;
constexpr intptr_t kFilterTrafficKind = 3;
constexpr int32_t kFilterRoadSurface = 5;
constexpr int32_t kFilterVehicleGroup = 7;

/// A vehicle body whose lost wheels the test sets; it counts the handling overrides it is told.
class FilterTestVehicle final : public LeastVehicleBody
{
public:
    bool m_lost[8] = {};
    int32_t m_overrides = 0;
    // Starts at -1 so that an override of 0, the value the traffic test expects, cannot be
    // mistaken for no call at all.
    int32_t m_lastOverride = -1;

    // Answers identity until a dynamics object is attached, after which that object's matrix
    // replaces it. The contact offsets in these tests are measured from the body, so the pose must
    // follow the physics body.
    void GetMatrix(Matrix44& out) const override
    {
        out = Matrix44::Identity();
        if (m_dynamics != nullptr)
            m_dynamics->GetMatrix(out);
    }
    // The range check comes first and keeps the index inside m_lost; a wheel number outside 0 to 7
    // counts as not lost.
    bool IsWheelLost(int32_t wheel) const override { return wheel >= 0 && wheel < 8 && m_lost[wheel]; }
    float GetDefinitionHeight() const override { return m_definition->GetDefinitionHeight(); }
    int32_t SetHandlingOverride(int32_t mode) override
    {
        ++m_overrides;
        m_lastOverride = mode;
        return mode;
    }
};

// The link from a physics body back to its vehicle. The filter is handed only physics bodies, so
// the fixture sets this object as the body's owner and points m_vehicle at the vehicle under test.
class FilterTestOwner final : public VehicleEntityOwner
{
public:
    VehicleBody* m_vehicle = nullptr;
    ContactListener* GetContactListener() override { return nullptr; }
    VehicleBody* GetVehicleBody() const override { return m_vehicle; }
};


/// The lever in a contact's axes of an offset given in world axes.
Vector4 FilterLeverOf(const ContactReport& contact, const Vector4& offset)
{
    // The rows of m_toWorld are perpendicular unit axes, so a dot product with each one undoes the
    // rotation. With a level normal the rows are (1,0,0), (0,-1,0) and (0,0,1), and the world
    // offset (1, 0.5, 0) becomes the lever (1, -0.5, 0).
    return {offset.Dot3(contact.m_toWorld[0]), offset.Dot3(contact.m_toWorld[1]), offset.Dot3(contact.m_toWorld[2]),
            0.0f};
}

/// A contact whose normal is (0, ny, nz) and whose A side lies at a world offset from body A.
ContactReport FilterContact(float normalY, const Vector4& offsetA, int32_t surfaceA = 0, int32_t surfaceB = 0)
{
    ContactReport contact{};
    // Chosen so that the normal has unit length: a normalY of 0.93 gives about 0.37. The clamp
    // keeps rounding from putting a negative number under the root. The root is never negative, so
    // the normal's sideways part points along +z or vanishes.
    const float nz = std::sqrt(std::fmax(0.0f, 1.0f - normalY * normalY));
    contact.m_toWorld[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    contact.m_toWorld[1] = {0.0f, -nz, normalY, 0.0f};
    contact.m_toWorld[2] = {0.0f, normalY, nz, 0.0f};
    contact.m_a.m_lever = FilterLeverOf(contact, offsetA);
    contact.m_a.m_surface = surfaceA;
    contact.m_b.m_surface = surfaceB;
    return contact;
}


/// The demo car (or, as class 3, a motorbike) in a small physics world, owned through a vehicle
/// entity owner by a vehicle body the test controls.
class VehicleContactFilterTest : public testing::Test
{
protected:
    // Builds the chain the filter walks: definition, world body, dynamics, vehicle, owner. The
    // class is changed on a copy of the demo row, and that row is set before Initialise produces
    // the definition. The body must exist before the dynamics and the owner can be tied to it, so
    // a test calls this before it touches m_body or m_vehicle.
    void MakeVehicle(uint8_t vehicleClass = 1, const Vector4& place = {0.0f, 1.0f, 0.0f, 1.0f})
    {
        DemoVehicleData::VehicleRow row = DemoVehicleData::kVehicles[0];
        row.m_class = vehicleClass;
        m_data.SetRows({row});
        m_definition = &m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
        ASSERT_EQ(m_world->AddBody(m_definition->GetCollisionShape(), place, Quaternion::Identity(), m_body), 2);
        m_dynamics.m_body = m_body;
        m_vehicle.InitialiseBare(&m_dynamics, m_definition);
        m_owner.m_vehicle = &m_vehicle;
        m_body->SetOwner(&m_owner);
        m_body->SetOwnerKind(kFilterVehicleKind);
    }

    PhysicsBody* Static() { return &m_world->m_staticBody; }

    /// The offset from the (level) vehicle's body of a point at a height over a wheel mount.
    Vector4 OverMount(int32_t slot, float height) const
    {
        // Only x and z come from the wheel centre. The height is the caller's, so a test can move
        // a point above or below the contact height without leaving the mount.
        const Vector4 centre = m_definition->GetWheelCentre(slot, nullptr);
        return {centre.x, height, centre.z, 0.0f};
    }

    // Members are destroyed in reverse order, so this data scope, which handed out the definition,
    // outlasts the physics world whose body was made from the definition's collision shape.
    VehicleDataTestScope m_data;
    ScopedPhysicsWorld m_world;
    VehicleDefinition* m_definition = nullptr;
    PhysicsBody* m_body = nullptr;
    StandardVehicleTestDynamics m_dynamics;
    FilterTestVehicle m_vehicle;
    FilterTestOwner m_owner;
};

// One pairing of owner words and the filter's expected answer: 9 drops the contact, 10 lets it go
// on. When m_aNamesB or m_bNamesA is set, the other body's address replaces the plain kind on that
// side, so m_kindA or m_kindB is then ignored.
struct OwnerKindCase
{
    const char* m_name;
    intptr_t m_kindA;
    intptr_t m_kindB;
    bool m_dynamicB;
    bool m_aNamesB;
    bool m_bNamesA;
    bool m_withRecord;
    int32_t m_answer;
};

class VehicleContactOwnerKindTest : public testing::TestWithParam<OwnerKindCase>
{
};
} // namespace

TEST_P(VehicleContactOwnerKindTest, AnswersByTheOwnerKindsBeforeLookingAtTheRecord)
{
    const OwnerKindCase& c = GetParam();
    PhysicsBody a{};
    PhysicsBody b{};
    a.m_kind = EBodyKind_Dynamic;
    b.m_kind = c.m_dynamicB ? EBodyKind_Dynamic : EBodyKind_Static;
    a.m_ownerKind = c.m_aNamesB ? reinterpret_cast<intptr_t>(&b) : c.m_kindA;
    b.m_ownerKind = c.m_bNamesA ? reinterpret_cast<intptr_t>(&a) : c.m_kindB;
    ContactReport contact = FilterContact(1.0f, Vector4(0.0f, 0.0f, 0.0f, 0.0f), 4, 7);
    // The record is built in either case and only withheld from the call, so the surface checks
    // below can run for each row. The codes 4 and 7 differ, so a swap of the two sides would show
    // as well.
    EXPECT_EQ(VehicleContactFilter(&a, &b, c.m_withRecord ? &contact : nullptr), c.m_answer);
    EXPECT_EQ(contact.m_a.m_surface, 4) << "bodies without vehicles keep their codes";
    EXPECT_EQ(contact.m_b.m_surface, 7);
}

// A static-only kind on either side drops the contact when the partner is dynamic, with or without
// a record, but keeps it against a static body. For example, kinds 2 and 1 with a dynamic B answer
// 9, while kind 2 against a static B answers 10.
INSTANTIATE_TEST_SUITE_P(
    Rules, VehicleContactOwnerKindTest,
    testing::Values(OwnerKindCase{"ANamesB", 0, 1, true, true, false, true, 9},
                    OwnerKindCase{"BNamesA", 1, 0, true, false, true, true, 9},
                    OwnerKindCase{"StaticOnlyAMeetsDynamicB", 2, 1, true, false, false, true, 9},
                    OwnerKindCase{"StaticOnlyBMeetsDynamicA", 1, 2, true, false, false, true, 9},
                    OwnerKindCase{"StaticOnlyMeetsStatic", 2, 0, false, false, false, true, 10},
                    OwnerKindCase{"DroppedEvenWithoutRecord", 2, 1, true, false, false, false, 9},
                    OwnerKindCase{"NoRecordAfterTheOwnerKinds", 1, 1, true, false, false, false, 10},
                    OwnerKindCase{"TwoVehicleKinds", 1, 1, true, false, false, true, 10}),
    [](const testing::TestParamInfo<OwnerKindCase>& entry) { return std::string(entry.param.m_name); });

// A fresh body's owner word is 0, and a null partner's address also reads as 0. Compared without a
// null check, the two would match as if the body named its partner, and the answer would be 9
// instead of 10.
TEST(VehicleContactFilterNullTest, ABodyWithoutPartnerIsNotNamedByAZeroOwnerWord)
{
    PhysicsBody a{};
    a.m_kind = EBodyKind_Dynamic;
    EXPECT_EQ(VehicleContactFilter(&a, nullptr, nullptr), 10);
    EXPECT_EQ(VehicleContactFilter(nullptr, &a, nullptr), 10);
}

TEST_F(VehicleContactFilterTest, ATrafficNotifiedVehicleDropsItsHandlingOverrideOnEveryContact)
{
    MakeVehicle();
    m_body->SetOwnerKind(kFilterTrafficKind);
    // No record is passed, so the override has to be dropped before the filter gives up on a
    // missing record. The value told to the vehicle is 0.
    EXPECT_EQ(VehicleContactFilter(m_body, Static(), nullptr), 10);
    EXPECT_EQ(m_vehicle.m_overrides, 1);
    EXPECT_EQ(m_vehicle.m_lastOverride, 0);
    m_body->SetOwnerKind(kFilterVehicleKind);
    EXPECT_EQ(VehicleContactFilter(Static(), m_body, nullptr), 10);
    EXPECT_EQ(m_vehicle.m_overrides, 1) << "an ordinary vehicle body is not told";
}

TEST_F(VehicleContactFilterTest, AMotorbikeSideGetsItsCodeWhateverItsHeight)
{
    MakeVehicle(3);
    for (float height : {0.0f, 5.0f})
    {
        // Both sides start with code 9. The motorbike's is replaced by 32 at either height,
        // whereas a car's existing 9 survives in the underbody test further down.
        ContactReport contact = FilterContact(1.0f, Vector4(0.0f, height, 0.0f, 0.0f), 9, 9);
        EXPECT_EQ(VehicleContactFilter(m_body, Static(), &contact), 10);
        EXPECT_EQ(contact.m_a.m_surface, 32) << "height " << height;
        EXPECT_EQ(contact.m_b.m_surface, 9) << "the static side is no vehicle";
    }
}

TEST_F(VehicleContactFilterTest, ASideSwipeAboveTheContactHeightIsABodyPanel)
{
    MakeVehicle();
    // The vehicle stands level, so offsets from its body are its own coordinates.
    const float threshold = m_vehicle.GetDefinitionHeight() + 0.025f;
    // A side-on contact (normal level) with another car's body well above the threshold.
    ContactReport high = FilterContact(0.0f, Vector4(1.0f, threshold + 0.01f, 0.0f, 0.0f));
    // The two contacts share a normal and a sideways offset and differ by only 2 cm in height, 1
    // cm to each side of the threshold, so height alone decides between code 22 and none.
    EXPECT_EQ(VehicleContactFilter(m_body, Static(), &high), 10);
    EXPECT_EQ(high.m_a.m_surface, 22);

    // Just below the threshold and from the side: neither a panel nor an underbody contact.
    ContactReport low = FilterContact(0.0f, Vector4(1.0f, threshold - 0.01f, 0.0f, 0.0f));
    VehicleContactFilter(m_body, Static(), &low);
    EXPECT_EQ(low.m_a.m_surface, 0);
}

TEST_F(VehicleContactFilterTest, TheUnderbodyOnSteepStaticGroundGetsItsCode)
{
    MakeVehicle();
    const Vector4 under{0.0f, m_vehicle.GetDefinitionHeight() - 0.5f, 0.0f, 0.0f};
    const Vector4 lever = under;

    // The limit applies to the upward part of the normal and lies between 0.92 and 0.93. A normal
    // of 0.93 leans about 22 degrees from upright and earns the code; 0.92 leans about 23 degrees
    // and does not.
    ContactReport steep = FilterContact(0.93f, lever);
    VehicleContactFilter(m_body, Static(), &steep);
    EXPECT_EQ(steep.m_a.m_surface, 26);

    ContactReport shallow = FilterContact(0.92f, lever);
    VehicleContactFilter(m_body, Static(), &shallow);
    EXPECT_EQ(shallow.m_a.m_surface, 0) << "a normal at 0.92 is not steep enough";

    // This partner has no owner and a zero kind, so the owner-kind rules let it by. With the
    // normal at 0.99, well past the limit, being dynamic is what keeps the code at 0.
    PhysicsBody other{};
    other.m_kind = EBodyKind_Dynamic;
    other.m_id = 17;
    ContactReport onBody = FilterContact(0.99f, lever);
    VehicleContactFilter(m_body, &other, &onBody);
    EXPECT_EQ(onBody.m_a.m_surface, 0) << "only static world geometry meets the underbody";

    // Height and normal would both qualify here, so the codes stay at 9 because they were already
    // set: the underbody code does not overwrite them.
    ContactReport bothKept = FilterContact(0.99f, lever, 9, 9);
    VehicleContactFilter(m_body, Static(), &bothKept);
    EXPECT_EQ(bothKept.m_a.m_surface, 9);
    EXPECT_EQ(bothKept.m_b.m_surface, 9);
}

TEST_F(VehicleContactFilterTest, AsTheSecondBodyTheVehicleReadsTheNormalTurnedRound)
{
    MakeVehicle();
    // The normal points down at -0.95; seen from the second body it is 0.95, past the underbody
    // limit.
    ContactReport contact = FilterContact(-0.95f, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    // B's offset: under the vehicle's floor.
    const Vector4 under{0.0f, m_vehicle.GetDefinitionHeight() - 0.5f, 0.0f, 0.0f};
    // FilterContact fills in A's lever only, so B's is set here, in the same contact axes.
    contact.m_b.m_lever = FilterLeverOf(contact, under);
    VehicleContactFilter(Static(), m_body, &contact);
    EXPECT_EQ(contact.m_b.m_surface, 26);
    EXPECT_EQ(contact.m_a.m_surface, 0);
}

TEST_F(VehicleContactFilterTest, ABareHubOnTheRoadIsAPanelAndDragsThePoint)
{
    MakeVehicle();
    // A point 0.2 below the contact height, straight over mount 1. It is too low for the panel
    // rule, so the state of the nearest wheel decides the outcome.
    const Vector4 hub = OverMount(1, m_vehicle.GetDefinitionHeight() - 0.2f);
    const Vector4 velocity{4.0f, 0.0f, 2.0f, 0.0f};

    // All wheels present: the underbody code and no drag.
    m_body->SetLinearVelocity(velocity);
    ContactReport present = FilterContact(1.0f, Vector4(hub.x, hub.y, hub.z, 0.0f));
    VehicleContactFilter(m_body, Static(), &present);
    EXPECT_EQ(present.m_a.m_surface, 26);
    EXPECT_FLOAT_EQ(m_body->GetLinearVelocity().x, 4.0f);

    // Another wheel lost: the mount nearest the point still has its wheel.
    m_vehicle.m_lost[2] = true;
    // Wheel 2 stays lost from here on. The result must match the one with all wheels present,
    // which shows that the filter looks up the mount nearest the contact and not just any lost
    // wheel.
    ContactReport other = FilterContact(1.0f, Vector4(hub.x, hub.y, hub.z, 0.0f));
    VehicleContactFilter(m_body, Static(), &other);
    EXPECT_EQ(other.m_a.m_surface, 26);
    EXPECT_FLOAT_EQ(m_body->GetLinearVelocity().x, 4.0f);

    // The nearest wheel lost: a panel, and -10 x the point's velocity at the point.
    m_vehicle.m_lost[1] = true;
    // The body is not turning yet, so the hub moves at the body's own velocity, and an impulse of
    // -10 times that velocity changes the speed by 10 v / mass. With a mass of 1000, for instance,
    // x would fall from 4 to 3.96.
    const float mass = m_body->GetMass();
    ContactReport bare = FilterContact(1.0f, Vector4(hub.x, hub.y, hub.z, 0.0f));
    VehicleContactFilter(m_body, Static(), &bare);
    EXPECT_EQ(bare.m_a.m_surface, 22);
    const Vector4 after = m_body->GetLinearVelocity();
    EXPECT_NEAR(after.x, 4.0f - 10.0f * 4.0f / mass, 1e-4f);
    EXPECT_NEAR(after.z, 2.0f - 10.0f * 2.0f / mass, 1e-4f);
    EXPECT_NE(m_body->GetAngularVelocity().Dot3(m_body->GetAngularVelocity()), 0.0f)
        << "applied at the hub, off the centre";

    // A side-on contact above the contact height never reaches the wheel test.
    const Vector4 before = m_body->GetLinearVelocity();
    // Wheel 1 is still lost and the code is 22 either way, so only the unchanged velocity shows
    // that the height rule answered before the wheel test could apply its drag.
    ContactReport side = FilterContact(1.0f, Vector4(hub.x, m_vehicle.GetDefinitionHeight() + 1.0f, hub.z, 0.0f));
    VehicleContactFilter(m_body, Static(), &side);
    EXPECT_EQ(side.m_a.m_surface, 22);
    EXPECT_FLOAT_EQ(m_body->GetLinearVelocity().x, before.x);
}

namespace
{
// The same level road at height 0 for any point asked, so the parked car has ground to rest on
// wherever the solver samples it.
void FilterTestFlatRoad(const Vector4& /*point*/, GroundSample& out)
{
    out.m_height = 0.0f;
    out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    out.m_surface = kFilterRoadSurface;
}
} // namespace

namespace
{
// Held by value, because the world and its bodies are gone once RunFilterWorld returns.
struct FilterWorldOutcome
{
    Vector4 m_parked;
    Vector4 m_parkedVelocity;
    Vector4 m_moving;
};

/// A static-only parked car on the road and a car gliding into it at 8 m/s, just clear of the road;
/// two seconds of the physics world with or without the vehicles' filter as its contact decision.
FilterWorldOutcome RunFilterWorld(bool withFilter)
{
    VehicleDataTestScope data;
    data.SetRows({DemoVehicleData::kVehicles[0]});
    VehicleDefinition& definition = data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
    PhysicsWorldService physics;
    physics.Initialise(1.0f / 120.0f);
    PhysicsWorld& world = *physics.GetWorld();
    world.SetGroundCallback(&FilterTestFlatRoad);
    if (withFilter)
        world.SetContactDecisionCallback(&VehicleContactFilter);

    PhysicsBody* parked = nullptr;
    PhysicsBody* moving = nullptr;
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a result.
    EXPECT_EQ(world.AddBody(definition.GetCollisionShape(), Vector4(0.0f, 0.0f, 0.0f, 1.0f), Quaternion::Identity(),
                            parked),
              2);
    // Starts 8 m behind the parked car and 5 cm above the road. Gravity is switched off for this
    // body below, so it holds that height and the road does not slow it.
    EXPECT_EQ(world.AddBody(definition.GetCollisionShape(), Vector4(-8.0f, 0.05f, 0.0f, 1.0f), Quaternion::Identity(),
                            moving),
              2);
    const Vector4 box = definition.GetBoxSize();
    constexpr float kFilterCarMass = 1350.0f;
    for (PhysicsBody* body : {parked, moving})
    {
        // Both cars share one group, yet they still collide in the run without the filter, so the
        // group is not what lets them through each other.
        body->SetCollisionGroup(kFilterVehicleGroup);
        body->SetMass(kFilterCarMass);
        // The moments of a solid box: mass times the sum of the squares of the two sides across
        // the axis, divided by 12.
        body->SetInertia(Vector4(kFilterCarMass * (box.y * box.y + box.z * box.z) / 12.0f,
                                 kFilterCarMass * (box.x * box.x + box.z * box.z) / 12.0f,
                                 kFilterCarMass * (box.x * box.x + box.y * box.y) / 12.0f, 0.0f));
    }
    parked->SetOwnerKind(kFilterStaticOnlyKind);
    moving->SetOwnerKind(kFilterVehicleKind);
    moving->SetGravity(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    moving->SetLinearVelocity(Vector4(8.0f, 0.0f, 0.0f, 0.0f));

    // 240 steps of 1/120 s make two seconds. At 8 m/s an unhindered car covers 16 m, from x = -8
    // to about x = 8, which is why the tests draw the line at 7.
    constexpr int kFilterWorldSteps = 240;
    for (int step = 0; step < kFilterWorldSteps; ++step)
        physics.Step(0.0f);
    return {parked->GetPosition(), parked->GetLinearVelocity(), moving->GetPosition()};
}
} // namespace

TEST(VehicleContactFilterWorldTest, AStaticOnlyParkedCarLetsAMovingCarThroughAndStillRestsOnTheRoad)
{
    const FilterWorldOutcome filtered = RunFilterWorld(true);
    EXPECT_GT(filtered.m_moving.x, 7.0f) << "the moving car passed through the parked one unslowed";
    EXPECT_NEAR(filtered.m_parked.x, 0.0f, 0.01f) << "the parked car was not pushed";
    EXPECT_NEAR(filtered.m_parked.z, 0.0f, 0.01f);
    EXPECT_NEAR(filtered.m_parked.y, 0.0f, 0.05f) << "the parked car still rests on the road";
    // A squared speed, so the bound of 0.01 means slower than 0.1 m/s.
    EXPECT_LT(filtered.m_parkedVelocity.Dot3(filtered.m_parkedVelocity), 0.01f);

    // The control run. Without it, the first half would also succeed if the two cars simply never
    // touched.
    const FilterWorldOutcome unfiltered = RunFilterWorld(false);
    EXPECT_LT(unfiltered.m_moving.x, 7.0f) << "without the filter the cars meet";
    EXPECT_GT(std::fabs(unfiltered.m_parked.x) + std::fabs(unfiltered.m_parked.z), 0.05f);
}

// --- Door motion --------------------------------------------------------------------------------

namespace
{
/// The parts test car, its body moving along z and turning about y, and its shape-set
/// copy carrying one appended door shape.
class VehicleContactDoorTest : public PartsTest::VehicleFixture
{
protected:
    // Initialise must come first, since it provides the dynamics whose body is read next. The copy
    // must not be shared, because the door is appended to it. The base count is read as the door's
    // index: with three base shapes at 0 to 2, the appended one is 3.
    void AppendDoor(const Vector4& linear, const Vector4& angular)
    {
        Initialise();
        m_body = m_dynamics.m_body;
        m_body->SetLinearVelocity(m_bodyLinear);
        m_body->SetAngularVelocity(m_bodyAngular);
        ASSERT_TRUE(m_vehicle.AcquireShapeSetCopy());
        ShapeSetCopy& copy = *m_vehicle.GetShapeSetCopy();
        ASSERT_FALSE(copy.IsShared());
        m_doorShape = copy.GetBaseCount();
        // The door borrows the geometry of shape 0; the tests depend on its index and its motion,
        // not on its form.
        const CollisionShape door = copy.GetShape(0);
        ASSERT_TRUE(copy.Append(door, Matrix44::Identity(), linear, angular));
    }

    /// A side-on contact of the vehicle's shape with the static world.
    ContactReport ContactOnShape(int32_t shape) const
    {
        // The velocities in this record start at zero, so whatever the filter writes stands out,
        // and a shape it leaves alone still reads zero.
        ContactReport contact = FilterContact(0.0f, Vector4(1.0f, 0.5f, 0.0f, 0.0f));
        contact.m_a.m_shapeIndex = shape;
        return contact;
    }

    static Vector4 InAxes(const ContactReport& contact, const Vector4& v) { return FilterLeverOf(contact, v); }

    static void ExpectNear(const Vector4& actual, const Vector4& expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
    }

    // The linear motion runs along z while the test door's runs along x, so leaving out either one
    // changes the sum.
    const Vector4 m_bodyLinear{0.0f, 0.0f, 3.0f, 0.0f};
    const Vector4 m_bodyAngular{0.0f, 0.5f, 0.0f, 0.0f};
    PhysicsBody* m_body = nullptr;
    int32_t m_doorShape = -1;
};
} // namespace

TEST_F(VehicleContactDoorTest, AContactOnASwingingDoorMovesWithTheBodyAndTheDoor)
{
    const Vector4 doorLinear{1.0f, 0.0f, 0.0f, 0.0f};
    const Vector4 doorAngular{0.0f, 2.0f, 0.0f, 0.0f};
    AppendDoor(doorLinear, doorAngular);
    ContactReport contact = ContactOnShape(m_doorShape);
    EXPECT_EQ(VehicleContactFilter(m_body, &m_world->m_staticBody, &contact), 10);
    // In contact axes the linear sum is (1, 0, 3) and the angular sum is (0, -2.5, 0), since the
    // second axis points down. With the lever (1, -0.5, 0) the cross product adds (0, 0, 2.5), so
    // the relative velocity is (1, 0, 5.5).
    ExpectNear(contact.m_a.m_velocity, InAxes(contact, m_bodyLinear.Add3(doorLinear)), "linear");
    ExpectNear(contact.m_a.m_angularVelocity, InAxes(contact, m_bodyAngular.Add3(doorAngular)), "angular");
    const Vector4 relative = contact.m_a.m_velocity.Add3(contact.m_a.m_angularVelocity.Cross(contact.m_a.m_lever));
    ExpectNear(contact.m_relativeVelocity, relative, "relative, against the still world");

    // The body's own shapes keep the velocities the physics gave the contact.
    ContactReport onBody = ContactOnShape(0);
    // Shape 0 belongs to the base set, so the filter must not add the door's motion or recompute
    // anything; the zeros are those the record started with.
    VehicleContactFilter(m_body, &m_world->m_staticBody, &onBody);
    ExpectNear(onBody.m_a.m_velocity, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, "body shape");
}

// Even with no motion of its own, an appended shape has its velocities rewritten. They become the
// body's, (0, 0, 3) and (0, -0.5, 0) in contact axes, and do not stay at the record's initial
// zeros.
TEST_F(VehicleContactDoorTest, ADoorWhoseSwingStartsWhereItEndsMovesOnlyWithTheBody)
{
    AppendDoor(Vector4{0.0f, 0.0f, 0.0f, 0.0f}, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    ContactReport contact = ContactOnShape(m_doorShape);
    VehicleContactFilter(m_body, &m_world->m_staticBody, &contact);
    ExpectNear(contact.m_a.m_velocity, InAxes(contact, m_bodyLinear), "linear");
    ExpectNear(contact.m_a.m_angularVelocity, InAxes(contact, m_bodyAngular), "angular");
}
