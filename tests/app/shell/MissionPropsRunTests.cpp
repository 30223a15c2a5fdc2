// The demo game run from a save made after the chase (Delivery, the lap race and the chase completed):
// the progress tree opens On foot, whose three targets stand as props on the inner kerb of the east
// road while it waits for the player at its start. The player turns the car round on the keys,
// drives east along the south side and north up the east side until On foot has come in, turns
// round over the outer pavement, drives back south and into the northmost target: that target's
// gadget hears its prop knocked or shattered, the other two stand. Free roam has taken over the sign
// ahead of the start by its name in the level's named record table.
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "missions/entities/AnimatedPropInstance.h"
#include "missions/entities/GadgetInstance.h"
#include "missions/files/MissionInstance.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TutorialBoxKeys.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/SimulationSeams.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kPropsSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kPropsFrames = "9000";
constexpr int32_t kPropsSettleSteps = 60;
constexpr int32_t kPropsPhaseLimit = 4000;
constexpr int32_t kOnFoot = DemoMissionData::kOnFootId;
constexpr int32_t kPropsFreeRoam = DemoMissionData::kBaseMissionId;
constexpr const char* kPropsSave = "after_the_chase";
constexpr int32_t kTargets = 3;
/// The targets on the east road's inner kerb (data-src/Missions/OnFoot.txt).
constexpr float kTargetX = 417.0f;
constexpr float kTargetZ[kTargets] = {-390.0f, -378.0f, -366.0f};
/// The turn on the south side, the run east on its inner lane, and the speeds of each. The car turns
/// round to the left, over the outer pavement: the inner pavement east of the start holds the demo's
/// parked vehicles (the truck's trailer stands across it 12 m east), and a turn to the right over it
/// ends facing that trailer's side.
constexpr float kTurnAimX = 60.0f;
constexpr float kTurnAimZ = -427.0f;
constexpr float kLaneZ = -421.0f;
constexpr float kLaneCarrot = 30.0f;
constexpr float kCornerX = 390.0f;
/// The east road's lanes: north up the outer one, south down the one beside the inner kerb.
constexpr float kNorthCornerX = 380.0f;
constexpr float kNorthLaneX = 427.0f;
constexpr float kSouthLaneX = 422.0f;
/// The northmost target, rammed from the north; the car swerves off east past the other two.
constexpr int32_t kRammed = 2;
constexpr float kSwerveX = 434.0f;
constexpr float kTurnSpeed = 6.0f;
constexpr float kRunSpeed = 22.0f;
constexpr float kRamSpeed = 12.0f;
constexpr int32_t kAfterHitSteps = 120;

struct PropsSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_TurnRound,
        EPhase_RunEast,
        EPhase_RunNorth,
        EPhase_Lane,
        EPhase_TurnSouth,
        EPhase_RunSouth,
        EPhase_Ram,
        EPhase_After,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    int32_t m_found = 0;
    /// Where the car was when On foot came in.
    Vector4 m_foundAt{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_standing = 0;
    float m_placementError = -1.0f;
    int32_t m_hitStep = -1;
    int32_t m_firstEvent = 0;
    int32_t m_otherEvents = 0;
    bool m_othersActive = false;
    bool m_signTaken = false;
    Vector4 m_signAt{0.0f, 0.0f, 0.0f, 1.0f};
};
PropsSeen s_props;

/// The mission's gadgets in actor order.
int32_t FindGadgets(GadgetInstance* (&out)[kTargets])
{
    auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    MissionInstance* const mission = missions != nullptr ? missions->FindActiveMission(kOnFoot) : nullptr;
    int32_t found = 0;
    for (uint32_t i = 0; mission != nullptr && i < mission->Actors().InstanceCount() && found < kTargets; ++i)
        if (auto* const gadget = dynamic_cast<GadgetInstance*>(mission->Actors().GetInstance(int32_t(i))))
            out[found++] = gadget;
    return found;
}

class PropsScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        // On foot opens with a tutorial box that holds the world until it is read.
        m_tutorial.OnFrame();
        PropsSeen& run = s_props;
        SessionController* const session = PlaySession();
        GameWorld* const world = GameWorld::Get();
        PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
        CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
        if (session == nullptr || character == nullptr || run.m_phase == PropsSeen::EPhase_Done)
            return;
        if (m_car == nullptr)
            m_car = character->GetCurrentVehicle();
        if (m_car == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kPropsPhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        Matrix44 matrix;
        m_car->GetMatrix(matrix);
        const float speed = std::fabs(m_car->GetSpeed());
        WatchOnFootComeIn(matrix);
        switch (run.m_phase)
        {
        case PropsSeen::EPhase_Settle:
            if (steps < kPropsSettleSteps)
                break;
            EmptyTheStreets();
            NextScriptPhase(run, steps, PropsSeen::EPhase_TurnRound);
            break;
        case PropsSeen::EPhase_TurnRound:
            Drive(matrix, kTurnAimX, kTurnAimZ, kTurnSpeed, speed);
            if (matrix.m_rows[2].x > 0.9f)
                NextScriptPhase(run, steps, PropsSeen::EPhase_RunEast);
            break;
        case PropsSeen::EPhase_RunEast:
            // Onto the inner lane within 30 m: the outer pavement further east passes free roam's
            // garage doors, whose check opens the vehicle editor.
            Drive(matrix, std::fmin(matrix.m_rows[3].x + kLaneCarrot, kNorthCornerX + 40.0f), kLaneZ, kRunSpeed, speed);
            if (matrix.m_rows[3].x > kNorthCornerX)
                NextScriptPhase(run, steps, PropsSeen::EPhase_RunNorth);
            break;
        case PropsSeen::EPhase_RunNorth:
            // Round the corner and north up the east side until On foot has come in.
            Drive(matrix, kNorthLaneX, matrix.m_rows[3].z + 40.0f,
                  matrix.m_rows[3].z < kLaneZ + 40.0f ? kRamSpeed : kRunSpeed, speed);
            if (run.m_found == kTargets)
                NextScriptPhase(run, steps, PropsSeen::EPhase_Lane);
            break;
        case PropsSeen::EPhase_Lane:
            Lane(matrix, speed, steps);
            break;
        case PropsSeen::EPhase_TurnSouth:
            // Round to the right, over the outer pavement.
            Drive(matrix, m_turnAim.x, m_turnAim.z, kTurnSpeed, speed);
            if (matrix.m_rows[2].z < -0.9f)
                NextScriptPhase(run, steps, PropsSeen::EPhase_RunSouth);
            break;
        case PropsSeen::EPhase_RunSouth:
            Drive(matrix, kSouthLaneX, matrix.m_rows[3].z - 30.0f, kRunSpeed, speed);
            if (matrix.m_rows[3].z < kTargetZ[kRammed] + 60.0f)
                NextScriptPhase(run, steps, PropsSeen::EPhase_Ram);
            break;
        case PropsSeen::EPhase_Ram:
            Drive(matrix, kTargetX, kTargetZ[kRammed], kRamSpeed, speed);
            if (Knocked(*m_gadgets[kRammed]))
            {
                run.m_hitStep = steps;
                NextScriptPhase(run, steps, PropsSeen::EPhase_After);
            }
            break;
        case PropsSeen::EPhase_After:
            After(speed, steps, in);
            break;
        case PropsSeen::EPhase_Done:
            break;
        }
    }

