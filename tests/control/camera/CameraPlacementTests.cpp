// The placement of a scripted camera near a target: a fan of directions scored by how far the camera
// backs off and how much of the line of sight stays clear.

#include "control/camera/modes/CameraPlacement.h"
#include "control/camera/modes/MainCamera.h"
#include "control/camera/modes/CameraSupport.h"
#include "tests/control/camera/CameraModeFakes.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// A camera standing where the test puts it.
class StandingCamera final : public Camera
{
public:
    // The position is unlike any place the tests ask for, so finding it in a result shows that
    // placement fell back to the current camera.
    Matrix44 GetMatrix() const override
    {
        Matrix44 matrix = Matrix44::Identity();
        matrix.m_rows[3] = Vector4{-7.0f, 3.0f, 9.0f, 1.0f};
        return matrix;
    }
};

// The fake world is a member, so it is in place before the constructor body creates the camera and
// is still there when the destructor destroys it.
class CameraPlacementTest : public testing::Test
{
protected:
    CameraPlacementTest()
    {
        // The plus sign turns the lambda into a plain function pointer.
        SetCameraFactory(+[]() -> Camera* { return new StandingCamera; });
        (void)CreateCamera();
    }
    ~CameraPlacementTest() override
    {
        DestroyCamera();
        UseMainCamera();
    }

    // Walls added here are static and have no owner. The normal must be of unit length and face
    // the oncoming ray, since the fake world lets rays through from behind.
    void AddWall(const Vector4& point, const Vector4& normal) { m_scope.m_world.m_walls.push_back({point, normal}); }
    /// The angle in degrees between the placed camera's direction from the target and +z.
    static float DegreesFromForward(const Vector4& placed, const Vector4& target)
    {
        // Height is left out and the angle has no sign, so 30 degrees to the left and to the right
        // both give 30. The camera must not be straight above or below the target, where the level
        // distance is 0.
        const Vector4 offset = placed.Subtract(target);
        const float level = std::sqrt(offset.x * offset.x + offset.z * offset.z);
        return std::acos(offset.z / level) * 57.29578f;
    }

    CameraFakeWorldScope m_scope;
};

const Vector4 kPlacementTarget{0.0f, 1.0f, 0.0f, 1.0f};
const Vector4 kPlacementForward{0.0f, 0.0f, 1.0f, 0.0f};
const Vector4 kPlacementStill{0.0f, 0.0f, 0.0f, 0.0f};
} // namespace

// The chosen angle has a random part, so the test runs eight times and checks bounds: the
// narrowest step of 5 degrees plus at most 20 gives 25.
TEST_F(CameraPlacementTest, InTheOpenTheNarrowestClearAngleWinsAtTheFullDistance)
{
    for (int run = 0; run < 8; ++run)
    {
        const Vector4 placed = PlaceCameraWithCollision(kPlacementTarget, kPlacementForward, kPlacementStill, 8.0f, nullptr, 1);
        EXPECT_NEAR(placed.Subtract(kPlacementTarget).Length3(), 8.0f, 1e-3f);
        EXPECT_LE(DegreesFromForward(placed, kPlacementTarget), 25.0f + 1e-2f) << "5 degrees and at most 20 at random";
        EXPECT_FLOAT_EQ(placed.w, 1.0f);
    }
}

// The wall stands 1 in front of the target. A level line of 8 stays in front of it only beyond
// acos(1/8), about 83 degrees, so the camera has to turn well aside.
TEST_F(CameraPlacementTest, AgainstAWallTheCameraTurnsAsideUpTo115Degrees)
{
    AddWall(Vector4{0.0f, 0.0f, 1.0f, 1.0f}, Vector4{0.0f, 0.0f, -1.0f, 0.0f});
    for (int run = 0; run < 8; ++run)
    {
        const Vector4 placed = PlaceCameraWithCollision(kPlacementTarget, kPlacementForward, kPlacementStill, 8.0f, nullptr, 1);
        EXPECT_LT(placed.z, 1.0f) << "never behind the wall";
        const float degrees = DegreesFromForward(placed, kPlacementTarget);
        EXPECT_GT(degrees, 80.0f);
        EXPECT_LE(degrees, 115.0f + 1e-2f);
        // A place closer than half the requested 8 would mean the camera backed into the wall
        // instead of turning.
        EXPECT_GT(placed.Subtract(kPlacementTarget).Length3(), 4.0f);
    }
}

