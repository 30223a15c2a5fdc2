// The demo game run among the ambient traffic with the player at the wheel of the car at the start:
// the player drives it off the centre line into the eastbound lane at the keys (facing west, against
// the lane's traffic), stops it there and lets go of every key. The traffic coming along the lane
// stops short of the standing car and waits (or goes round), and nothing pushes the car along. In
// a second run the car stands on the centre line, as it does at the start, reaching into both
// lanes: the traffic of either lane keeps off it too.
#include "ai/population/traffic/TrafficHazards.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "tests/support/app/RunDrawingRate.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kStandingSecondsPerFrame = 1.0 / 15.0;
constexpr const char* kStandingFrameLimit = "6000";
/// 45 s of world steps standing in the lane (30 s on the centre line, where the first car came by
/// after 4 s and, scraping past, shoved the car 24 s in), after at most 20 s of getting there.
constexpr int kStandingSteps = 5400;
constexpr int kStandingCentreSteps = 3600;
constexpr int kStandingGetThereSteps = 2400;
/// The eastbound lane's line lies this far left of the centre line (metres); the car drives into
/// it (or along the centre line) this far (metres) at a walking pace (metres a second), aiming this
/// far ahead on the line.
constexpr float kStandingLaneOffset = -2.0f;
constexpr float kStandingDriveDistance = 30.0f;
constexpr float kStandingDriveSpeed = 4.0f;
constexpr float kStandingAimAhead = 10.0f;
constexpr float kStandingDeadBand = 0.1f;
constexpr uint32_t kStandingTrafficSeed = 1;
/// A traffic car counts as in the standing car's lane when its middle lies this near the car's line.
constexpr float kStandingLaneHalfWidth = 1.6f;
/// In the car's lane, this near (metres between the middles) and this slow (metres a second), a
/// traffic car waits for it.
constexpr float kStandingQueueReach = 15.0f;
constexpr float kStandingStill = 0.5f;

class StandingCarScript final : public CarDrivingScript
{
public:
    StandingCarScript(float laneOffset, int standingSteps) : m_laneOffset(laneOffset), m_standingSteps(standingSteps) {}

    bool DrivesAmongTraffic() const override { return true; }
    bool DrivesByKeys() const override { return true; }
    bool IsFinished() const override
    {
        return (m_standStep >= 0 && m_steps - m_standStep >= m_standingSteps) ||
               m_steps >= kStandingGetThereSteps + m_standingSteps;
    }

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        m_steps = step + 1;
        Matrix44 matrix;
        car.GetMatrix(matrix);
        if (step == 0)
            m_origin = matrix.m_rows[3];
        if (m_standStep < 0)
        {
            IntoTheLane(car, matrix, step);
            return {};
        }
        const Vector4 at = matrix.m_rows[3];
        m_farthestPushed = std::max(m_farthestPushed, at.Subtract(m_start).Length3());
        m_fastest = std::max(m_fastest, std::fabs(car.GetDynamics()->GetForwardSpeed()));
        const Vector4 forward = matrix.m_rows[2];
        const Vector4 side = matrix.m_rows[0];
        TrafficHazardEntry entries[TrafficHazards::kCapacity];
        const uint32_t count =
            TrafficHazards::GatherNear(at, kStandingQueueReach + 5.0f, entries, TrafficHazards::kCapacity);
        for (uint32_t n = 0; n < count; ++n)
        {
            if (entries[n].m_kind != EHazardKind_Vehicle || entries[n].m_object == &car)
                continue;
            const PositionedObject& other = *entries[n].m_object;
            const Vector4 offset = other.GetPositionValue().Subtract(at);
            m_nearestTraffic = std::min(m_nearestTraffic, offset.Length3());
            const float along = std::fabs(offset.Dot3(forward));
            if (std::fabs(offset.Dot3(side)) >= kStandingLaneHalfWidth)
                continue;
            // Bumper to bumper along the lane: the box sizes are whole lengths.
            const float gap = along - 0.5f * (car.GetLength() + other.GetLength());
            m_closestGap = std::min(m_closestGap, gap);
            Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
            other.GetVelocity(velocity);
            if (along < kStandingQueueReach && velocity.Length3() < kStandingStill)
                ++m_waitingSteps;
        }
        return {};
    }

    Vector4 m_start{};
    /// The world step from which the car stood in the lane with no key held (-1 until then).
    int m_standStep = -1;
    float m_laneSide = 0.0f;
    float m_farthestPushed = 0.0f;
    float m_fastest = 0.0f;
    float m_closestGap = 1.0e9f;
    /// The least distance between the car's middle and any other vehicle's while it stood.
    float m_nearestTraffic = 1.0e9f;
    int m_waitingSteps = 0;

