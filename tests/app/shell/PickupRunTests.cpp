// The demo game run in free roam, played on the keys: the player gets out of the red car, walks
// over the pistol west of the start and takes it, stands on the health pack at full health and
// leaves it, gets back in and drives at the collectable on the road's centre line at about 50 km/h:
// the pickup camera runs, the screen flashes, the profile counts it, "1/50 " shows and the profile
// saves.
#include "control/camera/CameraEffectManager.h"
#include "control/camera/modes/MainCamera.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/CollectedPickupQuery.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/profile/AutosaveTrigger.h"
#include "game/profile/PlayerProfile.h"
#include "missions/entities/PickupInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/world/CollectablesManager.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/FreeRoamPickups.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/WalkOnKeys.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinition.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/MissionTextDisplay.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Plays the game through its keys from a timer registered as the game's countdown timer. Each
// update checks the time limit, times the flash and hands over to the handler of the current
// phase, which holds keys, watches the world and moves on when its goal is met. The phases run in
// a fixed order, since each starts where the last one left the player or the car. What they see
// goes into s_pickups, which the test reads after the run. A phase that takes too long, or a
// missing pickup or car, goes straight to Finish, which lets go of the keys and ends the script.
constexpr double kPickupSecondsPerFrame = 1.0 / 60.0;
// At 60 frames a second, 4000 frames come to about 67 s on the run's clock.
constexpr const char* kPickupFrames = "4000";
constexpr int32_t kPickupSettleSteps = 60;
// Counted in world steps from the start of the phase. At 120 steps a second it is 12.5 s, and
// longer by the clock while the pickup camera slows the world.
constexpr int32_t kPickupPhaseLimit = 1500;
constexpr int32_t kPickupStandSteps = 60;
constexpr int32_t kPickupPistolWeapon = 0;
constexpr int32_t kPickupPistolKind = kFreeRoamPistolKind;
constexpr int32_t kPickupHealthKind = kFreeRoamHealthKind;
constexpr int32_t kPickupCollectableKind = kFreeRoamCollectableKind;
/// About 50 km/h, metres a second.
constexpr float kPickupApproachSpeed = 13.9f;
// The z of the line along the road that the player follows before turning across the kerb to the
// pistol.
constexpr float kPickupRoadZ = -424.0f;

// The starting values stand for "not seen". The count and save pairs both start at -1, so if
// neither is ever read the test's "one more than before" still fails.
struct PickupSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_ToPistol,
        EPhase_ToHealth,
        EPhase_ToCar,
        EPhase_GetIn,
        EPhase_Back,
        EPhase_Drive,
        EPhase_After,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    // The number of the phase that ran out of time, such as 2 for EPhase_ToPistol, or -1 if none
    // did.
    int32_t m_failedPhase = -1;
    bool m_pickupsFound = false;
    int32_t m_pickupsAtStart = 0;
    // The pistol.
    bool m_pistolTaken = false;
    bool m_pistolOwned = false;
    int32_t m_pistolRounds = 0;
    int32_t m_pistolClipSize = 0;
    bool m_pistolOwnedBefore = false;
    bool m_pistolUnlimited = false;
    bool m_pistolUnlimitedAfter = false;
    int32_t m_pistolRoundsBefore = -1;
    int32_t m_pickupsAfterPistol = -1;
    // The health pack at full health.
    float m_healthOnPack = 0.0f;
    bool m_healthPackStayed = false;
    // The collectable.
    float m_speedWhenCameraStarted = 0.0f;
    // World steps from the first update that saw the pickup camera running to the first that saw
    // it stopped; 0 while that is still open.
    int32_t m_cameraSteps = 0;
    bool m_taken = false;
    bool m_flashAtTake = false;
    /// Game ticks (120 a second, whatever the world's speed) from the take until no screen effect
    /// is left (-1: the flash never ended while watched).
    int32_t m_flashTicks = -1;
    // Counts updates, not world steps, and stops once m_flashTicks is set.
    int32_t m_ticksSinceTake = 0;
    int32_t m_countBefore = -1;
    int32_t m_countAfter = -1;
    std::string m_text;
    int32_t m_savesBefore = -1;
    int32_t m_savesAfter = -1;
    bool m_countedForGood = false;
};
PickupSeen s_pickups;

