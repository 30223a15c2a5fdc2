// The demo game run of the camera when the player leaves its car, from the title in "Then": the up
// arrow takes the red car west along the start's road, the car swings to the right while the down
// arrow brings it to rest away from the start, and F gets the player out. For five seconds from the
// press the camera's eye never stands within any vehicle's drawn body, as its render model bounds
// it (the roof stands well above the chassis the physics knows).
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitleStart.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleDrawnBounds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
constexpr int32_t kOutStepsPerSecond = 120;
constexpr float kOutRestSpeed = 0.14f;
constexpr int32_t kOutTap = 8;
constexpr float kOutRoadZ = -424.0f;
/// How far west the car is driven before it swings, and how far aside the swing aims.
constexpr float kOutDriveReach = 40.0f;
constexpr float kOutSwingAhead = 12.0f;
constexpr float kOutSwingAside = 4.0f;
constexpr float kOutDriveSpeed = 10.0f;
constexpr int32_t kOutWatchSteps = 5 * kOutStepsPerSecond;

enum EOutPhase
{
    EOutPhase_Title,
    EOutPhase_Drive,
    EOutPhase_Swing,
    EOutPhase_Exit,
    EOutPhase_Done,
};

struct OutSeen
{
    EOutPhase m_phase = EOutPhase_Title;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    float m_turned = 0.0f;
    float m_fromStart = 0.0f;
    int32_t m_onFootAt = -1;
    int32_t m_watched = 0;
    int32_t m_measured = 0;
    int32_t m_inside = 0;
    std::string m_firstInside;
    /// How far the eye stood from the player, across the ground, at the last watched step.
    float m_eyeToPlayer = 0.0f;
    bool m_quitPosted = false;
};
OutSeen s_out;
std::unique_ptr<TitleStart> s_outStart;

/// Whether a world point lies within the vehicle's drawn body; `measured` tells whether its bounds
/// were known.
bool InsideDrawnBody(const VehicleBody& vehicle, const Vector4& point, bool& measured)
{
    Vector4 low;
    Vector4 high;
    measured = GetVehicleDrawnBounds(vehicle, low, high);
    if (!measured)
        return false;
    Matrix44 matrix;
    vehicle.GetMatrix(matrix);
    const Vector4 d = point.Subtract(matrix.m_rows[3]);
    const float x = d.Dot3(matrix.m_rows[0]);
    const float y = d.Dot3(matrix.m_rows[1]);
    const float z = d.Dot3(matrix.m_rows[2]);
    return x > low.x && x < high.x && y > low.y && y < high.y && z > low.z && z < high.z;
}

class OutScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        OutSeen& run = s_out;
        s_outStart->Update();
        SessionController* const session = PlaySession();
        CharacterInterface* const player = PlayersCharacter();
        if (!s_outStart->InPlay() || session == nullptr || player == nullptr || run.m_phase == EOutPhase_Done ||
            session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        if (m_car != nullptr)
            m_car->GetPosition(m_at);
        switch (run.m_phase)
        {
        case EOutPhase_Title:
            m_car = PlayersCar();
            if (m_car != nullptr)
            {
                m_car->GetPosition(m_start);
                m_heading = m_car->GetForward();
                NextScriptPhase(run, steps, EOutPhase_Drive);
            }
            break;
        case EOutPhase_Drive:
            HoldScriptedKey(DemoKeys::kUp, m_keys.m_up, Speed() < kOutDriveSpeed);
            SteerOnKeysTowards(*m_car, m_at.x - 60.0f, kOutRoadZ, m_keys.m_left, m_keys.m_right);
            if (FromStart() > kOutDriveReach)
            {
                m_keys.Release();
                m_swingTo = Vector4{m_at.x - kOutSwingAhead, 0.0f, m_at.z + kOutSwingAside, 1.0f};
                NextScriptPhase(run, steps, EOutPhase_Swing);
            }
            else if (in > 30 * kOutStepsPerSecond)
                Fail(steps);
            break;
        case EOutPhase_Swing:
            // Turning towards the point aside while the brake brings the car to rest at an angle.
            SteerOnKeysTowards(*m_car, m_swingTo.x, m_swingTo.z, m_keys.m_left, m_keys.m_right);
            HoldScriptedKey(DemoKeys::kDown, m_down, in > kOutStepsPerSecond / 2 && Speed() > kOutRestSpeed);
            if (in > kOutStepsPerSecond && Speed() < kOutRestSpeed)
            {
                m_keys.Release();
                HoldScriptedKey(DemoKeys::kDown, m_down, false);
                const Vector4 forward = m_car->GetForward();
                run.m_turned = std::acos(std::clamp(forward.x * m_heading.x + forward.z * m_heading.z, -1.0f, 1.0f));
                run.m_fromStart = FromStart();
                NextScriptPhase(run, steps, EOutPhase_Exit);
            }
            else if (in > 20 * kOutStepsPerSecond)
                Fail(steps);
            break;
        case EOutPhase_Exit:
            HoldScriptedKey(DemoKeys::kF, m_f, in < kOutTap);
            if (run.m_onFootAt < 0 && player->GetState() == ECharacterState_OnFoot)
                run.m_onFootAt = in;
            WatchCamera(in);
            if (in >= kOutWatchSteps)
                Finish(steps);
            break;
        default:
            break;
        }
    }

