// Games begun as a player begins one, in each era: from the title by the keys, the streets as the
// world fills them, nothing set by hand. The player drives round the ring on the arrow keys.
// - Patrol: the player does nothing wrong; a police car comes into the world within two of the
//   group's spawn periods and drives off with the traffic.
// - Ram: once a patrol is near, the player steers into it. Its crew sees the ram: the felony rises,
//   a police unit is sent after the player, the HUD lights its heat meter and the pursuers show on
//   the minimap, all within 30 s.
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/PoliceHudReading.h"
#include "tests/support/app/PoliceRunAccess.h"
#include "tests/support/app/RingLaneKeys.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/TitleStart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
/// The channel-0 group's spawn period at the start: 1440 world steps over its rate of 0.7.
constexpr int32_t kTitlePatrolPeriod = 2057;
/// Steps the patrol is watched driving once it has come.
constexpr int32_t kTitlePatrolWatch = 1800;
/// How far the patrol drives in that time to count as driving.
constexpr float kTitlePatrolDriven = 10.0f;
/// The ram: begun once the patrol is this near, at this speed, and given this many steps.
constexpr float kTitleRamReach = 80.0f;
constexpr float kTitleRamSpeed = 12.0f;
constexpr int32_t kTitleRamSteps = 1800;
/// What follows the ram comes within 30 s.
constexpr int32_t kTitleFollowSteps = 30 * 120;

enum ETitlePolicePhase
{
    ETitlePolicePhase_Driving,
    ETitlePolicePhase_Ramming,
    ETitlePolicePhase_Following,
};

/// What a run saw; step counts are from the start of play.
struct TitlePoliceSeen
{
    bool m_ram = false;
    ETitlePolicePhase m_phase = ETitlePolicePhase_Driving;
    int32_t m_playFrom = -1;
    Vector4 m_playerFrom{0.0f, 0.0f, 0.0f, 1.0f};
    float m_playerDriven = 0.0f;
    uint32_t m_groupVehicles = 0;
    // The patrol.
    int32_t m_patrolAfter = -1;
    const PoliceDataRecordB* m_patrol = nullptr;
    Vector4 m_patrolFrom{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_patrolInTraffic = false;
    float m_patrolDriven = 0.0f;
    // The ram and what follows it, in steps after the ram.
    int32_t m_rammedAfter = -1;
    int32_t m_rammedAt = -1;
    float m_nearestPatrol = 1e9f;
    float m_felonyBefore = 0.0f;
    float m_felonyAfter = 0.0f;
    int32_t m_pursuedAfter = -1;
    int32_t m_heatLitAfter = -1;
    int32_t m_markedAfter = -1;
    bool m_quitPosted = false;
};
TitlePoliceSeen s_titlePolice;
std::unique_ptr<TitleStart> s_titlePoliceStart;

/// The first police car of the channel-0 group in the world with a wheelman.
const PoliceDataRecordB* PoliceCarInWorld(const PoliceResponseService& police)
{
    const PoliceResponseGroup& group = police.GetGroup(0);
    for (uint32_t i = 0; i < group.GetVehicleRecordCount(); ++i)
    {
        const PoliceDataRecordB* const record = group.GetVehicleRecord(i);
        if (record->m_vehicle != nullptr && record->m_wheelman != nullptr && record->m_wheelman->m_control != nullptr)
            return record;
    }
    return nullptr;
}

bool StillInGroup(const PoliceResponseService& police, const PoliceDataRecordB* record)
{
    const PoliceResponseGroup& group = police.GetGroup(0);
    for (uint32_t i = 0; i < group.GetVehicleRecordCount(); ++i)
        if (group.GetVehicleRecord(i) == record)
            return record->m_vehicle != nullptr;
    return false;
}

float PlayerFelony(const PoliceResponseService& police, const CharacterInterface& player)
{
    return police.GetVehicleFelonyOf(&player, 0) + police.GetPoliceFelony(&player);
}

/// Walks the title start, then drives round the ring, watches for the patrol and, in the ram run,
/// rams it and watches what follows.
class TitlePoliceWatch final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_titlePoliceStart->Update();
        const SessionController* const session = PlaySession();
        const PoliceResponseService* const police = RunningPolice();
        const CharacterInterface* const player = RunningPlayer();
        VehicleBody* const car = PlayersCar();
        TitlePoliceSeen& seen = s_titlePolice;
        if (!s_titlePoliceStart->InPlay() || session == nullptr || police == nullptr || player == nullptr ||
            car == nullptr || seen.m_quitPosted)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (seen.m_playFrom < 0)
        {
            seen.m_playFrom = steps;
            seen.m_playerFrom = car->GetPositionValue();
        }
        const int32_t played = steps - seen.m_playFrom;
        seen.m_playerDriven =
            std::fmax(seen.m_playerDriven, GroundDistance(car->GetPositionValue(), seen.m_playerFrom));
        seen.m_groupVehicles = police->GetGroup(0).GetVehicleRecordCount();
        WatchPatrol(*police, played);
        switch (seen.m_phase)
        {
        case ETitlePolicePhase_Driving:
            m_keys.Drive(*car, played);
            if (seen.m_patrol != nullptr && StillInGroup(*police, seen.m_patrol))
                seen.m_nearestPatrol =
                    std::fmin(seen.m_nearestPatrol,
                              GroundDistance(seen.m_patrol->m_vehicle->GetPositionValue(), car->GetPositionValue()));
            if (seen.m_ram && seen.m_nearestPatrol < kTitleRamReach)
            {
                m_keys.ReleaseAll();
                seen.m_felonyBefore = PlayerFelony(*police, *player);
                Next(played, ETitlePolicePhase_Ramming);
            }
            break;
        case ETitlePolicePhase_Ramming:
            Ram(*police, *player, *car, played);
            break;
        case ETitlePolicePhase_Following:
            Follow(*police, *player, *car, played);
            break;
        }
        const bool patrolWatched =
            seen.m_patrolAfter >= 0 && (played > seen.m_patrolAfter + kTitlePatrolWatch ||
                                        (seen.m_patrolDriven > kTitlePatrolDriven && seen.m_patrolInTraffic));
        const bool noPatrol = seen.m_patrolAfter < 0 && played > 2 * kTitlePatrolPeriod + 240;
        // The ram run: the patrol never came near enough.
        const bool patrolAway = seen.m_phase == ETitlePolicePhase_Driving && seen.m_patrolAfter >= 0 &&
                                played > seen.m_patrolAfter + 2 * kTitlePatrolPeriod;
        if (noPatrol || (!seen.m_ram && patrolWatched) || (seen.m_ram && patrolAway) || m_done)
        {
            m_keys.ReleaseAll();
            HoldScriptedKey(DemoKeys::kLeft, m_left, false);
            HoldScriptedKey(DemoKeys::kRight, m_right, false);
            HoldScriptedKey(DemoKeys::kUp, m_up, false);
            PostQuitOnce(seen.m_quitPosted);
        }
    }

