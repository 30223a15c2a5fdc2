// The demo game run from a save with Delivery, the lap race and the chase done and On foot open, as
// a player plays On foot on the keys and the mouse: the car drives round to On foot's marker on the
// east side; there the tutorial box stops the world (the car stays put with the accelerator and W
// held) until Backspace; the controller's line streams with its subtitles; F gets out, the left
// button draws the pistol and the walker walks to its car as a cut-scene; F gets back in, the car
// turns round and drives south along the inner kerb through the three targets; the mission adds
// 500 to the money and starts an autosave.
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/profile/AutosaveTrigger.h"
#include "platform/null/NullParts.h"
#include "platform/null/RecordingAudioDevice.h"
#include "missions/nodes/presentation/PlayStreamedAudioNode.h"
#include "missions/nodes/presentation/TutorialMessageNode.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicPlaylist.h"
#include "sound/music/MusicControl.h"
#include "sound/music/MusicStreamer.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TutorialBoxKeys.h"
#include "ui/hud/SubtitlePlayer.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/SimulationSeams.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
constexpr double kTeachSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kTeachFrames = "12000";
constexpr const char* kTeachSave = "onfoot";
constexpr int32_t kTeachMoney = 1000;
constexpr int32_t kTeachOnFoot = DemoMissionData::kOnFootId;
constexpr int32_t kTeachSettleSteps = 60;
constexpr int32_t kTeachPhaseLimit = 6000;
constexpr int32_t kTeachPressSteps = 12;
constexpr int32_t kTeachDrawDelaySteps = 90;
/// Frames W and the accelerator are held under the box.
constexpr int32_t kTeachHoldFrames = 90;
/// The way to the marker: round on the south side, east on its inner lane, north up the east side.
constexpr float kTeachTurnAimX = 60.0f;
constexpr float kTeachTurnAimZ = -427.0f;
constexpr float kTeachLaneZ = -421.0f;
constexpr float kTeachLaneCarrot = 30.0f;
constexpr float kTeachCornerX = 380.0f;
constexpr float kTeachNorthLaneX = 427.0f;
constexpr float kTeachMarkerZ = 0.0f;
constexpr float kTeachTurnSpeed = 6.0f;
constexpr float kTeachRunSpeed = 20.0f;
/// The way back: round, then south along the inner kerb, where the targets stand.
constexpr float kTeachKerbX = 417.0f;
constexpr float kTeachRamSpeed = 12.0f;
constexpr float kTeachPastTargetsZ = -405.0f;
constexpr int32_t kTeachEndSteps = 600;

struct TeachSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_TurnRound,
        EPhase_RunEast,
        EPhase_RunNorth,
        EPhase_Stop,
        EPhase_Box,
        EPhase_GetOut,
        EPhase_Draw,
        EPhase_CutScene,
        EPhase_GetIn,
        EPhase_TurnBack,
        EPhase_Targets,
        EPhase_End,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    // Before the drive: the marker shows, the mission waits.
    bool m_markerShown = false;
    bool m_runningBefore = true;
    int32_t m_moneyBefore = -1;
    int32_t m_gradeBefore = -1;
    int32_t m_autosavesBefore = -1;
    // At the marker: the box.
    float m_boxZ = 0.0f;
    bool m_runningAtBox = false;
    float m_movedUnderBox = -1.0f;
    float m_fadeUnderBox = 1.0f;
    int32_t m_boxPresses = 0;
    bool m_boxGone = false;
    float m_movedAfterBox = 0.0f;
    // The line.
    bool m_lineStarted = false;
    bool m_lineStreamed = false;
    bool m_subtitlesLoaded = false;
    bool m_subtitlesWithLine = false;
    // Out, drawn, the cut-scene.
    bool m_gotOut = false;
    bool m_cutSceneSeen = false;
    bool m_cutSceneOver = false;
    bool m_backIn = false;
    // The end.
    int32_t m_moneyAfter = -1;
    int32_t m_gradeAfter = -1;
    int32_t m_autosavesAfter = -1;
    bool m_noticeShown = false;
    int32_t m_statusAfter = -1;
};
TeachSeen s_teach;

