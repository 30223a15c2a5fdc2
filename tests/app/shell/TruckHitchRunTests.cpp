// The demo game run with the demo's truck driven by scripted control records: it reverses slowly
// onto its trailer, which couples on the touch, pulls the trailer forward 20 m with the two hitch
// points together, and lets it go on the action control.
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "tests/support/app/RunDrawingRate.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/TrailerVehicle.h"
#include "vehicles/bodies/VehicleHitchMessages.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kTruckHitchSecondsPerFrame = 1.0 / 30.0;
// At 1/30 s a frame, 900 frames give the whole script 30 s of game time.
constexpr const char* kTruckHitchFrameLimit = "900";
/// The reverse gives up after this many world steps without coupling.
constexpr int kTruckHitchReverseSteps = 1200;
constexpr float kTruckHitchPull = 20.0f;

// The vehicle must have a definition, since its locator is read without a check. The locator is in
// the vehicle's own space; w is set to 1 so that it transforms as a point and takes the vehicle's
// position as well as its rotation.
Vector4 WorldHitchPoint(const VehicleBody& vehicle)
{
    Matrix44 matrix;
    vehicle.GetMatrix(matrix);
    Vector4 local = vehicle.GetDefinition()->GetHitchLocator().m_position;
    local.w = 1.0f;
    return matrix.TransformPoint(local);
}

// Height is left out, so a gap of (3, 2, 4) counts as 5 m and a vertical offset between two points
// never shows.
float PlaneDistance(const Vector4& a, const Vector4& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

/// Whether the vehicle and its physics body both use the shape set.
bool CollidesByShape(const VehicleBody& vehicle, const ShapeSet* shapes)
{
    // Missing dynamics, a missing body or a null shape set all give false, so two nulls never pass
    // as a match.
    const VehicleDynamics* const dynamics = vehicle.GetDynamics();
    const PhysicsBody* const body = dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
    return shapes != nullptr && body != nullptr && body->GetShapeSet() == shapes &&
           vehicle.GetCollisionShapeInUse() == shapes;
}

/// Reverse until coupled, pull forward 20 m, then the action control once.
class TruckHitchScript final : public CarDrivingScript
{
public:
    enum EPhase
    {
        EPhase_Reverse,
        EPhase_Pull,
        EPhase_Release,
        EPhase_Done,
    };

    // Drive uses m_trailer unchecked, so it relies on a truck being returned only after the
    // trailer was found.
    VehicleBody* PickVehicle() override
    {
        m_trailer = DemoVehicles::FindTrailer();
        // The truck is driven only once both stand.
        return m_trailer != nullptr ? DemoVehicles::FindTruck() : nullptr;
    }

    // Each call handles one phase, and a phase change takes effect on the next call. The record
    // starts zeroed each time, so a step that sets nothing, such as the one that first sees the
    // coupling, returns no drive and no action.
    VehicleControlRecord Drive(VehicleBody& truck, int step) override
    {
        VehicleControlRecord record{};
        Vector4 velocity;
        truck.GetVelocity(velocity);
        const float speed = std::sqrt(velocity.Dot3(velocity));
        switch (m_phase)
        {
        case EPhase_Reverse:
            // Taken before the hitch test, so the step that finds the truck coupled counts towards
            // the peak too.
            m_reverseSpeed = std::max(m_reverseSpeed, speed);
            if (truck.IsHitched())
            {
                m_coupled = true;
                m_couplingSpeed = speed;
                m_pullStart = truck.GetPositionValue();
                m_phase = EPhase_Pull;
            }
            else if (step > kTruckHitchReverseSteps)
            {
                // Giving up leaves m_coupled false, which is how the test tells this end from a
                // completed run.
                m_phase = EPhase_Done;
            }
            else
            {
                record.m_drive = -0.5f;
                record.m_reversing = 1;
            }
            break;
        case EPhase_Pull:
            // Keeps the widest gap of the pull, including the step on which the pull ends.
            m_hitchGap = std::max(m_hitchGap, PlaneDistance(WorldHitchPoint(truck), WorldHitchPoint(*m_trailer)));
            m_pulled = PlaneDistance(truck.GetPositionValue(), m_pullStart);
            // Once false this stays false, so a coupling lost for a single step still fails the
            // run.
            m_stillCoupled = m_stillCoupled && truck.IsHitched() && m_trailer->IsHitched();
            {
                auto* const trailer = dynamic_cast<TrailerVehicle*>(m_trailer);
                m_coupledShapeHeld =
                    m_coupledShapeHeld && trailer != nullptr && CollidesByShape(*trailer, trailer->GetCoupledShape());
            }
            if (m_pulled >= kTruckHitchPull)
            {
                m_trailerPulled = PlaneDistance(m_trailer->GetPositionValue(), m_trailerStart);
                m_phase = EPhase_Release;
                // The action is set on this step alone, as the next call starts from a fresh
                // record.
                record.m_action = 1;
                break;
            }
            if (m_pulled == 0.0f)
                m_trailerStart = m_trailer->GetPositionValue();
            record.m_drive = 0.6f;
            break;
        case EPhase_Release:
            // Read once, on the call after the action, with no further waiting: both vehicles must
            // already be unhitched by then.
            m_released = !truck.IsHitched() && !m_trailer->IsHitched();
            m_freeShapeBack = CollidesByShape(*m_trailer, m_trailer->GetDefinition()->GetCollisionShape());
            m_phase = EPhase_Done;
            break;
        case EPhase_Done:
            break;
        }
        return record;
    }

    // True after a give-up as well as after the release, so it does not by itself mean success.
    bool IsFinished() const override { return m_phase == EPhase_Done; }

    EPhase m_phase = EPhase_Reverse;
    VehicleBody* m_trailer = nullptr;
    bool m_coupled = false;
    // Starts true and is only ever cleared, so it means something only if the pull phase ran.
    bool m_stillCoupled = true;
    bool m_released = false;
    /// The trailer collided by its coupled shape on every step of the pull, and by its free shape
    /// once let go.
    bool m_coupledShapeHeld = true;
    bool m_freeShapeBack = false;
    float m_reverseSpeed = 0.0f;
    float m_couplingSpeed = 0.0f;
    float m_hitchGap = 0.0f;
    float m_pulled = 0.0f;
    float m_trailerPulled = 0.0f;
    Vector4 m_pullStart{};
    Vector4 m_trailerStart{};
};
} // namespace

