// The vehicle AI and its driving controller against a fake vehicle and no navigation grids: the
// negotiator rule, orders, halting, and the controller's outputs for set carrots and speeds.
#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/driving/PoliceWaypoint.h"
#include "ai/pursuit/driving/VehicleAi.h"
#include "core/maths/RandomGenerator.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <numbers>
#include <vector>

namespace
{
/// A car that stands where it is put, moving with the velocity it is given, and keeps the
/// controls and impulses it is handed.
class FakeAiCar final : public LeastVehicleBody
{
public:
    void GetPosition(Vector4& out) const override { out = m_position; }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    // The velocity projected on the heading: sideways sliding adds nothing, and driving backwards
    // gives a negative speed. Facing north with a velocity of z = -5, the answer is -5.
    float GetSpeed() const override { return m_velocity.x * std::sin(m_heading) + m_velocity.z * std::cos(m_heading); }
    float GetHeading() const override { return m_heading; }
    // The axes are the fields as set, not worked out from m_heading. A test can therefore tilt the
    // car without turning it, but changing the heading does not turn the matrix.
    void GetMatrix(Matrix44& out) const override
    {
        out = Matrix44::Identity();
        out.m_rows[0] = m_right;
        out.m_rows[1] = m_up;
        out.m_rows[2] = m_forwardAxis;
        out.m_rows[3] = m_position;
    }
    // Every output is kept in order, so back() is the latest and the size tells how many were
    // given.
    void ApplyControls(const VehicleControlRecord& record) override { m_controls.push_back(record); }
    void ApplyImpulse(const Vector4& linear, const Vector4& angular) override
    {
        m_impulses.push_back({linear, angular});
    }
    void SetDriveScale(float scale) override { m_driveScale = scale; }
    void SetGripScale(float scale) override { m_gripScale = scale; }

    /// Moving along its heading at the speed (backwards when negative).
    void Move(float speed)
    {
        // The whole velocity is replaced, using the heading of this moment; a heading changed
        // later does not turn it.
        m_velocity = Vector4{std::sin(m_heading) * speed, 0.0f, std::cos(m_heading) * speed, 0.0f};
    }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_heading = 0.0f;
    Vector4 m_right{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_up{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_forwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
    std::vector<VehicleControlRecord> m_controls;
    std::vector<std::pair<Vector4, Vector4>> m_impulses;
    float m_driveScale = 0.0f;
    float m_gripScale = 0.0f;
};

// With a null vehicle the same class stands for a character on foot.
class WheelDriver final : public IdleCharacter
{
public:
    explicit WheelDriver(VehicleBody* vehicle) : m_vehicle(vehicle) {}
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    VehicleBody* m_vehicle;
};

NavCell CellAt(float x, float z)
{
    NavCell cell;
    cell.m_x = x;
    cell.m_z = z;
    cell.m_region = 0;
    return cell;
}

/// One AI at the wheel of the fake car, facing north (+z) at the origin, with a carrot and a local
/// path straight ahead that it can be handed.
class VehicleAiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_record.BindCharacter(&m_driver);
        m_record.m_speed = 60.0f;
        m_ai = std::make_unique<VehicleAi>();
        // The shared parts are left empty, so there is no planner or grid behind the AI, and what
        // it follows is what PlaceCarrot lays.
        m_ai->Initialise(&m_record, VehicleAiShared{});
        // A resynchronising AI may give the stop controls instead of driving, so the flag is
        // cleared before the first output.
        m_ai->SetResynchronising(false);
    }

