// The demo game run through Delivery's clock on the keys alone, from a new profile. F gets the player
// out of the red car and W, A, S, D walk it onto Delivery's marker: the mission starts, its clock
// shows 90 s with the label "TIME" and counts down, and its first bar, labelled "CONDITION", follows
// the car. The player walks round to the car's door and F gets it in: the mission timer still reads
// 90 s less the world steps since the start at 120 a second, and the HUD's clock reads the same; the
// bar shows the car's condition as the HUD item reads it. The player sits still at the wheel: a
// minute in the clock still keeps to the steps, at 0 the retry prompt opens (the mission's one time
// limit), and the prompt left to run out fails Delivery: it ends and is offered again.
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/MissionInstance.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/WalkOnKeys.h"
#include "ui/hud/HudGauge.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/MissionTimer.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"
#include "tools/content/DemoMissionData.h"
#include "missions/progress/MissionProgressTreeService.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>

namespace delivery_clock_run
{
constexpr double kSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kFrameLimit = "9000";
constexpr int32_t kStepsPerSecond = 120;
constexpr int32_t kDelivery = DemoMissionData::kDeliveryId;
constexpr int32_t kStatusRunning = MissionProgressTreeService::EStatus_InProgress;
constexpr int32_t kStatusAvailable = 1;
/// The retry prompt's 8 s before the failure stands.
constexpr int32_t kPromptSteps = 8 * 120;
constexpr float kClockSeconds = 90.0f;
/// The HUD items of the "Now" era the demo plays in: the clock's background group and label, the
/// first bar's background group, label and bar, and the retry prompt.
constexpr int32_t kClockGroup = 9;
constexpr int32_t kClockLabel = 64;
constexpr int32_t kBarGroup = 5;
constexpr int32_t kBarLabel = 91;
constexpr int32_t kBar = 95;
constexpr int32_t kPromptItem = 87;
/// Delivery's start (its marker).
constexpr float kStartX = 4.0f;
constexpr float kStartZ = -420.0f;
constexpr float kAtPlace = 1.0f;
constexpr int32_t kTap = 8;
constexpr int32_t kSettleSteps = 120;
/// The clock is read once more this long after the start, the player sitting still.
constexpr int32_t kSittingReadAt = 60 * kStepsPerSecond;
/// Each phase ends within this; sitting until the prompt within the clock and a few seconds more.
constexpr int32_t kPhaseLimit = 20 * kStepsPerSecond;
constexpr int32_t kSitLimit = 100 * kStepsPerSecond;
constexpr float kStandingSpeed = 0.2f;

enum EPhase
{
    EPhase_Settle,
    EPhase_GetOut,
    EPhase_ToMarker,
    EPhase_ToDoor,
    EPhase_GetIn,
    EPhase_Sit,
    EPhase_Prompt,
    EPhase_Done,
};

/// The clock at one moment: the mission timer, the steps since the mission started, and the HUD's
/// minutes, seconds and hundredths in seconds.
struct ClockReading
{
    bool m_taken = false;
    int32_t m_steps = -1;
    float m_timer = -1.0f;
    float m_hud = -1.0f;
    bool m_shown = false;
    bool m_counting = false;
};

struct ClockSeen
{
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    // At the start, at the wheel and a minute in.
    ClockReading m_atStart;
    ClockReading m_atWheel;
    ClockReading m_sitting;
    // The HUD as Delivery started.
    bool m_clockGroup = false;
    bool m_clockLabelShown = false;
    std::string m_clockLabel;
    bool m_barGroup = false;
    bool m_barLabelShown = false;
    std::string m_barLabel;
    // At the wheel.
    bool m_atTheWheel = false;
    bool m_barAttached = false;
    int32_t m_barValue = -1;
    float m_carCondition = -1.0f;
    // The end of the clock.
    int32_t m_stepsToPrompt = -1;
    float m_timerAtPrompt = -1.0f;
    int32_t m_statusAtPrompt = -1;
    bool m_stillSeated = false;
    int32_t m_statusAfter = -1;
    int32_t m_promptToEnd = -1;
    /// While the prompt stands: the steps it stood, and the most the timer and the HUD's clock read
    /// (either way from 0).
    int32_t m_promptSteps = 0;
    float m_promptTimerMost = 0.0f;
    float m_promptHudMost = 0.0f;
    bool m_insideMissionAfter = true;
};
ClockSeen s_clock;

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

OverlayManager* Overlays()
{
    return GetService<OverlayManager>(EService_OverlayManager);
}

HudItemSet* Hud()
{
    OverlayManager* const overlays = Overlays();
    return overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
}

MissionTimer* Clock()
{
    return GetService<MissionTimer>(EWorldService_MissionTimer);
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

/// The text item's text and whether it shows.
void ReadLabel(int32_t id, bool& shown, std::string& text)
{
    OverlayManager* const overlays = Overlays();
    const OverlayItem* const item = overlays != nullptr ? overlays->GetOverlaySet().FindText(id) : nullptr;
    shown = item != nullptr && item->m_visible;
    text = item != nullptr ? item->Argument(0).GetText() : "";
}

bool GroupShown(int32_t group)
{
    OverlayManager* const overlays = Overlays();
    return overlays != nullptr && overlays->GetOverlaySet().IsGroupVisible(group);
}

/// The number the retry prompt shows, or -1 while it is hidden.
int32_t PromptShows()
{
    OverlayManager* const overlays = Overlays();
    const HudItemSet* const hud = Hud();
    const OverlayItem* const item = overlays != nullptr ? overlays->GetOverlaySet().FindItem(kPromptItem) : nullptr;
    return hud != nullptr && item != nullptr && item->m_visible ? hud->GetItemValue(kPromptItem) : -1;
}

ClockReading ReadClock(int32_t stepsSinceStart)
{
    ClockReading reading;
    const MissionTimer* const clock = Clock();
    const HudItemSet* const hud = Hud();
    if (clock == nullptr || hud == nullptr)
        return reading;
    reading.m_taken = true;
    reading.m_steps = stepsSinceStart;
    reading.m_timer = clock->GetValue();
    reading.m_shown = clock->IsShown();
    reading.m_counting = !clock->IsStopped() && !clock->IsCountingUp();
    float parts[3] = {};
    for (int32_t i = 0; i < 3; ++i)
        if (const HudGauge* gauge = hud->GetTimerGauge(i))
            parts[i] = gauge->GetValue();
    reading.m_hud = parts[0] * 60.0f + parts[1] + parts[2] * 0.01f;
    return reading;
}

class ClockScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ClockSeen& run = s_clock;
        SessionController* const session = PlaySession();
        CharacterInterface* const player = Player();
        if (session == nullptr || player == nullptr || run.m_phase == EPhase_Done ||
            session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        if (run.m_phase != EPhase_Settle && in > (run.m_phase == EPhase_Sit ? kSitLimit : kPhaseLimit))
        {
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        const Vector4 at = player->GetPositionValue();
        switch (run.m_phase)
        {
        case EPhase_Settle:
            // Delivery is open from the first step: its car stands at the kerb.
            if (steps >= kSettleSteps && DeliveryCar() != nullptr)
            {
                EmptyTheStreets();
                NextScriptPhase(run, steps, EPhase_GetOut);
            }
            break;
        case EPhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, m_f, in < kTap);
            if (in >= kTap && player->GetState() == ECharacterState_OnFoot)
                NextScriptPhase(run, steps, EPhase_ToMarker);
            break;
        case EPhase_ToMarker:
            ToMarker(at, steps);
            break;
        case EPhase_ToDoor:
            // Past the car's rear corner on its wheel side (+x), beside the door, then at the door;
            // a car pushed along the kerb is followed from its rear corner again once it stands.
            if (VehicleBody* const car = DeliveryCar();
                car != nullptr && m_doorWalk.Step(m_walk, at, *car, kStandingSpeed))
                NextScriptPhase(run, steps, EPhase_GetIn);
            break;
        case EPhase_GetIn:
            GetIn(*player, steps, in);
            break;
        case EPhase_Sit:
            Sit(*player, steps);
            break;
        case EPhase_Prompt:
            Prompt(steps, in);
            break;
        case EPhase_Done:
            break;
        }
    }

private:
    /// On foot onto Delivery's marker; the clock, its bar and their labels as the mission starts.
    void ToMarker(const Vector4& at, int32_t steps)
    {
        ClockSeen& run = s_clock;
        const bool running = Status(kDelivery) == kStatusRunning;
        WalkTowardOnKeys(m_walk, at, Vector4{kStartX, at.y, kStartZ, 1.0f},
                         !running && FlatDistance(at, kStartX, kStartZ) > kAtPlace * 0.5f);
        if (running)
        {
            WalkTowardOnKeys(m_walk, at, at, false);
            m_clockFrom = steps;
            run.m_atStart = ReadClock(0);
            run.m_clockGroup = GroupShown(kClockGroup);
            ReadLabel(kClockLabel, run.m_clockLabelShown, run.m_clockLabel);
            run.m_barGroup = GroupShown(kBarGroup);
            ReadLabel(kBarLabel, run.m_barLabelShown, run.m_barLabel);
            NextScriptPhase(run, steps, EPhase_ToDoor);
        }
    }

    void GetIn(const CharacterInterface& player, int32_t steps, int32_t in)
    {
        ClockSeen& run = s_clock;
        HoldScriptedKey(DemoKeys::kF, m_f, in < kTap);
        VehicleBody* const car = DeliveryCar();
        if (in >= kTap && car != nullptr && player.GetState() == ECharacterState_Seated &&
            player.GetCurrentVehicle() == car)
        {
            run.m_atTheWheel = true;
            run.m_atWheel = ReadClock(steps - m_clockFrom);
            const HudItemSet* const hud = Hud();
            run.m_barAttached = hud != nullptr && hud->IsItemAttached(kBar);
            run.m_barValue = hud != nullptr ? hud->GetItemValue(kBar) : -1;
            run.m_carCondition = 1.0f - car->GetDamage();
            NextScriptPhase(run, steps, EPhase_Sit);
        }
        else if (in >= 4 * kTap && player.GetState() == ECharacterState_OnFoot)
        {
            // The car moved off as the player reached for it: round to its door again.
            m_doorWalk.Restart();
            NextScriptPhase(run, steps, EPhase_ToDoor);
        }
    }

    /// At the wheel with every key let go, until the clock runs out and the prompt opens.
    void Sit(const CharacterInterface& player, int32_t steps)
    {
        ClockSeen& run = s_clock;
        if (!run.m_sitting.m_taken && steps - m_clockFrom >= kSittingReadAt)
            run.m_sitting = ReadClock(steps - m_clockFrom);
        if (PromptShows() >= 0)
        {
            run.m_stepsToPrompt = steps - m_clockFrom;
            run.m_timerAtPrompt = Clock() != nullptr ? Clock()->GetValue() : -1.0f;
            run.m_statusAtPrompt = Status(kDelivery);
            run.m_stillSeated = player.GetState() == ECharacterState_Seated;
            NextScriptPhase(run, steps, EPhase_Prompt);
        }
    }

    void Prompt(int32_t steps, int32_t in)
    {
        ClockSeen& run = s_clock;
        // The clock stands still at 0 while the prompt stands.
        if (PromptShows() >= 0)
        {
            const ClockReading reading = ReadClock(steps - m_clockFrom);
            ++run.m_promptSteps;
            run.m_promptTimerMost = std::max(run.m_promptTimerMost, std::fabs(reading.m_timer));
            run.m_promptHudMost = std::max(run.m_promptHudMost, std::fabs(reading.m_hud));
        }
        // No retry: the prompt runs out and Delivery ends as failed.
        if (const int32_t status = Status(kDelivery); status != kStatusRunning)
        {
            run.m_statusAfter = status;
            run.m_promptToEnd = in;
            const MissionProgressTree* const tree = MissionProgressTree::Get();
            run.m_insideMissionAfter = tree == nullptr || tree->IsInsideMission();
            Finish(steps);
        }
    }
    void Finish(int32_t steps)
    {
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
        FinishScript(s_clock, steps, EPhase_Done);
    }

    WalkKeys m_walk;
    int32_t m_lastStep = -1;
    int32_t m_clockFrom = 0;
    DriverDoorWalk m_doorWalk;
    bool m_f = false;
};

/// The clock's value `steps` world steps after the start.
float Expected(int32_t steps)
{
    return kClockSeconds - float(steps) / float(kStepsPerSecond);
}

/// The HUD's clock is compared once it has had time to take the timer: not on the start's step.
void ExpectClockKeepsToTheSteps(const ClockReading& reading, const char* when, bool hudToo = true)
{
    ASSERT_TRUE(reading.m_taken) << when;
    EXPECT_TRUE(reading.m_shown) << when;
    EXPECT_TRUE(reading.m_counting) << when << ": counting down";
    // The script sees the start up to one frame (two steps) after the mission's own update.
    EXPECT_LE(reading.m_timer, Expected(reading.m_steps) + 1e-3f) << when;
    EXPECT_GE(reading.m_timer, Expected(reading.m_steps + 2) - 1e-3f) << when;
    // The HUD takes the clock every fourth frame.
    if (hudToo)
    {
        EXPECT_NEAR(reading.m_hud, reading.m_timer, 8.0f / float(kStepsPerSecond) + 0.011f) << when << ": the HUD";
    }
}
} // namespace delivery_clock_run

