// The demo game run with the scripted keyboard of the null backend: the player drives the car west
// from the start, turns left off the ring road, swings round onto the underpass's outer ramp and
// drives down it into the passage under the road (the ring's table: DemoRing). Down there the car
// stands on the passage's floor, inside the underpass's passage room, which the game has loaded; the
// music's surroundings tell it indoors there, and outdoors at the start.
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "sound/music/MusicPlaylist.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoRing.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/static/PortalVisibility.h"
#include "world/static/VisibilitySet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kUnderpassSecondsPerFrame = 1.0 / 30.0;
constexpr uint8_t kUnderpassUpKey = 200;
constexpr uint8_t kUnderpassLeftKey = 203;
constexpr uint8_t kUnderpassRightKey = 205;
constexpr uint8_t kUnderpassDownKey = 208;
constexpr int32_t kUnderpassSettleSteps = 60;
constexpr int32_t kUnderpassStepLimit = 6000;
constexpr const char* kUnderpassFrameLimit = "3600";
/// The line south the car takes off the road, and how far south it goes before it swings round
/// onto the line of the ramp; it begins each turn this far before the line.
constexpr float kUnderpassTurnX = DemoRing::kUnderpassX + 24.0f;
constexpr float kUnderpassSwingZ = DemoRing::kUnderpassZ - 96.0f;
constexpr float kUnderpassTurnEarly = 10.0f;
/// Speeds held on the straights and through the turns, m/s.
constexpr float kUnderpassFast = 15.0f;
constexpr float kUnderpassSlow = 6.0f;
/// Lined up with the ramp the car drives down it at this speed.
constexpr float kUnderpassDown = 9.0f;
/// Round the swing the car crawls: the keys steer it no tighter at speed.
constexpr float kUnderpassCrawl = 3.0f;
/// Slowing for a turn begins this far before it.
constexpr float kUnderpassSlowing = 24.0f;
/// Where the drive ends: in the passage, under the road's outer kerb.
constexpr float kUnderpassInside = DemoRing::kUnderpassZ - DemoRing::kRoadHalfWidth - DemoRing::kKerbWidth;
/// Heading error below which the car counts as lined up on a leg, radians.
constexpr float kUnderpassLinedUp = 0.2f;
/// How far ahead on its line the car steers for, and the heading error it lets be, radians.
constexpr float kUnderpassLookAhead = 10.0f;
constexpr float kUnderpassSteerDeadBand = 0.04f;

enum EUnderpassLeg
{
    EUnderpassLeg_Waiting,
    EUnderpassLeg_Settling,
    EUnderpassLeg_West,  ///< along the ring road
    EUnderpassLeg_South, ///< off the road, away from it
    EUnderpassLeg_North, ///< round, up the line of the ramp and down it
    EUnderpassLeg_Done,
};

struct UnderpassSeen
{
    EUnderpassLeg m_leg = EUnderpassLeg_Waiting;
    int32_t m_legStart = 0;
    int32_t m_steps = 0;
    bool m_upHeld = false;
    bool m_downHeld = false;
    int32_t m_steerHeld = 0; ///< -1 left, 1 right
    /// Where the car was on the step it came furthest into the passage.
    Vector4 m_deepest{0.0f, 0.0f, -1.0e4f, 1.0f};
    float m_lowestY = 100.0f;
    float m_leastUpY = 1.0f;
    bool m_interiorLoaded = false;
    uint32_t m_roomAtDeepest = 0;
    bool m_indoorsAtDeepest = false;
    bool m_indoorsAtStart = true;
    Vector4 m_last;
    float m_lastSpeed = 0.0f;
};
UnderpassSeen s_underpass;

VehicleBody* UnderpassPlayerCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

/// -1 holds left, 1 right, 0 neither.
void Steer(int32_t way)
{
    if (s_underpass.m_steerHeld == way)
        return;
    if (s_underpass.m_steerHeld != 0)
        QueueScriptedKey(s_underpass.m_steerHeld < 0 ? kUnderpassLeftKey : kUnderpassRightKey, false);
    if (way != 0)
        QueueScriptedKey(way < 0 ? kUnderpassLeftKey : kUnderpassRightKey, true);
    s_underpass.m_steerHeld = way;
}

/// The underpass's room the point lies in (0: outside, or the underpass not loaded).
uint32_t UnderpassRoomAt(const Vector4& at)
{
    const auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
    const VisibilitySet* const interior = portals != nullptr ? portals->GetCurrentInterior() : nullptr;
    s_underpass.m_interiorLoaded = s_underpass.m_interiorLoaded || interior != nullptr;
    if (interior == nullptr || !interior->HasRoomTable())
        return 0;
    const RoomTable& rooms = interior->GetRoomTable();
    return rooms.FindRoomAt(Vector4(at.x - rooms.GetCentreX(), at.y, at.z - rooms.GetCentreZ(), 1.0f), 0);
}