TEST(TruckHitchRun, TheTruckReversesOntoItsTrailerPullsIt20MetresAndLetsItGoOnTheAction)
{
    TruckHitchScript script;
    const LowRateDrawing lowRate;
    const ScriptedCarRun run = RunScriptedCarDrive(script, kTruckHitchFrameLimit, kTruckHitchSecondsPerFrame);
    ASSERT_TRUE(run.m_engineRan);
    // Stops the test here when the truck never coupled, because the pull's values would then still
    // be their defaults.
    ASSERT_TRUE(script.m_coupled) << "reversed at most " << script.m_reverseSpeed << " m/s";
    EXPECT_LT(script.m_reverseSpeed, 5.0f);
    EXPECT_LT(script.m_couplingSpeed, 5.0f);
    EXPECT_TRUE(run.m_finished) << "pulled " << script.m_pulled << " m";
    // The pull ends on the first step at or past 20 m, so the distance may overshoot slightly.
    EXPECT_GE(script.m_pulled, kTruckHitchPull);
    EXPECT_TRUE(script.m_stillCoupled);
    EXPECT_LT(script.m_hitchGap, 0.25f) << "the hitch points stay together";
    EXPECT_GT(script.m_trailerPulled, 0.9f * kTruckHitchPull) << "the trailer came along";
    EXPECT_TRUE(script.m_released);
    EXPECT_TRUE(script.m_coupledShapeHeld) << "coupled, the trailer collides by its bed alone";
    EXPECT_TRUE(script.m_freeShapeBack) << "let go, it has its free shape back";
}