TEST_F(CameraPlacementTest, WhenNothingIsClearTheCameraStaysWhereItIs)
{
    // A box 0.3 round the target: every direction is blocked within half a unit.
    AddWall(Vector4{0.0f, 0.0f, 0.3f, 1.0f}, Vector4{0.0f, 0.0f, -1.0f, 0.0f});
    // With the wall above, these planes all face inwards; a level ray from the centre meets one
    // after at most 0.3 times the root of 2, about 0.42.
    AddWall(Vector4{0.0f, 0.0f, -0.3f, 1.0f}, Vector4{0.0f, 0.0f, 1.0f, 0.0f});
    AddWall(Vector4{0.3f, 0.0f, 0.0f, 1.0f}, Vector4{-1.0f, 0.0f, 0.0f, 0.0f});
    AddWall(Vector4{-0.3f, 0.0f, 0.0f, 1.0f}, Vector4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vector4 placed = PlaceCameraWithCollision(kPlacementTarget, kPlacementForward, kPlacementStill, 8.0f, nullptr, 1);
    EXPECT_TRUE(placed.NearlyEqual(Vector4{-7.0f, 3.0f, 9.0f, 1.0f}));
}

// A tree blocks a line passing within 2 of it to the side, and the line then ends 2 before the
// point level with the tree: 6 - 2 = 4. The sideways offset of 0.5 does not enter; a round trunk
// of radius 2 would give about 4.06.
TEST_F(CameraPlacementTest, TreesShortenTheLineAndAVerticalDirectionStillGivesAFinitePlace)
{
    CameraPlacementCast cast;
    m_scope.m_world.m_trees.push_back(Vector4{0.5f, 0.0f, 6.0f, 1.0f});
    EXPECT_NEAR(CastWithTrees(kPlacementTarget, kPlacementForward, 10.0f, cast), 4.0f, 1e-4f) << "2 short of the tree";
    m_scope.m_world.m_trees[0].x = 2.5f;
    EXPECT_NEAR(CastWithTrees(kPlacementTarget, kPlacementForward, 10.0f, cast), 10.0f, 1e-4f) << "more than 2 to the side";
    EXPECT_NEAR(CastWithTrees(kPlacementTarget, Vector4{0.0f, 1.0f, 0.0f, 0.0f}, 10.0f, cast), 10.0f, 1e-4f)
        << "a vertical ray passes no tree";

    // A vertical forward has no heading to fan out from, so dividing by its level length would
    // give values that are not finite.
    const Vector4 placed = PlaceCameraWithCollision(kPlacementTarget, Vector4{0.0f, 1.0f, 0.0f, 0.0f}, kPlacementStill, 8.0f, nullptr, 1);
    EXPECT_TRUE(std::isfinite(placed.x) && std::isfinite(placed.y) && std::isfinite(placed.z));
    EXPECT_FALSE(placed.NearlyEqual(Vector4{-7.0f, 3.0f, 9.0f, 1.0f})) << "the open sky is clear";
}

// The surface height of 5 lifts a point only when nothing is overhead; a point under the deck
// belongs below it and keeps its height.
TEST_F(CameraPlacementTest, UnderABridgeTheCameraStaysBelowAndInTheOpenItRisesOverTheDeck)
{
    CameraPlacementCast cast;
    m_scope.m_world.m_surface17Height = 5.0f;
    Vector4 open{0.0f, 1.0f, 0.0f, 1.0f};
    ClampAboveGround(open, cast);
    EXPECT_FLOAT_EQ(open.y, 5.5f) << "nothing above: 0.5 over the surface";

    // The plane faces down, so a ray going up from y = 1 meets it after 4.
    AddWall(Vector4{0.0f, 5.0f, 0.0f, 1.0f}, Vector4{0.0f, -1.0f, 0.0f, 0.0f}); // the deck overhead
    Vector4 below{0.0f, 1.0f, 0.0f, 1.0f};
    ClampAboveGround(below, cast);
    EXPECT_FLOAT_EQ(below.y, 1.0f);

    // The cast carries its own surface height, set here by hand. The deck plane faces down and
    // lets this downward ray through, so the 3 (from 8 to 5) comes from the surface alone.
    cast.m_surface17 = 5.0f;
    EXPECT_NEAR(CastWithTrees(Vector4{0.0f, 8.0f, 0.0f, 1.0f}, Vector4{0.0f, -1.0f, 0.0f, 0.0f}, 10.0f, cast), 3.0f,
                1e-4f)
        << "a ray from above ends at the surface";
    // The deck is still overhead, so the surface at 5 is left out and the ground at 2 decides: 2 +
    // 0.5.
    m_scope.m_world.m_hasGround = true;
    m_scope.m_world.m_groundHeight = 2.0f;
    Vector4 sunk{0.0f, 1.0f, 0.0f, 1.0f};
    ClampAboveGround(sunk, cast);
    EXPECT_FLOAT_EQ(sunk.y, 2.5f) << "0.5 over the ground";
}

TEST_F(CameraPlacementTest, ATargetBelowTheGroundRisesOutOfItBeforeTheThingItStandsInIsLookedFor)
{
    m_scope.m_world.m_hasGround = true;
    m_scope.m_world.m_groundHeight = 2.0f;
    int car = 0;
    // Only the address of the int matters; it stands for the car's identity.
    m_scope.m_world.m_ownerAbove = &car;
    // The car's own side stands across the preferred direction: once the look-up finds the car above
    // the clamped target, its side no longer blocks the camera.
    m_scope.m_world.m_ownerIgnoredByCast = true;
    // The wall is not static and has an owner, both of which the fake world requires before it
    // skips a wall for the ignored owner.
    m_scope.m_world.m_walls.push_back({Vector4{0.0f, 0.0f, 1.0f, 1.0f}, Vector4{0.0f, 0.0f, -1.0f, 0.0f}, false, &car});
    const Vector4 sunk{0.0f, 0.5f, 0.0f, 1.0f};
    const Vector4 placed = PlaceCameraWithCollision(sunk, kPlacementForward, kPlacementStill, 8.0f, nullptr, 1);
    ASSERT_EQ(m_scope.m_world.m_ownerAskedAt.size(), 1u);
    EXPECT_FLOAT_EQ(m_scope.m_world.m_ownerAskedAt[0].y, 2.5f) << "asked 0.5 over the ground, not in it";
    // If the car were not found, its side at z = 1 would stop the preferred direction, and the
    // camera could not get this far along +z.
    EXPECT_GT(placed.z, 5.0f) << "the camera looks past the car's own side";

    // The first call left its point in the list, so it is cleared before checking that the second
    // call asks nothing.
    m_scope.m_world.m_ownerAskedAt.clear();
    (void)PlaceCameraWithCollision(sunk, kPlacementForward, kPlacementStill, 8.0f, &car, 1);
    EXPECT_TRUE(m_scope.m_world.m_ownerAskedAt.empty()) << "an object given is not looked for";
}
