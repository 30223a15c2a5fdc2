// The demo through OpenGL with a camera looking at the two people free roam stands on the kerb: each
// body stands out from the wall behind it where the camera sees its chest and its legs, the wall
// between them and beside them shows no body, their blob shadows darken the kerb at their feet, and
// they wear their type's colours with skin at the head. Seen from beside the start, the first
// person stands solid in front of the flashing sign beyond them.
#include "characters/animation/CharacterTypeTable.h"
#include "control/camera/modes/MainCamera.h"
#include "tests/support/app/ColourShares.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/KerbPeople.h"
#include "tools/content/DemoCharacterModels.h"
#include "tools/content/DemoRing.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr double kKerbSecondsPerFrame = 1.0 / 60.0;
/// Frames: the people stand after the first world steps of play.
constexpr const char* kKerbFrames = "90";
/// The chest, below the wall's top edge: this far above the kerb's top the people stand on.
constexpr float kChestHeight = 1.05f;
constexpr float kKerbTop = 0.15f;
/// The middle of the head, above the kerb's top.
constexpr float kHeadHeight = 1.7f;
/// How far a pixel's share of a channel may stray from its colour's under the scene's light.
constexpr float kShareTolerance = 0.05f;

Vector4 KerbPlace(size_t n)
{
    const float* start = DemoRing::kStartPosition;
    return Vector4{start[0] + KerbPeople::kOffsetsX[n], kKerbTop, start[2] + KerbPeople::kOffsetZ, 1.0f};
}

/// A camera south of the people, at head height, looking north at the point between them.
class KerbPeopleCamera final : public Camera
{
public:
    static Matrix44 Frame()
    {
        const Vector4 middle = KerbPlace(0).Lerp(KerbPlace(1), 0.5f);
        Matrix44 frame;
        frame.MakeLookAt({middle.x, 1.6f, middle.z - 9.0f, 1.0f}, {middle.x, 1.0f, middle.z, 1.0f},
                         {0.0f, 1.0f, 0.0f, 0.0f});
        return frame;
    }
    Matrix44 GetMatrix() const override { return Frame(); }
};

Camera* CreateKerbPeopleCamera()
{
    return new KerbPeopleCamera();
}

using KerbPicture = GamePicture;

bool KerbPixel(const KerbPicture& picture, const Vector4& point, int32_t& column, int32_t& row)
{
    return picture.ToPixel(KerbPeopleCamera::Frame(), point, column, row);
}

void RegisterKerbPeopleRun()
{
    SetCameraFactory(&CreateKerbPeopleCamera);
}

void RunKerbDemo(KerbPicture& picture)
{
    RunDemoPicture(picture, kKerbFrames, &RegisterKerbPeopleRun, kKerbSecondsPerFrame);
}

/// The flashing sign beyond the people as seen from the start: its place and its two colours.
const Vector4 kSignPlace{-36.0f, 0.0f, -409.0f, 1.0f};
/// Heights above the kerb's top, on the person's middle line, where the camera's lines run on to
/// the sign (the upper chest) and to the kerb (the legs).
constexpr float kUpperChestHeight = 1.5f;
constexpr float kLegsHeight = 0.6f;
/// Both colours the sign flashes in (red E02828, yellow F0D020) have far more red than blue.
constexpr int32_t kSignRedOverBlue = 100;

/// Near the start, a little above head height, on the line from the sign through the first person's
/// chest on the ground.
class SignBehindCamera final : public Camera
{
public:
    static Vector4 Eye()
    {
        Vector4 chest = KerbPlace(0);
        chest.y += kChestHeight;
        const Vector4 away = chest.Subtract(kSignPlace);
        return Vector4{chest.x + away.x * 0.75f, 1.9f, chest.z + away.z * 0.75f, 1.0f};
    }
    static Matrix44 Frame()
    {
        Vector4 chest = KerbPlace(0);
        chest.y += kChestHeight;
        Matrix44 frame;
        frame.MakeLookAt(Eye(), chest, {0.0f, 1.0f, 0.0f, 0.0f});
        return frame;
    }
    Matrix44 GetMatrix() const override { return Frame(); }
};

