/*
 * Checks how a culler decides whether a sphere is drawn, with which flags and at what distance. A
 * camera matrix and field of view go into the setup, which must come before any sphere test;
 * sphere centres are then given relative to the camera. Night or day matters throughout: by day a
 * sphere is stretched along its shadow before it is tested, at night it is taken as it is. The
 * later tests read the planes, tangent and LOD scale that the setup leaves behind, and the
 * thresholds that pick range and level. One test fills an entry of the global service table and
 * empties it again.
 */
#include "world/static/ViewCuller.h"

#include "core/registry/ServiceTable.h"
#include "render/core/RenderView.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Half of this angle has a tangent of 1, which keeps the expected values below simple.
constexpr float kCullerQuarterTurn = 1.5707964f;
/// tan(37.5 degrees) doubled back into a field of view: the view at which the LOD scale is 1.
const float kCullerReferenceFov = 2.0f * std::atan(ViewCuller::kReferenceTangent);

/// The camera at `eye` looking at `target` (row 2 pointing backwards).
Matrix44 CullerCamera(const Vector4& eye, const Vector4& target, const Vector4& up = {0.0f, 1.0f, 0.0f, 0.0f})
{
    Matrix44 camera;
    // The up vector must not be parallel to the line of sight, which is why the test looking
    // straight down passes its own.
    camera.MakeLookAt(eye, target, up);
    return camera;
}

/// Looking along -z from the origin, 90 degrees wide on a square view.
ViewCuller CullerLookingNorth(bool night, float fieldOfView = kCullerQuarterTurn)
{
    ViewCuller culler;
    // On a square level view the setup widens the tangent from 1 to the square root of 2, about
    // 1.414, so 20 m ahead the side planes stand 28.3 m from the axis. A 1 m sphere at x = 29.5
    // has its centre 0.7 m outside the plane and still touches the view; at x = 32 it is 2.1 m
    // outside and is culled.
    culler.Setup(CullerCamera({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 1.0f}), fieldOfView, 1.0f, night,
                 TimeOfDay::kFixedShadowVector);
    return culler;
}

struct CullerSphereCase
{
    const char* m_name;
    bool m_night;
    Vector4 m_centre;   ///< relative to the camera
    float m_radius;
    float m_range;
    bool m_drawn;
    // The low bits are the detail level, 4 nearest, then 2, then 1. They are combined with 0x400
    // at night or 0x20 by day.
    uint32_t m_flags;   ///< when drawn
};

const std::vector<CullerSphereCase>& CullerSphereCases()
{
    // The level depends on the distance to the surface relative to the range. At night with a
    // range of 75, surfaces 9, 30 and 59 m away give 4, 2 and 1, and one 76 m away is culled. By
    // day the sphere centred 60 m ahead has a range of 300 and so keeps level 4. A sphere that
    // holds the camera is drawn even when its centre lies behind it.
    static const std::vector<CullerSphereCase> s_cases = {
        {"HoldingTheCameraByDay", false, {0.5f, 0.0f, 0.5f, 0.0f}, 2.0f, 75.0f, true, 0x24},
        {"HoldingTheCameraAtNight", true, {0.5f, 0.0f, 0.5f, 0.0f}, 2.0f, 75.0f, true, 0x404},
        {"HoldingTheCameraBehindIt", true, {0.0f, 0.0f, 1.0f, 0.0f}, 2.0f, 75.0f, true, 0x404},
        // Its edge reaches past the camera into view, but its centre lies behind the camera.
        {"JustBehindReachingIntoView", true, {5.0f, 0.0f, 1.0f, 0.0f}, 3.0f, 75.0f, false, 0},
        {"AheadNearAtNight", true, {0.0f, 0.0f, -10.0f, 0.0f}, 1.0f, 75.0f, true, 0x404},
        {"AheadMiddleAtNight", true, {0.0f, 0.0f, -31.0f, 0.0f}, 1.0f, 75.0f, true, 0x402},
        {"AheadFarAtNight", true, {0.0f, 0.0f, -60.0f, 0.0f}, 1.0f, 75.0f, true, 0x401},
        {"AheadFarByDay", false, {0.0f, 0.0f, -60.0f, 0.0f}, 1.0f, 300.0f, true, 0x24},
        {"BeyondItsRange", true, {0.0f, 0.0f, -77.0f, 0.0f}, 1.0f, 75.0f, false, 0},
        {"WhollyRightOfTheView", true, {32.0f, 0.0f, -20.0f, 0.0f}, 1.0f, 75.0f, false, 0},
        {"WhollyLeftOfTheView", true, {-32.0f, 0.0f, -20.0f, 0.0f}, 1.0f, 75.0f, false, 0},
        {"PartlyInsideTheRightPlane", true, {29.5f, 0.0f, -20.0f, 0.0f}, 1.0f, 75.0f, true, 0x402},
        // By day the same sphere is stretched along the sun's shadow, which falls into view.
        {"RightOfTheViewItsShadowReachingIn", false, {32.0f, 0.0f, -20.0f, 0.0f}, 1.0f, 75.0f, true, 0x22},
    };
    return s_cases;
}