TEST(DeliveryClockRun, TheClockCountsDownBesideTheCarsConditionAndAtZeroDeliveryFails)
{
    using namespace delivery_clock_run;
    s_clock = ClockSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kSecondsPerFrame), kFrameLimit,
                        [] { RegisterService(&CreateOnHeap<ClockScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();

    const ClockSeen& run = s_clock;
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_EQ(run.m_phase, EPhase_Done);
    // As Delivery started: the clock and the first bar with their labels.
    ExpectClockKeepsToTheSteps(run.m_atStart, "at the start", false);
    EXPECT_TRUE(run.m_clockGroup) << "the clock's background";
    EXPECT_TRUE(run.m_clockLabelShown);
    EXPECT_EQ(run.m_clockLabel, "TIME");
    EXPECT_TRUE(run.m_barGroup) << "the first bar's background";
    EXPECT_TRUE(run.m_barLabelShown);
    EXPECT_EQ(run.m_barLabel, "CONDITION");
    // At the wheel.
    ASSERT_TRUE(run.m_atTheWheel);
    ExpectClockKeepsToTheSteps(run.m_atWheel, "at the wheel");
    EXPECT_GT(run.m_atWheel.m_steps, kStepsPerSecond) << "the walk to the door took time";
    EXPECT_TRUE(run.m_barAttached) << "the bar follows the car";
    EXPECT_EQ(run.m_barValue, int32_t(run.m_carCondition * 100.0f + 1e-4f)) << "the car's condition";
    ExpectClockKeepsToTheSteps(run.m_sitting, "a minute in");
    // At 0 the prompt; left to run out, Delivery fails.
    EXPECT_GE(run.m_stepsToPrompt, 90 * kStepsPerSecond);
    EXPECT_LE(run.m_stepsToPrompt, 90 * kStepsPerSecond + 2);
    EXPECT_LE(run.m_timerAtPrompt, 0.0f);
    EXPECT_GE(run.m_timerAtPrompt, -2.0f / float(kStepsPerSecond));
    EXPECT_EQ(run.m_statusAtPrompt, kStatusRunning) << "the prompt offers the retry";
    EXPECT_GT(run.m_promptSteps, kStepsPerSecond) << "the prompt stood a while";
    EXPECT_LE(run.m_promptTimerMost, 2.0f / float(kStepsPerSecond)) << "the timer stands still under the prompt";
    EXPECT_LE(run.m_promptHudMost, 0.02f) << "the HUD's clock stands at 0 under the prompt";
    EXPECT_TRUE(run.m_stillSeated) << "the player sat still at the wheel";
    // The prompt ran out: the failure ends the mission and the tree offers Delivery again.
    EXPECT_NEAR(run.m_promptToEnd, kPromptSteps, 4);
    EXPECT_EQ(run.m_statusAfter, kStatusAvailable);
    EXPECT_FALSE(run.m_insideMissionAfter);
}