Camera* CreateSignBehindCamera()
{
    return new SignBehindCamera();
}

void RegisterSignBehindRun()
{
    SetCameraFactory(&CreateSignBehindCamera);
}

/// A place on a person's body (its height above the kerb's top and its offset east of the person's
/// middle) and the colour it wears.
struct BodyPlace
{
    const char* m_name;
    float m_height;
    float m_offsetX;
    uint32_t m_argb;
};

/// One run of the demo, shared by the checks that read its picture.
class KerbPeopleThroughGl : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_picture = new KerbPicture();
        RunKerbDemo(*s_picture);
    }
    static void TearDownTestSuite()
    {
        delete s_picture;
        s_picture = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(s_picture->m_pixels.empty()); }

    static KerbPicture* s_picture;
};
KerbPicture* KerbPeopleThroughGl::s_picture = nullptr;
} // namespace

TEST_F(KerbPeopleThroughGl, TheTwoPeopleStandOutFromTheWallWhereTheyStand)
{
    const KerbPicture& picture = *s_picture;
    // The wall behind them, a metre and a half east of the first person (the exhaust's smoke of the
    // player's car rises west of the second), at the height looked at.
    const auto wallBrightness = [&picture](float height) {
        Vector4 wall = KerbPlace(0);
        wall.x += 1.5f;
        wall.y += height;
        int32_t x = 0;
        int32_t y = 0;
        return KerbPixel(picture, wall, x, y) ? picture.Brightness(x, y) : -1000;
    };
    int32_t column = 0;
    int32_t row = 0;
    int32_t shadowed = 0;
    std::string shadows;
    for (size_t n = 0; n < KerbPeople::kCount; ++n)
    {
        for (const float height : {kChestHeight, 0.5f})
        {
            Vector4 body = KerbPlace(n);
            body.y += height;
            // Low down, one leg (they face the road: their left leg is west of their middle).
            if (height < kChestHeight)
                body.x -= 0.1f;
            ASSERT_TRUE(KerbPixel(picture, body, column, row)) << "person " << n;
            const int32_t wall = wallBrightness(height);
            EXPECT_GT(std::abs(picture.Brightness(column, row) - wall), 40)
                << "person " << n << " at " << height << ": " << picture.Describe(column, row) << " against the wall's "
                << wall;
        }
        // The blob shadow at the feet, a little in front of them, against the bare kerb a step aside
        // (the shadow reaches 0.3 m either way): half-strength and blended, it darkens the kerb by a
        // good quarter or more.
        Vector4 feet = KerbPlace(n);
        feet.z -= 0.2f;
        Vector4 aside = feet;
        aside.x += 0.7f;
        ASSERT_TRUE(KerbPixel(picture, aside, column, row));
        const int32_t bare = picture.Brightness(column, row);
        ASSERT_TRUE(KerbPixel(picture, feet, column, row));
        shadowed += 4 * picture.Brightness(column, row) < 3 * bare ? 1 : 0;
        shadows += picture.Describe(column, row) + " against " + std::to_string(bare) + "; ";
    }
    // A view draws at most ten characters' shadows, the first ten drawn: the pedestrians about the
    // start may take them before one of the two, never before both.
    EXPECT_GE(shadowed, 1) << "shadows at the feet: " << shadows;
    // Between the two, at chest height, the wall.
    Vector4 between = KerbPlace(0).Lerp(KerbPlace(1), 0.5f);
    between.y += kChestHeight;
    ASSERT_TRUE(KerbPixel(picture, between, column, row));
    EXPECT_LT(std::abs(picture.Brightness(column, row) - wallBrightness(kChestHeight)), 12)
        << picture.Describe(column, row);
}

