#include "ui/hud/HudScreen.h"

#include "core/maths/MathsConstants.h"
#include "tests/ui/hud/MinimapTestSprites.h"
#include "tests/ui/hud/RecordingMinimapCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
HudElementRecord ScreenRecordAt(int32_t kind, float x, float z, float heading = 0.0f)
{
    return HudElementRecord::Make(kind, {x, 0.0f, z, 1.0f}, heading);
}

class HudScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No renderer in these cases: the screen keeps its state and makes no views.
        ASSERT_TRUE(m_screen.InitFromSprites(MinimapTestSprites::Frame(), MinimapTestSprites::Ring(),
                                             MinimapTestSprites::Compass()));
    }

    /// Runs frames until the next pass of the alert (every fourth frame) and answers its colour.
    Vector4 NextAlertPass()
    {
        for (int i = 0; i < 4; ++i)
            m_screen.Update();
        return m_screen.GetAlertColour();
    }

    HudScreen m_screen;
};
} // namespace

TEST_F(HudScreenTest, TheMapCentreIsClampedToTheMapWindowFlattenedAndItsHeadingBroughtIntoOneTurn)
{
    m_screen.SubmitElement(HudElementRecord::Make(EHudElementKind_MapCentre, {9000.0f, 55.0f, -7000.0f, 0.0f}, -0.5f));
    HudElementRecord centre;
    centre.m_kind = EHudElementKind_MapCentre;
    ASSERT_TRUE(m_screen.GetElement(centre));
    EXPECT_EQ(centre.m_position.x, 5135.0f);
    EXPECT_EQ(centre.m_position.z, -4930.0f);
    EXPECT_EQ(centre.m_position.y, 0.0f);
    EXPECT_EQ(centre.m_position.w, 1.0f);
    EXPECT_NEAR(centre.m_heading, kTwoPi - 0.5f, 1e-5f);
    // The list's centre, which the markers are placed against, is the clamped one.
    EXPECT_EQ(m_screen.GetElementList().GetMapCentre().m_position.x, 5135.0f);
    // The previous heading is kept for the camera's turn.
    m_screen.SubmitElement(HudElementRecord::Make(EHudElementKind_MapCentre, {0.0f, 0.0f, 0.0f, 1.0f}, 7.0f));
    EXPECT_NEAR(m_screen.GetPreviousHeading(), kTwoPi - 0.5f, 1e-5f);
    EXPECT_NEAR(m_screen.GetMapCentre().m_heading, 7.0f - kTwoPi, 1e-5f);
}

TEST_F(HudScreenTest, ARouteTargetGivesAnArrowAndNoIcon)
{
    m_screen.SubmitElement(ScreenRecordAt(EHudElementKind_Player, 0.0f, 0.0f));
    HudElementRecord target = ScreenRecordAt(EHudElementKind_RouteTarget, 300.0f, 400.0f);
    target.m_route.m_routeArrow = 1;
    m_screen.SubmitElement(target);
    ASSERT_EQ(m_screen.GetRouteArrowCount(), 1u);
    const HudScreen::MapVertex* arrow = m_screen.GetRouteArrowVertices();
    // Its point at the target in map units, with alpha 0.8; the base at the player, transparent.
    EXPECT_NEAR(arrow[4].m_position[0], 300.0f * -0.002f, 1e-6f);
    EXPECT_NEAR(arrow[4].m_position[1], 400.0f * 0.002f, 1e-6f);
    EXPECT_FLOAT_EQ(arrow[4].m_colour.w, 0.8f);
    EXPECT_FLOAT_EQ(arrow[0].m_colour.w, 0.0f);
    EXPECT_FLOAT_EQ(arrow[2].m_colour.w, 0.6f);
    // Distance 1 map unit: width 0.15 (clamped) on either side of the player.
    const float halfWidth = std::hypot(arrow[0].m_position[0] - arrow[1].m_position[0],
                                       arrow[0].m_position[1] - arrow[1].m_position[1]) * 0.5f;
    EXPECT_NEAR(halfWidth, 0.15f, 1e-5f);

    RecordingMinimapCanvas canvas;
    m_screen.GetElementList().Draw(canvas, true, EMapDrawPass_Icons);
    m_screen.GetElementList().Draw(canvas, true, EMapDrawPass_Areas);
    // Only the player's arrow is drawn.
    ASSERT_EQ(canvas.m_models.size(), 1u);
    EXPECT_EQ(canvas.m_models[0].m_handle, MapElementList::kMapModelTable + 1);
}

