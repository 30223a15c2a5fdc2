// The demo game run with the police group of channel 0 making a police car with its crew beside
// the player, on empty streets. While the vehicle AI manager can take no more vehicles the car is
// refused and nothing made stays behind, as is the heavy car whose model nobody has loaded. The car
// made is kept while a viewer is near; with every
// viewer between 210 and 430 m it is parked (its crew standing in waypoints, its motion kept in
// the wheelman's), between 200 and 210 m it stays parked, within 200 m it comes back with its crew
// at the wheel and beside it. Handed to the on-foot AI, the crew get out (the driver leaves the
// vehicle AI, the passenger becomes a hazard on foot); sent back to the wheel, the driver boards
// and drives under the AI again. Beyond 430 m the car goes with everything it held. The police
// unit is placed once, with its crew record, and removed. The player gets out (F) and an officer on
// foot stands ahead of it, marked on the HUD's map; the player draws (left button), raises the
// pistol (right button), turns it onto the officer with the mouse, locks on to the officer (right
// button again) and fires (left button) until the officer dies: dead, the officer stays 2400
// steps, fading at least for the last 60, and is removed. The viewers the group keeps its police
// near are the test's while it moves them.
#include "ai/common/AiControlRecord.h"
#include "ai/common/HazardRoster.h"
#include "ai/pursuit/driving/PoliceWaypoint.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "characters/animation/CharacterModelRoster.h"
#include "characters/animation/CharacterTypeTable.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/DemoVehicles.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/TurnOnMouse.h"
#include "ui/hud/HudScreen.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/DynamicsRecords.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/levels/LevelList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace police_group_run
{
constexpr double kSecondsPerFrame = 1.0 / 30.0;
// Settling waits this long before it notes where the car stands, because that place becomes the
// origin of the later viewer distances and of the kept-motion check.
constexpr int32_t kSettleSteps = 60;
// Stops phases that have no limit of their own. Settling, for instance, would otherwise wait
// without end if the car's record or vehicle were gone.
constexpr int32_t kStepLimit = 10000;
/// The police car stands this far west of the player, facing it.
constexpr float kCarWest = 30.0f;
// A heading of pi/2 radians. Headings here are atan2(x, z), so this one points along +x, from the
// car at player.x - 30 towards the player.
constexpr float kEast = 1.5707964f;
/// A dead member stays this many steps.
constexpr int32_t kDeathSteps = 2400;
/// The officer stands this far ahead of the player on foot.
constexpr float kOfficerAhead = 5.0f;
// A scripted tap: the key is down while the steps in the phase are below 8, and up from 8 on.
constexpr int32_t kTap = 8;
constexpr int8_t kLeftButton = 0;
/// Every phase of the shooting ends within this many steps, or the run stops.
constexpr int32_t kShootPhaseLimit = 2400;

// The order carries meaning. Update takes any phase after EPhase_Beyond as one in which the player
// may be without a vehicle and to which kShootPhaseLimit applies, so a new phase has to go on the
// right side of that value.
enum EPhase
{
    EPhase_Waiting,
    EPhase_Settling,
    EPhase_Parking,
    EPhase_Between,
    EPhase_Back,
    EPhase_Factor,
    EPhase_Leaving,
    EPhase_Boarding,
    EPhase_Beyond,
    EPhase_GetOut,
    EPhase_Draw,
    EPhase_Aim,
    EPhase_Fire,
    EPhase_Dying,
    EPhase_Done,
};

/// What the world holds that the group makes: counted before, and after each step of the test.
struct Holdings
{
    // Stays -1 when there is no vehicle system, which keeps that case apart from a count of zero
    // vehicles.
    int32_t m_vehicles = -1;
    uint32_t m_hazards = 0;
    uint32_t m_managed = 0;
    // Free counts of the pools in the order Hold fills them: PoliceDataRecordA, PoliceDataRecordB,
    // AiControlRecord, PoliceWaypoint. A record that is not given back shows as a smaller number
    // than before.
    std::array<int32_t, 4> m_freeRecords{};

    // Compares all the members, so a field added to Holdings joins the before-and-after checks of
    // the test by itself.
    bool operator==(const Holdings&) const = default;
};

// What the script notes while the game runs and the test reads once the run is over. Defaults are
// mostly values the checks reject, so a phase that was not reached fails: m_waypointsAfter starts
// at 99 where 0 is expected, m_keptMotionOffset at -1 where at least 0 is.
struct GroupSeen
{
    EPhase m_phase = EPhase_Waiting;
    int32_t m_phaseStart = 0;
    Holdings m_before;
    Holdings m_afterRefusal;
    bool m_refused = false;
    bool m_heavyRefused = false;
    Holdings m_afterHeavy;
    // Made.
    bool m_made = false;
    uint32_t m_members = 0;
    int32_t m_wheelmanState = -1;
    int32_t m_passengerState = -1;
    bool m_crewSeated = false;
    uint32_t m_wheelmanRole = 0;
    int32_t m_passengerType = -1;
    // Starts at -2 while m_passengerType starts at -1, so the two cannot compare equal before Make
    // has filled them.
    int32_t m_eraPassengerType = -2;
    bool m_hazardHeld = false;
    uint32_t m_membersNear = 0;
    uint32_t m_membersNearOneWritten = 0;
    uint32_t m_managedAfterMaking = 0;
    // Parked.
    Vector4 m_parkedAt{};
    bool m_parked = false;
    uint32_t m_waypoints = 0;
    bool m_crewInWaypoints = false;
    float m_keptMotionOffset = -1.0f;
    uint32_t m_liveWhileParked = 99;
    uint32_t m_parkedRecordsNear = 0;
    uint32_t m_parkedRecordsFar = 99;
    bool m_parkedBetween = false;
    // Back.
    bool m_back = false;
    bool m_crewBackInSeats = false;
    uint32_t m_waypointsAfter = 99;
    bool m_hazardHeldAgain = false;
    float m_factorAt150 = -1.0f;
    float m_factorAt50 = -1.0f;
    // The crew handed to the on-foot AI get out, and the driver is sent back to the wheel.
    bool m_passengerOut = false;
    bool m_passengerOnFootHazard = false;
    bool m_wheelmanOut = false;
    int32_t m_aiModeLeft = -1;
    uint32_t m_managedAfterLeaving = 99;
    bool m_wheelmanBack = false;
    int32_t m_aiModeDriven = -1;
    uint32_t m_managedAfterBoarding = 99;
    // Beyond.
    bool m_gone = false;
    Holdings m_afterRemoval;
    // The police unit.
    bool m_unitMade = false;
    bool m_unitCrewPlaced = false;
    bool m_secondUnitRefused = false;
    bool m_unitRemoved = false;
    Holdings m_afterUnit;
    int32_t m_unitPoolFree = -1;
    // On foot.
    int32_t m_failedPhase = -1;
    bool m_officerMade = false;
    uint32_t m_markers = 0;
    uint32_t m_onFootMarkerFlags = 99;
    bool m_drawn = false;
    bool m_lockedOnTheOfficer = false;
    int32_t m_shots = 0;
    bool m_killed = false;
    // This and the two fields below are world step numbers, with -1 for "has not happened". The
    // test works with their differences.
    int32_t m_deadAt = -1;
    int32_t m_fadingAt = -1;
    int32_t m_removedAt = -1;
};
GroupSeen s_seen;

// The one position TestViewer reports. Since there is a single viewer, its distance from the car
// is also the distance of the nearest viewer.
Vector4 s_viewer{};
// Set when the officer is placed, so it is alive at first. The group owns the record and removes
// it in the end, so Holds has to confirm the pointer before the record's state is read.
const PoliceDataRecordA* s_deadOfficer = nullptr;

// Viewer source handed to the group: writes at most max positions and returns how many it wrote.
// With no room it must not touch out.
uint32_t TestViewer(Vector4* out, uint32_t max)
{
    if (max == 0)
        return 0;
    out[0] = s_viewer;
    return 1;
}

// The registry hands out the PoliceResponse interface, while the script needs GetGroup and
// SetPoliceEnabled of the concrete service. The result is null if the service is absent or of
// another type, and Update then does nothing.
PoliceResponseService* Police()
{
    return dynamic_cast<PoliceResponseService*>(GetService<PoliceResponse>(EWorldService_PoliceResponse));
}

// Takes a snapshot from whatever services exist at the moment; a missing one leaves its default in
// place. Two snapshots are comparable only if nothing unrelated came or went between them, which
// is why the streets are emptied before the first.
Holdings Hold()
{
    Holdings held;
    if (VehicleSystem* const vehicles = VehicleSystem::Get())
        held.m_vehicles = vehicles->GetVehicleCount();
    // The count is read from the concrete roster, hence the cast from the registry interface.
    if (auto* const roster = dynamic_cast<HazardRoster*>(GetService<HazardRegistry>(EWorldService_HazardRegistry)))
        held.m_hazards = roster->GetCount();
    if (VehicleAiManagerService* const manager = GetVehicleAiManager())
        held.m_managed = manager->GetVehicleCount(0);
    held.m_freeRecords = {
        ObjectPool::FreeCount(EWorldPool_PoliceDataRecordA), ObjectPool::FreeCount(EWorldPool_PoliceDataRecordB),
        ObjectPool::FreeCount(EWorldPool_AiControlRecord), ObjectPool::FreeCount(EWorldPool_PoliceWaypoint)};
    return held;
}

/// The hazard roster holds the object as the kind.
bool HazardHolds(int32_t kind, const PositionedObject* object)
{
    const auto* const roster = GetService<HazardRegistry>(EWorldService_HazardRegistry);
    if (roster == nullptr || object == nullptr)
        return false;
    // The search is centred on the object itself, so an entry that is held should turn up right
    // there. A match is by pointer, among at most 16 results.
    const Vector4 at = object->GetPositionValue();
    HazardKindMask kinds{};
    // Just the asked kind is let through, so an object held under a different kind gives false.
    kinds[kind] = 1;
    PositionedObject* found[16] = {};
    const int32_t count = roster->GatherNear(at.x, at.y, at.z, 1.0f, 4.0f, 10.0f, kinds, found, 16);
    for (int32_t i = 0; i < count; ++i)
        if (found[i] == object)
            return true;
    return false;
}

// Puts the test's viewer the given metres along x from a place, with y and z unchanged, so the
// distance to that place is exactly the offset: 205 gives 205 m. It also installs TestViewer as
// the group's source, which lasts until SetViewers({}) is called.
void MoveViewer(const Vector4& from, float east)
{
    s_viewer = Vector4{from.x + east, from.y, from.z, 1.0f};
    PoliceResponseGroup::SetViewers(PoliceResponseGroup::Viewers{&TestViewer});
}

// Compares pointers without reading through member, so it may be asked about a record the group
// has already dropped.
bool Holds(const PoliceResponseGroup& group, const PoliceDataRecordA* member)
{
    for (uint32_t i = 0; i < group.GetMemberCount(); ++i)
        if (group.GetMember(i) == member)
            return true;
    return false;
}

// Stands in for the countdown timer service, which is how the game comes to call it. Update is a
// state machine: s_seen.m_phase picks a handler, the handler notes what it sees, sets up the next
// situation and calls Next, so that the result is looked at on a later world step.
class GroupScript final : public CountdownTimer
{
public:
    void Update() override
    {
        // Runs ahead of the early returns below, so the game's own countdown goes on even when the
        // script has nothing to do.
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        PoliceResponseService* const police = Police();
        GameWorld* const world = GameWorld::Get();
        CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
        // Up to EPhase_Beyond the player has to be sitting in a vehicle, whose position the first
        // phase reads; from EPhase_GetOut on, being without one is expected.
        const bool onFootPhase = s_seen.m_phase > EPhase_Beyond;
        // The last condition lets the script act once per world step, however often it is updated
        // within that step. The phase limits count world steps, so they depend on it.
        if (session == nullptr || police == nullptr || player == nullptr ||
            (player->GetCurrentVehicle() == nullptr && !onFootPhase) || s_seen.m_phase == EPhase_Done ||
            session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        const int32_t inPhase = steps - s_seen.m_phaseStart;
        // EPhase_Dying is exempt because the dead officer is meant to stay about 2400 steps, as
        // long as the limit itself. kStepLimit still bounds it.
        if (onFootPhase && s_seen.m_phase != EPhase_Dying && inPhase > kShootPhaseLimit)
        {
            // Noted before Finish, which moves the phase to EPhase_Done and would lose it.
            s_seen.m_failedPhase = s_seen.m_phase;
            Finish(steps);
            return;
        }
        PoliceResponseGroup& group = police->GetGroup(0);
        // Fetched anew on each step the script handles. The handlers test it for null, since the
        // group has no record before Make and none once the car is gone.
        PoliceDataRecordB* const record = group.GetVehicleRecord(0);
        switch (s_seen.m_phase)
        {
        case EPhase_Waiting:
            NoteTheWorldAndMakeTheGroup(*police, group, *player, steps);
            break;
        case EPhase_Settling:
            Settling(record, steps, inPhase);
            break;
        case EPhase_Parking:
            // Look first, then move the viewer: the move sets the scene for the next phase, and
            // what is noted here has to belong to the 300 m that Settling set.
            LookAtTheParkedCar(group, record);
            MoveViewer(s_seen.m_parkedAt, 205.0f);
            Next(steps, EPhase_Between);
            break;
        case EPhase_Between:
            Between(group, record, steps, inPhase);
            break;
        case EPhase_Back:
            LookAtTheCarBack(group, record);
            MoveViewer(s_seen.m_parkedAt, 50.0f);
            Next(steps, EPhase_Factor);
            break;
        case EPhase_Factor:
            SendTheCrewOut(record, steps);
            break;
        case EPhase_Leaving:
            Leaving(record, steps, inPhase);
            break;
        case EPhase_Boarding:
            // The watcher stands first in the condition, so it still gets its look on the step
            // where the limit is passed. Running past 2400 steps moves the script on and leaves
            // m_failedPhase as it is.
            if (WatchTheDriverBoard(record) || inPhase > 2400)
            {
                MoveViewer(s_seen.m_parkedAt, 500.0f);
                Next(steps, EPhase_Beyond);
            }
            break;
        case EPhase_Beyond:
            Beyond(group, *player, steps);
            break;
        case EPhase_GetOut:
            GetOut(group, *player, steps, inPhase);
            break;
        case EPhase_Draw:
            if (DrawOnLeftButton(*player, m_left, inPhase, kTap))
            {
                s_seen.m_drawn = true;
                Next(steps, EPhase_Aim);
            }
            break;
        case EPhase_Aim:
            Aim(*player, steps, inPhase);
            break;
        case EPhase_Fire:
            // Fire may press the button in this step, and WatchTheShot may end the phase and let
            // everything go. The other way round, a button could be pressed after the release and
            // stay down through EPhase_Dying.
            Fire(*player, inPhase);
            WatchTheShot(group, steps);
            break;
        case EPhase_Dying:
            WatchTheDead(group, steps);
            break;
        case EPhase_Done:
            break;
        }
        if (steps > kStepLimit)
            Finish(steps);
    }

private:
    /// What the world holds is noted once the base mission's vehicles all stand; then the group's
    /// car is made beside the player's.
    static void NoteTheWorldAndMakeTheGroup(PoliceResponseService& police, PoliceResponseGroup& group,
                                            CharacterInterface& player, int32_t steps)
    {
        // The base mission's vehicles are part of m_before. One that came out after the count
        // would make the later comparisons fail.
        if (!DemoVehicles::AreAllOut())
            return;
        EmptyTheStreets();
        // The police place nobody of their own meanwhile.
        police.SetPoliceEnabled(false);
        group.SetMaxVehicles(0);
        // Taken after the streets are emptied and before the first attempt. The two refusals below
        // are measured against it within the same update, so no world step of the script lies
        // between them.
        s_seen.m_before = Hold();
        // Both refusals come ahead of Make, because they are compared with a world that does not
        // hold the car yet.
        TryWhileTheManagerIsFull(group, player.GetCurrentVehicle()->GetPositionValue());
        TryTheHeavyCar(group, player.GetCurrentVehicle()->GetPositionValue());
        Make(group, player.GetCurrentVehicle()->GetPositionValue());
        // Without a car and its crew the phases that follow have nothing to look at, so the run
        // ends here.
        Next(steps, s_seen.m_made ? EPhase_Settling : EPhase_Done);
    }

    static void Settling(const PoliceDataRecordB* record, int32_t steps, int32_t inPhase)
    {
        // The vehicle has to be there as well as the time: its position is read next, and a parked
        // record has no vehicle.
        if (inPhase >= kSettleSteps && record != nullptr && record->m_vehicle != nullptr)
        {
            s_seen.m_parkedAt = record->m_vehicle->GetPositionValue();
            // 300 m lies inside the parking band of 210 to 430 m.
            MoveViewer(s_seen.m_parkedAt, 300.0f);
            Next(steps, EPhase_Parking);
        }
    }

    static void Between(const PoliceResponseGroup& group, const PoliceDataRecordB* record, int32_t steps,
                        int32_t inPhase)
    {
        // Gives the group several steps with the viewer at 205 m, so that a car brought back too
        // early would show.
        if (inPhase < 8)
            return;
        // Still parked means the record has no vehicle while two waypoints stand, one for the
        // driver and one for the passenger.
        s_seen.m_parkedBetween = record != nullptr && record->m_vehicle == nullptr && group.GetWaypointCount() == 2;
        // 150 m is near enough to bring the car back, yet beyond the 100 m within which the follow
        // factor is expected to rise, so LookAtTheCarBack can expect a factor of 0.
        MoveViewer(s_seen.m_parkedAt, 150.0f);
        Next(steps, EPhase_Back);
    }

    /// The follow factor at 50 m; as the dispatch cycle hands officers to the on-foot AI: out of the
    /// car.
    void SendTheCrewOut(const PoliceDataRecordB* record, int32_t steps)
    {
        // The members and the car are remembered here because the car's record drops its pointers
        // to the crew as they get out, and the next two phases still have to follow them.
        if (record != nullptr && record->m_wheelman != nullptr && record->m_passenger != nullptr)
        {
            // Read while the driver is still at the wheel under the vehicle AI, before he is
            // handed to the on-foot AI below.
            s_seen.m_factorAt50 = record->m_wheelman->m_control->m_thirdFactor;
            m_passenger = record->m_passenger;
            m_wheelman = record->m_wheelman;
            m_car = record->m_vehicle;
            FootCharacterAi::Shared().TrackAndActivate(PoliceResponseGroup::CharacterOf(*m_passenger));
            FootCharacterAi::Shared().TrackAndActivate(PoliceResponseGroup::CharacterOf(*m_wheelman));
        }
        Next(steps, EPhase_Leaving);
    }

    void Leaving(const PoliceDataRecordB* record, int32_t steps, int32_t inPhase)
    {
        // Goes on when both are out, when there is nothing to watch, or after 1200 steps. Seat 0
        // in the call below is the wheel.
        if (WatchTheCrewLeave(record) || inPhase > 1200)
        {
            // The driver is sent to board the car at the wheel again.
            if (m_wheelman != nullptr && m_car != nullptr)
                FootCharacterAi::Shared().SetVehicleSeat(PoliceResponseGroup::CharacterOf(*m_wheelman), m_car, 0);
            Next(steps, EPhase_Boarding);
        }
    }

    /// Out of every viewer's reach the group is gone; a unit is placed by the player for the shots.
    static void Beyond(PoliceResponseGroup& group, const CharacterInterface& player, int32_t steps)
    {
        // Checked before PlaceTheUnit, which adds a vehicle record and a member to the same
        // counts.
        s_seen.m_gone = group.GetVehicleRecordCount() == 0 && group.GetMemberCount() == 0;
        s_seen.m_afterRemoval = Hold();
        // The test's viewer was left 500 m from the parking place. Police placed by the player
        // from here on need the group's usual viewers, not that one.
        PoliceResponseGroup::SetViewers({});
        PlaceTheUnit(group, player.GetPositionValue());
        Next(steps, EPhase_GetOut);
    }

    void GetOut(PoliceResponseGroup& group, CharacterInterface& player, int32_t steps, int32_t inPhase)
    {
        // Called on every step of the phase, so that the same line that holds the key also
        // releases it once the tap is over.
        HoldScriptedKey(DemoKeys::kF, m_f, inPhase < kTap);
        // The officer is placed relative to where the player stands and faces, so this waits until
        // the player is really on foot and the key is up.
        if (inPhase >= kTap && player.GetState() == ECharacterState_OnFoot)
        {
            PlaceAnOfficer(group, player);
            Next(steps, s_seen.m_officerMade ? EPhase_Draw : EPhase_Done);
        }
    }

    void Aim(CharacterInterface& player, int32_t steps, int32_t inPhase)
    {
        // The officer's position is read afresh on each step and handed to the marksman, who turns
        // a little at a time. Until TurnAndLockOn returns true the phase stays, up to
        // kShootPhaseLimit.
        if (const CharacterInterface* const officer =
                s_deadOfficer != nullptr ? PoliceResponseGroup::CharacterOf(*s_deadOfficer) : nullptr)
            if (m_marksman.TurnAndLockOn(player, officer->GetPositionValue(), inPhase))
            {
                TargetRef* aim = nullptr;
                player.GetAimReference(aim);
                // A lock counts when the reference is set, is of the police officer kind and names
                // this very character; a lock on somebody else leaves the flag false.
                s_seen.m_lockedOnTheOfficer = aim != nullptr && aim->IsSet() &&
                                              aim->GetKind() == ETargetKind_PoliceOfficer &&
                                              aim->GetCharacter() == officer;
                Next(steps, EPhase_Fire);
            }
    }
    /// The hand on the mouse turns the raised pistol onto the officer and fires.
    void Fire(const CharacterInterface& player, int32_t inPhase)
    {
        if (const CharacterInterface* const officer =
                s_deadOfficer != nullptr ? PoliceResponseGroup::CharacterOf(*s_deadOfficer) : nullptr)
            m_marksman.Step(player, officer->GetPositionValue(), inPhase);
        // Copied on each step rather than at the end, so the count is there for the failure
        // message even if the officer never dies.
        s_seen.m_shots = m_marksman.GetShots();
    }

    /// Once the officer's character has died, the dispatch cycle marks the member dead.
    void WatchTheShot(const PoliceResponseGroup& group, int32_t steps)
    {
        // The record is read below, so the group must still hold it.
        if (s_deadOfficer == nullptr || !Holds(group, s_deadOfficer))
            return;
        const CharacterInterface* const character = PoliceResponseGroup::CharacterOf(*s_deadOfficer);
        // Latched, because the character's death and the member's dead state are separate events:
        // the character can be dead some steps before the dispatch cycle changes m_state.
        s_seen.m_killed =
            s_seen.m_killed || (character != nullptr && (character->IsDead() || character->GetHealth() <= 0.0f));
        if (s_deadOfficer->m_state != EPoliceMemberState_Dead)
            return;
        // The 2400 steps are counted from the member's dead state as the script first sees it, not
        // from the last shot.
        s_seen.m_deadAt = steps;
        // No later phase works the mouse, so a button still held here would stay down while the
        // body lies there.
        LetGo();
        Next(steps, EPhase_Dying);
    }

    // Releases whatever the script may be holding. Finish calls it too, so a run that is cut short
    // in any phase also ends with the inputs up.
    void LetGo()
    {
        m_marksman.LetGo();
        HoldScriptedMouseButton(kLeftButton, m_left, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
    }

    // Starts below any step number, so that step 0 counts as new.
    int32_t m_lastStep = -1;
    bool m_f = false;
    bool m_left = false;
    // Kept across EPhase_Aim and EPhase_Fire, so that firing goes on from the aim already taken.
    MouseMarksman m_marksman;

    // The crew and the car as SendTheCrewOut found them. They are read after the car's record has
    // let go of the crew, when it can no longer lead to them.
    static inline PoliceDataRecordA* m_passenger = nullptr;
    static inline PoliceDataRecordA* m_wheelman = nullptr;
    static inline VehicleBody* m_car = nullptr;

    // Notes each of the two once, on the first step that shows him out, and returns true when both
    // have been seen or there is nobody to watch. They may leave in either order.
    static bool WatchTheCrewLeave(const PoliceDataRecordB* record)
    {
        if (record == nullptr || m_passenger == nullptr || m_wheelman == nullptr || m_car == nullptr)
            return true;
        CharacterInterface* const passenger = PoliceResponseGroup::CharacterOf(*m_passenger);
        // Being out takes agreement from all sides: the member's state and m_gotOut, the car
        // record without a passenger, and the character without a vehicle.
        if (!s_seen.m_passengerOut && m_passenger->m_state == EPoliceMemberState_OnFoot && m_passenger->m_gotOut != 0 &&
            record->m_passenger == nullptr && passenger != nullptr && passenger->GetCurrentVehicle() == nullptr)
        {
            s_seen.m_passengerOut = true;
            // Asked on the same step he is seen out. As a passenger he was part of the car; on
            // foot he must be in the roster under the character kind.
            s_seen.m_passengerOnFootHazard = HazardHolds(EHazardKind_Character, passenger);
        }
        if (!s_seen.m_wheelmanOut && m_wheelman->m_state == EPoliceMemberState_OnFoot && m_wheelman->m_gotOut != 0 &&
            record->m_wheelman == nullptr)
        {
            // The car's AI mode and the managed count are taken at the moment the driver is out,
            // before the next phase sends him back.
            s_seen.m_wheelmanOut = true;
            s_seen.m_aiModeLeft = m_car->GetAiMode();
            s_seen.m_managedAfterLeaving = Hold().m_managed;
        }
        return s_seen.m_passengerOut && s_seen.m_wheelmanOut;
    }

    // Returns true once the driver is back at the wheel, or at once if there is nothing to watch.
    // The findings are noted just in the first case.
    static bool WatchTheDriverBoard(const PoliceDataRecordB* record)
    {
        if (record == nullptr || m_wheelman == nullptr || m_car == nullptr)
            return true;
        // The record must name him again and his own state must be driving; either one alone can
        // hold while he is still boarding.
        if (record->m_wheelman != m_wheelman || m_wheelman->m_state != EPoliceMemberState_Driving)
            return false;
        // A member's m_vehicle points to the car's police record, not to its body, hence the
        // comparison with record.
        s_seen.m_wheelmanBack =
            m_wheelman->m_control->m_kind == EAiControlKind_Character && m_wheelman->m_vehicle == record;
        s_seen.m_aiModeDriven = m_car->GetAiMode();
        s_seen.m_managedAfterBoarding = Hold().m_managed;
        return true;
    }

    static void PlaceTheUnit(PoliceResponseGroup& group, const Vector4& player)
    {
        const Vector4 above{player.x, player.y, player.z + 20.0f, 1.0f};
        PoliceDataRecordB* const record = group.AddPoliceUnit(above, 0.0f);
        if (record == nullptr || record->m_wheelman == nullptr)
            return;
        // A unit takes a vehicle record like a car does, but that record has no vehicle.
        s_seen.m_unitMade = group.GetPoliceUnitCount() == 1 && record->m_vehicle == nullptr;
        // The unit's crew member is of the driving state, yet his control is bound to an object,
        // where a car's driver has a character.
        s_seen.m_unitCrewPlaced = record->m_wheelman->m_unitCrew != 0 &&
                                  record->m_wheelman->m_control->m_kind == EAiControlKind_Object &&
                                  record->m_wheelman->m_state == EPoliceMemberState_Driving;
        // Tried while the first unit is still in place, which is what the refusal depends on.
        s_seen.m_secondUnitRefused = group.AddPoliceUnit(above, 0.0f) == nullptr;
        // The counts are read after the removal in the same expression; if the removal fails they
        // are not looked at and the result is false.
        s_seen.m_unitRemoved = group.RemovePoliceUnit(0) && group.GetPoliceUnitCount() == 0 &&
                               group.GetVehicleRecordCount() == 0 && group.GetMemberCount() == 0;
        s_seen.m_afterUnit = Hold();
        s_seen.m_unitPoolFree = ObjectPool::FreeCount(EWorldPool_PoliceUnit);
    }

    /// The manager full: every slot it has taken by records of the test's own.
    static void TryWhileTheManagerIsFull(PoliceResponseGroup& group, const Vector4& player)
    {
        VehicleAiManagerService* const manager = GetVehicleAiManager();
        if (manager == nullptr)
            return;
        static std::array<AiControlRecord, VehicleAiChannel::kVehicleCapacity> s_fillers{};
        uint32_t held = 0;
        // Stops at the first refusal, so it works whatever the manager holds already: with two
        // vehicles in it, two fewer fillers go in. held then says how many to take out again.
        while (held < s_fillers.size() && manager->RegisterVehicle(&s_fillers[held], 0))
            ++held;
        s_seen.m_refused = group.AddPoliceVehicle(Vector4{player.x - kCarWest, player.y, player.z, 1.0f}, kEast,
                                                  Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0, false) == nullptr;
        s_seen.m_afterRefusal = Hold();
        // The snapshot was taken with the fillers still registered, so they are taken off again.
        // With 2 managed before and 6 fillers, 8 are counted and 8 - 6 = 2 equals m_before.
        s_seen.m_afterRefusal.m_managed -= held;
        // The fillers have to go before Make, which would be refused as well by a full manager.
        for (uint32_t i = 0; i < held; ++i)
            manager->UnregisterVehicle(&s_fillers[i], 0);
    }

    /// The heavy car's model is not loaded (nothing has asked for it): nothing is made.
    static void TryTheHeavyCar(PoliceResponseGroup& group, const Vector4& player)
    {
        // The last argument asks for the heavy car; the place, heading and motion are those of the
        // ordinary one. Make uses the same spot next, so a refusal that left a body there would be
        // in its way.
        s_seen.m_heavyRefused = group.AddPoliceVehicle(Vector4{player.x - kCarWest, player.y, player.z, 1.0f}, kEast,
                                                       Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0, true) == nullptr;
        s_seen.m_afterHeavy = Hold();
    }

    static void Make(PoliceResponseGroup& group, const Vector4& player)
    {
        PoliceDataRecordB* const record = group.AddPoliceVehicle(Vector4{player.x - kCarWest, player.y, player.z, 1.0f},
                                                                 kEast, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0, false);
        // With the car or either of the crew missing m_made stays false, which ends the run in
        // NoteTheWorldAndMakeTheGroup.
        if (record == nullptr || record->m_wheelman == nullptr || record->m_passenger == nullptr)
            return;
        s_seen.m_made = true;
        s_seen.m_members = group.GetMemberCount();
        s_seen.m_wheelmanState = record->m_wheelman->m_state;
        s_seen.m_passengerState = record->m_passenger->m_state;
        const CharacterInterface* const wheelman = PoliceResponseGroup::CharacterOf(*record->m_wheelman);
        const CharacterInterface* const passenger = PoliceResponseGroup::CharacterOf(*record->m_passenger);
        s_seen.m_crewSeated = wheelman != nullptr && passenger != nullptr &&
                              wheelman->GetCurrentVehicle() == record->m_vehicle &&
                              passenger->GetCurrentVehicle() == record->m_vehicle;
        s_seen.m_hazardHeld = HazardHolds(EHazardKind_Vehicle, record->m_vehicle);
        const Vector4 at = record->m_vehicle->GetPositionValue();
        // With no array and no room the call just counts. The second call below has room for one,
        // to show that no more than fits is written while both are near.
        s_seen.m_membersNear = group.CollectMembersNear(at, 5.0f, nullptr, 0);
        PoliceDataRecordA* one[1] = {};
        group.CollectMembersNear(at, 5.0f, one, 1);
        s_seen.m_membersNearOneWritten = one[0] == record->m_wheelman || one[0] == record->m_passenger ? 1u : 0u;
        // The roster's police of the era: a police officer at the wheel, the passenger's own type beside.
        if (const CharacterModelRoster* const roster = CharacterModelRoster::Get())
            if (wheelman != nullptr)
                s_seen.m_wheelmanRole = roster->GetRoleMask(wheelman->GetCharacterType());
        // Takes -1 for a missing character, which matches neither of the era's passenger types as
        // the test reads them.
        s_seen.m_passengerType = passenger != nullptr ? passenger->GetCharacterType() : -1;
        const LevelList* const levels = GetService<LevelList>(EService_LevelList);
        s_seen.m_eraPassengerType = levels != nullptr && levels->GetEra() == LevelList::kEraNow
                                        ? CharacterTypeTable::kPolicePassengerNow
                                        : CharacterTypeTable::kPolicePassengerThen;
        // One more than before is expected, not two: the driver is registered with the vehicle AI,
        // the passenger is not.
        s_seen.m_managedAfterMaking = Hold().m_managed;
        // The dispatch cycle sends it: from now on it may be parked.
        record->m_undispatched = 0;
    }

    static void LookAtTheParkedCar(PoliceResponseGroup& group, PoliceDataRecordB* record)
    {
        // Both crew members must still be on the record, but the vehicle is not asked for: its
        // absence is the very thing being noted.
        if (record == nullptr || record->m_wheelman == nullptr || record->m_passenger == nullptr)
            return;
        s_seen.m_parked = record->m_vehicle == nullptr;
        s_seen.m_waypoints = group.GetWaypointCount();
        // Counts live cars, so it is 0 here although the parked car's record is still in the
        // group.
        s_seen.m_liveWhileParked = group.GetVehicleCount();
        // A parked record stands where its wheelman's waypoint does.
        s_seen.m_parkedRecordsNear = group.CollectVehicleRecordsNear(s_seen.m_parkedAt, 5.0f, nullptr, 0);
        // The same question asked 50 m to the east with a radius of 5 m, to show that the distance
        // is really applied and the record is not simply always returned.
        s_seen.m_parkedRecordsFar = group.CollectVehicleRecordsNear(
            Vector4{s_seen.m_parkedAt.x + 50.0f, s_seen.m_parkedAt.y, s_seen.m_parkedAt.z, 1.0f}, 5.0f, nullptr, 0);
        const PoliceDataRecordA* const crew[2] = {record->m_wheelman, record->m_passenger};
        s_seen.m_crewInWaypoints = true;
        // Holds for both or not at all: each member has a waypoint, and his control is of the
        // proxy kind and points to that same waypoint.
        for (const PoliceDataRecordA* const member : crew)
            s_seen.m_crewInWaypoints = s_seen.m_crewInWaypoints && member->m_waypoint != nullptr &&
                                       member->m_control->m_kind == EAiControlKind_Proxy &&
                                       member->m_control->m_proxy == member->m_waypoint;
        // The car's motion is kept with the wheelman's waypoint, so the passenger's is not looked
        // at. Without a waypoint the offset stays -1 and the test rejects it.
        if (PoliceWaypoint* const waypoint = record->m_wheelman->m_waypoint)
        {
            DynamicsMotionSnapshot kept;
            // Copies the kept state into a local snapshot, so its position can be read without
            // touching the waypoint.
            std::memcpy(&kept, waypoint->GetState(), sizeof(kept));
            const Vector4 d = kept.m_position.Subtract(s_seen.m_parkedAt);
            s_seen.m_keptMotionOffset = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
    }

    static void LookAtTheCarBack(PoliceResponseGroup& group, PoliceDataRecordB* record)
    {
        // Now the vehicle is required: a record without one is still parked, and m_back stays
        // false.
        if (record == nullptr || record->m_vehicle == nullptr || record->m_wheelman == nullptr ||
            record->m_passenger == nullptr)
            return;
        s_seen.m_back = true;
        const CharacterInterface* const wheelman = PoliceResponseGroup::CharacterOf(*record->m_wheelman);
        const CharacterInterface* const passenger = PoliceResponseGroup::CharacterOf(*record->m_passenger);
        // Compared with the vehicle the record names now, so the crew must sit in the car that was
        // brought back.
        s_seen.m_crewBackInSeats = wheelman != nullptr && passenger != nullptr &&
                                   wheelman->GetCurrentVehicle() == record->m_vehicle &&
                                   passenger->GetCurrentVehicle() == record->m_vehicle;
        s_seen.m_waypointsAfter = group.GetWaypointCount();
        s_seen.m_hazardHeldAgain = HazardHolds(EHazardKind_Vehicle, record->m_vehicle);
        s_seen.m_factorAt150 = record->m_wheelman->m_control->m_thirdFactor;
    }

    /// An officer on foot ahead of the player, facing it, as the police's own operation places one.
    static void PlaceAnOfficer(PoliceResponseGroup& group, const CharacterInterface& player)
    {
        const Vector4 at = player.GetPositionValue();
        const Vector4 forward = player.GetForward();
        // Five metres along the player's forward in x and z, at the player's height, with the
        // heading turned round. Facing +x, forward is (1, 0, 0): the officer stands at x + 5 with
        // heading atan2(-1, 0) = -pi/2, the opposite of kEast.
        PoliceDataRecordA* const officer = group.AddOfficerOnFoot(
            Vector4{at.x + forward.x * kOfficerAhead, at.y, at.z + forward.z * kOfficerAhead, 1.0f},
            std::atan2(-forward.x, -forward.z));
        if (officer == nullptr)
            return;
        s_seen.m_officerMade = officer->m_state == EPoliceMemberState_OnFoot;
        // Submitted by hand so that the marker can be read back from the HUD screen in the same
        // step.
        s_seen.m_markers = group.SubmitHudMarkers(false);
        // The officer's own marker (the frame's markers may hold others the HUD asked for).
        const Vector4 place = PoliceResponseGroup::PositionOf(*officer);
        if (auto* const overlays = GetService<OverlayManager>(EService_OverlayManager))
            if (HudScreen* const screen = overlays->GetHudScreen())
                for (int32_t n = 0; n < screen->GetElementCount(); ++n)
                {
                    HudElementRecord element;
                    // The officer's marker is told by its kind and by lying within 1 cm of the
                    // officer. If none matches, the flags keep their default and the test fails.
                    if (screen->GetElementAt(n, element) && element.m_kind == PoliceResponseGroup::kMarkerKind0 &&
                        element.m_position.Subtract(place).Length3() < 0.01f)
                        s_seen.m_onFootMarkerFlags = element.m_area.m_flags;
                }
        s_deadOfficer = officer;
    }

    void WatchTheDead(PoliceResponseGroup& group, int32_t steps)
    {
        // Asked first, because the record may be read just as long as the group holds it.
        if (Holds(group, s_deadOfficer))
        {
            const CharacterInterface* const character = PoliceResponseGroup::CharacterOf(*s_deadOfficer);
            // Notes the first fading step alone; later ones must not move it.
            if (character != nullptr && character->IsFadingOut() && s_seen.m_fadingAt < 0)
                s_seen.m_fadingAt = steps;
        }
        else
        {
            // The first step on which the group no longer has the record counts as the removal,
            // and the run is over.
            s_seen.m_removedAt = steps;
            Finish(steps);
        }
    }

    static void Next(int32_t steps, EPhase phase) { NextScriptPhase(s_seen, steps, phase); }
    // Lets the inputs go and enters EPhase_Done, after which Update does no more than run the
    // countdown.
    void Finish(int32_t steps)
    {
        LetGo();
        FinishScript(s_seen, steps, EPhase_Done);
    }
};
} // namespace police_group_run

TEST(PoliceGroupRun, ACarIsParkedFarBroughtBackNearAndRemovedBeyondAndTheDeadFadeThenGo)
{
    using police_group_run::GroupScript;
    police_group_run::GroupSeen& seen = police_group_run::s_seen;
    // The record is global, so what an earlier run in the same process left has to be wiped,
    // including a phase of EPhase_Done that would keep the script idle.
    seen = police_group_run::GroupSeen{};
    police_group_run::s_deadOfficer = nullptr;
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    // Registers the script under the countdown timer's service id, so the game creates and updates
    // it as its own timer. The call returns when the run is over, and the checks below read what
    // was noted.
    RunGameOverDemoTree(FrameClockedParts(police_group_run::kSecondsPerFrame), "4000",
                        [] { RegisterService(&CreateOnHeap<GroupScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    // A run that stopped before EPhase_Beyond still has the test's viewer installed; it must not
    // reach into other tests.
    PoliceResponseGroup::SetViewers({});

    EXPECT_TRUE(seen.m_refused) << "the manager full: no wheelman, no car";
    EXPECT_EQ(seen.m_afterRefusal, seen.m_before) << "nothing made stays: vehicle, hazard entry, records";
    EXPECT_TRUE(seen.m_heavyRefused) << "the heavy car's definition is not loaded";
    EXPECT_EQ(seen.m_afterHeavy, seen.m_before);

    // Stops here if no car was made, since the checks that follow would merely report defaults.
    ASSERT_TRUE(seen.m_made);
    EXPECT_EQ(seen.m_members, 2u);
    EXPECT_EQ(seen.m_wheelmanState, EPoliceMemberState_Driving);
    EXPECT_EQ(seen.m_passengerState, EPoliceMemberState_Passenger);
    EXPECT_TRUE(seen.m_crewSeated);
    EXPECT_TRUE(seen.m_hazardHeld);
    EXPECT_EQ(seen.m_membersNear, 2u) << "both counted";
    EXPECT_EQ(seen.m_membersNearOneWritten, 1u) << "one written";
    // Of the two bits looked at, 0x4 must be set and 0x4000 clear: a mask of 0x5 gives 0x4 and
    // passes, 0x4005 gives 0x4004 and fails.
    EXPECT_EQ(seen.m_wheelmanRole & 0x4004u, 0x4u) << "an officer type at the wheel";
    EXPECT_EQ(seen.m_passengerType, seen.m_eraPassengerType) << "the era's police passenger, packaged and loaded";
    EXPECT_EQ(seen.m_managedAfterMaking, seen.m_before.m_managed + 1) << "the wheelman drives under the AI";

    EXPECT_TRUE(seen.m_parked) << "every viewer 300 m away";
    EXPECT_EQ(seen.m_waypoints, 2u);
    EXPECT_TRUE(seen.m_crewInWaypoints);
    EXPECT_LT(seen.m_keptMotionOffset, 0.5f) << "the car's motion is kept where it was parked";
    // The other half of the check above: the default of -1 is below 0.5 and would pass that one
    // alone.
    EXPECT_GE(seen.m_keptMotionOffset, 0.0f);
    EXPECT_EQ(seen.m_liveWhileParked, 0u);
    EXPECT_EQ(seen.m_parkedRecordsNear, 1u);
    EXPECT_EQ(seen.m_parkedRecordsFar, 0u);
    EXPECT_TRUE(seen.m_parkedBetween) << "205 m: left as it is";

    EXPECT_TRUE(seen.m_back) << "within 200 m";
    EXPECT_TRUE(seen.m_crewBackInSeats);
    EXPECT_EQ(seen.m_waypointsAfter, 0u);
    EXPECT_TRUE(seen.m_hazardHeldAgain);
    EXPECT_FLOAT_EQ(seen.m_factorAt150, 0.0f) << "no viewer within 100 m";
    EXPECT_GT(seen.m_factorAt50, 0.0f) << "the group's factor";

    EXPECT_TRUE(seen.m_gone) << "beyond 430 m";
    EXPECT_EQ(seen.m_afterRemoval, seen.m_before) << "everything it held is let go";

    ASSERT_TRUE(seen.m_officerMade);
    EXPECT_EQ(seen.m_markers, 1u);
    EXPECT_EQ(seen.m_onFootMarkerFlags, PoliceResponseGroup::kMarkerFlagOnFoot) << "not alerted, on foot";
    EXPECT_EQ(seen.m_failedPhase, -1) << "the shooting stopped in a phase";
    ASSERT_TRUE(seen.m_drawn) << "the left button drew the weapon";
    EXPECT_TRUE(seen.m_lockedOnTheOfficer) << "the right button locks on to the officer the player faces";
    ASSERT_TRUE(seen.m_killed) << "the officer died of the player's shots (" << seen.m_shots << " fired)";
    ASSERT_GE(seen.m_deadAt, 0) << "the dispatch cycle marked the officer dead";
    ASSERT_GE(seen.m_removedAt, 0) << "the dead officer went; dead at step " << seen.m_deadAt << ", fading at "
                                   << seen.m_fadingAt << ", run ended at " << seen.m_phaseStart;
    // A member stays 2400 steps dead.
    EXPECT_GE(seen.m_removedAt - seen.m_deadAt, police_group_run::kDeathSteps - 1);
    // One step of slack either way, as the script sees the dead state and the removal from
    // outside: dead at step 3000, the officer may go at 5399 to 5401.
    EXPECT_LE(seen.m_removedAt - seen.m_deadAt, police_group_run::kDeathSteps + 1);
    // The police fade it 60 steps before it goes; the character's own housekeeping may have begun
    // fading the body earlier.
    ASSERT_GE(seen.m_fadingAt, 0) << "the body faded";
    EXPECT_GE(seen.m_removedAt - seen.m_fadingAt, 57) << "it fades at least 60 steps before it goes";
}