TEST_F(KerbPeopleThroughGl, EachPersonWearsTheColoursOfTheirTypeWithSkinAtTheHead)
{
    // The person's type's colour codes: the upper one on the chest, the lower one on the legs, and
    // the skin tone on the head. Lighting changes the brightness, not which channel leads by how
    // much: each pixel's share of red, green and blue is near its colour's. The demo plays in the
    // era of now.
    const KerbPicture& picture = *s_picture;
    const CharacterTypeRecord* const row = CharacterTypeTable::FindBuiltInRow(CharacterTypeTable::kSecondNow);
    ASSERT_NE(row, nullptr);
    const BodyPlace places[] = {
        {"chest", kChestHeight, 0.0f, DemoCharacterModels::ColourOfCode(row->m_colours[0][0])},
        {"leg", 0.5f, -0.1f, DemoCharacterModels::ColourOfCode(row->m_colours[0][1])},
        {"head", kHeadHeight, 0.0f, DemoCharacterModels::kSkinArgb},
    };
    for (size_t n = 0; n < KerbPeople::kCount; ++n)
        for (const BodyPlace& place : places)
        {
            Vector4 point = KerbPlace(n);
            point.y += place.m_height;
            point.x += place.m_offsetX;
            int32_t column = 0;
            int32_t pixelRow = 0;
            ASSERT_TRUE(KerbPixel(picture, point, column, pixelRow)) << "person " << n << "'s " << place.m_name;
            const ColourShares seen = ColourShares::OfPixel(picture.At(column, pixelRow));
            EXPECT_LT(seen.FurthestFrom(ColourShares::OfArgb(place.m_argb)), kShareTolerance)
                << "person " << n << "'s " << place.m_name << ": " << picture.Describe(column, pixelRow)
                << ", its colour " << std::hex << place.m_argb;
        }
}

TEST(KerbPeopleBeforeTheSign, TheFirstPersonHidesTheFlashingSignBehindThem)
{
    KerbPicture picture;
    RunDemoPicture(picture, kKerbFrames, &RegisterSignBehindRun, kKerbSecondsPerFrame);

    const CharacterTypeRecord* const row = CharacterTypeTable::FindBuiltInRow(CharacterTypeTable::kSecondNow);
    ASSERT_NE(row, nullptr);
    // The upper chest and the middle of the legs wear their colours, not the sign's or the kerb's
    // that lie on the same lines further on.
    const BodyPlace places[] = {
        {"upper chest", kUpperChestHeight, 0.0f, DemoCharacterModels::ColourOfCode(row->m_colours[0][0])},
        {"legs", kLegsHeight, 0.0f, DemoCharacterModels::ColourOfCode(row->m_colours[0][1])},
    };
    int32_t column = 0;
    int32_t pixelRow = 0;
    for (const BodyPlace& place : places)
    {
        Vector4 point = KerbPlace(0);
        point.y += place.m_height;
        ASSERT_TRUE(picture.ToPixel(SignBehindCamera::Frame(), point, column, pixelRow)) << place.m_name;
        EXPECT_LT(ColourShares::OfPixel(picture.At(column, pixelRow)).FurthestFrom(ColourShares::OfArgb(place.m_argb)),
                  kShareTolerance)
            << "the " << place.m_name << ": " << picture.Describe(column, pixelRow) << ", its colour " << std::hex
            << place.m_argb;
    }

    // Just above the person's head the sign itself shows, red or yellow (both far from blue), where
    // the sky would be pale.
    Vector4 aboveHead = KerbPlace(0);
    aboveHead.y += 2.05f;
    ASSERT_TRUE(picture.ToPixel(SignBehindCamera::Frame(), aboveHead, column, pixelRow));
    const uint8_t* const sign = picture.At(column, pixelRow);
    EXPECT_GT(int32_t(sign[0]), int32_t(sign[2]) + kSignRedOverBlue)
        << "the sign above the head: " << picture.Describe(column, pixelRow);
}
