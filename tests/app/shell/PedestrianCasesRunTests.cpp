// The pedestrian manager of the running demo game, on its real characters and road network: once
// the player has driven west toward the underpass through the keys, a handed-over character with no pavement in reach (in the underpass, 4 m below the pavements above)
// runs for 1.75 s, then waits, locked; a driver handed over while still seated in its car stays
// handed over; and with 32 pedestrians a new one first releases the
// lowest-scoring one, passing over officers and adopted ones.
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/roads/RoadNetwork.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FixedPedestrianSeed.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoRing.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr double kPedCasesSecondsPerFrame = 1.0 / 20.0;
constexpr const char* kPedCasesFrameLimit = "1500";
/// The player drives west from the start until the car passes this x, then the handbrake slows it:
/// the underpass (x = -84) lies at the edge of the pedestrians' reach from the start.
constexpr float kPedCasesParkX = -45.0f;
/// World steps from parking to the runner's start; then, from its start, to its gait read
/// running (after a step pass), still running, waiting, and to the cases on the emptied streets.
constexpr int32_t kPedCasesRunAfterParking = 120;
constexpr int32_t kPedCasesRunning = 24;        // 0.2 s on
constexpr int32_t kPedCasesStillRunning = 192;  // 1.6 s on
constexpr int32_t kPedCasesWaiting = 240;       // 2.0 s on
constexpr int32_t kPedCasesEmptyStep = kPedCasesWaiting + 12;
constexpr int32_t kPedCasesFullStep = kPedCasesEmptyStep + 120;
/// World steps a seated driver is watched after its hand-over: four adoption passes.
constexpr int32_t kPedCasesSeatedWatch = 32;
/// Characters of the traffic's list: civilians handed over by their cars.
constexpr int32_t kPedCasesHandedOverList = 3;
constexpr int32_t kPedCasesOfficerList = 2;
constexpr int32_t kPedCasesTrackedPedestrian = 0;
constexpr int32_t kPedCasesTrackedOther = 2;
/// People near the camera (scoring high) and far from it (scoring the floor) in the full set.
constexpr int32_t kPedCasesNear = 29;
constexpr float kPedCasesFar = 60.0f;
/// Beyond 20 m of the camera every pedestrian scores the same lowest value.
constexpr float kPedCasesFloorDistanceSq = 400.0f;

struct PedCasesSeen
{
    bool m_done = false;
    // Run then wait.
    bool m_adopted = false;
    bool m_locked = false;
    int32_t m_gaitAtStart = -1;
    int32_t m_gaitStillRunning = -1;
    int32_t m_gaitWaiting = -1;
    int32_t m_gaitAfterAnotherReaction = -1;
    // A seated driver handed over.
    bool m_seatedHandedOver = false;
    bool m_seatedStillHandedOver = false;
    bool m_seatedNoPedestrian = false;
    // The full set.
    uint32_t m_fullCount = 0;
    bool m_newOneMade = false;
    uint32_t m_countAfter = 0;
    bool m_lowestGone = false;
    bool m_officerStays = false;
    bool m_adoptedStays = false;
};
PedCasesSeen s_pedCases;
Character* s_pedCasesRunner = nullptr;

Vector4 PedCasesPlayer()
{
    Vector4 player{0.0f, 0.0f, 0.0f, 1.0f};
    if (GameWorld* world = GameWorld::Get())
        world->GetPlayerPosition(player);
    return player;
}

int32_t PedCasesCivilianType(CharacterManager& characters)
{
    const int32_t type = characters.PickSpawnCharacterType(0, 0x800, 0x4, true, false);
    return type > 0 ? type : characters.PickSpawnCharacterType(0, 0x800, 0, true, false);
}

Character* PedCasesSpawn(const Vector4& at, int32_t list, int32_t trackedKind)
{
    CharacterManager* const characters = CharacterManager::Get();
    return characters != nullptr
               ? characters->SpawnCharacterFacing(PedCasesCivilianType(*characters), at, 0.0f, list, trackedKind)
               : nullptr;
}

/// A pedestrian of the character on the pavement nearest the player's.
Pedestrian* PedCasesMake(PedestrianManagerService& manager, Character* character, bool adopted)
{
    const RoadQueryResult path = RoadNetwork::Current().FindNearestPedestrianPath(PedCasesPlayer());
    if (character == nullptr || path.m_pedestrianPath == nullptr)
        return nullptr;
    return manager.CreatePedestrian(character, nullptr, path.m_pedestrianPath, path.m_parameter, true, 0.0f,
                                    adopted);
}

void StartTheRunner(PedestrianManagerService& manager)
{
    s_pedCasesRunner = PedCasesSpawn(
        Vector4{DemoRing::kUnderpassX, DemoRing::kUnderpassFloorY, DemoRing::kUnderpassZ, 1.0f},
        kPedCasesHandedOverList, kPedCasesTrackedOther);
    if (s_pedCasesRunner == nullptr || !manager.HandOverCharacter(s_pedCasesRunner) ||
        !manager.TryAdoptHandedOver(s_pedCasesRunner, 0))
        return;
    const Pedestrian* const pedestrian = manager.FindPedestrianByCharacter(s_pedCasesRunner);
    s_pedCases.m_adopted = pedestrian != nullptr && pedestrian->IsAdopted();
    s_pedCases.m_locked = pedestrian != nullptr && (pedestrian->GetEvents() & EPedestrianEvent_Locked) != 0;
}