private:
    /// Westwards along the lane's line at a walking pace, then Down until the car stands; then
    /// every key is let go.
    void IntoTheLane(const VehicleBody& car, const Matrix44& matrix, int step)
    {
        const Vector4 at = matrix.m_rows[3];
        const float speed = car.GetDynamics()->GetForwardSpeed();
        const float travelled = m_origin.x - at.x;
        if (travelled < kStandingDriveDistance)
        {
            const Vector4 aim{at.x - kStandingAimAhead, at.y, m_origin.z + m_laneOffset, 1.0f};
            const Vector4 right = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(matrix.m_rows[2]);
            const float side = aim.Subtract(at).Dot3(right);
            HoldScriptedKey(DemoKeys::kRight, m_rightHeld, side > kStandingDeadBand);
            HoldScriptedKey(DemoKeys::kLeft, m_leftHeld, side < -kStandingDeadBand);
            HoldScriptedKey(DemoKeys::kUp, m_upHeld, speed < kStandingDriveSpeed);
            return;
        }
        HoldScriptedKey(DemoKeys::kRight, m_rightHeld, false);
        HoldScriptedKey(DemoKeys::kLeft, m_leftHeld, false);
        HoldScriptedKey(DemoKeys::kUp, m_upHeld, false);
        const bool standing = std::fabs(speed) < 0.05f;
        HoldScriptedKey(DemoKeys::kDown, m_downHeld, !standing);
        if (!standing)
            return;
        m_standStep = step;
        m_start = at;
        m_laneSide = at.z - m_origin.z;
    }

    float m_laneOffset;
    int m_standingSteps;
    Vector4 m_origin{};
    int m_steps = 0;
    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
};
} // namespace

TEST(StandingCarTrafficRun, TrafficStopsShortOfThePlayerCarStandingInItsLane)
{
    StandingCarScript script(kStandingLaneOffset, kStandingSteps);
    ScriptedCarRun run;
    {
        const FixedTrafficSeed seed(kStandingTrafficSeed);
        const LowRateDrawing lowRate;
        run = RunScriptedCarDrive(script, kStandingFrameLimit, kStandingSecondsPerFrame);
    }
    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps";
    ASSERT_GE(script.m_standStep, 0) << "the car stopped in the lane";
    EXPECT_NEAR(script.m_laneSide, kStandingLaneOffset, 0.5f) << "on the eastbound lane's line";
    EXPECT_GT(script.m_waitingSteps, 0) << "traffic came along the lane and waited for the car";
    EXPECT_GT(script.m_closestGap, 0.5f) << "and kept off its bumper";
    EXPECT_LT(script.m_farthestPushed, 0.2f) << "nothing pushed the car along";
    EXPECT_LT(script.m_fastest, 0.2f);
}

TEST(StandingCarTrafficRun, NothingPushesThePlayerCarStandingOnTheCentreLine)
{
    StandingCarScript script(0.0f, kStandingCentreSteps);
    ScriptedCarRun run;
    {
        const FixedTrafficSeed seed(kStandingTrafficSeed);
        const LowRateDrawing lowRate;
        run = RunScriptedCarDrive(script, kStandingFrameLimit, kStandingSecondsPerFrame);
    }
    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps";
    ASSERT_GE(script.m_standStep, 0) << "the car stopped on the centre line";
    EXPECT_NEAR(script.m_laneSide, 0.0f, 0.5f);
    EXPECT_LT(script.m_nearestTraffic, 10.0f) << "traffic came by";
    EXPECT_LT(script.m_farthestPushed, 0.2f) << "nothing pushed the car along";
    EXPECT_LT(script.m_fastest, 0.2f);
}
