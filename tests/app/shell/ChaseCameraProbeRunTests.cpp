// The demo game run on the chase camera's probes, on the keys: the player drives its car west past
// the lamp post at the inner kerb ahead of the start, then backs at the post, steering its tail at
// it, so that the chase camera behind the car comes up against the post before the bumper does.
// The camera rides higher than any demo car's roof, so a car behind never meets its probe on level
// ground; the post, taller than the camera, does. The camera is pulled in front of the post and
// keeps clear of its skin: its least distance from the post's box is the probe's radius.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PlayerCar.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kProbeRunSecondsPerFrame = 1.0 / 60.0;
constexpr int32_t kProbeRunSettleSteps = 60;
constexpr int32_t kProbeRunPhaseLimit = 900;
/// The lamp post at the inner kerb ahead of the start (the builder's city table): its middle and
/// its half width across.
constexpr float kProbeRunPostX = -24.0f;
constexpr float kProbeRunPostZ = -417.0f;
constexpr float kProbeRunPostHalf = 0.12f;
/// The car drives west until this far past the post, the up arrow held only below the drive speed.
constexpr float kProbeRunPastPost = 10.0f;
constexpr float kProbeRunDriveSpeed = 10.0f;
/// The car counts as stopped below this speed.
constexpr float kProbeRunStopped = 0.3f;
/// The down arrow is held only below this speed, so the car backs slowly at the post; the run ends
/// with the car's middle this near the post, its bumper short of it.
constexpr float kProbeRunBackSpeed = 2.5f;
constexpr float kProbeRunStopShort = 3.2f;
/// Nearer than this the chase camera was pulled in against the post.
constexpr float kProbeRunNearPost = 0.5f;
/// What the camera keeps off a post it is pulled in against (the probe ray's radius is 0.15).
constexpr float kProbeRunLeastClearance = 0.1f;

struct ProbeReverseSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_DrivePast,
        EPhase_Stop,
        EPhase_Reverse,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    int32_t m_watched = 0;
    /// The car's middle from the post as the run ended.
    float m_carFromPost = 1e9f;
    /// The least distance from the camera to the post's box over the reverse.
    float m_nearestPost = 1e9f;
};
ProbeReverseSeen s_probeReverse;

const Vector4 kProbeRunPost{kProbeRunPostX, 0.0f, kProbeRunPostZ, 1.0f};

float GroundDistanceToPost(const Vector4& point)
{
    return std::hypot(point.x - kProbeRunPostX, point.z - kProbeRunPostZ);
}

/// How far the point stands off the post's box (square across, taller than any camera).
float PostClearanceOf(const Vector4& point)
{
    const float dx = std::fmax(std::fabs(point.x - kProbeRunPostX) - kProbeRunPostHalf, 0.0f);
    const float dz = std::fmax(std::fabs(point.z - kProbeRunPostZ) - kProbeRunPostHalf, 0.0f);
    return std::hypot(dx, dz);
}

class ProbeReverseScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ProbeReverseSeen& run = s_probeReverse;
        SessionController* const session = PlaySession();
        VehicleBody* const own = PlayersCar();
        if (session == nullptr || own == nullptr || run.m_phase == ProbeReverseSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        Vector4 at;
        own->GetPosition(at);
        const float speed = own->GetSpeed();
        switch (run.m_phase)
        {
        case ProbeReverseSeen::EPhase_Settle:
            if (steps >= kProbeRunSettleSteps)
            {
                EmptyTheStreets();
                NextScriptPhase(run, steps, ProbeReverseSeen::EPhase_DrivePast);
            }
            break;
        case ProbeReverseSeen::EPhase_DrivePast:
            HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, speed < kProbeRunDriveSpeed);
            if (at.x < kProbeRunPostX - kProbeRunPastPost)
            {
                HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
                NextScriptPhase(run, steps, ProbeReverseSeen::EPhase_Stop);
            }
            else if (in > kProbeRunPhaseLimit)
                Finish(run, steps);
            break;
        case ProbeReverseSeen::EPhase_Stop:
            // The down arrow brakes a car rolling forward.
            HoldScriptedKey(DemoKeys::kDown, run.m_downHeld, speed > kProbeRunStopped);
            if (speed <= kProbeRunStopped)
                NextScriptPhase(run, steps, ProbeReverseSeen::EPhase_Reverse);
            else if (in > kProbeRunPhaseLimit)
                Finish(run, steps);
            break;
        case ProbeReverseSeen::EPhase_Reverse:
        {
            Steer(run, *own, kProbeRunPost);
            HoldScriptedKey(DemoKeys::kDown, run.m_downHeld, std::fabs(speed) < kProbeRunBackSpeed);
            if (const Camera* const camera = GetCurrentCamera())
            {
                ++run.m_watched;
                run.m_nearestPost = std::fmin(run.m_nearestPost, PostClearanceOf(camera->GetMatrix().m_rows[3]));
            }
            if (GroundDistanceToPost(at) < kProbeRunStopShort || in > kProbeRunPhaseLimit)
                Finish(run, steps);
            break;
        }
        case ProbeReverseSeen::EPhase_Done:
            break;
        }
        run.m_carFromPost = GroundDistanceToPost(at);
    }

private:
    static void Finish(ProbeReverseSeen& run, int32_t steps)
    {
        HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
        HoldScriptedKey(DemoKeys::kDown, run.m_downHeld, false);
        HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, false);
        HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, false);
        FinishScript(run, steps, ProbeReverseSeen::EPhase_Done);
    }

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

TEST(ChaseCameraProbeRun, BackingAtALampPostKeepsTheCameraInFrontOfIt)
{
    s_probeReverse = ProbeReverseSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kProbeRunSecondsPerFrame), "4800", [] {
        RegisterService(&CreateOnHeap<ProbeReverseScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    const ProbeReverseSeen& run = s_probeReverse;
    ASSERT_EQ(run.m_phase, ProbeReverseSeen::EPhase_Done);
    ASSERT_LT(run.m_carFromPost, kProbeRunStopShort) << "the car backed up to the post";
    EXPECT_GT(run.m_watched, 0);
    // The camera came up against the post, and the fat probe kept it off the post's skin.
    EXPECT_LT(run.m_nearestPost, kProbeRunNearPost);
    EXPECT_GE(run.m_nearestPost, kProbeRunLeastClearance);
}
