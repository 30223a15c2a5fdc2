// The game camera in the demo game run: the player's car, driven by scripted control records with
// the demo's driver seated in it, is followed by the chase camera.
#include "control/camera/modes/ChaseCamera.h"
#include "control/camera/modes/MainCamera.h"
#include "control/camera/modes/VehicleCameraData.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kChaseRunSecondsPerFrame = 1.0 / 30.0;
/// Steps the camera has to make its mode after the car comes out.
constexpr int kChaseRunSettleSteps = 4;

/// Full throttle ahead; every step checks where the chase camera stands behind the car.
class ChaseFollowScript final : public CarDrivingScript
{
public:
    static constexpr int kSteps = 240;

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        m_steps = step + 1;
        Note(car, step);
        VehicleControlRecord record;
        record.m_drive = 1.0f;
        return record;
    }
    bool IsFinished() const override { return m_steps > kSteps; }

    void Note(VehicleBody& car, int step)
    {
        MainCamera* const camera = GetMainCamera();
        auto* const chase = camera != nullptr ? dynamic_cast<ChaseCamera*>(camera->GetPlayerMode()) : nullptr;
        if (step < kChaseRunSettleSteps)
            return;
        if (chase == nullptr)
        {
            ++m_stepsWithoutChase;
            return;
        }
        ++m_checkedSteps;
        Matrix44 carMatrix;
        car.GetMatrix(carMatrix);
        Matrix44 cameraMatrix;
        chase->GetMatrix(cameraMatrix);
        const Vector4 offset = cameraMatrix.m_rows[3].Subtract(carMatrix.m_rows[3]);
        m_greatestAlong = std::max(m_greatestAlong, offset.Dot3(carMatrix.m_rows[2]));
        const Vector4 lookPoint{carMatrix.m_rows[3].x, carMatrix.m_rows[3].y + VehicleCameraData::kCameraValue,
                                carMatrix.m_rows[3].z, 1.0f};
        const float distance = cameraMatrix.m_rows[3].Subtract(lookPoint).Length3();
        m_greatestExcess = std::max(m_greatestExcess, distance - chase->GetChaseDistance());
        if (step == kChaseRunSettleSteps)
            m_firstChaseDistance = chase->GetChaseDistance();
        m_lastChaseDistance = chase->GetChaseDistance();
    }

    int m_steps = 0;
    int m_checkedSteps = 0;
    int m_stepsWithoutChase = 0;
    float m_greatestAlong = -1000.0f;
    float m_greatestExcess = -1000.0f;
    float m_firstChaseDistance = 0.0f;
    float m_lastChaseDistance = 0.0f;
};

/// The demo tower south of the level start: its north face (z = −480 + 12) is the wall.
constexpr float kChaseWallZ = -468.0f;
constexpr float kChaseWallX = 40.0f;
/// Car centres nearer the wall than this put the camera's desired place (the chase distance behind
/// it) beyond the wall.
constexpr float kChaseNearWall = 5.0f;

/// Puts the car 8 m north of the tower's north face, facing north, then reverses it toward
/// the wall; every step notes where the camera stands against the wall and the car.
class ChaseWallScript final : public CarDrivingScript
{
public:
    static constexpr int kSteps = 200;

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        m_steps = step + 1;
        if (step == 0)
            PlaceFacingNorth(car);
        else if (step >= kChaseRunSettleSteps)
            Note(car);
        VehicleControlRecord record;
        record.m_drive = step > 10 ? -1.0f : 0.0f;
        return record;
    }
    bool IsFinished() const override { return m_steps > kSteps; }

    static void PlaceFacingNorth(VehicleBody& car)
    {
        VehicleDynamics* const dynamics = car.GetDynamics();
        PhysicsBody* const body = dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
        if (body == nullptr)
            return;
        const Vector4 at = body->GetTransform().m_rows[3];
        body->SetPositionAndOrientation(Vector4{kChaseWallX, at.y, kChaseWallZ + 8.0f, 1.0f}, Quaternion::Identity());
        body->SetLinearVelocity(Vector4{0.0f, 0.0f, 0.0f, 0.0f});
        body->SetAngularVelocity(Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    }

    void Note(VehicleBody& car)
    {
        MainCamera* const camera = GetMainCamera();
        auto* const chase = camera != nullptr ? dynamic_cast<ChaseCamera*>(camera->GetPlayerMode()) : nullptr;
        if (chase == nullptr)
            return;
        Matrix44 carMatrix;
        car.GetMatrix(carMatrix);
        Matrix44 cameraMatrix;
        chase->GetMatrix(cameraMatrix);
        ++m_checkedSteps;
        const float toCar = cameraMatrix.m_rows[3].Subtract(carMatrix.m_rows[3]).Length3();
        if (carMatrix.m_rows[3].z - kChaseWallZ < kChaseNearWall)
        {
            ++m_nearWallSteps;
            m_leastCameraZ = std::min(m_leastCameraZ, cameraMatrix.m_rows[3].z);
            m_greatestNearWallDistance = std::max(m_greatestNearWallDistance, toCar);
        }
        m_anchorDistance = chase->GetChaseDistance();
    }

    int m_steps = 0;
    int m_checkedSteps = 0;
    int m_nearWallSteps = 0;
    float m_leastCameraZ = 1000.0f;
    float m_greatestNearWallDistance = 0.0f;
    float m_anchorDistance = 0.0f;
};
} // namespace

TEST(ChaseCameraRun, ReversingTowardABuildingWallKeepsTheCameraOnTheCarsSideOfTheWall)
{
    ChaseWallScript script;
    const ScriptedCarRun run = RunScriptedCarDrive(script, "300", kChaseRunSecondsPerFrame);

    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps";
    ASSERT_GT(script.m_checkedSteps, 100);
    ASSERT_GT(script.m_nearWallSteps, 10) << "the car came near the wall";
    EXPECT_GE(script.m_leastCameraZ, kChaseWallZ - 1e-3f) << "the camera stays on the car's side of the wall";
    EXPECT_LT(script.m_greatestNearWallDistance, script.m_anchorDistance) << "near the wall it comes in";
}

TEST(ChaseCameraRun, TheChaseCameraStaysBehindTheDrivenCarNoFartherThanItsDistanceWhichWidensWithSpeed)
{
    ChaseFollowScript script;
    const ScriptedCarRun run = RunScriptedCarDrive(script, "400", kChaseRunSecondsPerFrame);

    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps";
    EXPECT_EQ(script.m_stepsWithoutChase, 0);
    EXPECT_GT(script.m_checkedSteps, ChaseFollowScript::kSteps - 2 * kChaseRunSettleSteps);
    EXPECT_LT(script.m_greatestAlong, 0.0f) << "behind the car on every step";
    EXPECT_LE(script.m_greatestExcess, 0.01f) << "never farther than the chase distance";
    EXPECT_GT(script.m_lastChaseDistance, script.m_firstChaseDistance) << "the distance widens with speed";
}