    // The pose is a snapshot of the car, so it has to be taken again after each change. The motion
    // heading is simply the car's heading, even when it reverses.
    VehicleAiPose Pose() const
    {
        VehicleAiPose pose;
        pose.m_position = m_car.m_position;
        pose.m_velocity = m_car.m_velocity;
        pose.m_heading = m_car.m_heading;
        pose.m_motionHeading = m_car.m_heading;
        pose.m_forward = Vector4{std::sin(m_car.m_heading), 0.0f, std::cos(m_car.m_heading), 0.0f};
        pose.m_speed = m_car.GetSpeed();
        return pose;
    }
    VehicleAiAim FarAim() const
    {
        VehicleAiAim aim;
        // Both are squared distances: 1.0e6 is 1000 m, which keeps the rules for a near target out
        // of tests that are not about them.
        aim.m_targetDistanceSq = 1.0e6f;
        aim.m_leadDistanceSq = 1.0e6f;
        return aim;
    }
    /// The carrot at (x, z) with a speed, on a local path that runs on to 60 m ahead.
    void PlaceCarrot(float x, float z, float speed)
    {
        VehicleAi::Carrot& carrot = m_ai->GetCarrot();
        carrot.m_x = x;
        carrot.m_z = z;
        carrot.m_speed = speed;
        carrot.m_heading = 0.0f;
        NavCellList& local = m_ai->GetLocalPathForDriving();
        // Clearing first lets a test place the carrot again and again without old cells piling up.
        // For a carrot at z = 20 the new cells lie at 22.4 and 60.
        local.Clear();
        local.Append(CellAt(x, z + 2.4f));
        local.Append(CellAt(x, 60.0f));
    }
    // Nothing here moves the car: outputs are recorded but have no effect on its place or speed,
    // which change only when a test sets them.
    float Drive() { return m_ai->Drive(m_car, Pose(), FarAim()); }
    /// Drains the forced forward start the AI is made with, standing, up to its last output.
    void DrainForcedStart()
    {
        m_car.Move(0.0f);
        for (int i = 0; i < 47; ++i)
            Drive();
        // A failed assertion only leaves this helper; the calling test runs on.
        ASSERT_EQ(m_ai->GetForcedForwardStart(), 5) << "one output left";
    }

    FakeAiCar m_car;
    // Made from the car's address, so the car is declared first. The AI comes last and is
    // destroyed before all it refers to.
    WheelDriver m_driver{&m_car};
    AiControlRecord m_record;
    std::unique_ptr<VehicleAi> m_ai;
};
} // namespace

TEST(VehicleAiNames, OnlyTheWholeNegotiatorNameInAnyCaseCounts)
{
    // The longer and the shortened name rule out a comparison that looks only at the beginning.
    for (const auto& [name, counts] :
         {std::pair{"NEGOTIATOR", true}, std::pair{"Negotiator", true}, std::pair{"negotiator", true},
          std::pair{"negotiator2", false}, std::pair{"negotiato", false}, std::pair{"", false}})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(VehicleAi::IsNegotiatorName(name), counts);
    }
    EXPECT_FALSE(VehicleAi::IsNegotiatorName(nullptr));
}

TEST_F(VehicleAiTest, ACarrotStraightAheadGivesNoShiftNoSteerAndTheDemandFormulasDrive)
{
    // The braking distance is a quarter of the speed squared, 25 m at 10 m/s. The carrot at 20 m
    // is inside it, so the target speed falls below the carrot's 12 m/s.
    m_car.Move(10.0f);
    PlaceCarrot(0.0f, 20.0f, 12.0f);
    // What Drive returns is the sideways shift of the probes; the controls themselves go to the
    // car.
    EXPECT_EQ(Drive(), 0.0f) << "no probe shift";
    ASSERT_FALSE(m_car.m_controls.empty());
    const VehicleControlRecord& out = m_car.m_controls.back();
    EXPECT_FLOAT_EQ(out.m_steer, 0.0f);
    // Braking distance 25 m: target speed (20 - 25) / 25 × 10 + 12 = 10; (8 × 10 - 7 × 10) / 38.5.
    EXPECT_NEAR(out.m_drive, 10.0f / 38.5f, 1e-5f);
    EXPECT_EQ(out.m_handbrake, 0);
    EXPECT_FLOAT_EQ(m_ai->GetTimeFactor(), 0.1f);
}

