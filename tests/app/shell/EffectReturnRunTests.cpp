// The demo game run driven on the keys from the start west along the south side and then north
// across the city, until the streamer has given the start's region's zone to the regions round the
// north (the region holds the fountain on the plaza beside the start and the smoke on the tower's
// roof); then back to the start through the pause menu's map on its keys (Escape, M, N for
// Delivery's marker, T). The start's region streams in again, and on the frame it is back, with the
// camera behind the player at the start, both effects run; they run on, the same instances, while
// the player stands there.
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "effects/particles/CityParticleEmitters.h"
#include "tests/support/app/CityEmitters.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GroundDistance.h"
#include "tests/support/app/PauseMapKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/RunPositions.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tools/content/DemoParticleEffectData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/Spooling/CityStreamer.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace EffectReturnRun
{
constexpr double kSecondsPerFrame = 1.0 / 30.0;
constexpr const char* kFrameLimit = "9000";
constexpr int32_t kSettleSteps = 60;
/// The way north: west along the south side's road, then north across the city.
constexpr float kWay[][2] = {{-150.0f, -424.0f}, {-150.0f, -330.0f}, {-150.0f, 420.0f}};
constexpr float kWaypointReach = 12.0f;
constexpr float kCruise = 14.0f;
constexpr int32_t kDriveFrames = 7000;
/// The start's region: the middle column's southern cell.
constexpr uint32_t kStartRow = 1;
constexpr uint32_t kStartColumn = 2;
/// The keys and the teleport, and the watch over the standing player after it.
constexpr int32_t kTeleportFrames = 600;
constexpr int32_t kWatchFrames = 300;
/// How near the start (across the ground) the camera behind the player stands.
constexpr float kNearStart = 10.0f;

/// One placed effect's record in the emitters' table: whether it runs, and its instance.
struct Effect
{
    bool m_runs = false;
    const void* m_instance = nullptr;
};

struct RunSeen
{
    int32_t m_phase = 0;
    bool m_quit = false;
    /// On the drive: the start's region left its zone, how far from the start the player was then,
    /// and whether the start's effects ran then.
    bool m_evicted = false;
    float m_evictedAt = 0.0f;
    bool m_effectsAtEviction = true;
    PauseMapKeys::Seen m_keys;
    bool m_teleportEnded = false;
    float m_playerFromStart = -1.0f;
    /// The frame the start's region was back: the camera's distance from the start, the effects.
    bool m_returned = false;
    float m_cameraFromStart = -1.0f;
    Effect m_fountain;
    Effect m_smoke;
    /// Over the watch after it: frames watched, and the effects at the end.
    int32_t m_watched = 0;
    Effect m_fountainAtEnd;
    Effect m_smokeAtEnd;
};
RunSeen s_run;

Effect Find(const CityParticleEmitters& emitters, uint32_t id)
{
    for (uint32_t i = 0; i < emitters.GetCount(); ++i)
    {
        const WorldEmitterRecord& record = emitters.GetRecord(i);
        if (record.m_effectId == id)
            return {record.m_handle.IsValid(), record.m_handle.m_instance};
    }
    return {};
}

class ReturnScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        RunSeen& run = s_run;
        SessionController* const session = PlaySession();
        const CityParticleEmitters* const emitters = RunCityEmitters();
        const CityStreamer* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
        if (run.m_quit || session == nullptr || emitters == nullptr || streamer == nullptr)
            return;
        ++m_phaseFrames;
        const bool regionLoaded = CityStreamer::IsLoaded(streamer->GetRegionRecord(kStartRow, kStartColumn));
        switch (run.m_phase)
        {
        case 0: // settle, with the streets to the car alone
            if (session->GetWorldSteps() >= kSettleSteps)
            {
                EmptyTheStreets();
                Next();
            }
            break;
        case 1: // west, then north until the start's region has gone
            Drive();
            if (!regionLoaded)
            {
                run.m_evicted = true;
                run.m_evictedAt = PlayerFromStart();
                run.m_effectsAtEviction = Find(*emitters, DemoParticleEffectData::kFountainId).m_runs ||
                                          Find(*emitters, DemoParticleEffectData::kRoofSmokeId).m_runs;
                m_keysHeld.Release();
                Next();
            }
            else if (m_phaseFrames > kDriveFrames)
            {
                m_keysHeld.Release();
                Next(9);
            }
            break;
        case 2: // back through the pause map; the region is back on some frame of the way
            (void)PauseMapKeys::TeleportToStart(m_phaseFrames, run.m_keys);
            if (regionLoaded && !run.m_returned)
            {
                run.m_returned = true;
                run.m_cameraFromStart = GroundDistance(RunCameraPosition(), PauseMapKeys::StartPoint());
                run.m_fountain = Find(*emitters, DemoParticleEffectData::kFountainId);
                run.m_smoke = Find(*emitters, DemoParticleEffectData::kRoofSmokeId);
            }
            if (m_phaseFrames > PauseMapKeys::kKeyGap * int32_t(std::size(PauseMapKeys::kTaps)) &&
                GameFlowFlags::Get().m_teleportFinished && !GameFlowFlags::Get().m_teleportRunning)
            {
                run.m_teleportEnded = true;
                run.m_playerFromStart = PlayerFromStart();
                Next(run.m_returned ? 3 : 9);
            }
            else if (m_phaseFrames > kTeleportFrames)
                Next(9);
            break;
        case 3: // the player stands at the start
            if (++run.m_watched >= kWatchFrames)
            {
                run.m_fountainAtEnd = Find(*emitters, DemoParticleEffectData::kFountainId);
                run.m_smokeAtEnd = Find(*emitters, DemoParticleEffectData::kRoofSmokeId);
                Next(9);
            }
            break;
        default:
            m_keysHeld.Release();
            PostQuitOnce(run.m_quit);
            break;
        }
    }

