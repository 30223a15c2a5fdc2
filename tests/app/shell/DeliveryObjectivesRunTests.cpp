// The demo game run with Delivery loaded beside the level's own mission: its car's objective is
// started as its start wire will start it, and the car shows on the minimap with an arrow above it;
// the player gets out of the red car, walks to Delivery's car and gets in on the keys, and the
// drop-off's objective shows a green icon labelled with its description and a spinning ring at the
// north side; the mission timer is set to 90 s counting down as its clock nodes set it, and the HUD
// reads 1:30.00, then 1:20.
#include "core/app/CharacterInterface.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/ingame/LevelServices.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/nodes/hud/ObjectiveControlNode.h"
#include "missions/world/BlipManager.h"
#include "render/services/DrawRequest.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/WalkOnKeys.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/HudGauge.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/MissionTimer.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Frame length handed to FrameClockedParts, so the game advances by 1/60 s a frame whatever the
// real time taken.
constexpr double kObjectivesSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kObjectivesFrames = "4000";
constexpr int32_t kObjectivesSettleSteps = 60;
// Limit for each phase, in world steps. It must stay above the longest phase: the clock's takes 10
// steps, then 1200, then eight more updates, which leaves under 300 steps to spare.
constexpr int32_t kObjectivesPhaseLimit = 1500;
constexpr int32_t kObjectivesShowSteps = 30;
constexpr int32_t kObjectivesStandSteps = 30;
constexpr int32_t kObjectivesDelivery = DemoMissionData::kDeliveryId;
// 10 s at 120 world steps a second, which takes the timer from 90 to 80, the 1:20 the test expects
// at the end.
constexpr int32_t kObjectivesClockSteps = 1200;
// The z of the first leg of the walk. The player goes along it until level with the car's side,
// and only then turns up towards the door.
constexpr float kObjectivesRoadZ = -422.0f;
/// How far out from the car's side the walk to its door keeps.
constexpr float kObjectivesOutFromSide = 1.5f;
/// Where the drop-off point lies.
constexpr Vector4 kObjectivesDropOff{0.0f, 0.5f, 424.0f, 1.0f};

// What the script saw, kept outside the script because the test reads it after the run, when it
// has no hold on the script object. The observed values start out as failing ones, so a phase that
// was never reached fails its expectations.
struct ObjectivesSeen
{
    // Run strictly in this order. The number is what m_failedPhase records, so a failed test
    // printing 5 means the walk to the door ran out of time; a phase added in the middle shifts
    // the later numbers.
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Load,
        EPhase_CarObjective,
        EPhase_GetOut,
        EPhase_ToRoad,
        EPhase_ToDoor,
        EPhase_GetIn,
        EPhase_DropOffObjective,
        EPhase_Clock,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    // Stays -1 unless a phase overruns kObjectivesPhaseLimit.
    int32_t m_failedPhase = -1;
    bool m_nodesFound = false;
    // The car's objective.
    bool m_carElement = false;
    bool m_carMarker = false;
    bool m_carMarkerStill = false;
    // In the car, the drop-off's objective.
    bool m_atTheWheel = false;
    bool m_dropOffElement = false;
    std::string m_dropOffLabel;
    bool m_dropOffMarker = false;
    // Radians turned between the two marker reads, signed by direction; the test compares its size
    // only.
    float m_dropOffTurn = 0.0f;
    // The clock.
    float m_readOut[3] = {-1.0f, -1.0f, -1.0f};
    // Minutes, seconds and hundredths, as in m_readOut, taken after the clock has run and been
    // stopped again.
    float m_readOutLater[3] = {-1.0f, -1.0f, -1.0f};
};
ObjectivesSeen s_objectives;

// Null until the world, its first player and that player's character all exist; Update skips its
// turn while it is.
CharacterInterface* ObjectivesPlayer()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    return player != nullptr ? player->GetCharacter() : nullptr;
}

// Null until the requested mission has become active, which is why the load phase keeps asking.
MissionInstance* ObjectivesDelivery()
{
    MissionSystem* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    return missions != nullptr ? missions->FindActiveMission(kObjectivesDelivery) : nullptr;
}

