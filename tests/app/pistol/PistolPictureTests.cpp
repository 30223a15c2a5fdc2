// The demo through OpenGL with the player out of the car and its pistol drawn on the keys: F at
// rest takes the player out of the car, the left mouse button draws the era's first weapon into the right hand, and a camera
// a metre and a half beside that hand looks at it. The pistol's side shows in its own colour at
// the hand's locator, and nothing of that colour above it.
#include "characters/Character.h"
#include "characters/animation/NameKey.h"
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
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr double kPistolPictureSecondsPerFrame = 1.0 / 60.0;
/// Frames: the car settles, F is pressed a second in, the left button half a second after the player stands on
/// foot beside the car; the climb out and the draw are long done by the last frame.
constexpr const char* kPistolPictureFrames = "480";
constexpr int32_t kPistolPictureGetOutStep = 120;
constexpr int32_t kPistolPictureDrawDelaySteps = 60;
constexpr int32_t kPistolPicturePressSteps = 8;
constexpr int8_t kPistolPictureLeftButton = 0;
constexpr uint32_t kPistolPictureTrafficSeed = 4242;
/// The demo pistol's box: half its width, its height and half its length (the city's table).
constexpr float kPistolHalfWidth = 0.025f;
constexpr float kPistolHeight = 0.11f;
constexpr float kPistolHalfLength = 0.12f;
constexpr uint32_t kPistolArgb = 0xFF3A4E6Eu;
constexpr float kPistolShareTolerance = 0.05f;

struct PistolPictureSeen
{
    bool m_fHeld = false;
    bool m_leftHeld = false;
    int32_t m_heldType = -1;
    int32_t m_onFootStep = -1;
    bool m_weaponDrawn = false;
    bool m_atRightHand = false;
    Matrix44 m_player = Matrix44::Identity();
    Matrix44 m_weapon = Matrix44::Identity();
};
PistolPictureSeen s_pistolPicture;

Character* PistolPicturePlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

/// Presses F, then the left button, and follows the player and where its weapon was drawn.
class PistolPictureScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        Character* const player = PistolPicturePlayer();
        if (session == nullptr || player == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        PistolPictureSeen& seen = s_pistolPicture;
        HoldScriptedKey(DemoKeys::kF, seen.m_fHeld,
                        steps >= kPistolPictureGetOutStep && steps < kPistolPictureGetOutStep + kPistolPicturePressSteps);
        if (seen.m_onFootStep < 0 && steps > kPistolPictureGetOutStep &&
            player->GetBody().m_state == ECharacterState_OnFoot)
            seen.m_onFootStep = steps;
        const int32_t drawStep = seen.m_onFootStep + kPistolPictureDrawDelaySteps;
        HoldScriptedMouseButton(kPistolPictureLeftButton, seen.m_leftHeld,
                        seen.m_onFootStep >= 0 && steps >= drawStep && steps < drawStep + kPistolPicturePressSteps);
        seen.m_heldType = player->GetHeldWeaponType();
        seen.m_atRightHand = player->GetBody().m_weaponLocatorKey == ComputeNameKey("LOC_right_hand_one");
        player->GetMatrix(seen.m_player);
        seen.m_weaponDrawn = player->GetBody().m_modelState.GetLastWeaponMatrix(seen.m_weapon);
    }
};

/// A point of the pistol's box in the world: across its width, up from its base and along it.
Vector4 OnPistol(float across, float up, float along)
{
    const Matrix44& m = s_pistolPicture.m_weapon;
    Vector4 point = m.m_rows[3];
    for (int c = 0; c < 3; ++c)
        (&point.x)[c] += across * (&m.m_rows[0].x)[c] + up * (&m.m_rows[1].x)[c] + along * (&m.m_rows[2].x)[c];
    return point;
}

/// The side of the pistol away from the player's body: the sign of the hand's place across it.
float OuterSide()
{
    const Matrix44& player = s_pistolPicture.m_player;
    const Vector4 out = s_pistolPicture.m_weapon.m_rows[3].Subtract(player.m_rows[3]);
    return out.Dot3(player.m_rows[0]) >= 0.0f ? 1.0f : -1.0f;
}