/// A traffic driver still in the seat of its car, handed over: it stays handed over while it sits.
CharacterInterface* s_pedCasesSeated = nullptr;

void HandOverASeatedDriver(PedestrianManagerService& manager)
{
    const CharacterManager* const characters = CharacterManager::Get();
    if (characters == nullptr)
        return;
    const CharacterManager::List& drivers = characters->GetList(kPedCasesHandedOverList);
    for (int32_t n = 0; n < drivers.m_count && s_pedCasesSeated == nullptr; ++n)
        if (drivers.m_characters[n]->GetCurrentVehicle() != nullptr)
            s_pedCasesSeated = drivers.m_characters[n];
    s_pedCases.m_seatedHandedOver = s_pedCasesSeated != nullptr && manager.HandOverCharacter(s_pedCasesSeated);
}

void LookAtTheSeatedDriver(const PedestrianManagerService& manager)
{
    if (s_pedCasesSeated == nullptr)
        return;
    s_pedCases.m_seatedStillHandedOver = manager.IsHandedOver(s_pedCasesSeated);
    s_pedCases.m_seatedNoPedestrian = manager.FindPedestrianByCharacter(s_pedCasesSeated) == nullptr;
}

int32_t RunnerGait(const PedestrianManagerService& manager)
{
    const Pedestrian* const pedestrian = manager.FindPedestrianByCharacter(s_pedCasesRunner);
    return pedestrian != nullptr ? pedestrian->GetGait() : -1;
}

void FillAndAddOneMore(PedestrianManagerService& manager)
{
    manager.ReleaseAll();
    const Camera* const camera = GetCurrentCamera();
    if (camera == nullptr)
        return;
    const Vector4 eye = camera->GetMatrix().m_rows[3];
    const float y = PedCasesPlayer().y;
    auto near = [&](int32_t n) { return Vector4{eye.x + 0.1f * float(n), y, eye.z + 1.0f, 1.0f}; };
    auto far = [&](float extra) { return Vector4{eye.x + kPedCasesFar + extra, y, eye.z, 1.0f}; };
    // The protected ones first: without the skip, the lowest score's first holder would go.
    Character* const officer = PedCasesSpawn(far(0.0f), kPedCasesOfficerList, kPedCasesTrackedOther);
    Character* const adopted = PedCasesSpawn(far(1.0f), kPedCasesHandedOverList, kPedCasesTrackedOther);
    Character* const lowest = PedCasesSpawn(far(2.0f), PedestrianManagerService::kCharacterList,
                                            kPedCasesTrackedPedestrian);
    if (PedCasesMake(manager, officer, false) == nullptr || PedCasesMake(manager, adopted, true) == nullptr ||
        PedCasesMake(manager, lowest, false) == nullptr)
        return;
    // Anyone still walking (the adopted runner stays through the release) takes a place of the 32.
    for (int32_t n = 0; n < kPedCasesNear && manager.GetCount() < PedestrianManagerService::kMaxPedestrians; ++n)
        PedCasesMake(manager,
                     PedCasesSpawn(near(n), PedestrianManagerService::kCharacterList, kPedCasesTrackedPedestrian),
                     false);
    s_pedCases.m_fullCount = manager.GetCount();
    // Who stands where before the newcomer: anyone still walking from before counts too.
    std::vector<std::pair<const CharacterInterface*, Vector4>> before;
    for (uint32_t n = 0; n < manager.GetCount(); ++n)
        if (const Pedestrian* const pedestrian = manager.GetPedestrian(n))
            before.emplace_back(pedestrian->GetCharacter(), pedestrian->GetTargetPosition());
    Character* const newcomer =
        PedCasesSpawn(near(kPedCasesNear), PedestrianManagerService::kCharacterList, kPedCasesTrackedPedestrian);
    s_pedCases.m_newOneMade = PedCasesMake(manager, newcomer, false) != nullptr;
    s_pedCases.m_countAfter = manager.GetCount();
    // The one released scored as low as `lowest` does: it is `lowest`, or another unprotected one
    // as far from the camera, where every score is the same floor (beyond 20 m).
    for (const auto& [character, at] : before)
    {
        if (manager.FindPedestrianByCharacter(character) != nullptr)
            continue;
        const Vector4 d = at.Subtract(eye);
        s_pedCases.m_lowestGone = character == lowest || (character != officer && character != adopted &&
                                                          d.Dot3(d) >= kPedCasesFloorDistanceSq);
    }
    s_pedCases.m_officerStays = manager.FindPedestrianByCharacter(officer) != nullptr;
    s_pedCases.m_adoptedStays = manager.FindPedestrianByCharacter(adopted) != nullptr;
}

class PedCasesScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        auto* const manager = dynamic_cast<PedestrianManagerService*>(
            GetService<PedestrianManager>(EWorldService_PedestrianManager));
        if (session == nullptr || manager == nullptr || s_pedCases.m_done || session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        if (m_runStep < 0)
        {
            Drive(steps);
            return;
        }
        if (steps >= m_runStep && !m_runnerStarted)
        {
            m_runnerStarted = true;
            StartTheRunner(*manager);
        }
        if (!m_runnerStarted)
            return;
        const int32_t since = steps - m_runStep;
        if (since >= kPedCasesRunning && s_pedCases.m_gaitAtStart < 0)
            s_pedCases.m_gaitAtStart = RunnerGait(*manager);
        if (s_pedCasesSeated == nullptr && since < kPedCasesEmptyStep - kPedCasesSeatedWatch)
        {
            HandOverASeatedDriver(*manager);
            m_seatedStep = steps;
        }
        if (s_pedCasesSeated != nullptr && steps == m_seatedStep + kPedCasesSeatedWatch)
            LookAtTheSeatedDriver(*manager);
        if (since >= kPedCasesStillRunning && s_pedCases.m_gaitStillRunning < 0)
            s_pedCases.m_gaitStillRunning = RunnerGait(*manager);
        if (since >= kPedCasesWaiting && s_pedCases.m_gaitWaiting < 0)
        {
            s_pedCases.m_gaitWaiting = RunnerGait(*manager);
            // Locked, it takes no other reaction.
            if (Pedestrian* pedestrian = manager->FindPedestrianByCharacter(s_pedCasesRunner))
                pedestrian->React(0, 0);
            s_pedCases.m_gaitAfterAnotherReaction = RunnerGait(*manager);
        }
        if (since >= kPedCasesEmptyStep && !m_emptied)
        {
            m_emptied = true;
            EmptyTheStreets();
        }
        if (since >= kPedCasesFullStep)
        {
            manager->SetDensity(1.0f);
            FillAndAddOneMore(*manager);
            manager->ReleaseAll();
            s_pedCases.m_done = true;
            if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
                events->Post("quit");
        }
    }

private:
    /// West on the throttle key until the car passes the parking x, then the handbrake holds it.
    void Drive(int32_t steps)
    {
        Vector4 car;
        GameWorld* const world = GameWorld::Get();
        if (world == nullptr || !world->GetPlayerPosition(car))
            return;
        const bool parked = car.x < kPedCasesParkX;
        HoldScriptedKey(DemoKeys::kUp, m_throttleHeld, !parked);
        HoldScriptedKey(DemoKeys::kHandbrake, m_brakeHeld, parked);
        if (parked)
            m_runStep = steps + kPedCasesRunAfterParking;
    }

    int32_t m_lastStep = -1;
    int32_t m_runStep = -1;
    bool m_throttleHeld = false;
    bool m_brakeHeld = false;
    bool m_runnerStarted = false;
    bool m_emptied = false;
    int32_t m_seatedStep = -1;
};
} // namespace

TEST(PedestrianCasesRun, RunThenWaitLockedAndTheLowestScoreReleasedOnTheGamesOwnPedestrians)
{
    s_pedCases = PedCasesSeen{};
    s_pedCasesRunner = nullptr;
    s_pedCasesSeated = nullptr;
    LevelData::Get().Reset();
    const FixedPedestrianSeed people(7202u);
    const FixedTrafficSeed traffic(72);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kPedCasesSecondsPerFrame), kPedCasesFrameLimit, [] {
        RegisterService(&CreateOnHeap<PedCasesScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    const PedCasesSeen& seen = s_pedCases;
    ASSERT_TRUE(seen.m_done) << "the run reached play and ran its cases";

    // No pavement within reach: adopted, it runs 1.75 s, then waits, locked against other reactions.
    EXPECT_TRUE(seen.m_adopted);
    EXPECT_TRUE(seen.m_locked);
    EXPECT_EQ(seen.m_gaitAtStart, EPedestrianGait_Run) << "0.2 s on";
    EXPECT_EQ(seen.m_gaitStillRunning, EPedestrianGait_Run) << "1.6 s on";
    EXPECT_EQ(seen.m_gaitWaiting, EPedestrianGait_Stand) << "2 s on";
    EXPECT_EQ(seen.m_gaitAfterAnotherReaction, EPedestrianGait_Stand);

    // A driver still seated in its car stays handed over through the adoption passes.
    EXPECT_TRUE(seen.m_seatedHandedOver) << "a traffic driver in its seat was handed over";
    EXPECT_TRUE(seen.m_seatedStillHandedOver);
    EXPECT_TRUE(seen.m_seatedNoPedestrian);

    // With 32 a new one releases the lowest score that is neither an officer nor adopted.
    EXPECT_EQ(seen.m_fullCount, PedestrianManagerService::kMaxPedestrians);
    EXPECT_TRUE(seen.m_newOneMade);
    EXPECT_EQ(seen.m_countAfter, PedestrianManagerService::kMaxPedestrians);
    EXPECT_TRUE(seen.m_lowestGone) << "the one released had the lowest score";
    EXPECT_TRUE(seen.m_officerStays);
    EXPECT_TRUE(seen.m_adoptedStays);
}
