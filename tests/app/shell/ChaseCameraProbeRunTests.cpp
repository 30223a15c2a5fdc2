// The demo game run on the chase camera's probes, on the keys: the player backs its car at the
// parked car behind the start, steering its tail at it, so that the chase camera behind the car
// comes up against the parked car before the bumpers meet. The camera is pulled in front of the car
// and keeps clear of its skin: its least distance from the parked car's box is the probe's radius.
#include "characters/Character.h"
#include "control/player/HumanPlayer.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/session/DemoVehicleSpawner.h"
#include "physics/world/PhysicsBody.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kProbeRunSecondsPerFrame = 1.0 / 60.0;
constexpr int32_t kProbeRunSettleSteps = 60;
constexpr int32_t kProbeRunReverseSteps = 900;
/// The down arrow is held only below this speed, so the car backs slowly at the parked car.
constexpr float kProbeRunBackSpeed = 3.0f;
/// Nearer than this the chase camera was pulled in against the parked car.
constexpr float kProbeRunNearParked = 0.5f;
/// What the camera keeps off a car it is pulled in against (the probe ray's radius is 0.15).
constexpr float kProbeRunLeastClearance = 0.1f;

struct ProbeReverseSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Reverse,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_downHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    int32_t m_watched = 0;
    /// The least distance from the camera to the parked car's box over the run.
    float m_nearestParked = 1e9f;
};
ProbeReverseSeen s_probeReverse;

/// How far the point stands off the vehicle's collision shapes' box, taken in the body's own frame
/// (a knocked car's world box would be far larger than the car); 0 inside it, -1 with no body.
float ProbeClearanceOf(const VehicleBody* vehicle, const Vector4& point)
{
    const VehicleDynamics* const dynamics = vehicle != nullptr ? vehicle->GetDynamics() : nullptr;
    const PhysicsBody* const body = dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
    const ShapeSet* const shapes = body != nullptr ? body->GetShapeSet() : nullptr;
    if (shapes == nullptr)
        return -1.0f;
    Vector4 boxMin{kBoundsStart, kBoundsStart, kBoundsStart, 0.0f};
    Vector4 boxMax{-kBoundsStart, -kBoundsStart, -kBoundsStart, 0.0f};
    for (int32_t index = 0; index < int32_t(shapes->GetCount()); ++index)
        ShapeBounds(*shapes->GetShape(index), Matrix44::Identity(), boxMin, boxMax);
    const Matrix44& frame = body->GetTransform();
    const Vector4 offset = point.Subtract(frame.m_rows[3]);
    const float local[3] = {offset.Dot3(frame.m_rows[0]), offset.Dot3(frame.m_rows[1]), offset.Dot3(frame.m_rows[2])};
    const float low[3] = {boxMin.x, boxMin.y, boxMin.z};
    const float high[3] = {boxMax.x, boxMax.y, boxMax.z};
    float squared = 0.0f;
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        const float out = std::fmax(std::fmax(low[axis] - local[axis], local[axis] - high[axis]), 0.0f);
        squared += out * out;
    }
    return std::sqrt(squared);
}

class ProbeReverseScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ProbeReverseSeen& run = s_probeReverse;
        SessionController* const session = PlaySession();
        GameWorld* const world = GameWorld::Get();
        auto* const human = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
        auto* const player = human != nullptr ? dynamic_cast<Character*>(human->GetCharacter()) : nullptr;
        if (session == nullptr || player == nullptr || run.m_phase == ProbeReverseSeen::EPhase_Done)
            return;
        VehicleBody* const own = player->GetCurrentVehicle();
        VehicleBody* const parked = session->GetDemoVehicles().GetParkedCar();
        if (own == nullptr || parked == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        Vector4 other;
        parked->GetPosition(other);
        switch (run.m_phase)
        {
        case ProbeReverseSeen::EPhase_Settle:
            if (steps >= kProbeRunSettleSteps)
            {
                EmptyTheStreets();
                NextScriptPhase(run, steps, ProbeReverseSeen::EPhase_Reverse);
            }
            break;
        case ProbeReverseSeen::EPhase_Reverse:
        {
            Steer(run, *own, other);
            HoldScriptedKey(DemoKeys::kDown, run.m_downHeld, std::fabs(own->GetSpeed()) < kProbeRunBackSpeed);
            const Camera* const camera = GetCurrentCamera();
            if (camera != nullptr)
            {
                const Vector4 eye = camera->GetMatrix().m_rows[3];
                ++run.m_watched;
                run.m_nearestParked = std::fmin(run.m_nearestParked, ProbeClearanceOf(parked, eye));
            }
            if (in >= kProbeRunReverseSteps)
            {
                HoldScriptedKey(DemoKeys::kDown, run.m_downHeld, false);
                HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, false);
                HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, false);
                FinishScript(run, steps, ProbeReverseSeen::EPhase_Done);
            }
            break;
        }
        case ProbeReverseSeen::EPhase_Done:
            break;
        }
    }

private:
    /// Left or right held so that the car's tail heads for the target.
    static void Steer(ProbeReverseSeen& run, const VehicleBody& own, const Vector4& target)
    {
        Matrix44 car;
        own.GetMatrix(car);
        const float dx = target.x - car.m_rows[3].x;
        const float dz = target.z - car.m_rows[3].z;
        const Vector4 tail = car.m_rows[2].Scale3(-1.0f);
        const float turn = std::atan2(tail.z * dx - tail.x * dz, tail.x * dx + tail.z * dz);
        HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, turn > 0.06f);
        HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, turn < -0.06f);
    }
};
} // namespace

TEST(ChaseCameraProbeRun, BackingAtTheParkedCarKeepsTheCameraOutOfIt)
{
    s_probeReverse = ProbeReverseSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kProbeRunSecondsPerFrame), "4800",
                        [] { RegisterService(&CreateOnHeap<ProbeReverseScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const ProbeReverseSeen& run = s_probeReverse;
    ASSERT_EQ(run.m_phase, ProbeReverseSeen::EPhase_Done);
    EXPECT_GT(run.m_watched, kProbeRunReverseSteps / 2);
    // The camera came up against the parked car, and the fat probe kept it off the car's skin.
    EXPECT_LT(run.m_nearestParked, kProbeRunNearParked);
    EXPECT_GE(run.m_nearestParked, kProbeRunLeastClearance);
}
