// The game run on the demo tree with a frame-stepped clock: the demo's AI driver plans its road
// path from the north road round the north-east corner, drives it on its own through the real car
// dynamics, keeping to the ring road with a steer that moves smoothly, and stops at its first point
// on the east road, at rest and arrived, before it sets off for the next one.
#include "ai/common/AiControlRecord.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceRegistry.h"
#include "game/session/DemoAiDriver.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Replaces the game's countdown timer with one that also samples the AI car after each update,
// gathers the samples in one file-wide record, and checks that record once the run has returned.
// The watcher only adds to the record, so it must be reset before each run. Sampling ends at the
// first arrival, which keeps the figures those of the drive to the first point.
constexpr double kDriveRunSecondsPerFrame = 1.0 / 30.0;
constexpr float kRingHalfSide = 424.0f;
/// Where the north road meets the corner to the east road.
constexpr float kNorthRoadEnd = 400.0f;

struct DriveRunSeen
{
    // Counts only updates in which both the car and its AI were found, so the arrival step is on
    // this count and not on frames since the game began.
    int32_t m_steps = 0;
    int32_t m_firstDriveStep = -1;
    std::vector<uint32_t> m_firstRoadPath;
    int32_t m_drivingOutputs = 0;
    float m_widestOffRing = 0.0f;
    float m_largestSteerStep = 0.0f;
    float m_widestOffNorthRoad = 0.0f;
    float m_largestNorthRoadSteerStep = 0.0f;
    float m_previousSteer = 0.0f;
    float m_farthestX = -1000.0f;
    // Stays -1 until the car arrives; from 0 up it also tells the watcher to stop sampling.
    int32_t m_arrivalStep = -1;
    Vector4 m_arrivalPosition{};
    float m_arrivalSpeed = -1.0f;
    uint32_t m_pointAfterArrival = 0;
};

DriveRunSeen s_driveRun;

class DriveWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const SessionController* const session = PlaySession();
        VehicleAiManagerService* const manager = GetVehicleAiManager();
        if (session == nullptr || manager == nullptr)
            return;
        const DemoAiDriver& driver = session->GetDemoAiDriver();
        const VehicleBody* const car = driver.GetCar();
        const AiControlRecord* const record = driver.GetRecord();
        const VehicleAi* const ai = record != nullptr ? manager->FindAiOfVehicle(record, DemoAiDriver::kChannel) : nullptr;
        // Past this check the record is known to be non-null too, because the AI is only looked up
        // when there is one.
        if (car == nullptr || ai == nullptr || s_driveRun.m_arrivalStep >= 0)
            return;
        ++s_driveRun.m_steps;
        // Keeps the first non-empty path; later plans are ignored.
        if (s_driveRun.m_firstRoadPath.empty() && ai->GetRoadPath().GetCount() > 0)
            for (uint32_t i = 0; i < ai->GetRoadPath().GetCount(); ++i)
                s_driveRun.m_firstRoadPath.push_back(
                    RoadNetwork::Current().IndexOf(*ai->GetRoadPath().GetSpan(i).m_section));

        const Vector4 at = car->GetPositionValue();
        s_driveRun.m_farthestX = std::max(s_driveRun.m_farthestX, at.x);
        if (ai->GetLastWork()[VehicleAi::EWork_Drive])
        {
            const float steer = ai->GetLastControls().m_steer;
            // The first output has no earlier steer to compare with, so it is only stored. Updates
            // without drive work leave the stored steer alone, and the next difference then spans
            // the gap.
            if (s_driveRun.m_drivingOutputs++ > 0)
                s_driveRun.m_largestSteerStep =
                    std::max(s_driveRun.m_largestSteerStep, std::fabs(steer - s_driveRun.m_previousSteer));
            s_driveRun.m_previousSteer = steer;
            // The ring is a square about the origin, so the larger of |x| and |z| tells how far
            // out the car is: (100, 430) gives 430 - 424 = 6 m off.
            const float offRing = std::fabs(std::max(std::fabs(at.x), std::fabs(at.z)) - kRingHalfSide);
            s_driveRun.m_widestOffRing = std::max(s_driveRun.m_widestOffRing, offRing);
            // The farthest x never falls, so once the car has reached 400 the north road figures
            // stay frozen, even if x drops again.
            if (s_driveRun.m_farthestX < kNorthRoadEnd)
            {
                s_driveRun.m_widestOffNorthRoad = std::max(s_driveRun.m_widestOffNorthRoad, offRing);
                s_driveRun.m_largestNorthRoadSteerStep = s_driveRun.m_largestSteerStep;
            }
        }
        if (record->m_arrived != 0)
        {
            s_driveRun.m_arrivalStep = s_driveRun.m_steps;
            s_driveRun.m_arrivalPosition = at;
            s_driveRun.m_arrivalSpeed = car->GetSpeed();
            s_driveRun.m_pointAfterArrival = driver.GetPointIndex();
        }
    }
};
} // namespace

TEST(DemoAiDriveRun, TheAiCarPlansOverTheNorthRoadAndDrivesToItsFirstPoint)
{
    s_driveRun = DriveRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kDriveRunSecondsPerFrame), "4200", [] {
        RegisterService(&CreateOnHeap<DriveWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_GT(s_driveRun.m_steps, 0) << "the AI car came out";
    // Sections: 0 south-west, 1 south-east, 2 east, 3 north, 4 west.
    std::vector<uint32_t> sections = s_driveRun.m_firstRoadPath;
    // Several spans may lie in one section. Only neighbouring repeats are dropped: 3, 3, 2 becomes
    // 3, 2, but 3, 2, 3 stays and fails.
    sections.erase(std::unique(sections.begin(), sections.end()), sections.end());
    EXPECT_EQ(sections, (std::vector<uint32_t>{3, 2})) << "along the north road, then down the east road";
    EXPECT_GT(s_driveRun.m_farthestX, 400.0f) << "it drove the length of the north road";
    EXPECT_LT(s_driveRun.m_widestOffNorthRoad, 12.0f) << "it kept to the north road";
    EXPECT_LE(s_driveRun.m_largestNorthRoadSteerStep, 0.25f + 1e-5f) << "the wheel turned smoothly along it";
    // The figures for the whole drive, corner included, are reported but not checked.
    RecordProperty("WidestOffRing", std::to_string(s_driveRun.m_widestOffRing));
    RecordProperty("LargestSteerStep", std::to_string(s_driveRun.m_largestSteerStep));

    // Without an arrival the position and speed below would still hold their starting values.
    ASSERT_GE(s_driveRun.m_arrivalStep, 0) << "it arrived";
    const Vector4 point = DemoAiDriver::Point(0);
    const float dx = s_driveRun.m_arrivalPosition.x - point.x;
    const float dz = s_driveRun.m_arrivalPosition.z - point.z;
    // Compares squared metres, so no root is needed: 3 m and 2 m off gives 13 and passes, 3 m and
    // 3 m gives 18 and fails.
    EXPECT_LT(dx * dx + dz * dz, 15.0f) << "within √15 m of (424, 300)";
    EXPECT_LT(std::fabs(s_driveRun.m_arrivalSpeed), 0.1f) << "at rest";
    RecordProperty("ArrivalStep", s_driveRun.m_arrivalStep);
}
