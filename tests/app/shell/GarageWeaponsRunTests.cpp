// The weapons a teleport from the garage keeps, as a new player reaches them: from the title's "New
// game" the player gets out, walks over the pistol west of the start, gets back in, drives on the
// arrows to the west garage's door, and in the garage chooses "Teleport" and "Northpoint": the
// autosave the teleport writes holds the pistol and its ammunition as the player held them.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceRegistry.h"
#include "game/codec/ProfileLayout.h"
#include "game/flow/FlowTargets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/FreeRoamPickups.h"
#include "tests/support/app/GarageVisitKeys.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitleStart.h"
#include "tests/support/app/WalkOnKeys.h"
#include "tools/content/ProfileFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the shard builds its tests as one unit.
namespace GarageWeaponsRun
{
using namespace GarageVisitKeys;

constexpr const char* kSaveName = "Porter";
// Serves both as the bit number in the saved weapon mask and as the index into the saved
// ammunition counts, so a change here moves both checks at the end of the test.
constexpr int32_t kPistol = 0;
/// The pistol lies on the outer kerb west of the start; the walk keeps to the road until level
/// with it.
constexpr float kStartRoadZ = -424.0f;
/// The main page's "Teleport" and the teleport page's "Northpoint" (data-src/GUI/VEGarage*.menu).
constexpr int32_t kGarageTeleport = 31;
constexpr int32_t kTeleportNorthpoint = 3;
/// Game ticks a step may take before the run gives up on it (the drive takes about 40 s).
constexpr int32_t kStepLimit = 12000;

// Filled in by the script during the run and read by the test afterwards. Each flag is set only
// once its stage has been reached, so the flags show how far a failed run came.
struct WeaponsSeen
{
    std::string m_log;
    bool m_inPlay = false;
    bool m_pistolTaken = false;
    bool m_inGarage = false;
    bool m_teleported = false;
    /// The pistol as the player held it when choosing the teleport.
    bool m_pistolHeld = false;
    // Stays at -1 when no weapon store could be read, which keeps that case apart from a pistol
    // held with 0 rounds.
    int32_t m_pistolRounds = -1;
    /// The save as the teleport left it.
    std::vector<uint8_t> m_save;
    // -1 means no step ran out of time. The steps count from 0, so the very first one can be
    // reported too.
    int m_failedStep = -1;
    bool m_quitPosted = false;
};
WeaponsSeen s_weaponsSeen;
std::unique_ptr<TitleStart> s_weaponsStart;
// Borrowed from the run, which hands over its file tree. The test clears it once the run has
// returned.
MemoryHostFileSystem* s_weaponsFiles = nullptr;

const PlayerWeaponStore* HeldWeaponStore()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    return player != nullptr ? player->GetWeaponStore() : nullptr;
}

// Gives an empty vector when no file tree has been noted.
std::vector<uint8_t> WeaponsSaveBytes()
{
    std::vector<uint8_t> bytes;
    if (s_weaponsFiles != nullptr)
        (void)s_weaponsFiles->GetFileBytes(ProgressSavePath(kSaveName), bytes);
    return bytes;
}

// Stands in for the game's countdown timer service, so Update comes round with the game's own
// ticks and plays the visit as a chain of steps. Each step is tried again every tick until its
// condition holds, then Next moves on. A step that cannot go on simply stays where it is, and the
// tick limit in Update ends the run with that step noted.
class WeaponsScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_weaponsStart->Update();
        ++m_ticks;
        // A key pressed by Tap is let go here on the following update, before any step runs, so a
        // step that taps again starts with the key up.
        if (m_release)
        {
            ReleaseKeys();
            m_release = false;
        }
        if (!s_weaponsStart->InPlay() || m_step == EStep_Done)
            return;
        s_weaponsSeen.m_inPlay = true;
        // Next sets m_ticks back to 0, so the limit applies to each step and not to the whole
        // visit.
        if (m_ticks > kStepLimit && !s_weaponsSeen.m_quitPosted)
        {
            // The step must be noted and logged before m_step becomes EStep_Done, or the report
            // would name the wrong one.
            s_weaponsSeen.m_failedStep = m_step;
            const CharacterInterface* const player = PlayersCharacter();
            const Vector4 at = player != nullptr ? player->GetPositionValue() : Vector4{};
            Log("gave up at " + std::to_string(at.x) + ", " + std::to_string(at.z) + ", road point " +
                std::to_string(m_drive.m_point));
            m_step = EStep_Done;
            PostQuitOnce(s_weaponsSeen.m_quitPosted);
            return;
        }
        Step();
    }