TEST_F(HudScreenTest, ASeventhRouteArrowOfOneFrameIsDroppedAndClearingStartsTheFrameAgain)
{
    for (int i = 0; i < 8; ++i)
    {
        HudElementRecord vehicle = ScreenRecordAt(EHudElementKind_Vehicle, 100.0f * float(i), 50.0f);
        vehicle.m_vehicle.m_routeArrow = 1;
        m_screen.SubmitElement(vehicle);
    }
    EXPECT_EQ(m_screen.GetRouteArrowCount(), HudScreen::kMaxRouteArrows);
    EXPECT_EQ(m_screen.GetElementList().GetCount(), 8u);
    m_screen.ClearElements();
    EXPECT_EQ(m_screen.GetRouteArrowCount(), 0u);
    EXPECT_EQ(m_screen.GetElementCount(), 1);
}

TEST_F(HudScreenTest, AHeadingFrom6Point2To0Point1TurnsTheShortWayThroughAFullTurn)
{
    m_screen.SubmitElement(ScreenRecordAt(EHudElementKind_MapCentre, 0.0f, 0.0f, 6.2f));
    m_screen.SubmitElement(ScreenRecordAt(EHudElementKind_MapCentre, 0.0f, 0.0f, 0.1f));
    // Halfway: 6.2 + (0.1 + 2 pi - 6.2) / 2, just past the full turn, not back through pi.
    const float half = m_screen.InterpolatedHeading(0.5f);
    const float expected = 6.2f + (0.1f + kTwoPi - 6.2f) * 0.5f;
    EXPECT_NEAR(half, expected, 1e-5f);
    EXPECT_NEAR(m_screen.InterpolatedHeading(0.0f), 6.2f, 1e-5f);
    EXPECT_NEAR(std::fmod(m_screen.InterpolatedHeading(1.0f), kTwoPi), 0.1f, 1e-5f);
    // And back the other way.
    m_screen.SubmitElement(ScreenRecordAt(EHudElementKind_MapCentre, 0.0f, 0.0f, 6.2f));
    EXPECT_NEAR(m_screen.InterpolatedHeading(0.5f), 6.2f + (0.1f + kTwoPi - 6.2f) * 0.5f, 1e-5f);
}

TEST_F(HudScreenTest, WhilePursuedTheLightTakesRedAndBlueInTurnsEveryFourFramesOverSixtyFour)
{
    const int pulse[16] = {255, 240, 170, 120, 80, 55, 38, 23, 13, 10, 0, 0, 0, 0, 0, 0};
    // Run to frame 0 mod 64 without alert, so k starts the cycle where the table is read.
    for (int i = 0; i < 60; ++i)
        m_screen.Update();
    m_screen.SetAlert(true);
    // The first pass after the alert is raised keeps the previous colour.
    EXPECT_EQ(NextAlertPass().w, 0.0f);
    // k = 16 ... 31: red T2[k mod 16], blue T2[(k - 8) mod 16].
    for (int k = 17; k < 17 + 32; ++k)
    {
        const Vector4 colour = NextAlertPass();
        EXPECT_NEAR(colour.x, pulse[k % 16] / 255.0f, 1e-6f) << k;
        EXPECT_NEAR(colour.z, pulse[(k - 8) % 16] / 255.0f, 1e-6f) << k;
        EXPECT_EQ(colour.y, 0.0f);
        EXPECT_FLOAT_EQ(colour.w, 0.4f);
    }
}

TEST_F(HudScreenTest, TheFirstCycleReadsTheBlueOfTheLastEntriesNotBeforeTheTable)
{
    // From the very start: k 1..7 would read T2 at -7..-1 with a plain remainder.
    m_screen.SetAlert(true);
    NextAlertPass();   // k = 1, keeps the colour
    const Vector4 colour = NextAlertPass();   // k = 2: blue from T2[10]
    EXPECT_NEAR(colour.x, 170.0f / 255.0f, 1e-6f);
    EXPECT_EQ(colour.z, 0.0f);
    for (int k = 3; k < 8; ++k)
        EXPECT_EQ(NextAlertPass().z, 0.0f) << k;
    // k = 8 reads T2[0] for blue.
    EXPECT_NEAR(NextAlertPass().z, 1.0f, 1e-6f);
}

