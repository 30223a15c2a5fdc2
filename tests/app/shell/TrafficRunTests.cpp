// The game run on the demo tree with a frame-stepped clock, the player's car left at the start:
// the ambient traffic fills the ring road round the player with virtual cars that drive both ways,
// keep to their lanes, change lanes, queue behind each other and wait at the crossing's red light.
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/roads/RoadRoute.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "ai/population/traffic/TrafficRouteFollower.h"
#include "ai/population/traffic/TrafficScheduler.h"
#include "characters/ProximityList.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/timing/GameClock.h"
#include "core/time/EventDispatcher.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoCarSizes.h"
#include "vehicles/VehicleDefinition.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
constexpr double kTrafficRunSecondsPerFrame = 1.0 / 20.0;
/// Cars must be out round the player after this many world steps; the run watches them for the
/// whole of a signal cycle more, so that cars reach the crossing while its light is red.
constexpr int32_t kTrafficSettleSteps = 2400;
constexpr int32_t kTrafficRunSteps = 5400;
/// Red for this many world steps: no car may begin the crossing's turn any more.
constexpr int32_t kRedGraceSteps = 240;
/// The traffic's seed for the run: the same cars in the same places every time. Where the cars
/// start decides whether two of them reach the crossing together while its light is red.
constexpr uint32_t kTrafficRunSeed = 1;

struct TrafficRunSeen
{
    int32_t m_steps = 0;
    int32_t m_agentsNearPlayer = 0;
    int32_t m_agentsNearPlayerAfterSettling = 0;
    uint32_t m_movingAgentsSeen = 0;
    float m_largestLaneDistance = 0.0f;
    float m_largestSpeed = 0.0f;
    float m_largestTravel = 0.0f;
    uint32_t m_directionsSeen = 0;
    uint32_t m_laneChanges = 0;
    uint32_t m_turnsBegunOnRed = 0;
    uint32_t m_waitingAtRed = 0;
    /// The smallest gap between the bumpers of two cars following one another on a lane.
    float m_closestBumpers = 1.0e9f;
    /// Cars whose spacing box (length, width, height, radius) is not their model's collision box,
    /// saloons and vans whose box is not their size of the builder's table, and the models seen.
    uint32_t m_boxMismatches = 0;
    uint32_t m_sizeMismatches = 0;
    std::set<uint32_t> m_models;
    uint32_t m_queued = 0;
    float m_closestFollowing = 1.0e9f;
    int32_t m_redSteps = 0;
    // What the proximity list of the game gathers round the player once the traffic has settled.
    bool m_proximityListPresent = false;
    uint32_t m_gathered = 0;
    uint32_t m_agentsInGatherRadius = 0;
    uint32_t m_gatheredAgents = 0;
    uint32_t m_pedestriansInGatherRadius = 0;
    uint32_t m_gatheredPedestrians = 0;
    /// The missions' people, cars and props on the blip manager's target lists.
    uint32_t m_missionTargetsInGatherRadius = 0;
    uint32_t m_gatheredMissionTargets = 0;
    int32_t m_registeredReferences = 0;
};

/// The radius the run gathers targets in round the player.
constexpr float kTrafficGatherRadius = 200.0f;

TrafficRunSeen s_trafficRun;
std::map<const TrafficAgent*, Vector4> s_firstPlace;
std::map<const TrafficAgent*, const RoadLane*> s_laneOf;
std::map<const TrafficAgent*, const LaneConnection*> s_turnOf;
/// The step until which a car moves across from the lane it changed from.
std::map<const TrafficAgent*, int32_t> s_changingUntil;
/// The cars that have been live (a real vehicle) at some step.
std::set<const TrafficAgent*> s_everLive;

/// The piece the follower's agent is on: its lane or turn.
const void* PieceUnder(const TrafficRouteFollower& follower, bool& isTurn)
{
    const RoadRoute& route = follower.GetRoute();
    const uint32_t piece = route.GetPieceIndexAt(follower.GetParameter());
    isTurn = piece < route.GetPieceCount() && route.GetPieceKind(piece) == RoadRoute::EPieceKind_Connection;
    if (piece >= route.GetPieceCount())
        return nullptr;
    return isTurn ? static_cast<const void*>(route.GetConnectionPiece(piece).m_connection)
                  : static_cast<const void*>(route.GetLanePiece(piece).m_lane);
}

/// Whether a turn crosses the signalled crossing: its lanes' sections meet at word 0's signal.
bool IsCrossingTurn(const LaneConnection& turn)
{
    const RoadSection& from = turn.GetSourceLane().GetSection();
    return from.GetVehicleSignal(turn.GetSourceEnd()) != nullptr;
}

class TrafficWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        TrafficPopulation* const traffic = TrafficPopulation::Get();
        const GameClock* const clock = GameClock::Get();
        GameWorld* const world = GameWorld::Get();
        if (PlaySession() == nullptr || traffic == nullptr || clock == nullptr || world == nullptr ||
            world->GetPlayer(0) == nullptr || clock->m_worldTickCount == m_lastTick)
            return;
        if (s_trafficRun.m_steps >= kTrafficRunSteps)
        {
            // Seen enough: the game is asked to end.
            PostQuitOnce(m_quitPosted);
            return;
        }
        m_lastTick = clock->m_worldTickCount;
        ++s_trafficRun.m_steps;
        const RoadNetwork& network = RoadNetwork::Current();
        const uint32_t* const signal = network.GetSignalStateCount() > 0 ? network.GetSignalState(0) : nullptr;
        s_trafficRun.m_redSteps = signal != nullptr && *signal == ESignalState_Red ? s_trafficRun.m_redSteps + 1 : 0;
        const Vector4 player = world->GetPlayer(0)->GetPositionValue();
        TrafficScheduler* const scheduler = traffic->GetScheduler();
        s_trafficRun.m_agentsNearPlayer = 0;
        for (uint32_t n = 0; n < traffic->GetCategoryCount(0); ++n)
            WatchAgent(*traffic->GetAgentInCategory(0, n), scheduler, player, network);
        WatchQueues(*traffic, scheduler);
        if (s_trafficRun.m_steps == kTrafficSettleSteps)
        {
            s_trafficRun.m_agentsNearPlayerAfterSettling = s_trafficRun.m_agentsNearPlayer;
            GatherRoundPlayer(*traffic, player);
        }
    }

