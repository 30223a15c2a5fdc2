// The demo game run with the player standing at the start on no keys: the region that streams in
// after play has begun (the west side's middle) arrives while the camera stands still, and the
// city's particle emitters query again at once on its records' arrival, not waiting for the camera
// to move; the placed effects that stay in range keep running through the query, not restarted.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "effects/particles/CityParticleEmitters.h"
#include "tests/support/app/CityEmitters.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoRing.h"
#include "world/Spooling/CityStreamer.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double kArrivalRunSecondsPerFrame = 1.0 / 30.0;
constexpr const char* kArrivalRunFrames = "300";
/// The regions the start's surroundings hold once streamed in.
constexpr int kArrivalRunRegions = 6;
/// The standing chase camera settles by a few centimetres; it queries again only past 1.5 m.
constexpr float kArrivalRunStill = 0.1f;
/// How near the start (across the ground) the chase camera behind the standing player stands.
constexpr float kArrivalRunNearStart = 20.0f;
/// Ticks the run waits once every region is in.
constexpr int kArrivalRunTicksAfter = 10;

struct ArrivalRunSeen
{
    bool m_done = false;
    int m_ticks = 0;
    /// Arrivals of a region while the camera had stood still since the tick before.
    int m_arrivalsStanding = 0;
    /// Of those, the ones the emitters queried on at once (one query more than the tick before).
    int m_queriedAtOnce = 0;
    /// The farthest the camera moved from where it stood at its first arrival.
    float m_cameraMoved = 0.0f;
    /// The running effects before the last arrival and after it: their handles.
    std::vector<const ParticleEffectInstance*> m_before;
    std::vector<const ParticleEffectInstance*> m_after;
};
ArrivalRunSeen s_arrivalRun;

int ArrivalRunLoadedRegions(const CityStreamer& streamer)
{
    int count = 0;
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t column = 0; column < 3; ++column)
            count += CityStreamer::IsLoaded(streamer.GetRegionRecord(row, column)) ? 1 : 0;
    return count;
}

std::vector<const ParticleEffectInstance*> ArrivalRunHandles(const CityParticleEmitters& emitters)
{
    std::vector<const ParticleEffectInstance*> handles;
    for (uint32_t i = 0; i < emitters.GetCount(); ++i)
        handles.push_back(emitters.GetRecord(i).m_handle.m_instance);
    return handles;
}

class ArrivalRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ArrivalRunSeen& run = s_arrivalRun;
        const auto* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
        const auto* const emitters = RunCityEmitters();
        const Camera* const camera = GetCurrentCamera();
        if (PlaySession() == nullptr || streamer == nullptr || emitters == nullptr || camera == nullptr || run.m_done)
            return;
        ++run.m_ticks;
        // Watched from when the camera stands behind the player at the start: before the first
        // world step places it there it stands wherever play's set-up left it.
        const Vector4 at = camera->GetMatrix().m_rows[3];
        const float fromStartX = at.x - DemoRing::kStartPosition[0];
        const float fromStartZ = at.z - DemoRing::kStartPosition[2];
        if (fromStartX * fromStartX + fromStartZ * fromStartZ > kArrivalRunNearStart * kArrivalRunNearStart)
            return;
        const int regions = ArrivalRunLoadedRegions(*streamer);
        const uint32_t queries = emitters->GetQueryCount();
        if (m_havePrevious && regions > m_regions)
        {
            if (at.Subtract(m_camera).Length3() < kArrivalRunStill)
            {
                if (!m_haveStand)
                {
                    m_stand = at;
                    m_haveStand = true;
                }
                ++run.m_arrivalsStanding;
                run.m_queriedAtOnce += queries == m_queries + 1 ? 1 : 0;
                run.m_before = m_handles;
                run.m_after = ArrivalRunHandles(*emitters);
            }
        }
        if (m_haveStand)
            run.m_cameraMoved = std::max(run.m_cameraMoved, at.Subtract(m_stand).Length3());
        m_havePrevious = true;
        m_camera = at;
        m_regions = regions;
        m_queries = queries;
        m_handles = ArrivalRunHandles(*emitters);
        if (regions >= kArrivalRunRegions && ++m_ticksAfter >= kArrivalRunTicksAfter)
        {
            run.m_done = true;
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
        }
    }

private:
    bool m_havePrevious = false;
    Vector4 m_camera;
    int m_regions = 0;
    uint32_t m_queries = 0;
    std::vector<const ParticleEffectInstance*> m_handles;
    bool m_haveStand = false;
    Vector4 m_stand;
    int m_ticksAfter = 0;
};
} // namespace

TEST(EffectStreamingRun, ARegionArrivingWhileThePlayerStandsAtTheStartIsQueriedAtOnceAndTheNearEffectsRunOn)
{
    s_arrivalRun = ArrivalRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kArrivalRunSecondsPerFrame), kArrivalRunFrames, [] {
        RegisterService(&CreateOnHeap<ArrivalRunScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_TRUE(s_arrivalRun.m_done) << "the start's surroundings streamed in within " << s_arrivalRun.m_ticks
                                     << " ticks";
    ASSERT_GE(s_arrivalRun.m_arrivalsStanding, 1) << "a region arrived while the camera stood still";
    EXPECT_EQ(s_arrivalRun.m_queriedAtOnce, s_arrivalRun.m_arrivalsStanding) << "each arrival queried at once";
    EXPECT_LT(s_arrivalRun.m_cameraMoved, kArrivalRunStill) << "the camera stood still";
    EXPECT_EQ(s_arrivalRun.m_before.size(), 3u) << "the roof smoke, the fountain and the lamp post's wisp";
    EXPECT_EQ(s_arrivalRun.m_after, s_arrivalRun.m_before) << "the same effects, not restarted";
}