private:
    static void WatchPatrol(const PoliceResponseService& police, int32_t played)
    {
        TitlePoliceSeen& seen = s_titlePolice;
        if (seen.m_patrolAfter < 0)
        {
            if (const PoliceDataRecordB* const record = PoliceCarInWorld(police))
            {
                seen.m_patrolAfter = played;
                seen.m_patrol = record;
                seen.m_patrolFrom = record->m_vehicle->GetPositionValue();
            }
            return;
        }
        if (!StillInGroup(police, seen.m_patrol) || seen.m_rammedAfter >= 0)
            return;
        seen.m_patrolDriven = std::fmax(
            seen.m_patrolDriven, GroundDistance(seen.m_patrol->m_vehicle->GetPositionValue(), seen.m_patrolFrom));
        const PoliceDataRecordA* const wheelman = seen.m_patrol->m_wheelman;
        seen.m_patrolInTraffic =
            wheelman != nullptr && wheelman->m_control != nullptr && wheelman->m_control->m_trafficAgent != nullptr;
    }

    /// Steers into the patrol at ram speed until the felony rises.
    void Ram(const PoliceResponseService& police, const CharacterInterface& player, VehicleBody& car, int32_t played)
    {
        TitlePoliceSeen& seen = s_titlePolice;
        if (StillInGroup(police, seen.m_patrol))
        {
            const Vector4 target = seen.m_patrol->m_vehicle->GetPositionValue();
            SteerOnKeysTowards(car, target.x, target.z, m_left, m_right);
        }
        HoldScriptedKey(DemoKeys::kUp, m_up, std::fabs(car.GetSpeed()) < kTitleRamSpeed);
        if (PlayerFelony(police, player) > seen.m_felonyBefore)
        {
            seen.m_rammedAt = played;
            seen.m_rammedAfter = played;
            seen.m_felonyAfter = PlayerFelony(police, player);
            HoldScriptedKey(DemoKeys::kUp, m_up, false);
            HoldScriptedKey(DemoKeys::kLeft, m_left, false);
            HoldScriptedKey(DemoKeys::kRight, m_right, false);
            Next(played, ETitlePolicePhase_Following);
        }
        else if (played - m_phaseFrom > kTitleRamSteps)
            m_done = true;
    }

    /// On round the ring, watching for the pursuit, the heat meter and the minimap's pursuers.
    void Follow(const PoliceResponseService& police, const CharacterInterface& player, VehicleBody& car, int32_t played)
    {
        TitlePoliceSeen& seen = s_titlePolice;
        m_keys.Drive(car, played, kTitleRamSpeed);
        const int32_t after = played - seen.m_rammedAt;
        seen.m_felonyAfter = std::fmax(seen.m_felonyAfter, PlayerFelony(police, player));
        if (seen.m_pursuedAfter < 0 && police.IsPursued(&player, 0))
            seen.m_pursuedAfter = after;
        if (seen.m_heatLitAfter < 0 && PoliceHeatMeterLit())
            seen.m_heatLitAfter = after;
        if (seen.m_markedAfter < 0 && PoliceCarOnMinimap(police))
            seen.m_markedAfter = after;
        m_done = (seen.m_pursuedAfter >= 0 && seen.m_heatLitAfter >= 0 && seen.m_markedAfter >= 0) ||
                 after > kTitleFollowSteps + 240;
    }

    void Next(int32_t played, ETitlePolicePhase phase)
    {
        s_titlePolice.m_phase = phase;
        m_phaseFrom = played;
    }

    RingLaneKeys m_keys;
    int32_t m_phaseFrom = 0;
    bool m_left = false;
    bool m_right = false;
    bool m_up = false;
    bool m_done = false;
};

