// The demo game run with the player's car driven on the keys into the lamp post 24 m west of the
// start, knocking it loose (the wisp of smoke on its head goes out), then on west along the south
// side beyond the reach of the placed effects round the start, which stop, and back through the
// pause menu on its keys (Escape, M, N for Delivery's marker, T). As the player comes back into
// play at the start the fountain on the plaza runs again and draws, and the wisp, its post loose in
// the region's visibility entry, stays out of the emitters' queries and nothing of it draws while
// the player stands there. Over the settle before the drive, while the regions round the start
// still arrive one after another and the camera stands, each arrival makes the emitters look again
// at once (their camera has not moved the 1.5 m that otherwise asks for a look).
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "effects/particles/CityParticleEmitters.h"
#include "effects/particles/ParticleEffectFileLibrary.h"
#include "effects/particles/ParticleEffectInstance.h"
#include "tests/support/app/CityEmitters.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FirstStaticHitListener.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GroundDistance.h"
#include "tests/support/app/PauseMapKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/RunPositions.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tools/content/DemoParticleEffectData.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/Spooling/CityStreamer.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace EffectArrivalRun
{
constexpr double kSecondsPerFrame = 1.0 / 30.0;
constexpr const char* kFrameLimit = "4000";
constexpr int32_t kSettleSteps = 60;
/// The lamp post west of the start and the wisp on its head; the fountain on the plaza beside the
/// start (the builder's city table).
constexpr float kPostX = -24.0f;
constexpr float kPostZ = -417.0f;
constexpr float kHeadY = 6.0f;
constexpr float kFountainX = -20.0f;
constexpr float kFountainZ = -400.0f;
/// After the post, the car comes back to the road's centre line here and drives on west.
constexpr float kBackOnRoadX = -44.0f;
constexpr float kRoadZ = -424.0f;
constexpr float kFarWestX = -600.0f;
constexpr float kDriveAway = 150.0f;
constexpr int32_t kDriveFrames = 2400;
constexpr int32_t kHitFrames = 600;
/// How long the run watches the standing player after the teleport: five seconds.
constexpr int32_t kWatchSteps = 600;

struct RunSeen
{
    int32_t m_phase = 0;
    FirstStaticHitListener m_hits;
    bool m_wispRunningBefore = false;
    float m_drivenAway = 0.0f;
    /// On the drive: the fountain stopped once the camera left its reach.
    bool m_fountainStopped = false;
    PauseMapKeys::Seen m_keys;
    bool m_teleportStarted = false;
    bool m_teleportEnded = false;
    float m_playerFromStart = -1.0f;
    /// When the teleport ended: whether the fountain ran.
    bool m_fountainAtEnd = false;
    /// Over the watch: the wisp's records in the emitters' table and its live instances at most,
    /// and the fountain's live instances at the end.
    int32_t m_wispRecords = 0;
    int32_t m_wispInstances = 0;
    int32_t m_fountainInstancesAtEnd = 0;
    int32_t m_watched = 0;
    /// Over the settle: the steps at which regions arrived while the camera stood within 1.5 m of
    /// where the emitters last looked, and those of them at which the emitters looked again.
    int32_t m_arrivalsWhileStanding = 0;
    int32_t m_arrivalQueries = 0;
    bool m_quit = false;
};
RunSeen s_run;

bool Near(const Vector4& at, float x, float y, float z, float reach)
{
    return std::hypot(at.x - x, at.y - y, at.z - z) < reach;
}

bool IsWisp(uint32_t id, const Vector4& at)
{
    return id == DemoParticleEffectData::kWispId && Near(at, kPostX, kHeadY, kPostZ, 0.5f);
}

bool IsFountain(uint32_t id, const Vector4& at)
{
    return id == DemoParticleEffectData::kFountainId && std::hypot(at.x - kFountainX, at.z - kFountainZ) < 0.5f;
}

const ParticleEffectFileLibrary* Library()
{
    return dynamic_cast<const ParticleEffectFileLibrary*>(
        GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary));
}

/// The emitters' records of an effect, and how many of them hold a live instance.
template <typename Which>
int32_t RunningRecords(const CityParticleEmitters& emitters, Which which, int32_t& live)
{
    int32_t found = 0;
    live = 0;
    for (uint32_t i = 0; i < emitters.GetCount(); ++i)
    {
        const WorldEmitterRecord& record = emitters.GetRecord(i);
        if (!which(record.m_effectId, record.m_matrix.m_rows[3]))
            continue;
        ++found;
        live += record.m_handle.IsValid() ? 1 : 0;
    }
    return found;
}

