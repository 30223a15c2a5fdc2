// The demo game run on the null backend with the scripted keyboard, the fixed seeds and a recording
// speech queue. A police car the group places 60 m ahead of the player, facing it, is rammed: the
// player's car is wanted, the police pursue it with the HUD's alert on and the radio says the
// pursuit's start. Backing away east, the police car stays manned and follows, closing on it.
// Moved with its car (as a mission's teleport moves the player) to the ring's west side, the
// player is lost: the search ends with the radio's search-over call and the alert off, and the
// police car, over 430 m away, is taken away.
// In a second run, on roads emptied of other cars, the player does nothing wrong: a patrol car
// comes into the world on a lane about 200 m away and drives off with the traffic.
#include "ai/population/radio/PoliceRadioChatter.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/TeleportState.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PoliceRunAccess.h"
#include "tests/support/sound/RecordingSpeechQueue.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace police_chase_run
{
constexpr double kSecondsPerFrame = 1.0 / 30.0;
constexpr float kPlaceAhead = 60.0f;
constexpr float kEast = 1.5707963f;
constexpr float kRamSpeed = 12.0f;
constexpr int32_t kPursuitSteps = 1200;
constexpr int32_t kFollowSteps = 900;
constexpr int32_t kSearchSteps = 1224;
constexpr float kFollowSpeed = 5.0f;
constexpr float kBackedAway = 3.0f;
constexpr float kWestX = -424.0f;
constexpr float kWestZ = 0.0f;
constexpr int32_t kPatrolStep = 2100;
/// Steps the patrol is watched driving with the traffic.
constexpr int32_t kPatrolDriveSteps = 600;

enum EChasePhase
{
    EChasePhase_Waiting,
    EChasePhase_Ramming,
    EChasePhase_Backing,
    EChasePhase_Exiting,
    EChasePhase_Teleporting,
    EChasePhase_Searching,
    EChasePhase_Patrol,
    EChasePhase_Done,
};

struct ChaseSeen
{
    bool m_patrolRun = false;
    EChasePhase m_phase = EChasePhase_Waiting;
    int32_t m_phaseStart = 0;
    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_fHeld = false;
    // The placed car.
    bool m_placed = false;
    PoliceDataRecordB* m_record = nullptr;
    VehicleBody* m_policeCar = nullptr;
    float m_placedDistance = 0.0f;
    // The ram and the pursuit.
    int32_t m_pursuedAfter = -1;
    float m_vehicleFelony = 0.0f;
    bool m_alert = false;
    std::vector<int32_t> m_kinds;
    bool m_saidPursuitStart = false;
    // The follow.
    float m_rammedAtX = 0.0f;
    float m_fastestFollow = 0.0f;
    int32_t m_followAfter = -1;
    // The search.
    bool m_pursuedClearedAfterTeleport = false;
    int32_t m_searchEndedAfter = -1;
    bool m_saidSearchOver = false;
    bool m_alertAfterSearch = true;
    bool m_carRemoved = false;
    float m_distanceAtRemoval = 0.0f;
    // The patrol.
    int32_t m_patrolStep = -1;
    float m_patrolDistance = 0.0f;
    bool m_patrolOnLane = false;
    bool m_patrolInTraffic = false;
    Vector4 m_patrolAt{0.0f, 0.0f, 0.0f, 1.0f};
    float m_patrolDriven = 0.0f;
    int32_t m_unitKind = -1;
};
ChaseSeen s_chase;

void Hold(uint8_t key, bool& held, bool down)
{
    if (held != down)
        QueueScriptedKey(key, down);
    held = down;
}

class ChaseScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        PoliceResponseService* const police = RunningPolice();
        CharacterInterface* const player = RunningPlayer();
        VehicleBody* const car = player != nullptr ? player->GetCurrentVehicle() : nullptr;
        if (session == nullptr || police == nullptr || player == nullptr || s_chase.m_phase == EChasePhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t inPhase = steps - s_chase.m_phaseStart;
        const Vector4 at = player->GetPositionValue();
        NoteKind(police->GetRadio().GetLastKind());
        if (s_chase.m_placed && !s_chase.m_carRemoved && PoliceCarInWorld(*police))
            m_lastPoliceAt = s_chase.m_policeCar->GetPositionValue();
        switch (s_chase.m_phase)
        {
        case EChasePhase_Waiting:
            if (s_chase.m_patrolRun)
            {
                // The roads to the police alone, so that no passing car holds the spawn point.
                EmptyTheRoads();
                Next(steps, EChasePhase_Patrol);
                break;
            }
            if (car == nullptr)
                break;
            EmptyTheStreets();
            Place(*police, *car);
            Next(steps, EChasePhase_Ramming);
            break;
        case EChasePhase_Ramming:
            Ramming(*police, player, car, at, steps, inPhase);
            break;
        case EChasePhase_Backing:
            Backing(*police, at, steps, inPhase);
            break;
        case EChasePhase_Exiting:
            Teleport();
            Next(steps, EChasePhase_Teleporting);
            break;
        case EChasePhase_Teleporting:
            if (GroundDistance(at, Vector4{kWestX, 0.0f, kWestZ, 1.0f}) < 10.0f)
                Next(steps, EChasePhase_Searching);
            else if (inPhase > 600)
                Finish(steps);
            break;
        case EChasePhase_Searching:
            Searching(*police, player, at, steps, inPhase);
            break;
        case EChasePhase_Patrol:
            if (s_chase.m_patrolStep < 0)
                WatchForPatrol(*police, at, steps);
            else if (s_chase.m_record != nullptr && s_chase.m_record->m_vehicle != nullptr)
                s_chase.m_patrolDriven =
                    GroundDistance(s_chase.m_record->m_vehicle->GetPositionValue(), s_chase.m_patrolAt);
            if ((s_chase.m_patrolStep >= 0 && steps > s_chase.m_patrolStep + kPatrolDriveSteps) ||
                (s_chase.m_patrolStep < 0 && steps > kPatrolStep + 240))
                Finish(steps);
            break;
        case EChasePhase_Done:
            break;
        }
    }

private:
    /// Up held into the police car until the player is pursued, the HUD alerts and the radio has
    /// said so.
    static void Ramming(PoliceResponseService& police, CharacterInterface* player, const VehicleBody* car,
                        const Vector4& at, int32_t steps, int32_t inPhase)
    {
        Hold(DemoKeys::kUp, s_chase.m_upHeld, car != nullptr && std::fabs(car->GetSpeed()) < kRamSpeed);
        if (police.IsPursued(player, 0) && police.IsHudAlert() && s_chase.m_saidPursuitStart)
        {
            s_chase.m_pursuedAfter = inPhase;
            s_chase.m_vehicleFelony = police.GetVehicleFelonyOf(player, 0);
            s_chase.m_alert = police.IsHudAlert();
            s_chase.m_rammedAtX = at.x;
            Hold(DemoKeys::kUp, s_chase.m_upHeld, false);
            Next(steps, EChasePhase_Backing);
        }
        else if (inPhase > kPursuitSteps)
            Finish(steps);
    }

    void Backing(PoliceResponseService& police, const Vector4& at, int32_t steps, int32_t inPhase)
    {
        Hold(DemoKeys::kDown, s_chase.m_downHeld, at.x < 0.0f);
        // Measured once the player is on its way back east: how fast the police car closes on the
        // player (a car backing off the ram, or holding still, does not follow).
        if (PoliceCarInWorld(police) && at.x > s_chase.m_rammedAtX + kBackedAway)
            s_chase.m_fastestFollow = std::fmax(s_chase.m_fastestFollow, ClosingSpeed(at));
        if (s_chase.m_fastestFollow > kFollowSpeed)
        {
            s_chase.m_followAfter = inPhase;
            Hold(DemoKeys::kDown, s_chase.m_downHeld, false);
            Next(steps, EChasePhase_Exiting);
        }
        else if (inPhase > kFollowSteps)
            Finish(steps);
    }

    /// After the teleport: the pursuit cleared, the police car removed out of sight and the search
    /// run out.
    void Searching(PoliceResponseService& police, CharacterInterface* player, const Vector4& at, int32_t steps,
                   int32_t inPhase)
    {
        const OffenderRecord* const record = police.FindRecord(player);
        s_chase.m_pursuedClearedAfterTeleport =
            s_chase.m_pursuedClearedAfterTeleport || (record != nullptr && record->m_channels[0].m_pursued == 0);
        if (!s_chase.m_carRemoved && !PoliceCarAlive(police))
        {
            s_chase.m_carRemoved = true;
            s_chase.m_distanceAtRemoval = GroundDistance(at, m_lastPoliceAt);
        }
        if (s_chase.m_searchEndedAfter < 0 && record != nullptr && record->m_channels[0].m_searchTimer == 0)
        {
            s_chase.m_searchEndedAfter = inPhase;
            s_chase.m_alertAfterSearch = police.IsHudAlert();
        }
        if ((s_chase.m_searchEndedAfter >= 0 && s_chase.m_saidSearchOver && s_chase.m_carRemoved) ||
            inPhase > kSearchSteps + 240)
            Finish(steps);
    }

    static void NoteKind(int32_t kind)
    {
        if (kind >= 0 && (s_chase.m_kinds.empty() || s_chase.m_kinds.back() != kind))
            s_chase.m_kinds.push_back(kind);
        s_chase.m_saidPursuitStart = s_chase.m_saidPursuitStart || kind == ERadioKind_PursuitStart;
        s_chase.m_saidSearchOver = s_chase.m_saidSearchOver || kind == ERadioKind_SearchOver;
    }

    /// The police car, 60 m ahead of the player's car along its forward, facing back at it.
    static void Place(PoliceResponseService& police, VehicleBody& car)
    {
        const Vector4 at = car.GetPositionValue();
        const Vector4 forward = car.GetForward();
        const Vector4 ahead{at.x + forward.x * kPlaceAhead, at.y, at.z + forward.z * kPlaceAhead, 1.0f};
        const float heading = std::atan2(-forward.x, -forward.z);
        s_chase.m_record =
            police.GetGroup(0).AddPoliceVehicle(ahead, heading, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0, false);
        s_chase.m_placed = s_chase.m_record != nullptr && s_chase.m_record->m_vehicle != nullptr;
        if (!s_chase.m_placed)
            return;
        s_chase.m_policeCar = s_chase.m_record->m_vehicle;
        s_chase.m_placedDistance = GroundDistance(s_chase.m_policeCar->GetPositionValue(), at);
        (void)kEast;
    }

    /// The police car's speed toward the player along the ground.
    static float ClosingSpeed(const Vector4& player)
    {
        Vector4 velocity;
        s_chase.m_policeCar->GetVelocity(velocity);
        const Vector4 from = s_chase.m_policeCar->GetPositionValue();
        const float dx = player.x - from.x;
        const float dz = player.z - from.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        return distance > 0.0f ? (velocity.x * dx + velocity.z * dz) / distance : 0.0f;
    }

    /// The placed car's record is still the group's (parked between 210 and 430 m, it stays).
    static bool PoliceCarAlive(const PoliceResponseService& police)
    {
        const PoliceResponseGroup& group = police.GetGroup(0);
        for (uint32_t i = 0; i < group.GetVehicleRecordCount(); ++i)
            if (group.GetVehicleRecord(i) == s_chase.m_record)
                return true;
        return false;
    }
    /// The placed car itself is in the world.
    static bool PoliceCarInWorld(const PoliceResponseService& police)
    {
        return PoliceCarAlive(police) && s_chase.m_record->m_vehicle == s_chase.m_policeCar;
    }

    /// As a mission's teleport moves the player: into the teleport state with the car.
    static void Teleport()
    {
        auto* const teleport = dynamic_cast<TeleportState*>(GetService<GameState>(EService_TeleportState));
        auto* const play = dynamic_cast<CompositeGameState*>(GetService<GameState>(EService_PlayState));
        if (teleport == nullptr || play == nullptr)
            return;
        teleport->SetTargetPosition(TeleportState::EMode_Plain, Vector4{kWestX, 0.5f, kWestZ, 1.0f}, 0.0f, true);
        play->SwitchTo(EService_TeleportState);
    }

    static void WatchForPatrol(const PoliceResponseService& police, const Vector4& player, int32_t steps)
    {
        const PoliceResponseGroup& group = police.GetGroup(0);
        if (group.GetVehicleRecordCount() == 0)
            return;
        PoliceDataRecordB* const record = group.GetVehicleRecord(0);
        if (record->m_vehicle == nullptr || record->m_wheelman == nullptr || record->m_wheelman->m_control == nullptr)
            return;
        s_chase.m_patrolStep = steps;
        s_chase.m_record = record;
        s_chase.m_patrolAt = record->m_vehicle->GetPositionValue();
        s_chase.m_patrolDistance = GroundDistance(record->m_vehicle->GetPositionValue(), player);
        const RoadQueryResult lane = RoadNetwork::Current().FindNearestLane(record->m_vehicle->GetPositionValue());
        s_chase.m_patrolOnLane = lane.m_lane != nullptr && lane.m_distanceSquared < 1.0f;
        s_chase.m_patrolInTraffic = record->m_wheelman->m_control->m_trafficAgent != nullptr;
        s_chase.m_unitKind = police.GetRadio().GetUnitKind().m_value;
    }

    static void Next(int32_t steps, EChasePhase phase)
    {
        s_chase.m_phase = phase;
        s_chase.m_phaseStart = steps;
    }
    static void Finish(int32_t steps)
    {
        if (s_chase.m_phase == EChasePhase_Done)
            return;
        Hold(DemoKeys::kUp, s_chase.m_upHeld, false);
        Hold(DemoKeys::kDown, s_chase.m_downHeld, false);
        Hold(DemoKeys::kF, s_chase.m_fHeld, false);
        Next(steps, EChasePhase_Done);
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

    static inline Vector4 m_lastPoliceAt{0.0f, 0.0f, 0.0f, 1.0f};
};

void RunChase(bool patrol)
{
    s_chase = ChaseSeen{};
    s_chase.m_patrolRun = patrol;
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kSecondsPerFrame), "6000", [] {
        RegisterService(&CreateOnHeap<ChaseScript, CountdownTimer>, EService_CountdownTimer);
        RegisterService(&CreateOnHeap<RecordingSpeechQueue, SpeechQueue>, EService_SpeechQueue);
    });
    LevelData::Get().Reset();
}
} // namespace police_chase_run

