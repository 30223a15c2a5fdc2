// The demo game run with the player's car driven by scripted control records, handed to it through
// ApplyControls on every world step, along the ring road of the builder's city that the start lies
// on: full throttle from rest, round the next corner, and a full brake to a stop.
#include "tests/support/vehicles/RingRoadPath.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tools/content/DemoGroundData.h"
#include "vehicles/dynamics/CarDynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
/// Frames of the drive: the script ends the run once the car has stopped.
constexpr double kRingRoadSecondsPerFrame = 1.0 / 15.0;
constexpr const char* kRingRoadFrameLimit = "4000";
/// A wheel touches the ground when its suspension is compressed above this.
constexpr float kRingRoadTouchCompression = 0.001f;

/// What the drive saw of the car on every world step.
struct RingRoadSeen
{
    /// The car is set down a little above its wheels' rest: it has a few steps to settle.
    static constexpr int kSettleSteps = 24;

    float m_firstSpeed = -1.0f;
    float m_leastUpY = 1.0f;
    int m_leastTouching = CarDynamics::kWheelSlots;
    int m_leastTouchingStep = -1;
    /// Touching wheels off the road (by the builder's ground table, or by their surface).
    int m_wheelsOffRoad = 0;
    std::string m_firstOffRoad;

    void Note(VehicleBody& car, const CarDynamics& dynamics, const DemoGroundData::Table& ground, int step)
    {
        Matrix44 matrix;
        car.GetMatrix(matrix);
        if (step == 0)
            m_firstSpeed = dynamics.GetForwardSpeed();
        m_leastUpY = std::min(m_leastUpY, matrix.m_rows[1].y);
        int touching = 0;
        const int32_t road = ground.m_surfaces[DemoGroundData::ESurface_Road].m_type;
        for (int slot = 0; slot < CarDynamics::kWheelSlots; ++slot)
        {
            const WheelState* const wheel = dynamics.GetWheel(slot);
            if (wheel == nullptr || !dynamics.IsWheelPresent(slot) || wheel->m_compression <= kRingRoadTouchCompression)
                continue;
            ++touching;
            if (step < kSettleSteps)
                continue; // not probed yet
            const Vector4& point = wheel->m_matrix.m_rows[3];
            if (ground.SurfaceAt(point.x, point.z) != DemoGroundData::ESurface_Road || wheel->m_surface != road)
            {
                if (m_wheelsOffRoad++ == 0)
                    m_firstOffRoad = "step " + std::to_string(step) + " wheel " + std::to_string(slot) + " at (" +
                                     std::to_string(point.x) + ", " + std::to_string(point.z) + ") surface " +
                                     std::to_string(wheel->m_surface);
            }
        }
        if (step >= kSettleSteps && touching < m_leastTouching)
        {
            m_leastTouching = touching;
            m_leastTouchingStep = step;
        }
    }
};

/// Drives the ring road from the start: full throttle until it must slow for the corner, then
/// following the road's centre line round the corner (pure pursuit of a point ahead on it) at a
/// modest speed, on north until the wheels are straight, and a full brake to a stop.
class RingRoadScript final : public CarDrivingScript
{
public:
    enum EPhase
    {
        EPhase_Accelerate,
        EPhase_Corner,
        EPhase_Straighten,
        EPhase_Brake,
        EPhase_Stopped,
    };
    static constexpr float kCornerSpeed = 10.0f;
    /// Slowing for the corner plans with this deceleration (m/s²); the brake pedal is not floored.
    static constexpr float kPlannedDeceleration = 6.0f;
    static constexpr float kSlowingBrake = -0.8f;
    static constexpr float kHoldingThrottle = 0.5f;
    static constexpr float kLookAhead = 9.0f;
    /// The demo car's axles, and its widest steering angle (handling value 190, degrees).
    static constexpr float kWheelBase = 2.8f;
    static constexpr float kMaxSteerAngle = 0.54105f;
    static constexpr int kStraightenSteps = 90;
    static constexpr int kStoppedSteps = 30;
    static constexpr int kStepLimit = 4000;
    static constexpr float kStoppedSpeed = 0.1f;

    RingRoadScript(const DemoGroundData::Table& ground) : m_ground(ground), m_path(ground.m_ringHalfSide) {}

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        VehicleControlRecord record;
        m_steps = step + 1;
        const auto* const dynamics = dynamic_cast<const CarDynamics*>(car.GetDynamics());
        if (dynamics == nullptr)
            return record;
        m_seen.Note(car, *dynamics, m_ground, step);
        Matrix44 matrix;
        car.GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const float heading = car.GetHeading();
        const float speed = dynamics->GetForwardSpeed();
        const float s = m_path.Nearest(at.x, at.z);

        // Steering: toward the point kLookAhead further along the path.
        const Vector4 target = m_path.PointAt(s + kLookAhead);
        const float error = std::remainder(std::atan2(target.x - at.x, target.z - at.z) - heading, 6.2831855f);
        const float angle = std::atan2(2.0f * kWheelBase * std::sin(error), kLookAhead);
        record.m_steer = std::clamp(angle / kMaxSteerAngle, -1.0f, 1.0f);
        // The speed that still allows the corner speed at the corner.
        const float allowed = std::sqrt(kCornerSpeed * kCornerSpeed +
                                        2.0f * kPlannedDeceleration * std::max(m_path.CornerStart() - s, 0.0f));

