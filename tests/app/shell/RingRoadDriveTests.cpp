// The demo game run with the player's car driven by scripted control records, handed to it through
// ApplyControls on every world step, along the ring road that the start lies on.
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "vehicles/dynamics/CarDynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kRingRoadSecondsPerFrame = 1.0 / 30.0;
/// A wheel touches the ground when its suspension is compressed above this.
constexpr float kRingRoadTouchCompression = 0.001f;

/// The least up y, the least count of touching wheels and the highest gear seen while driving.
struct RingRoadSeen
{
    float m_leastUpY = 1.0f;
    int m_leastTouching = CarDynamics::kWheelSlots;
    int m_highestGear = 0;
    float m_firstSpeed = 0.0f;
    float m_lastSpeed = 0.0f;
    Vector4 m_start;
    Vector4 m_last;
    float m_lastHeading = 0.0f;

    void Note(VehicleBody& car, const CarDynamics& dynamics, int step)
    {
        Matrix44 matrix;
        car.GetMatrix(matrix);
        int touching = 0;
        for (int slot = 0; slot < CarDynamics::kWheelSlots; ++slot)
        {
            const WheelState* const wheel = dynamics.GetWheel(slot);
            touching +=
                wheel != nullptr && dynamics.IsWheelPresent(slot) && wheel->m_compression > kRingRoadTouchCompression
                    ? 1
                    : 0;
        }
        if (step == 0)
        {
            m_start = matrix.m_rows[3];
            m_firstSpeed = dynamics.GetForwardSpeed();
        }
        m_leastUpY = std::min(m_leastUpY, matrix.m_rows[1].y);
        // The car is set down a little above its wheels' rest: it has a few steps to settle.
        if (step >= kSettleSteps)
            m_leastTouching = std::min(m_leastTouching, touching);
        m_highestGear = std::max(m_highestGear, int(dynamics.GetGearbox().GetGear()));
        m_lastSpeed = dynamics.GetForwardSpeed();
        m_last = matrix.m_rows[3];
        m_lastHeading = car.GetHeading();
    }

    static constexpr int kSettleSteps = 24;
};

/// Full throttle from rest for a fixed number of world steps, straight ahead.
class FullThrottleScript final : public CarDrivingScript
{
public:
    static constexpr int kSteps = 480;

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        if (const auto* dynamics = dynamic_cast<const CarDynamics*>(car.GetDynamics()))
            m_seen.Note(car, *dynamics, step);
        m_steps = step + 1;
        VehicleControlRecord record;
        record.m_drive = 1.0f;
        return record;
    }
    bool IsFinished() const override { return m_steps > kSteps; }

    RingRoadSeen m_seen;
    int m_steps = 0;
};
} // namespace

TEST(RingRoadDrive, FromRestAtFullThrottleThePlayersCarPullsAwayAlongTheRoadAndShiftsUp)
{
    FullThrottleScript script;
    const ScriptedCarRun run = RunScriptedCarDrive(script, "400", kRingRoadSecondsPerFrame);

    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps";
    EXPECT_TRUE(run.m_engineRan);
    const RingRoadSeen& seen = script.m_seen;
    EXPECT_NEAR(seen.m_firstSpeed, 0.0f, 0.1f) << "from rest";
    EXPECT_GT(seen.m_lastSpeed, 20.0f);
    EXPECT_GE(seen.m_highestGear, 3);
    // West along the road's centre line, where the start lies.
    EXPECT_LT(seen.m_last.x, seen.m_start.x - 50.0f);
    EXPECT_NEAR(seen.m_last.z, seen.m_start.z, 1.0f);
    EXPECT_GT(seen.m_leastUpY, 0.9f);
    EXPECT_GE(seen.m_leastTouching, 3);
}
