// The demo game run through Delivery on the keys alone, as a player plays it, from the title in each
// era ("Then" by New game, "Now" by the pause menu's era switch) with the streets as the world fills
// them. Free roam opens Delivery from the first step: its marker and its car stand beside the start.
// F gets the player out of the red car and W, A, S, D walk it onto Delivery's marker: the mission
// starts (5), the restart checkpoint holds the start's matrix and the snapshot has the player on
// foot, and the police car the mission places stands at the kerb east of the start within 2 s. The
// mission's objectives show at once: the car as a vehicle element on the minimap with a still marker
// above it, the drop-off as an icon labelled with its description and a spinning marker; the HUD's
// clock counts down from 90 s, ten seconds less ten seconds later. The player waits beside the car
// until the 90 s run out: the retry prompt shows 8 and counts down, and F9 at 6 starts Delivery again
// with the player at its marker, one car at the kerb and free roam's vehicles left standing. The
// player lets the cars coming by pass, walks round to the car's door, F gets it in, and the arrows,
// steered from the car's pose, drive it straight across the city to the north side within the 90 s:
// Delivery is completed (3), the lap race is open (1) and its data asked for, no mission is being
// played, the checkpoint is gone and the profile holds both statuses. A second and ten seconds after
// the delivery the player still sits at the wheel of the car it delivered, in the tint Delivery gave
// it. The player drives it on to the lap race among the traffic, leaves it short of the line and
// walks onto the race's start (Space skips the race's preview film): the race starts and clears its
// stretch of the road, and the car Delivery left behind is disposed of (gone from where it stood, no
// longer held, offered or followed by the player's character), with nothing of it read after it
// went (the run is built with the address sanitizer).
#include "ai/pursuit/police/PoliceDataRecords.h"
#include "ai/pursuit/police/PoliceResponseGroup.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/RespawnPoint.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/MissionEntityTrackerService.h"
#include "missions/actors/MissionStateSnapshot.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/world/BlipManager.h"
#include "render/services/DrawRequest.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DriveToRaceStart.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PoliceRunAccess.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitleStart.h"
#include "tests/support/app/WalkOnKeys.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/HudGauge.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"
#include "tools/content/DemoMissionData.h"
#include "missions/progress/MissionProgressTreeService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace delivery_run
{
constexpr double kSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kFrameLimit = "40000";
constexpr int32_t kStepsPerSecond = 120;
constexpr int32_t kDelivery = DemoMissionData::kDeliveryId;
constexpr int32_t kLapRace = DemoMissionData::kLapRaceId;
/// The lap race's marker in free roam (data-src/Missions/FreeRoam.txt).
constexpr float kRaceMarkerX = -424.0f;
constexpr float kRaceMarkerZ = 0.0f;
constexpr int32_t kStatusAvailable = 1;
constexpr int32_t kStatusCompleted = 3;
constexpr int32_t kStatusRunning = MissionProgressTreeService::EStatus_InProgress;
/// The retry prompt: its HUD item, the number it shows first and the one the player retries at.
constexpr int32_t kPromptItem = 87;
constexpr int32_t kPromptFirst = 8;
constexpr int32_t kRetryAt = 6;
/// Delivery's start (its location instance and marker), its car's kerb place and the drop-off.
constexpr float kStartX = 4.0f;
constexpr float kStartY = 0.5f;
constexpr float kStartZ = -420.0f;
constexpr float kKerbX = 4.0f;
constexpr float kKerbZ = -416.0f;
constexpr float kDropOffX = 0.0f;
constexpr float kDropOffZ = 424.0f;
/// Where the mission places its police car as it starts, and how soon and how near one must stand.
constexpr float kPoliceSpawnX = 64.0f;
constexpr float kPoliceSpawnZ = -416.0f;
constexpr int32_t kPoliceSpawnLimit = 2 * kStepsPerSecond;
constexpr float kPoliceSpawnReach = 1.0f;
/// How near the player must stand to a place to be at it.
constexpr float kAtPlace = 1.0f;
constexpr int32_t kTap = 8;
constexpr int32_t kSettleSteps = 120;
/// Each phase ends within this, the waits for the clock and the drive within their own limits.
constexpr int32_t kPhaseLimit = 20 * kStepsPerSecond;
constexpr int32_t kClockLimit = 100 * kStepsPerSecond;
/// The drive on to the race, behind the traffic it meets.
constexpr int32_t kRaceDriveLimit = 240 * kStepsPerSecond;
/// The player gets in once the car stands, below this speed.
constexpr float kStandingSpeed = 0.2f;
/// A vehicle moving faster than this within this distance of Delivery's car is coming by.
constexpr float kComingBy = 100.0f;
constexpr float kMovingSpeed = 1.0f;
/// The drive keeps the car below this speed, a pace at which it takes the ground's bumps.
constexpr float kDriveSpeed = 22.0f;
/// The tint Delivery gives its car.
constexpr int32_t kDeliveryTint = 3;
/// The objectives are looked at this long into the mission, and the drop-off's marker again this
/// much later; the clock is read this long into the mission and again ten seconds later.
constexpr int32_t kShowSteps = 30;
constexpr int32_t kClockFirstRead = 10;
constexpr int32_t kClockInterval = 10 * kStepsPerSecond;
/// The player is looked at this long after the delivery, in the car it delivered.
constexpr int32_t kLookAfter[2] = {kStepsPerSecond, 10 * kStepsPerSecond};
/// The car left at the race is disposed of within this of the race's start, and the run goes on
/// this long after.
constexpr int32_t kDisposalLimit = 2 * kStepsPerSecond;
constexpr int32_t kAfterDisposal = 2 * kStepsPerSecond;
/// No vehicle stands within this of where the car was left once it is disposed of.
constexpr float kWhereLeft = 3.0f;

enum EPhase
{
    EPhase_Settle,
    EPhase_GetOut,
    EPhase_ToMarker,
    EPhase_Wait,
    EPhase_Countdown,
    EPhase_Retried,
    EPhase_ToDoor,
    EPhase_GetIn,
    EPhase_Drive,
    EPhase_ToRace,
    EPhase_RaceStart,
    EPhase_Done,
};

struct DeliverySeen
{
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    // Where the player stood when a phase ran out: its place, state, its car's speed and the stage
    // of the drive to the race.
    Vector4 m_stoodAt{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_stoodState = -1;
    float m_stoodSpeed = 0.0f;
    int32_t m_raceStage = -1;
    // On the marker.
    int32_t m_statusAtMarker = -1;
    bool m_checkpointAtMarker = false;
    Matrix44 m_checkpoint = Matrix44::Identity();
    int32_t m_checkpointMission = -1;
    bool m_snapshotSaved = false;
    bool m_snapshotOnFoot = false;
    // The police car placed as the mission started: the step it started, and the step a police car
    // of group 0 first stood at the spawn's place.
    int32_t m_startedStep = -1;
    int32_t m_policeAtSpawnStep = -1;
    // The objectives as the mission starts: the car's element and its marker, still; the drop-off's
    // element, its label and its marker, with how far it turned over kShowSteps steps.
    bool m_carElement = false;
    bool m_carMarker = false;
    bool m_carMarkerStill = false;
    bool m_dropOffElement = false;
    std::string m_dropOffLabel;
    bool m_dropOffMarker = false;
    float m_dropOffTurn = 0.0f;
    // The HUD clock's read-outs (minutes, seconds, hundredths), then ten seconds later.
    float m_readOut[3] = {-1.0f, -1.0f, -1.0f};
    float m_readOutLater[3] = {-1.0f, -1.0f, -1.0f};
    // The clock's end and the retry prompt.
    int32_t m_stepsToPrompt = -1;
    std::vector<int32_t> m_shown;
    // After F9.
    bool m_promptGone = false;
    Vector4 m_retriedAt{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_retriedState = -1;
    int32_t m_carsAtKerb = -1;
    int32_t m_statusAfterRetry = -1;
    // Free roam's vehicles standing in the world as Delivery starts and once the retry has settled.
    int32_t m_freeRoamCarsBefore = -1;
    int32_t m_freeRoamCarsAfterRetry = -1;
    // The delivery: how often the car was pushed away from the player at its door.
    int32_t m_carPushed = 0;
    bool m_atTheWheel = false;
    int32_t m_seatedSteps = -1;
    int32_t m_driveSteps = -1;
    int32_t m_deliveryStatus = -1;
    int32_t m_lapRaceStatus = -1;
    bool m_lapRaceRequested = false;
    bool m_insideMission = true;
    bool m_checkpointAfter = true;
    bool m_profileDelivered = false;
    bool m_profileRaceOpen = false;
    /// Ten seconds after the delivery: the start markers' icons the HUD takes, and how near the
    /// nearest lies to the lap race's marker (-1: none).
    int32_t m_missionIconsAfter = 0;
    float m_raceIconFrom = -1.0f;
    // After the delivery: the player at the wheel of the car it delivered, and the car's paint, a
    // second and ten seconds after the mission ended.
    bool m_inTheCarAfter[2] = {};
    int32_t m_paintAfter[2] = {-1, -1};
    // The car left at the race: held by the tracker once Delivery ended, the steps from the race's
    // start to its disposal, and what is left of it then.
    bool m_heldAfterDelivery = false;
    int32_t m_raceStatus = -1;
    int32_t m_disposedAfter = -1;
    int32_t m_carsWhereLeft = -1;
    bool m_offeredAfter = true;
    bool m_followedAfter = true;
};
DeliverySeen s_delivery;
std::unique_ptr<TitleStart> s_deliveryStart;

CharacterInterface* Player()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    return player != nullptr ? player->GetCharacter() : nullptr;
}

int32_t Status(int32_t missionId)
{
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    return tree != nullptr ? tree->GetMissionStatus(missionId) : -1;
}

float FlatDistance(const Vector4& a, float x, float z)
{
    return std::hypot(a.x - x, a.z - z);
}

/// Delivery's car, while Delivery is active and its car stands in the world.
VehicleBody* DeliveryCar()
{
    auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    MissionInstance* const mission = missions != nullptr ? missions->FindActiveMission(kDelivery) : nullptr;
    for (uint32_t i = 0; mission != nullptr && i < mission->Actors().InstanceCount(); ++i)
    {
        EntityInstance* const instance = mission->Actors().GetInstance(int32_t(i));
        if (instance != nullptr && instance->GetTypeId() == EEntityTypeId_Vehicle)
            return static_cast<VehicleInstance*>(instance)->GetVehicle();
    }
    return nullptr;
}

/// Free roam's vehicles that stand in the world (the red car, the bike, the truck, its trailer and the
/// tank).
int32_t FreeRoamCarsStanding()
{
    auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    MissionInstance* const mission =
        missions != nullptr ? missions->FindActiveMission(DemoMissionData::kBaseMissionId) : nullptr;
    int32_t standing = 0;
    for (uint32_t i = 0; mission != nullptr && i < mission->Actors().InstanceCount(); ++i)
    {
        EntityInstance* const instance = mission->Actors().GetInstance(int32_t(i));
        if (instance != nullptr && instance->GetTypeId() == EEntityTypeId_Vehicle &&
            static_cast<VehicleInstance*>(instance)->GetVehicle() != nullptr)
            ++standing;
    }
    return standing;
}

/// The vehicles of the world standing within 2 m of the car's kerb place.
int32_t CarsAtKerb()
{
    const VehicleSystem* const vehicles = VehicleSystem::Get();
    VehicleBody* found[8] = {};
    return vehicles != nullptr ? vehicles->FindVehiclesNear(Vector4{kKerbX, kStartY, kKerbZ, 1.0f}, found, 8, 2.0f)
                               : -1;
}

/// Whether a vehicle other than Delivery's car moves within kComingBy of it.
bool CarComingBy()
{
    VehicleBody* const car = DeliveryCar();
    const VehicleSystem* const vehicles = VehicleSystem::Get();
    if (car == nullptr || vehicles == nullptr)
        return false;
    Vector4 at;
    car->GetPosition(at);
    VehicleBody* found[16] = {};
    const int32_t count = vehicles->FindVehiclesNear(at, found, 16, kComingBy);
    for (int32_t i = 0; i < count; ++i)
        if (found[i] != car && std::fabs(found[i]->GetSpeed()) > kMovingSpeed)
            return true;
    return false;
}

/// The number the retry prompt shows, or -1 while it is hidden.
int32_t PromptShows()
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    const HudItemSet* const hud = overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
    const OverlayItem* const item = overlays != nullptr ? overlays->GetOverlaySet().FindItem(kPromptItem) : nullptr;
    return hud != nullptr && item != nullptr && item->m_visible ? hud->GetItemValue(kPromptItem) : -1;
}

bool ProfileHolds(int32_t missionId, int32_t status)
{
    MissionStatusPair pairs[MissionProfileAccess::kMaxStatusPairs];
    const int32_t count = MissionProfileAccess::Get().ReadStatusPairs(pairs, MissionProfileAccess::kMaxStatusPairs);
    for (int32_t i = 0; i < count; ++i)
        if (pairs[i].m_missionId == missionId && pairs[i].m_status == status)
            return true;
    return false;
}

/// A police car of group 0 stands within reach of the place the mission's spawn puts it.
bool PoliceCarAtSpawn()
{
    PoliceResponseService* const police = RunningPolice();
    if (police == nullptr)
        return false;
    const PoliceResponseGroup& group = police->GetGroup(0);
    for (uint32_t i = 0; i < group.GetVehicleRecordCount(); ++i)
    {
        const PoliceDataRecordB* const record = group.GetVehicleRecord(i);
        if (record == nullptr || record->m_vehicle == nullptr)
            continue;
        Vector4 position;
        record->m_vehicle->GetPosition(position);
        if (std::hypot(position.x - kPoliceSpawnX, position.z - kPoliceSpawnZ) < kPoliceSpawnReach)
            return true;
    }
    return false;
}

BlipManager* Blips()
{
    return static_cast<BlipManager*>(GetService<BlipManagerService>(EWorldService_BlipManager));
}

/// The first element of the kind the HUD screen took this frame within 1 m of the place.
bool HudElementAt(int32_t kind, float x, float z, HudElementRecord& found)
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    HudScreen* const screen = overlays != nullptr ? overlays->GetHudScreen() : nullptr;
    for (int32_t n = 0; screen != nullptr && screen->GetElementAt(n, found); ++n)
        if (found.m_kind == kind && FlatDistance(found.m_position, x, z) < 1.0f)
            return true;
    return false;
}

