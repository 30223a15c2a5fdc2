// The game through the real renderer with On foot streamed in and its tutorial box started as the
// mission's start starts it: once the box is shown, its text ("Press F to get out") stands in the
// box in the mission's text colour, and the screen round the box is darker than in the same run
// without the box.
#include "core/app/CountdownTimer.h"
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

namespace
{
constexpr int32_t kBoxOnFoot = DemoMissionData::kOnFootId;
constexpr int32_t kBoxRequestStep = 60;
/// Frames drawn after the box is shown (or, without the box, after the mission is in).
constexpr int32_t kBoxShownFrames = 6;
/// Frames the run waits for the box to come up after starting it, as the box run took.
constexpr int32_t kBoxComingFrames = 150;
/// On foot's text colour, in bytes.
constexpr int32_t kTextColour[3] = {255, 217, 26};
constexpr int32_t kColourTolerance = 40;

struct BoxPictureSeen
{
    bool m_withBox = true;
    bool m_requested = false;
    bool m_started = false;
    bool m_shown = false;
    int32_t m_frames = 0;
    int32_t m_quitAt = -1;
    TutorialMessageNode::BoxLayout m_layout;
};
BoxPictureSeen s_boxPicture;

class BoxPictureScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        BoxPictureSeen& run = s_boxPicture;
        SessionController* const session = PlaySession();
        GameWorld* const world = GameWorld::Get();
        if (session == nullptr || world == nullptr || run.m_quitAt >= 0)
            return;
        ++run.m_frames;
        if (!run.m_requested && session->GetWorldSteps() >= kBoxRequestStep)
        {
            Vector4 at;
            run.m_requested = world->GetPlayerPosition(at) && RequestMissionAt(kBoxOnFoot, at);
            return;
        }
        TutorialMessageNode* const tutorial =
            run.m_requested && !run.m_started ? FirstMissionNode<TutorialMessageNode>(kBoxOnFoot) : nullptr;
        if (tutorial != nullptr)
        {
            // As On foot's start starts it once the player reaches the marker.
            if (run.m_withBox)
                tutorial->Start();
            run.m_started = true;
            m_startFrame = run.m_frames;
        }
        if (!run.m_started)
            return;
        const TutorialMessageNode* const head = TutorialMessageNode::GetQueueHead();
        if (!run.m_shown && head != nullptr && head->GetTutorialState() == TutorialMessageNode::ETutorialState_Shown)
        {
            run.m_shown = true;
            run.m_layout = head->GetLayout();
            m_shownFrame = run.m_frames;
        }
        const bool over = run.m_withBox ? run.m_shown && run.m_frames >= m_shownFrame + kBoxShownFrames
                                        : run.m_frames >= m_startFrame + kBoxComingFrames;
        if (over)
        {
            run.m_quitAt = run.m_frames;
            if (EventDispatcher* const events = GetService<EventDispatcher>(EService_EventDispatcher))
                events->Post("quit");
        }
    }

private:
    int32_t m_startFrame = 0;
    int32_t m_shownFrame = 0;
};

void RegisterBoxPictureRun()
{
    RegisterService(&CreateOnHeap<BoxPictureScript, CountdownTimer>, EService_CountdownTimer);
}

void RunBoxPicture(bool withBox, GamePicture& picture)
{
    s_boxPicture = BoxPictureSeen{};
    s_boxPicture.m_withBox = withBox;
    DemoPictureRun run;
    run.m_frames = "900";
    run.m_quitsItself = true;
    run.m_register = &RegisterBoxPictureRun;
    RunDemoPicture(run, picture);
}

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
    GamePicture withBox;
    RunBoxPicture(true, withBox);
    ASSERT_TRUE(s_boxPicture.m_shown) << "On foot's tutorial box came up";
    const PixelRect box = BoxPixels(withBox, s_boxPicture.m_layout);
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

    GamePicture without;
    RunBoxPicture(false, without);
    ASSERT_TRUE(s_boxPicture.m_started) << "On foot came in without its box";
    EXPECT_FALSE(s_boxPicture.m_shown);
    const double darkened = BrightnessAround(withBox, box, 4);
    const double plain = BrightnessAround(without, box, 4);
    EXPECT_GT(plain, 30.0) << "the scene round the box is lit";
    EXPECT_LT(darkened, plain * 0.85) << "the screen round the box is darkened";
    EXPECT_GT(darkened, plain * 0.5) << "and still shows the scene";
}