TEST_F(VehicleAiTest, TheSteerMovesAtMostAQuarterAndStaysWithinLock)
{
    // The fixed seed gives the same 400 carrots and speeds on every run, so a failing index can be
    // repeated.
    RandomGenerator random(77u);
    float previous = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        // The angle covers the full circle, so carrots beside and behind the car are tried too,
        // from 0.5 to 40.5 m away and at car speeds from -10 to 40 m/s.
        const float angle = random.NextUnitFloat() * 2.0f * std::numbers::pi_v<float>;
        const float distance = 0.5f + random.NextUnitFloat() * 40.0f;
        PlaceCarrot(std::sin(angle) * distance, std::cos(angle) * distance, random.NextUnitFloat() * 30.0f);
        m_car.Move(-10.0f + random.NextUnitFloat() * 50.0f);
        // A stuck check that resynchronises stops the car with the stop controls; keep driving.
        m_ai->SetResynchronising(false);
        Drive();
        const float steer = m_car.m_controls.back().m_steer;
        ASSERT_TRUE(std::isfinite(steer));
        // The first output is held to the limit as well, counted from a steer of zero. Going from
        // the middle to 1.1 takes at least five outputs.
        EXPECT_LE(std::fabs(steer - previous), 0.25f + 1e-6f) << i;
        EXPECT_LE(std::fabs(steer), 1.1f);
        previous = steer;
    }
}

TEST_F(VehicleAiTest, ACarPressedAgainstAWallForcesReverseStartsForFortyEightOutputs)
{
    // The AI starts with a forced forward start, which has to be nearly used up before pushes
    // against the wall can be told from it. The first Drive below spends its last output.
    DrainForcedStart();
    m_car.Move(0.0f);
    PlaceCarrot(0.0f, 20.0f, 12.0f);
    // The car's speed stays at zero because the fake car ignores its controls, which is just how a
    // car against a wall looks to the AI.
    for (int i = 0; i < 7; ++i)
    {
        Drive();
        EXPECT_GT(m_car.m_controls.back().m_drive, 0.9f) << "pushing forward";
    }
    EXPECT_EQ(m_ai->GetForcedReverseStart(), VehicleAi::kForcedStart) << "seven pushes, no speed gained";
    EXPECT_TRUE(m_ai->IsResynchronising());
    int outputs = 0;
    // The limit of 100 ends the loop if the countdown never reaches zero; the count is checked
    // exactly afterwards.
    while (m_ai->GetForcedReverseStart() != 0 && outputs < 100)
    {
        Drive();
        ++outputs;
    }
    EXPECT_EQ(outputs, 48);
}

TEST_F(VehicleAiTest, ABrakingDemandOfLessThanAThirdBrakesOnFourOfEveryTenOutputs)
{
    // At 15 m/s the braking distance is 15² / 4 = 56.25 m. With the carrot exactly there the
    // distance term is zero, and the speed it is given is 91.525 / 8, about 11.44 m/s.
    m_car.Move(15.0f);
    // Carrot at the braking distance of 56.25 m: the target speed is the carrot's speed, chosen so
    // that (8 × target - 7 × 15) / 38.5 = -0.35.
    PlaceCarrot(0.0f, 56.25f, (105.0f - 0.35f * 38.5f) / 8.0f);
    int braking = 0;
    for (int i = 0; i < 20; ++i)
    {
        Drive();
        const float drive = m_car.m_controls.back().m_drive;
        // The weak demand is not passed on as a part brake: each output is either full braking or
        // nothing, and the share of full ones makes up the strength.
        EXPECT_TRUE(drive == -1.0f || drive == 0.0f) << drive;
        braking += drive == -1.0f ? 1 : 0;
    }
    // Twenty outputs are two rounds of ten with four brakes each.
    EXPECT_EQ(braking, 8);
}