/// The library's live instances of an effect: what its draw would draw.
template <typename Which>
int32_t LiveInstances(const ParticleEffectFileLibrary& library, Which which)
{
    int32_t live = 0;
    for (const ParticleEffectInstance* instance = library.GetLiveInstances().m_first; instance != nullptr;
         instance = instance->m_next)
        live += which(instance->GetDefinitionId(), instance->GetPosition()) ? 1 : 0;
    return live;
}

bool FountainRuns(const CityParticleEmitters& emitters)
{
    int32_t live = 0;
    return RunningRecords(emitters, IsFountain, live) == 1 && live == 1;
}

/// How many of the city's region records are loaded.
uint32_t LoadedRegions()
{
    const CityStreamer* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    uint32_t loaded = 0;
    for (uint32_t row = 0; streamer != nullptr && row < CityStreamer::kGrid; ++row)
        for (uint32_t column = 0; column < CityStreamer::kGrid; ++column)
            loaded += CityStreamer::IsLoaded(streamer->GetRegionRecord(row, column)) ? 1u : 0u;
    return loaded;
}

class ArrivalScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        RunSeen& run = s_run;
        SessionController* const session = PlaySession();
        const CityParticleEmitters* const emitters = RunCityEmitters();
        const ParticleEffectFileLibrary* const library = Library();
        if (run.m_quit || session == nullptr || emitters == nullptr || library == nullptr)
            return;
        ++m_phaseFrames;
        const int32_t steps = session->GetWorldSteps();
        switch (run.m_phase)
        {
        case 0: // settle, with the streets to the car alone
            WatchArrivals(*emitters, steps);
            if (steps >= kSettleSteps)
            {
                EmptyTheStreets();
                if (auto* const props = GetService<WorldProps>(EWorldService_WorldProps))
                    props->SetHitListener(&run.m_hits, 0);
                Next();
            }
            break;
        case 1: // into the lamp post
            if (VehicleBody* const car = PlayersCar(); car != nullptr && !run.m_hits.m_heard)
            {
                int32_t live = 0;
                run.m_wispRunningBefore = RunningRecords(*emitters, IsWisp, live) == 1 && live == 1;
                HoldScriptedKey(DemoKeys::kUp, m_keysHeld.m_up, true);
                SteerOnKeysTowards(*car, kPostX, kPostZ, m_keysHeld.m_left, m_keysHeld.m_right);
            }
            if (run.m_hits.m_heard || m_phaseFrames > kHitFrames)
            {
                if (auto* const props = GetService<WorldProps>(EWorldService_WorldProps))
                    props->RemoveHitListener(&run.m_hits);
                Next(run.m_hits.m_heard ? 2 : 9);
            }
            break;
        case 2: // on west along the south side
            if (VehicleBody* const car = PlayersCar())
            {
                Vector4 at = car->GetPositionValue();
                HoldScriptedKey(DemoKeys::kUp, m_keysHeld.m_up, true);
                SteerOnKeysTowards(*car, at.x > kBackOnRoadX + 2.0f ? kBackOnRoadX : kFarWestX, kRoadZ,
                                   m_keysHeld.m_left, m_keysHeld.m_right);
            }
            run.m_drivenAway = PlayerFromStart();
            run.m_fountainStopped = run.m_fountainStopped || !FountainRuns(*emitters);
            if (run.m_drivenAway >= kDriveAway || m_phaseFrames > kDriveFrames)
            {
                m_keysHeld.Release();
                Next();
            }
            break;
        case 3: // back through the pause map
            run.m_teleportStarted = run.m_teleportStarted || GameFlowFlags::Get().m_teleportRunning ||
                                    PlayerFromStart() < run.m_drivenAway - 10.0f;
            if (PauseMapKeys::TeleportToStart(m_phaseFrames, run.m_keys))
                Next(run.m_teleportStarted ? 4 : 9);
            break;
        case 4: // the teleport ends
            if (GameFlowFlags::Get().m_teleportFinished && !GameFlowFlags::Get().m_teleportRunning)
            {
                run.m_teleportEnded = true;
                run.m_playerFromStart = PlayerFromStart();
                run.m_fountainAtEnd = FountainRuns(*emitters);
                Next();
            }
            break;
        case 5: // the player stands at the start
            Watch(*emitters, *library, steps);
            if (run.m_watched >= kWatchSteps)
            {
                run.m_fountainInstancesAtEnd = LiveInstances(*library, IsFountain);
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
    /// Once a world step: whether regions arrived since the last step while the camera stood where
    /// the emitters last looked, and whether they looked again.
    void WatchArrivals(const CityParticleEmitters& emitters, int32_t steps)
    {
        if (steps == m_lastArrivalStep)
            return;
        m_lastArrivalStep = steps;
        const uint32_t regions = LoadedRegions();
        const uint32_t queries = emitters.GetQueryCount();
        const Vector4 camera = RunCameraPosition();
        const bool standing = std::hypot(camera.x - m_lookedFrom.x, camera.y - m_lookedFrom.y,
                                         camera.z - m_lookedFrom.z) < CityParticleEmitters::kRequeryDistance;
        if (regions > m_regions && standing && m_queries > 0)
        {
            ++s_run.m_arrivalsWhileStanding;
            s_run.m_arrivalQueries += queries > m_queries ? 1 : 0;
        }
        if (queries > m_queries)
            m_lookedFrom = camera;
        m_regions = regions;
        m_queries = queries;
    }

    /// Once a world step: the wisp's records and live instances, the most seen.
    void Watch(const CityParticleEmitters& emitters, const ParticleEffectFileLibrary& library, int32_t steps)
    {
        RunSeen& run = s_run;
        if (steps == m_lastStep)
            return;
        m_lastStep = steps;
        ++run.m_watched;
        int32_t live = 0;
        run.m_wispRecords = std::max(run.m_wispRecords, RunningRecords(emitters, IsWisp, live));
        run.m_wispInstances = std::max(run.m_wispInstances, LiveInstances(library, IsWisp));
    }

    void Next(int32_t phase = -1)
    {
        s_run.m_phase = phase < 0 ? s_run.m_phase + 1 : phase;
        m_phaseFrames = 0;
    }

    int32_t m_phaseFrames = 0;
    HeldArrowKeys m_keysHeld;
    int32_t m_lastStep = -1;
    int32_t m_lastArrivalStep = -1;
    uint32_t m_regions = 0;
    uint32_t m_queries = 0;
    Vector4 m_lookedFrom{0.0f, 1000.0f, 0.0f, 1.0f};
};
} // namespace EffectArrivalRun

