// The game run on the demo tree with a frame-stepped clock and the game's fixed seeds: the player
// pulls the car over off the road at the start, and the demo's AI driver plans its way from the
// north road round the ring and drives it on its own, through its controller. Far from the player
// its car is a waypoint moved along the road; it reaches its first point on the east side, then
// its second on the south side, each time stopping within √15 m of it, and on to its third it
// comes into the world near the player, solid, with its driver at the wheel, and drives past the
// start itself. All along it keeps to the ring; only a waypoint crosses a corner straight, lane
// end to lane start.
#include "ai/common/AiControlRecord.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "game/session/DemoAiDriver.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/SteerOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/levels/LevelData.h"
#include "world/static/GroundBsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double kRingRunSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kRingRunFrameLimit = "8000";
constexpr float kRingHalfSize = 424.0f;
/// Sections of the ring: south-west, south-east, east, north, west.
constexpr uint32_t kEastSection = 2;
constexpr uint32_t kNorthSection = 3;
constexpr int32_t kFirstPointSteps = 4800;
constexpr int32_t kSecondPointSteps = 7200;
/// Where the sides' sections end and the turns round the corners begin (24 m from the corner).
constexpr float kCornerStart = 400.0f;
/// A waypoint's straight way round a corner, on the inner lane 4.5 m in, passes some 15 m inside
/// the corner.
constexpr float kCornerChordOffset = 16.5f;
/// How far past the start the made car is watched.
constexpr float kPastStartX = -40.0f;
/// Where the player pulls the car over, on the ground beyond the outer kerb west of the start, and
/// the line south of which it counts as off the carriageway (its edge lies 6 m from the centre line).
constexpr float kPullOverX = -6.0f;
constexpr float kPullOverZ = -435.0f;
constexpr float kPulledOffZ = -432.5f;
constexpr float kPulledOverSpeed = 0.3f;

struct Arrival
{
    int32_t m_step = -1;
    uint32_t m_point = 0;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_speed = -1.0f;
};

struct RingRunSeen
{
    bool m_started = false;
    int32_t m_firstStep = 0;
    std::vector<uint32_t> m_firstPathSections;
    std::vector<Arrival> m_arrivals;
    float m_worstRingOffset = 0.0f;
    float m_worstCornerOffset = 0.0f;
    Vector4 m_worstAt{0.0f, 0.0f, 0.0f, 1.0f};
    float m_largestSteerChange = 0.0f;
    uint32_t m_carSteps = 0;
    uint32_t m_carOutputs = 0;
    float m_carGroundGap = 0.0f;
    bool m_carOnGround = true;
    bool m_passedTheStart = false;
    float m_carSpeedAtStart = 0.0f;
    bool m_pulledOver = false;
    bool m_done = false;
    bool m_quitPosted = false;
};
RingRunSeen s_ring;

float RingOffset(const Vector4& at)
{
    return std::fabs(std::max(std::fabs(at.x), std::fabs(at.z)) - kRingHalfSize);
}

class RingWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        VehicleAiManagerService* const manager = GetVehicleAiManager();
        if (session == nullptr || manager == nullptr || s_ring.m_done)
            return;
        PullOver();
        const DemoAiDriver& driver = session->GetDemoAiDriver();
        AiControlRecord* const record = driver.GetRecord();
        const VehicleAi* const ai =
            record != nullptr ? manager->FindAiOfVehicle(record, DemoAiDriver::kChannel) : nullptr;
        if (ai == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (!s_ring.m_started)
        {
            // The car alone on the streets: a traffic car in its way is not what is measured.
            EmptyTheStreets();
            s_ring.m_started = true;
            s_ring.m_firstStep = steps;
        }
        if (s_ring.m_firstPathSections.empty() && ai->GetRoadPath().GetCount() > 0)
            for (uint32_t i = 0; i < ai->GetRoadPath().GetCount(); ++i)
                s_ring.m_firstPathSections.push_back(
                    RoadNetwork::Current().IndexOf(*ai->GetRoadPath().GetSpan(i).m_section));

        const Vector4 at = record->GetPosition();
        // Round a corner a waypoint crosses straight from the end of one side's lane to the start
        // of the next; everywhere else, and wherever the car drives, it keeps to the ring.
        const bool atACorner = std::fabs(at.x) > kCornerStart && std::fabs(at.z) > kCornerStart;
        float& worst = atACorner && driver.GetCar() == nullptr ? s_ring.m_worstCornerOffset : s_ring.m_worstRingOffset;
        if (RingOffset(at) > worst)
        {
            worst = RingOffset(at);
            if (&worst == &s_ring.m_worstRingOffset)
                s_ring.m_worstAt = at;
        }
        if (record->m_arrived != 0 &&
            (s_ring.m_arrivals.empty() || s_ring.m_arrivals.back().m_point != driver.GetPointIndex()))
        {
            Arrival arrival;
            arrival.m_step = steps - s_ring.m_firstStep;
            arrival.m_point = driver.GetPointIndex();
            arrival.m_position = at;
            PositionedObject* const object =
                driver.GetCar() != nullptr ? static_cast<PositionedObject*>(driver.GetCar()) : record->m_proxy;
            arrival.m_speed = object != nullptr ? std::fabs(object->GetSpeed()) : -1.0f;
            s_ring.m_arrivals.push_back(arrival);
        }
        WatchTheCar(driver, *ai);
        if (s_ring.m_passedTheStart || steps - s_ring.m_firstStep > kFirstPointSteps + kSecondPointSteps + 2400)
        {
            s_ring.m_done = true;
            PostQuitOnce(s_ring.m_quitPosted);
        }
    }

