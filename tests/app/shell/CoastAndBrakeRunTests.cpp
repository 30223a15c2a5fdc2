// The demo game run of the player's car brought to rest on the keys, from the title in each era: the
// up arrow takes the red car west to 60 km/h among the traffic, along the start's road, along its
// outer kerb (the verge) or out over the open ground south of it, then the down arrow (brake, then
// reverse), the handbrake, or no key at all brings it to rest in time.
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
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
/// 60 km/h in metres a second.
constexpr float kCoastFromSpeed = 60.0f / 3.6f;
/// Below this the car is at rest (the speed read-outs show 0).
constexpr float kCoastRestSpeed = 0.14f;
constexpr int32_t kCoastStepsPerSecond = 120;
constexpr int32_t kCoastDriveLimit = 30 * kCoastStepsPerSecond;
constexpr int32_t kCoastWatchLimit = 40 * kCoastStepsPerSecond;
/// Where the car is let go.
enum ECoastPlace
{
    ECoastPlace_Road,   ///< west along the start's road, on its centre line
    ECoastPlace_Verge,  ///< west along the road's outer kerb, the wheels on the kerb's surface
    ECoastPlace_Ground, ///< south-west away from the road, over the open ground
};
/// The start's road runs west along this line; its outer kerb along the second.
constexpr float kCoastRoadZ = -424.0f;
constexpr float kCoastVergeZ = -431.0f;
/// Where the car heads over the open ground (clear of the underpass's ramp), and how far south of
/// the outer kerb (z -432) it must be before it is let go.
constexpr float kCoastGroundX = -60.0f;
constexpr float kCoastGroundZ = -540.0f;
constexpr float kCoastGroundFrom = -440.0f;

enum ECoastPhase
{
    ECoastPhase_Title,
    ECoastPhase_Drive,
    ECoastPhase_Stop,
    ECoastPhase_Done,
};

struct CoastSeen
{
    ECoastPhase m_phase = ECoastPhase_Title;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    int32_t m_restAfter = -1;
    /// The speed when the car was let go, then at the end of each second after.
    std::vector<float> m_speedEachSecond;
    std::vector<Vector4> m_atEachSecond;
    bool m_quitPosted = false;
};
CoastSeen s_coast;
std::unique_ptr<TitleStart> s_coastStart;
/// The key held to stop: 0 for none.
uint8_t s_coastKey = 0;
ECoastPlace s_coastPlace = ECoastPlace_Road;

/// Whether the car stands where its row lets it go (the road's centre line from the start on).
bool AtCoastPlace(const Vector4& at)
{
    switch (s_coastPlace)
    {
    case ECoastPlace_Verge:
        return std::fabs(at.z - kCoastVergeZ) < 0.3f;
    case ECoastPlace_Ground:
        return at.z < kCoastGroundFrom;
    default:
        return true;
    }
}

/// Steers on the keys along the row's line, or towards its point over the open ground.
void SteerToCoastPlace(const VehicleBody& car, const Vector4& at, HeldArrowKeys& keys)
{
    if (s_coastPlace == ECoastPlace_Ground)
        SteerOnKeysTowards(car, kCoastGroundX, kCoastGroundZ, keys.m_left, keys.m_right);
    else
        SteerOnKeysTowards(car, at.x - 30.0f, s_coastPlace == ECoastPlace_Verge ? kCoastVergeZ : kCoastRoadZ,
                           keys.m_left, keys.m_right);
}

class CoastScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        CoastSeen& run = s_coast;
        s_coastStart->Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = PlayersCar();
        if (!s_coastStart->InPlay() || session == nullptr || car == nullptr || run.m_phase == ECoastPhase_Done ||
            session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        Vector4 at;
        car->GetPosition(at);
        // The body's own speed over the ground: the wheels' speed runs ahead of it while they spin.
        Vector4 velocity;
        car->GetVelocity(velocity);
        const float speed = std::hypot(velocity.x, velocity.z);
        switch (run.m_phase)
        {
        case ECoastPhase_Title:
            NextScriptPhase(run, steps, ECoastPhase_Drive);
            break;
        case ECoastPhase_Drive:
            // Up to 60 km/h and held about there until the car stands where its row lets it go.
            HoldScriptedKey(DemoKeys::kUp, m_keys.m_up, speed < kCoastFromSpeed);
            SteerToCoastPlace(*car, at, m_keys);
            if (speed >= kCoastFromSpeed && AtCoastPlace(at))
            {
                m_keys.Release();
                run.m_speedEachSecond.push_back(speed);
                run.m_atEachSecond.push_back(at);
                NextScriptPhase(run, steps, ECoastPhase_Stop);
            }
            else if (in > kCoastDriveLimit)
            {
                run.m_failedPhase = run.m_phase;
                Finish(steps);
            }
            break;
        case ECoastPhase_Stop:
            if (s_coastKey != 0)
                HoldScriptedKey(s_coastKey, m_stopKey, true);
            if (in % kCoastStepsPerSecond == 0)
            {
                run.m_speedEachSecond.push_back(speed);
                run.m_atEachSecond.push_back(at);
            }
            if (speed < kCoastRestSpeed && in > 10)
            {
                run.m_restAfter = in;
                Finish(steps);
            }
            else if (in > kCoastWatchLimit)
                Finish(steps);
            break;
        default:
            break;
        }
    }

