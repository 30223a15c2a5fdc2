// The demo city streams around the main viewer in the running game, on the null backends with the
// real clock: the regions around the level's start load before play,
// and a viewer driven across the city at 40 m/s loads the regions ahead and lets those behind go
// without the world ever waiting for its data.
#include "core/app/CountdownTimer.h"
#include "core/app/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/NullPartsWithRealClock.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/StreamingFocus.h"
#include "world/levels/LevelData.h"
#include "world/static/PortalVisibility.h"
#include "world/static/VisibilitySet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kMetresPerTick = 40.0f / 120.0f;
constexpr float kSouthWest[2] = {-768.0f, -768.0f};
constexpr float kNorthEast[2] = {768.0f, 768.0f};
/// Ticks each waiting phase may take before the script gives up.
constexpr int kPhaseLimit = 1200;

struct StreamingRunSeen
{
    int m_phase = 0;
    int m_ticks = 0;
    bool m_playReached = false;
    bool m_permanentAtPlay = false;
    bool m_nearRegionsAtPlay = false;
    ESpoolStatus m_statusAtPlay = ESpoolStatus_Uninitialised;
    bool m_surroundingsLoaded = false;   ///< the super region, the underpass and six regions
    /// Then: the static sets the portal visibility holds, of regions (with quadtrees) and of
    /// interiors (with room tables), each with its collision in the physics world.
    int m_regionSets = 0;
    int m_interiorSets = 0;
    int m_setsWithoutCollision = 0;
    bool m_underpassCurrent = false;
    bool m_northEastBefore = true;
    bool m_southWestBefore = false;
    bool m_waitedOnTheWay = false;
    bool m_northEastAfter = false;
    bool m_southWestAfter = true;
    float m_x = 0.0f;
    float m_z = 0.0f;
    bool m_quitPosted = false;
};
StreamingRunSeen s_streaming;

CityStreamer* Streamer()
{
    return GetService<CityStreamer>(EWorldService_CityStreamer);
}

ESpoolStatus Status()
{
    const auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    return spooler != nullptr ? spooler->GetSpoolStatus() : ESpoolStatus_Uninitialised;
}

bool Loaded(const StreamEntityRecord& record)
{
    return CityStreamer::IsLoaded(record);
}

int LoadedRegions(const CityStreamer& streamer)
{
    int count = 0;
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t column = 0; column < 3; ++column)
            count += Loaded(streamer.GetRegionRecord(row, column)) ? 1 : 0;
    return count;
}

