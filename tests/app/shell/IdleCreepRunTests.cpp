// The demo game run with the player's car at the start and the streets empty, driven at the player's
// keys: with no key held the engine idles in gear and gives no drive, so the car stands; after a
// short drive on the up arrow to a walking pace and the key let go, nothing drives the car on and
// the tyres' hold brings it to a stop.
#include "tests/support/app/DemoKeys.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "tests/support/app/RunDrawingRate.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double kCreepSecondsPerFrame = 1.0 / 30.0;
constexpr const char* kCreepFrameLimit = "3600";
/// World steps standing with no key held, and rolling after the key is let go.
constexpr int kCreepStandSteps = 1200;
constexpr int kCreepRollSteps = 3600;
/// The up arrow is held until the car runs this fast, metres a second.
constexpr float kCreepDriveSpeed = 3.0f;
constexpr int kCreepDriveLimitSteps = 1200;

class IdleCreepScript final : public CarDrivingScript
{
public:
    bool DrivesByKeys() const override { return true; }
    bool IsFinished() const override { return m_done; }

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        const float speed = std::fabs(car.GetDynamics()->GetForwardSpeed());
        Matrix44 matrix;
        car.GetMatrix(matrix);
        if (step == 0)
            m_start = matrix.m_rows[3];
        if (step < kCreepStandSteps)
        {
            m_fastestStanding = std::max(m_fastestStanding, speed);
            m_standingMove = matrix.m_rows[3].Subtract(m_start).Length3();
            return {};
        }
        if (m_releaseStep < 0)
        {
            const bool fastEnough = speed >= kCreepDriveSpeed || step >= kCreepStandSteps + kCreepDriveLimitSteps;
            HoldScriptedKey(DemoKeys::kUp, m_upHeld, !fastEnough);
            m_fastestDriven = std::max(m_fastestDriven, speed);
            if (fastEnough)
                m_releaseStep = step;
            return {};
        }
        const int rolled = step - m_releaseStep;
        if (rolled % 120 == 0)
            m_speeds.push_back(speed);
        // The last sixth of the roll: the car stands again.
        if (rolled > kCreepRollSteps * 5 / 6)
            m_fastestAtTheEnd = std::max(m_fastestAtTheEnd, speed);
        m_done = rolled >= kCreepRollSteps;
        return {};
    }

    Vector4 m_start{};
    float m_fastestStanding = 0.0f;
    float m_standingMove = 0.0f;
    float m_fastestDriven = 0.0f;
    float m_fastestAtTheEnd = 0.0f;
    int m_releaseStep = -1;
    std::vector<float> m_speeds;

private:
    bool m_upHeld = false;
    bool m_done = false;
};
} // namespace

TEST(IdleCreepRun, WithNoKeyHeldTheIdlingCarStandsAndAfterADriveRollsToAStop)
{
    IdleCreepScript script;
    const LowRateDrawing lowRate;
    const ScriptedCarRun run = RunScriptedCarDrive(script, kCreepFrameLimit, kCreepSecondsPerFrame);

    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps";
    EXPECT_TRUE(run.m_engineRan);
    EXPECT_LT(script.m_fastestStanding, 0.1f) << "no key held: the idling engine does not move the car";
    EXPECT_LT(script.m_standingMove, 0.1f);
    EXPECT_GE(script.m_fastestDriven, kCreepDriveSpeed) << "the up arrow drives it";
    std::string speeds;
    for (const float speed : script.m_speeds)
        speeds += std::to_string(speed) + " ";
    EXPECT_LT(script.m_fastestAtTheEnd, 0.3f) << "the key let go, it rolls to a stop; each second: " << speeds;
}