private:
    void Finish(int32_t steps)
    {
        m_keys.Release();
        if (s_coastKey != 0)
            HoldScriptedKey(s_coastKey, m_stopKey, false);
        FinishScript(s_coast, steps, ECoastPhase_Done);
    }

    int32_t m_lastStep = -1;
    HeldArrowKeys m_keys;
    bool m_stopKey = false;
};

struct CoastCase
{
    const char* m_name;
    ECoastPlace m_place;
    uint8_t m_key;
    int32_t m_restWithin; ///< seconds
};

class CoastAndBrakeRun : public testing::TestWithParam<std::tuple<CoastCase, ETitleEra>>
{
};
} // namespace

TEST_P(CoastAndBrakeRun, FromSixtyTheCarComesToRest)
{
    const CoastCase& stop = std::get<0>(GetParam());
    s_coast = CoastSeen{};
    s_coastStart = std::make_unique<TitleStart>(std::get<1>(GetParam()));
    s_coastKey = stop.m_key;
    s_coastPlace = stop.m_place;
    RunGameFromTitle(FrameClockedParts(1.0 / 120.0), "60000",
                     [] { RegisterService(&CreateOnHeap<CoastScript, CountdownTimer>, EService_CountdownTimer); });

    std::string speeds;
    for (size_t i = 0; i < s_coast.m_speedEachSecond.size(); ++i)
        speeds += std::to_string(s_coast.m_speedEachSecond[i]) + " m/s at (" +
                  std::to_string(int(s_coast.m_atEachSecond[i].x)) + ", " +
                  std::to_string(int(s_coast.m_atEachSecond[i].z)) + "); ";
    ASSERT_EQ(s_coast.m_phase, ECoastPhase_Done) << s_coastStart->WhereItStands();
    ASSERT_EQ(s_coast.m_failedPhase, -1) << "the car did not reach 60 km/h where its row lets it go";
    EXPECT_GE(s_coast.m_restAfter, 0) << "speeds each second: " << speeds;
    EXPECT_LE(s_coast.m_restAfter, stop.m_restWithin * kCoastStepsPerSecond) << "speeds each second: " << speeds;
    // With no key the car slows from the first second on, by more than the read-outs' last digit.
    for (size_t i = 1; stop.m_key == 0 && i < s_coast.m_speedEachSecond.size(); ++i)
        EXPECT_LT(s_coast.m_speedEachSecond[i], s_coast.m_speedEachSecond[i - 1] - 0.1f)
            << "second " << i << ": " << speeds;
    s_coastStart.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CoastAndBrakeRun,
    testing::Combine(testing::Values(CoastCase{"RoadDown", ECoastPlace_Road, DemoKeys::kDown, 5},
                                     CoastCase{"RoadHandbrake", ECoastPlace_Road, DemoKeys::kHandbrake, 8},
                                     CoastCase{"RoadNoKey", ECoastPlace_Road, 0, 30},
                                     CoastCase{"VergeDown", ECoastPlace_Verge, DemoKeys::kDown, 5},
                                     CoastCase{"VergeHandbrake", ECoastPlace_Verge, DemoKeys::kHandbrake, 8},
                                     CoastCase{"VergeNoKey", ECoastPlace_Verge, 0, 30},
                                     CoastCase{"GroundDown", ECoastPlace_Ground, DemoKeys::kDown, 5},
                                     CoastCase{"GroundHandbrake", ECoastPlace_Ground, DemoKeys::kHandbrake, 8},
                                     CoastCase{"GroundNoKey", ECoastPlace_Ground, 0, 30}),
                     testing::Values(ETitleEra_Then, ETitleEra_Now)),
    [](const testing::TestParamInfo<std::tuple<CoastCase, ETitleEra>>& stopCase) {
        return std::string(std::get<0>(stopCase.param).m_name) + TitleEraName(std::get<1>(stopCase.param));
    });