TEST_F(VehicleAiTest, DisabledDrivingAndAHaltGiveTheStopControls)
{
    m_car.Move(12.0f);
    PlaceCarrot(0.0f, 20.0f, 12.0f);
    m_ai->Halt();
    // Checked before any Drive, so this one record can only come from Halt itself.
    ASSERT_EQ(m_car.m_controls.size(), 1u) << "the handbrake goes on at once";
    for (int i = 0; i < 3; ++i)
        Drive();
    // Four records are checked: the one from Halt and one from each of the three Drives, since a
    // halt lasts until driving is enabled again.
    for (const VehicleControlRecord& out : m_car.m_controls)
    {
        EXPECT_EQ(out.m_drive, 0.0f);
        EXPECT_EQ(out.m_steer, 0.0f);
        EXPECT_EQ(out.m_burnOut, 0.0f);
        EXPECT_EQ(out.m_handbrake, 1);
    }
    m_ai->EnableDriving(true);
    Drive();
    EXPECT_EQ(m_car.m_controls.back().m_handbrake, 0) << "driving again";
}

TEST_F(VehicleAiTest, ArrivalHoldsFromTwoPointFourToThreePointTwoMetresAndOvershootFollowsTheBest)
{
    AiPursuitTargetRef target;
    target.SetPoint(Vector4{0.0f, 0.0f, 100.0f, 1.0f});
    m_ai->SetTarget(&target);
    PursuitOrder order;
    // The destination is the origin, so the car's x below is its distance from it. The target
    // point is kept 100 m away and plays no part in the arrival.
    order.m_destination = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    order.m_targetPoint = Vector4{0.0f, 0.0f, 100.0f, 1.0f};
    m_ai->SetOrder(order);
    PlaceCarrot(0.0f, 20.0f, 12.0f);
    // Distance to the destination at each output, and the state after it.
    const std::pair<float, int32_t> steps[] = {{10.0f, 0}, {2.3f, 1}, {3.1f, 1}, {3.3f, 0}, {2.0f, 1},
                                               {3.3f, 0},  {5.0f, 2}, {4.0f, 2}, {2.0f, 0}, {2.0f, 1}};
    // Arrival (1) begins below 2.4 m and survives 3.1, but 3.3 drops it to 0. Moving on to 5.0
    // means the car has passed its best distance, state 2, which 4.0 does not end. Back at 2.0 the
    // state first returns to 0, and only the next output at the same place arrives.
    for (const auto& [distance, state] : steps)
    {
        m_car.m_position = Vector4{distance, 0.0f, 0.0f, 1.0f};
        m_ai->Drive(m_car, Pose(), FarAim());
        EXPECT_EQ(m_ai->GetArrivalState(), state) << distance;
    }
}

TEST_F(VehicleAiTest, TheTurnAroundStartsOnTheSecondOutputWithTheCarrotBehind)
{
    m_car.Move(6.0f);
    PlaceCarrot(0.0f, -20.0f, 12.0f);
    // The path runs on behind the car, away from it.
    m_ai->GetCarrot().m_heading = std::numbers::pi_v<float>;
    // PlaceCarrot would leave cells at z = -17.6 and 60, a path leading back past the car. The
    // single cell at -60 makes it run away behind.
    m_ai->GetLocalPathForDriving().Clear();
    m_ai->GetLocalPathForDriving().Append(CellAt(0.0f, -60.0f));
    // The first output with the carrot behind must not start the turn; nothing changes before the
    // second one.
    Drive();
    EXPECT_FALSE(m_ai->IsTurningAround());
    Drive();
    EXPECT_TRUE(m_ai->IsTurningAround());
}

