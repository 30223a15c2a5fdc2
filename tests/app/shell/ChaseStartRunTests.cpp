// The demo game run into the chase on the keys, from a save in which Delivery and the lap race are
// completed and the chase is open, as the lap race's completion leaves the profile. The arrows drive
// the red car from the start straight across the city to the north side of the ring and west along
// it to the chase's marker, 30 m ahead of the fleeing car: the chase starts (5) at dusk (19:30),
// police group 0 may send no car, its ram counter reads 0 and the fleeing car is in the world. The
// player then follows the fleeing car on the keys for ten seconds, and no police car comes.
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileLayout.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/MissionInstance.h"
#include "physics/world/PhysicsBody.h"
#include "render/services/VisualEffectSeams.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PoliceRunAccess.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tools/content/ProfileFileWriter.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace chase_start_run
{
constexpr double kSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kFrameLimit = "8000";
constexpr int32_t kStepsPerSecond = 120;
constexpr int32_t kChase = 13;
constexpr int32_t kStatusAvailable = 1;
constexpr int32_t kStatusRunning = 5;
constexpr const char* kSaveName = "chase";
/// The way to the chase's marker: straight north across the city to the north side of the ring,
/// then west along it to the marker.
constexpr float kRingX = 0.0f;
constexpr float kMarkerX = -30.0f;
constexpr float kMarkerZ = 424.0f;
/// A waypoint within this is reached (m).
constexpr float kReached = 6.0f;
/// The drive keeps below the first speed, the last stretch to the marker below the second (m/s);
/// the car is braked to a stand this far from the marker (m), inside the start's 6 m.
constexpr float kDriveSpeed = 22.0f;
constexpr float kArriveSpeed = 8.0f;
constexpr float kStopShort = 3.0f;
constexpr float kStandingSpeed = 0.3f;
constexpr float kFollowSpeed = 12.0f;
constexpr int32_t kSettleSteps = 120;
/// The mission's first nodes run within this after it starts.
constexpr int32_t kBeginSteps = kStepsPerSecond;
constexpr int32_t kDriveLimit = 70 * kStepsPerSecond;
constexpr int32_t kFollowSteps = 10 * kStepsPerSecond;
constexpr double kDusk = 19.5 * 3600.0;

enum EPhase
{
    EPhase_Settle,
    EPhase_ToMarker,
    EPhase_Begin,
    EPhase_Follow,
    EPhase_Done,
};

struct ChaseStartSeen
{
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    /// Where the player's car was, and the chase's status, when the script gave up.
    Vector4 m_lastAt{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_lastStatus = -1;
    // A second into the chase.
    int32_t m_status = -1;
    double m_seconds = -1.0;
    int32_t m_maxVehicles = -1;
    int32_t m_rams = -1;
    bool m_fleeingCarThere = false;
    // While the player follows.
    int32_t m_mostPoliceCars = -1;
    int32_t m_statusAfter = -1;
};
ChaseStartSeen s_chaseStart;

int32_t Status(int32_t missionId)
{
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    return tree != nullptr ? tree->GetMissionStatus(missionId) : -1;
}

MissionInstance* ChaseMission()
{
    auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    return missions != nullptr ? missions->FindActiveMission(kChase) : nullptr;
}

/// The fleeing car while the chase runs and the car stands in the world.
VehicleBody* FleeingCar()
{
    MissionInstance* const mission = ChaseMission();
    for (uint32_t i = 0; mission != nullptr && i < mission->Actors().InstanceCount(); ++i)
    {
        EntityInstance* const instance = mission->Actors().GetInstance(int32_t(i));
        if (instance != nullptr && instance->GetTypeId() == EEntityTypeId_Vehicle)
            return static_cast<VehicleInstance*>(instance)->GetVehicle();
    }
    return nullptr;
}

/// The chase's ram counter (its first), or -1 while the chase does not run.
int32_t RamCounter()
{
    MissionInstance* const mission = ChaseMission();
    return mission != nullptr ? mission->Counters().GetCounter(0).GetValue() : -1;
}

double HourSeconds()
{
    const TimeOfDay* const time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
    return time != nullptr ? time->GetTimeSeconds() : -1.0;
}

/// The car's speed along its nose (m/s), negative while it backs.
float ForwardSpeed(const VehicleBody& car)
{
    const PhysicsBody* const body = car.GetPhysicsBody();
    if (body == nullptr)
        return 0.0f;
    Matrix44 matrix;
    car.GetMatrix(matrix);
    const Vector4 velocity = body->GetLinearVelocity();
    return velocity.x * matrix.m_rows[2].x + velocity.z * matrix.m_rows[2].z;
}

/// The save: Delivery and the lap race completed, the chase open.
void AddChaseSave(MemoryHostFileSystem& files)
{
    std::vector<uint8_t> payload = ProfileFileWriter::ProgressSavePayload({11, 12}, 0);
    uint8_t* const block = payload.data() + SavePayloadLayout::kProgress;
    const uint32_t count = 3;
    const int32_t entry[2] = {kChase, kStatusAvailable};
    std::memcpy(block + ProgressLayout::kProgressEntries + 2 * ProgressLayout::kProgressEntryBytes, entry,
                sizeof entry);
    std::memcpy(block + ProgressLayout::kProgressCount, &count, sizeof count);
    ProfileFileWriter::SealSavePayload(payload);
    const std::u16string wideName(kSaveName, kSaveName + std::strlen(kSaveName));
    ASSERT_TRUE(files.AddFile(ProgressSavePath(kSaveName), ProfileFileWriter::SaveFile(wideName, payload)));
}

class ChaseStartScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ChaseStartSeen& run = s_chaseStart;
        SessionController* const session = PlaySession();
        VehicleBody* const own = PlayersCar();
        if (session == nullptr || own == nullptr || run.m_phase == EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (steps == m_lastStep)
            return;
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        switch (run.m_phase)
        {
        case EPhase_Settle:
            if (steps >= kSettleSteps)
                NextScriptPhase(run, steps, EPhase_ToMarker);
            break;
        case EPhase_ToMarker:
            DriveToMarker(*own);
            if (Status(kChase) == kStatusRunning)
            {
                LetGo();
                NextScriptPhase(run, steps, EPhase_Begin);
            }
            else if (in > kDriveLimit)
                GiveUp(run, steps);
            break;
        case EPhase_Begin:
            if (in >= kBeginSteps)
            {
                run.m_status = Status(kChase);
                run.m_seconds = HourSeconds();
                if (const PoliceResponseService* const police = RunningPolice())
                    run.m_maxVehicles = int32_t(police->GetGroup(0).GetMaxVehicles());
                run.m_rams = RamCounter();
                run.m_fleeingCarThere = FleeingCar() != nullptr;
                run.m_mostPoliceCars = 0;
                NextScriptPhase(run, steps, EPhase_Follow);
            }
            break;
        case EPhase_Follow:
            if (const PoliceResponseService* const police = RunningPolice())
                run.m_mostPoliceCars =
                    std::max(run.m_mostPoliceCars, int32_t(police->GetGroup(0).GetVehicleRecordCount()));
            if (const VehicleBody* const target = FleeingCar())
            {
                Vector4 at;
                target->GetPosition(at);
                SteerOnKeysTowards(*own, at.x, at.z, m_left, m_right);
                HoldScriptedKey(DemoKeys::kUp, m_up, std::fabs(own->GetSpeed()) < kFollowSpeed);
            }
            if (in >= kFollowSteps)
            {
                run.m_statusAfter = Status(kChase);
                Finish(steps);
            }
            break;
        case EPhase_Done:
            break;
        }
    }

private:
    void DriveToMarker(const VehicleBody& own)
    {
        Vector4 at;
        own.GetPosition(at);
        if (!m_onRing && std::hypot(at.x - kRingX, at.z - kMarkerZ) < kReached)
            m_onRing = true;
        SteerOnKeysTowards(own, m_onRing ? kMarkerX : kRingX, kMarkerZ, m_left, m_right);
        const float speed = m_onRing ? kArriveSpeed : kDriveSpeed;
        // At the marker the car is braked to a stand, not into reverse.
        const bool arrived = m_onRing && std::hypot(at.x - kMarkerX, at.z - kMarkerZ) < kStopShort;
        if (arrived && ForwardSpeed(own) < kStandingSpeed)
            m_stopped = true;
        HoldScriptedKey(DemoKeys::kUp, m_up, !arrived && std::fabs(own.GetSpeed()) < speed);
        HoldScriptedKey(DemoKeys::kDown, m_down, arrived && !m_stopped);
    }

    void LetGo()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
    }

    void GiveUp(ChaseStartSeen& run, int32_t steps)
    {
        run.m_failedPhase = int32_t(run.m_phase);
        if (const VehicleBody* const own = PlayersCar())
            own->GetPosition(run.m_lastAt);
        run.m_lastStatus = Status(kChase);
        Finish(steps);
    }

    void Finish(int32_t steps)
    {
        LetGo();
        FinishScript(s_chaseStart, steps, EPhase_Done);
    }

    int32_t m_lastStep = -1;
    bool m_onRing = false;
    bool m_stopped = false;
    bool m_up = false;
    bool m_down = false;
    bool m_left = false;
    bool m_right = false;
};
} // namespace chase_start_run

