#include "world/static/PortalWindow.h"

#include <gtest/gtest.h>

#include <utility>
#include <string>
#include <vector>

namespace
{
/// At the origin looking along -z: x right, y up.
Matrix44 WindowTestCamera()
{
    Matrix44 camera;
    camera.MakeLookAt({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    return camera;
}

/// A portal in the plane z = `z` spanning [x0, x1] x [y0, y1], its corners clockwise as seen from
/// the origin, so that their winding points away from it (or the other way round when `reversed`).
struct WindowPortal
{
    Vector4 m_corners[4];
};

WindowPortal WindowQuad(float x0, float x1, float y0, float y1, float z, bool reversed = false)
{
    WindowPortal portal{{{x0, y0, z, 1.0f}, {x0, y1, z, 1.0f}, {x1, y1, z, 1.0f}, {x1, y0, z, 1.0f}}};
    if (reversed)
        std::swap(portal.m_corners[1], portal.m_corners[3]);
    return portal;
}

struct WindowClipCase
{
    const char* m_name;
    WindowPortal m_portal;
    PortalWindow m_window;
    bool m_seen;
    PortalWindow m_expected;   ///< when seen
};

const PortalWindow kWindowWholeView = PortalWindow::FromView(1.5707964f, 1.0f);

PortalWindow WindowRect(float left, float right, float bottom, float top, float nearest = 0.0f)
{
    PortalWindow window;
    window.m_left = left;
    window.m_right = right;
    window.m_bottom = bottom;
    window.m_top = top;
    window.m_nearestDepth = nearest;
    return window;
}

const std::vector<WindowClipCase>& WindowClipCases()
{
    static const std::vector<WindowClipCase> s_cases = {
        {"AheadInsideTheView", WindowQuad(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f), kWindowWholeView, true,
         WindowRect(-0.1f, 0.1f, -0.1f, 0.1f, 10.0f)},
        {"FacingAway", WindowQuad(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, true), kWindowWholeView, false, {}},
        {"BehindTheCamera", WindowQuad(-1.0f, 1.0f, -1.0f, 1.0f, 10.0f, true), kWindowWholeView, false, {}},
        {"HalfOutsideOnTheRight", WindowQuad(5.0f, 15.0f, -1.0f, 1.0f, -10.0f), kWindowWholeView, true,
         WindowRect(0.5f, 1.0f, -0.1f, 0.1f, 10.0f)},
        {"LargerThanTheView", WindowQuad(-50.0f, 50.0f, -50.0f, 50.0f, -10.0f), kWindowWholeView, true,
         WindowRect(-1.0f, 1.0f, -1.0f, 1.0f, 10.0f)},
        {"BesideANarrowWindow", WindowQuad(2.0f, 4.0f, -1.0f, 1.0f, -10.0f), WindowRect(-0.05f, 0.05f, -1.0f, 1.0f),
         false, {}},
        {"ThroughANarrowWindow", WindowQuad(-4.0f, 4.0f, -1.0f, 1.0f, -10.0f),
         WindowRect(-0.05f, 0.05f, -1.0f, 1.0f), true, WindowRect(-0.05f, 0.05f, -0.1f, 0.1f, 10.0f)},
        // A doorway reaching past the camera's side: the near corners are cut at the window's edge.
        {"ReachingPastTheCamera",
         WindowPortal{{{-1.0f, -1.0f, -2.0f, 1.0f}, {-1.0f, -1.0f, 6.0f, 1.0f}, {-1.0f, 1.0f, 6.0f, 1.0f},
                       {-1.0f, 1.0f, -2.0f, 1.0f}}},
         kWindowWholeView, true, WindowRect(-1.0f, -0.5f, -1.0f, 1.0f, 1.0f)},
        // A damaged portal whose edges cross: the window's planes cut it into more corners than a
        // convex portal can have (11 after the last). It shows through its bounds in the window.
        {"CrossedGainingMoreCornersThanAConvexOne",
         WindowPortal{{{-15.0f, 0.0f, -10.0f, 1.0f}, {20.0f, 15.0f, -10.0f, 1.0f}, {-30.0f, -30.0f, -10.0f, 1.0f},
                       {15.0f, 15.0f, -10.0f, 1.0f}}},
         kWindowWholeView, true, WindowRect(-1.0f, 1.0f, -1.0f, 1.0f, 10.0f)},
    };
    return s_cases;
}

class WindowClipTest : public ::testing::TestWithParam<WindowClipCase>
{
};
} // namespace

TEST_P(WindowClipTest, ClipsThePortalIntoTheWindow)
{
    const WindowClipCase& test = GetParam();
    const PortalClipper clipper(WindowTestCamera());
    PortalWindow seen;
    ASSERT_EQ(clipper.Clip(test.m_portal.m_corners, test.m_window, seen), test.m_seen);
    if (!test.m_seen)
        return;
    EXPECT_NEAR(seen.m_left, test.m_expected.m_left, 1e-5f);
    EXPECT_NEAR(seen.m_right, test.m_expected.m_right, 1e-5f);
    EXPECT_NEAR(seen.m_bottom, test.m_expected.m_bottom, 1e-5f);
    EXPECT_NEAR(seen.m_top, test.m_expected.m_top, 1e-5f);
    EXPECT_NEAR(seen.m_nearestDepth, test.m_expected.m_nearestDepth, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(PortalWindow, WindowClipTest, ::testing::ValuesIn(WindowClipCases()),
                         [](const ::testing::TestParamInfo<WindowClipCase>& entry) { return std::string(entry.param.m_name); });

TEST(PortalWindowView, TheFirstWindowSpansTheViewAcrossAndUp)
{
    const PortalWindow window = PortalWindow::FromView(1.5707964f, 2.0f);
    EXPECT_NEAR(window.m_left, -1.0f, 1e-6f);
    EXPECT_NEAR(window.m_right, 1.0f, 1e-6f);
    EXPECT_NEAR(window.m_bottom, -0.5f, 1e-6f);
    EXPECT_NEAR(window.m_top, 0.5f, 1e-6f);
}