TEST_F(VehicleAiTest, StopModeHoldsWithinRootFifteenAndArrivesAtRest)
{
    AiPursuitTargetRef target;
    // Chasing and closing in together are what bring the stop rule into play for this target.
    target.m_flags = EPursuitTargetFlag_Chase | EPursuitTargetFlag_CloseIn;
    target.SetPoint(Vector4{0.0f, 0.0f, 3.0f, 1.0f});
    m_ai->SetTarget(&target);
    PlaceCarrot(0.0f, 3.0f, 0.0f);
    for (const auto& [distanceSq, speed, handbrake, arrived] :
         {std::tuple{16.0f, 3.0f, 0, 0}, std::tuple{14.0f, 3.0f, 1, 0}, std::tuple{14.0f, 0.3f, 1, 0},
          std::tuple{14.0f, 0.04f, 1, 1}})
    {
        // Reset for each case, because an arrival written by one would otherwise be read by the
        // next.
        m_record.m_arrived = 0;
        m_car.Move(speed);
        VehicleAiAim aim = FarAim();
        // Only the squared distance differs between cases; the car stays put. The limit of 15 is
        // about 3.87 m: 16 (4 m) still drives, 14 (3.74 m) holds. Holding is not yet arriving: 0.3
        // m/s is too fast, 0.04 counts as rest.
        aim.m_targetDistanceSq = distanceSq;
        m_ai->Drive(m_car, Pose(), aim);
        EXPECT_EQ(m_car.m_controls.back().m_handbrake, handbrake) << distanceSq << " " << speed;
        EXPECT_EQ(m_record.m_arrived, arrived) << distanceSq << " " << speed;
        if (handbrake != 0)
        {
            EXPECT_EQ(m_car.m_controls.back().m_drive, 0.0f);
        }
    }
}

TEST_F(VehicleAiTest, TheAssistStopsAboveNinetyAndRollsBackOnlyInItsWindow)
{
    m_record.m_thirdFactor = 1.0f;
    m_car.Move(91.0f);
    m_ai->ApplyAssist(m_car, Pose(), 0.5f);
    EXPECT_TRUE(m_car.m_impulses.empty()) << "no assist above 90 m/s";

    m_car.Move(10.0f);
    for (const auto& [roll, pushed] : {std::pair{0.1f, false}, std::pair{0.19f, false}, std::pair{0.2f, true},
                                       std::pair{0.7f, true}, std::pair{0.71f, false}})
    {
        // Emptied for each case, so the first impulse read below belongs to this roll.
        m_car.m_impulses.clear();
        // The car rolled about its forward axis (z): the right axis rises by `roll`.
        const float c = std::sqrt(1.0f - roll * roll);
        // c keeps the up axis at unit length: a roll of 0.2 gives about (-0.2, 0.98, 0).
        m_car.m_up = Vector4{-roll, c, 0.0f, 0.0f};
        m_ai->ApplyAssist(m_car, Pose(), 0.0f);
        // A linear push may come at any roll, so only the angular part of the impulse tells
        // whether the car was rolled back.
        const bool angular = !m_car.m_impulses.empty() && m_car.m_impulses[0].second.Length3() > 0.0f;
        EXPECT_EQ(angular, pushed) << roll;
    }
}

TEST_F(VehicleAiTest, ANewOrderWithinAMetreOfTheOldTargetPointEmptiesTheRoadPath)
{
    AiPursuitTargetRef target;
    m_ai->SetTarget(&target);
    for (const auto& [oldTargetZ, emptied] : {std::pair{0.5f, true}, std::pair{1.5f, false}})
    {
        // The car stands at the origin, so the old target point is 0.5 m or 1.5 m from it, either
        // side of the one-metre limit.
        PursuitOrder old;
        old.m_targetPoint = Vector4{0.0f, 0.0f, oldTargetZ, 1.0f};
        m_ai->SetOrder(old);
        m_ai->GetRoadPathForTest().Clear();
        // The span is put in after the old order, so only the next SetOrder can empty the path. An
        // empty span will do, since just the count is read.
        m_ai->GetRoadPathForTest().Append(RoadSpan{});
        PursuitOrder next;
        next.m_targetPoint = Vector4{0.0f, 0.0f, 50.0f, 1.0f};
        m_ai->SetOrder(next);
        EXPECT_EQ(m_ai->GetRoadPath().GetCount() == 0, emptied) << oldTargetZ;
    }
}