CharacterInterface* PickupPlayer()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    return player != nullptr ? player->GetCharacter() : nullptr;
}

PickupInstance* FindRunPickup(int32_t kind)
{
    return FindFreeRoamPickup(kind);
}

// Gives -1 without a manager, which keeps that case apart from an empty store.
int32_t PickupCount()
{
    const auto* const manager =
        static_cast<CollectablesManager*>(GetService<CollectablesManagerService>(EWorldService_CollectablesManager));
    return manager != nullptr ? manager->GetCount() : -1;
}

// The static cast checks nothing at run time, so the service under this id has to be a
// CollectablesManager.
const CollectablesManager* PickupManager()
{
    return static_cast<CollectablesManager*>(GetService<CollectablesManagerService>(EWorldService_CollectablesManager));
}

float PickupFlatDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class PickupScript final : public CountdownTimer
{
public:
    // Once the phase is Done the early return keeps the script from pressing keys again. The
    // handlers rely on the checks here for a session and a player.
    void Update() override
    {
        CountdownTimer::Update();
        PickupSeen& run = s_pickups;
        SessionController* const session = PlaySession();
        CharacterInterface* const player = PickupPlayer();
        if (session == nullptr || player == nullptr || run.m_phase == PickupSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        // Checked before the phase runs, so a script that is stuck, for instance with the player
        // caught on an obstacle, ends with its phase on record instead of using up the whole run.
        if (in > kPickupPhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        // Sits outside the phases because the flash starts during Drive and may end in After. The
        // take is noted later in an update than this point, so the first tick counted is the one
        // after it. Any active screen effect keeps the count going, not just the flash.
        if (run.m_taken && run.m_flashTicks < 0)
        {
            ++run.m_ticksSinceTake;
            const CameraEffectManager* const effects = GetService<CameraEffectManager>(EService_CameraEffectManager);
            if (effects != nullptr && effects->GetActiveCount() == 0)
                run.m_flashTicks = run.m_ticksSinceTake;
        }
        Vector4 at;
        player->GetPosition(at);
        switch (run.m_phase)
        {
        case PickupSeen::EPhase_Settle:
            return Settle(*player, steps);
        case PickupSeen::EPhase_GetOut:
            return GetOut(*player, steps, in);
        case PickupSeen::EPhase_ToPistol:
            return ToPistol(at, steps);
        case PickupSeen::EPhase_ToHealth:
            return ToHealth(*player, at, steps, in);
        case PickupSeen::EPhase_ToCar:
            return ToCar(at, steps);
        case PickupSeen::EPhase_GetIn:
            return GetIn(*player, steps, in);
        case PickupSeen::EPhase_Back:
            return Back(steps, in);
        case PickupSeen::EPhase_Drive:
            return Drive(steps);
        case PickupSeen::EPhase_After:
            return After(steps, in);
        case PickupSeen::EPhase_Done:
            break;
        }
    }

private:
    /// Free roam's pickups found, the streets emptied and the weapons held before the walk noted.
    void Settle(CharacterInterface& player, int32_t steps)
    {
        PickupSeen& run = s_pickups;
        if (steps < kPickupSettleSteps)
            return;
        // Done before the walk, so that people and traffic do not get in the way of the player or
        // the car.
        EmptyTheStreets();
        m_pistol = FindRunPickup(kPickupPistolKind);
        m_health = FindRunPickup(kPickupHealthKind);
        m_collectable = FindRunPickup(kPickupCollectableKind);
        run.m_pickupsFound = m_pistol != nullptr && m_health != nullptr && m_collectable != nullptr;
        run.m_pickupsAtStart = PickupCount();
        // The player still sits in the car at this point. The pointer is kept because the walk
        // back, the check on getting in and the drive all need this same car while the player is
        // out of it.
        m_car = player.GetCurrentVehicle();
        // Without a pickup or the car the later handlers would have nothing to aim at, so the
        // script ends here. A missing pickup shows in m_pickupsFound; a missing car shows as a
        // pistol never taken.
        if (!run.m_pickupsFound || m_car == nullptr)
            return Finish(steps);
        m_car->GetPosition(m_carAt);
        // Must come before the walk: the test needs to know that the pistol was not owned until
        // the pickup gave it.
        NoteWeaponsBefore();
        NextScriptPhase(run, steps, PickupSeen::EPhase_GetOut);
    }

    void GetOut(const CharacterInterface& player, int32_t steps, int32_t in)
    {
        // Holds the key for the first 8 steps and lets it go on the next. Moving on requires both
        // the release and the on-foot state, so the walk never starts with the key still down.
        HoldScriptedKey(DemoKeys::kF, m_f, in < 8);
        if (in >= 8 && player.GetState() == ECharacterState_OnFoot)
            NextScriptPhase(s_pickups, steps, PickupSeen::EPhase_ToPistol);
    }

    /// Along the road, then across the kerb onto the pistol.
    void ToPistol(const Vector4& at, int32_t steps)
    {
        const Vector4 pistol = m_pistol->GetWorldMatrix().m_rows[3];
        // Two legs chosen by x alone. If the pistol lay at x = -20, a player at x = 0 would head
        // for (-20, road line); from x = -19 on the goal is the pistol itself.
        const Vector4 goal = std::fabs(at.x - pistol.x) > 1.0f ? Vector4{pistol.x, at.y, kPickupRoadZ, 1.0f} : pistol;
        WalkTowardOnKeys(m_walk, at, goal, true);
        // The state is read on every update and the phase changes as soon as it shows taken. The
        // pointer is not used after that, as the pickup then leaves the store.
        if (m_pistol->GetPickupState() == PickupInstance::kPickupTaken)
        {
            s_pickups.m_pistolTaken = true;
            NoteThePistol();
            NextScriptPhase(s_pickups, steps, PickupSeen::EPhase_ToHealth);
        }
    }

    /// Onto the health pack, standing on it a while: a player at full health leaves it.
    void ToHealth(const CharacterInterface& player, const Vector4& at, int32_t steps, int32_t in)
    {
        PickupSeen& run = s_pickups;
        // A taken pickup without a respawn leaves the store at the next update.
        if (in == 4)
            run.m_pickupsAfterPistol = PickupCount();
        // Walks until within 0.4 m of the pack's centre, measured flat. Drifting out again sets
        // the standing count back to zero, so the 60 updates have to follow one another.
        const Vector4 pack = m_health->GetWorldMatrix().m_rows[3];
        const bool go = PickupFlatDistance(at, pack) > 0.4f;
        WalkTowardOnKeys(m_walk, at, pack, go);
        m_standingSteps = go ? 0 : m_standingSteps + 1;
        if (m_standingSteps >= kPickupStandSteps)
        {
            run.m_healthOnPack = player.GetHealth();
            // Both halves are needed: the pack must still be shown, and the store must still
            // return this very instance rather than another of the same kind.
            run.m_healthPackStayed = m_health->GetPickupState() == PickupInstance::kPickupShown &&
                                     FindRunPickup(kPickupHealthKind) == m_health;
            // ToCar counts its own wait in the same member, so it is handed over at zero.
            m_standingSteps = 0;
            NextScriptPhase(run, steps, PickupSeen::EPhase_ToCar);
        }
    }

    void ToCar(const Vector4& at, int32_t steps)
    {
        // Worked out afresh on each update from where the car stands. Thirty updates in a row
        // within 1.5 m let the player come to rest before the key for getting in is pressed.
        const Vector4 door = Door();
        const bool go = PickupFlatDistance(at, door) > 1.5f;
        WalkTowardOnKeys(m_walk, at, door, go);
        m_standingSteps = go ? 0 : m_standingSteps + 1;
        if (m_standingSteps >= 30)
            NextScriptPhase(s_pickups, steps, PickupSeen::EPhase_GetIn);
    }

    void GetIn(CharacterInterface& player, int32_t steps, int32_t in)
    {
        HoldScriptedKey(DemoKeys::kF, m_f, in < 8);
        // Being seated is not enough; it must be in the car noted at the start, since the phases
        // after this drive m_car.
        if (in >= 8 && player.GetState() == ECharacterState_Seated && player.GetCurrentVehicle() == m_car)
            NextScriptPhase(s_pickups, steps, PickupSeen::EPhase_Back);
    }

    /// Back along the road, east of the start, for a run-up.
    void Back(int32_t steps, int32_t in)
    {
        // Holds the down arrow for 150 steps, 1.25 s at 120 steps a second, then lets the car roll
        // out.
        HoldScriptedKey(DemoKeys::kDown, m_down, in < 150);
        if (in >= 150)
        {
            HoldScriptedKey(DemoKeys::kDown, m_down, false);
            // Waits for at least 240 steps as well as for a low speed, so the drive starts from a
            // standing car. One that never slows down runs into the phase limit.
            if (m_car->GetSpeed() < 0.5f && in > 240)
            {
                // Read just before the drive, so a save started or a pickup counted earlier in the
                // run stays out of the difference the test checks.
                s_pickups.m_countBefore = CollectedCount();
                s_pickups.m_savesBefore = Saves();
                NextScriptPhase(s_pickups, steps, PickupSeen::EPhase_Drive);
            }
        }
    }

    /// Into the collectable at the approach speed; the pickup camera timed.
    void Drive(int32_t steps)
    {
        PickupSeen& run = s_pickups;
        // Steers at the collectable and gives back the car's speed, which is kept below for the
        // moment the camera starts.
        const float speed = DriveOnKeysTowards(*m_car, m_collectable->GetWorldMatrix().m_rows[3], kPickupApproachSpeed,
                                               m_up, m_left, m_right);
        const CollectablesManager* const manager = PickupManager();
        // m_cameraFrom is set once, so the speed belongs to the first update that saw the camera,
        // before After starts braking.
        if (manager->IsPickupCameraRunning() && m_cameraFrom < 0)
        {
            run.m_speedWhenCameraStarted = speed;
            m_cameraFrom = steps;
        }
        // Takes only the first end of the camera. If it was first seen at step 5000 and found
        // stopped at step 5048, the result is 48.
        if (!manager->IsPickupCameraRunning() && m_cameraFrom >= 0 && run.m_cameraSteps == 0)
            run.m_cameraSteps = steps - m_cameraFrom;
        if (!run.m_taken && m_collectable->GetPickupState() == PickupInstance::kPickupTaken)
        {
            run.m_taken = true;
            NoteTheTake();
        }
        // Waits for both events, in whichever order they are seen, so After never begins with the
        // camera still being timed.
        if (run.m_taken && run.m_cameraSteps > 0)
            NextScriptPhase(run, steps, PickupSeen::EPhase_After);
    }

    /// Braking after the take until the flash is over; the save and the profile then.
    void After(int32_t steps, int32_t in)
    {
        PickupSeen& run = s_pickups;
        // Up is let go before down is held, so the car brakes instead of being driven against its
        // brakes. A steering key still held stays down until Finish.
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, true);
        // Gives the car at least 60 steps, then waits for the flash. After 600 steps it goes on
        // regardless: m_flashTicks is then still -1 and the test fails on the flash, not on a
        // timed-out phase.
        if (in >= 60 && (run.m_flashTicks >= 0 || in >= 600))
        {
            // Replaces the value noted at the take, so a save that starts during the braking
            // counts too, and a second one would break the test's "exactly one more".
            run.m_savesAfter = Saves();
            uint32_t id = 0;
            uint32_t subId = 0;
            m_collectable->GetUserWords(id, subId);
            const CollectedPickupQuery* const profile = CollectedPickupQuery::Get();
            run.m_countedForGood = profile != nullptr && profile->HasCollectedPickup(int32_t(id), int32_t(subId));
            Finish(steps);
        }
    }
    static PlayerWeaponStore* Weapons()
    {
        GameWorld* const world = GameWorld::Get();
        PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
        return player != nullptr ? player->GetWeaponStore() : nullptr;
    }

    void NoteWeaponsBefore()
    {
        PlayerWeaponStore* const store = Weapons();
        s_pickups.m_pistolOwnedBefore = store != nullptr && store->Owns(kPickupPistolWeapon);
        s_pickups.m_pistolUnlimited = store != nullptr && store->IsUnlimited(kPickupPistolWeapon);
        s_pickups.m_pistolRoundsBefore = store != nullptr ? store->GetAmmunition(kPickupPistolWeapon) : -1;
    }

    // Without a store the pistol counts as not owned with 0 rounds. Without the definitions the
    // clip size stays 0, which the test rejects by itself, so the comparison with three clips
    // cannot pass as 0 = 0 unnoticed.
    void NoteThePistol()
    {
        PickupSeen& run = s_pickups;
        GameWorld* const world = GameWorld::Get();
        PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
        PlayerWeaponStore* const store = player != nullptr ? player->GetWeaponStore() : nullptr;
        run.m_pistolOwned = store != nullptr && store->Owns(kPickupPistolWeapon);
        run.m_pistolRounds = store != nullptr ? store->GetAmmunition(kPickupPistolWeapon) : 0;
        run.m_pistolUnlimitedAfter = store != nullptr && store->IsUnlimited(kPickupPistolWeapon);
        if (const auto* definitions = GetService<WeaponDefinitions>(EWorldService_WeaponDefinitions))
            run.m_pistolClipSize = int32_t(definitions->GetDefinition(kPickupPistolWeapon).m_clipSize);
    }

    // Called once, on the update that first sees the collectable taken, while the flash and the
    // message can still be caught at their start.
    void NoteTheTake()
    {
        PickupSeen& run = s_pickups;
        const CameraEffectManager* const effects = GetService<CameraEffectManager>(EService_CameraEffectManager);
        run.m_flashAtTake = effects != nullptr && effects->GetActiveCount() > 0;
        run.m_countAfter = CollectedCount();
        const MissionTextDisplay* const texts = GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay);
        // The last entry is taken as the newest message. Its plain string is tested first because
        // building a std::string from a null pointer is undefined; without a message m_text stays
        // empty.
        if (texts != nullptr && texts->GetCount() > 0 && texts->GetEntry(texts->GetCount() - 1).m_text.GetPlainString())
            run.m_text = texts->GetEntry(texts->GetCount() - 1).m_text.GetPlainString();
        run.m_savesAfter = Saves();
    }

    // Counts for the current era only; -1 means there is no profile.
    static int32_t CollectedCount()
    {
        const PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
        return profile != nullptr ? profile->GetCollectedCount(PlayerProfile::CurrentEra()) : -1;
    }

    // Counts saves started, not saves finished.
    static int32_t Saves()
    {
        const AutosaveTrigger* const autosave = GetService<AutosaveTrigger>(EService_AutosaveTrigger);
        return autosave != nullptr ? autosave->GetStartCount() : -1;
    }

    /// The driver's door of the red car: beside it on its right.
    Vector4 Door() const
    {
        // Row 3 is the car's position and row 0 its sideways axis. A car 1.8 m wide gives 0.9 +
        // 0.5 = 1.4 m from its middle, half a metre clear of its side.
        Matrix44 matrix;
        m_car->GetMatrix(matrix);
        return matrix.m_rows[3].Add3(matrix.m_rows[0].Scale3(m_car->GetWidth() * 0.5f + 0.5f));
    }

    // The one way out for success and failure alike. Every key the script may hold is let go here,
    // whichever phase it stopped in.
    void Finish(int32_t steps)
    {
        // The address of each flag tells which key it belongs to.
        for (bool* held : {&m_up, &m_down, &m_f})
            HoldScriptedKey(held == &m_up     ? DemoKeys::kUp
                            : held == &m_down ? DemoKeys::kDown
                                              : DemoKeys::kF,
                            *held, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
        FinishScript(s_pickups, steps, PickupSeen::EPhase_Done);
    }

    PickupInstance* m_pistol = nullptr;
    PickupInstance* m_health = nullptr;
    PickupInstance* m_collectable = nullptr;
    VehicleBody* m_car = nullptr;
    Vector4 m_carAt{};
    WalkKeys m_walk;
    int32_t m_standingSteps = 0;
    // World step on which the camera was first seen running; -1 until then.
    int32_t m_cameraFrom = -1;
    bool m_f = false;
    bool m_up = false;
    bool m_down = false;
    bool m_left = false;
    bool m_right = false;
};
} // namespace

