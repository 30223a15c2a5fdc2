// The game through the real renderer with On foot streamed in and its tutorial box started as the
// mission's start starts it: once the box is shown, its text ("Press F to get out") stands in the
// box in the mission's text colour, and the screen round the box is darker than in the same run
// without the box.
#include "core/app/timing/CountdownTimer.h"
#include "missions/nodes/presentation/TutorialMessageNode.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/RequestedMission.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The game run over the demo tree on SDL and OpenGL, the other backends null, begun at the title:
// "Load" takes a save made after the chase (On foot open) into "Then", and the pause menu's "Other
// era" into "Now". The arrows drive the red car round to On foot's start on the east side, which
// starts On foot and its tutorial box. Once the box is shown, its text ("Press F to get out")
// stands in the box in the mission's text colour, and the screen round the box is darker than in
// the same place a second after Backspace has put the box away.
#include "core/app/views/RenderManager.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "missions/nodes/presentation/TutorialMessageNode.h"
#include "tests/support/app/OnFootStartKeys.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/TitlePictureRun.h"
#include "tests/support/app/TitleStart.h"
#include "tools/content/DemoMissionData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/seams/MissionProgressTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr const char* kBoxSave = "after_the_chase";
constexpr int32_t kBoxOnFoot = DemoMissionData::kOnFootId;
constexpr int32_t kBoxStatusRunning = 5;
constexpr const char* kBoxFrameLimit = "30000";
constexpr int32_t kBoxStepsPerSecond = 120;
constexpr int32_t kBoxSettleSteps = 120;
/// A generous bound on each phase: the 400 m runs along the south and east sides among the traffic
/// are held up behind cars standing in the lane.
constexpr int32_t kBoxPhaseLimit = 150 * kBoxStepsPerSecond;
/// The drive reads nothing off the screen: the game draws at its slowest rate meanwhile, and at
/// full rate again over the last stretch before the start, before the box holds the world still.
constexpr float kBoxDrivingFramesPerSecond = 10.0f;
constexpr float kBoxFullFramesPerSecond = 1000.0f;
constexpr float kBoxLastStretchX = 380.0f;
constexpr float kBoxLastStretchZ = -40.0f;
/// Game ticks drawn after the box is shown before its picture (the world holds still under it).
constexpr int32_t kBoxShownFrames = 12;
/// World steps after the box has gone before the picture without it.
constexpr int32_t kBoxGoneSteps = kBoxStepsPerSecond;
/// On foot's text colour, in bytes.
constexpr int32_t kTextColour[3] = {255, 217, 26};
constexpr int32_t kColourTolerance = 40;

bool BoxShown()
{
    const TutorialMessageNode* const head = TutorialMessageNode::GetQueueHead();
    return head != nullptr && head->GetTutorialState() == TutorialMessageNode::ETutorialState_Shown;
}

struct BoxPictureSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_ToStart,
        EPhase_Box,
        EPhase_Plain,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    /// Where the car stood and how far the drive had come when the box came up.
    std::string m_stood;
    bool m_runningAtBox = false;
    bool m_shown = false;
    TutorialMessageNode::BoxLayout m_layout;
    GamePicture m_withBox;
    /// The picture after the box has gone, and whether a box was shown on it.
    bool m_plainTaken = false;
    bool m_shownOnPlain = true;
    GamePicture m_plain;
};
BoxPictureSeen s_boxPicture;
std::unique_ptr<TitleStart> s_boxStart;

/// The frame the game presented last, with its view found; false while there is none.
bool TakeBoxPicture(GamePicture& picture)
{
    PresentedFrame frame;
    if (!ReadShownFrame(frame))
        return false;
    picture.m_width = frame.m_width;
    picture.m_height = frame.m_height;
    picture.m_pixels = std::move(frame.m_rgba);
    picture.FindView();
    return true;
}

class BoxPictureScript final : public PhasedPictureScript<BoxPictureSeen>
{
public:
    BoxPictureScript() : PhasedPictureScript(s_boxPicture, kBoxPhaseLimit, EStepping_EachTick)
    {
        StartFromTitle(*s_boxStart);
    }

private:
    using Seen = BoxPictureSeen;