// The service is looked up by its base type, and the unchecked cast to reach BuildMarkerRequests
// holds only while the registered object really is a BlipManager.
BlipManager* ObjectivesBlips()
{
    return static_cast<BlipManager*>(GetService<BlipManagerService>(EWorldService_BlipManager));
}

// Leaves y out, so a marker floating high above a place, or a player standing lower than the car's
// origin, still counts as being there.
float ObjectivesFlatDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// An element of the kind the HUD screen took this frame within 1 m of the place.
bool ObjectivesHudShowsElementAt(int32_t kind, const Vector4& place)
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    HudScreen* const screen = overlays != nullptr ? overlays->GetHudScreen() : nullptr;
    HudElementRecord element;
    // GetElementAt returning false ends the list, and without a screen the loop does not run at
    // all, so the answer is then false.
    for (int32_t n = 0; screen != nullptr && screen->GetElementAt(n, element); ++n)
        if (element.m_kind == kind && ObjectivesFlatDistance(element.m_position, place) < 1.0f)
            return true;
    return false;
}

/// The label of the first element of the kind the HUD screen took this frame within 1 m of the
/// place, narrowed; empty when it has none.
std::string ObjectivesHudLabelAt(int32_t kind, const Vector4& place)
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    HudScreen* const screen = overlays != nullptr ? overlays->GetHudScreen() : nullptr;
    HudElementRecord element;
    for (int32_t n = 0; screen != nullptr && screen->GetElementAt(n, element); ++n)
    {
        // The first element that matches decides, even if its label is empty; later ones at the
        // same place are not looked at.
        if (element.m_kind != kind || ObjectivesFlatDistance(element.m_position, place) >= 1.0f)
            continue;
        std::string label;
        // Each UTF-16 unit is cut down to one char, which keeps plain ASCII text such as the
        // expected description intact but would garble anything else.
        for (const char16_t* c = element.m_label; c != nullptr && *c != u'\0'; ++c)
            label.push_back(char(*c));
        return label;
    }
    return {};
}

/// The marker draw above the place (within 1 m across, higher than it), or null.
const DrawRequest* ObjectivesMarkerAbove(const DrawRequest* requests, int32_t count, const Vector4& place)
{
    // Row 3 of a draw's matrix is its position. The result points into the caller's array, so it
    // is good only as long as that array is.
    for (int32_t i = 0; i < count; ++i)
        if (ObjectivesFlatDistance(requests[i].m_world.m_rows[3], place) < 1.0f &&
            requests[i].m_world.m_rows[3].y > place.y)
            return &requests[i];
    return nullptr;
}

