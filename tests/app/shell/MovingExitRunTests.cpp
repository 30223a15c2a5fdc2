// The demo game run of the player pressing F while the car still rolls, from the title in each era:
// the up arrow takes the red car west along the start's road, the key is let go at the case's
// speed and F pressed. The car, its controls cleared and its handbrake set by the exit, comes to
// rest; the player ends on foot beside it, and its head never passes through the car's drawn body.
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

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

namespace
{
constexpr int32_t kExitStepsPerSecond = 120;
constexpr float kExitRestSpeed = 0.14f;
constexpr int32_t kExitTap = 8;
constexpr float kExitRoadZ = -424.0f;
/// The demo car's drawn roof stands this high over the body's origin (the underside of the chassis).
constexpr float kExitRoofTop = 1.25f;

enum EExitPhase
{
    EExitPhase_Title,
    EExitPhase_Drive,
    EExitPhase_Slow,
    EExitPhase_Exit,
    EExitPhase_Done,
};

struct ExitSeen
{
    EExitPhase m_phase = EExitPhase_Title;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    int32_t m_restAt = -1;
    int32_t m_onFootAt = -1;
    int32_t m_insideSteps = 0;
    std::string m_inside;
    float m_distanceAtEnd = -1.0f;
    float m_speedAtPress = 0.0f;
    bool m_quitPosted = false;
};
ExitSeen s_exit;
std::unique_ptr<TitleStart> s_exitStart;
float s_exitSpeed = 0.0f;

/// Whether a world point lies within the car's drawn body: within its width and length, from half a
/// metre below its underside to its roof.
bool InsideDrawnCar(const VehicleBody& car, const Vector4& point)
{
    const Vector4 d = InCarFrame(car, point);
    return std::fabs(d.x) < 0.5f * car.GetWidth() && std::fabs(d.z) < 0.5f * car.GetLength() && d.y > -0.5f &&
           d.y < kExitRoofTop;
}

class ExitScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ExitSeen& run = s_exit;
        s_exitStart->Update();
        SessionController* const session = PlaySession();
        CharacterInterface* const player = PlayersCharacter();
        if (!s_exitStart->InPlay() || session == nullptr || player == nullptr || run.m_phase == EExitPhase_Done ||
            session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        switch (run.m_phase)
        {
        case EExitPhase_Title:
            m_car = PlayersCar();
            if (m_car != nullptr)
            {
                m_car->GetPosition(m_start);
                NextScriptPhase(run, steps, EExitPhase_Drive);
            }
            break;
        case EExitPhase_Slow:
            HoldScriptedKey(DemoKeys::kDown, m_down, true);
            if (Speed() <= s_exitSpeed)
            {
                HoldScriptedKey(DemoKeys::kDown, m_down, false);
                run.m_speedAtPress = Speed();
                NextScriptPhase(run, steps, EExitPhase_Exit);
            }
            else if (in > 10 * kExitStepsPerSecond)
                Fail(steps);
            break;
        case EExitPhase_Drive:
        {
            Vector4 at;
            m_car->GetPosition(at);
            HoldScriptedKey(DemoKeys::kUp, m_keys.m_up, true);
            SteerOnKeysTowards(*m_car, at.x - 60.0f, kExitRoadZ, m_keys.m_left, m_keys.m_right);
            // Past the start's first metres (the body's velocity jolts as the wheels take hold), a
            // little faster than the case's speed; the brake then brings it down to that speed.
            if (std::hypot(at.x - m_start.x, at.z - m_start.z) > 3.0f && Speed() > s_exitSpeed + 1.0f)
            {
                m_keys.Release();
                NextScriptPhase(run, steps, EExitPhase_Slow);
            }
            else if (in > 20 * kExitStepsPerSecond)
                Fail(steps);
            break;
        }
        case EExitPhase_Exit:
        {
            HoldScriptedKey(DemoKeys::kF, m_f, in < kExitTap);
            // On foot, the player never stands within the car's drawn body, its head through the roof.
            if (player->GetState() == ECharacterState_OnFoot && InsideDrawnCar(*m_car, player->GetPositionValue()))
            {
                if (run.m_insideSteps++ == 0)
                {
                    char text[120];
                    std::snprintf(text, sizeof text, "step %d, state %d, speed %.2f", in, player->GetState(), Speed());
                    run.m_inside = text;
                }
            }
            if (run.m_restAt < 0 && Speed() < kExitRestSpeed)
                run.m_restAt = in;
            if (run.m_onFootAt < 0 && player->GetState() == ECharacterState_OnFoot)
                run.m_onFootAt = in;
            if (run.m_restAt >= 0 && run.m_onFootAt >= 0 && in >= std::max(run.m_restAt, run.m_onFootAt) + 60)
            {
                Vector4 at;
                m_car->GetPosition(at);
                const Vector4 feet = player->GetPositionValue();
                run.m_distanceAtEnd = std::hypot(feet.x - at.x, feet.z - at.z);
                Finish(steps);
            }
            else if (in > 30 * kExitStepsPerSecond)
                Fail(steps);
            break;
        }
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
    void Fail(int32_t steps)
    {
        s_exit.m_failedPhase = s_exit.m_phase;
        Finish(steps);
    }
    void Finish(int32_t steps)
    {
        m_keys.Release();
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        FinishScript(s_exit, steps, EExitPhase_Done);
    }

    int32_t m_lastStep = -1;
    VehicleBody* m_car = nullptr;
    HeldArrowKeys m_keys;
    Vector4 m_start;
    bool m_down = false;
    bool m_f = false;
};

class MovingExitRun : public testing::TestWithParam<std::tuple<float, ETitleEra>>
{
};
} // namespace

TEST_P(MovingExitRun, FWhileTheCarRollsEndsOnFootBesideTheCarAtRest)
{
    s_exit = ExitSeen{};
    s_exitStart = std::make_unique<TitleStart>(std::get<1>(GetParam()));
    s_exitSpeed = std::get<0>(GetParam()) / 3.6f;
    RunGameFromTitle(FrameClockedParts(1.0 / 120.0), "60000",
                     [] { RegisterService(&CreateOnHeap<ExitScript, CountdownTimer>, EService_CountdownTimer); });

    ASSERT_EQ(s_exit.m_phase, EExitPhase_Done) << s_exitStart->WhereItStands();
    EXPECT_EQ(s_exit.m_failedPhase, -1) << "rest at step " << s_exit.m_restAt << ", on foot at step "
                                        << s_exit.m_onFootAt;
    EXPECT_GE(s_exit.m_restAt, 0) << "the car comes to rest";
    EXPECT_LE(s_exit.m_onFootAt, s_exit.m_restAt + 3 * kExitStepsPerSecond) << "on foot within 3 s of the car's rest";
    EXPECT_EQ(s_exit.m_insideSteps, 0) << "on foot within the car's drawn body from " << s_exit.m_inside;
    EXPECT_LT(s_exit.m_distanceAtEnd, 4.0f) << "beside the car";
    s_exitStart.reset();
}

INSTANTIATE_TEST_SUITE_P(Speeds, MovingExitRun,
                         testing::Combine(testing::Values(30.0f, 5.0f), testing::Values(ETitleEra_Then, ETitleEra_Now)),
                         [](const testing::TestParamInfo<std::tuple<float, ETitleEra>>& speed) {
                             return "At" + std::to_string(int(std::get<0>(speed.param))) + "kmh" +
                                    TitleEraName(std::get<1>(speed.param));
                         });