    // Each game tick: the box holds the world still, so the ticks under it count its frames.
    void Step(Seen& run, CharacterInterface& character, int32_t steps, int32_t in) override
    {
        VehicleBody* const car = character.GetCurrentVehicle();
        const bool newStep = steps != m_lastStep;
        m_lastStep = steps;
        switch (run.m_phase)
        {
        case Seen::EPhase_Settle:
            if (steps >= kBoxSettleSteps && car != nullptr)
            {
                SetDrawnFramesPerSecond(kBoxDrivingFramesPerSecond);
                Next(steps, Seen::EPhase_ToStart);
            }
            break;
        case Seen::EPhase_ToStart:
            if (car != nullptr && newStep)
                m_keys.Step(*car, steps);
            if (const Vector4 at = character.GetPositionValue();
                !m_fullRate && at.x > kBoxLastStretchX && at.z > kBoxLastStretchZ)
            {
                m_fullRate = true;
                SetDrawnFramesPerSecond(kBoxFullFramesPerSecond);
            }
            if (BoxShown())
            {
                // On foot started as the car came into its start.
                const MissionProgressTree* const tree = MissionProgressTree::Get();
                run.m_runningAtBox = tree != nullptr && tree->GetMissionStatus(kBoxOnFoot) == kBoxStatusRunning;
                run.m_shown = true;
                run.m_layout = TutorialMessageNode::GetQueueHead()->GetLayout();
                const Vector4 at = character.GetPositionValue();
                run.m_stood = "(" + std::to_string(at.x) + ", " + std::to_string(at.z) + "), drive stage " +
                              std::to_string(m_keys.GetStage());
                m_boxTicks = 0;
                Next(steps, Seen::EPhase_Box);
            }
            break;
        case Seen::EPhase_Box:
            // The picture once the box has stood a few frames; then Backspace reads it.
            if (++m_boxTicks == kBoxShownFrames)
                (void)TakeBoxPicture(run.m_withBox);
            HoldScriptedKey(DemoKeys::kBackspace, m_backspace, m_boxTicks > kBoxShownFrames && BoxShown());
            if (m_boxTicks > kBoxShownFrames && !BoxShown())
            {
                HoldScriptedKey(DemoKeys::kBackspace, m_backspace, false);
                Next(steps, Seen::EPhase_Plain);
            }
            break;
        case Seen::EPhase_Plain:
            // The car comes to a stand where the box came up; the same place without the box.
            if (car != nullptr && newStep)
                m_keys.Step(*car, steps);
            if (in >= kBoxGoneSteps)
            {
                run.m_shownOnPlain = BoxShown();
                run.m_plainTaken = TakeBoxPicture(run.m_plain);
                Finish(steps);
            }
            break;
        case Seen::EPhase_Done:
            break;
        }
    }

    void Release() override
    {
        m_keys.ReleaseAll();
        HoldScriptedKey(DemoKeys::kBackspace, m_backspace, false);
    }

    static void SetDrawnFramesPerSecond(float rate)
    {
        if (RenderManager* const drawing = GetService<RenderManager>(EService_RenderManager))
            drawing->SetMaximumRate(rate);
    }

    OnFootStartKeys m_keys;
    int32_t m_lastStep = -1;
    int32_t m_boxTicks = 0;
    bool m_fullRate = false;
    bool m_backspace = false;
};

struct PixelRect
{
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_right = 0;
    int32_t m_bottom = 0;

    bool Holds(int32_t column, int32_t row) const
    {
        return column >= m_left && column < m_right && row >= m_top && row < m_bottom;
    }
};

/// The box's pixels: screen fractions across the picture and down the game's view.
PixelRect BoxPixels(const GamePicture& picture, const TutorialMessageNode::BoxLayout& box)
{
    PixelRect rect;
    rect.m_left = int32_t(box.m_left * float(picture.m_width));
    rect.m_right = int32_t((box.m_left + box.m_width) * float(picture.m_width));
    rect.m_top = int32_t(picture.m_viewTop) + int32_t(box.m_top * float(picture.m_viewHeight));
    rect.m_bottom = int32_t(picture.m_viewTop) + int32_t((box.m_top + box.m_height) * float(picture.m_viewHeight));
    return rect;
}