private:
    void Drive()
    {
        VehicleBody* const car = PlayersCar();
        if (car == nullptr)
            return;
        const Vector4 at = car->GetPositionValue();
        while (m_waypoint + 1 < std::size(kWay) &&
               std::hypot(at.x - kWay[m_waypoint][0], at.z - kWay[m_waypoint][1]) < kWaypointReach)
            ++m_waypoint;
        HoldScriptedKey(DemoKeys::kUp, m_keysHeld.m_up, car->GetSpeed() < kCruise);
        SteerOnKeysTowards(*car, kWay[m_waypoint][0], kWay[m_waypoint][1], m_keysHeld.m_left, m_keysHeld.m_right);
    }

    void Next(int32_t phase = -1)
    {
        s_run.m_phase = phase < 0 ? s_run.m_phase + 1 : phase;
        m_phaseFrames = 0;
    }

    int32_t m_phaseFrames = 0;
    size_t m_waypoint = 0;
    HeldArrowKeys m_keysHeld;
};
} // namespace EffectReturnRun

TEST(EffectReturnRun, TheStartsRegionStreamedBackInBringsItsEffectsBackOnItsArrival)
{
    using namespace EffectReturnRun;
    s_run = RunSeen{};
    const LowRateDrawing lowRate;
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kSecondsPerFrame), kFrameLimit,
                        [] { RegisterService(&CreateOnHeap<ReturnScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const RunSeen& run = s_run;

    ASSERT_TRUE(run.m_evicted) << "the start's region left its zone on the drive north";
    EXPECT_GT(run.m_evictedAt, 500.0f) << "far from the start";
    EXPECT_FALSE(run.m_effectsAtEviction) << "the start's effects out of reach by then";
    EXPECT_TRUE(run.m_keys.m_paused) << "Escape paused play";
    EXPECT_TRUE(run.m_keys.m_mapOpened) << "M opened the pause menu's map";
    EXPECT_TRUE(run.m_keys.m_markerSelected) << "N selected Delivery's marker";
    ASSERT_TRUE(run.m_teleportEnded) << "T took the player back";
    EXPECT_LT(run.m_playerFromStart, 5.0f) << "the player stands at the start";
    ASSERT_TRUE(run.m_returned) << "the start's region streamed in again";
    EXPECT_LT(run.m_cameraFromStart, kNearStart) << "the camera stood at the start as the region came back";
    EXPECT_TRUE(run.m_fountain.m_runs) << "the fountain runs from the region's arrival";
    EXPECT_TRUE(run.m_smoke.m_runs) << "the roof smoke runs from the region's arrival";
    ASSERT_EQ(run.m_watched, kWatchFrames) << "the player stood at the start";
    EXPECT_TRUE(run.m_fountainAtEnd.m_runs && run.m_smokeAtEnd.m_runs) << "both run on";
    EXPECT_EQ(run.m_fountainAtEnd.m_instance, run.m_fountain.m_instance) << "the fountain not restarted";
    EXPECT_EQ(run.m_smokeAtEnd.m_instance, run.m_smoke.m_instance) << "the smoke not restarted";
}
