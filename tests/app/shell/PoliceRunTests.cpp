// The demo game run with the scripted keyboard of the null backend and the traffic's fixed seed:
// once placed, the player's character is the police's one offender (with priority, anonymous in
// its car, unrecognised). The player drives west for five seconds and stops: the radio hears the
// district and the westward heading, then that the player stands still. Driving on, the player
// turns off the road into the wall of the block south of it: with no police near, the crash raises
// no felony. A car marked wanted is forgotten when the vehicle system removes it. A mission's felony of 0.6 is then set: the police felony reads 0.6 and its ticks count
// one a step. When the level ends the record goes, with its pursuit targets.
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace police_run
{
constexpr double kPoliceSecondsPerFrame = 1.0 / 30.0;
constexpr int32_t kSettleSteps = 60;
/// Five seconds of world steps.
constexpr int32_t kWestSteps = 600;
constexpr float kCruise = 9.0f;
/// Standing still for long enough for two of the radio's samples (132 steps apart).
constexpr int32_t kStandSteps = 300;
/// Where the car turns off the road, in line with the block south of it, and faces south.
constexpr float kTurnX = -114.0f;
constexpr float kSouth = -3.1415927f;
constexpr float kSouthTolerance = 0.12f;
constexpr int32_t kFelonySteps = 30;
constexpr int32_t kStepLimit = 4800;

enum EPolicePhase
{
    EPolicePhase_Waiting,
    EPolicePhase_Settling,
    EPolicePhase_West,
    EPolicePhase_Stopping,
    EPolicePhase_Standing,
    EPolicePhase_OnToTheTurn,
    EPolicePhase_Turning,
    EPolicePhase_South,
    EPolicePhase_Felony,
    EPolicePhase_Done,
};

struct PoliceSeen
{
    EPolicePhase m_phase = EPolicePhase_Waiting;
    int32_t m_phaseStart = 0;
    bool m_upHeld = false;
    // At placement.
    uint32_t m_offenders = 0;
    bool m_playerIsOffender = false;
    bool m_priority = false;
    bool m_anonymous = false;
    float m_recognition = -1.0f;
    int32_t m_targetsFreeAtPlacement = -1;
    const CharacterInterface* m_playerCharacter = nullptr;
    // The radio's notes, as they change.
    std::vector<int32_t> m_districts;
    std::vector<int32_t> m_headings;
    std::vector<int32_t> m_headingsWhileStanding;
    // The crash.
    float m_slowestAfterTurn = 100.0f;
    float m_lowestZ = 0.0f;
    float m_felonyAfterCrash = -1.0f;
    float m_vehicleFelonyAfterCrash = -1.0f;
    // A wanted car that goes.
    float m_wantedCarFelony = -1.0f;
    int32_t m_wantedCars = -1;
    int32_t m_wantedCarsAfterRemoval = -1;
    // The mission's felony.
    float m_felonySet = -1.0f;
    uint16_t m_ticksAtSet = 0;
    uint16_t m_ticksAfter = 0;
    // At the end.
    bool m_removedAtEnd = false;
    int32_t m_targetsFreeAfterRemoval = -1;
    bool m_groupLeftInManager = true;
    int32_t m_offendersWhenPoliceWent = -1;
};
PoliceSeen s_police;

/// The running police, watched as the level ends.
class WatchedPolice final : public PoliceResponseService
{
public:
    ~WatchedPolice() override { s_police.m_offendersWhenPoliceWent = static_cast<int32_t>(GetOffenderCount()); }
    bool RemoveOffender(CharacterInterface* character) override
    {
        const OffenderRecord* const record = FindRecord(character);
        AiPursuitTargetRef* const target = record != nullptr ? record->m_channels[0].m_pursuitTarget : nullptr;
        const bool removed = PoliceResponseService::RemoveOffender(character);
        if (removed && character == s_police.m_playerCharacter)
        {
            s_police.m_removedAtEnd = true;
            s_police.m_targetsFreeAfterRemoval = ObjectPool::FreeCount(EWorldPool_AiPursuitTargetRef);
            VehicleAiManagerService* const manager = GetVehicleAiManager();
            s_police.m_groupLeftInManager =
                manager != nullptr && target != nullptr && manager->FindGroup(target, 0) != nullptr;
        }
        return removed;
    }
};

WatchedPolice* Police()
{
    return dynamic_cast<WatchedPolice*>(GetService<PoliceResponse>(EWorldService_PoliceResponse));
}

CharacterInterface* Player()
{
    GameWorld* const world = GameWorld::Get();
    return world != nullptr ? world->GetPlayerCharacter() : nullptr;
}

void HoldUp(bool down)
{
    if (s_police.m_upHeld != down)
        QueueScriptedKey(DemoKeys::kUp, down);
    s_police.m_upHeld = down;
}

void Note(std::vector<int32_t>& notes, int32_t value)
{
    if (value >= 0 && (notes.empty() || notes.back() != value))
        notes.push_back(value);
}

/// Plays the keys once per game tick, by the session's world steps.
class PoliceScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        WatchedPolice* const police = Police();
        CharacterInterface* const player = Player();
        VehicleBody* const car = player != nullptr ? player->GetCurrentVehicle() : nullptr;
        if (session == nullptr || police == nullptr || car == nullptr || s_police.m_phase == EPolicePhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t inPhase = steps - s_police.m_phaseStart;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const float heading = std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
        const float speed = std::fabs(car->GetSpeed());
        Note(s_police.m_districts, police->GetRadio().GetDistrict().m_value);
        Note(s_police.m_headings, police->GetRadio().GetHeading().m_value);
        s_police.m_lowestZ = std::fmin(s_police.m_lowestZ, at.z);
        switch (s_police.m_phase)
        {
        case EPolicePhase_Waiting:
            EmptyTheStreets();
            NoteThePlayersRecord(*police, player);
            Next(steps, EPolicePhase_Settling);
            break;
        case EPolicePhase_Settling:
            if (inPhase >= kSettleSteps)
                Next(steps, EPolicePhase_West);
            break;
        case EPolicePhase_West:
            HoldUp(speed < kCruise);
            if (inPhase >= kWestSteps)
            {
                HoldUp(false);
                QueueScriptedKey(DemoKeys::kDown, true);
                Next(steps, EPolicePhase_Stopping);
            }
            break;
        case EPolicePhase_Stopping:
            if (speed < 0.2f)
            {
                QueueScriptedKey(DemoKeys::kDown, false);
                s_police.m_headingsWhileStanding.clear();
                Next(steps, EPolicePhase_Standing);
            }
            break;
        case EPolicePhase_Standing:
            Note(s_police.m_headingsWhileStanding, police->GetRadio().GetHeading().m_value);
            if (inPhase >= kStandSteps)
                Next(steps, EPolicePhase_OnToTheTurn);
            break;
        case EPolicePhase_OnToTheTurn:
            HoldUp(speed < kCruise);
            if (at.x < kTurnX)
            {
                QueueScriptedKey(DemoKeys::kLeft, true);
                Next(steps, EPolicePhase_Turning);
            }
            break;
        case EPolicePhase_Turning:
            HoldUp(speed < kCruise);
            if (std::fabs(std::remainder(heading - kSouth, 6.2831853f)) < kSouthTolerance)
            {
                QueueScriptedKey(DemoKeys::kLeft, false);
                Next(steps, EPolicePhase_South);
            }
            break;
        case EPolicePhase_South:
            // Into the wall: the car stops dead against it.
            HoldUp(inPhase < 240);
            if (inPhase >= 360)
            {
                NoteTheCrashAndSetAFelony(*police, player);
                Next(steps, EPolicePhase_Felony);
            }
            break;
        case EPolicePhase_Felony:
            if (inPhase >= kFelonySteps)
            {
                s_police.m_ticksAfter = police->GetFelonyTicks0(player);
                m_felonySteps = inPhase;
                Finish(steps);
            }
            break;
        case EPolicePhase_Done:
            break;
        }
        if (steps > kStepLimit)
            Finish(steps);
    }

    static inline int32_t m_felonySteps = 0;

private:
    /// How the police hold the player as play begins.
    static void NoteThePlayersRecord(WatchedPolice& police, CharacterInterface* player)
    {
        const OffenderRecord* const record = police.FindRecord(player);
        s_police.m_offenders = police.GetOffenderCount();
        s_police.m_playerCharacter = player;
        s_police.m_playerIsOffender = record != nullptr && police.GetPlayerRecord() == record;
        s_police.m_priority = record != nullptr && record->m_channels[0].m_priority != 0;
        s_police.m_anonymous = police.IsAnonymous(player, 0);
        s_police.m_recognition = police.GetRecognition(player, 0);
        s_police.m_targetsFreeAtPlacement = ObjectPool::FreeCount(EWorldPool_AiPursuitTargetRef);
    }

    /// The felony the crash into the wall earned; a felony hung on a car that is then removed, and
    /// the player's set to 0.6 as a mission would.
    static void NoteTheCrashAndSetAFelony(WatchedPolice& police, CharacterInterface* player)
    {
        s_police.m_felonyAfterCrash = police.GetPoliceFelony(player);
        s_police.m_vehicleFelonyAfterCrash = police.GetVehicleFelonyOf(player, 0);
        HangFelonyOnACarAndRemoveIt(police);
        police.SetFelony(player, 0.6f, 0);
        s_police.m_felonySet = police.GetPoliceFelony(player);
        s_police.m_ticksAtSet = police.GetFelonyTicks0(player);
    }

    /// A car left wanted (as a mission node would mark it), then removed by the vehicle system:
    /// the police hear it go and forget it.
    static void HangFelonyOnACarAndRemoveIt(PoliceResponseService& police)
    {
        VehicleSystem* const vehicles = VehicleSystem::Get();
        if (vehicles == nullptr)
            return;
        const Vector4 start = DemoVehicles::StartPosition();
        uint32_t model = DemoVehicleData::kParkedCar;
        VehicleBody* car = vehicles->SpawnVehicle(model, Vector4{start.x + 40.0f, start.y, start.z + 20.0f, 1.0f}, 0.0f,
                                                  true, true, false);
        if (car == nullptr)
            return;
        police.SetVehicleFelony(car, 0.5f, 0);
        s_police.m_wantedCarFelony = police.GetFelony(car, 0);
        s_police.m_wantedCars = static_cast<int32_t>(police.GetVehicleFelonyCount());
        vehicles->Release(car);
        s_police.m_wantedCarsAfterRemoval = static_cast<int32_t>(police.GetVehicleFelonyCount());
    }

    static void Next(int32_t steps, EPolicePhase phase)
    {
        s_police.m_phase = phase;
        s_police.m_phaseStart = steps;
    }
    static void Finish(int32_t steps)
    {
        if (s_police.m_phase == EPolicePhase_Done)
            return;
        HoldUp(false);
        QueueScriptedKey(DemoKeys::kLeft, false);
        QueueScriptedKey(DemoKeys::kDown, false);
        Next(steps, EPolicePhase_Done);
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace police_run

using namespace police_run;

TEST(PoliceRun, ThePlayerIsTheOffenderTheRadioHearsWhereItDrivesAndACrashUnseenRaisesNothing)
{
    s_police = PoliceSeen{};
    const FixedTrafficSeed seed(1);
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kPoliceSecondsPerFrame), "4800", [] {
        RegisterService(&CreateOnHeap<PoliceScript, CountdownTimer>, EService_CountdownTimer);
        RegisterService(&CreateOnHeap<WatchedPolice, PoliceResponse>, EWorldService_PoliceResponse);
    });
    LevelData::Get().Reset();

    ASSERT_EQ(s_police.m_phase, EPolicePhase_Done) << "the script ran to its end";
    EXPECT_EQ(s_police.m_offenders, 1u) << "the player is the one offender";
    EXPECT_TRUE(s_police.m_playerIsOffender);
    EXPECT_TRUE(s_police.m_priority);
    EXPECT_TRUE(s_police.m_anonymous) << "placed in the car";
    EXPECT_FLOAT_EQ(s_police.m_recognition, 0.0f);

    ASSERT_FALSE(s_police.m_districts.empty());
    EXPECT_EQ(s_police.m_districts.back(), 3) << "the ring's south side";
    EXPECT_NE(std::find(s_police.m_headings.begin(), s_police.m_headings.end(), 7), s_police.m_headings.end())
        << "driving west";
    ASSERT_FALSE(s_police.m_headingsWhileStanding.empty());
    EXPECT_EQ(s_police.m_headingsWhileStanding.back(), 9) << "then standing still";

    EXPECT_LT(s_police.m_lowestZ, -440.0f) << "it left the road southwards";
    EXPECT_GT(s_police.m_lowestZ, -460.0f) << "and stopped at the wall";
    EXPECT_FLOAT_EQ(s_police.m_felonyAfterCrash, 0.0f) << "no police near: the crash raises nothing";
    EXPECT_FLOAT_EQ(s_police.m_vehicleFelonyAfterCrash, 0.0f);

    EXPECT_FLOAT_EQ(s_police.m_wantedCarFelony, 0.5f);
    EXPECT_EQ(s_police.m_wantedCars, 1);
    EXPECT_EQ(s_police.m_wantedCarsAfterRemoval, 0) << "the removed car is forgotten";

    EXPECT_NEAR(s_police.m_felonySet, 0.6f, 1e-6f);
    EXPECT_EQ(s_police.m_ticksAfter - s_police.m_ticksAtSet, PoliceScript::m_felonySteps) << "one a world step";

    EXPECT_TRUE(s_police.m_removedAtEnd) << "the placer removes the player before the character goes";
    EXPECT_EQ(s_police.m_targetsFreeAfterRemoval, s_police.m_targetsFreeAtPlacement + 2) << "both targets went";
    EXPECT_FALSE(s_police.m_groupLeftInManager);
    EXPECT_EQ(s_police.m_offendersWhenPoliceWent, 0);
}