private:
    static void WatchAgent(const TrafficAgent& agent, TrafficScheduler* scheduler, const Vector4& player,
                           const RoadNetwork& network)
    {
        const Vector4 position = agent.GetPosition();
        const float dx = position.x - player.x;
        const float dz = position.z - player.z;
        if (dx * dx + dz * dz < 200.0f * 200.0f)
            ++s_trafficRun.m_agentsNearPlayer;
        WatchBox(agent);
        auto [first, added] = s_firstPlace.emplace(&agent, position);
        if (added)
            ++s_trafficRun.m_movingAgentsSeen;
        s_trafficRun.m_largestTravel =
            std::max(s_trafficRun.m_largestTravel, position.Subtract(first->second).Length3());
        // Near the camera cars are real vehicles on their own wheels: the virtual driving is measured
        // on the cars that never were.
        if (agent.GetLiveVehicle() != nullptr)
            s_everLive.insert(&agent);
        const bool virtualOnly = s_everLive.count(&agent) == 0;
        if (virtualOnly)
            s_trafficRun.m_largestSpeed = std::max(s_trafficRun.m_largestSpeed, agent.GetSpeed());
        const RoadQueryResult lane = network.FindNearestLane(position);
        if (lane.m_lane != nullptr)
            s_trafficRun.m_directionsSeen |= 1u << lane.m_direction;
        const TrafficRouteFollower* const follower =
            scheduler != nullptr ? scheduler->FindFollowerOfAgent(&agent) : nullptr;
        if (follower == nullptr)
            return;
        bool isTurn = false;
        const void* const piece = PieceUnder(*follower, isTurn);
        if (!isTurn)
        {
            const auto* const onLane = static_cast<const RoadLane*>(piece);
            const RoadLane*& before = s_laneOf[&agent];
            // A change to the neighbouring lane of the same section, not the next lane along the
            // road: the car moves across until its next update.
            if (before != nullptr && onLane != nullptr && before != onLane &&
                &before->GetSection() == &onLane->GetSection())
            {
                ++s_trafficRun.m_laneChanges;
                s_changingUntil[&agent] = s_trafficRun.m_steps + int32_t(agent.GetInterval()) + 1;
            }
            before = onLane;
        }
        // Across, the car stays within a metre of the lane or the junction's turn it drives.
        float distanceSquared = 0.0f;
        Vector4 onRoute;
        follower->GetRoute().FindNearestParameter(position, distanceSquared, onRoute);
        const float across = std::hypot(onRoute.x - position.x, onRoute.z - position.z);
        if (s_trafficRun.m_steps > s_changingUntil[&agent] && virtualOnly)
            s_trafficRun.m_largestLaneDistance = std::max(s_trafficRun.m_largestLaneDistance, across);
        if (isTurn)
        {
            const auto* const turn = static_cast<const LaneConnection*>(piece);
            const LaneConnection*& before = s_turnOf[&agent];
            if (before != turn && IsCrossingTurn(*turn) && s_trafficRun.m_redSteps > kRedGraceSteps)
                ++s_trafficRun.m_turnsBegunOnRed;
            before = turn;
            return;
        }
        s_turnOf[&agent] = nullptr;
        // Waiting at the red light: standing still with the crossing's turn just ahead.
        if (s_trafficRun.m_redSteps > kRedGraceSteps && agent.GetSpeed() < 0.5f)
        {
            const RoadRoute& route = follower->GetRoute();
            float ahead = -follower->GetParameter() * route.GetLength();
            for (uint32_t i = 0; i < route.GetPieceCount(); ++i)
            {
                if (route.GetPieceKind(i) == RoadRoute::EPieceKind_Connection)
                {
                    if (ahead < 15.0f && IsCrossingTurn(*route.GetConnectionPiece(i).m_connection))
                        ++s_trafficRun.m_waitingAtRed;
                    break;
                }
                ahead += route.GetPiece(i).GetLength();
            }
        }
    }

    /// The game's proximity list gathers the traffic round the player: one record per agent in range.
    static void GatherRoundPlayer(TrafficPopulation& traffic, const Vector4& player)
    {
        ProximityList* const list = ProximityList::Get();
        s_trafficRun.m_proximityListPresent = list != nullptr;
        if (list == nullptr)
            return;
        for (uint32_t n = 0; n < traffic.GetAgentCount(); ++n)
            if (traffic.GetAgent(n)->GetPosition().Subtract(player).Length4() <= kTrafficGatherRadius)
                ++s_trafficRun.m_agentsInGatherRadius;
        // The people on the pavements are gathered too.
        if (const auto* pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager))
        {
            TargetableObject* walking[32] = {};
            const uint32_t count = pedestrians->CopyPedestrians(walking);
            for (uint32_t n = 0; n < count; ++n)
                if (walking[n]->GetTargetPosition().Subtract(player).Length3() <= kTrafficGatherRadius)
                    ++s_trafficRun.m_pedestriansInGatherRadius;
        }
        // And the missions' targets: free roam's people at the kerb and its cars.
        if (auto* const blips = GetService<BlipManagerService>(EWorldService_BlipManager))
            for (int32_t kind = 0; kind < 4; ++kind)
                for (uint32_t n = 0; n < blips->GetTargetCount(kind); ++n)
                {
                    const TargetableObject* const target = blips->GetTarget(kind, n);
                    if (target != nullptr && (kind != 0 || target->IsTargetActive()) &&
                        target->GetTargetPosition().Subtract(player).Length4() <= kTrafficGatherRadius)
                        ++s_trafficRun.m_missionTargetsInGatherRadius;
                }
        s_trafficRun.m_gathered = list->GatherNear(player, kTrafficGatherRadius);
        for (uint32_t i = 0; i < s_trafficRun.m_gathered; ++i)
        {
            if (list->Entry(i)->GetKind() == ETargetKind_TrafficAgent)
                ++s_trafficRun.m_gatheredAgents;
            if (list->Entry(i)->GetKind() == ETargetKind_Pedestrian)
                ++s_trafficRun.m_gatheredPedestrians;
            if (list->Entry(i)->GetKind() >= ETargetKind_BlipTarget1 &&
                list->Entry(i)->GetKind() <= ETargetKind_BlipTarget4)
                ++s_trafficRun.m_gatheredMissionTargets;
        }
        s_trafficRun.m_registeredReferences = list->GetRegisteredCount();
    }

    /// The closest two cars on one lane come to each other.
    static void WatchQueues(TrafficPopulation& traffic, TrafficScheduler* scheduler)
    {
        if (scheduler == nullptr)
            return;
        const uint32_t count = scheduler->GetFollowerCount();
        for (uint32_t a = 0; a < count; ++a)
        {
            bool turnA = false;
            const TrafficRouteFollower& first = *scheduler->GetFollower(a);
            const void* const pieceA = PieceUnder(first, turnA);
            for (uint32_t b = a + 1; b < count; ++b)
            {
                bool turnB = false;
                const TrafficRouteFollower& second = *scheduler->GetFollower(b);
                if (turnA || PieceUnder(second, turnB) != pieceA || turnB)
                    continue;
                const float apart =
                    first.GetAgent()->GetPosition().Subtract(second.GetAgent()->GetPosition()).Length3();
                s_trafficRun.m_closestFollowing = std::min(s_trafficRun.m_closestFollowing, apart);
                s_trafficRun.m_closestBumpers =
                    std::min(s_trafficRun.m_closestBumpers,
                             apart - 0.5f * (first.GetAgent()->GetLength() + second.GetAgent()->GetLength()));
                // Queued: both stand, one close behind the other.
                if (apart < 12.0f && first.GetAgent()->GetSpeed() < 0.5f && second.GetAgent()->GetSpeed() < 0.5f)
                    ++s_trafficRun.m_queued;
            }
        }
        static_cast<void>(traffic);
    }

    /// The car spaces itself by its model's collision box: the saloon's and the van's own sizes.
    static void WatchBox(const TrafficAgent& agent)
    {
        const VehicleDefinition* const definition = agent.GetDefinition();
        if (definition == nullptr)
        {
            ++s_trafficRun.m_boxMismatches;
            return;
        }
        const auto model = uint16_t(definition->GetModelId());
        s_trafficRun.m_models.insert(model);
        const Vector4& box = definition->GetBoxSize();
        if (agent.GetLength() != box.z || agent.GetWidth() != box.x || agent.GetHeight() != box.y ||
            agent.GetRadius() != definition->GetBoundingRadius())
            ++s_trafficRun.m_boxMismatches;
        if (model != DemoVehicleData::kDemoSaloon && model != DemoVehicleData::kDemoVan)
            return;
        const DemoVehicleData::CarSize& size = DemoVehicleData::CarSizeOf(model);
        if (std::fabs(box.z - size.m_length) > 1.0e-4f || std::fabs(box.x - size.m_width) > 1.0e-4f)
            ++s_trafficRun.m_sizeMismatches;
    }

    int32_t m_lastTick = -1;
    bool m_quitPosted = false;
};
} // namespace

