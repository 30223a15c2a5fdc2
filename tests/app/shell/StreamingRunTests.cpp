// The demo city streams around the player in the running game, on the null backends with a fixed
// step: the regions around the level's start load before play, and the player, at the wheel with the
// scripted keyboard, drives west along the ring road, round its south-west corner and north. The
// region ahead comes in and the one farthest behind goes, without the world ever waiting for its
// data and without the car ever standing in a region that is not loaded.
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoGroundData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/levels/LevelData.h"
#include "world/static/PortalVisibility.h"
#include "world/static/VisibilitySet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr double kStreamingSecondsPerFrame = 1.0 / 30.0;
constexpr uint8_t kStreamingUpKey = 200;
constexpr uint8_t kStreamingLeftKey = 203;
constexpr uint8_t kStreamingRightKey = 205;
constexpr uint8_t kStreamingDownKey = 208;
/// Ticks the wait for the surroundings may take before the script gives up.
constexpr int kPhaseLimit = 1200;
/// World steps the drive may take, and how long it goes on once the first swap is done.
constexpr int32_t kDriveStepLimit = 4200;
constexpr int32_t kStepsAfterSwap = 240;
/// The drive's speeds (m/s): on the straight, and round the corner.
constexpr float kStraightSpeed = 22.0f;
constexpr float kCornerSpeed = 9.0f;
/// Slowing for the corner plans with this deceleration (m/s²).
constexpr float kPlannedDeceleration = 4.0f;
/// The point steered at lies this far ahead along the road; smaller errors leave the wheel alone.
constexpr float kLookAhead = 14.0f;
constexpr float kSteerDeadBand = 0.04f;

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
    /// The drive: the regions loaded as it starts, the first swap, and what went wrong on the way.
    bool m_loadedAtStart[3][3] = {};
    int32_t m_driveStart = -1;
    int32_t m_swapStep = -1;
    int m_swapIn[2] = {-1, -1};
    int m_swapOut[2] = {-1, -1};
    int32_t m_waitingSteps = 0;
    int32_t m_stepsInUnloadedRegion = 0;
    std::string m_firstUnloaded;
    float m_leastX = 0.0f;
    float m_mostZ = -1000.0f;
    int32_t m_lastStep = -1;
    bool m_quitPosted = false;
    // Keys held.
    bool m_up = false;
    bool m_down = false;
    int m_steer = 0;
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

VehicleBody* StreamingPlayerCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

void HoldStreamingKey(uint8_t key, bool& held, bool down)
{
    if (held != down)
        QueueScriptedKey(key, down);
    held = down;
}

void SteerStreaming(int direction)
{
    if (direction == s_streaming.m_steer)
        return;
    if (s_streaming.m_steer != 0)
        QueueScriptedKey(s_streaming.m_steer > 0 ? kStreamingRightKey : kStreamingLeftKey, false);
    if (direction != 0)
        QueueScriptedKey(direction > 0 ? kStreamingRightKey : kStreamingLeftKey, true);
    s_streaming.m_steer = direction;
}

/// The ring road's centre line from the start west to the south-west corner and north from it: the
/// point `ahead` metres further along it than the point nearest (x, z).
void PointAhead(float half, float x, float z, float ahead, float& outX, float& outZ)
{
    // Along the line: metres from the start, west then north.
    const float along = x > -half ? -x : half + (z + half);
    const float target = std::max(along, 0.0f) + ahead;
    outX = target < half ? -target : -half;
    outZ = target < half ? -half : -half + (target - half);
}

/// The countdown, updated once per game tick by the root: it plays the keys.
class StreamingCountdown final : public CountdownTimer
{
public:
    explicit StreamingCountdown() { DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, m_ground, m_error); }

    void Update() override
    {
        CountdownTimer::Update();
        CityStreamer* const streamer = Streamer();
        ++s_streaming.m_ticks;
        if (s_streaming.m_ticks > kPhaseLimit && s_streaming.m_phase < 2)
            Finish();
        if (streamer == nullptr)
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
                LoadedRegions(*streamer) == 6 && StreamingPlayerCar() != nullptr)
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
                for (uint32_t row = 0; row < 3; ++row)
                    for (uint32_t column = 0; column < 3; ++column)
                        s_streaming.m_loadedAtStart[row][column] = Loaded(streamer->GetRegionRecord(row, column));
                s_streaming.m_driveStart = PlaySession()->GetWorldSteps();
                // The drive measures the streaming round the corner: the road is cleared of traffic.
                EmptyTheStreets();
                Next();
            }
            break;
        case 2:
            Drive(*streamer);
            break;
        default:
            break;
        }
    }