std::string Narrowed(const char16_t* text)
{
    std::string narrow;
    for (const char16_t* c = text; c != nullptr && *c != u'\0'; ++c)
        narrow.push_back(char(*c));
    return narrow;
}

/// The marker the blips draw above the place (within 1 m across, higher than it); false without one.
bool MarkerAbove(float x, float y, float z, Matrix44& world)
{
    BlipManager* const blips = Blips();
    DrawRequest requests[BlipManager::kMostBlips];
    const int32_t count = blips != nullptr ? blips->BuildMarkerRequests(requests) : 0;
    for (int32_t i = 0; i < count; ++i)
        if (FlatDistance(requests[i].m_world.m_rows[3], x, z) < 1.0f && requests[i].m_world.m_rows[3].y > y)
        {
            world = requests[i].m_world;
            return true;
        }
    return false;
}

/// The HUD clock's minutes, seconds and hundredths as the HUD shows them.
void ReadTheClock(float (&out)[3])
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    HudItemSet* const items = overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
    for (int32_t i = 0; i < 3 && items != nullptr; ++i)
        if (const HudGauge* gauge = items->GetTimerGauge(i))
            out[i] = gauge->GetValue();
}

class DeliveryScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        DeliverySeen& run = s_delivery;
        s_deliveryStart->Update();
        SkipFilms();
        SessionController* const session = PlaySession();
        CharacterInterface* const player = Player();
        if (!s_deliveryStart->InPlay() || session == nullptr || player == nullptr || run.m_phase == EPhase_Done ||
            session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (m_lastStep < 0)
            run.m_phaseStart = steps;
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        const int32_t limit = run.m_phase == EPhase_Wait     ? kClockLimit
                              : run.m_phase == EPhase_ToRace ? kRaceDriveLimit
                              : run.m_phase == EPhase_Drive  ? kClockLimit + kLookAfter[1]
                                                             : kPhaseLimit;
        const Vector4 at = player->GetPositionValue();
        if (run.m_phase != EPhase_Settle && in > limit)
        {
            run.m_failedPhase = run.m_phase;
            run.m_stoodAt = at;
            run.m_stoodState = player->GetState();
            run.m_stoodSpeed = player->GetCurrentVehicle() != nullptr ? player->GetCurrentVehicle()->GetSpeed() : 0.0f;
            run.m_raceStage = m_toRace.GetStage();
            return Finish(steps);
        }
        if (run.m_startedStep >= 0 && run.m_policeAtSpawnStep < 0 && steps - run.m_startedStep <= kPoliceSpawnLimit &&
            PoliceCarAtSpawn())
            run.m_policeAtSpawnStep = steps;
        switch (run.m_phase)
        {
        case EPhase_Settle:
            return Settle(run, steps, in);
        case EPhase_GetOut:
            return GetOut(run, *player, steps, in);
        case EPhase_ToMarker:
            return ToMarker(run, at, steps);
        case EPhase_Wait:
            return Wait(run, steps, in);
        case EPhase_Countdown:
            return Countdown(run, *player, at, steps);
        case EPhase_Retried:
            return Retried(run, steps, in);
        case EPhase_ToDoor:
            return ToDoor(run, at, steps);
        case EPhase_GetIn:
            return GetIn(run, *player, steps, in);
        case EPhase_Drive:
            return Drive(run, *player, steps);
        case EPhase_ToRace:
            return ToRace(run, *player, steps);
        case EPhase_RaceStart:
            return WatchTheRaceStart(run, steps);
        case EPhase_Done:
            break;
        }
    }