TEST(TrafficRun, VirtualCarsDriveBothWaysRoundTheRingQueueChangeLanesAndWaitAtTheRedLight)
{
    s_trafficRun = TrafficRunSeen{};
    s_firstPlace.clear();
    s_laneOf.clear();
    s_turnOf.clear();
    s_changingUntil.clear();
    s_everLive.clear();
    LevelData::Get().Reset();
    {
        const FixedTrafficSeed seed(kTrafficRunSeed);
        const LowRateDrawing lowRate;
        RunGameOverDemoTree(FrameClockedParts(kTrafficRunSecondsPerFrame), "4000", [] {
            RegisterService(&CreateOnHeap<TrafficWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
        });
    }
    LevelData::Get().Reset();

    ASSERT_EQ(s_trafficRun.m_steps, kTrafficRunSteps);
    EXPECT_GT(s_trafficRun.m_agentsNearPlayerAfterSettling, 0) << "cars within 200 m of the player after 2400 steps";
    EXPECT_GT(s_trafficRun.m_agentsNearPlayer, 0) << "and at the end";
    EXPECT_GT(s_trafficRun.m_movingAgentsSeen, 1u);
    EXPECT_EQ(s_trafficRun.m_directionsSeen, 3u) << "both ways round the ring";
    EXPECT_LT(s_trafficRun.m_largestLaneDistance, 1.0f) << "every car keeps to a lane";
    EXPECT_LT(s_trafficRun.m_largestSpeed, 20.0f);
    EXPECT_GT(s_trafficRun.m_largestTravel, 50.0f) << "the cars drive";
    EXPECT_GT(s_trafficRun.m_laneChanges, 0u);
    EXPECT_GT(s_trafficRun.m_closestBumpers, 0.0f) << "cars keep their own lengths apart";
    EXPECT_EQ(s_trafficRun.m_boxMismatches, 0u) << "every car spaces itself by its model's collision box";
    EXPECT_EQ(s_trafficRun.m_sizeMismatches, 0u) << "the saloons and the vans by their own sizes";
    EXPECT_EQ(s_trafficRun.m_models.count(DemoVehicleData::kDemoSaloon), 1u);
    EXPECT_EQ(s_trafficRun.m_models.count(DemoVehicleData::kDemoVan), 1u);
    EXPECT_EQ(s_trafficRun.m_turnsBegunOnRed, 0u);
    EXPECT_GT(s_trafficRun.m_waitingAtRed, 0u) << "a car stood waiting at the red light";
    EXPECT_GT(s_trafficRun.m_queued, 0u) << "cars queued behind each other";
    EXPECT_GE(s_trafficRun.m_closestFollowing, 4.0f);

    ASSERT_TRUE(s_trafficRun.m_proximityListPresent) << "the game's service 116 is the proximity list";
    EXPECT_GT(s_trafficRun.m_agentsInGatherRadius, 0u);
    EXPECT_GT(s_trafficRun.m_missionTargetsInGatherRadius, 0u) << "free roam's people and cars by the start";
    EXPECT_EQ(s_trafficRun.m_gathered,
              std::min(s_trafficRun.m_agentsInGatherRadius + s_trafficRun.m_pedestriansInGatherRadius +
                           s_trafficRun.m_missionTargetsInGatherRadius,
                       32u));
    EXPECT_EQ(s_trafficRun.m_gatheredAgents + s_trafficRun.m_gatheredPedestrians +
                  s_trafficRun.m_gatheredMissionTargets,
              s_trafficRun.m_gathered)
        << "only the traffic, the people on the pavements and the missions' targets are there to gather";
    EXPECT_GE(s_trafficRun.m_registeredReferences, 2) << "the player controller's two targets at least";
}
