/*
 * Checks a function that places an arrow for a vehicle relative to the player, or answers false
 * when it should have none. Each row is one vehicle position, with the player facing down the z
 * axis.
 */
#include "ui/hud/OverlayPursuitMarkers.h"

#include <gtest/gtest.h>

TEST(OverlayPursuitMarkers, OnlyVehiclesNearAndAheadGetAnArrowFadingWithDistance)
{
    const Vector4 player{100.0f, 5.0f, 100.0f, 1.0f};
    const Vector4 forward{0.0f, 0.0f, -1.0f, 0.0f};
    struct Case
    {
        const char* m_name;
        Vector4 m_vehicle;
        bool m_shown;
        float m_x;
        float m_alpha;
    };
    // Alpha is full up to 5 away and runs out at 90: at 50 it is 1 - (50 - 5) / 85, about 0.47.
    // Height plays no part, as the first row shows.
    const Case cases[] = {
        {"straight ahead, 50 away, higher up", {100.0f, 40.0f, 50.0f, 1.0f}, true, 0.46f, 1.0f - 45.0f / 85.0f},
        {"ahead and to one side", {130.0f, 5.0f, 60.0f, 1.0f}, true, 0.46f - 0.3f, 1.0f - 45.0f / 85.0f},
        {"very near", {100.0f, 5.0f, 97.0f, 1.0f}, true, 0.46f, 1.0f},
        {"beyond 90", {100.0f, 5.0f, 9.0f, 1.0f}, false, 0.0f, 0.0f},
        {"outside the cone", {140.0f, 5.0f, 80.0f, 1.0f}, false, 0.0f, 0.0f},
        {"behind", {100.0f, 5.0f, 130.0f, 1.0f}, false, 0.0f, 0.0f},
        {"on the player", player, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        PursuitMarkerQuad quad;
        ASSERT_EQ(PlacePursuitMarker(player, forward, c.m_vehicle, quad), c.m_shown) << c.m_name;
        if (!c.m_shown)
            continue;
        EXPECT_NEAR(quad.m_x, c.m_x, 1e-5f) << c.m_name;
        EXPECT_NEAR(quad.m_alpha, c.m_alpha, 1e-5f) << c.m_name;
    }
}
