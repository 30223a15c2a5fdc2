// The demo through OpenGL with the player got out of the car on the keys: F at rest gets the player
// out by the driver's door, and a camera four metres in front of the player, at head height,
// looks at it. The player stands out from what is behind it, wearing its type's colours: the upper
// colour on the chest and skin at the head. The traffic is seeded the same in every run, so the
// cars and people around the player are too.
#include "characters/Character.h"
#include "characters/animation/CharacterTypeTable.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/ColourShares.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoCharacterModels.h"
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr double kOnFootPictureSecondsPerFrame = 1.0 / 60.0;
/// Frames: the car settles, F is pressed a second in, and the player has climbed out and shut the
/// door within the next three.
constexpr const char* kOnFootPictureFrames = "270";
constexpr int32_t kOnFootPicturePressStep = 120;
/// How far a pixel's share of a channel may stray from its colour's under the scene's light.
constexpr float kOnFootPictureShareTolerance = 0.05f;
/// The traffic's seed for the run: the same cars and people every time.
constexpr uint32_t kOnFootPictureTrafficSeed = 4242;

struct OnFootPictureSeen
{
    bool m_fHeld = false;
    bool m_onFoot = false;
    int32_t m_type = -1;
    Matrix44 m_player = Matrix44::Identity();
};
OnFootPictureSeen s_onFootPicture;

Character* OnFootPicturePlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

/// Presses F once and follows where the player stands.
class OnFootPictureScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        Character* const player = OnFootPicturePlayer();
        if (session == nullptr || player == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        HoldScriptedKey(DemoKeys::kF, s_onFootPicture.m_fHeld,
                        steps >= kOnFootPicturePressStep && steps < kOnFootPicturePressStep + 8);
        s_onFootPicture.m_onFoot = player->GetState() == ECharacterState_OnFoot;
        // The type whose model the player is drawn with (a resident one like it when its own is not).
        s_onFootPicture.m_type = player->GetBody().m_modelState.GetCharacterType();
        player->GetMatrix(s_onFootPicture.m_player);
    }
};

/// Four metres in front of the player, at head height, looking at its chest; before the player is
/// out, the same from the start.
class OnFootPictureCamera final : public Camera
{
public:
    static Matrix44 Frame()
    {
        const Matrix44& player = s_onFootPicture.m_player;
        const Vector4 at = player.m_rows[3];
        const Vector4 forward = player.m_rows[2];
        Matrix44 frame;
        frame.MakeLookAt({at.x + 4.0f * forward.x, at.y + 1.6f, at.z + 4.0f * forward.z, 1.0f},
                         {at.x, at.y + 1.1f, at.z, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        return frame;
    }
    Matrix44 GetMatrix() const override { return Frame(); }
};

Camera* CreateOnFootPictureCamera()
{
    return new OnFootPictureCamera();
}

void RegisterOnFootPictureRun()
{
    SetCameraFactory(&CreateOnFootPictureCamera);
    RegisterService(&CreateOnHeap<OnFootPictureScript, CountdownTimer>, EService_CountdownTimer);
}

/// A box on the player's body, in its own axes: across (+x), up from the feet and out toward the
/// camera in front (the surface facing it), with the colour it wears there.
struct BodyRegion
{
    const char* m_name;
    float m_centreAcross;
    float m_halfAcross;
    float m_bottom;
    float m_top;
    float m_front;
    uint32_t m_argb;
};

/// The share of the pixels where the camera shows the region's front (a grid of 9 by 9 points)
/// whose colour is the region's.
float RegionColourShare(const GamePicture& picture, const BodyRegion& region, std::string& where)
{
    const Matrix44& player = s_onFootPicture.m_player;
    const Matrix44 frame = OnFootPictureCamera::Frame();
    const ColourShares want = ColourShares::OfArgb(region.m_argb);
    constexpr int32_t kSide = 9;
    int32_t inColour = 0;
    int32_t seen = 0;
    for (int32_t i = 0; i < kSide; ++i)
        for (int32_t j = 0; j < kSide; ++j)
        {
            const float across =
                region.m_centreAcross + region.m_halfAcross * (2.0f * float(i) / float(kSide - 1) - 1.0f);
            const float up = region.m_bottom + (region.m_top - region.m_bottom) * float(j) / float(kSide - 1);
            Vector4 point = player.m_rows[3];
            for (int c = 0; c < 3; ++c)
                (&point.x)[c] += across * (&player.m_rows[0].x)[c] + up * (&player.m_rows[1].x)[c] +
                                 region.m_front * (&player.m_rows[2].x)[c];
            int32_t column = 0;
            int32_t row = 0;
            if (!picture.ToPixel(frame, point, column, row))
                continue;
            ++seen;
            if (ColourShares::OfPixel(picture.At(column, row)).FurthestFrom(want) < kOnFootPictureShareTolerance)
                ++inColour;
            if (i == kSide / 2 && j == kSide / 2)
                where = picture.Describe(column, row);
        }
    return seen == kSide * kSide ? float(inColour) / float(seen) : 0.0f;
}
} // namespace

TEST(OnFootPicture, ThePlayerOutOfTheCarStandsInItsTypesColoursBesideTheCar)
{
    s_onFootPicture = OnFootPictureSeen{};
    GamePicture picture;
    DemoPictureRun run;
    run.m_frames = kOnFootPictureFrames;
    run.m_secondsPerFrame = kOnFootPictureSecondsPerFrame;
    run.m_register = &RegisterOnFootPictureRun;
    {
        const FixedTrafficSeed seed(kOnFootPictureTrafficSeed);
        RunDemoPicture(run, picture);
    }
    ASSERT_FALSE(picture.m_pixels.empty());
    ASSERT_TRUE(s_onFootPicture.m_onFoot) << "F put the player on foot";

    const CharacterTypeRecord* const row = CharacterTypeTable::FindBuiltInRow(s_onFootPicture.m_type);
    ASSERT_NE(row, nullptr) << "type " << s_onFootPicture.m_type;
    const uint32_t upper = DemoCharacterModels::ColourOfCode(row->m_colours[0][0]);
    // The demo's people: the upper colour on the spine's boxes (from 0.93 m to 1.72 m, 0.17 m
    // either side of the bone), skin on the head (1.575 m to 1.76 m, 0.075 m either side), whose
    // lower part the chest's box hides from the front. Below 1.27 m the pelvis's box, in the lower
    // colour, has the same front face as the spine's, so which of them shows there is a matter of
    // depth rounding: the chest's region starts above it. The regions keep inside what the camera sees
    // of each; beside the body, at the chest's height, is what stands behind it.
    const BodyRegion regions[] = {
        {"chest", 0.0f, 0.08f, 1.3f, 1.5f, 0.17f, upper},
        {"head", 0.0f, 0.05f, 1.69f, 1.75f, 0.075f, DemoCharacterModels::kSkinArgb},
    };
    for (const BodyRegion& region : regions)
    {
        std::string where;
        EXPECT_GT(RegionColourShare(picture, region, where), 0.8f)
            << region.m_name << ": the middle " << where << ", its colour " << std::hex << region.m_argb;
    }
    for (const float side : {-0.8f, 0.8f})
    {
        const BodyRegion beside{"beside the chest", side, 0.08f, 1.3f, 1.5f, 0.0f, upper};
        std::string where;
        EXPECT_LT(RegionColourShare(picture, beside, where), 0.2f)
            << "at " << side << " m across: the middle " << where << ", the chest's colour " << std::hex << upper;
    }
}
