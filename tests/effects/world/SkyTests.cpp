#include "effects/world/DomeSkyRenderer.h"
#include "render/core/RenderView.h"
#include "tools/content/DemoSkyData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
/// The demo's sky data attached and built, without a renderer.
class SkyFixture : public testing::Test
{
protected:
    SkyFixture()
    {
        m_entry = DemoSkyData::BuildEntry();
        EXPECT_TRUE(m_sky.AttachData(m_entry.data(), m_entry.size(), DemoSkyData::kVersion));
        m_sky.Build();
    }
    /// Applies a mood: twelve updates make one change.
    void Apply(const LightingSettings& mood, int32_t a, int32_t b, float g)
    {
        for (int32_t i = 0; i < DomeSkyRenderer::kStepsPerMood; ++i)
            m_sky.UpdateMood(mood, a, b, g);
    }
    static LightingSettings Mood(int32_t sunOn, const Vector4& sun)
    {
        LightingSettings mood;
        mood.m_dynamicSunOn = sunOn;
        mood.m_sunDirection = sun;
        mood.m_sunMoonColour = {1.0f, 0.9f, 0.8f, 1.0f};
        mood.m_sunMoonSizeModifier = 1.0f;
        mood.m_eastClouds = {1.0f, 0.0f, 0.0f, 1.0f};
        mood.m_westClouds = {0.0f, 0.0f, 1.0f, 1.0f};
        return mood;
    }

    std::vector<uint8_t> m_entry;
    DomeSkyRenderer m_sky;
};

TEST_F(SkyFixture, TheCloudsArePlacedTheSameWayFromTheSeedEveryTime)
{
    ASSERT_TRUE(m_sky.IsBuilt());
    EXPECT_NEAR(m_sky.GetRadius(), 8468.98f, 0.01f);
    EXPECT_NEAR(m_sky.GetCapAngle() * 180.0f / 3.14159265f, 35.36f, 0.01f);
    // Angles stored from the placement of seed 123435 over the demo's four cloud rectangles: whole
    // degrees less half the cap's 35.36 degrees.
    const float stored[3][2] = {{-0.1863970f, -0.2562102f}, {0.1277623f, 0.1452156f}, {-0.0293174f, 0.1277623f}};
    for (int32_t c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(m_sky.GetCloud(c).m_angles[0], stored[c][0], 1e-5f) << c;
        EXPECT_NEAR(m_sky.GetCloud(c).m_angles[1], stored[c][1], 1e-5f) << c;
    }
    DomeSkyRenderer again;
    ASSERT_TRUE(again.AttachData(m_entry.data(), m_entry.size(), DemoSkyData::kVersion));
    again.Build();
    for (int32_t c = 0; c < DomeSkyRenderer::kClouds; ++c)
    {
        EXPECT_EQ(again.GetCloud(c).m_angles[0], m_sky.GetCloud(c).m_angles[0]);
        EXPECT_EQ(again.GetCloud(c).m_rectangle, c % 4);
    }
}