private:
    /// Delivery is open from the first step: its car stands at the kerb.
    static void Settle(DeliverySeen& run, int32_t steps, int32_t in)
    {
        if (in >= kSettleSteps && DeliveryCar() != nullptr)
        {
            run.m_freeRoamCarsBefore = FreeRoamCarsStanding();
            NextScriptPhase(run, steps, EPhase_GetOut);
        }
    }

    void GetOut(DeliverySeen& run, CharacterInterface& player, int32_t steps, int32_t in)
    {
        HoldScriptedKey(DemoKeys::kF, m_f, in < kTap);
        if (in >= kTap && player.GetState() == ECharacterState_OnFoot)
            NextScriptPhase(run, steps, EPhase_ToMarker);
    }

    /// On foot onto Delivery's marker; what the start holds as the mission runs.
    void ToMarker(DeliverySeen& run, const Vector4& at, int32_t steps)
    {
        const bool go = FlatDistance(at, kStartX, kStartZ) > kAtPlace * 0.5f;
        WalkTowardOnKeys(m_walk, at, Vector4{kStartX, at.y, kStartZ, 1.0f}, go && Status(kDelivery) != kStatusRunning);
        if (Status(kDelivery) == kStatusRunning)
        {
            WalkTowardOnKeys(m_walk, at, at, false);
            if (run.m_startedStep < 0)
                run.m_startedStep = steps;
            run.m_statusAtMarker = Status(kDelivery);
            const RespawnPoint& checkpoint = RespawnPoint::Get();
            run.m_checkpointAtMarker = checkpoint.m_available;
            run.m_checkpoint = checkpoint.m_placement;
            run.m_checkpointMission = checkpoint.m_missionId;
            const MissionStateSnapshot& snapshot = GetMissionStateSnapshot();
            run.m_snapshotSaved = snapshot.m_saved;
            run.m_snapshotOnFoot = snapshot.m_saved && !snapshot.m_inVehicle;
            m_clockFrom = steps;
            NextScriptPhase(run, steps, EPhase_Wait);
        }
    }

    /// Beside the car, keys let go, until the clock runs out and the prompt shows.
    void Wait(DeliverySeen& run, int32_t steps, int32_t in)
    {
        LookAtTheObjectives(run, in);
        if (const int32_t shown = PromptShows(); shown >= 0)
        {
            run.m_stepsToPrompt = steps - m_clockFrom;
            run.m_shown.push_back(shown);
            NextScriptPhase(run, steps, EPhase_Countdown);
        }
    }

    void Countdown(DeliverySeen& run, CharacterInterface& player, const Vector4& at, int32_t steps)
    {
        const int32_t shown = PromptShows();
        if (shown >= 0 && shown != run.m_shown.back())
            run.m_shown.push_back(shown);
        // F9 tapped as the prompt shows 6.
        if (m_f9From < 0 && shown == kRetryAt)
            m_f9From = steps;
        HoldScriptedKey(DemoKeys::kF9, m_f9, m_f9From >= 0 && steps - m_f9From < kTap);
        m_f9Tapped = m_f9From >= 0 && steps - m_f9From >= kTap;
        // Put back at the marker on foot, Delivery running again.
        if (m_f9Tapped && Status(kDelivery) == kStatusRunning && DeliveryCar() != nullptr &&
            FlatDistance(at, kStartX, kStartZ) < kAtPlace)
        {
            run.m_promptGone = PromptShows() < 0;
            run.m_retriedAt = at;
            run.m_retriedState = player.GetState();
            run.m_carsAtKerb = CarsAtKerb();
            run.m_statusAfterRetry = Status(kDelivery);
            NextScriptPhase(run, steps, EPhase_Retried);
        }
    }

    /// A moment for the world to settle round the restart; then, once no car is coming by (the demo's
    /// AI driver comes round the ring past the start and may cut over the kerb into the car as the
    /// player gets in), round to the car's door.
    void Retried(DeliverySeen& run, int32_t steps, int32_t in)
    {
        if (in >= kSettleSteps && !CarComingBy())
        {
            run.m_freeRoamCarsAfterRetry = FreeRoamCarsStanding();
            m_driveFrom = steps;
            NextScriptPhase(run, steps, EPhase_ToDoor);
        }
    }

    /// Past the car's rear corner on its wheel side (+x), beside the door, then at the door.
    void ToDoor(DeliverySeen& run, const Vector4& at, int32_t steps)
    {
        VehicleBody* const car = DeliveryCar();
        if (car == nullptr)
            return;
        // A car on the move (pushed along the kerb): the player follows its rear corner until it
        // stands, then walks round to the door.
        if (m_doorWalk.Step(m_walk, at, *car, kStandingSpeed))
        {
            m_door = m_doorWalk.GetLastWaypoint();
            NextScriptPhase(run, steps, EPhase_GetIn);
        }
    }

    void GetIn(DeliverySeen& run, CharacterInterface& player, int32_t steps, int32_t in)
    {
        HoldScriptedKey(DemoKeys::kF, m_f, in < kTap);
        VehicleBody* const car = DeliveryCar();
        if (in >= kTap && player.GetState() == ECharacterState_Seated && car != nullptr &&
            player.GetCurrentVehicle() == car)
        {
            run.m_atTheWheel = true;
            run.m_seatedSteps = steps - m_driveFrom;
            NextScriptPhase(run, steps, EPhase_Drive);
        }
        // A car coming by the start as the player walks up may cut over the kerb into the car, which
        // then rolls away along it with nobody at the wheel: the player walks round to the door again
        // where it stops.
        else if (in >= kTap && car != nullptr && player.GetState() == ECharacterState_OnFoot &&
                 FlatDistance(DriverDoorWaypoint(*car, 2), m_door.x, m_door.z) > kAtPlace)
        {
            ++run.m_carPushed;
            m_doorWalk.Restart();
            NextScriptPhase(run, steps, EPhase_ToDoor);
        }
    }

    /// Steered on the arrows from the car's pose straight across the city to the drop-off.
    void Drive(DeliverySeen& run, CharacterInterface& player, int32_t steps)
    {
        if (VehicleBody* const car = player.GetCurrentVehicle(); car != nullptr && !m_completed)
        {
            SteerOnKeysTowards(*car, kDropOffX, kDropOffZ, m_left, m_right);
            HoldScriptedKey(DemoKeys::kUp, m_up, std::fabs(car->GetSpeed()) < kDriveSpeed);
        }
        if (Status(kDelivery) == kStatusCompleted && !m_completed)
        {
            m_completed = true;
            m_delivered = player.GetCurrentVehicle();
            run.m_driveSteps = steps - m_driveFrom;
            m_completedAt = steps;
            HoldScriptedKey(DemoKeys::kUp, m_up, false);
            HoldScriptedKey(DemoKeys::kLeft, m_left, false);
            HoldScriptedKey(DemoKeys::kRight, m_right, false);
        }
        LookAfterTheDelivery(run, player, steps);
        if (m_looked[1])
        {
            run.m_heldAfterDelivery = IsHeld(m_deliveredObject);
            NextScriptPhase(run, steps, EPhase_ToRace);
        }
    }

    /// The mission ends on its next update: the player still sits in the car it delivered a second
    /// later and ten seconds later.
    void LookAfterTheDelivery(DeliverySeen& run, CharacterInterface& player, int32_t steps)
    {
        for (int32_t look = 0; look < 2; ++look)
        {
            if (!m_completed || m_looked[look] || steps - m_completedAt < kLookAfter[look])
                continue;
            m_looked[look] = true;
            VehicleBody* const now = player.GetCurrentVehicle();
            run.m_inTheCarAfter[look] =
                m_delivered != nullptr && now == m_delivered && player.GetState() == ECharacterState_Seated;
            run.m_paintAfter[look] = now != nullptr ? now->GetPaint() : -1;
            if (look == 0)
            {
                LookAtTheProgress(run);
                const auto* const offered = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider);
                m_deliveredObject =
                    offered != nullptr
                        ? static_cast<MissionVehicleBase*>(const_cast<void*>(offered->FindOwner(m_delivered)))
                        : nullptr;
            }
            else
                LookAtTheMissionIcons(run);
        }
    }

    /// On to the lap race among the traffic; where the car is left short of the line is kept.
    void ToRace(DeliverySeen& run, CharacterInterface& player, int32_t steps)
    {
        if (m_toRace.GetStage() == DriveToRaceStart::EStage_GetOut && m_delivered != nullptr && !m_carLeft)
        {
            m_carLeft = true;
            m_delivered->GetPosition(m_leftAt);
        }
        if (m_toRace.Step(player, player.GetCurrentVehicle(), steps))
        {
            m_toRace.ReleaseAll();
            NextScriptPhase(run, steps, EPhase_RaceStart);
        }
    }
    /// A film launched from play (the race's preview as the player reaches its start) is skipped:
    /// Space pressed and let go every few ticks while it plays.
    void SkipFilms()
    {
        const CompositeGameState* const root = GetCompositeState(EService_RootGameState);
        const bool film =
            s_deliveryStart->InPlay() && root != nullptr && root->GetCurrentStateId() == EService_FmvPlaybackState;
        m_filmTicks = film ? m_filmTicks + 1 : 0;
        HoldScriptedKey(DemoKeys::kHandbrake, m_space, film && (m_filmTicks / kTap) % 2 == 1);
    }

    static bool IsHeld(MissionVehicleBase* object)
    {
        auto* const tracker = dynamic_cast<MissionEntityTrackerService*>(&MissionEntityTracker::Get());
        return object != nullptr && tracker != nullptr && tracker->IsHeld(object);
    }

    /// The race starts as the player stands on its start; the car left there goes within the limit.
    void WatchTheRaceStart(DeliverySeen& run, int32_t steps)
    {
        run.m_raceStatus = Status(kLapRace);
        if (m_raceFrom < 0 && run.m_raceStatus == kStatusRunning)
            m_raceFrom = steps;
        if (m_disposedAt >= 0)
        {
            // The game runs on a while: nothing reads what went.
            if (steps - m_disposedAt > kAfterDisposal)
                Finish(steps);
            return;
        }
        if (m_raceFrom < 0)
            return;
        if (IsHeld(m_deliveredObject))
        {
            if (steps - m_raceFrom > kDisposalLimit)
                Finish(steps);
            return;
        }
        run.m_disposedAfter = steps - m_raceFrom;
        m_disposedAt = steps;
        VehicleBody* found[4] = {};
        const VehicleSystem* const vehicles = VehicleSystem::Get();
        run.m_carsWhereLeft = vehicles != nullptr ? vehicles->FindVehiclesNear(m_leftAt, found, 4, kWhereLeft) : -1;
        const auto* const offered = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider);
        run.m_offeredAfter = offered != nullptr && offered->FindOwner(m_delivered) != nullptr;
        GameWorld* const world = GameWorld::Get();
        auto* const instance =
            world != nullptr ? dynamic_cast<CharacterInstance*>(world->GetPlayerInstance()) : nullptr;
        run.m_followedAfter = instance == nullptr || instance->GetActor() == nullptr ||
                              instance->GetActor()->GetVehicleObject() != nullptr;
    }

    /// The objectives and the clock as the first run of the mission starts.
    void LookAtTheObjectives(DeliverySeen& run, int32_t in)
    {
        if (in == kClockFirstRead)
            ReadTheClock(run.m_readOut);
        if (in == kClockFirstRead + kClockInterval)
            ReadTheClock(run.m_readOutLater);
        if (in != kShowSteps && in != 2 * kShowSteps)
            return;
        Matrix44 marker;
        run.m_dropOffMarker = MarkerAbove(kDropOffX, kStartY, kDropOffZ, marker);
        const float turn = run.m_dropOffMarker ? std::atan2(-marker.m_rows[0].z, marker.m_rows[0].x) : 0.0f;
        if (in == kShowSteps)
        {
            m_firstTurn = turn;
            return;
        }
        run.m_dropOffTurn = turn - m_firstTurn;
        HudElementRecord element;
        run.m_dropOffElement = HudElementAt(EHudElementKind_Icon, kDropOffX, kDropOffZ, element);
        run.m_dropOffLabel = run.m_dropOffElement ? Narrowed(element.m_label) : std::string();
        if (VehicleBody* const car = DeliveryCar())
        {
            const Vector4 at = car->GetPositionValue();
            run.m_carElement = HudElementAt(EHudElementKind_Vehicle, at.x, at.z, element);
            run.m_carMarker = MarkerAbove(at.x, at.y, at.z, marker);
            run.m_carMarkerStill = run.m_carMarker && marker.m_rows[0].x == 1.0f;
        }
    }

    static void LookAtTheProgress(DeliverySeen& run)
    {
        const MissionProgressTree* const tree = MissionProgressTree::Get();
        run.m_deliveryStatus = Status(kDelivery);
        run.m_lapRaceStatus = Status(kLapRace);
        const SpoolableResourceManager* const spooler = GetSpooler();
        run.m_lapRaceRequested =
            spooler != nullptr && spooler->HasActiveRequest(EResourceKind_Mission, uint16_t(kLapRace));
        run.m_insideMission = tree == nullptr || tree->IsInsideMission();
        run.m_checkpointAfter = RespawnPoint::Get().m_available;
        run.m_profileDelivered = ProfileHolds(kDelivery, kStatusCompleted);
        run.m_profileRaceOpen = ProfileHolds(kLapRace, kStatusAvailable);
    }

    /// Once Delivery is done, the next mission's start shows: the HUD takes its icon.
    static void LookAtTheMissionIcons(DeliverySeen& run)
    {
        auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        const HudScreen* const screen = overlays != nullptr ? overlays->GetHudScreen() : nullptr;
        HudElementRecord element;
        for (int32_t n = 0; screen != nullptr && screen->GetElementAt(n, element); ++n)
        {
            // A start marker shows as an icon of its mission's look: kinds 7, 8 or 9.
            if (element.m_kind != EHudElementKind_Icon && element.m_kind != EHudElementKind_MissionIcon &&
                element.m_kind != EHudElementKind_RedIcon)
                continue;
            ++run.m_missionIconsAfter;
            const float from = FlatDistance(element.m_position, kRaceMarkerX, kRaceMarkerZ);
            if (run.m_raceIconFrom < 0.0f || from < run.m_raceIconFrom)
                run.m_raceIconFrom = from;
        }
    }

    void Finish(int32_t steps)
    {
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        HoldScriptedKey(DemoKeys::kF9, m_f9, false);
        HoldScriptedKey(DemoKeys::kHandbrake, m_space, false);
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
        m_toRace.ReleaseAll();
        FinishScript(s_delivery, steps, EPhase_Done);
    }

    WalkKeys m_walk;
    DriveToRaceStart m_toRace;
    MissionVehicleBase* m_deliveredObject = nullptr;
    bool m_carLeft = false;
    Vector4 m_leftAt{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_raceFrom = -1;
    int32_t m_disposedAt = -1;
    int32_t m_lastStep = -1;
    int32_t m_clockFrom = 0;
    int32_t m_driveFrom = 0;
    int32_t m_completedAt = 0;
    int32_t m_f9From = -1;
    float m_firstTurn = 0.0f;
    bool m_f9Tapped = false;
    bool m_completed = false;
    VehicleBody* m_delivered = nullptr;
    bool m_looked[2] = {};
    bool m_f = false;
    DriverDoorWalk m_doorWalk;
    Vector4 m_door{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_f9 = false;
    int32_t m_filmTicks = 0;
    bool m_space = false;
    bool m_up = false;
    bool m_left = false;
    bool m_right = false;
};

class DeliveryRun : public testing::TestWithParam<ETitleEra>
{
};
} // namespace delivery_run

