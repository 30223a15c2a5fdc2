// The demo game run on emptied streets with the police switched on: a police car the group places
// 20 m ahead of the player's car sees it. Once the group's spawn countdown has run out, the player
// gets out (F), draws (left button), raises it (right button) and turns onto the police car on the
// mouse, locks on to it (right button again), and fires at it (left button): shooting at a police vehicle puts the felony at
// 1.0.
// While the group may have no vehicles (maxVehicles 0) that brings nothing: no officers on foot, no
// police unit, no car; allowed three vehicles, the next dispatch cycles bring them. At felony 1.0
// the dispatch cycle asks the spooler for the heavy van (model 89), which the vehicle package holds,
// so the group can place one. With the felony lowered to 0.3, as a mission's script lowers it
// (nothing the player does lowers it), the heavy weapons go, but the van's model stays held while
// the van is alive; once it is removed the model is let go.
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/TurnOnMouse.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/levels/LevelList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace police_heavy_run
{
// Plays a scripted session of the demo game and checks afterwards what the police did. HeavyScript
// takes the place of the game's countdown timer, so its Update is called as the game runs; it
// moves through the EPhase steps in order, pressing keys and changing the police group, and writes
// what it finds into s_seen. The test resets s_seen, runs the game to its end and then reads the
// findings, so the script itself asserts nothing. Times within the script are counted in world
// steps from the start of the current phase, not in frames.
constexpr double kSecondsPerFrame = 1.0 / 30.0;
constexpr float kPlaceAhead = 20.0f;
constexpr float kPlaceBehind = 40.0f;
/// A dispatch cycle runs for the police every 24 steps.
constexpr int32_t kCycleSteps = 24;
// The wait that counts as "nothing happened": 4 cycles of 24 steps, so 96 steps.
constexpr int32_t kQuietCycles = 4;
// Backstop for the whole script, in world steps from the start of the session rather than of a
// phase.
constexpr int32_t kStepLimit = 3000;
constexpr uint16_t kHeavyModel = DemoVehicleData::kPoliceVan;
// Steps a key is held down for one press.
constexpr int32_t kTap = 8;
constexpr int8_t kLeftButton = 0;
/// Steps each phase of getting out and shooting may take.
constexpr int32_t kShootPhaseSteps = 1200;

// The order matters: Update treats everything from EPhase_GetOut to EPhase_Shoot as the shooting
// part with its own time limit, so a phase put between those two comes under that limit as well.
// Values start at 0, which leaves -1 free in m_failedPhase for "none failed".
enum EPhase
{
    EPhase_Waiting,
    EPhase_CountingDown,
    EPhase_GetOut,
    EPhase_Draw,
    EPhase_Aim,
    EPhase_Shoot,
    EPhase_Wanted,
    EPhase_Quiet,
    EPhase_Allowed,
    EPhase_Loading,
    EPhase_Lowered,
    EPhase_Removed,
    EPhase_Done,
};

/// What the group holds.
struct Held
{
    uint32_t m_members = 0;
    uint32_t m_vehicleRecords = 0;
    uint32_t m_units = 0;
    uint32_t m_heavy = 0;

    // Compares all four counts, so one officer, record, unit or heavy vehicle more makes two
    // readings differ.
    bool operator==(const Held&) const = default;
};

// GoogleTest finds this by argument lookup when a comparison of two Held values fails, so it has
// to stay in the namespace of Held.
void PrintTo(const Held& held, std::ostream* out)
{
    *out << held.m_members << " members, " << held.m_vehicleRecords << " vehicle records, " << held.m_units
         << " units, " << held.m_heavy << " heavy";
}

// The script's findings, and also its current phase and that phase's first step. The defaults are
// chosen so that a phase that was never reached fails the test: a request count expected to be 0
// starts at 99, a countdown expected to be 0 or less starts at 1, and step counts start at -1.
struct HeavySeen
{
    EPhase m_phase = EPhase_Waiting;
    int32_t m_phaseStart = 0;
    bool m_placed = false;
    // Spawning with no vehicles allowed.
    uint32_t m_requestsBeforeFelony = 99;
    bool m_countdownRanOut = false;
    // The shots at the police car.
    int32_t m_failedPhase = -1;
    bool m_drawn = false;
    int32_t m_aimKind = -1;
    bool m_aimedAtThePoliceCar = false;
    int32_t m_shots = 0;
    float m_felonyAfterShots = 0.0f;
    bool m_pursued = false;
    // Read once the police car stands and before any shot, so its crew and record are already
    // counted here.
    Held m_before;
    Held m_quiet;
    int32_t m_countdownWhileQuiet = 1;
    // Three vehicles allowed.
    int32_t m_allowedAfter = -1;
    Held m_allowed;
    // The heavy van.
    uint32_t m_requestsAtFelony = 0;
    int32_t m_loadedAfter = -1;
    bool m_vanMade = false;
    int32_t m_vanModel = -1;
    bool m_vanDefinitionIsItsOwn = false;
    uint32_t m_heavyCount = 0;
    bool m_heavyWeaponWhileHigh = false;
    // Lowered with the van alive, then the van removed.
    bool m_eraWeaponBack = false;
    bool m_heavyWeaponGone = false;
    uint32_t m_requestsWhileVanAlive = 0;
    uint32_t m_requestsAfterRemoval = 99;
    int32_t m_releasedAfter = -1;
};
// Kept outside the script because the registry creates the script object during the run, and the
// test holds no pointer to it.
HeavySeen s_seen;

// Null when the service is not registered or is another kind of PoliceResponse; Update then skips
// the step.
PoliceResponseService* Police()
{
    return dynamic_cast<PoliceResponseService*>(GetService<PoliceResponse>(EWorldService_PoliceResponse));
}

uint32_t HeavyRequests()
{
    const auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    // A spooler that is not there reads as 0 requests, the same as a model nobody asks for.
    return spooler != nullptr ? spooler->GetRequestCount(EResourceKind_Vehicle, kHeavyModel) : 0u;
}

bool HeavyLoaded()
{
    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    // The order protects the lookup: the definition is fetched only after the cache says it has
    // one. Its own model id must match too, so an entry under this number that describes another
    // model does not count as loaded.
    return cache != nullptr && cache->HasDefinition(kHeavyModel) &&
           cache->GetDefinition(kHeavyModel)->GetModelId() == kHeavyModel;
}

Held Hold(const PoliceResponseGroup& group)
{
    // Filled by position, and all four fields have the same type, so a changed order here or in
    // Held would compile and mix up the counts.
    return Held{group.GetMemberCount(), group.GetVehicleRecordCount(), group.GetPoliceUnitCount(),
                group.GetHeavyVehicleCount()};
}

bool Carries(const PoliceResponseGroup& group, int32_t weapon)
{
    const PoliceResponseGroup::ModelList& weapons = group.Weapons();
    return std::find(weapons.begin(), weapons.end(), weapon) != weapons.end();
}

// Chooses which weapon numbers Carries is asked about. Without a level list it answers false,
// which selects the other era's numbers.
bool EraNow()
{
    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    return levels != nullptr && levels->GetEra() == LevelList::kEraNow;
}

/// A police vehicle at `distance` along the car's forward (behind when negative), facing the car.
PoliceDataRecordB* PlaceFacing(PoliceResponseGroup& group, const VehicleBody& car, float distance, bool heavy)
{
    const Vector4 at = car.GetPositionValue();
    const Vector4 forward = car.GetForward();
    // The height is the car's own and the slope of its forward direction is ignored, so this suits
    // level ground.
    const Vector4 place{at.x + forward.x * distance, at.y, at.z + forward.z * distance, 1.0f};
    // Turns the vehicle back toward the car. With the car facing +x, a distance of 20 gives a
    // place 20 m further along x and a heading of atan2(-1, 0), a quarter turn toward -x; a
    // distance of -40 gives a place 40 m behind and a heading toward +x. A distance of 0 counts as
    // behind.
    const float towards = distance > 0.0f ? -1.0f : 1.0f;
    const float heading = std::atan2(towards * forward.x, towards * forward.z);
    return group.AddPoliceVehicle(place, heading, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0, heavy);
}

class HeavyScript final : public CountdownTimer
{
public:
    void Update() override
    {
        // The script stands in for the game's real timer, so the base update runs first, whatever
        // the script then does.
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        PoliceResponseService* const police = Police();
        GameWorld* const world = GameWorld::Get();
        CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
        // Remembered the first time the player is found in a vehicle. The later phases still need
        // this car after the player has got out of it.
        if (m_car == nullptr && player != nullptr)
            m_car = player->GetCurrentVehicle();
        VehicleBody* const car = m_car;
        // Nothing runs until the session, police and car exist, nor after the script is done. An
        // update in which the world has not stepped is skipped too, so one step is not handled
        // twice.
        if (session == nullptr || police == nullptr || car == nullptr || s_seen.m_phase == EPhase_Done ||
            session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        // Steps since the phase began. It may grow by more than 1 between updates, so the phases
        // compare it with < and >=, not for equality.
        const int32_t inPhase = steps - s_seen.m_phaseStart;
        const bool shooting = s_seen.m_phase >= EPhase_GetOut && s_seen.m_phase <= EPhase_Shoot;
        // Checked before the phase acts. The phase that ran out of time is noted before Finish
        // replaces it with EPhase_Done.
        if (shooting && inPhase > kShootPhaseSteps)
        {
            s_seen.m_failedPhase = s_seen.m_phase;
            Finish(steps);
            return;
        }
        PoliceResponseGroup& group = police->GetGroup(0);
        const OffenderRecord* const record = police->GetPlayerRecord();
        switch (s_seen.m_phase)
        {
        case EPhase_Waiting:
            PlaceThePoliceCar(*police, group, *car, steps);
            break;
        case EPhase_CountingDown:
            CountDown(group, steps);
            break;
        case EPhase_GetOut:
            GetOut(*player, steps, inPhase);
            break;
        case EPhase_Draw:
            // m_left carries the button's state from one update to the next; LetGo uses the same
            // flag to release it.
            if (DrawOnLeftButton(*player, m_left, inPhase, kTap))
            {
                s_seen.m_drawn = true;
                Next(steps, EPhase_Aim);
            }
            break;
        case EPhase_Aim:
            Aim(*player, steps, inPhase);
            break;
        case EPhase_Shoot:
            Shoot(*police, *player, steps, inPhase);
            break;
        case EPhase_Wanted:
            Wanted(record, steps, inPhase);
            break;
        case EPhase_Quiet:
            Quiet(group, steps, inPhase);
            break;
        case EPhase_Allowed:
            Allowed(group, steps, inPhase);
            break;
        case EPhase_Loading:
            Loading(*police, group, player, *car, steps, inPhase);
            break;
        case EPhase_Lowered:
            Lowered(group, steps, inPhase);
            break;
        case EPhase_Removed:
            Removed(steps, inPhase);
            break;
        case EPhase_Done:
            break;
        }
        // Ends phases that have no limit of their own, such as EPhase_CountingDown, which would
        // otherwise wait for as long as the countdown stays above 0.
        if (steps > kStepLimit)
            Finish(steps);
    }

private:
    // Static because the static helpers that place and remove the van share it. The group holds
    // the record; this pointer is cleared once the record has been removed.
    static inline PoliceDataRecordB* m_van = nullptr;
    VehicleBody* m_car = nullptr;
    VehicleBody* m_policeCar = nullptr;
    int32_t m_lastStep = -1;
    MouseMarksman m_marksman;
    bool m_f = false;
    bool m_left = false;

    /// The streets emptied, the police on with no vehicles allowed and a police car ahead of the
    /// player's.
    void PlaceThePoliceCar(PoliceResponseService& police, PoliceResponseGroup& group, const VehicleBody& car,
                           int32_t steps)
    {
        // The limit of 0 is set before the spawn is hastened, so no spawn can come due while
        // vehicles are still allowed. The limit does not stop the police car below, which is added
        // to the group directly.
        EmptyTheStreets();
        police.SetPoliceEnabled(true);
        group.SetMaxVehicles(0);
        if (PoliceDataRecordB* const ahead = PlaceFacing(group, car, kPlaceAhead, false))
            m_policeCar = ahead->m_vehicle;
        s_seen.m_placed = m_policeCar != nullptr;
        // The next spawn is brought nearer (at most 720 steps away).
        group.HastenSpawn();
        Next(steps, s_seen.m_placed ? EPhase_CountingDown : EPhase_Done);
    }

    static void CountDown(const PoliceResponseGroup& group, int32_t steps)
    {
        // At 0 or below the spawn is due. From here on the vehicle limit is what the test expects
        // to hold it back.
        if (group.GetSpawnCountdown() > 0)
            return;
        s_seen.m_countdownRanOut = true;
        // Baseline from before the first shot, when the player has no felony to cause a request.
        s_seen.m_requestsBeforeFelony = HeavyRequests();
        s_seen.m_before = Hold(group);
        Next(steps, EPhase_GetOut);
    }

    void GetOut(const CharacterInterface& player, int32_t steps, int32_t inPhase)
    {
        HoldScriptedKey(DemoKeys::kF, m_f, inPhase < kTap);
        // Waits out the tap even if the player is on foot sooner, so F has been released before
        // the next phase starts.
        if (inPhase >= kTap && player.GetState() == ECharacterState_OnFoot)
            Next(steps, EPhase_Draw);
    }

    void Aim(CharacterInterface& player, int32_t steps, int32_t inPhase)
    {
        // m_policeCar is set here: the script leaves EPhase_Waiting for the shooting phases only
        // when the car was placed.
        if (m_marksman.TurnAndLockOn(player, m_policeCar->GetPositionValue(), inPhase))
        {
            TargetRef* aim = nullptr;
            player.GetAimReference(aim);
            // Without a target, m_aimKind stays -1 and the test reports it; the script goes on to
            // shoot all the same.
            if (aim != nullptr && aim->IsSet())
            {
                s_seen.m_aimKind = aim->GetKind();
                s_seen.m_aimedAtThePoliceCar = aim->GetVehicle() == m_policeCar;
            }
            Next(steps, EPhase_Shoot);
        }
    }

    void Shoot(PoliceResponseService& police, CharacterInterface& player, int32_t steps, int32_t inPhase)
    {
        if (m_policeCar != nullptr)
            m_marksman.Step(player, m_policeCar->GetPositionValue(), inPhase);
        // Copied on each update, so the count is there for the failure message even if the phase
        // runs out of time.
        s_seen.m_shots = m_marksman.GetShots();
        const float felony = police.GetPoliceFelony(&player);
        if (felony >= 1.0f)
        {
            s_seen.m_felonyAfterShots = felony;
            // Releases the fire button before the quiet wait, so no further shots are fired while
            // the group is being watched.
            LetGo();
            Next(steps, EPhase_Wanted);
        }
    }

    /// Seen by the car's crew, the player's car is pursued: a target the spawner could serve.
    void Wanted(const OffenderRecord* record, int32_t steps, int32_t inPhase)
    {
        // Without a pursuit an empty street would prove nothing about the limit, so the script
        // stops if none starts within 96 steps.
        if (record != nullptr && record->m_channels[0].m_pursued != 0)
        {
            s_seen.m_pursued = true;
            Next(steps, EPhase_Quiet);
        }
        else if (inPhase > 4 * kCycleSteps)
        {
            Finish(steps);
        }
    }

    static void Quiet(PoliceResponseGroup& group, int32_t steps, int32_t inPhase)
    {
        if (inPhase < kQuietCycles * kCycleSteps)
            return;
        // All readings are taken before the limit is raised below. The model request seen here
        // therefore comes from the felony and not from the allowance.
        s_seen.m_quiet = Hold(group);
        s_seen.m_countdownWhileQuiet = group.GetSpawnCountdown();
        s_seen.m_requestsAtFelony = HeavyRequests();
        s_seen.m_heavyWeaponWhileHigh = Carries(group, EraNow() ? 12 : 5);
        group.SetMaxVehicles(3);
        Next(steps, EPhase_Allowed);
    }

    static void Allowed(PoliceResponseGroup& group, int32_t steps, int32_t inPhase)
    {
        // Ends on the first update that shows a new member or a unit. The counts are read at that
        // moment, so officers arriving later are not in m_allowed.
        if (Hold(group).m_members > s_seen.m_quiet.m_members || group.GetPoliceUnitCount() != 0)
        {
            s_seen.m_allowedAfter = inPhase;
            s_seen.m_allowed = Hold(group);
            // Closes the group again, so that further dispatched cars do not mix with the van
            // phases.
            group.SetMaxVehicles(0);
            Next(steps, EPhase_Loading);
        }
        else if (inPhase > 4 * kCycleSteps)
        {
            // Nothing came within 96 steps: m_allowedAfter stays -1, which fails the test, while
            // the script goes on.
            Next(steps, EPhase_Loading);
        }
    }

    void Loading(PoliceResponseService& police, PoliceResponseGroup& group, CharacterInterface* player,
                 const VehicleBody& car, int32_t steps, int32_t inPhase)
    {
        if (HeavyLoaded())
        {
            s_seen.m_loadedAfter = inPhase;
            // The van is placed before the felony is lowered. The other way round, nothing alive
            // would hold the model once the heavy weapons were gone, and it could be let go too
            // early.
            MakeTheVan(group, car);
            // A mission's script lowers the wanted level.
            police.SetFelony(player, 0.3f, 0);
            Next(steps, s_seen.m_vanMade ? EPhase_Lowered : EPhase_Done);
        }
        else if (inPhase > 10 * kCycleSteps)
        {
            Finish(steps);
        }
    }

    static void Lowered(PoliceResponseGroup& group, int32_t steps, int32_t inPhase)
    {
        // Gives the dispatch 96 steps at the lower felony, time enough to drop the request if the
        // living van did not hold it.
        if (inPhase < kQuietCycles * kCycleSteps)
            return;
        s_seen.m_eraWeaponBack = Carries(group, EraNow() ? 7 : 0);
        s_seen.m_heavyWeaponGone = !Carries(group, EraNow() ? 12 : 5);
        // Must be read before the van is removed, since the removal is what ends the hold.
        s_seen.m_requestsWhileVanAlive = HeavyRequests();
        RemoveTheVan(group);
        Next(steps, EPhase_Removed);
    }

    void Removed(int32_t steps, int32_t inPhase)
    {
        // The release is polled for, as it need not happen in the step that removes the van. After
        // 96 steps the remaining count is recorded, so a failure shows how many requests were
        // left.
        if (HeavyRequests() == 0)
        {
            s_seen.m_releasedAfter = inPhase;
            s_seen.m_requestsAfterRemoval = 0;
            Finish(steps);
        }
        else if (inPhase > 4 * kCycleSteps)
        {
            s_seen.m_requestsAfterRemoval = HeavyRequests();
            Finish(steps);
        }
    }

    // Releases everything the script may be holding. It runs at the end of the shooting and again
    // from Finish, so a phase that is cut short leaves no key or button down.
    void LetGo()
    {
        m_marksman.LetGo();
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        HoldScriptedMouseButton(kLeftButton, m_left, false);
    }

    static void MakeTheVan(PoliceResponseGroup& group, const VehicleBody& car)
    {
        // The negative distance puts the van behind the car, away from the police car ahead.
        m_van = PlaceFacing(group, car, -kPlaceBehind, true);
        if (m_van == nullptr || m_van->m_vehicle == nullptr)
            return;
        // The record's own heavy flag decides. A van that was placed but is not marked heavy
        // counts as not made, and the script does not go on to lower the felony with it.
        s_seen.m_vanMade = m_van->m_heavy != 0;
        s_seen.m_vanModel = m_van->m_model;
        const VehicleDefinition* const definition = m_van->m_vehicle->GetDefinition();
        // Asks the vehicle itself which definition it was built with, which the model number in
        // the record alone does not show.
        s_seen.m_vanDefinitionIsItsOwn = definition != nullptr && definition->GetModelId() == kHeavyModel;
        s_seen.m_heavyCount = group.GetHeavyVehicleCount();
    }

    static void RemoveTheVan(PoliceResponseGroup& group)
    {
        if (m_van != nullptr)
            group.RemoveVehicleRecord(m_van);
        m_van = nullptr;
    }

    static void Next(int32_t steps, EPhase phase) { NextScriptPhase(s_seen, steps, phase); }
    void Finish(int32_t steps)
    {
        LetGo();
        FinishScript(s_seen, steps, EPhase_Done);
    }
};
} // namespace police_heavy_run

TEST(PoliceHeavyRun, NoVehiclesAllowedSpawnsNothingAndTheHeavyVanIsHeldUntilNoneIsAlive)
{
    using police_heavy_run::HeavyScript;
    police_heavy_run::HeavySeen& seen = police_heavy_run::s_seen;
    // Clears the last run's findings, so a repeated test cannot pass on old values.
    seen = police_heavy_run::HeavySeen{};
    // Level data is shared by the whole process. It is reset before and after the run, so no state
    // passes between this test and its neighbours.
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(police_heavy_run::kSecondsPerFrame), "3200",
                        [] { RegisterService(&CreateOnHeap<HeavyScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();

    // ASSERT is used where the later checks would mean nothing without this one; the rest are
    // EXPECT, so that one run reports as much as it can.
    ASSERT_TRUE(seen.m_placed);
    ASSERT_TRUE(seen.m_countdownRanOut);
    EXPECT_EQ(seen.m_requestsBeforeFelony, 0u) << "no felony: the heavy van is not asked for";
    EXPECT_EQ(seen.m_failedPhase, -1) << "getting out and shooting stopped in a phase";
    ASSERT_TRUE(seen.m_drawn) << "the left button drew the weapon";
    EXPECT_EQ(seen.m_aimKind, ETargetKind_PoliceUnit) << "the raised pistol locks on to the police car";
    EXPECT_TRUE(seen.m_aimedAtThePoliceCar);
    ASSERT_FLOAT_EQ(seen.m_felonyAfterShots, 1.0f) << "shots at a police car (" << seen.m_shots << " fired)";
    ASSERT_TRUE(seen.m_pursued) << "the crew ahead sees the player";
    // Equal in all four counts, although the spawn was due and the player pursued for the whole
    // wait.
    EXPECT_EQ(seen.m_quiet, seen.m_before) << "no vehicles allowed: no officers, unit or car come";
    EXPECT_LE(seen.m_countdownWhileQuiet, 0) << "the spawn was due all the while";

    ASSERT_GE(seen.m_allowedAfter, 0) << "three vehicles allowed: something comes";
    // Two dispatch cycles, 48 steps, although the script itself waits up to 96.
    EXPECT_LE(seen.m_allowedAfter, 2 * police_heavy_run::kCycleSteps);
    EXPECT_EQ(seen.m_allowed.m_units, 1u) << "the police unit";
    EXPECT_EQ(seen.m_allowed.m_members, seen.m_before.m_members + 3)
        << "the unit's crew and a pair of officers on foot";

    EXPECT_GE(seen.m_requestsAtFelony, 1u) << "felony 1.0: the heavy van is asked for";
    EXPECT_TRUE(seen.m_heavyWeaponWhileHigh);
    ASSERT_GE(seen.m_loadedAfter, 0) << "the vehicle package holds the heavy van";
    ASSERT_TRUE(seen.m_vanMade);
    EXPECT_EQ(seen.m_vanModel, police_heavy_run::kHeavyModel);
    EXPECT_TRUE(seen.m_vanDefinitionIsItsOwn);
    EXPECT_EQ(seen.m_heavyCount, 1u);

    EXPECT_TRUE(seen.m_eraWeaponBack) << "felony 0.3: the era's weapon again";
    EXPECT_TRUE(seen.m_heavyWeaponGone);
    EXPECT_GE(seen.m_requestsWhileVanAlive, 1u) << "held while a heavy van is alive";
    EXPECT_EQ(seen.m_requestsAfterRemoval, 0u) << "let go once none is alive";
    // A release that was never seen leaves -1, which this bound accepts; the check on the
    // remaining requests above is the one that fails then.
    EXPECT_LE(seen.m_releasedAfter, 2 * police_heavy_run::kCycleSteps);
}