/// A metre and a half out from the pistol's outer side, a little above and ahead, looking at its
/// middle; the player's front before a weapon is drawn.
class PistolPictureCamera final : public Camera
{
public:
    static Matrix44 Frame()
    {
        const PistolPictureSeen& seen = s_pistolPicture;
        const Matrix44& player = seen.m_player;
        const Vector4 at = seen.m_weaponDrawn ? OnPistol(0.0f, 0.5f * kPistolHeight, 0.0f) : player.m_rows[3];
        const float side = seen.m_weaponDrawn ? OuterSide() : 0.0f;
        Vector4 eye = at;
        for (int c = 0; c < 3; ++c)
            (&eye.x)[c] += 1.5f * side * (&player.m_rows[0].x)[c] + 0.3f * (&player.m_rows[2].x)[c];
        eye.y += 0.2f;
        if (!seen.m_weaponDrawn)
            eye = Vector4{at.x + 4.0f * player.m_rows[2].x, at.y + 1.6f, at.z + 4.0f * player.m_rows[2].z, 1.0f};
        Matrix44 frame;
        frame.MakeLookAt(eye, at, {0.0f, 1.0f, 0.0f, 0.0f});
        return frame;
    }
    Matrix44 GetMatrix() const override { return Frame(); }
};

Camera* CreatePistolPictureCamera()
{
    return new PistolPictureCamera();
}

void RegisterPistolPictureRun()
{
    SetCameraFactory(&CreatePistolPictureCamera);
    RegisterService(&CreateOnHeap<PistolPictureScript, CountdownTimer>, EService_CountdownTimer);
}

/// The share of a 7 by 7 grid over a face of the pistol's box (inside its edges), offset `up`
/// above it, whose pixels are in the pistol's colour.
float PistolColourShare(const GamePicture& picture, float up, std::string& where)
{
    const Matrix44 frame = PistolPictureCamera::Frame();
    const ColourShares want = ColourShares::OfArgb(kPistolArgb);
    const float across = OuterSide() * kPistolHalfWidth;
    constexpr int32_t kSide = 7;
    int32_t inColour = 0;
    int32_t seen = 0;
    for (int32_t i = 0; i < kSide; ++i)
        for (int32_t j = 0; j < kSide; ++j)
        {
            const float along = kPistolHalfLength * 0.8f * (2.0f * float(i) / float(kSide - 1) - 1.0f);
            const float height = up + kPistolHeight * (0.15f + 0.7f * float(j) / float(kSide - 1));
            int32_t column = 0;
            int32_t row = 0;
            if (!picture.ToPixel(frame, OnPistol(across, height, along), column, row))
                continue;
            ++seen;
            if (ColourShares::OfPixel(picture.At(column, row)).FurthestFrom(want) < kPistolShareTolerance)
                ++inColour;
            if (i == kSide / 2 && j == kSide / 2)
                where = picture.Describe(column, row);
        }
    return seen == kSide * kSide ? float(inColour) / float(seen) : 0.0f;
}
} // namespace

TEST(PistolPicture, TheDrawnPistolShowsInItsColourAtThePlayersRightHand)
{
    s_pistolPicture = PistolPictureSeen{};
    GamePicture picture;
    DemoPictureRun run;
    run.m_frames = kPistolPictureFrames;
    run.m_secondsPerFrame = kPistolPictureSecondsPerFrame;
    run.m_register = &RegisterPistolPictureRun;
    {
        const FixedTrafficSeed seed(kPistolPictureTrafficSeed);
        RunDemoPicture(run, picture);
    }
    ASSERT_FALSE(picture.m_pixels.empty());
    ASSERT_GE(s_pistolPicture.m_onFootStep, 0) << "F put the player on foot";
    ASSERT_TRUE(s_pistolPicture.m_heldType == 0 || s_pistolPicture.m_heldType == 7)
        << "the left button drew the era's first weapon: " << s_pistolPicture.m_heldType;
    ASSERT_TRUE(s_pistolPicture.m_weaponDrawn) << "the model drawing drew the held weapon";
    EXPECT_TRUE(s_pistolPicture.m_atRightHand);
    std::string where;
    EXPECT_GT(PistolColourShare(picture, 0.0f, where), 0.8f)
        << "the pistol's side: the middle " << where << ", its colour " << std::hex << kPistolArgb;
    EXPECT_LT(PistolColourShare(picture, 2.0f * kPistolHeight, where), 0.2f)
        << "above the pistol: the middle " << where;
}