private:
    // The order matters: Step lets only EStep_Opened and later go on without a player's character.
    // The log prints these values as numbers, so "step 5" is the drive.
    enum EStep
    {
        EStep_Settle,
        EStep_GetOut,
        EStep_ToPistol,
        EStep_ToCar,
        EStep_GetIn,
        EStep_Drive,
        EStep_Opened,
        EStep_ToTeleport,
        EStep_Choose,
        EStep_Saved,
        EStep_Done,
    };

    void Step()
    {
        CharacterInterface* const player = PlayersCharacter();
        // The steps before EStep_Opened dereference the player, so they wait here while there is
        // none. The garage steps work through the menus and do not use it.
        if (player == nullptr && m_step < EStep_Opened)
            return;
        switch (m_step)
        {
        case EStep_Settle:
            if (m_ticks < 60)
                break;
            m_pistol = FindFreeRoamPickup(kFreeRoamPistolKind);
            m_car = player->GetCurrentVehicle();
            // Both pointers are needed before getting out: the walking steps dereference them
            // without a check, and the car can no longer be asked of the player once he is on
            // foot.
            if (m_pistol != nullptr && m_car != nullptr)
                Next(EStep_GetOut);
            break;
        case EStep_GetOut:
            // The first call of a step sees m_ticks at 1, so the key is down for ticks 1 to 7 and
            // up from tick 8. The state is tested only from then on, so the step cannot end with
            // the key still held.
            Hold(DemoKeys::kF, m_ticks < 8);
            if (m_ticks >= 8 && player->GetState() == ECharacterState_OnFoot)
                Next(EStep_ToPistol);
            break;
        case EStep_ToPistol:
            ToPistol(*player);
            break;
        case EStep_ToCar:
            ToCar(*player);
            break;
        case EStep_GetIn:
            Hold(DemoKeys::kF, m_ticks < 8);
            // Being seated is not enough: it has to be the car he left, since that is the one the
            // walk led to.
            if (m_ticks >= 8 && player->GetState() == ECharacterState_Seated && player->GetCurrentVehicle() == m_car)
            {
                Log("back in the car");
                Next(EStep_Drive);
            }
            break;
        case EStep_Drive:
            Drive();
            break;
        case EStep_Opened:
            if (m_ticks >= kSettle && Menus().IsOpen(kGarageMenu) && GarageEditor::Get().GetPreviewVehicle() != nullptr)
            {
                s_weaponsSeen.m_inGarage = true;
                Log("in the garage");
                Next(EStep_ToTeleport);
            }
            break;
        case EStep_ToTeleport:
            if (m_ticks >= kSettle && FocusOn(kGarageTeleport))
                Tap(kReturn, EStep_Choose);
            break;
        case EStep_Choose:
            Choose();
            break;
        case EStep_Saved:
            Saved();
            break;
        case EStep_Done:
            break;
        }
    }

    /// Along the road, then across the kerb onto the pistol.
    void ToPistol(const CharacterInterface& player)
    {
        const Vector4 at = player.GetPositionValue();
        const Vector4 pistol = m_pistol->GetWorldMatrix().m_rows[3];
        // The walk has two legs. With the pistol 5 units away in x the goal is the road point
        // level with it; once the gap in x is 1 or less the goal becomes the pistol itself.
        const Vector4 goal = std::fabs(at.x - pistol.x) > 1.0f ? Vector4{pistol.x, at.y, kStartRoadZ, 1.0f} : pistol;
        WalkTowardOnKeys(m_walk, at, goal, true);
        if (m_pistol->GetPickupState() == PickupInstance::kPickupTaken)
        {
            s_weaponsSeen.m_pistolTaken = true;
            WalkTowardOnKeys(m_walk, at, at, false);
            Log("pistol taken");
            Next(EStep_ToCar);
        }
    }

    /// Beside the driver's door, still for a moment.
    void ToCar(const CharacterInterface& player)
    {
        Matrix44 matrix;
        m_car->GetMatrix(matrix);
        // Row 3 is the car's position and row 0 its sideways axis. A car 1.8 wide puts the goal
        // 0.9 + 0.5 = 1.4 from its middle. It is worked out anew each tick, so it follows a car
        // that moves.
        const Vector4 door = matrix.m_rows[3].Add3(matrix.m_rows[0].Scale3(m_car->GetWidth() * 0.5f + 0.5f));
        const Vector4 at = player.GetPositionValue();
        const bool go = std::hypot(at.x - door.x, at.z - door.z) > 1.5f;
        WalkTowardOnKeys(m_walk, at, door, go);
        // Counts ticks in a row within 1.5 of the door; a single tick outside starts the count
        // again, and 30 are needed.
        m_standing = go ? 0 : m_standing + 1;
        if (m_standing >= 30)
            Next(EStep_GetIn);
    }

    /// Northpoint on the teleport page: the pistol and the save noted before the teleport.
    void Choose()
    {
        if (m_ticks < kSettle)
            return;
        // On the wrong page or widget nothing is pressed and the step stays, logging each tick
        // until the limit ends the run.
        if (ScreenOf(kGarageMenu) != "Telepor" || Menus().GetFocus(kGarageMenu) != kTeleportNorthpoint)
        {
            Log("not on northpoint");
            return;
        }
        // The pistol and the old save must be read before Return is tapped, because Saved
        // recognises the new save by its difference from the old one.
        NoteThePistol();
        m_saveBefore = WeaponsSaveBytes();
        Log("teleport");
        Tap(kReturn, EStep_Saved);
    }

    /// The teleport's autosave rewrites, whole, the save the new game wrote.
    void Saved()
    {
        const std::vector<uint8_t> now = WeaponsSaveBytes();
        size_t payload = 0;
        // The garage must be left, the bytes must differ from those noted before the teleport, and
        // they must parse as a save. Otherwise the next tick looks again.
        if (!GarageCurrent() && now != m_saveBefore && ProfileFileWriter::SavePayloadOf(now, payload))
        {
            s_weaponsSeen.m_teleported = true;
            s_weaponsSeen.m_save = now;
            Log("saved");
            Next(EStep_Done);
            PostQuitOnce(s_weaponsSeen.m_quitPosted);
        }
    }

    void Drive()
    {
        VehicleBody* const car = PlayersCar();
        // Arrival is judged by the garage becoming current, not by the result of the drive's step.
        // The drive's keys are released first so that none stays held in the menus.
        if (GarageCurrent())
        {
            m_drive.Release();
            Next(EStep_Opened);
            return;
        }
        if (car != nullptr)
            (void)m_drive.Step(*car);
    }

    void NoteThePistol()
    {
        const PlayerWeaponStore* const store = HeldWeaponStore();
        s_weaponsSeen.m_pistolHeld = store != nullptr && store->Owns(kPistol);
        s_weaponsSeen.m_pistolRounds = store != nullptr ? store->GetAmmunition(kPistol) : -1;
    }

    // Changes of step go through here so that the tick count starts afresh; m_moves and m_standing
    // are left as they are.
    void Next(EStep step)
    {
        m_step = step;
        m_ticks = 0;
    }
    void Hold(uint8_t key, bool down) { HoldScriptedKey(key, m_held[key], down); }
    void ReleaseKeys()
    {
        for (int key = 0; key < 256; ++key)
            Hold(uint8_t(key), false);
    }
    // Passing the current step as the next one repeats it with its tick count at 0, as FocusOn
    // does.
    void Tap(uint8_t key, EStep next)
    {
        ReleaseKeys();
        Hold(key, true);
        m_release = true;
        Next(next);
    }
    // Moves the focus down one widget per call and returns true only when it is already on the
    // wanted one. Each press restarts the settling wait. After 40 presses it stops tapping, so the
    // step's ticks run on to the limit.
    bool FocusOn(int32_t widget)
    {
        if (Menus().GetFocus(kGarageMenu) == widget)
            return true;
        if (++m_moves > 40)
            Log("focus stuck");
        else
            Tap(kDown, m_step);
        return false;
    }
    void Log(const std::string& what)
    {
        s_weaponsSeen.m_log += what + " [step " + std::to_string(m_step) + ", garage " + ScreenOf(kGarageMenu) +
                               " focus " + std::to_string(Menus().GetFocus(kGarageMenu)) + "]\n";
    }

    EStep m_step = EStep_Settle;
    int m_ticks = 0;
    int m_moves = 0;
    int m_standing = 0;
    bool m_release = false;
    // One flag for each value a uint8_t key can take, so no key indexes past the end.
    bool m_held[256] = {};
    WalkKeys m_walk;
    WestGarageDrive m_drive;
    PickupInstance* m_pistol = nullptr;
    VehicleBody* m_car = nullptr;
    std::vector<uint8_t> m_saveBefore;
};
} // namespace GarageWeaponsRun