MissionProgressTree* Tree()
{
    return MissionProgressTree::Get();
}

class TeachScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        TeachSeen& run = s_teach;
        SessionController* const session = PlaySession();
        GameWorld* const world = GameWorld::Get();
        PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
        CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
        if (session == nullptr || character == nullptr || run.m_phase == TeachSeen::EPhase_Done)
            return;
        if (m_car == nullptr)
            m_car = character->GetCurrentVehicle();
        if (m_car == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kTeachPhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        WatchLine();
        Matrix44 matrix;
        m_car->GetMatrix(matrix);
        const float speed = std::fabs(m_car->GetSpeed());
        if (BoxCameUp(*character, matrix, steps))
            return;
        switch (run.m_phase)
        {
        case TeachSeen::EPhase_Settle:
            NoteTheStart(steps);
            break;
        case TeachSeen::EPhase_TurnRound:
            Drive(kTeachTurnAimX, kTeachTurnAimZ, kTeachTurnSpeed, speed);
            if (matrix.m_rows[2].x > 0.9f)
                NextScriptPhase(run, steps, TeachSeen::EPhase_RunEast);
            break;
        case TeachSeen::EPhase_RunEast:
            Drive(std::fmin(matrix.m_rows[3].x + kTeachLaneCarrot, kTeachCornerX + 40.0f), kTeachLaneZ, kTeachRunSpeed,
                  speed);
            if (matrix.m_rows[3].x > kTeachCornerX)
                NextScriptPhase(run, steps, TeachSeen::EPhase_RunNorth);
            break;
        case TeachSeen::EPhase_RunNorth:
            Drive(kTeachNorthLaneX, matrix.m_rows[3].z + 40.0f,
                  matrix.m_rows[3].z > kTeachMarkerZ - 60.0f ? 8.0f : kTeachRunSpeed, speed);
            if (matrix.m_rows[3].z > kTeachMarkerZ - 12.0f)
                NextScriptPhase(run, steps, TeachSeen::EPhase_Stop);
            break;
        case TeachSeen::EPhase_Stop:
            ReleaseSteering();
            HoldScriptedKey(DemoKeys::kDown, m_down, speed > 0.3f);
            break;
        case TeachSeen::EPhase_Box:
            WatchBox(steps, *character);
            break;
        case TeachSeen::EPhase_GetOut:
            GetOut(*character, speed, steps);
            break;
        case TeachSeen::EPhase_Draw:
            DrawThePistol(steps, in);
            break;
        case TeachSeen::EPhase_CutScene:
            CutScene(steps);
            break;
        case TeachSeen::EPhase_GetIn:
            GetIn(*character, matrix, steps);
            break;
        case TeachSeen::EPhase_TurnBack:
            // Round to the left, over the inner kerb, until the car faces south.
            HoldScriptedKey(DemoKeys::kF, m_f, false);
            Drive(kTeachKerbX - 10.0f, m_turnFromZ - 5.0f, kTeachTurnSpeed, speed);
            if (matrix.m_rows[2].z < -0.9f)
                NextScriptPhase(run, steps, TeachSeen::EPhase_Targets);
            break;
        case TeachSeen::EPhase_Targets:
            Drive(kTeachKerbX, matrix.m_rows[3].z - 15.0f, kTeachRamSpeed, speed);
            WatchEnd();
            if (matrix.m_rows[3].z < kTeachPastTargetsZ)
                NextScriptPhase(run, steps, TeachSeen::EPhase_End);
            break;
        case TeachSeen::EPhase_End:
            ReleaseSteering();
            HoldScriptedKey(DemoKeys::kDown, m_down, speed > 0.3f);
            WatchEnd();
            if (in >= kTeachEndSteps)
                Finish(steps);
            break;
        case TeachSeen::EPhase_Done:
            break;
        }
    }