        switch (m_phase)
        {
        case EPhase_Accelerate:
            m_highestGearAccelerating = std::max(m_highestGearAccelerating, int(dynamics->GetGearbox().GetGear()));
            m_fastest = std::max(m_fastest, speed);
            if (speed > allowed)
            {
                m_phase = EPhase_Corner;
                m_headingBefore = heading;
            }
            record.m_drive = 1.0f;
            break;
        case EPhase_Corner:
            record.m_drive =
                speed > allowed + 0.5f ? kSlowingBrake : (speed < allowed - 0.5f ? kHoldingThrottle : 0.0f);
            m_cornerSpeed = s >= m_path.CornerStart() ? std::max(m_cornerSpeed, speed) : m_cornerSpeed;
            if (s > m_path.CornerEnd())
                Begin(EPhase_Straighten, step);
            break;
        case EPhase_Straighten:
            record.m_drive = speed < kCornerSpeed ? kHoldingThrottle : 0.0f;
            if (step - m_phaseStart >= kStraightenSteps)
            {
                Begin(EPhase_Brake, step);
                m_headingAfter = heading;
                m_speedAtBrake = speed;
            }
            break;
        case EPhase_Brake:
            // Held on, the brake would reverse the car once it stands: it is let go at the stop.
            record.m_drive = -1.0f;
            if (GroundSpeed(*dynamics) < kStoppedSpeed)
            {
                m_brakeSteps = step - m_phaseStart;
                Begin(EPhase_Stopped, step);
            }
            break;
        case EPhase_Stopped:
            record.m_steer = 0.0f;
            record.m_handbrake = 1;
            m_fastestStopped = std::max(m_fastestStopped, GroundSpeed(*dynamics));
            break;
        }
        return record;
    }

    bool IsFinished() const override
    {
        return (m_phase == EPhase_Stopped && m_steps - m_phaseStart > kStoppedSteps) || m_steps > kStepLimit;
    }

    const DemoGroundData::Table& m_ground;
    RingRoadPath m_path;
    RingRoadSeen m_seen;
    EPhase m_phase = EPhase_Accelerate;
    int m_steps = 0;
    int m_phaseStart = 0;
    int m_highestGearAccelerating = 0;
    float m_fastest = 0.0f;
    float m_cornerSpeed = 0.0f;
    float m_headingBefore = 0.0f;
    float m_headingAfter = 0.0f;
    float m_speedAtBrake = 0.0f;
    int m_brakeSteps = -1;
    /// The fastest it moved once stopped, handbrake on.
    float m_fastestStopped = 0.0f;

private:
    /// The body's speed over the ground, m/s.
    static float GroundSpeed(const CarDynamics& dynamics)
    {
        Vector4 velocity;
        dynamics.GetVelocity(velocity);
        return std::hypot(velocity.x, velocity.z);
    }

    void Begin(EPhase phase, int step)
    {
        m_phase = phase;
        m_phaseStart = step;
    }
};
} // namespace

TEST(RingRoadDrive, FullThrottleFromRestRoundTheNextCornerOnTheRoadAndAFullBrakeToAStop)
{
    DemoGroundData::Table ground;
    std::string error;
    ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, ground, error)) << error;
    RingRoadScript script(ground);
    const LowRateDrawing lowRate;
    const ScriptedCarRun run = RunScriptedCarDrive(script, kRingRoadFrameLimit, kRingRoadSecondsPerFrame);

    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps, phase " << int(script.m_phase);
    ASSERT_EQ(script.m_phase, RingRoadScript::EPhase_Stopped);
    EXPECT_TRUE(run.m_engineRan);
    const RingRoadSeen& seen = script.m_seen;

    // From rest at full throttle the speed rises and the gearbox shifts up.
    EXPECT_NEAR(seen.m_firstSpeed, 0.0f, 0.1f) << "from rest";
    EXPECT_GT(script.m_fastest, 30.0f);
    EXPECT_GE(script.m_highestGearAccelerating, 3);

    // Round the corner: from west to north, about a quarter turn, at the speed it slowed to.
    EXPECT_NEAR(script.m_headingBefore, -kRingRoadQuarterTurn, 0.02f) << "west along the road";
    EXPECT_NEAR(std::remainder(script.m_headingAfter - script.m_headingBefore, 6.2831855f), kRingRoadQuarterTurn, 0.17f)
        << "a quarter turn to the north";
    EXPECT_GT(script.m_cornerSpeed, RingRoadScript::kCornerSpeed - 2.0f);
    EXPECT_LT(script.m_cornerSpeed, RingRoadScript::kCornerSpeed + 2.0f);

    // A full brake stops it within a few seconds.
    EXPECT_GT(script.m_speedAtBrake, RingRoadScript::kCornerSpeed - 2.0f);
    EXPECT_GT(script.m_brakeSteps, 0);
    EXPECT_LT(script.m_brakeSteps, 360);
    EXPECT_LT(script.m_fastestStopped, RingRoadScript::kStoppedSpeed) << "stays stopped";

    // Throughout: upright, on its wheels, and every touching wheel on the road.
    EXPECT_GT(seen.m_leastUpY, 0.9f);
    EXPECT_GE(seen.m_leastTouching, 3) << "at step " << seen.m_leastTouchingStep;
    EXPECT_EQ(seen.m_wheelsOffRoad, 0) << "first: " << seen.m_firstOffRoad;
}
