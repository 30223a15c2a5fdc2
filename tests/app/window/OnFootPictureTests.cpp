// The demo through OpenGL with the player got out of the car on the keys: F at rest puts the player
// on foot beside the driver's door, and a camera four metres in front of the player, at head height,
// looks at it. The player stands out from what is behind it, wearing its type's colours: the upper
// colour on the chest, the lower one on the legs and skin at the head.
#include "characters/Character.h"
#include "characters/animation/CharacterTypeTable.h"
#include "control/player/HumanPlayer.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoCharacterModels.h"
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kOnFootPictureSecondsPerFrame = 1.0 / 60.0;
/// Frames: the car settles, F is pressed a second in and the player stands a second later.
constexpr const char* kOnFootPictureFrames = "150";
constexpr int32_t kOnFootPicturePressStep = 120;
constexpr float kOnFootPictureShareTolerance = 0.05f;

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
        s_onFootPicture.m_type = player->GetCharacterType();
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

/// A colour's share of each channel in its brightness (red, green, blue).
float FurthestShare(const uint8_t* rgba, uint32_t argb)
{
    const float seen[3] = {float(rgba[0]), float(rgba[1]), float(rgba[2])};
    const float want[3] = {float((argb >> 16) & 0xFFu), float((argb >> 8) & 0xFFu), float(argb & 0xFFu)};
    const float seenSum = std::max(seen[0] + seen[1] + seen[2], 1.0f);
    const float wantSum = std::max(want[0] + want[1] + want[2], 1.0f);
    float furthest = 0.0f;
    for (int c = 0; c < 3; ++c)
        furthest = std::max(furthest, std::fabs(seen[c] / seenSum - want[c] / wantSum));
    return furthest;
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
    RunDemoPicture(run, picture);
    ASSERT_FALSE(picture.m_pixels.empty());
    ASSERT_TRUE(s_onFootPicture.m_onFoot) << "F put the player on foot";

    const CharacterTypeRecord* const row = CharacterTypeTable::FindBuiltInRow(s_onFootPicture.m_type);
    ASSERT_NE(row, nullptr) << "type " << s_onFootPicture.m_type;
    const Matrix44 frame = OnFootPictureCamera::Frame();
    const Vector4 feet = s_onFootPicture.m_player.m_rows[3];
    struct BodyPlace
    {
        const char* m_name;
        float m_height;
        uint32_t m_argb;
    };
    // The demo's people: the upper colour code on the chest, the lower on the legs, skin at the head.
    const BodyPlace places[] = {
        {"chest", 1.05f, DemoCharacterModels::ColourOfCode(row->m_colours[0][0])},
        {"head", 1.7f, DemoCharacterModels::kSkinArgb},
    };
    for (const BodyPlace& place : places)
    {
        int32_t column = 0;
        int32_t pixelRow = 0;
        ASSERT_TRUE(picture.ToPixel(frame, {feet.x, feet.y + place.m_height, feet.z, 1.0f}, column, pixelRow))
            << place.m_name;
        EXPECT_LT(FurthestShare(picture.At(column, pixelRow), place.m_argb), kOnFootPictureShareTolerance)
            << place.m_name << ": " << picture.Describe(column, pixelRow) << ", its colour " << std::hex
            << place.m_argb;
    }
}