private:
    float Speed() const
    {
        Vector4 velocity;
        m_car->GetVelocity(velocity);
        return std::hypot(velocity.x, velocity.z);
    }
    float FromStart() const { return std::hypot(m_at.x - m_start.x, m_at.z - m_start.z); }

    /// The camera's eye against every vehicle's drawn body.
    void WatchCamera(int32_t in)
    {
        OutSeen& run = s_out;
        const Camera* const camera = GetCurrentCamera();
        const AllVehiclesProvider* const vehicles = GetVehicleProvider();
        if (camera == nullptr || vehicles == nullptr)
            return;
        ++run.m_watched;
        const Vector4 eye = camera->GetMatrix().m_rows[3];
        const Vector4 feet = PlayersCharacter() != nullptr ? PlayersCharacter()->GetPositionValue() : eye;
        run.m_eyeToPlayer = std::hypot(eye.x - feet.x, eye.z - feet.z);
        for (uint32_t i = 0; i < vehicles->GetCount(); ++i)
        {
            const VehicleBody* const vehicle = vehicles->GetVehicle(i);
            bool measured = false;
            if (vehicle == nullptr || !InsideDrawnBody(*vehicle, eye, measured))
            {
                run.m_measured += measured && vehicle == m_car ? 1 : 0;
                continue;
            }
            run.m_measured += vehicle == m_car ? 1 : 0;
            if (run.m_inside++ == 0)
            {
                char text[160];
                std::snprintf(text, sizeof text, "%s, %d steps after the press, eye (%.2f, %.2f, %.2f)",
                              vehicle == m_car ? "the player's car" : "another vehicle", in, eye.x, eye.y, eye.z);
                run.m_firstInside = text;
            }
        }
    }
    void Fail(int32_t steps)
    {
        s_out.m_failedPhase = s_out.m_phase;
        Finish(steps);
    }
    void Finish(int32_t steps)
    {
        m_keys.Release();
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        FinishScript(s_out, steps, EOutPhase_Done);
    }

    int32_t m_lastStep = -1;
    VehicleBody* m_car = nullptr;
    HeldArrowKeys m_keys;
    Vector4 m_start;
    Vector4 m_at;
    Vector4 m_heading;
    Vector4 m_swingTo;
    bool m_down = false;
    bool m_f = false;
};
} // namespace

TEST(CameraOutOfCarRun, AfterADriveWithATurnTheCameraStaysOutOfEveryDrawnVehicleOnceFIsPressed)
{
    s_out = OutSeen{};
    s_outStart = std::make_unique<TitleStart>(ETitleEra_Then);
    RunGameFromTitle(FrameClockedParts(1.0 / 120.0), "60000",
                     [] { RegisterService(&CreateOnHeap<OutScript, CountdownTimer>, EService_CountdownTimer); });

    ASSERT_EQ(s_out.m_phase, EOutPhase_Done) << s_outStart->WhereItStands();
    ASSERT_EQ(s_out.m_failedPhase, -1) << "the drive gave up";
    EXPECT_GT(s_out.m_turned, 0.15f) << "the car stands turned from its start's heading";
    EXPECT_GT(s_out.m_fromStart, kOutDriveReach) << "away from the start";
    EXPECT_GE(s_out.m_onFootAt, 0) << "on foot within the watch";
    EXPECT_EQ(s_out.m_measured, s_out.m_watched) << "the player's car's drawn body is known at every watched step";
    EXPECT_EQ(s_out.m_inside, 0) << "the eye within a drawn vehicle from " << s_out.m_firstInside;
    // Kept out of the car, the camera still stands back from the player rather than at its head.
    EXPECT_GT(s_out.m_eyeToPlayer, 2.0f);
    s_outStart.reset();
}
