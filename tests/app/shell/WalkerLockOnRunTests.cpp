// The demo game run of the player locking on to On foot's walker, and the walker's aim entry going
// with its mission, from the title on the keys and the mouse, in both eras ("Now" by the pause
// menu's era switch). The title's "Load" takes a save made after the chase (On foot open) into play; the player turns the red car round, drives east along the
// south side and north up the east side into On foot's start, reads the tutorial box (Backspace) and,
// still at the wheel, presses the right button: the weapon comes out locked on to the walker on the
// kerb ahead, a mission's character (aim kind 9) on the blip manager's character list. The player
// then turns round and drives south along the inner kerb through the three targets: On foot is
// completed and unlinks its walker, whose entry is gone from the list and from the player's aim;
// back at the start, the right button pressed again no longer picks it. The streets stay as the
// world fills them.
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/seams/TargetableObject.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/RingLaneKeys.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitleStart.h"
#include "tests/support/app/TutorialBoxKeys.h"
#include "tools/content/DemoMissionData.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/WorldServiceIds.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace walker_lock_run
{
constexpr double kSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kFrameLimit = "30000";
constexpr const char* kSave = "walker_lock";
constexpr int32_t kOnFoot = DemoMissionData::kOnFootId;
constexpr int32_t kStatusCompleted = 3;
constexpr int32_t kStepsPerSecond = 120;
constexpr int32_t kSettleSteps = 60;
/// A generous bound on each phase: the 400 m drives along the east side among the traffic are held
/// up behind cars standing in the lane.
constexpr int32_t kPhaseLimit = 150 * kStepsPerSecond;
constexpr int32_t kTap = 12;
/// Steps the run waits after a press of the right button before it reads the aim.
constexpr int32_t kAimWatch = 240;
constexpr int8_t kRightButton = 1;
/// The blip manager's target list of the missions' characters (aim kind 9).
constexpr int32_t kCharacterList = 0;
/// The walker stands on the east side's outer kerb; an entry within this of its place is the walker.
constexpr float kWalkerX = 432.0f;
constexpr float kWalkerZ = 20.0f;
constexpr float kWalkerReach = 2.0f;
/// The way to the start: round on the south side, east on its inner lane, north up the east side to
/// a stop short of the walker.
constexpr float kTurnAimX = 60.0f;
constexpr float kTurnAimZ = -427.0f;
constexpr float kLaneZ = -421.0f;
constexpr float kLaneCarrot = 30.0f;
constexpr float kCornerX = 380.0f;
constexpr float kNorthLaneX = 427.0f;
constexpr float kStopZ = -6.0f;
constexpr float kTurnSpeed = 6.0f;
constexpr float kRunSpeed = 16.0f;
/// The way through the targets: round to the left, then south along the inner kerb past them.
constexpr float kKerbX = 417.0f;
constexpr float kRamSpeed = 12.0f;
constexpr float kPastTargetsZ = -405.0f;
/// A phase that runs out names the vehicles this near the player's car.
constexpr float kNearReach = 25.0f;

enum EPhase
{
    EPhase_Title,
    EPhase_TurnRound,
    EPhase_RunEast,
    EPhase_RunNorth,
    EPhase_Stop,
    EPhase_Box,
    EPhase_LockOn,
    EPhase_TurnBack,
    EPhase_Targets,
    EPhase_TurnNorth,
    EPhase_Return,
    EPhase_StopAgain,
    EPhase_LockAgain,
    EPhase_Done,
};

struct WalkerLockSeen
{
    EPhase m_phase = EPhase_Title;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    std::string m_stood;
    /// The walker's entry on the characters' target list once On foot runs, and the list's length.
    const TargetableObject* m_walker = nullptr;
    uint32_t m_listedBefore = 0;
    bool m_runningAtLock = false;
    /// The aim after the first press: its kind and whether it names the walker's entry.
    int32_t m_aimKind = -1;
    bool m_aimAtWalker = false;
    /// Once On foot is completed: its status, the list's length and whether it still holds the
    /// walker's entry, and whether the player's aim still names it.
    int32_t m_statusAfter = -1;
    uint32_t m_listedAfter = 0;
    bool m_listedWalkerAfter = true;
    bool m_aimAtWalkerAfter = true;
    /// The second press, back at the start: whether the aim names the walker's entry.
    bool m_seatedAgain = false;
    bool m_lockedAgain = false;
    bool m_aimAtWalkerAgain = true;
};
WalkerLockSeen s_walkerLock;
std::unique_ptr<TitleStart> s_walkerLockStart;

BlipManagerService* Blips()
{
    return GetService<BlipManagerService>(EWorldService_BlipManager);
}

int32_t OnFootStatus()
{
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    return tree != nullptr ? tree->GetMissionStatus(kOnFoot) : -1;
}

/// The entry of the characters' target list that stands at the walker's place, or null.
const TargetableObject* EntryAtTheWalker()
{
    BlipManagerService* const blips = Blips();
    for (uint32_t n = 0; blips != nullptr && n < blips->GetTargetCount(kCharacterList); ++n)
    {
        const TargetableObject* const entry = blips->GetTarget(kCharacterList, n);
        const Vector4 at = entry != nullptr ? entry->GetTargetPosition() : Vector4{};
        if (entry != nullptr && std::hypot(at.x - kWalkerX, at.z - kWalkerZ) < kWalkerReach)
            return entry;
    }
    return nullptr;
}

/// Whether the characters' target list holds the entry (compared by address only).
bool Listed(const TargetableObject* entry)
{
    BlipManagerService* const blips = Blips();
    for (uint32_t n = 0; blips != nullptr && n < blips->GetTargetCount(kCharacterList); ++n)
        if (blips->GetTarget(kCharacterList, n) == entry)
            return true;
    return false;
}

/// The player's aim: its kind (-1 none) and whether it names the entry.
int32_t AimKind(const CharacterInterface& player, const TargetableObject* entry, bool& names)
{
    TargetRef* aim = nullptr;
    const_cast<CharacterInterface&>(player).GetAimReference(aim);
    names = aim != nullptr && aim->IsSet() && aim->GetObject() == entry;
    return aim != nullptr && aim->IsSet() ? aim->GetKind() : -1;
}

class WalkerLockScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        WalkerLockSeen& run = s_walkerLock;
        s_walkerLockStart->Update();
        m_tutorial.OnFrame();
        SessionController* const session = PlaySession();
        CharacterInterface* const player = PlayersCharacter();
        if (!s_walkerLockStart->InPlay() || session == nullptr || player == nullptr || run.m_phase == EPhase_Done ||
            session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (m_lastStep < 0)
            run.m_phaseStart = steps;
        m_lastStep = steps;
        if (m_car == nullptr)
            m_car = player->GetCurrentVehicle();
        const int32_t in = steps - run.m_phaseStart;
        if (m_car == nullptr || (run.m_phase != EPhase_Title && in > kPhaseLimit))
        {
            run.m_failedPhase = run.m_phase;
            run.m_stood = Stood(*player);
            return Finish(steps);
        }
        Step(run, *player, steps, in);
    }

private:
    /// Where the run stood as a phase ran out, for the failure's message.
    std::string Stood(const CharacterInterface& player) const
    {
        const Vector4 at = player.GetPositionValue();
        BlipManagerService* const blips = Blips();
        std::string entries;
        for (uint32_t n = 0; blips != nullptr && n < blips->GetTargetCount(kCharacterList); ++n)
            if (const TargetableObject* const entry = blips->GetTarget(kCharacterList, n))
                entries += " (" + std::to_string(entry->GetTargetPosition().x) + ", " +
                           std::to_string(entry->GetTargetPosition().z) + ")";
        std::string near;
        const AllVehiclesProvider* const vehicles = GetVehicleProvider();
        for (uint32_t i = 0; vehicles != nullptr && i < vehicles->GetCount(); ++i)
        {
            const VehicleBody* const other = vehicles->GetVehicle(i);
            const Vector4 there = other != nullptr ? other->GetPositionValue() : Vector4{};
            if (other != nullptr && other != m_car && std::hypot(there.x - at.x, there.z - at.z) < kNearReach)
                near += " (" + std::to_string(there.x) + ", " + std::to_string(there.z) + ")";
        }
        return "at (" + std::to_string(at.x) + ", " + std::to_string(at.z) + ") at " +
               std::to_string(m_car != nullptr ? m_car->GetSpeed() : 0.0f) + " m/s, vehicles near:" + near +
               ", state " + std::to_string(player.GetState()) + ", On foot " + std::to_string(OnFootStatus()) +
               ", box presses " + std::to_string(m_tutorial.GetPresses()) + ", characters listed:" + entries;
    }

    void Step(WalkerLockSeen& run, CharacterInterface& player, int32_t steps, int32_t in)
    {
        Matrix44 matrix;
        m_car->GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const float speed = std::fabs(m_car->GetSpeed());
        switch (run.m_phase)
        {
        case EPhase_Title:
            if (in >= kSettleSteps)
                NextScriptPhase(run, steps, EPhase_TurnRound);
            break;
        case EPhase_TurnRound:
            Drive(kTurnAimX, kTurnAimZ, kTurnSpeed, speed);
            if (matrix.m_rows[2].x > 0.9f)
                NextScriptPhase(run, steps, EPhase_RunEast);
            break;
        case EPhase_RunEast:
            // Onto the inner lane at once: the outer pavement further east passes free roam's garage
            // doors.
            Drive(std::fmin(at.x + kLaneCarrot, kCornerX + 40.0f), kLaneZ, kRunSpeed, speed);
            if (at.x > kCornerX)
                NextScriptPhase(run, steps, EPhase_RunNorth);
            break;
        case EPhase_RunNorth:
        case EPhase_Return:
            Drive(kNorthLaneX, std::fmin(at.z + 40.0f, kStopZ + 20.0f), at.z > kStopZ - 60.0f ? 8.0f : kRunSpeed,
                  speed);
            if (at.z > kStopZ)
                NextScriptPhase(run, steps, run.m_phase == EPhase_RunNorth ? EPhase_Stop : EPhase_StopAgain);
            break;
        case EPhase_Stop:
        case EPhase_StopAgain:
            ReleaseDriving();
            HoldScriptedKey(DemoKeys::kDown, m_down, speed > 0.3f);
            if (speed <= 0.3f && in >= kSettleSteps)
            {
                HoldScriptedKey(DemoKeys::kDown, m_down, false);
                NextScriptPhase(run, steps, run.m_phase == EPhase_Stop ? EPhase_Box : EPhase_LockAgain);
            }
            break;
        case EPhase_Box:
            // On foot starts as the car comes into its start; its box is read, then the walker's entry
            // stands on the list.
            run.m_walker = m_tutorial.GetPresses() > 0 && TutorialMessageNode::GetQueueHead() == nullptr
                               ? EntryAtTheWalker()
                               : nullptr;
            if (run.m_walker != nullptr)
            {
                run.m_listedBefore = Blips()->GetTargetCount(kCharacterList);
                run.m_runningAtLock = MissionProgressTree::Get()->IsMissionRunning(kOnFoot);
                NextScriptPhase(run, steps, EPhase_LockOn);
            }
            break;
        case EPhase_LockOn:
            HoldScriptedMouseButton(kRightButton, m_right, in < kTap);
            if (in >= kAimWatch)
            {
                run.m_aimKind = AimKind(player, run.m_walker, run.m_aimAtWalker);
                m_turnFromZ = at.z;
                NextScriptPhase(run, steps, EPhase_TurnBack);
            }
            break;
        case EPhase_TurnBack:
            // Round to the left, over the inner kerb, until the car faces south.
            Drive(kKerbX - 10.0f, m_turnFromZ - 5.0f, kTurnSpeed, speed);
            if (matrix.m_rows[2].z < -0.9f)
                NextScriptPhase(run, steps, EPhase_Targets);
            break;
        case EPhase_Targets:
            Drive(kKerbX, at.z - 15.0f, kRamSpeed, speed);
            if (OnFootStatus() == kStatusCompleted && run.m_statusAfter < 0)
            {
                run.m_statusAfter = OnFootStatus();
                run.m_listedAfter = Blips()->GetTargetCount(kCharacterList);
                run.m_listedWalkerAfter = Listed(run.m_walker);
                AimKind(player, run.m_walker, run.m_aimAtWalkerAfter);
            }
            if (at.z < kPastTargetsZ && run.m_statusAfter >= 0)
                NextScriptPhase(run, steps, EPhase_TurnNorth);
            break;
        case EPhase_TurnNorth:
            // Round to the left again, onto the northbound lane itself: aimed past it, the turn ran
            // wide of the outer parking strip, and the way back north ran into its cars and the
            // pavement's posts.
            Drive(kNorthLaneX, at.z + 5.0f, kTurnSpeed, speed);
            if (matrix.m_rows[2].z > 0.9f)
                NextScriptPhase(run, steps, EPhase_Return);
            break;
        case EPhase_LockAgain:
            HoldScriptedMouseButton(kRightButton, m_right, in < kTap);
            if (in >= kAimWatch)
            {
                run.m_seatedAgain = player.GetState() == ECharacterState_Seated;
                run.m_lockedAgain = true;
                AimKind(player, run.m_walker, run.m_aimAtWalkerAgain);
                Finish(steps);
            }
            break;
        case EPhase_Done:
            break;
        }
    }

    /// Towards the point at the cruising speed, backing off a little when held up.
    void Drive(float x, float z, float cruise, float speed)
    {
        if (m_backOff.Backing(*m_car, m_lastStep, m_up))
        {
            ReleaseDriving();
            HoldScriptedKey(DemoKeys::kDown, m_down, true);
            return;
        }
        HoldScriptedKey(DemoKeys::kUp, m_up, speed < cruise);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > cruise + 4.0f);
        SteerOnKeysTowards(*m_car, x, z, m_left, m_rightKey);
    }

    void ReleaseDriving()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_rightKey, false);
    }

    void Finish(int32_t steps)
    {
        ReleaseDriving();
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedMouseButton(kRightButton, m_right, false);
        FinishScript(s_walkerLock, steps, EPhase_Done);
    }

    VehicleBody* m_car = nullptr;
    TutorialBoxKeys m_tutorial;
    HeldUpBackOff m_backOff;
    int32_t m_lastStep = -1;
    float m_turnFromZ = 0.0f;
    bool m_up = false;
    bool m_down = false;
    bool m_left = false;
    bool m_rightKey = false;
    bool m_right = false;
};
} // namespace walker_lock_run