TEST_F(SkyFixture, MoodsApplyEveryTwelfthStepWithoutInterpolationAtTheFirstAndAtASunChange)
{
    const LightingSettings day = Mood(1, Vector4{0.0f, -1.0f, 0.0f, 0.0f});
    for (int32_t i = 0; i < DomeSkyRenderer::kStepsPerMood - 1; ++i)
        m_sky.UpdateMood(day, 1, 1, 0.0f);
    EXPECT_FALSE(m_sky.HasMood());
    m_sky.UpdateMood(day, 1, 1, 0.0f);
    ASSERT_TRUE(m_sky.HasMood());
    EXPECT_EQ(m_sky.GetCounter(), 0);
    const DomeSkyRenderer::Placement& body = m_sky.GetBody();
    EXPECT_EQ(body.m_previous.m_rows[3].y, body.m_current.m_rows[3].y) << "the first mood shows at once";
    EXPECT_NEAR(body.m_current.m_rows[3].y, DomeSkyRenderer::kBaseWidth * 0.5f, 1e-2f) << "the sun straight above";

    // Another day mood with the sun lower: interpolated.
    Apply(Mood(1, Vector4{0.0f, -0.6f, 0.8f, 0.0f}), 1, 1, 0.0f);
    EXPECT_NE(body.m_previous.m_rows[3].z, body.m_current.m_rows[3].z);
    // Shown at once (a teleport's end): the current state without interpolation.
    const float lowerSunZ = body.m_current.m_rows[3].z;
    m_sky.Refresh();
    EXPECT_EQ(body.m_previous.m_rows[3].z, body.m_current.m_rows[3].z);
    EXPECT_EQ(body.m_current.m_rows[3].z, lowerSunZ);
    // Night: the moon jumps into place.
    Apply(Mood(0, Vector4{0.6f, -0.8f, 0.0f, 0.0f}), 3, 3, 0.0f);
    EXPECT_EQ(body.m_previous.m_rows[3].x, body.m_current.m_rows[3].x);
    EXPECT_EQ(m_sky.GetCloud(5).m_previous.m_rows[3].x, m_sky.GetCloud(5).m_current.m_rows[3].x);
}

TEST_F(SkyFixture, TheDomeBlendsTwoColourSetsAndASetOutsideTheDataUsesTheFirst)
{
    const int32_t top = 0;
    Apply(Mood(1, Vector4{0.0f, -1.0f, 0.0f, 0.0f}), 1, 3, 0.25f);
    const float* day = DemoSkyData::kZenithColours[1];
    const float* night = DemoSkyData::kZenithColours[3];
    EXPECT_NEAR(m_sky.GetDomeColour(top)[2], day[2] + 0.25f * (night[2] - day[2]), 1e-5f);
    Apply(Mood(1, Vector4{0.0f, -1.0f, 0.0f, 0.0f}), 17, -4, 0.5f);
    EXPECT_NEAR(m_sky.GetDomeColour(top)[2], DemoSkyData::kZenithColours[0][2], 1e-5f);
}

TEST_F(SkyFixture, ACloudPastTheCapsEdgeComesBackMirrored)
{
    const float edge = m_sky.GetCapAngle() * 0.5f + 0.08726647f;
    m_sky.SetCloudAngles(0, edge - 0.00005f, 0.1f);
    Apply(Mood(1, Vector4{0.0f, -1.0f, 0.0f, 0.0f}), 1, 1, 0.0f);
    EXPECT_NEAR(m_sky.GetCloud(0).m_angles[0], -(edge + 0.00007f), 1e-5f);
    // Its colour runs from the east colour towards the west one across the cap.
    EXPECT_GT(m_sky.GetCloud(0).m_currentColour.x, 0.9f);
}

/// A current camera that reports an override mode while asked to.
class SkyOverrideCamera final : public Camera
{
public:
    static inline int32_t s_override = 0;
    int32_t GetOverrideMode() const override { return s_override; }
};

TEST_F(SkyFixture, ACameraOfTheGamesOwnPlacesTheSkyAndEveryMoodShowsAtOnceUntilTheCameraLetsGo)
{
    SetCameraFactory(+[]() -> Camera* { return new SkyOverrideCamera(); });
    ASSERT_NE(CreateCamera(), nullptr);
    const LightingSettings day = Mood(1, Vector4{0.0f, -1.0f, 0.0f, 0.0f});
    Apply(day, 1, 1, 0.0f);
    Matrix44 placed = Matrix44::Identity();
    placed.m_rows[3] = Vector4{500.0f, 10.0f, 700.0f, 1.0f};
    m_sky.SetCameraMatrix(placed);
    m_sky.UpdateMood(day, 1, 1, 0.0f);
    EXPECT_EQ(m_sky.GetCounter(), 0) << "applied at once";
    EXPECT_NEAR(m_sky.GetBody().m_current.m_rows[3].x, 500.0f, 1e-2f);
    EXPECT_NEAR(m_sky.GetBody().m_current.m_rows[3].z, 700.0f, 1e-2f);

    // While the camera keeps its override the sky keeps the placement through the views.
    RenderView view(RenderView::kTypeMain);
    SkyOverrideCamera::s_override = 1;
    m_sky.PrepareView(view);
    m_sky.UpdateMood(day, 1, 1, 0.0f);
    EXPECT_EQ(m_sky.GetCounter(), 0);
    // Once it reports none, the next view lets the placement go and moods wait for their step.
    SkyOverrideCamera::s_override = 0;
    m_sky.PrepareView(view);
    m_sky.UpdateMood(day, 1, 1, 0.0f);
    EXPECT_EQ(m_sky.GetCounter(), 1);
    DestroyCamera();
    SetCameraFactory(nullptr);
}

