// The demo's AI car alone on emptied streets, from the game's fixed seeds: its pose and speed on
// each of its first 1200 world steps (far from the player, the waypoint that stands in for it) hash
// to one stored value, which every build must reproduce.
#include "ai/common/AiControlRecord.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "game/session/DemoAiDriver.h"
#include "tests/support/BitHash.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>

namespace
{
constexpr double kGoldenAiSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kGoldenAiFrameLimit = "900";
constexpr int32_t kGoldenAiSteps = 1200;

struct GoldenAiSeen
{
    bool m_emptied = false;
    int32_t m_steps = 0;
    BitHash m_hash;
    Vector4 m_first{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_last{0.0f, 0.0f, 0.0f, 1.0f};
};
GoldenAiSeen s_goldenAi;

class GoldenAiCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        if (session == nullptr)
            return;
        if (!s_goldenAi.m_emptied)
        {
            // The car alone: no traffic, parked cars or people anywhere near it.
            EmptyTheStreets();
            s_goldenAi.m_emptied = true;
        }
        const DemoAiDriver& driver = session->GetDemoAiDriver();
        const AiControlRecord* const record = driver.GetRecord();
        if (record == nullptr || s_goldenAi.m_steps >= kGoldenAiSteps)
            return;
        // The car where it is in the world, else the waypoint the AI moves along the road for it.
        Matrix44 pose;
        float speed = 0.0f;
        if (const VehicleBody* const car = driver.GetCar())
        {
            car->GetMatrix(pose);
            speed = car->GetSpeed();
        }
        else
        {
            driver.GetWaypoint().GetMatrix(pose);
            speed = driver.GetWaypoint().GetSpeed();
            s_goldenAi.m_hash.Add(driver.GetWaypoint().GetHeading());
        }
        s_goldenAi.m_hash.Add(pose);
        s_goldenAi.m_hash.Add(speed);
        if (s_goldenAi.m_steps == 0)
            s_goldenAi.m_first = pose.m_rows[3];
        s_goldenAi.m_last = pose.m_rows[3];
        ++s_goldenAi.m_steps;
    }
};
} // namespace

TEST(DemoAiDriverGolden, TheAiCarAloneDrivesItsFirst1200StepsTheSameWayInEveryBuild)
{
    s_goldenAi = GoldenAiSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kGoldenAiSecondsPerFrame), kGoldenAiFrameLimit, [] {
        RegisterService(&CreateOnHeap<GoldenAiCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_EQ(s_goldenAi.m_steps, kGoldenAiSteps) << "the AI car drove its steps";
    EXPECT_GT(s_goldenAi.m_last.Subtract(s_goldenAi.m_first).Length3(), 20.0f) << "it drove off";
    EXPECT_EQ(s_goldenAi.m_hash.Get(), 0xed9f0e889a303104ull) << std::hex << s_goldenAi.m_hash.Get();
}
