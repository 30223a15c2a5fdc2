// The game run on the demo tree with the real services on the null backend, started at 19:00 and
// at 20:00 by the start-hour switch: before eight the lighting record follows the weight between
// the dusk's and the evening's moods by day; from eight, when the evening's mood begins, the night
// switch is on and the player's lamps are switched on.
#include "core/app/CompositeGameState.h"
#include "core/app/CountdownTimer.h"
#include "core/app/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "control/player/PlayerSeams.h"
#include "effects/world/MoodTimeOfDay.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameMainFixture.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/// One look in play: the clock, the pair's weight, the current ambient red and the night switch.
struct NightfallSample
{
    double m_seconds = 0.0;
    int32_t m_pair = -1;
    float m_weight = 0.0f;
    float m_ambientRed = 0.0f;
    float m_expectedRed = 0.0f;
    bool m_night = false;
};

std::vector<NightfallSample> s_nightfallSamples;
/// The clock's seconds when the player's lamps were first switched on (-1: never).
double s_lampsOnAt = -1.0;

/// Notes the time of day at every game tick of play.
class NightfallCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState)
            return;
        const auto* const time = dynamic_cast<const MoodTimeOfDay*>(GetService<TimeOfDay>(EWorldService_TimeOfDay));
        if (time == nullptr || time->GetPair() < 0)
            return;
        NightfallSample sample;
        sample.m_seconds = time->GetClock().m_seconds;
        sample.m_pair = time->GetPair();
        sample.m_weight = time->GetWeight();
        sample.m_ambientRed = time->GetCurrent().m_lightAmbientColour.x;
        const float a = time->GetMood(sample.m_pair).m_lightAmbientColour.x;
        const float b = time->GetMood(sample.m_pair + 1).m_lightAmbientColour.x;
        sample.m_expectedRed = a + (b - a) * sample.m_weight;
        sample.m_night = MoodFlags::IsNight();
        s_nightfallSamples.push_back(sample);
    }
};

/// The player's vehicle access, noting when the lamps go on.
class LampWatch final : public PlayerVehicleAccess
{
public:
    void SetLamp(VehicleBody& vehicle, int32_t lamp, bool on) override
    {
        PlayerVehicleAccess::SetLamp(vehicle, lamp, on);
        const auto* const time = dynamic_cast<const MoodTimeOfDay*>(GetService<TimeOfDay>(EWorldService_TimeOfDay));
        if (on && s_lampsOnAt < 0.0 && time != nullptr)
            s_lampsOnAt = time->GetClock().m_seconds;
    }
};
} // namespace

namespace
{
/// Runs play from the hour for a few hundred frames, noting the time of day and the lamps.
void RunFromHour(const char* hour)
{
    s_nightfallSamples.clear();
    s_lampsOnAt = -1.0;
    LampWatch lamps;
    PlayerVehicleAccess::Install(&lamps);
    LevelData::Get().Reset();
    {
        EnvironmentVariable start(MoodTimeOfDay::kHourVariable, hour);
        RunGameOverDemoTree(FrameClockedParts(1.0 / 30.0), "300", [] {
            RegisterService(&CreateOnHeap<NightfallCountdown, CountdownTimer>, EService_CountdownTimer);
        });
    }
    LevelData::Get().Reset();
    PlayerVehicleAccess::Install(nullptr);
}
} // namespace

TEST(NightfallRun, BeforeEightTheLightFollowsTheDuskMoodsWeightAndFromEightTheNightSwitchAndTheLampsAreOn)
{
    // From 19:00 the dusk's and the evening's moods blend, by day, with the lamps off.
    RunFromHour("19");
    ASSERT_GE(s_nightfallSamples.size(), 100u) << "play ran";
    const double eight = 20.0 * 3600.0;
    EXPECT_LT(s_nightfallSamples.front().m_seconds, 19.0 * 3600.0 + 60.0) << "play started at 19:00";
    EXPECT_GT(s_nightfallSamples.back().m_seconds, s_nightfallSamples.front().m_seconds + 60.0) << "the clock ran";
    for (const NightfallSample& sample : s_nightfallSamples)
    {
        EXPECT_FALSE(sample.m_night) << "at " << sample.m_seconds;
        EXPECT_EQ(sample.m_pair, 2) << "the dusk's and the evening's moods";
        EXPECT_NEAR(sample.m_weight, float((sample.m_seconds - 17.0 * 3600.0) / (eight - 17.0 * 3600.0)), 2e-3f);
        EXPECT_NEAR(sample.m_ambientRed, sample.m_expectedRed, 1e-5f) << "at " << sample.m_seconds;
    }
    EXPECT_LT(s_lampsOnAt, 0.0) << "the lamps stay off by day";

    // From 20:00 the evening's mood: night, and the player's lamps switched on at once.
    RunFromHour("20");
    ASSERT_GE(s_nightfallSamples.size(), 100u) << "play ran";
    for (const NightfallSample& sample : s_nightfallSamples)
    {
        EXPECT_TRUE(sample.m_night) << "at " << sample.m_seconds;
        EXPECT_EQ(sample.m_pair, 3) << "the evening's and the night's moods";
        EXPECT_NEAR(sample.m_ambientRed, sample.m_expectedRed, 1e-5f) << "at " << sample.m_seconds;
    }
    ASSERT_GE(s_lampsOnAt, 0.0) << "the player's lamps came on";
    EXPECT_LT(s_lampsOnAt, eight + 60.0) << "within the first minute of the evening";
}