void RunTitlePolice(ETitleEra era, bool ram)
{
    s_titlePolice = TitlePoliceSeen{};
    s_titlePolice.m_ram = ram;
    s_titlePoliceStart = std::make_unique<TitleStart>(era);
    const LowRateDrawing lowRate;
    RunGameFromTitle(FrameClockedParts(1.0 / 30.0), "20000",
                     [] { RegisterService(&CreateOnHeap<TitlePoliceWatch, CountdownTimer>, EService_CountdownTimer); });
}

class PoliceTitleRun : public testing::TestWithParam<ETitleEra>
{
protected:
    void TearDown() override { s_titlePoliceStart.reset(); }
};
} // namespace

TEST_P(PoliceTitleRun, DrivingTheRingFromANewGameAPatrolComesWithinTwoSpawnPeriodsAndDrivesWithTheTraffic)
{
    RunTitlePolice(GetParam(), false);
    const TitlePoliceSeen& seen = s_titlePolice;
    ASSERT_TRUE(seen.m_quitPosted) << s_titlePoliceStart->WhereItStands();
    EXPECT_GT(seen.m_playerDriven, 100.0f) << "the player drove round the ring";
    ASSERT_GE(seen.m_patrolAfter, 0) << "no patrol came in " << 2 * kTitlePatrolPeriod + 240
                                     << " steps of play; vehicle records " << seen.m_groupVehicles;
    EXPECT_LE(seen.m_patrolAfter, 2 * kTitlePatrolPeriod);
    EXPECT_TRUE(seen.m_patrolInTraffic) << "handed to the traffic";
    EXPECT_GT(seen.m_patrolDriven, kTitlePatrolDriven) << "it drives off along its lane";
}

TEST_P(PoliceTitleRun, RammingAPatrolThatSeesItBringsAPursuitTheHeatMeterAndMinimapMarkersWithin30Seconds)
{
    RunTitlePolice(GetParam(), true);
    const TitlePoliceSeen& seen = s_titlePolice;
    ASSERT_TRUE(seen.m_quitPosted) << s_titlePoliceStart->WhereItStands();
    ASSERT_GE(seen.m_patrolAfter, 0) << "no patrol came; vehicle records " << seen.m_groupVehicles;
    ASSERT_GE(seen.m_rammedAfter, 0) << "the ram raised no felony; patrol came after " << seen.m_patrolAfter
                                     << ", nearest " << seen.m_nearestPatrol << " m";
    EXPECT_GT(seen.m_felonyAfter, seen.m_felonyBefore);
    EXPECT_GE(seen.m_pursuedAfter, 0) << "no unit was sent after the player";
    EXPECT_LE(seen.m_pursuedAfter, kTitleFollowSteps);
    EXPECT_GE(seen.m_heatLitAfter, 0) << "the heat meter stayed dark";
    EXPECT_LE(seen.m_heatLitAfter, kTitleFollowSteps);
    EXPECT_GE(seen.m_markedAfter, 0) << "no pursuer on the minimap";
    EXPECT_LE(seen.m_markedAfter, kTitleFollowSteps);
}

INSTANTIATE_TEST_SUITE_P(Eras, PoliceTitleRun, testing::Values(ETitleEra_Then, ETitleEra_Now),
                         [](const testing::TestParamInfo<ETitleEra>& era) {
                             return std::string(TitleEraName(era.param));
                         });