TEST(EffectArrivalRun, BackAtTheStartThroughThePauseMapTheFountainRunsAgainAndTheKnockedPostsWispStaysOut)
{
    EffectArrivalRun::s_run = EffectArrivalRun::RunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(EffectArrivalRun::kSecondsPerFrame), EffectArrivalRun::kFrameLimit, [] {
        RegisterService(&CreateOnHeap<EffectArrivalRun::ArrivalScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    const EffectArrivalRun::RunSeen& run = EffectArrivalRun::s_run;

    EXPECT_GT(run.m_arrivalsWhileStanding, 0) << "regions arrived while the camera stood at the start";
    EXPECT_EQ(run.m_arrivalQueries, run.m_arrivalsWhileStanding)
        << "the emitters looked again at each arrival without the camera moving";
    RecordProperty("arrivalsWhileStanding", run.m_arrivalsWhileStanding);
    ASSERT_TRUE(run.m_hits.m_heard) << "the car reached the post";
    EXPECT_TRUE(run.m_wispRunningBefore) << "the wisp smoked while the post stood";
    EXPECT_GT(run.m_drivenAway, EffectArrivalRun::kDriveAway) << "the player drove west";
    EXPECT_TRUE(run.m_fountainStopped) << "the fountain stopped once the camera left its reach";
    EXPECT_TRUE(run.m_keys.m_paused) << "Escape paused play";
    EXPECT_TRUE(run.m_keys.m_mapOpened) << "M opened the pause menu's map";
    EXPECT_TRUE(run.m_keys.m_markerSelected) << "N selected Delivery's marker";
    ASSERT_TRUE(run.m_teleportStarted) << "T started the teleport";
    ASSERT_TRUE(run.m_teleportEnded) << "the teleport ended";
    EXPECT_LT(run.m_playerFromStart, 5.0f) << "the player stands at the start";
    EXPECT_TRUE(run.m_fountainAtEnd) << "the fountain runs again as the player comes back into play";
    ASSERT_GE(run.m_watched, EffectArrivalRun::kWatchSteps) << "the player stood at the start";
    EXPECT_EQ(run.m_fountainInstancesAtEnd, 1) << "the fountain draws";
    EXPECT_EQ(run.m_wispRecords, 0) << "the loose post's wisp never runs again";
    EXPECT_EQ(run.m_wispInstances, 0) << "nothing of the wisp draws";
}