private:
    /// The progress tree brings On foot in as the player comes near it: its targets, where they
    /// stand and its sign, once all are found.
    void WatchOnFootComeIn(const Matrix44& matrix)
    {
        PropsSeen& run = s_props;
        if (run.m_found < kTargets && run.m_phase != PropsSeen::EPhase_Settle)
        {
            run.m_found = FindGadgets(m_gadgets);
            if (run.m_found == kTargets)
            {
                run.m_foundAt = matrix.m_rows[3];
                WatchPlacements();
                WatchSign();
            }
        }
    }

    /// Slowly along the northbound lane, straight.
    void Lane(const Matrix44& matrix, float speed, int32_t steps)
    {
        Drive(matrix, kNorthLaneX, matrix.m_rows[3].z + 20.0f, kTurnSpeed, speed);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > kTurnSpeed + 1.0f);
        if (std::fabs(matrix.m_rows[3].x - kNorthLaneX) < 1.0f && matrix.m_rows[2].z > 0.98f &&
            speed < kTurnSpeed + 1.0f)
        {
            m_turnAim = matrix.m_rows[3].Add3(Vector4{8.0f, 0.0f, -10.0f, 0.0f});
            NextScriptPhase(s_props, steps, PropsSeen::EPhase_TurnSouth);
        }
    }

    /// Brakes on, off east away from the kerb: the car stops short of the other targets.
    void After(float speed, int32_t steps, int32_t in)
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > 0.5f);
        SteerOnKeysTowards(*m_car, kSwerveX, kTargetZ[kRammed] - 10.0f, m_left, m_right);
        if (in >= kAfterHitSteps)
            Finish(steps);
    }

    static bool Knocked(const GadgetInstance& gadget) { return gadget.IsInState1() || gadget.IsInState2(); }

    /// Each target stands as a prop of its own where the mission places it.
    /// Free roam's animated prop: found by its name, active, and its set streamed in.
    static void WatchSign()
    {
        auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
        MissionInstance* const mission = missions != nullptr ? missions->FindActiveMission(kPropsFreeRoam) : nullptr;
        for (uint32_t i = 0; mission != nullptr && i < mission->Actors().InstanceCount(); ++i)
            if (auto* const sign = dynamic_cast<AnimatedPropInstance*>(mission->Actors().GetInstance(int32_t(i))))
            {
                s_props.m_signTaken = sign->IsFound() && sign->IsActive() && sign->IsStreamedIn();
                s_props.m_signAt = sign->GetPosition();
            }
    }
    void WatchPlacements()
    {
        PropsSeen& run = s_props;
        run.m_placementError = 0.0f;
        for (int32_t i = 0; i < kTargets; ++i)
        {
            const GadgetInstance& gadget = *m_gadgets[i];
            if (gadget.IsActive() && !gadget.GetProp().IsNull())
                ++run.m_standing;
            const Vector4 at = gadget.GetPosition();
            run.m_placementError = std::fmax(run.m_placementError, std::hypot(at.x - kTargetX, at.z - kTargetZ[i]));
        }
    }

    void Drive(const Matrix44& matrix, float x, float z, float cruise, float speed)
    {
        (void)matrix;
        HoldScriptedKey(DemoKeys::kUp, m_up, speed < cruise);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > cruise + 4.0f);
        SteerOnKeysTowards(*m_car, x, z, m_left, m_right);
    }

    void Finish(int32_t steps)
    {
        PropsSeen& run = s_props;
        if (FindGadgets(m_gadgets) == kTargets)
        {
            run.m_firstEvent = m_gadgets[kRammed]->GetLastPropEvent();
            run.m_otherEvents = m_gadgets[0]->GetLastPropEvent() + m_gadgets[1]->GetLastPropEvent();
            run.m_othersActive = !m_gadgets[0]->GetProp().IsNull() && !m_gadgets[1]->GetProp().IsNull();
        }
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
        FinishScript(run, steps, PropsSeen::EPhase_Done);
    }

    /// The point behind and right of the car that the turn south steers round to.
    Vector4 m_turnAim{0.0f, 0.0f, 0.0f, 1.0f};
    VehicleBody* m_car = nullptr;
    TutorialBoxKeys m_tutorial;
    GadgetInstance* m_gadgets[kTargets] = {};
    bool m_up = false;
    bool m_down = false;
    bool m_left = false;
    bool m_right = false;
};
} // namespace

TEST(MissionPropsRun, OnFootsTargetsStandOnTheEastRoadAndTheFirstFallsWhenTheCarHitsIt)
{
    s_props = PropsSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    PlatformParts parts = FrameClockedParts(kPropsSecondsPerFrame);
    StartWithSave(parts, kPropsSave);
    RunGameOverDemoTree(
        std::move(parts), kPropsFrames,
        [] { RegisterService(&CreateOnHeap<PropsScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) {
            AddProgressSave(files, kPropsSave, {11, 12, 13}, 0, {kOnFoot});
        });
    LevelData::Get().Reset();

    EXPECT_EQ(s_props.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_EQ(s_props.m_found, kTargets) << "the save's progress opened On foot with its three gadgets";
    EXPECT_GT(s_props.m_foundAt.z, kTargetZ[kRammed]) << "On foot came in north of its targets, as the car neared it";
    EXPECT_EQ(s_props.m_standing, kTargets) << "each stands as a prop of its own";
    EXPECT_LT(s_props.m_placementError, 0.05f) << "where the mission places them";
    ASSERT_GT(s_props.m_hitStep, 0) << "the car knocked the northmost target";
    EXPECT_TRUE(s_props.m_firstEvent == 1 || s_props.m_firstEvent == 2) << s_props.m_firstEvent;
    EXPECT_EQ(s_props.m_otherEvents, 0) << "the other two heard nothing";
    EXPECT_TRUE(s_props.m_othersActive) << "and still stand";
    EXPECT_TRUE(s_props.m_signTaken) << "free roam took the sign over by its name";
    EXPECT_NEAR(s_props.m_signAt.x, -36.0f, 0.01f);
    EXPECT_NEAR(s_props.m_signAt.z, -409.0f, 0.01f);
}