private:
    /// The player sits in the car at the start on the centre line, a car parked at the inner kerb
    /// beside it: the AI's planner, which keeps clear of the characters and vehicles round it on
    /// its grid of 2.4 m cells, finds no way past between them, as it should not. So first the
    /// player pulls over by the keys onto the ground beyond the outer kerb, and the AI car's road
    /// past the start is open.
    void PullOver()
    {
        VehicleBody* const car = DemoVehicles::FindPlayerCar();
        if (car == nullptr || s_ring.m_pulledOver)
            return;
        const bool offTheRoad = car->GetPositionValue().z < kPulledOffZ;
        HoldScriptedKey(DemoKeys::kUp, m_upHeld, !offTheRoad);
        SteerOnKeysTowards(*car, kPullOverX, kPullOverZ, m_leftHeld, m_rightHeld);
        const bool stopped = std::fabs(car->GetSpeed()) < kPulledOverSpeed;
        HoldScriptedKey(DemoKeys::kDown, m_downHeld, offTheRoad && !stopped);
        if (offTheRoad && stopped)
        {
            HoldScriptedKey(DemoKeys::kLeft, m_leftHeld, false);
            HoldScriptedKey(DemoKeys::kRight, m_rightHeld, false);
            s_ring.m_pulledOver = true;
        }
    }

    /// While the car is in the world: it stands on the streamed ground, its steer moves at most a
    /// quarter between outputs, and once it is past the start the run is over.
    void WatchTheCar(const DemoAiDriver& driver, const VehicleAi& ai)
    {
        VehicleBody* const car = driver.GetCar();
        if (car == nullptr)
        {
            m_outputs = 0;
            return;
        }
        ++s_ring.m_carSteps;
        const Vector4 at = car->GetPositionValue();
        if (GroundBsp* const ground = GroundBsp::GetMade())
        {
            const float below = ground->GetHeightBelow(Vector4{at.x, at.y + 5.0f, at.z, 1.0f});
            s_ring.m_carOnGround = s_ring.m_carOnGround && below > GroundBsp::kNoGround;
            s_ring.m_carGroundGap = std::max(s_ring.m_carGroundGap, std::fabs(at.y - below));
        }
        const uint32_t outputs = ai.GetWorkCount(VehicleAi::EWork_Drive);
        if (outputs != m_lastDriveCount)
        {
            const float steer = ai.GetLastControls().m_steer;
            if (m_outputs > 0)
                s_ring.m_largestSteerChange = std::max(s_ring.m_largestSteerChange, std::fabs(steer - m_lastSteer));
            m_lastSteer = steer;
            m_lastDriveCount = outputs;
            ++m_outputs;
            ++s_ring.m_carOutputs;
        }
        const Vector4 start = DemoVehicles::StartPosition();
        if (std::fabs(at.z - start.z) < 20.0f && at.x < start.x + kPastStartX)
        {
            s_ring.m_passedTheStart = true;
            s_ring.m_carSpeedAtStart = std::fabs(car->GetSpeed());
        }
    }

    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    uint32_t m_lastDriveCount = 0;
    uint32_t m_outputs = 0;
    float m_lastSteer = 0.0f;
};
} // namespace

TEST(DemoAiRingRun, TheAiCarPlansItsWayRoundTheRingAndDrivesItOnItsOwn)
{
    s_ring = RingRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kRingRunSecondsPerFrame), kRingRunFrameLimit, [] {
        RegisterService(&CreateOnHeap<RingWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    EXPECT_TRUE(s_ring.m_pulledOver) << "the player pulled over off the road";
    ASSERT_TRUE(s_ring.m_started) << "the AI driver came out";
    ASSERT_FALSE(s_ring.m_firstPathSections.empty());
    EXPECT_EQ(s_ring.m_firstPathSections.front(), kNorthSection) << "its first road path runs over the north road";
    EXPECT_EQ(s_ring.m_firstPathSections.back(), kEastSection) << "then the east side";
    EXPECT_LT(s_ring.m_worstRingOffset, 12.0f)
        << "kept to the ring; worst at " << s_ring.m_worstAt.x << ", " << s_ring.m_worstAt.z;
    EXPECT_GT(s_ring.m_worstCornerOffset, 0.0f) << "it went round corners as a waypoint";
    EXPECT_LT(s_ring.m_worstCornerOffset, kCornerChordOffset);

    ASSERT_GE(s_ring.m_arrivals.size(), 2u) << "it reached both points";
    const Arrival& first = s_ring.m_arrivals[0];
    EXPECT_LE(first.m_step, kFirstPointSteps);
    EXPECT_LE(std::hypot(first.m_position.x - 424.0f, first.m_position.z - 300.0f), std::sqrt(15.0f));
    EXPECT_LT(first.m_speed, 0.05f) << "at rest";
    const Arrival& second = s_ring.m_arrivals[1];
    EXPECT_LE(second.m_step - first.m_step, kSecondPointSteps);
    EXPECT_LE(std::hypot(second.m_position.x - 300.0f, second.m_position.z + 424.0f), std::sqrt(15.0f));
    EXPECT_LT(second.m_speed, 0.05f) << "at rest";

    EXPECT_TRUE(s_ring.m_passedTheStart) << "on to its third point it drove past the start";
    EXPECT_GT(s_ring.m_carOutputs, 100u) << "as a car in the world, through its controller";
    EXPECT_TRUE(s_ring.m_carOnGround) << "only over streamed ground";
    EXPECT_LT(s_ring.m_carGroundGap, 1.5f);
    EXPECT_LE(s_ring.m_largestSteerChange, 0.25f + 1e-6f);
    EXPECT_GT(s_ring.m_carSpeedAtStart, 5.0f) << "driving, not standing";
}
