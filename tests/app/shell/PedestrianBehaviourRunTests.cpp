// The game run on the demo tree for a minute of game time, the player in the car at the start on
// the ring's south side: people keep to their walkways, turn corners onto the next street's
// pavement and cross at the lights only on green; an incident beside some makes them run, and the
// player's horn held beside others makes some step back and look.
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/roads/RoadNetworkFormat.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FixedPedestrianSeed.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
constexpr double kBehaviourRunSecondsPerFrame = 1.0 / 20.0;
constexpr int32_t kBehaviourRunSteps = 7200;
/// The horn is held from the first step after this one with people beside the car.
constexpr int32_t kHornEarliest = 2400;
constexpr int32_t kHornSteps = 240;
constexpr float kHornBeside = 12.0f;
constexpr int32_t kIncidentStep = 6600;
constexpr int32_t kIncidentLooked = 6700;
/// People this near an incident are alarmed by it and run.
constexpr float kIncidentReach = 25.0f;
constexpr float kCentreLineReach = 0.85f;
constexpr int32_t kOnLineAfterSteps = 240;
/// Nearer than this another person makes a pedestrian step round it or pushes it aside.
constexpr float kCloseReach = 2.0f;
/// The car drives from the start toward the lights at a crawl and stops just east of them, where
/// people walking toward the crossing pass beside it and wait for green.
constexpr int32_t kDriveFrom = 240;
constexpr float kParkX = -84.0f;
constexpr float kCrawlSpeed = 6.0f;
/// The car coasts this far before the mark on the handbrake.
constexpr float kBrakeAhead = 10.0f;
constexpr float kParkedWithin = 10.0f;
constexpr int32_t kSpeedSteps = 30;

struct BehaviourRunSeen
{
    int32_t m_steps = 0;
    uint32_t m_pedestrianSteps = 0;
    uint32_t m_farFromNode = 0;
    float m_farthest = 0.0f;
    uint32_t m_corners = 0;
    uint32_t m_crossingsStarted = 0;
    uint32_t m_crossingsNotOnGreen = 0;
    int32_t m_hornStart = -1;
    float m_parkedX = 0.0f;
    bool m_parked = false;
    uint32_t m_besideHorn = 0;
    uint32_t m_hornReactions = 0;
    uint32_t m_nearIncident = 0;
    uint32_t m_ranFromIncident = 0;
};

BehaviourRunSeen s_behaviourRun;

float BehaviourHorizontal(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// How far the position lies beside the centre line through its nearest point: a pedestrian that
/// walks a step past the end of its piece before it turns is still on the line.
float AcrossCentreLine(const Vector4& position, const Vector4& nearest, const Vector4& direction)
{
    const float length = std::hypot(direction.x, direction.z);
    const float dx = position.x - nearest.x;
    const float dz = position.z - nearest.z;
    if (!(length > 0.0f))
        return std::hypot(dx, dz);
    return std::fabs(dx * direction.z - dz * direction.x) / length;
}

/// What each pedestrian was last seen doing.
struct PedestrianMemory
{
    const RoadLinkRecord* m_path = nullptr;
    const uint32_t* m_signal = nullptr;
    /// The route node it walks and the step it was first seen on it.
    const PedestrianRouteNode* m_node = nullptr;
    int32_t m_nodeSince = 0;
    /// The last step another person stood close enough to push it aside.
    int32_t m_crowdedAt = -kOnLineAfterSteps;
};

class BehaviourWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const GameClock* const clock = GameClock::Get();
        GameWorld* const world = GameWorld::Get();
        auto* const manager = PedestrianManagerService::Current();
        if (PlaySession() == nullptr || clock == nullptr || world == nullptr || world->GetPlayer(0) == nullptr ||
            manager == nullptr || clock->m_worldTickCount == m_lastTick)
            return;
        if (s_behaviourRun.m_steps >= kBehaviourRunSteps)
        {
            PostQuitOnce(m_quitPosted);
            return;
        }
        if (m_firstTick < 0)
            m_firstTick = clock->m_worldTickCount;
        m_lastTick = clock->m_worldTickCount;
        // The watch may come less often than the world steps: it counts the steps themselves.
        const int32_t step = std::min(clock->m_worldTickCount - m_firstTick, kBehaviourRunSteps);
        s_behaviourRun.m_steps = step;
        for (uint32_t n = 0; n < manager->GetCount(); ++n)
            Watch(*manager->GetPedestrian(n));
        RememberSignals();
        DriveScript(*world, step);
        HornScript(*manager, *world, step);
        if (step >= kIncidentStep && !m_incidentReported)
        {
            ReportIncidentBesideSome(*manager);
            m_incidentReported = true;
        }
        if (step >= kIncidentLooked && !m_incidentLooked)
        {
            LookAtTheIncident(*manager);
            m_incidentLooked = true;
        }
    }