/// Plays the keys once per game tick: the throttle and the brake hold a speed, the steering keys
/// turn the car towards a point a little ahead on the line of its leg.
class UnderpassScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = UnderpassPlayerCar();
        if (session == nullptr || car == nullptr || s_underpass.m_leg == EUnderpassLeg_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        s_underpass.m_steps = steps;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const float heading = std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
        const float speed = car->GetSpeed();
        s_underpass.m_last = at;
        if (s_underpass.m_leg >= EUnderpassLeg_West)
        {
            s_underpass.m_lowestY = std::min(s_underpass.m_lowestY, at.y);
            s_underpass.m_leastUpY = std::min(s_underpass.m_leastUpY, matrix.m_rows[1].y);
        }
        float targetX = at.x;
        float targetZ = at.z;
        float cruise = kUnderpassFast;
        switch (s_underpass.m_leg)
        {
        case EUnderpassLeg_Waiting:
            // The run is about the player's car and the ramp: nobody drives or parks in its way.
            EmptyTheStreets();
            Next(steps, EUnderpassLeg_Settling);
            return;
        case EUnderpassLeg_Settling:
            if (steps - s_underpass.m_legStart >= kUnderpassSettleSteps)
            {
                s_underpass.m_indoorsAtStart = MusicSurroundings::Get().IsIndoors(at);
                Next(steps, EUnderpassLeg_West);
            }
            return;
        case EUnderpassLeg_West:
            targetX = at.x - kUnderpassLookAhead;
            targetZ = DemoRing::kStartPosition[2];
            if (at.x < kUnderpassTurnX + kUnderpassTurnEarly + kUnderpassSlowing)
                cruise = kUnderpassSlow;
            if (at.x < kUnderpassTurnX + kUnderpassTurnEarly)
                Next(steps, EUnderpassLeg_South);
            break;
        case EUnderpassLeg_South:
            targetX = kUnderpassTurnX;
            targetZ = at.z - kUnderpassLookAhead;
            // Slow through the turn off the road and before the swing.
            if (std::fabs(std::remainder(heading - 3.1415927f, 6.2831853f)) > kUnderpassLinedUp ||
                at.z < kUnderpassSwingZ + kUnderpassTurnEarly + kUnderpassSlowing)
                cruise = kUnderpassSlow;
            if (at.z < kUnderpassSwingZ + kUnderpassTurnEarly)
                Next(steps, EUnderpassLeg_North);
            break;
        case EUnderpassLeg_North:
        {
            targetX = DemoRing::kUnderpassX;
            targetZ = at.z + kUnderpassLookAhead;
            cruise =
                std::fabs(std::remainder(heading, 6.2831853f)) > kUnderpassLinedUp ? kUnderpassCrawl : kUnderpassDown;
            if (at.z > s_underpass.m_deepest.z)
            {
                s_underpass.m_deepest = at;
                s_underpass.m_roomAtDeepest = UnderpassRoomAt(at);
                s_underpass.m_indoorsAtDeepest = MusicSurroundings::Get().IsIndoors(at);
            }
            // Under the road's outer kerb, inside the passage, the drive is over.
            if (at.z > kUnderpassInside || steps > kUnderpassStepLimit)
                Finish(steps);
            break;
        }
        case EUnderpassLeg_Done:
            return;
        }
        if (steps > kUnderpassStepLimit)
        {
            Finish(steps);
            return;
        }
        HoldScriptedKey(kUnderpassUpKey, s_underpass.m_upHeld, speed < cruise);
        HoldScriptedKey(kUnderpassDownKey, s_underpass.m_downHeld, speed > cruise + 1.0f);
        const float error = std::remainder(std::atan2(targetX - at.x, targetZ - at.z) - heading, 6.2831853f);
        Steer(error < -kUnderpassSteerDeadBand ? -1 : (error > kUnderpassSteerDeadBand ? 1 : 0));
    }

private:
    static void Next(int32_t steps, EUnderpassLeg leg)
    {
        s_underpass.m_leg = leg;
        s_underpass.m_legStart = steps;
    }
    static void Finish(int32_t steps)
    {
        if (s_underpass.m_leg == EUnderpassLeg_Done)
            return;
        HoldScriptedKey(kUnderpassUpKey, s_underpass.m_upHeld, false);
        HoldScriptedKey(kUnderpassDownKey, s_underpass.m_downHeld, false);
        Steer(0);
        Next(steps, EUnderpassLeg_Done);
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(UnderpassRun, TheCarDrivesFromTheRingRoadDownTheRampIntoTheUnderpass)
{
    s_underpass = UnderpassSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kUnderpassSecondsPerFrame), kUnderpassFrameLimit, [] {
        RegisterService(&CreateOnHeap<UnderpassScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_EQ(s_underpass.m_leg, EUnderpassLeg_Done)
        << "the script ran to its end; last at " << s_underpass.m_last.x << ", " << s_underpass.m_last.y << ", "
        << s_underpass.m_last.z << " at " << s_underpass.m_lastSpeed << " m/s, step " << s_underpass.m_steps;
    EXPECT_LT(s_underpass.m_steps, kUnderpassStepLimit) << "it reached the passage in time";
    const Vector4& deepest = s_underpass.m_deepest;
    // Under the ring road, between the passage's walls, on its floor.
    EXPECT_GT(deepest.z, kUnderpassInside);
    EXPECT_LT(deepest.z, DemoRing::kUnderpassZ + DemoRing::kUnderpassHalfLength);
    EXPECT_LT(std::fabs(deepest.x - DemoRing::kUnderpassX), DemoRing::kUnderpassHalfWidth - 0.5f);
    EXPECT_LT(deepest.y, DemoRing::kUnderpassFloorY + 1.5f);
    EXPECT_GT(deepest.y, DemoRing::kUnderpassFloorY - 0.1f);
    EXPECT_GT(s_underpass.m_lowestY, DemoRing::kUnderpassFloorY - 0.1f) << "never through the floor";
    EXPECT_GT(s_underpass.m_leastUpY, 0.9f) << "on its wheels all the way";
    // The game streamed the underpass in, and the car stands in its passage room.
    EXPECT_TRUE(s_underpass.m_interiorLoaded);
    EXPECT_EQ(s_underpass.m_roomAtDeepest, 1u);
    EXPECT_TRUE(s_underpass.m_indoorsAtDeepest) << "the music hears of the room";
    EXPECT_FALSE(s_underpass.m_indoorsAtStart);
}