private:
    void Drive(const CityStreamer& streamer)
    {
        SessionController* const session = PlaySession();
        VehicleBody* const car = StreamingPlayerCar();
        if (session == nullptr || car == nullptr)
            return Finish();
        const int32_t step = session->GetWorldSteps();
        const int32_t driven = step - s_streaming.m_driveStart;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        s_streaming.m_leastX = std::min(s_streaming.m_leastX, at.x);
        s_streaming.m_mostZ = std::max(s_streaming.m_mostZ, at.z);
        s_streaming.m_lastStep = driven;

        // What the drive checks on every tick.
        if (Status() == ESpoolStatus_RequiredDataNotPresent)
            ++s_streaming.m_waitingSteps;
        int row = 0;
        int column = 0;
        streamer.CellOf(at.x, at.z, row, column);
        const bool inGrid = row >= 0 && row < 3 && column >= 0 && column < 3;
        if (!inGrid || !Loaded(streamer.GetRegionRecord(uint32_t(row), uint32_t(column))))
        {
            if (s_streaming.m_stepsInUnloadedRegion++ == 0)
                s_streaming.m_firstUnloaded = "step " + std::to_string(driven) + " at (" + std::to_string(at.x) + ", " +
                                              std::to_string(at.z) + ") region " + std::to_string(row) + "," +
                                              std::to_string(column);
        }
        if (s_streaming.m_swapStep < 0)
            NoteSwap(streamer, driven);
        if ((s_streaming.m_swapStep >= 0 && driven > s_streaming.m_swapStep + kStepsAfterSwap) ||
            driven > kDriveStepLimit)
            return Finish();

        // The keys: toward the point ahead on the road, at the speed the corner allows.
        const float half = m_ground.m_ringHalfSide;
        float targetX = 0.0f;
        float targetZ = 0.0f;
        PointAhead(half, at.x, at.z, kLookAhead, targetX, targetZ);
        const float heading = std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
        const float error = std::remainder(std::atan2(targetX - at.x, targetZ - at.z) - heading, 6.2831853f);
        SteerStreaming(error > kSteerDeadBand ? 1 : (error < -kSteerDeadBand ? -1 : 0));
        const float toCorner = std::max(at.x + half, 0.0f);
        const float allowed = at.x > -half + 4.0f
                                  ? std::min(kStraightSpeed, std::sqrt(kCornerSpeed * kCornerSpeed +
                                                                       2.0f * kPlannedDeceleration * toCorner))
                                  : (std::fabs(error) < 0.1f ? kStraightSpeed : kCornerSpeed);
        const float speed = car->GetSpeed();
        HoldStreamingKey(kStreamingUpKey, s_streaming.m_up, speed < allowed);
        HoldStreamingKey(kStreamingDownKey, s_streaming.m_down, speed > allowed + 1.5f);
    }

    /// The first region swap: a region that was not loaded as the drive began is, and one that was is
    /// not.
    static void NoteSwap(const CityStreamer& streamer, int32_t driven)
    {
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        for (uint32_t row = 0; row < 3; ++row)
            for (uint32_t column = 0; column < 3; ++column)
            {
                const bool now = Loaded(streamer.GetRegionRecord(row, column));
                const bool before = s_streaming.m_loadedAtStart[row][column];
                if (now && !before)
                {
                    in[0] = int(row);
                    in[1] = int(column);
                }
                if (!now && before)
                {
                    out[0] = int(row);
                    out[1] = int(column);
                }
            }
        if (in[0] < 0 || out[0] < 0)
            return;
        s_streaming.m_swapStep = driven;
        std::copy(in, in + 2, s_streaming.m_swapIn);
        std::copy(out, out + 2, s_streaming.m_swapOut);
    }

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
        s_streaming.m_phase = 3;
        SteerStreaming(0);
        HoldStreamingKey(kStreamingUpKey, s_streaming.m_up, false);
        HoldStreamingKey(kStreamingDownKey, s_streaming.m_down, false);
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

    DemoGroundData::Table m_ground;
    std::string m_error;
};
} // namespace

TEST(StreamingRun, ThePlayersCarDrivesRoundTheSouthWestCornerWhileTheCityStreamsAroundIt)
{
    s_streaming = StreamingRunSeen{};
    LevelData::Get().Reset();
    // The drive takes about 3,000 world steps (four a frame); the script ends the run a couple of
    // seconds after the first swap, well within the frame bound.
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kStreamingSecondsPerFrame), "1800", [] {
        RegisterService(&CreateOnHeap<StreamingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    EXPECT_TRUE(s_streaming.m_quitPosted) << "the script ended (phase " << s_streaming.m_phase << ")";
    ASSERT_TRUE(s_streaming.m_playReached);
    EXPECT_NE(s_streaming.m_statusAtPlay, ESpoolStatus_RequiredDataNotPresent);
    EXPECT_TRUE(s_streaming.m_permanentAtPlay);
    EXPECT_TRUE(s_streaming.m_nearRegionsAtPlay) << "every region needed now is loaded";
    ASSERT_TRUE(s_streaming.m_surroundingsLoaded) << "the super region, the underpass and six regions";
    EXPECT_EQ(s_streaming.m_regionSets, 6) << "each loaded region's static instances form a set";
    EXPECT_EQ(s_streaming.m_interiorSets, 1) << "and the underpass's";
    EXPECT_TRUE(s_streaming.m_underpassCurrent);
    EXPECT_EQ(s_streaming.m_setsWithoutCollision, 0);

    // The southern two rows are in as the drive begins; the north-west region is not.
    EXPECT_TRUE(s_streaming.m_loadedAtStart[0][2]);
    EXPECT_FALSE(s_streaming.m_loadedAtStart[0][0]);
    // Round the corner: the car went west to the ring's west side, and north up it.
    EXPECT_LT(s_streaming.m_leastX, -415.0f);
    EXPECT_GT(s_streaming.m_mostZ, -415.0f) << "north up the west side";
    // The first swap: the north-west region ahead came in and one of the eastern column behind went.
    ASSERT_GE(s_streaming.m_swapStep, 0) << "no swap in " << s_streaming.m_lastStep << " steps";
    EXPECT_EQ(s_streaming.m_swapIn[0], 0);
    EXPECT_EQ(s_streaming.m_swapIn[1], 0);
    EXPECT_EQ(s_streaming.m_swapOut[0], 2) << "column " << s_streaming.m_swapOut[1];
    EXPECT_EQ(s_streaming.m_waitingSteps, 0) << "the world never waited for its data";
    EXPECT_EQ(s_streaming.m_stepsInUnloadedRegion, 0) << "first: " << s_streaming.m_firstUnloaded;
    std::printf("The drive's first region swap came after %d world steps.\n", int(s_streaming.m_swapStep));
    LevelData::Get().Reset();
}