TEST_F(VehicleAiTest, TheCarOfTheChasedCharacterIsNoObstacleOfTheFollowing)
{
    FakeAiCar chased;
    WheelDriver atTheWheel{&chased};
    WheelDriver onFoot{nullptr};
    AiPursuitTargetRef target;
    m_ai->SetTarget(&target);
    // The target changes after it was handed to the AI, and each answer follows the change: the AI
    // reads the target through its pointer when asked.
    target.SetEntity(&atTheWheel);
    EXPECT_EQ(m_ai->GetTargetVehicle(), &chased) << "the car, not the character in it";
    target.SetEntity(&onFoot);
    EXPECT_EQ(m_ai->GetTargetVehicle(), nullptr);
    target.SetObject(&chased);
    EXPECT_EQ(m_ai->GetTargetVehicle(), nullptr) << "only an entity target has a character";
}

TEST(PoliceWaypointRecord, KeepsItsPlaceFlagsAndStateAndFacesItsVelocity)
{
    PoliceWaypoint waypoint;
    for (uint32_t n = 0; n < PoliceWaypoint::kFlagCount; ++n)
        EXPECT_TRUE(waypoint.GetFlag(n)) << "made with every flag set";
    waypoint.SetFlag(2, false);
    EXPECT_FALSE(waypoint.GetFlag(2));
    EXPECT_FALSE(waypoint.GetFlag(7)) << "no fifth flag";

    waypoint.SetPosition(Vector4{5.0f, 1.0f, -3.0f, 1.0f});
    // A 3-4-5 triangle: speed 5 and forward (0.6, 0, 0.8). The heading of 0.6435 set below is the
    // same direction, so both agree.
    waypoint.SetVelocity(Vector4{3.0f, 0.0f, 4.0f, 0.0f});
    waypoint.SetHeading(0.6435f);
    EXPECT_FLOAT_EQ(waypoint.GetSpeed(), 5.0f);
    EXPECT_FLOAT_EQ(waypoint.GetForward().x, 0.6f);
    EXPECT_FLOAT_EQ(waypoint.GetForward().z, 0.8f);
    Matrix44 matrix;
    // The matrix carries only the place, in its last row; the heading does not turn it.
    waypoint.GetMatrix(matrix);
    EXPECT_FLOAT_EQ(matrix.m_rows[0].x, 1.0f) << "no rotation";
    EXPECT_FLOAT_EQ(matrix.m_rows[3].z, -3.0f);

    // This velocity is too short to be scaled to unit length, so x stays at 1e-6 instead of
    // becoming 1.
    waypoint.SetVelocity(Vector4{1e-6f, 0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(waypoint.GetForward().x, 1e-6f) << "a still waypoint answers its velocity as it is";

    // Writing the last byte and reading it back shows that GetState gives access to the stored
    // state itself, over its full size.
    waypoint.GetState()[PoliceWaypoint::kStateSize - 1] = 7;
    EXPECT_EQ(waypoint.GetState()[PoliceWaypoint::kStateSize - 1], 7);
}

TEST_F(VehicleAiTest, AFarCarReplansAtItsFirstResyncAfterProgressANearOneAtItsTwelfth)
{
    for (const auto& [drawState, resyncsToReplan] : {std::pair{3, 1}, std::pair{8, 1}, std::pair{0, 12}})
    {
        SCOPED_TRACE(drawState);
        m_car.SetDrawState(drawState);
        // A following step with nothing left to follow counts as progress.
        m_ai->Update(false, true, false, false);
        EXPECT_EQ(m_ai->GetResyncCountdown(), resyncsToReplan);
        // Filled only after the update above, which needed an empty path to count as progress.
        m_ai->GetRoadPathForTest().Clear();
        m_ai->GetRoadPathForTest().Append(RoadSpan{});
        // One resync fewer than the countdown: eleven for draw state 0, none for 3 and 8. The plan
        // must survive all of them.
        for (int i = 1; i < resyncsToReplan; ++i)
            m_ai->Resync();
        EXPECT_EQ(m_ai->GetRoadPath().GetCount(), 1u) << "the plan kept";
        m_ai->Resync();
        EXPECT_EQ(m_ai->GetRoadPath().GetCount(), 0u) << "a full replan";
        EXPECT_TRUE(m_ai->IsResynchronising());
    }
}