/// The countdown, updated once per game tick by the root: it drives the streaming focus.
class StreamingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        CityStreamer* const streamer = Streamer();
        StreamingFocus* const focus = GetService<StreamingFocus>(EService_StreamingFocus);
        ++s_streaming.m_ticks;
        if (s_streaming.m_ticks > kPhaseLimit && s_streaming.m_phase < 4)
            Finish();
        if (streamer == nullptr || focus == nullptr)
            return;
        switch (s_streaming.m_phase)
        {
        case 0:   // into play
            if (PlaySession() == nullptr)
                return;
            s_streaming.m_playReached = true;
            s_streaming.m_statusAtPlay = Status();
            s_streaming.m_permanentAtPlay = Loaded(streamer->GetPermRegionRecord());
            s_streaming.m_nearRegionsAtPlay = true;
            for (uint32_t row = 0; row < 3; ++row)
                for (uint32_t column = 0; column < 3; ++column)
                {
                    const StreamEntityRecord& region = streamer->GetRegionRecord(row, column);
                    if (region.m_priority == 0.0f && !Loaded(region))
                        s_streaming.m_nearRegionsAtPlay = false;
                }
            Next();
            break;
        case 1:   // soon the rest of the surroundings
            if (Loaded(streamer->GetSuperRegionRecord(1)) && Loaded(streamer->GetExtInteriorRecord(0)) &&
                LoadedRegions(*streamer) == 6)
            {
                s_streaming.m_surroundingsLoaded = true;
                if (const auto* sets = GetService<PortalVisibility>(EWorldService_PortalVisibility))
                {
                    for (uint32_t i = 0; i < sets->GetSetCount(); ++i)
                    {
                        const VisibilitySet& set = sets->GetSet(i);
                        s_streaming.m_regionSets += set.HasQuadTree() ? 1 : 0;
                        s_streaming.m_interiorSets += set.HasRoomTable() ? 1 : 0;
                        s_streaming.m_setsWithoutCollision += set.HasCollision() ? 0 : 1;
                    }
                    s_streaming.m_underpassCurrent = sets->GetCurrentInterior() != nullptr;
                }
                // From here on the world steps stream and nothing else, as while the pause menu is
                // open: the crossing's thousands of steps stay cheap.
                GameFlowFlags::Get().m_worldFrozen = true;
                focus->Follow(nullptr);
                focus->PlaceAt(kSouthWest[0], kSouthWest[1]);
                Next();
            }
            break;
        case 2:   // at the south-west region's centre, once streaming has settled
            if (s_streaming.m_ticks > 60 && Status() == ESpoolStatus_Idle &&
                Loaded(streamer->GetRegionRecord(0, 2)) && LoadedRegions(*streamer) == 6)
            {
                s_streaming.m_northEastBefore = Loaded(streamer->GetRegionRecord(2, 0));
                s_streaming.m_southWestBefore = Loaded(streamer->GetRegionRecord(0, 2));
                s_streaming.m_x = kSouthWest[0];
                s_streaming.m_z = kSouthWest[1];
                Next();
            }
            break;
        case 3: {   // 40 m/s to the north-east region's centre
            s_streaming.m_waitedOnTheWay = s_streaming.m_waitedOnTheWay || Status() == ESpoolStatus_RequiredDataNotPresent;
            const float dx = kNorthEast[0] - s_streaming.m_x;
            const float dz = kNorthEast[1] - s_streaming.m_z;
            const float left = std::sqrt(dx * dx + dz * dz);
            const float step = std::min(left, kMetresPerTick);
            if (left > 0.0f)
            {
                s_streaming.m_x += dx / left * step;
                s_streaming.m_z += dz / left * step;
            }
            focus->PlaceAt(s_streaming.m_x, s_streaming.m_z);
            s_streaming.m_ticks = 0;   // the journey is not limited; its length is fixed
            if (left <= 0.0f)
                Next();
            break;
        }
        case 4:   // arrived: the regions ahead are in, those behind gone
            s_streaming.m_waitedOnTheWay = s_streaming.m_waitedOnTheWay || Status() == ESpoolStatus_RequiredDataNotPresent;
            if (Loaded(streamer->GetRegionRecord(2, 0)) && !Loaded(streamer->GetRegionRecord(0, 2)))
            {
                s_streaming.m_northEastAfter = true;
                s_streaming.m_southWestAfter = false;
                Finish();
            }
            else if (s_streaming.m_ticks > kPhaseLimit)
            {
                Finish();
            }
            break;
        default:
            break;
        }
    }

private:
    static void Next()
    {
        ++s_streaming.m_phase;
        s_streaming.m_ticks = 0;
    }
    static void Finish()
    {
        if (s_streaming.m_quitPosted)
            return;
        s_streaming.m_quitPosted = true;
        s_streaming.m_phase = 5;
        GameFlowFlags::Get().m_worldFrozen = false;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(StreamingRun, TheDemoCityStreamsAroundTheViewerAsItCrossesTheCity)
{
    s_streaming = StreamingRunSeen{};
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    // The crossing takes 2172 m / 40 m/s, about 6500 world steps; the script ends the run once the
    // regions ahead have come in, well within the frame bound.
    RunGameOverDemoTree(NullPartsWithRealClock(), "6000", [] {
        RegisterService(&CreateOnHeap<StreamingCountdown, CountdownTimer>, EService_CountdownTimer);
    });

    EXPECT_TRUE(s_streaming.m_quitPosted) << "the script ended (phase " << s_streaming.m_phase << ")";
    ASSERT_TRUE(s_streaming.m_playReached);
    EXPECT_NE(s_streaming.m_statusAtPlay, ESpoolStatus_RequiredDataNotPresent);
    EXPECT_TRUE(s_streaming.m_permanentAtPlay);
    EXPECT_TRUE(s_streaming.m_nearRegionsAtPlay) << "every region needed now is loaded";
    EXPECT_TRUE(s_streaming.m_surroundingsLoaded) << "the super region, the underpass and six regions";
    EXPECT_EQ(s_streaming.m_regionSets, 6) << "each loaded region's static instances form a set";
    EXPECT_EQ(s_streaming.m_interiorSets, 1) << "and the underpass's";
    EXPECT_TRUE(s_streaming.m_underpassCurrent);
    EXPECT_EQ(s_streaming.m_setsWithoutCollision, 0);
    EXPECT_TRUE(s_streaming.m_southWestBefore);
    EXPECT_FALSE(s_streaming.m_northEastBefore) << "the farthest region does not fit the zones";
    EXPECT_TRUE(s_streaming.m_northEastAfter);
    EXPECT_FALSE(s_streaming.m_southWestAfter);
    EXPECT_FALSE(s_streaming.m_waitedOnTheWay) << "the regions ahead were in before they were needed";
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
}
