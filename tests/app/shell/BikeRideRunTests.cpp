// The demo game run with the demo motorbike ridden by scripted control records: away from its stand
// north of the start, ten seconds round a circle, then at full throttle south across the ring road
// into the wall of the tower beyond it, which throws the rider off; the bike then comes to lie still.
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "tests/support/app/RunDrawingRate.h"
#include "core/app/seams/CharacterInterface.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/dynamics/MotorbikeDynamics.h"
#include "world/seams/VehicleAudioSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kBikeRideSecondsPerFrame = 1.0 / 30.0;
constexpr const char* kBikeRideFrameLimit = "2000";
/// Where the circle is ridden and the point in the tower's north wall the bike is aimed at.
constexpr float kBikeCircleX = -4.0f;
constexpr float kBikeCircleZ = -370.0f;
/// Where the run-up to the wall starts: north of the tower, clear of the cars at the start.
constexpr float kBikeRunUpX = 40.0f;
constexpr float kBikeRunUpZ = -355.0f;
/// The player's controls (physics level 1) pass through the launch assist, which triples them.
constexpr float kBikeGentleThrottle = 0.06f;
constexpr float kBikeWallX = 40.0f;
constexpr float kBikeWallZ = -475.0f;
/// The tower's north face.
constexpr float kBikeWallFaceZ = -468.0f;
constexpr int kBikeCircleSteps = 1200;
/// The first second of the circle settles the lean; the rest is checked.
constexpr int kBikeCircleSettleSteps = 120;

int s_bikeCrashSounds = 0;

/// The rider the script seats on the bike: he hears how his ride ends.
class BikeRunRider final : public IdleCharacter
{
public:
    void RequestVehicleAction(int32_t event, int32_t a, int32_t b) override
    {
        ++m_events;
        m_lastEvent = event;
        m_lastA = a;
        m_lastB = b;
    }
    int m_events = 0;
    int32_t m_lastEvent = -1;
    int32_t m_lastA = -1;
    int32_t m_lastB = -1;
};

/// Rides the demo bike: to the circle's place, round it, then into the wall; and notes what it saw.
class BikeRideScript final : public CarDrivingScript
{
public:
    enum EPhase
    {
        EPhase_ToCircle,
        EPhase_Circle,
        EPhase_ToRunUp,
        EPhase_ToWall,
        EPhase_Thrown,
        EPhase_Done,
    };

    VehicleBody* PickVehicle() override { return DemoVehicles::FindBike(); }
    bool IsFinished() const override { return m_phase == EPhase_Done; }

    VehicleControlRecord Drive(VehicleBody& vehicle, int /*step*/) override
    {
        auto* const bike = dynamic_cast<MotorbikeDynamics*>(vehicle.GetDynamics());
        VehicleControlRecord record;
        if (bike == nullptr)
        {
            m_phase = EPhase_Done;
            return record;
        }
        m_isMotorbike = true;
        if (vehicle.GetOccupantAtWheel() == nullptr && m_phase != EPhase_Done)
            vehicle.SetOccupantAtWheel(&m_rider, 0);
        Matrix44 matrix;
        bike->GetMatrix(matrix);
        const Vector4& position = matrix.m_rows[3];
        Vector4 velocity;
        bike->GetVelocity(velocity);
        const int32_t state = bike->GetBalanceState();
        m_worstUpY =
            std::min(m_worstUpY, m_phase == EPhase_Circle && m_circleSteps > kBikeCircleSettleSteps ? matrix.m_rows[1].y
                                                                                                    : m_worstUpY);

        switch (m_phase)
        {
        case EPhase_ToCircle:
            record = Toward(*bike, matrix, kBikeCircleX, kBikeCircleZ, kBikeGentleThrottle);
            if (std::hypot(position.x - kBikeCircleX, position.z - kBikeCircleZ) < 4.0f)
                m_phase = EPhase_Circle;
            break;
        case EPhase_Circle:
            record.m_drive = kBikeGentleThrottle;
            record.m_steer = 0.5f;
            m_headingTurned += std::fabs(bike->GetHeading() - m_previousHeading) < 1.0f
                                   ? bike->GetHeading() - m_previousHeading
                                   : 0.0f;
            if (m_circleSteps > kBikeCircleSettleSteps)
            {
                // The bike leans toward the circle's middle: its up axis tilts the way the turn pulls
                // it (the yaw rate crossed with the velocity).
                Vector4 spin;
                bike->GetPhysicsBody()->CopyAngularVelocity(spin);
                const Vector4 inward = Vector4{spin.y * velocity.z, 0.0f, -spin.y * velocity.x, 0.0f};
                const Vector4 tilt = Vector4{matrix.m_rows[1].x, 0.0f, matrix.m_rows[1].z, 0.0f};
                ++m_circleChecked;
                if (tilt.Dot3(inward) > 0.0f && std::hypot(tilt.x, tilt.z) > 0.05f)
                    ++m_leaningInward;
                m_circleStates |= 1u << uint32_t(state);
            }
            if (++m_circleSteps >= kBikeCircleSteps)
                m_phase = EPhase_ToRunUp;
            break;
        case EPhase_ToRunUp:
            record = Toward(*bike, matrix, kBikeRunUpX, kBikeRunUpZ, kBikeGentleThrottle);
            if (std::hypot(position.x - kBikeRunUpX, position.z - kBikeRunUpZ) < 5.0f)
                m_phase = EPhase_ToWall;
            break;
        case EPhase_ToWall:
            m_impactSpeed = std::max(m_impactSpeed, bike->GetForwardSpeed());
            record = Toward(*bike, matrix, kBikeWallX, kBikeWallZ, 1.0f);
            if (state == MotorbikeDynamics::EBalance_Thrown)
            {
                m_thrownAt = position;
                m_forwardLimit = bike->GetHandlingInUse().GetFloat(128);
                m_phase = EPhase_Thrown;
            }
            break;
        case EPhase_Thrown:
            if (state == MotorbikeDynamics::EBalance_Lying)
            {
                m_lay = true;
                m_phase = EPhase_Done;
                vehicle.SetOccupantAtWheel(nullptr, 0);
            }
            break;
        default:
            break;
        }
        m_previousHeading = bike->GetHeading();
        return record;
    }