bool InTextColour(const GamePicture& picture, int32_t column, int32_t row)
{
    const uint8_t* const rgba = picture.At(column, row);
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(int32_t(rgba[channel]) - kTextColour[channel]) > kColourTolerance)
            return false;
    return true;
}

/// The mean brightness (0-765) of the view's pixels outside `rect`, grown by `margin` pixels.
double BrightnessAround(const GamePicture& picture, PixelRect rect, int32_t margin)
{
    rect.m_left -= margin;
    rect.m_top -= margin;
    rect.m_right += margin;
    rect.m_bottom += margin;
    double sum = 0.0;
    int64_t count = 0;
    for (int32_t row = int32_t(picture.m_viewTop); row < int32_t(picture.m_viewTop + picture.m_viewHeight); ++row)
        for (int32_t column = 0; column < int32_t(picture.m_width); ++column)
            if (!rect.Holds(column, row))
            {
                sum += picture.Brightness(column, row);
                ++count;
            }
    return count > 0 ? sum / double(count) : 0.0;
}
} // namespace

TEST(TutorialBoxPicture, OnFootsBoxShowsItsTextInTheTextColourOverTheDarkenedScreen)
{
    s_boxPicture = BoxPictureSeen{};
    s_boxStart = std::make_unique<TitleStart>(ETitleEra_Now, TitleLoadSteps(ETitleEra_Now));
    GlScriptRun start = TitleGlScriptRun(kBoxFrameLimit);
    const auto levelList = start.m_changeTree;
    start.m_changeTree = [levelList](MemoryHostFileSystem& files) {
        levelList(files);
        AddProgressSave(files, kBoxSave,
                        {DemoMissionData::kDeliveryId, DemoMissionData::kLapRaceId, DemoMissionData::kChaseId}, 0,
                        {kBoxOnFoot});
    };
    RunGlScript<BoxPictureScript>(start);
    const std::string where = s_boxStart->WhereItStands();
    s_boxStart.reset();

    const BoxPictureSeen& run = s_boxPicture;
    ASSERT_EQ(run.m_phase, BoxPictureSeen::EPhase_Done) << where;
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time; the box came up at " << run.m_stood;
    ASSERT_TRUE(run.m_shown) << "On foot's tutorial box came up";
    EXPECT_TRUE(run.m_runningAtBox) << "On foot ran as its box came up";
    const GamePicture& withBox = run.m_withBox;
    ASSERT_GT(withBox.m_viewHeight, 0u) << "the picture with the box";
    const PixelRect box = BoxPixels(withBox, run.m_layout);
    ASSERT_GT(box.m_right - box.m_left, 20);
    ASSERT_GT(box.m_bottom - box.m_top, 8);

    // The text: pixels in the text colour inside the box, none of them outside it.
    int32_t inside = 0;
    int32_t outside = 0;
    for (int32_t row = int32_t(withBox.m_viewTop); row < int32_t(withBox.m_viewTop + withBox.m_viewHeight); ++row)
        for (int32_t column = 0; column < int32_t(withBox.m_width); ++column)
            if (InTextColour(withBox, column, row))
                (box.Holds(column, row) ? inside : outside) += 1;
    EXPECT_GT(inside, 50) << "the text's strokes in the text colour";
    EXPECT_LT(outside, inside / 10) << "the text colour stays in the box";
    // The box itself is dark behind the text: most of it is not in the text colour.
    const int32_t boxPixels = (box.m_right - box.m_left) * (box.m_bottom - box.m_top);
    EXPECT_LT(inside, boxPixels / 3);

    // A second after Backspace, with the box gone, the scene round where it stood is lit as before.
    ASSERT_TRUE(run.m_plainTaken) << "the picture without the box";
    EXPECT_FALSE(run.m_shownOnPlain);
    const double darkened = BrightnessAround(withBox, box, 4);
    const double plain = BrightnessAround(run.m_plain, box, 4);
    EXPECT_GT(plain, 30.0) << "the scene round the box is lit";
    EXPECT_LT(darkened, plain * 0.85) << "the screen round the box is darkened";
    EXPECT_GT(darkened, plain * 0.5) << "and still shows the scene";
}
