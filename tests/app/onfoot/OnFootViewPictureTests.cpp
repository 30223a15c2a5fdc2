// The demo through OpenGL on foot, on the keys: F gets the player out of its car, W walks it a few
// steps away and it stands while the on-foot camera settles behind it. The camera looks at the
// player's eye point, beside the head: the middle of the picture, where the aim marker of a target
// straight ahead shows, is not covered by the player's figure, whose head shows just beside it.
#include "characters/Character.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/ColourShares.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoCharacterModels.h"
#include "world/GameWorld.h"

#include <gtest/gtest.h>

namespace
{
/// World steps (120 a second): settling before F, the walk, and the stand while the camera settles.
constexpr int32_t kOnFootViewSettleSteps = 60;
constexpr int32_t kOnFootViewWalkSteps = 90;
constexpr int32_t kOnFootViewStandSteps = 480;
constexpr int32_t kOnFootViewMostSteps = 2400;
/// How far a pixel's share of a channel may stray from the skin's under the scene's light.
constexpr float kOnFootViewShareTolerance = 0.05f;
/// How far either side of the middle (pixels) the row is searched for the head.
constexpr int32_t kOnFootViewHeadReach = 80;

struct OnFootViewSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GettingOut,
        EPhase_Walk,
        EPhase_Stand,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_fHeld = false;
    bool m_wHeld = false;
};
OnFootViewSeen s_onFootView;

class OnFootViewScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        OnFootViewSeen& run = s_onFootView;
        SessionController* const session = PlaySession();
        GameWorld* const world = GameWorld::Get();
        auto* const human = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
        auto* const player = human != nullptr ? dynamic_cast<Character*>(human->GetCharacter()) : nullptr;
        if (session == nullptr || player == nullptr || run.m_phase == OnFootViewSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (steps >= kOnFootViewMostSteps)
        {
            FinishScript(run, steps, OnFootViewSeen::EPhase_Done);
            return;
        }
        switch (run.m_phase)
        {
        case OnFootViewSeen::EPhase_Settle:
            if (steps >= kOnFootViewSettleSteps && player->GetCurrentVehicle() != nullptr)
                NextScriptPhase(run, steps, OnFootViewSeen::EPhase_GettingOut);
            break;
        case OnFootViewSeen::EPhase_GettingOut:
            // F tapped: down for a step, then up.
            HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < 2);
            if (in > 2 && player->GetCurrentVehicle() == nullptr && player->GetState() == ECharacterState_OnFoot)
                NextScriptPhase(run, steps, OnFootViewSeen::EPhase_Walk);
            break;
        case OnFootViewSeen::EPhase_Walk:
            HoldScriptedKey(DemoKeys::kW, run.m_wHeld, in < kOnFootViewWalkSteps);
            if (in >= kOnFootViewWalkSteps)
                NextScriptPhase(run, steps, OnFootViewSeen::EPhase_Stand);
            break;
        case OnFootViewSeen::EPhase_Stand:
            if (in >= kOnFootViewStandSteps)
                FinishScript(run, steps, OnFootViewSeen::EPhase_Done);
            break;
        case OnFootViewSeen::EPhase_Done:
            break;
        }
    }
};

void RegisterOnFootViewRun()
{
    RegisterService(&CreateOnHeap<OnFootViewScript, CountdownTimer>, EService_CountdownTimer);
}

/// The demo figure's skin (its head and hands) as lit in the picture: the channels' shares of the
/// skin's colour.
bool LooksLikeSkin(const uint8_t* rgba)
{
    const ColourShares skin = ColourShares::OfArgb(DemoCharacterModels::kSkinArgb);
    return rgba[0] + rgba[1] + rgba[2] > 60 &&
           ColourShares::OfPixel(rgba).FurthestFrom(skin) < kOnFootViewShareTolerance;
}
} // namespace

TEST(OnFootViewThroughGl, TheMiddleOfThePictureClearsThePlayersHead)
{
    s_onFootView = OnFootViewSeen{};
    DemoPictureRun run;
    run.m_frames = "1200";
    run.m_quitsItself = true;
    run.m_register = &RegisterOnFootViewRun;
    GamePicture picture;
    RunDemoPicture(run, picture);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_EQ(s_onFootView.m_phase, OnFootViewSeen::EPhase_Done);

    const int32_t middleColumn = int32_t(picture.m_width / 2);
    const int32_t middleRow = int32_t(picture.m_viewTop + picture.m_viewHeight / 2);
    // The head shows beside the middle of the picture, on its row.
    int32_t headPixels = 0;
    for (int32_t column = middleColumn - kOnFootViewHeadReach; column <= middleColumn + kOnFootViewHeadReach; ++column)
        headPixels += LooksLikeSkin(picture.At(column, middleRow)) ? 1 : 0;
    EXPECT_GT(headPixels, 4) << "no head beside the middle, which is " << picture.Describe(middleColumn, middleRow);
    // The middle and the pixels round it are not the head.
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            EXPECT_FALSE(LooksLikeSkin(picture.At(middleColumn + dx, middleRow + dy)))
                << picture.Describe(middleColumn + dx, middleRow + dy);
}