private:
    /// The box comes up as the car reaches the marker, whatever the script was doing: the keys let
    /// go, and where the car and the player stand noted.
    bool BoxCameUp(const CharacterInterface& character, const Matrix44& matrix, int32_t steps)
    {
        TeachSeen& run = s_teach;
        const TutorialMessageNode* const box = TutorialMessageNode::GetQueueHead();
        if (box != nullptr && box->GetTutorialState() == TutorialMessageNode::ETutorialState_Shown &&
            run.m_phase < TeachSeen::EPhase_Box)
        {
            ReleaseAll();
            run.m_boxZ = matrix.m_rows[3].z;
            run.m_runningAtBox = Tree() != nullptr && Tree()->IsMissionRunning(kTeachOnFoot);
            character.GetPosition(m_boxFrom);
            m_boxFrames = 0;
            NextScriptPhase(run, steps, TeachSeen::EPhase_Box);
            return true;
        }
        return false;
    }

    /// Once the world has settled, the streets emptied and what the mission's start shows noted.
    static void NoteTheStart(int32_t steps)
    {
        TeachSeen& run = s_teach;
        if (steps < kTeachSettleSteps)
            return;
        EmptyTheStreets();
        if (MissionProgressTree* const tree = Tree())
        {
            run.m_markerShown = tree->IsMarkerShown(kTeachOnFoot);
            run.m_runningBefore = tree->IsMissionRunning(kTeachOnFoot);
        }
        run.m_moneyBefore = MissionProfileAccess::Get().GetMoney();
        run.m_gradeBefore = MissionProfileAccess::Get().GetMissionGrade(kTeachOnFoot);
        if (const AutosaveTrigger* const autosave = GetService<AutosaveTrigger>(EService_AutosaveTrigger))
            run.m_autosavesBefore = autosave->GetStartCount();
        NextScriptPhase(run, steps, TeachSeen::EPhase_TurnRound);
    }

    void GetOut(const CharacterInterface& character, float speed, int32_t steps)
    {
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > 0.3f);
        HoldScriptedKey(DemoKeys::kF, m_f, speed <= 0.3f && m_fSteps++ < kTeachPressSteps);
        if (m_fSteps > kTeachPressSteps && character.GetState() == ECharacterState_OnFoot &&
            character.GetCurrentVehicle() == nullptr)
        {
            HoldScriptedKey(DemoKeys::kDown, m_down, false);
            s_teach.m_gotOut = true;
            NextScriptPhase(s_teach, steps, TeachSeen::EPhase_Draw);
        }
    }

    void DrawThePistol(int32_t steps, int32_t in)
    {
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        HoldScriptedMouseButton(0, m_mouse, in >= kTeachDrawDelaySteps && in < kTeachDrawDelaySteps + kTeachPressSteps);
        if (in >= kTeachDrawDelaySteps + kTeachPressSteps)
            NextScriptPhase(s_teach, steps, TeachSeen::EPhase_CutScene);
    }

    /// The walker's walk holds the player; once it sits in its car the player has the keys again.
    void CutScene(int32_t steps)
    {
        TeachSeen& run = s_teach;
        HoldScriptedMouseButton(0, m_mouse, false);
        run.m_cutSceneSeen = run.m_cutSceneSeen || GameFlowFlags::Get().m_cutSceneMode;
        if (run.m_cutSceneSeen && !GameFlowFlags::Get().m_cutSceneMode)
        {
            run.m_cutSceneOver = true;
            m_fSteps = 0;
            NextScriptPhase(run, steps, TeachSeen::EPhase_GetIn);
        }
    }

    void GetIn(const CharacterInterface& character, const Matrix44& matrix, int32_t steps)
    {
        HoldScriptedKey(DemoKeys::kF, m_f, m_fSteps++ < kTeachPressSteps);
        if (m_fSteps > kTeachPressSteps && character.GetState() == ECharacterState_Seated &&
            character.GetCurrentVehicle() == m_car)
        {
            s_teach.m_backIn = true;
            m_turnFromZ = matrix.m_rows[3].z;
            NextScriptPhase(s_teach, steps, TeachSeen::EPhase_TurnBack);
        }
    }
    /// Under the box: W and the accelerator held a while, the player's place noted; then Backspace
    /// and, once the box has gone, the car brought to rest.
    void WatchBox(int32_t steps, const CharacterInterface& character)
    {
        TeachSeen& run = s_teach;
        const bool holding = m_boxFrames < kTeachHoldFrames;
        HoldScriptedKey(DemoKeys::kW, m_w, holding);
        HoldScriptedKey(DemoKeys::kUp, m_up, holding);
        ++m_boxFrames;
        Vector4 at;
        character.GetPosition(at);
        if (m_boxFrames == kTeachHoldFrames)
        {
            run.m_movedUnderBox = at.Subtract(m_boxFrom).Length3();
            run.m_fadeUnderBox = TutorialMessageNode::GetDrawnFade();
        }
        // Backspace a frame after W and the accelerator are let go.
        if (m_boxFrames <= kTeachHoldFrames + 1)
            return;
        m_tutorial.OnFrame();
        run.m_boxPresses = m_tutorial.GetPresses();
        if (TutorialMessageNode::GetQueueHead() == nullptr)
        {
            run.m_boxGone = true;
            run.m_movedAfterBox = at.Subtract(m_boxFrom).Length3();
            m_fSteps = 0;
            NextScriptPhase(run, steps, TeachSeen::EPhase_GetOut);
        }
    }

    /// The mission's streamed line: its track on the mission play list, its subtitles with it.
    void WatchLine()
    {
        const auto* const channel = GetService<MusicChannel>(EService_MusicChannel);
        const auto* const subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer);
        if (channel == nullptr || !channel->IsPlaying() ||
            channel->GetIndex() != PlayStreamedAudioNode::kMissionPlaylist)
            return;
        s_teach.m_lineStarted = true;
        const auto* const music = GetService<MusicControl>(EService_MusicControl);
        s_teach.m_lineStreamed = s_teach.m_lineStreamed || (music != nullptr && music->GetStreamer() != nullptr &&
                                                            music->GetStreamer()->IsPlaying() &&
                                                            std::string(music->GetTrack().m_path) == "LANG:ONFOOT.XA");
        s_teach.m_subtitlesLoaded = s_teach.m_subtitlesLoaded || (subtitles != nullptr && subtitles->IsLoaded());
        s_teach.m_subtitlesWithLine =
            s_teach.m_subtitlesWithLine || (subtitles != nullptr && subtitles->IsLoaded() && subtitles->IsPlaying());
    }

    void WatchEnd()
    {
        TeachSeen& run = s_teach;
        run.m_moneyAfter = MissionProfileAccess::Get().GetMoney();
        run.m_gradeAfter = MissionProfileAccess::Get().GetMissionGrade(kTeachOnFoot);
        if (const AutosaveTrigger* const autosave = GetService<AutosaveTrigger>(EService_AutosaveTrigger))
        {
            run.m_autosavesAfter = autosave->GetStartCount();
            run.m_noticeShown = run.m_noticeShown || autosave->IsNoticeShown();
        }
        if (const MissionProgressTree* const tree = Tree())
            run.m_statusAfter = tree->GetMissionStatus(kTeachOnFoot);
    }

    void Drive(float x, float z, float cruise, float speed)
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, speed < cruise);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > cruise + 4.0f);
        SteerOnKeysTowards(*m_car, x, z, m_left, m_right);
    }

    void ReleaseSteering()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
    }

    void ReleaseAll()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
        HoldScriptedKey(DemoKeys::kW, m_w, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        HoldScriptedMouseButton(0, m_mouse, false);
    }

    void Finish(int32_t steps)
    {
        ReleaseAll();
        FinishScript(s_teach, steps, TeachSeen::EPhase_Done);
    }

    VehicleBody* m_car = nullptr;
    TutorialBoxKeys m_tutorial;
    Vector4 m_boxFrom{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_boxFrames = 0;
    int32_t m_fSteps = 0;
    float m_turnFromZ = 0.0f;
    bool m_up = false;
    bool m_down = false;
    bool m_left = false;
    bool m_right = false;
    bool m_w = false;
    bool m_f = false;
    bool m_mouse = false;
};
} // namespace

