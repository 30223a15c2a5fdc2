// The demo through OpenGL as the player sees it on foot: F at rest gets the player out, W walks it
// away for two seconds under the game's own on-foot camera, which follows behind it. In the last
// frame the player's back stands in the lower middle of the view, where the on-foot camera keeps the
// character it follows, in the upper colour of its type.
#include "characters/Character.h"
#include "characters/animation/CharacterTypeTable.h"
#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/MainCamera.h"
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
#include "world/frame/InGameState.h"
#include "world/seams/PresentationSeams.h"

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
    /// The game camera's frame and the player's matrix of the last frame drawn.
    Matrix44 m_camera = Matrix44::Identity();
    Matrix44 m_player = Matrix44::Identity();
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
        if (const Camera* camera = GetCurrentCamera())
            run.m_camera = camera->GetMatrix();
        player->GetMatrix(run.m_player);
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
    RunDemoPicture(picture, kWalkAwayFrames, &RegisterWalkAwayRun);
    InGameState::SetTrafficSeedSource(nullptr);
    ASSERT_FALSE(picture.m_pixels.empty());
    ASSERT_TRUE(s_walkAway.m_walked) << "F put the player on foot and W walked it";
    EXPECT_EQ(s_walkAway.m_cameraMode, ECameraModeType_OnFoot);

    const CharacterTypeRecord* const row = CharacterTypeTable::FindBuiltInRow(s_walkAway.m_type);
    ASSERT_NE(row, nullptr) << "type " << s_walkAway.m_type;
    const ColourShares upper = ColourShares::OfArgb(DemoCharacterModels::ColourOfCode(row->m_colours[0][0]));
    // Where the game's camera shows the player's back at the chest (the spine's box, 0.17 m behind
    // the bone, from 1.3 m to 1.5 m up): a grid of points across it, each its own pixel.
    const Matrix44& player = s_walkAway.m_player;
    constexpr int32_t kSide = 7;
    int32_t seen = 0;
    int32_t inColour = 0;
    int32_t inLowerMiddle = 0;
    std::string where;
    for (int32_t i = 0; i < kSide; ++i)
        for (int32_t j = 0; j < kSide; ++j)
        {
            const float across = 0.08f * (2.0f * float(i) / float(kSide - 1) - 1.0f);
            const float up = 1.3f + 0.2f * float(j) / float(kSide - 1);
            const Vector4 point = player.m_rows[3]
                                      .Add3(player.m_rows[0].Scale3(across))
                                      .Add3(player.m_rows[1].Scale3(up))
                                      .Add3(player.m_rows[2].Scale3(-0.17f));
            int32_t column = 0;
            int32_t rowIndex = 0;
            if (!picture.ToPixel(s_walkAway.m_camera, point, column, rowIndex))
                continue;
            ++seen;
            // The lower middle: the middle third across, the lower two thirds of the view.
            const bool middle = column >= int32_t(picture.m_width) / 3 && column < 2 * int32_t(picture.m_width) / 3;
            const bool lower = rowIndex >= int32_t(picture.m_viewTop + picture.m_viewHeight / 3);
            inLowerMiddle += middle && lower ? 1 : 0;
            if (ColourShares::OfPixel(picture.At(column, rowIndex)).FurthestFrom(upper) < kWalkAwayShareTolerance)
                ++inColour;
            if (i == kSide / 2 && j == kSide / 2)
                where = picture.Describe(column, rowIndex);
        }
    ASSERT_EQ(seen, kSide * kSide) << "the player's back is in view";
    EXPECT_EQ(inLowerMiddle, seen) << "the middle " << where;
    EXPECT_GT(float(inColour) / float(seen), 0.8f) << "the middle " << where;
}