TEST(PoliceChaseRun, ARammedPoliceCarChasesThePlayerWhoIsLostAfterATeleportAndTheCarIsTakenAway)
{
    police_chase_run::RunChase(false);
    ASSERT_TRUE(police_chase_run::s_chase.m_placed) << "the group placed its car";
    EXPECT_NEAR(police_chase_run::s_chase.m_placedDistance, police_chase_run::kPlaceAhead, 3.0f);
    ASSERT_GE(police_chase_run::s_chase.m_pursuedAfter, 0)
        << "pursued, alerted and said within 1200 steps; kinds said: "
        << ::testing::PrintToString(police_chase_run::s_chase.m_kinds);
    EXPECT_GE(police_chase_run::s_chase.m_vehicleFelony, 0.05f);
    EXPECT_TRUE(police_chase_run::s_chase.m_alert);
    ASSERT_GE(police_chase_run::s_chase.m_followAfter, 0)
        << "fastest follow " << police_chase_run::s_chase.m_fastestFollow;
    EXPECT_LE(police_chase_run::s_chase.m_followAfter, police_chase_run::kFollowSteps);
    EXPECT_TRUE(police_chase_run::s_chase.m_pursuedClearedAfterTeleport);
    ASSERT_GE(police_chase_run::s_chase.m_searchEndedAfter, 0);
    EXPECT_LE(police_chase_run::s_chase.m_searchEndedAfter, police_chase_run::kSearchSteps);
    EXPECT_TRUE(police_chase_run::s_chase.m_saidSearchOver)
        << ::testing::PrintToString(police_chase_run::s_chase.m_kinds);
    EXPECT_FALSE(police_chase_run::s_chase.m_alertAfterSearch);
    EXPECT_TRUE(police_chase_run::s_chase.m_carRemoved);
    EXPECT_GT(police_chase_run::s_chase.m_distanceAtRemoval, 430.0f);
}

TEST(PoliceChaseRun, WithNoOffenceAPatrolComesOnALaneAbout200MetresAwayAndJoinsTheTraffic)
{
    police_chase_run::RunChase(true);
    ASSERT_GE(police_chase_run::s_chase.m_patrolStep, 0) << "no patrol came";
    EXPECT_LE(police_chase_run::s_chase.m_patrolStep, police_chase_run::kPatrolStep);
    EXPECT_NEAR(police_chase_run::s_chase.m_patrolDistance, 200.0f, 15.0f);
    EXPECT_TRUE(police_chase_run::s_chase.m_patrolOnLane);
    EXPECT_TRUE(police_chase_run::s_chase.m_patrolInTraffic);
    EXPECT_EQ(police_chase_run::s_chase.m_unitKind, ERadioUnit_Patrol);
    EXPECT_GT(police_chase_run::s_chase.m_patrolDriven, 10.0f) << "it drives off along its lane";
}
