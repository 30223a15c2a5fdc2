// The game run on the demo tree with the real services on the null backend, started at 19:00 by
// the start-hour switch and run for an hour of the city's day (7200 world steps at the demo's
// rate): until eight the lighting record follows the weight between the dusk's and the evening's
// moods by day with the lamps off; at eight, when the evening's mood begins, the night switch goes
// on and the player's lamps are switched on.
#include "core/app/application/FrameLoop.h"
#include "core/app/views/RenderManager.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/EventDispatcher.h"
#include "control/player/PlayerSeams.h"
#include "effects/world/MoodTimeOfDay.h"
#include "tests/support/app/RealMissionSystem.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameMainFixture.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
/// World steps from 19:00 to 20:00 at RATE 1 (half a game second a step), and a game minute more.
constexpr int32_t kStepsToEight = 7200;
constexpr int32_t kStepsAfterEight = 120;
constexpr double kSeven = 19.0 * 3600.0;
constexpr double kEight = 20.0 * 3600.0;
/// The drawing rate play is held to: the world steps every step, a frame is drawn every twelfth.
constexpr float kDrawnFramesPerSecond = 10.0f;

/// One look after a world step: the clock, the pair and its weight, the current ambient red, the
/// red the pair's weight gives, and the night switch.
struct NightfallSample
{
    double m_seconds = 0.0;
    int32_t m_pair = -1;
    float m_weight = 0.0f;
    float m_ambientRed = 0.0f;
    float m_expectedRed = 0.0f;
    bool m_night = false;
};

std::vector<NightfallSample> s_samples;
/// The step whose player update first switched the lamps on (0: never).
int32_t s_lampsOnStep = 0;

/// The missions' place in the world step (after the time of day, before the player): holds the
/// drawing to the world's pace, notes the time of day at every step and ends the game once the
/// wanted steps have run.
class NightfallMissions final : public RealMissionSystem
{
public:
    void Update() override
    {
        RealMissionSystem::Update();
        if (s_samples.empty())
            if (RenderManager* drawing = GetService<RenderManager>(EService_RenderManager))
                drawing->SetMaximumRate(kDrawnFramesPerSecond);
        if (s_samples.size() >= size_t(kStepsToEight + kStepsAfterEight))
            return;
        const auto* const time = dynamic_cast<const MoodTimeOfDay*>(GetService<TimeOfDay>(EWorldService_TimeOfDay));
        NightfallSample sample;
        if (time != nullptr && time->GetPair() >= 0)
        {
            sample.m_seconds = time->GetClock().m_seconds;
            sample.m_pair = time->GetPair();
            sample.m_weight = time->GetWeight();
            sample.m_ambientRed = time->GetCurrent().m_lightAmbientColour.x;
            const float a = time->GetMood(sample.m_pair).m_lightAmbientColour.x;
            const float b = time->GetMood(sample.m_pair + 1).m_lightAmbientColour.x;
            sample.m_expectedRed = a + (b - a) * sample.m_weight;
        }
        sample.m_night = MoodFlags::IsNight();
        s_samples.push_back(sample);
        if (s_samples.size() == size_t(kStepsToEight + kStepsAfterEight))
            if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
                events->Post("quit");
    }
};

/// The player's vehicle access, noting the step at which the lamps first go on.
class LampWatch final : public PlayerVehicleAccess
{
public:
    void SetLamp(VehicleBody& vehicle, int32_t lamp, bool on) override
    {
        PlayerVehicleAccess::SetLamp(vehicle, lamp, on);
        if (on && s_lampsOnStep == 0)
            s_lampsOnStep = int32_t(s_samples.size());
    }
};

/// The first step (counted from 1) whose sample fails `holds`, described; empty when all hold.
std::string FirstFailingStep(int32_t from, int32_t to,
                             const std::function<bool(int32_t, const NightfallSample&)>& holds)
{
    for (int32_t step = from; step <= to; ++step)
    {
        const NightfallSample& sample = s_samples[size_t(step - 1)];
        if (!holds(step, sample))
            return "step " + std::to_string(step) + ": clock " + std::to_string(sample.m_seconds) + ", pair " +
                   std::to_string(sample.m_pair) + ", weight " + std::to_string(sample.m_weight) + ", ambient red " +
                   std::to_string(sample.m_ambientRed) + " (the pair gives " + std::to_string(sample.m_expectedRed) +
                   "), night " + std::to_string(sample.m_night);
    }
    return {};
}
} // namespace

TEST(NightfallRun, AnHourFromSevenTheLightFollowsTheDuskMoodsWeightAndAtEightTheNightSwitchAndTheLampsGoOn)
{
    s_samples.clear();
    s_lampsOnStep = 0;
    LampWatch lamps;
    PlayerVehicleAccess::Install(&lamps);
    LevelData::Get().Reset();
    {
        EnvironmentVariable start(MoodTimeOfDay::kHourVariable, "19");
        // The longest frame the loop takes, twelve world steps a frame.
        RunGameOverDemoTree(FrameClockedParts(double(kMaxFrameSeconds)), "2000", [] {
            RegisterService(&CreateOnHeap<NightfallMissions, MissionSystem>, EWorldService_MissionSystem);
        });
    }
    LevelData::Get().Reset();
    PlayerVehicleAccess::Install(nullptr);

    const int32_t last = kStepsToEight + kStepsAfterEight;
    ASSERT_EQ(s_samples.size(), size_t(last)) << "the run ended before its steps";
    // Every step moves the clock on by half a game second from 19:00.
    EXPECT_EQ(FirstFailingStep(1, last,
                               [](int32_t step, const NightfallSample& sample) {
                                   return std::abs(sample.m_seconds - (kSeven + 0.5 * step)) < 1e-6;
                               }),
              "");
    // Until eight: the dusk's and the evening's moods by day, the weight the hours since five give.
    EXPECT_EQ(FirstFailingStep(1, kStepsToEight - 1,
                               [](int32_t, const NightfallSample& sample) {
                                   const float weight = float((sample.m_seconds - 17.0 * 3600.0) / (3.0 * 3600.0));
                                   return !sample.m_night && sample.m_pair == 2 &&
                                          std::abs(sample.m_weight - weight) < 1e-4f;
                               }),
              "");
    // From eight: the evening's and the night's moods, at night.
    EXPECT_EQ(FirstFailingStep(kStepsToEight, last,
                               [](int32_t, const NightfallSample& sample) {
                                   const float weight = float((sample.m_seconds - kEight) / (3.0 * 3600.0));
                                   return sample.m_night && sample.m_pair == 3 &&
                                          std::abs(sample.m_weight - weight) < 1e-4f;
                               }),
              "");
    // The record follows the pair's weight at every step, and the hour moves it.
    EXPECT_EQ(FirstFailingStep(1, last,
                               [](int32_t, const NightfallSample& sample) {
                                   return std::abs(sample.m_ambientRed - sample.m_expectedRed) < 1e-5f;
                               }),
              "");
    EXPECT_GT(s_samples.front().m_ambientRed - s_samples[size_t(kStepsToEight - 2)].m_ambientRed, 0.02f)
        << "the dusk's warm ambient gives way to the evening's";
    // The player's lamps stay off by day and go on with the night, at eight.
    EXPECT_EQ(s_lampsOnStep, kStepsToEight) << "0: never";
}