TEST(SkyFlareTest, TheFlareFadesTowardsTheViewsEdgesAndVanishesOutsideIt)
{
    EXPECT_EQ(DomeSkyRenderer::FlareStrength({0.5f, 0.5f, 0.5f, 1.0f}, 0.0f), 0.0f);
    const float middle = DomeSkyRenderer::FlareStrength({0.5f, 0.5f, 0.5f, 1.0f}, 0.01f);
    const float nearEdge = DomeSkyRenderer::FlareStrength({0.99f, 0.5f, 0.5f, 1.0f}, 0.01f);
    EXPECT_GT(middle, nearEdge);
    EXPECT_GT(nearEdge, 0.0f);
    for (const Vector4& outside : {Vector4{1.0f, 0.5f, 0.5f, 1.0f}, Vector4{-0.1f, 0.5f, 0.5f, 1.0f},
                                   Vector4{0.5f, 1.2f, 0.5f, 1.0f}, Vector4{0.5f, 0.5f, 0.5f, -1.0f}})
        EXPECT_EQ(DomeSkyRenderer::FlareStrength(outside, 1.0f), 0.0f);
    EXPECT_EQ(DomeSkyRenderer::FlareStrength({0.5f, 0.5f, 0.5f, 1.0f}, 1.0f), 1.0f);
}

TEST(SkyDataTest, DamagedEntriesAreRefused)
{
    std::vector<uint8_t> entry = DemoSkyData::BuildEntry();
    SkyDomeData data;
    std::string reason;
    ASSERT_TRUE(data.Read(entry.data(), entry.size(), 2, reason));
    EXPECT_EQ(data.GetColourSetCount(), 4);
    EXPECT_EQ(data.GetCloudCount(), 4);
    EXPECT_FLOAT_EQ(data.GetCloudRectangle(0).m_top, 0.0f) << "tops and bottoms are raised by 1";
    // Version 1 has no texture coordinates: the same bytes read as version 1 take the colours
    // from where version 2 keeps its coordinates.
    ASSERT_TRUE(data.Read(entry.data(), entry.size(), 1, reason));
    EXPECT_EQ(data.GetVersion(), 1);
    // Cut short, counts that pass the end, and the version 1 layout read from version 2 bytes.
    EXPECT_FALSE(data.Read(entry.data(), entry.size() - 4, 2, reason));
    EXPECT_FALSE(data.IsLoaded());
    for (const int32_t badCount : {-1, 0, 100000})
    {
        std::vector<uint8_t> bad = entry;
        std::memcpy(bad.data() + 4, &badCount, sizeof(badCount));
        EXPECT_FALSE(data.Read(bad.data(), bad.size(), 2, reason)) << badCount;
    }
    std::vector<uint8_t> huge = entry;
    const int32_t sets = 60;
    std::memcpy(huge.data() + 4, &sets, sizeof(sets));
    EXPECT_FALSE(data.Read(huge.data(), huge.size(), 2, reason));
    EXPECT_FALSE(data.Read(nullptr, 0, 2, reason));
}
} // namespace
