// The demo through OpenGL as the player sees it on foot: F at rest gets the player out, W walks it
// away for two seconds under the game's own on-foot camera, which follows behind it. In the last
// frame the player's clothes fill the lower middle of the view, where the on-foot camera keeps the
// character it follows: most of the pixels in the player's colours lie there.
#include "characters/Character.h"
#include "characters/animation/CharacterTypeTable.h"
#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/MainCamera.h"
#include "control/player/HumanPlayer.h"
#include "core/app/CountdownTimer.h"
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
#include "world/InGameState.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// Frames of 1/60 s: F a second in, on foot by four, W for two seconds, then half a second to stop.
constexpr const char* kWalkAwayFrames = "420";
constexpr int32_t kWalkAwayPressStep = 120;
constexpr int32_t kWalkAwayWalkSteps = 240;
constexpr float kWalkAwayShareTolerance = 0.05f;
constexpr uint32_t kWalkAwayTrafficSeed = 4242;

struct WalkAwaySeen
{
    bool m_fHeld = false;
    bool m_wHeld = false;
    int32_t m_walkStart = -1;
    bool m_walked = false;
    int32_t m_type = -1;
    int32_t m_cameraMode = -1;
};
WalkAwaySeen s_walkAway;

Character* WalkAwayPlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

class WalkAwayScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        Character* const player = WalkAwayPlayer();
        if (session == nullptr || player == nullptr)
            return;
        WalkAwaySeen& run = s_walkAway;
        const int32_t steps = session->GetWorldSteps();
        HoldScriptedKey(DemoKeys::kF, run.m_fHeld, steps >= kWalkAwayPressStep && steps < kWalkAwayPressStep + 8);
        if (run.m_walkStart < 0 && steps > kWalkAwayPressStep + 8 && player->GetState() == ECharacterState_OnFoot)
            run.m_walkStart = steps;
        const bool walking = run.m_walkStart >= 0 && steps < run.m_walkStart + kWalkAwayWalkSteps;
        HoldScriptedKey(DemoKeys::kW, run.m_wHeld, walking);
        run.m_walked = run.m_walked || (run.m_walkStart >= 0 && !walking);
        run.m_type = player->GetBody().m_modelState.GetCharacterType();
        if (const MainCamera* camera = GetMainCamera())
            run.m_cameraMode = camera->GetModeType();
    }
};

uint32_t WalkAwayTrafficSeed()
{
    return kWalkAwayTrafficSeed;
}

void RegisterWalkAwayRun()
{
    InGameState::SetTrafficSeedSource(&WalkAwayTrafficSeed);
    RegisterService(&CreateOnHeap<WalkAwayScript, CountdownTimer>, EService_CountdownTimer);
}
} // namespace

TEST(WalkAwayPicture, ThePlayersColoursFillTheLowerMiddleOfTheOnFootView)
{
    s_walkAway = WalkAwaySeen{};
    GamePicture picture;
    DemoPictureRun run;
    run.m_frames = kWalkAwayFrames;
    run.m_register = &RegisterWalkAwayRun;
    RunDemoPicture(run, picture);
    InGameState::SetTrafficSeedSource(nullptr);
    ASSERT_FALSE(picture.m_pixels.empty());
    ASSERT_TRUE(s_walkAway.m_walked) << "F put the player on foot and W walked it";
    EXPECT_EQ(s_walkAway.m_cameraMode, ECameraModeType_OnFoot);

    const CharacterTypeRecord* const row = CharacterTypeTable::FindBuiltInRow(s_walkAway.m_type);
    ASSERT_NE(row, nullptr) << "type " << s_walkAway.m_type;
    const ColourShares upper = ColourShares::OfArgb(DemoCharacterModels::ColourOfCode(row->m_colours[0][0]));
    const ColourShares lower = ColourShares::OfArgb(DemoCharacterModels::ColourOfCode(row->m_colours[1][0]));
    // The lower middle: the middle third across, the lower two thirds of the view.
    const int32_t left = int32_t(picture.m_width) / 3;
    const int32_t right = 2 * int32_t(picture.m_width) / 3;
    const int32_t top = int32_t(picture.m_viewTop + picture.m_viewHeight / 3);
    const int32_t bottom = int32_t(picture.m_viewTop + picture.m_viewHeight);
    int32_t inside = 0;
    int32_t outside = 0;
    int32_t middleColumn = 0;
    int32_t middleRow = 0;
    for (int32_t rowIndex = int32_t(picture.m_viewTop); rowIndex < bottom; rowIndex += 2)
        for (int32_t column = 0; column < int32_t(picture.m_width); column += 2)
        {
            const ColourShares pixel = ColourShares::OfPixel(picture.At(column, rowIndex));
            if (pixel.FurthestFrom(upper) >= kWalkAwayShareTolerance &&
                pixel.FurthestFrom(lower) >= kWalkAwayShareTolerance)
                continue;
            const bool in = column >= left && column < right && rowIndex >= top;
            (in ? inside : outside) += 1;
            if (in)
            {
                middleColumn = column;
                middleRow = rowIndex;
            }
        }
    EXPECT_GT(inside, 100) << "the player's colours in the lower middle, e.g. "
                           << picture.Describe(middleColumn, middleRow);
    EXPECT_GT(inside, 3 * outside) << inside << " inside, " << outside << " elsewhere";
}