private:
    void Watch(const Pedestrian& pedestrian)
    {
        const CharacterInterface* const character = pedestrian.GetCharacter();
        const PedestrianRouteNode* const node = pedestrian.GetRoute().Current();
        if (character == nullptr || node == nullptr || pedestrian.IsDead())
            return;
        const Vector4 position = character->GetPositionValue();
        PedestrianMemory& memory = m_memory[&pedestrian];
        if (memory.m_node != node)
        {
            memory.m_node = node;
            memory.m_nodeSince = s_behaviourRun.m_steps;
        }
        if (Crowded(pedestrian, position))
            memory.m_crowdedAt = s_behaviourRun.m_steps;
        // Held to the line once settled on its piece and clear of others: a pedestrian just placed,
        // just come off a crossing or round a corner, or stepping round or pushed aside by someone
        // close (neither is an event it keeps) takes a moment to reach its side of the walkway again.
        if (pedestrian.GetEvents() == 0 && s_behaviourRun.m_steps - memory.m_nodeSince >= kOnLineAfterSteps &&
            s_behaviourRun.m_steps - memory.m_crowdedAt >= kOnLineAfterSteps)
        {
            float squared = 0.0f;
            Vector4 nearest;
            const float t = node->FindNearestParameter(position, squared, nearest);
            const float away = AcrossCentreLine(position, nearest, node->GetDirectionAt(t));
            ++s_behaviourRun.m_pedestrianSteps;
            s_behaviourRun.m_farthest = std::max(s_behaviourRun.m_farthest, away);
            s_behaviourRun.m_farFromNode += away > kCentreLineReach ? 1u : 0u;
        }
        const RoadLinkRecord* const path =
            node->GetMode() == PedestrianRouteNode::EMode_Path ? node->GetPath() : nullptr;
        if (path != nullptr && memory.m_path != nullptr && path != memory.m_path &&
            &path->m_shape.GetSection() != &memory.m_path->m_shape.GetSection() && memory.m_signal == nullptr)
        {
            // Onto another street's pavement by the continuing references (a crossing changes side).
            const RoadNetwork& network = RoadNetwork::Current();
            for (uint32_t end = 0; end < 2; ++end)
            {
                for (uint32_t r = 0; r < memory.m_path->m_refCount[end]; ++r)
                {
                    const uint16_t ref = network.GetPathRef(memory.m_path->m_firstRef[end] + r);
                    s_behaviourRun.m_corners += &network.GetPedestrianPath(ref & kPackedIndexMask) == path ? 1u : 0u;
                }
            }
        }
        if (path != nullptr)
            memory.m_path = path;
        const uint32_t* const signal = pedestrian.GetCrossingSignal();
        if (signal != nullptr && memory.m_signal == nullptr)
        {
            ++s_behaviourRun.m_crossingsStarted;
            const auto before = m_signalBefore.find(signal);
            const bool green = *signal == ESignalState_Green ||
                               (before != m_signalBefore.end() && before->second == ESignalState_Green);
            s_behaviourRun.m_crossingsNotOnGreen += green ? 0u : 1u;
        }
        memory.m_signal = signal;
    }

    /// Whether another pedestrian or the player is close enough to make this one step round it or to
    /// push it aside.
    static bool Crowded(const Pedestrian& pedestrian, const Vector4& position)
    {
        const auto* const manager = PedestrianManagerService::Current();
        for (uint32_t n = 0; n < manager->GetCount(); ++n)
        {
            const Pedestrian* const other = manager->GetPedestrian(n);
            if (other != &pedestrian && other->GetCharacter() != nullptr &&
                BehaviourHorizontal(other->GetCharacter()->GetPositionValue(), position) < kCloseReach)
                return true;
        }
        const GameWorld* const world = GameWorld::Get();
        Vector4 player;
        return world != nullptr && world->GetPlayerPosition(player) &&
               BehaviourHorizontal(player, position) < kCloseReach;
    }

    /// Every pedestrian signal word's value, for the next step's check.
    void RememberSignals()
    {
        const RoadNetwork& network = RoadNetwork::Current();
        for (uint32_t s = 0; s < network.GetSectionCount(); ++s)
        {
            for (uint32_t end = 0; end < 2; ++end)
            {
                if (const uint32_t* word = network.GetSection(s).GetPedestrianSignal(end))
                    m_signalBefore[word] = *word;
            }
        }
    }

    /// The car drives west toward the lights at a crawl (the throttle let go above the crawl
    /// speed), then the handbrake holds it there.
    void DriveScript(GameWorld& world, int32_t step)
    {
        Vector4 car;
        if (!world.GetPlayerPosition(car))
            return;
        // The speed over the last quarter second or more (the car's place moves on by frames).
        if (m_lastCarStep < 0 || step - m_lastCarStep >= kSpeedSteps)
        {
            if (m_lastCarStep >= 0)
                m_carSpeed = BehaviourHorizontal(car, m_lastCar) * 120.0f / float(step - m_lastCarStep);
            m_lastCar = car;
            m_lastCarStep = step;
        }
        const float speed = m_carSpeed;
        if (step > kDriveFrom && car.x > kParkX + kBrakeAhead && !m_parked)
        {
            HoldScriptedKey(DemoKeys::kUp, m_throttleHeld, speed < kCrawlSpeed);
            return;
        }
        if (step > kDriveFrom)
            m_parked = true;
        HoldScriptedKey(DemoKeys::kUp, m_throttleHeld, false);
        HoldScriptedKey(DemoKeys::kHandbrake, m_brakeHeld, m_parked);
        if (m_parked && m_lastCarStep == step && speed < 0.1f && !s_behaviourRun.m_parked)
        {
            s_behaviourRun.m_parked = true;
            s_behaviourRun.m_parkedX = car.x;
        }
    }

    /// Once someone passes beside the car, the horn is held for 2 s through the key.
    void HornScript(PedestrianManagerService& manager, GameWorld& world, int32_t step)
    {
        Vector4 car;
        if (!world.GetPlayerPosition(car))
            return;
        if (s_behaviourRun.m_hornStart < 0 && step > kHornEarliest && step < kIncidentStep - kHornSteps)
        {
            uint32_t beside = 0;
            for (uint32_t n = 0; n < manager.GetCount(); ++n)
            {
                const Pedestrian* const pedestrian = manager.GetPedestrian(n);
                beside += pedestrian->GetEvents() == 0 &&
                                  BehaviourHorizontal(pedestrian->GetTargetPosition(), car) < kHornBeside
                              ? 1u
                              : 0u;
            }
            if (beside >= 1)
                s_behaviourRun.m_hornStart = step;
        }
        const bool holding = s_behaviourRun.m_hornStart >= 0 && step < s_behaviourRun.m_hornStart + kHornSteps;
        HoldScriptedKey(DemoKeys::kH, m_hornHeld, holding);
        if (!holding)
            return;
        for (uint32_t n = 0; n < manager.GetCount(); ++n)
        {
            const Pedestrian* const pedestrian = manager.GetPedestrian(n);
            if (BehaviourHorizontal(pedestrian->GetTargetPosition(), car) < 15.0f)
                m_besideHorn.insert(pedestrian);
            if ((pedestrian->GetEvents() & EPedestrianEvent_Horn) != 0)
                m_hornReacted.insert(pedestrian);
        }
        s_behaviourRun.m_besideHorn = uint32_t(m_besideHorn.size());
        s_behaviourRun.m_hornReactions = uint32_t(m_hornReacted.size());
    }

    /// The incident goes beside the pedestrian with the most others within 25 m.
    void ReportIncidentBesideSome(PedestrianManagerService& manager)
    {
        uint32_t most = 0;
        for (uint32_t n = 0; n < manager.GetCount(); ++n)
        {
            const Vector4 here = manager.GetPedestrian(n)->GetTargetPosition();
            uint32_t near = 0;
            for (uint32_t k = 0; k < manager.GetCount(); ++k)
                near +=
                    BehaviourHorizontal(manager.GetPedestrian(k)->GetTargetPosition(), here) < kIncidentReach ? 1u : 0u;
            if (near > most)
            {
                most = near;
                m_incident = Vector4{here.x + 1.0f, here.y, here.z, 1.0f};
            }
        }
        m_nearIncident.clear();
        for (uint32_t n = 0; n < manager.GetCount(); ++n)
        {
            const Pedestrian* const pedestrian = manager.GetPedestrian(n);
            if (BehaviourHorizontal(pedestrian->GetTargetPosition(), m_incident) < kIncidentReach)
                m_nearIncident.insert(pedestrian);
        }
        manager.ReportIncident(m_incident);
    }

    void LookAtTheIncident(const PedestrianManagerService& manager)
    {
        for (uint32_t n = 0; n < manager.GetCount(); ++n)
        {
            const Pedestrian* const pedestrian = manager.GetPedestrian(n);
            if (m_nearIncident.count(pedestrian) == 0)
                continue;
            ++s_behaviourRun.m_nearIncident;
            s_behaviourRun.m_ranFromIncident += (pedestrian->GetEvents() & EPedestrianEvent_Alarmed) != 0 &&
                                                        pedestrian->GetGait() == EPedestrianGait_Run
                                                    ? 1u
                                                    : 0u;
        }
    }

    std::map<const Pedestrian*, PedestrianMemory> m_memory;
    std::map<const uint32_t*, uint32_t> m_signalBefore;
    std::set<const Pedestrian*> m_besideHorn;
    std::set<const Pedestrian*> m_hornReacted;
    std::set<const Pedestrian*> m_nearIncident;
    Vector4 m_incident{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_lastCar{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_lastCarStep = -1;
    float m_carSpeed = 0.0f;
    int32_t m_firstTick = -1;
    int32_t m_lastTick = -1;
    bool m_quitPosted = false;
    bool m_hornHeld = false;
    bool m_throttleHeld = false;
    bool m_brakeHeld = false;
    bool m_parked = false;
    bool m_incidentReported = false;
    bool m_incidentLooked = false;
};
} // namespace