TEST(PickupRun, ThePlayerTakesThePistolLeavesTheHealthPackAndDrivesIntoTheCollectable)
{
    // Cleared before the run, because the script adds to what it finds here and starts from the
    // phase stored in it.
    s_pickups = PickupSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kPickupSecondsPerFrame), kPickupFrames,
                        [] { RegisterService(&CreateOnHeap<PickupScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();

    const PickupSeen& run = s_pickups;
    // Only an expectation, so a run that timed out names its phase and still goes on to the
    // assertion showing what was missing.
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_TRUE(run.m_pickupsFound) << "free roam's pistol, health pack and collectable lie in the street";
    ASSERT_TRUE(run.m_pistolTaken) << "walking over the pistol took it";
    EXPECT_TRUE(run.m_pistolOwned) << "weapon index 0";
    EXPECT_GT(run.m_pistolClipSize, 0);
    // Together with the check above this shows that the pickup gave the pistol, not the weapons
    // the player began with.
    EXPECT_FALSE(run.m_pistolOwnedBefore);
    // The era's pistol never runs out; any other weapon would hold the pickup's three clips.
    EXPECT_EQ(run.m_pistolRounds,
              run.m_pistolUnlimitedAfter ? int32_t(Weapon::kUnlimitedAmmunition) : 3 * run.m_pistolClipSize);
    EXPECT_EQ(run.m_pickupsAfterPistol, run.m_pickupsAtStart - 1) << "the pistol's pickup is gone";
    EXPECT_FLOAT_EQ(run.m_healthOnPack, 1.0f);
    EXPECT_TRUE(run.m_healthPackStayed) << "refused at full health, it stays";
    ASSERT_TRUE(run.m_taken) << "driving at the collectable took it";
    // 11 m/s is about 40 km/h, a lower bound that leaves room below the 13.9 m/s aimed for.
    EXPECT_GT(run.m_speedWhenCameraStarted, 11.0f) << "about 50 km/h";
    // 0.4 s at 120 world steps a second is 48, matched exactly because the camera is timed in
    // world steps and not by the clock.
    EXPECT_EQ(run.m_cameraSteps, 48) << "the pickup camera ran 0.4 s of world steps";
    EXPECT_TRUE(run.m_flashAtTake) << "the white flash started";
    // The pickup camera slows the world tenfold meanwhile: the flash counts the game's ticks.
    EXPECT_GE(run.m_flashTicks, 90) << "the flash fades over 0.8 s of game ticks";
    // 0.8 s at 120 ticks a second is 96, so the bounds of 90 and 100 leave a few ticks either way.
    EXPECT_LE(run.m_flashTicks, 100) << "the flash is gone 0.8 s of game ticks after the take";
    EXPECT_EQ(run.m_countAfter, run.m_countBefore + 1) << "the profile counts it";
    // The leading 1 also requires that the profile held no collectable of this era before the
    // drive.
    EXPECT_EQ(run.m_text.substr(0, 5), "1/50 ") << run.m_text;
    EXPECT_EQ(run.m_savesAfter, run.m_savesBefore + 1) << "an autosave started";
    EXPECT_TRUE(run.m_countedForGood) << "the next play does not put it down again";
}