    /// Steers toward a point: the heading grows to the right, and a positive steer turns left.
    static VehicleControlRecord Toward(const MotorbikeDynamics& bike, const Matrix44& matrix, float x, float z,
                                       float drive)
    {
        VehicleControlRecord record;
        const Vector4& position = matrix.m_rows[3];
        float error = std::atan2(x - position.x, z - position.z) - bike.GetHeading();
        while (error > 3.1415927f)
            error -= 6.2831855f;
        while (error < -3.1415927f)
            error += 6.2831855f;
        record.m_steer = std::clamp(-2.0f * error, -1.0f, 1.0f);
        record.m_drive = drive;
        return record;
    }

    EPhase m_phase = EPhase_ToCircle;
    bool m_isMotorbike = false;
    int m_circleSteps = 0;
    int m_circleChecked = 0;
    int m_leaningInward = 0;
    uint32_t m_circleStates = 0;
    float m_headingTurned = 0.0f;
    float m_previousHeading = 0.0f;
    float m_worstUpY = 1.0f;
    float m_impactSpeed = 0.0f;
    float m_forwardLimit = 0.0f;
    Vector4 m_thrownAt{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_lay = false;
    BikeRunRider m_rider;
};
} // namespace

TEST(BikeRideRun, TheBikeRidesACircleUprightLeaningInwardThenAWallThrowsItsRider)
{
    s_bikeCrashSounds = 0;
    SetRiderCrashSoundPlayer([](const Vector4&) { ++s_bikeCrashSounds; });
    BikeRideScript script;
    const LowRateDrawing lowRate;
    const ScriptedCarRun run = RunScriptedCarDrive(script, kBikeRideFrameLimit, kBikeRideSecondsPerFrame);
    SetRiderCrashSoundPlayer(nullptr);

    ASSERT_TRUE(script.m_isMotorbike) << "the demo's bike runs on the motorbike dynamics";
    ASSERT_GE(script.m_circleSteps, kBikeCircleSteps) << "the circle was ridden";
    // Ten seconds round: upright, ridden throughout, turning, and leaning into the turn.
    EXPECT_GT(script.m_worstUpY, 0.9f);
    EXPECT_EQ(script.m_circleStates, 1u << MotorbikeDynamics::EBalance_Riding);
    EXPECT_GT(std::fabs(script.m_headingTurned), 6.2831855f) << "at least one full turn";
    EXPECT_GT(script.m_leaningInward, script.m_circleChecked * 9 / 10);
    // The wall: faster than the forward limit, the rider thrown there, then the bike lying still.
    EXPECT_GT(script.m_impactSpeed, script.m_forwardLimit);
    EXPECT_GT(script.m_forwardLimit, 0.0f);
    EXPECT_NEAR(script.m_thrownAt.z, kBikeWallFaceZ, 3.0f) << "thrown at the tower's wall";
    EXPECT_TRUE(script.m_lay) << "state 1, then 2";
    // The rider heard it once, (4, 0, 0), and his crash sound played.
    EXPECT_EQ(script.m_rider.m_events, 1);
    EXPECT_EQ(script.m_rider.m_lastEvent, 4);
    EXPECT_EQ(script.m_rider.m_lastA, 0);
    EXPECT_EQ(s_bikeCrashSounds, 1);
    EXPECT_TRUE(run.m_finished);
}
