// The demo through OpenGL with a camera looking at the two people the demo stands on the kerb: each
// body stands out from the wall behind it where the camera sees its chest and its legs, the wall
// between them and beside them shows no body, their blob shadows darken the kerb at their feet, and
// they wear their type's colours with skin at the head.
#include "characters/animation/CharacterTypeTable.h"
#include "control/camera/modes/MainCamera.h"
#include "game/session/DemoKerbPeople.h"
#include "tests/support/app/ColourShares.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/GamePicture.h"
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
    return Vector4{start[0] + DemoKerbPeople::kOffsetsX[n], kKerbTop, start[2] + DemoKerbPeople::kOffsetZ, 1.0f};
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
    DemoPictureRun run;
    run.m_frames = kKerbFrames;
    run.m_secondsPerFrame = kKerbSecondsPerFrame;
    run.m_register = &RegisterKerbPeopleRun;
    RunDemoPicture(run, picture);
}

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
    for (size_t n = 0; n < DemoKerbPeople::kCount; ++n)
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
        // The blob shadow at the feet, a little in front of them.
        Vector4 feet = KerbPlace(n);
        feet.z -= 0.2f;
        ASSERT_TRUE(KerbPixel(picture, feet, column, row));
        EXPECT_LT(picture.Brightness(column, row), 60)
            << "shadow of person " << n << ": " << picture.Describe(column, row);
    }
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
    struct BodyPlace
    {
        const char* m_name;
        float m_height;
        float m_offsetX;
        uint32_t m_argb;
    };
    const BodyPlace places[] = {
        {"chest", kChestHeight, 0.0f, DemoCharacterModels::ColourOfCode(row->m_colours[0][0])},
        {"leg", 0.5f, -0.1f, DemoCharacterModels::ColourOfCode(row->m_colours[0][1])},
        {"head", kHeadHeight, 0.0f, DemoCharacterModels::kSkinArgb},
    };
    for (size_t n = 0; n < DemoKerbPeople::kCount; ++n)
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