TEST(OnFootTeachRun, TheTutorialBoxHoldsTheWorldTheLineSpeaksAndTheEndPaysAndSaves)
{
    s_teach = TeachSeen{};
    LevelData::Get().Reset();
    // A sound device, so that the line streams.
    PlatformParts parts = MakeNullParts();
    parts.m_audio = std::make_unique<NullAudioSystem>(std::make_shared<AudioCallLog>());
    parts = FrameClockedParts(std::move(parts), kTeachSecondsPerFrame);
    StartWithSave(parts, kTeachSave);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(
        std::move(parts), kTeachFrames,
        [] { RegisterService(&CreateOnHeap<TeachScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) {
            AddProgressSave(files, kTeachSave, {11, 12, 13}, kTeachMoney, {kTeachOnFoot});
        });
    LevelData::Get().Reset();

    const TeachSeen& seen = s_teach;
    EXPECT_EQ(seen.m_failedPhase, -1) << "every phase ended in time";
    // From the save: On foot's marker shows and the mission waits for the player.
    EXPECT_TRUE(seen.m_markerShown);
    EXPECT_FALSE(seen.m_runningBefore);
    EXPECT_EQ(seen.m_moneyBefore, kTeachMoney);
    EXPECT_EQ(seen.m_gradeBefore, 0) << "not graded yet";
    // At the marker the box comes up with the mission running; under it neither W nor the
    // accelerator moves the player, and the screen is darkened; Backspace takes it away.
    EXPECT_GT(seen.m_boxZ, kTeachMarkerZ - 12.0f);
    EXPECT_TRUE(seen.m_runningAtBox);
    EXPECT_GE(seen.m_movedUnderBox, 0.0f) << "W was held under the box";
    EXPECT_LT(seen.m_movedUnderBox, 0.001f);
    EXPECT_LT(seen.m_fadeUnderBox, 0.5f);
    EXPECT_EQ(seen.m_boxPresses, 1);
    EXPECT_TRUE(seen.m_boxGone);
    // The line streams on the mission's play list with its subtitles.
    EXPECT_TRUE(seen.m_lineStarted);
    EXPECT_TRUE(seen.m_lineStreamed);
    EXPECT_TRUE(seen.m_subtitlesLoaded);
    EXPECT_TRUE(seen.m_subtitlesWithLine);
    // F out, the pistol drawn: the walker's walk is a cut-scene that ends when it sits in its car.
    EXPECT_TRUE(seen.m_gotOut);
    EXPECT_TRUE(seen.m_cutSceneSeen);
    EXPECT_TRUE(seen.m_cutSceneOver);
    EXPECT_TRUE(seen.m_backIn);
    // The targets down: 500 more and an autosave with its notice; the mission is done.
    EXPECT_EQ(seen.m_moneyAfter, kTeachMoney + 500);
    EXPECT_EQ(seen.m_gradeAfter, 1) << "the mission's first grade";
    EXPECT_GT(seen.m_autosavesAfter, seen.m_autosavesBefore);
    EXPECT_TRUE(seen.m_noticeShown);
    EXPECT_EQ(seen.m_statusAfter, 3) << "completed";
}