class CullerSphereTest : public ::testing::TestWithParam<CullerSphereCase>
{
};
} // namespace

TEST_P(CullerSphereTest, DrawsOrCullsWithItsFlags)
{
    const CullerSphereCase& test = GetParam();
    const ViewCuller culler = CullerLookingNorth(test.m_night);
    // Matches no case's flags, so a drawn sphere whose flags were left unwritten fails.
    uint32_t flags = 0xDEAD;
    float distance = -1.0f;
    ASSERT_EQ(culler.TestSphere(test.m_centre, test.m_radius, test.m_range, flags, distance), test.m_drawn);
    // A culled sphere's flags are not compared; the zeros in those cases only fill the field.
    if (test.m_drawn)
    {
        EXPECT_EQ(flags, test.m_flags);
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(ViewCuller, CullerSphereTest, ::testing::ValuesIn(CullerSphereCases()),
                         [](const ::testing::TestParamInfo<CullerSphereCase>& entry) { return std::string(entry.param.m_name); });

TEST(ViewCullerSphere, TheDistanceIsToTheSurfaceAndZeroInside)
{
    const ViewCuller night = CullerLookingNorth(true);
    uint32_t flags = 0;
    float distance = -1.0f;
    // A 3-4-5 triangle: the centre is 5 m away, less the radius of 1.5.
    ASSERT_TRUE(night.TestSphere({0.0f, 3.0f, -4.0f, 0.0f}, 1.5f, 75.0f, flags, distance));
    EXPECT_FLOAT_EQ(distance, 3.5f);
    // The camera is at the centre, where centre distance less radius would be -1; the result is
    // held at 0.
    ASSERT_TRUE(night.TestSphere({0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 75.0f, flags, distance));
    EXPECT_EQ(distance, 0.0f);

    // By day the sphere grows by its shadow's reach before the distance is taken: 2 / |shadow y| x r.
    const ViewCuller day = CullerLookingNorth(false);
    // The factor 1.0f is the sphere's radius.
    const float stretch = day.GetShadowStretch() * 1.0f;
    // The centre moves half the stretch along the shadow, on the ground only, while the radius
    // grows by the whole stretch.
    const Vector4 moved{TimeOfDay::kFixedShadowVector.x * stretch * 0.5f, 0.0f,
                        -40.0f + TimeOfDay::kFixedShadowVector.z * stretch * 0.5f, 0.0f};
    ASSERT_TRUE(day.TestSphere({0.0f, 0.0f, -40.0f, 0.0f}, 1.0f, 300.0f, flags, distance));
    EXPECT_NEAR(distance, moved.Length3() - (1.0f + stretch), 1e-4f);
}

TEST(ViewCullerSphere, TheShadowStretchStopsAtThirtyMetres)
{
    const ViewCuller day = CullerLookingNorth(false);
    uint32_t flags = 0;
    float distance = 0.0f;
    // A 100 m sphere would stretch 300 m along its shadow; 30 m is the most it takes.
    ASSERT_TRUE(day.TestSphere({0.0f, 0.0f, -400.0f, 0.0f}, 100.0f, 300.0f, flags, distance));
    // Half of the 30 m limit moves the centre, hence 15, and all of it goes onto the radius: 100 +
    // 30 = 130.
    const Vector4 moved{TimeOfDay::kFixedShadowVector.x * 15.0f, 0.0f, -400.0f + TimeOfDay::kFixedShadowVector.z * 15.0f,
                        0.0f};
    EXPECT_NEAR(distance, moved.Length3() - 130.0f, 1e-3f);
}

TEST(ViewCullerSetup, NarrowingTheViewLowersTheLodScaleAndLengthensTheReach)
{
    const ViewCuller reference = CullerLookingNorth(true, kCullerReferenceFov);
    const ViewCuller narrow = CullerLookingNorth(true, 0.5f);
    EXPECT_NEAR(reference.GetLodScale(), 1.0f, 1e-5f);
    // About 0.255 / 0.767 = 0.333. The scale uses the plain half angle, without the widening that
    // the side planes get.
    EXPECT_NEAR(narrow.GetLodScale(), std::tan(0.25f) / ViewCuller::kReferenceTangent, 1e-5f);
    EXPECT_EQ(CullerLookingNorth(true, 2.5f).GetLodScale(), 1.0f) << "a wide view never shortens the reach";

    uint32_t flags = 0;
    float distance = 0.0f;
    const Vector4 ahead{0.0f, 0.0f, -120.0f, 0.0f};
    // The surface is 119 m away, past the range of 75. The narrow view divides that range by its
    // scale, 75 / 0.333 or about 225, so the same sphere is drawn there.
    EXPECT_FALSE(reference.TestSphere(ahead, 1.0f, 75.0f, flags, distance));
    ASSERT_TRUE(narrow.TestSphere(ahead, 1.0f, 75.0f, flags, distance));
    EXPECT_EQ(flags, 0x400u | ViewCuller::PickLodLevel(119.0f, 75.0f / narrow.GetLodScale()));
}

TEST(ViewCullerSetup, PlanesFollowTheGroundDirectionOfATiltedCamera)
{
    ViewCuller culler;
    // Looking down along +x at 45 degrees: the front plane is horizontal, the tangent widened.
    culler.Setup(CullerCamera({0.0f, 10.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}), kCullerQuarterTurn, 1.0f, false,
                 TimeOfDay::kFixedShadowVector);
    EXPECT_NEAR(culler.GetForward().x, 1.0f, 1e-5f);
    EXPECT_NEAR(culler.GetForward().y, 0.0f, 1e-6f);
    EXPECT_NEAR(culler.GetForward().z, 0.0f, 1e-5f);
    // The square root of 2 comes from the square view, and the division by the cosine of the 45
    // degree tilt brings the tangent to 2.
    EXPECT_NEAR(culler.GetTangent(), std::sqrt(2.0f) / std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(culler.GetLeftPlane().Length3(), 1.0f, 1e-5f);
    // Sphere centres are relative to the camera, so the side planes pass through the origin and
    // need no offset.
    EXPECT_EQ(culler.GetLeftPlane().w, 0.0f);
    EXPECT_NEAR(culler.GetRightPlane().Length3(), 1.0f, 1e-5f);
    EXPECT_EQ(culler.GetLeftPlane().y, 0.0f);
}

TEST(ViewCullerSetup, ACameraLookingStraightDownTakesItsPlanesFromItsOwnAxes)
{
    ViewCuller culler;
    // The line of sight has no ground direction to level, so the forward axis cannot be found as
    // for a tilted camera.
    culler.Setup(CullerCamera({0.0f, 50.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f}),
                 kCullerQuarterTurn, 1.0f, true, TimeOfDay::kFixedShadowVector);
    EXPECT_NEAR(culler.GetTangent(), 1.0f, 1e-5f) << "not widened";
    uint32_t flags = 0;
    float distance = 0.0f;
    EXPECT_TRUE(culler.TestSphere({0.0f, -50.0f, 0.0f, 0.0f}, 1.0f, 300.0f, flags, distance)) << "the ground below";
    // At a depth of 50 the view reaches 50 m sideways, so 80 is well outside. The surface is about
    // 93 m away, within the range of 300, so it is the side plane that culls it.
    EXPECT_FALSE(culler.TestSphere({80.0f, -50.0f, 0.0f, 0.0f}, 1.0f, 300.0f, flags, distance)) << "far to the right";
    EXPECT_FALSE(culler.TestSphere({-80.0f, -50.0f, 0.0f, 0.0f}, 1.0f, 300.0f, flags, distance)) << "far to the left";
}

TEST(ViewCullerSetup, SetUpFromTheViewAndTheTimeOfDayService)
{
    class NightTime final : public TimeOfDay
    {
    public:
        bool IsNightTime() const override { return true; }
    };
    NightTime night;
    // The entry points at a local object, so it has to be emptied before the test ends.
    ServiceTable[EWorldService_TimeOfDay] = static_cast<TimeOfDay*>(&night);
    RenderView view(RenderView::kTypeMain);
    view.SetFieldOfView(0.5f);
    view.SetAspect(2.0f);
    ViewCuller culler;
    culler.SetupFromCamera(CullerCamera({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 1.0f}), view);
    // The checks below still find night, because the culler keeps what it read during setup. The
    // second setup needs the entry empty.
    ServiceTable[EWorldService_TimeOfDay] = nullptr;

    // The culler holds the view's address and no copy, so the view must outlive its use there.
    EXPECT_EQ(culler.GetView(), &view);
    EXPECT_TRUE(culler.IsNight());
    EXPECT_FALSE(culler.CastsShadows());
    EXPECT_FALSE(culler.AreShadowsOn());
    // With an aspect of 2 the widening is the square root of 1 + 1/4, giving about 0.285.
    EXPECT_NEAR(culler.GetTangent(), std::tan(0.25f) * std::sqrt(1.25f), 1e-5f);
    EXPECT_EQ(culler.GetLightingFlags(), ViewCuller::kFlagNight);

    // Without the service it is day under the unchanged mood's sun.
    culler.SetupFromCamera(CullerCamera({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 1.0f}), view);
    EXPECT_FALSE(culler.IsNight());
    EXPECT_EQ(culler.GetLightingFlags(), ViewCuller::kFlagShadow);
    EXPECT_NEAR(culler.GetShadowStretch(), 2.0f / std::fabs(TimeOfDay{}.GetShadowVector().y), 1e-5f);
}

TEST(ViewCullerLod, RangesAndLevelsChangeAtTheirThresholds)
{
    struct RangeCase
    {
        float m_value;
        float m_range;
    };
    // The two limits differ in kind: 13 already belongs to the longer range, while 97 still
    // belongs to the shorter one.
    for (const RangeCase& test : {RangeCase{0.0f, 75.0f}, RangeCase{12.99f, 75.0f}, RangeCase{13.0f, 225.0f},
                                  RangeCase{97.0f, 225.0f}, RangeCase{97.01f, 300.0f}, RangeCase{768.0f, 300.0f}})
        EXPECT_EQ(ViewCuller::PickLodRange(test.m_value), test.m_range) << "value " << test.m_value;

    struct LevelCase
    {
        float m_distance;
        uint32_t m_level;
    };
    // With a range of 100 the distances read as percentages. Both 29 and 50 already take the
    // coarser level.
    for (const LevelCase& test : {LevelCase{0.0f, 4u}, LevelCase{28.9f, 4u}, LevelCase{29.0f, 2u}, LevelCase{49.9f, 2u},
                                  LevelCase{50.0f, 1u}, LevelCase{99.0f, 1u}})
        EXPECT_EQ(ViewCuller::PickLodLevel(test.m_distance, 100.0f), test.m_level) << "distance " << test.m_distance;
}