using delivery_run::DeliveryRun;

TEST_P(DeliveryRun, TheMarkerStartsDeliveryTheRetryPutsThePlayerBackAndTheCarDrivenNorthCompletesIt)
{
    using namespace delivery_run;
    s_delivery = DeliverySeen{};
    s_deliveryStart = std::make_unique<TitleStart>(GetParam());
    const LowRateDrawing lowRate;
    RunGameFromTitle(FrameClockedParts(kSecondsPerFrame), kFrameLimit,
                     [] { RegisterService(&CreateOnHeap<DeliveryScript, CountdownTimer>, EService_CountdownTimer); });
    const std::string where = s_deliveryStart->WhereItStands();
    s_deliveryStart.reset();

    const DeliverySeen& run = s_delivery;
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time; the player stood at (" << run.m_stoodAt.x << ", "
                                     << run.m_stoodAt.z << "), state " << run.m_stoodState << ", speed "
                                     << run.m_stoodSpeed << ", race drive stage " << run.m_raceStage;
    ASSERT_EQ(run.m_phase, EPhase_Done) << where;
    // On the marker.
    EXPECT_EQ(run.m_statusAtMarker, kStatusRunning);
    ASSERT_GE(run.m_startedStep, 0);
    EXPECT_GE(run.m_policeAtSpawnStep, run.m_startedStep) << "a police car of group 0 stood at the spawn within 2 s";
    EXPECT_TRUE(run.m_checkpointAtMarker);
    EXPECT_EQ(run.m_checkpointMission, kDelivery);
    const Matrix44 start = Matrix44::Identity();
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_NEAR(run.m_checkpoint.m_rows[row].x, start.m_rows[row].x, 1e-5f) << row;
        EXPECT_NEAR(run.m_checkpoint.m_rows[row].y, start.m_rows[row].y, 1e-5f) << row;
        EXPECT_NEAR(run.m_checkpoint.m_rows[row].z, start.m_rows[row].z, 1e-5f) << row;
    }
    EXPECT_FLOAT_EQ(run.m_checkpoint.m_rows[3].x, kStartX);
    EXPECT_FLOAT_EQ(run.m_checkpoint.m_rows[3].y, kStartY);
    EXPECT_FLOAT_EQ(run.m_checkpoint.m_rows[3].z, kStartZ);
    EXPECT_TRUE(run.m_snapshotSaved);
    EXPECT_TRUE(run.m_snapshotOnFoot);
    // The objectives: the car's vehicle element and still marker, the drop-off's labelled icon and
    // spinning marker.
    EXPECT_TRUE(run.m_carElement) << "a vehicle element at the car";
    EXPECT_TRUE(run.m_carMarker) << "a marker drawn above the car";
    EXPECT_TRUE(run.m_carMarkerStill) << "display type 1 stands still";
    EXPECT_TRUE(run.m_dropOffElement) << "an icon element at the drop-off";
    EXPECT_EQ(run.m_dropOffLabel, "Deliver the car") << "the objective's description on the drop-off's element";
    EXPECT_TRUE(run.m_dropOffMarker) << "a marker above the drop-off";
    EXPECT_NEAR(std::fabs(run.m_dropOffTurn), 0.25f, 0.01f) << "it turned with the radar frames";
    // The HUD's clock: 1:29 a moment in, ten seconds less ten seconds later.
    const float first = run.m_readOut[0] * 60.0f + run.m_readOut[1] + run.m_readOut[2] * 0.01f;
    const float later = run.m_readOutLater[0] * 60.0f + run.m_readOutLater[1] + run.m_readOutLater[2] * 0.01f;
    EXPECT_EQ(run.m_readOut[0], 1.0f);
    EXPECT_EQ(run.m_readOut[1], 29.0f);
    EXPECT_EQ(run.m_readOutLater[0], 1.0f);
    EXPECT_EQ(run.m_readOutLater[1], 19.0f);
    EXPECT_NEAR(first - later, 10.0f, 0.1f);
    // The clock's 90 s, then the prompt from 8 down; F9 at 6.
    EXPECT_GE(run.m_stepsToPrompt, 90 * kStepsPerSecond);
    EXPECT_LE(run.m_stepsToPrompt, 90 * kStepsPerSecond + 2);
    const std::vector<int32_t> shown = {kPromptFirst, 7, kRetryAt};
    EXPECT_EQ(run.m_shown, shown);
    EXPECT_TRUE(run.m_promptGone);
    EXPECT_LT(FlatDistance(run.m_retriedAt, kStartX, kStartZ), kAtPlace);
    EXPECT_EQ(run.m_retriedState, ECharacterState_OnFoot);
    EXPECT_EQ(run.m_carsAtKerb, 1) << "one car at the kerb: the first run's car went with it";
    EXPECT_EQ(run.m_statusAfterRetry, kStatusRunning);
    EXPECT_EQ(run.m_freeRoamCarsBefore, 5);
    EXPECT_EQ(run.m_freeRoamCarsAfterRetry, run.m_freeRoamCarsBefore) << "the retry leaves free roam's vehicles";
    // The delivery.
    EXPECT_TRUE(run.m_atTheWheel) << "the car was pushed away " << run.m_carPushed << " times";
    EXPECT_GT(run.m_driveSteps, 0);
    EXPECT_LT(run.m_driveSteps, 90 * kStepsPerSecond)
        << "delivered within the 90 s; at the wheel after " << run.m_seatedSteps << " steps";
    EXPECT_EQ(run.m_deliveryStatus, kStatusCompleted);
    EXPECT_EQ(run.m_lapRaceStatus, kStatusAvailable);
    EXPECT_TRUE(run.m_lapRaceRequested);
    EXPECT_FALSE(run.m_insideMission);
    EXPECT_FALSE(run.m_checkpointAfter);
    EXPECT_TRUE(run.m_profileDelivered);
    EXPECT_TRUE(run.m_profileRaceOpen);
    EXPECT_GT(run.m_missionIconsAfter, 0) << "the HUD takes the open missions' start icons";
    EXPECT_GE(run.m_raceIconFrom, 0.0f) << "the lap race's start shows";
    EXPECT_LT(run.m_raceIconFrom, 1.0f) << "the lap race's start shows at its marker";
    // The car the player delivered stays under the player after the mission.
    for (int32_t look = 0; look < 2; ++look)
    {
        EXPECT_TRUE(run.m_inTheCarAfter[look])
            << "at the wheel of the delivered car " << kLookAfter[look] << " steps on";
        EXPECT_EQ(run.m_paintAfter[look], kDeliveryTint) << "in its tint " << kLookAfter[look] << " steps on";
    }
    // The car left at the race is disposed of as the race starts.
    EXPECT_TRUE(run.m_heldAfterDelivery) << "the tracker keeps the car Delivery left under the player";
    EXPECT_EQ(run.m_raceStatus, kStatusRunning) << "the race started from its start";
    EXPECT_GE(run.m_disposedAfter, 0) << "disposed of as the race started";
    EXPECT_LE(run.m_disposedAfter, kDisposalLimit);
    EXPECT_EQ(run.m_carsWhereLeft, 0) << "gone from where it was left";
    EXPECT_FALSE(run.m_offeredAfter) << "no longer offered among the missions' vehicles";
    EXPECT_FALSE(run.m_followedAfter) << "the player's character follows no car of Delivery's";
}

INSTANTIATE_TEST_SUITE_P(Eras, DeliveryRun, testing::Values(ETitleEra_Then, ETitleEra_Now),
                         [](const testing::TestParamInfo<ETitleEra>& era) { return TitleEraName(era.param); });