// Registered in place of the countdown service, so the game itself calls Update and drives the
// script. Each update does one turn of the current phase; the nodes and the car found while
// loading are used by all the later phases, which therefore must not run before it.
class ObjectivesScript final : public CountdownTimer
{
public:
    void Update() override
    {
        // The base class still has to do its own work, since this object stands in for the real
        // service.
        CountdownTimer::Update();
        ObjectivesSeen& run = s_objectives;
        SessionController* const session = PlaySession();
        CharacterInterface* const player = ObjectivesPlayer();
        if (session == nullptr || player == nullptr || run.m_phase == ObjectivesSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        // Checked before the phase's own work, so an overrun ends the script at once with the keys
        // let go, rather than leaving the game to play on to the frame limit.
        if (in > kObjectivesPhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        Vector4 at;
        player->GetPosition(at);
        switch (run.m_phase)
        {
        case ObjectivesSeen::EPhase_Settle:
            if (steps < kObjectivesSettleSteps)
                break;
            EmptyTheStreets();
            // The request only asks for the mission; the next phase waits for it. Without a
            // spooler nothing is requested, and the run then shows up as a timeout in the load
            // phase.
            if (SpoolableResourceManager* const spooler = GetSpooler())
            {
                const SpoolPosition position{at.x, at.z};
                spooler->RequestEntity(EResourceKind_Mission, kObjectivesDelivery, &position, ERequestMode_Pinned);
            }
            NextScriptPhase(run, steps, ObjectivesSeen::EPhase_Load);
            break;
        case ObjectivesSeen::EPhase_Load:
            if (FindTheObjectives())
            {
                run.m_nodesFound = true;
                // The mission's start wire starts the car's objective.
                m_toCar->Start();
                NextScriptPhase(run, steps, ObjectivesSeen::EPhase_CarObjective);
            }
            break;
        case ObjectivesSeen::EPhase_CarObjective:
            if (in >= kObjectivesShowSteps)
            {
                // Read once, after 30 steps for the HUD and radar to take up the objective. The
                // script moves on whatever it finds, so a missing element or marker fails its own
                // expectation and not the phase.
                const Vector4 car = CarPosition();
                run.m_carElement = ObjectivesHudShowsElementAt(EHudElementKind_Vehicle, car);
                DrawRequest requests[BlipManager::kMostBlips];
                const DrawRequest* const marker =
                    ObjectivesMarkerAbove(requests, ObjectivesBlips()->BuildMarkerRequests(requests), car);
                run.m_carMarker = marker != nullptr;
                // An unturned matrix has exactly 1 here; a turn of only 0.25 radians would already
                // give about 0.97.
                run.m_carMarkerStill = marker != nullptr && marker->m_world.m_rows[0].x == 1.0f;
                NextScriptPhase(run, steps, ObjectivesSeen::EPhase_GetOut);
            }
            break;
        case ObjectivesSeen::EPhase_GetOut:
            // F is down for steps 0 to 7 of the phase and up from step 8, a single tap. The state
            // is looked at only after the release.
            HoldScriptedKey(DemoKeys::kF, m_f, in < 8);
            if (in >= 8 && player->GetState() == ECharacterState_OnFoot)
                NextScriptPhase(run, steps, ObjectivesSeen::EPhase_ToRoad);
            break;
        case ObjectivesSeen::EPhase_ToRoad:
        {
            // Along the road to a point out from the car's side, clear of its rear corner.
            const Vector4 goal{Door().x + kObjectivesOutFromSide, at.y, kObjectivesRoadZ, 1.0f};
            // Within 1 m counts as arrived, and passing go as false lets the walking keys up
            // before the next leg begins. The goal is worked out anew each update, so it follows
            // the car if that moves.
            const bool go = ObjectivesFlatDistance(at, goal) > 1.0f;
            WalkTowardOnKeys(m_walk, at, goal, go);
            if (!go)
                NextScriptPhase(run, steps, ObjectivesSeen::EPhase_ToDoor);
            break;
        }
        case ObjectivesSeen::EPhase_ToDoor:
        {
            // Up beside the car until the door is within reach.
            const bool go = ObjectivesFlatDistance(at, Door()) > 2.0f;
            // The walk aims 1.5 m out from the door while arrival is measured to the door itself.
            // The aim point lies inside the 2 m reach, so the player gets near enough without
            // walking into the car's side.
            WalkTowardOnKeys(m_walk, at, Door().Add3(Vector4{kObjectivesOutFromSide, 0.0f, 0.0f, 0.0f}), go);
            // Counts updates in a row within reach; drifting out starts it again at 0. F is
            // pressed only after 30 of them.
            m_standingSteps = go ? 0 : m_standingSteps + 1;
            if (m_standingSteps >= kObjectivesStandSteps)
                NextScriptPhase(run, steps, ObjectivesSeen::EPhase_GetIn);
            break;
        }
        case ObjectivesSeen::EPhase_GetIn:
            HoldScriptedKey(DemoKeys::kF, m_f, in < 8);
            // Being seated is not enough: it must be in Delivery's car, since the player began the
            // run in another one.
            if (in >= 8 && player->GetState() == ECharacterState_Seated &&
                player->GetCurrentVehicle() == m_car->GetVehicle())
            {
                run.m_atTheWheel = true;
                // Getting in leads the mission to the drop-off's objective.
                m_toDropOff->Start();
                NextScriptPhase(run, steps, ObjectivesSeen::EPhase_DropOffObjective);
            }
            break;
        case ObjectivesSeen::EPhase_DropOffObjective:
            // Two reads 30 steps apart, at 1 and 31. The first gives the angle to measure from;
            // the second overwrites its results, so the marker must still be there at 31.
            if (in == 1 || in == 1 + kObjectivesShowSteps)
            {
                DrawRequest requests[BlipManager::kMostBlips];
                const DrawRequest* const marker = ObjectivesMarkerAbove(
                    requests, ObjectivesBlips()->BuildMarkerRequests(requests), kObjectivesDropOff);
                // For a turn t about the y axis, row 0 is (cos t, 0, -sin t), so negating z gives
                // t back: (0.969, 0, -0.247) yields 0.25.
                const float turn =
                    marker != nullptr ? std::atan2(-marker->m_world.m_rows[0].z, marker->m_world.m_rows[0].x) : 0.0f;
                if (in == 1)
                    m_firstTurn = turn;
                run.m_dropOffMarker = marker != nullptr;
                run.m_dropOffTurn = turn - m_firstTurn;
            }
            if (in >= 1 + kObjectivesShowSteps)
            {
                run.m_dropOffElement = ObjectivesHudShowsElementAt(EHudElementKind_Icon, kObjectivesDropOff);
                run.m_dropOffLabel = ObjectivesHudLabelAt(EHudElementKind_Icon, kObjectivesDropOff);
                // As Delivery's clock nodes set it: 90 s counting down, shown (its start is not run here).
                MissionTimer* const timer = GetService<MissionTimer>(EWorldService_MissionTimer);
                // Stopped before the value is set, so it still stands at exactly 90 when the first
                // reading is taken ten steps later.
                timer->SetStopped(true);
                timer->SetCountUp(false);
                timer->SetValue(90.0f);
                timer->Show(true);
                NextScriptPhase(run, steps, ObjectivesSeen::EPhase_Clock);
            }
            break;
        case ObjectivesSeen::EPhase_Clock:
            if (in == 10)
            {
                ReadTheClock(run.m_readOut);
                GetService<MissionTimer>(EWorldService_MissionTimer)->SetStopped(false);
                m_clockFrom = steps;
            }
            // m_clockFrom is -1 until the timer has been started, which keeps this from firing
            // early. The timer is then stopped and held for eight updates, so the HUD has settled
            // on the final value before it is read.
            if (m_clockFrom >= 0 && steps - m_clockFrom >= kObjectivesClockSteps)
            {
                GetService<MissionTimer>(EWorldService_MissionTimer)->SetStopped(true);
                m_clockWait = m_clockWait + 1;
                // The HUD takes the clock every fourth frame.
                if (m_clockWait >= 8)
                {
                    ReadTheClock(run.m_readOutLater);
                    Finish(steps);
                }
            }
            break;
        case ObjectivesSeen::EPhase_Done:
            break;
        }
    }

private:
    // Called every update until all is there. The vehicle instance can be present before its body
    // stands in the world, so the body is checked as well.
    bool FindTheObjectives()
    {
        MissionInstance* const mission = ObjectivesDelivery();
        MissionNodeList* const nodes = mission != nullptr ? mission->Nodes().GetNodeList() : nullptr;
        if (nodes == nullptr)
            return false;
        // The conditional picks which pointer is assigned: the first objective node becomes
        // m_toCar and the last one m_toDropOff. A repeated call sends every node to m_toDropOff,
        // and as the last still wins the outcome is the same. It relies on the car's node coming
        // first in the list.
        for (int32_t i = 0; i < nodes->Count(); ++i)
            if (auto* const objective = dynamic_cast<ObjectiveControlNode*>(nodes->Get(i)))
                (m_toCar == nullptr ? m_toCar : m_toDropOff) = objective;
        for (uint32_t i = 0; i < mission->Actors().InstanceCount(); ++i)
        {
            EntityInstance* const instance = mission->Actors().GetInstance(int32_t(i));
            if (instance != nullptr && instance->GetTypeId() == EEntityTypeId_Vehicle)
                m_car = static_cast<VehicleInstance*>(instance);
        }
        return m_toCar != nullptr && m_toDropOff != nullptr && m_car != nullptr && m_car->GetVehicle() != nullptr;
    }

    // A missing gauge leaves its entry at -1, which no expected reading matches.
    static void ReadTheClock(float (&out)[3])
    {
        auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        HudItemSet* const items = overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
        for (int32_t i = 0; i < 3 && items != nullptr; ++i)
            if (const HudGauge* gauge = items->GetTimerGauge(i))
                out[i] = gauge->GetValue();
    }

    Vector4 CarPosition() const
    {
        Vector4 position;
        m_car->GetVehicle()->GetPosition(position);
        return position;
    }

    // Half the car's width from its origin along its own row 0 axis: a car 2 m wide gives a point
    // 1 m to that side. Needs m_car, so it may be called only once loading is done.
    Vector4 Door() const
    {
        Matrix44 matrix;
        m_car->GetVehicle()->GetMatrix(matrix);
        return matrix.m_rows[3].Add3(matrix.m_rows[0].Scale3(m_car->GetVehicle()->GetWidth() * 0.5f));
    }

    // Ends the script on success and on a timeout alike. The keys go up first, because once the
    // phase is Done Update returns early and nothing would release them.
    void Finish(int32_t steps)
    {
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
        FinishScript(s_objectives, steps, ObjectivesSeen::EPhase_Done);
    }

    // Borrowed from the mission, which was requested as pinned; null until FindTheObjectives has
    // seen them.
    ObjectiveControlNode* m_toCar = nullptr;
    ObjectiveControlNode* m_toDropOff = nullptr;
    VehicleInstance* m_car = nullptr;
    WalkKeys m_walk;
    int32_t m_standingSteps = 0;
    int32_t m_clockFrom = -1;
    int32_t m_clockWait = 0;
    float m_firstTurn = 0.0f;
    bool m_f = false;
};
} // namespace

TEST(DeliveryObjectivesRun, TheCarAndTheDropOffShowOnTheMinimapAndInTheWorldAndTheClockCountsDown)
{
    // Clears what an earlier run in the same process left behind, since the record is static; the
    // level data is reset before and after for the same reason.
    s_objectives = ObjectivesSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kObjectivesSecondsPerFrame), kObjectivesFrames, [] {
        RegisterService(&CreateOnHeap<ObjectivesScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    const ObjectivesSeen& run = s_objectives;
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time";
    // Asserted, not expected: without the nodes and the car no later phase ran, and the rest would
    // only repeat that failure.
    ASSERT_TRUE(run.m_nodesFound) << "Delivery's two objective nodes and its car";
    EXPECT_TRUE(run.m_carElement) << "a vehicle element at the car";
    EXPECT_TRUE(run.m_carMarker) << "a marker drawn above the car";
    EXPECT_TRUE(run.m_carMarkerStill) << "display type 1 stands still";
    ASSERT_TRUE(run.m_atTheWheel);
    EXPECT_TRUE(run.m_dropOffElement) << "an icon element at the drop-off";
    EXPECT_EQ(run.m_dropOffLabel, "Deliver the car") << "the objective's description on the drop-off's element";
    EXPECT_TRUE(run.m_dropOffMarker) << "a marker above the drop-off";
    // A radian each 120 radar frames; the HUD takes a frame each world step: 30 steps, 0.25.
    EXPECT_NEAR(std::fabs(run.m_dropOffTurn), 0.25f, 0.01f) << "it turned with the radar frames";
    EXPECT_EQ(run.m_readOut[0], 1.0f);
    EXPECT_EQ(run.m_readOut[1], 30.0f);
    EXPECT_EQ(run.m_readOut[2], 0.0f);
    // Exact values work because the timer stands still when read, but they need it to have run for
    // exactly 1200 steps: one more would leave 79.99 s, and the seconds would no longer be 20.
    EXPECT_EQ(run.m_readOutLater[0], 1.0f);
    EXPECT_EQ(run.m_readOutLater[1], 20.0f);
    EXPECT_EQ(run.m_readOutLater[2], 0.0f);
}