class WalkerLockOnRun : public testing::TestWithParam<ETitleEra>
{
};

TEST_P(WalkerLockOnRun, FromTheTitleTheRightButtonLocksOnToOnFootsWalkerWhoseEntryGoesWithTheMission)
{
    namespace wl = walker_lock_run;
    wl::s_walkerLock = wl::WalkerLockSeen{};
    wl::s_walkerLockStart = std::make_unique<TitleStart>(GetParam(), TitleLoadSteps(GetParam()));
    const LowRateDrawing lowRate;
    RunGameFromTitle(
        FrameClockedParts(wl::kSecondsPerFrame), wl::kFrameLimit,
        [] { RegisterService(&CreateOnHeap<wl::WalkerLockScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) {
            AddProgressSave(files, wl::kSave,
                            {DemoMissionData::kDeliveryId, DemoMissionData::kLapRaceId, DemoMissionData::kChaseId}, 0,
                            {wl::kOnFoot});
        });
    const std::string where = wl::s_walkerLockStart->WhereItStands();
    wl::s_walkerLockStart.reset();

    const wl::WalkerLockSeen& run = wl::s_walkerLock;
    ASSERT_EQ(run.m_phase, wl::EPhase_Done) << where;
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time; " << run.m_stood;
    // On foot running, its walker's entry on the characters' list; the right button locks on to it.
    ASSERT_NE(run.m_walker, nullptr) << "the walker's entry on the characters' target list";
    EXPECT_TRUE(run.m_runningAtLock);
    EXPECT_EQ(run.m_aimKind, ETargetKind_BlipTarget1);
    EXPECT_TRUE(run.m_aimAtWalker) << "the lock-on names the walker's entry";
    // On foot completed: the walker's entry is gone from the list and from the player's aim.
    EXPECT_EQ(run.m_statusAfter, wl::kStatusCompleted);
    EXPECT_FALSE(run.m_listedWalkerAfter) << run.m_listedAfter << " entries after, " << run.m_listedBefore << " before";
    EXPECT_LT(run.m_listedAfter, run.m_listedBefore);
    EXPECT_FALSE(run.m_aimAtWalkerAfter) << "the player's aim let go of the walker";
    // Back where the walker stood, the right button no longer picks it.
    EXPECT_TRUE(run.m_lockedAgain);
    EXPECT_TRUE(run.m_seatedAgain);
    EXPECT_FALSE(run.m_aimAtWalkerAgain);
}

INSTANTIATE_TEST_SUITE_P(Eras, WalkerLockOnRun, testing::Values(ETitleEra_Then, ETitleEra_Now),
                         [](const testing::TestParamInfo<ETitleEra>& era) { return TitleEraName(era.param); });