TEST(GarageWeaponsRun, ThePistolWalkedOverBeforeATeleportFromTheGarageIsInTheAutosave)
{
    using namespace GarageWeaponsRun;
    // The record outlives a test, so it is cleared before the run.
    s_weaponsSeen = WeaponsSeen{};
    // Must exist before the run starts, since the script's Update dereferences it on every tick.
    s_weaponsStart = std::make_unique<TitleStart>(ETitleEra_Then, kSaveName);
    const LowRateDrawing lowRate;
    RunGameFromTitle(
        FrameClockedParts(1.0 / 120.0), "100000",
        [] { RegisterService(&CreateOnHeap<WeaponsScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& tree) { s_weaponsFiles = &tree; });
    SetLevelSwitchTarget(kProfileLevel);
    s_weaponsFiles = nullptr;

    // The checks follow the order of the visit, so the first to fail names the stage that was
    // missed.
    ASSERT_TRUE(s_weaponsSeen.m_inPlay) << s_weaponsStart->WhereItStands();
    ASSERT_EQ(s_weaponsSeen.m_failedStep, -1) << s_weaponsSeen.m_log;
    ASSERT_TRUE(s_weaponsSeen.m_pistolTaken) << s_weaponsSeen.m_log;
    ASSERT_TRUE(s_weaponsSeen.m_inGarage) << s_weaponsSeen.m_log;
    ASSERT_TRUE(s_weaponsSeen.m_teleported) << s_weaponsSeen.m_log;
    ASSERT_TRUE(s_weaponsSeen.m_pistolHeld) << "the player held the pistol";
    ASSERT_GT(s_weaponsSeen.m_pistolRounds, 0);
    size_t payload = 0;
    ASSERT_TRUE(ProfileFileWriter::SavePayloadOf(s_weaponsSeen.m_save, payload)) << "a whole save";
    // The payload's offset comes from the save itself, and the progress block lies at a fixed
    // offset within it.
    const uint8_t* const progress = s_weaponsSeen.m_save.data() + payload + SavePayloadLayout::kProgress;
    EXPECT_NE(LoadU32(progress, ProgressLayout::kWeaponMask) & (1u << kPistol), 0u) << "the pistol is kept";
    // The counts are 4 bytes each: weapon 0 is read at the start of the array, and weapon 3 would
    // be at byte 12.
    EXPECT_EQ(LoadI32(progress, ProgressLayout::kAmmunition + 4 * kPistol), s_weaponsSeen.m_pistolRounds)
        << "with its ammunition";
    s_weaponsStart.reset();
}