TEST(ChaseStartRun, TheMarkerStartsTheChaseAtDuskAndNoPoliceCarComes)
{
    using namespace chase_start_run;
    s_chaseStart = ChaseStartSeen{};
    LevelData::Get().Reset();
    PlatformParts parts = FrameClockedParts(kSecondsPerFrame);
    StartWithSave(parts, kSaveName);
    RunGameOverDemoTree(
        std::move(parts), kFrameLimit,
        [] { RegisterService(&CreateOnHeap<ChaseStartScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) { AddChaseSave(files); });
    LevelData::Get().Reset();

    const ChaseStartSeen& run = s_chaseStart;
    EXPECT_EQ(run.m_failedPhase, -1) << "the car at (" << run.m_lastAt.x << ", " << run.m_lastAt.z
                                     << "), the chase's status " << run.m_lastStatus;
    ASSERT_EQ(run.m_phase, EPhase_Done);
    EXPECT_EQ(run.m_status, kStatusRunning);
    EXPECT_NEAR(run.m_seconds, kDusk, 60.0) << "the hour a second into the chase";
    EXPECT_EQ(run.m_maxVehicles, 0);
    EXPECT_EQ(run.m_rams, 0);
    EXPECT_TRUE(run.m_fleeingCarThere);
    EXPECT_EQ(run.m_mostPoliceCars, 0);
    EXPECT_EQ(run.m_statusAfter, kStatusRunning);
}