TEST(PedestrianBehaviourRun, PeopleKeepToTheirWalkwaysTurnCornersCrossOnGreenAndRunOrLookWhenDisturbed)
{
    s_behaviourRun = BehaviourRunSeen{};
    LevelData::Get().Reset();
    const FixedTrafficSeed seed(4711u);
    const FixedPedestrianSeed people(2024u);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kBehaviourRunSecondsPerFrame), "4500", [] {
        RegisterService(&CreateOnHeap<BehaviourWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_EQ(s_behaviourRun.m_steps, kBehaviourRunSteps);
    ASSERT_GT(s_behaviourRun.m_pedestrianSteps, 1000u) << "people walked the pavements";
    ASSERT_TRUE(s_behaviourRun.m_parked) << "the car stopped";
    EXPECT_NEAR(s_behaviourRun.m_parkedX, kParkX, kParkedWithin) << "the car stands just east of the lights";
    EXPECT_EQ(s_behaviourRun.m_farFromNode, 0u)
        << "undisturbed people stay within 0.85 m of their piece's centre line; the farthest "
        << s_behaviourRun.m_farthest;
    EXPECT_GT(s_behaviourRun.m_corners, 0u) << "some turn a corner onto the next street's pavement";
    EXPECT_GT(s_behaviourRun.m_crossingsStarted, 0u) << "some cross at the lights";
    EXPECT_EQ(s_behaviourRun.m_crossingsNotOnGreen, 0u) << "nobody starts across unless the lights show green";
    ASSERT_GE(s_behaviourRun.m_hornStart, 0) << "people came beside the car";
    EXPECT_GT(s_behaviourRun.m_besideHorn, 0u);
    EXPECT_GT(s_behaviourRun.m_hornReactions, 0u) << "the held horn makes some step back and look";
    ASSERT_GT(s_behaviourRun.m_nearIncident, 0u);
    EXPECT_EQ(s_behaviourRun.m_ranFromIncident, s_behaviourRun.m_nearIncident)
        << "everyone within 20 m of the incident runs";
}