TEST_F(HudScreenTest, AfterTheAlertTheLightTurnsWhiteAndFadesOverFortyEightPasses)
{
    m_screen.SetAlert(true);
    NextAlertPass();
    NextAlertPass();
    m_screen.SetAlert(false);
    std::vector<float> alphas;
    for (int pass = 0; pass < 48; ++pass)
    {
        const Vector4 colour = NextAlertPass();
        EXPECT_EQ(colour.x, 1.0f);
        EXPECT_EQ(colour.z, 1.0f);
        alphas.push_back(colour.w);
    }
    EXPECT_FLOAT_EQ(alphas.front(), 1.0f);
    // Never rising, ending transparent after 48 passes (192 frames).
    for (size_t i = 1; i < alphas.size(); ++i)
        EXPECT_LE(alphas[i], alphas[i - 1]) << i;
    EXPECT_EQ(alphas.back(), 0.0f);
    // Third pass: s = 1: (T1[1] + T1[0] + T1[0] + T1[0]) / 4 = 255.
    EXPECT_FLOAT_EQ(alphas[2], 1.0f);
    // Pass 9: s = 8: (T1[2] + T1[2] + T1[2] + T1[2]) / 4 = 240.
    EXPECT_FLOAT_EQ(alphas[9], 240.0f / 255.0f);
    EXPECT_EQ(m_screen.GetAlertCountdown(), 0u);
    EXPECT_EQ(NextAlertPass().w, 0.0f);
}

TEST_F(HudScreenTest, TheFullMapTakesTheWholeViewportWidthAndLeavingItTrimsTheFramesRectangle)
{
    const MinimapViewport minimap = m_screen.GetMapViewport();
    EXPECT_NEAR(minimap.m_left, 0.03f + 1.0f / 1280.0f, 1e-6f);
    m_screen.SetFullMap(true);
    EXPECT_TRUE(m_screen.IsFullMap());
    EXPECT_EQ(m_screen.GetMapViewport().m_left, 0.0f);
    EXPECT_EQ(m_screen.GetMapViewport().m_width, 1.0f);
    EXPECT_FLOAT_EQ(m_screen.GetAspect(), HudScreen::kFullMapAspect);
    // No alert passes and no frame counting on the map page.
    const uint32_t frames = m_screen.GetElementList().GetFrameCounter();
    m_screen.Update();
    EXPECT_EQ(m_screen.GetElementList().GetFrameCounter(), frames);
    m_screen.SetFullMap(false);
    EXPECT_NEAR(m_screen.GetMapViewport().m_width, 0.2f - 1.0f / 1280.0f, 1e-6f);
    EXPECT_EQ(m_screen.GetAspect(), 1.0f);
}

TEST_F(HudScreenTest, TheShowCounterDecidesVisibility)
{
    EXPECT_FALSE(m_screen.IsVisible());
    m_screen.ChangeVisibility(true);
    m_screen.ChangeVisibility(true);
    m_screen.ChangeVisibility(false);
    EXPECT_TRUE(m_screen.IsVisible());
    m_screen.ChangeVisibility(false);
    EXPECT_FALSE(m_screen.IsVisible());
}

TEST_F(HudScreenTest, TheDiscIsSixteenWhiteTrianglesTexturedFromTheTarget)
{
    const HudScreen::MapVertex* disc = m_screen.GetDiscVertices();
    for (uint32_t t = 0; t < 16; ++t)
    {
        EXPECT_EQ(disc[t * 3].m_position[0], 0.0f);
        EXPECT_EQ(disc[t * 3].m_uv[0], 0.5f);
        for (uint32_t i = 1; i < 3; ++i)
        {
            const HudScreen::MapVertex& rim = disc[t * 3 + i];
            EXPECT_NEAR(std::hypot(rim.m_position[0], rim.m_position[1]), 0.85f, 1e-5f);
            EXPECT_EQ(rim.m_position[2], -2.4f);
            EXPECT_NEAR(rim.m_uv[0], rim.m_position[0] * 0.5f + 0.5f, 1e-6f);
            EXPECT_NEAR(rim.m_uv[1], -rim.m_position[1] * 0.5f + 0.5f, 1e-6f);
        }
    }
    EXPECT_EQ(HudScreen::TileAt(5, 5), 32);
    EXPECT_EQ(HudScreen::TileAt(6, 6), 40);
    EXPECT_EQ(HudScreen::TileAt(6, 7), 41);
    EXPECT_EQ(HudScreen::TileAt(9, 4), 16);
    EXPECT_EQ(HudScreen::TileAt(0, 0), -1);
    EXPECT_EQ(HudScreen::TileAt(11, 0), -1);
}
