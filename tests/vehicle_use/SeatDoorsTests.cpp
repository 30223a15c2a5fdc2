// The seat, door and approach point tables on the demo vehicles: door nodes by seat type, which
// doors may swing open, the approach point beside the demo car, the layout offsets of the sets,
// the model entry values, and a door torn off counting as open.
#include "tests/vehicle_use/SeatVehicleFixture.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/VehicleDefinition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kNear = 1e-4f;

// The w check is exact, so a result returned as a direction (w = 0) fails even when its x, y and z
// are right.
void ExpectPoint(const Vector4& seen, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(seen.x, x, kNear) << what;
    EXPECT_NEAR(seen.y, y, kNear) << what;
    EXPECT_NEAR(seen.z, z, kNear) << what;
    EXPECT_EQ(seen.w, 1.0f) << what;
}
} // namespace

TEST(SeatDoorTable, DoorNodesBySeatType)
{
    // Seat types 2 and 6 share door 54, and 3 and 7 share 55. Types 8, -1 and 9 stand for anything
    // past either end of the table and must give 0 rather than read outside it.
    const struct
    {
        int32_t m_seat;
        int32_t m_door;
    } cases[] = {{0, 31}, {1, 32}, {2, 54}, {6, 54}, {3, 55}, {7, 55}, {4, 56}, {5, 57}, {8, 0}, {-1, 0}, {9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSeatDoorNode(c.m_seat), c.m_door) << "seat " << c.m_seat;
}

TEST(SeatDoorTable, SetsOutsideTheTablesTakeZeroOffsetsAndMotorbikeIndexZero)
{
    // Set 10 has a layout row of its own but motorbike index 0, so the two lookups are
    // independent. Sets 38, -1 and 14 fall back to layout row 0, which is also where the zero
    // offsets of layout 38 come from further down.
    const struct
    {
        int32_t m_set;
        int32_t m_row;
        int32_t m_motorbike;
    } cases[] = {{10, 10, 0}, {6, 6, 1}, {13, 13, 2}, {12, 12, 3}, {38, 0, 0}, {-1, 0, 0}, {14, 0, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(SeatLayoutRow(c.m_set), c.m_row) << "set " << c.m_set;
        EXPECT_EQ(MotorbikeOffsetIndex(c.m_set), c.m_motorbike) << "set " << c.m_set;
    }
}

TEST(SeatDoorTable, ModelEntryValuesByNameAndSeat)
{
    // A known name is not enough to get special values: "trailrunner" has its own four for seat 1,
    // while its seats 2, 5 and -1 get four ones, the same as an unknown name.
    const struct
    {
        const char* m_name;
        int32_t m_seat;
        float m_values[4];
    } cases[] = {
        {"trailrunner", 2, {1.0f, 1.0f, 1.0f, 1.0f}},     {"trailrunner", 1, {0.7f, 0.0f, 1.0f, 0.393f}},
        {"trailrunner", 5, {1.0f, 1.0f, 1.0f, 1.0f}},     {"trailrunner", -1, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"unknown", 0, {1.0f, 1.0f, 1.0f, 1.0f}},         {"DemoNow", 0, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        const float* const values = GetModelEntryValuesOfName(c.m_seat, c.m_name);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(values[i], c.m_values[i]) << c.m_name << " seat " << c.m_seat << " value " << i;
    }
    // A null second argument gives a different row from an unknown name: its first value is 0
    // where the fallback for names has 1.
    const float* const none = GetModelEntryValues(0, nullptr);
    EXPECT_FLOAT_EQ(none[0], 0.0f);
    EXPECT_FLOAT_EQ(none[2], 1.0f);
}

using SeatDoorsOnDemoVehicles = SeatVehicleFixture;

TEST_F(SeatDoorsOnDemoVehicles, OnlyTheFrontDoorsSwingOpenAndAMissingDoorIsOpen)
{
    StandardVehicle& car = PlaceCar({0.0f, 1.0f, 0.0f, 1.0f});
    // The range runs one past each end of the seat types 0 to 7, so the refusal of invalid seats
    // is covered together with the rear seats.
    for (int32_t seat = -1; seat <= 8; ++seat)
        EXPECT_EQ(CanOpenSeatDoor(seat, true, &car), seat == 0 || seat == 1) << "seat " << seat;
    // Starting values that no expected result shares, so the checks on the door below show that it
    // was written.
    int32_t door = -1;
    float angle = 1.0f;
    // The door node is reported whether the answer is true or false: 31 comes back for a shut
    // door, and 54 for a door the model does not have.
    EXPECT_FALSE(IsSeatDoorOpen(0, &car, door, angle, 0.1f)) << "the wheel's door is shut";
    EXPECT_EQ(door, 31);
    EXPECT_TRUE(IsSeatDoorOpen(2, &car, door, angle, 0.1f)) << "the car has no door 54";
    EXPECT_EQ(door, 54);
}

TEST_F(SeatDoorsOnDemoVehicles, TheWheelsApproachPointLiesBesideThePlusXSideAtGroundLevel)
{
    StandardVehicle& car = PlaceCar({0.0f, 1.0f, 0.0f, 1.0f});
    const VehicleDefinition* const definition = car.GetDefinition();
    // The offsets 0.41041, 0.658 and 0.71 below belong to set 10, so the test stops here if the
    // demo car is given another set.
    ASSERT_EQ(SeatAnimationSet(definition), 10);
    const Vector4 seat = GetSeatPoint(0, definition);
    ASSERT_GT(seat.x, 0.0f);
    const float halfWidth = 0.5f * car.GetDimensions().x;
    // With no matrix the point is in the car's own space. Minus the rest height is the ground seen
    // from the car's origin, which is why y is negative.
    const Vector4 closed = SeatApproachPoint(0, &car, nullptr, 1);
    ExpectPoint(closed, halfWidth + 0.41041f, -definition->GetRestHeight(true), seat.z - 0.658f, "closed door");
    // The passenger side mirrors x but has its own distance behind the seat, 0.71 instead of
    // 0.658.
    const Vector4 passenger = SeatApproachPoint(1, &car, nullptr, 1);
    ExpectPoint(passenger, -(halfWidth + 0.41041f), -definition->GetRestHeight(true), seat.z - 0.71f, "passenger");
    // Through the car's matrix: standing at (0, 1, 0), facing +z.
    const Vector4 world = SeatWorldPoint(0, 1, &car);
    ExpectPoint(world, closed.x, closed.y + 1.0f, closed.z, "in the world");
}

TEST_F(SeatDoorsOnDemoVehicles, LayoutFoursRearSeatsTakeTheRearOffsetAloneAndLayout38ZeroOffsets)
{
    VehicleModelSpec four = DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow);
    // The first node's id decides the animation set, so it has to be changed in the spec before
    // Initialise builds the definition from it.
    four.m_nodes[0].m_id = 4;
    const VehicleDefinition& layoutFour = m_data.Initialise(four);
    ASSERT_EQ(SeatAnimationSet(&layoutFour), 4);
    // Seats on both sides and both selectors give one and the same point: neither the seat point
    // nor a mirrored x enters into it.
    for (const int32_t seat : {6, 7})
        for (const int32_t selector : {0, 1})
            ExpectPoint(SeatLayoutOffset(seat, &layoutFour, selector), 0.727f, -1.401f, -3.781f, "rear offset");
    VehicleModelSpec shell = DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow);
    shell.m_nodes[0].m_id = 38;
    const VehicleDefinition& layout38 = m_data.Initialise(shell);
    const Vector4 seat = GetSeatPoint(0, &layout38);
    ExpectPoint(SeatLayoutOffset(0, &layout38, 1), seat.x, seat.y, seat.z, "layout 38: the seat point itself");
}

TEST_F(SeatDoorsOnDemoVehicles, ABikeTakesTheLyingRuleOnlyLyingAndRolledPastTheLimit)
{
    // The demo bike relabelled to set 6, whose motorbike offsets are not zero.
    VehicleModelSpec spec = DemoVehicleData::BikeModel(DemoVehicleData::kDemoBike);
    // Set 6 has motorbike index 1. An index of 0 would leave nothing to tell the lying rule from
    // the upright one.
    spec.m_nodes[0].m_id = 6;
    StandardVehicle& bike = Place(spec, {0.0f, 0.5f, 0.0f, 1.0f});
    // Place pushes the new vehicle's dynamics last, so back() is this bike's.
    StandardVehicleTestDynamics& dynamics = *m_dynamics.back();
    // Sines of 0.35 and 0.33 are rolls of about 20.5 and 19.3 degrees, one on each side of the
    // limit. The negative sine shows that the side does not matter, and state 8 that a large roll
    // alone is not enough.
    const struct
    {
        float m_rollSine;
        int32_t m_state;
        bool m_lying;
    } cases[] = {{0.35f, 2, true}, {-0.35f, 2, true}, {0.33f, 2, false}, {0.35f, 8, false}, {0.0f, 2, false}};
    for (const auto& c : cases)
    {
        Matrix44 m = Matrix44::Identity();
        // Keeps the rows at unit length: a sine of 0.35 gives a cosine of about 0.937. The tilt
        // exists only in this matrix; the bike's body is not turned.
        const float cosine = std::sqrt(1.0f - c.m_rollSine * c.m_rollSine);
        m.m_rows[0] = Vector4{cosine, c.m_rollSine, 0.0f, 0.0f};
        m.m_rows[1] = Vector4{-c.m_rollSine, cosine, 0.0f, 0.0f};
        m.m_rows[3] = Vector4{0.0f, 0.5f, 0.0f, 1.0f};
        for (const int32_t seat : {0, 1})
        {
            // State 8 gives the reference point. Both calls use the same matrix, so any movement
            // comes from the balance state alone.
            dynamics.m_balanceState = 8;
            const Vector4 upright = SeatApproachPoint(seat, &bike, &m, 0);
            dynamics.m_balanceState = c.m_state;
            const Vector4 point = SeatApproachPoint(seat, &bike, &m, 0);
            const float moved = point.Subtract(upright).Length3();
            if (c.m_lying)
            {
                EXPECT_GT(moved, 0.1f) << "sine " << c.m_rollSine << " state " << c.m_state << " seat " << seat;
            }
            else
            {
                // Exact equality holds because both calls then take the same rule with the same
                // input.
                EXPECT_EQ(moved, 0.0f) << "sine " << c.m_rollSine << " state " << c.m_state << " seat " << seat;
            }
        }
    }
}

using SeatDoorsWithParts = PartsTest::VehicleFixture;

TEST_F(SeatDoorsWithParts, ADoorTornOffIsOpenWhateverItsAngle)
{
    Initialise();
    int32_t door = -1;
    float angle = 1.0f;
    EXPECT_FALSE(IsSeatDoorOpen(0, &m_vehicle, door, angle, 0.1f)) << "shut on its hinges";
    EXPECT_EQ(door, 31);
    Part(PartsTest::kLeftDoorPart).m_state = EPartState_Detached;
    EXPECT_TRUE(IsSeatDoorOpen(0, &m_vehicle, door, angle, 0.1f));
    // The door counts as open with an angle of 0, so a caller cannot judge from the angle alone.
    EXPECT_EQ(angle, 0.0f);
}
