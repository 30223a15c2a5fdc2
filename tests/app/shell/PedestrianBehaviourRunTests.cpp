// The game run on the demo tree for a minute of game time, the player in the car at the start on
// the ring's south side: people keep to their walkways, turn corners onto the next street's
// pavement and cross at the lights only on green; an incident beside some makes them run, and the
// player's horn held beside others makes some step back and look.
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/roads/RoadNetworkFormat.h"
#include "core/app/CountdownTimer.h"
#include "core/app/GameClock.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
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
constexpr int32_t kHornEarliest = 4800;
constexpr int32_t kHornSteps = 240;
constexpr float kHornBeside = 12.0f;
constexpr int32_t kIncidentStep = 6600;
constexpr int32_t kIncidentLooked = 6700;
constexpr float kCentreLineReach = 0.85f;
/// The car drives from the start toward the lights to about this x.
constexpr int32_t kDriveFrom = 240;
constexpr float kParkX = -75.0f;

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

/// What each pedestrian was last seen doing.
struct PedestrianMemory
{
    const RoadLinkRecord* m_path = nullptr;
    const uint32_t* m_signal = nullptr;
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
        if (pedestrian.GetEvents() == 0)
        {
            float squared = 0.0f;
            Vector4 nearest;
            node->FindNearestParameter(position, squared, nearest);
            const float away = BehaviourHorizontal(position, nearest);
            ++s_behaviourRun.m_pedestrianSteps;
            s_behaviourRun.m_farthest = std::max(s_behaviourRun.m_farthest, away);
            s_behaviourRun.m_farFromNode += away > kCentreLineReach ? 1u : 0u;
        }
        PedestrianMemory& memory = m_memory[&pedestrian];
        const RoadLinkRecord* const path = node->GetMode() == PedestrianRouteNode::EMode_Path ? node->GetPath() : nullptr;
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

    /// The car drives west toward the lights, then the handbrake holds it there.
    void DriveScript(GameWorld& world, int32_t step)
    {
        Vector4 car;
        if (!world.GetPlayerPosition(car))
            return;
        if (step > kDriveFrom && car.x > kParkX && !m_parked)
        {
            HoldScriptedKey(DemoKeys::kUp, m_throttleHeld, true);
            return;
        }
        if (step > kDriveFrom)
            m_parked = true;
        HoldScriptedKey(DemoKeys::kUp, m_throttleHeld, false);
        HoldScriptedKey(DemoKeys::kHandbrake, m_brakeHeld, m_parked);
    }

    /// Once people pass beside the car, the horn is held for 2 s through the key.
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
            if (beside >= 2)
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
                near += BehaviourHorizontal(manager.GetPedestrian(k)->GetTargetPosition(), here) < 20.0f ? 1u : 0u;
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
            if (BehaviourHorizontal(pedestrian->GetTargetPosition(), m_incident) < 20.0f)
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
    RunGameOverDemoTree(FrameClockedParts(kBehaviourRunSecondsPerFrame), "4500", [] {
        RegisterService(&CreateOnHeap<BehaviourWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_EQ(s_behaviourRun.m_steps, kBehaviourRunSteps);
    ASSERT_GT(s_behaviourRun.m_pedestrianSteps, 1000u) << "people walked the pavements";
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
